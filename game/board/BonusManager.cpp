/*
 * Keeps which cell carries which bonus as ordered pairs and tells each bonus of its cell through
 * attach and detach. Appearances and removals are reported to the linked game's events manager
 * when one is reachable. Loading rebuilds the pairs through attach, so every event fires again.
 */
#include "game/board/BonusManager.h"

#include "core/Factory.h"
#include "core/ObjectStream.h"
#include "core/SharedStream.h"
#include "game/core/EventsManager.h"

#include <algorithm>

QUARN_STREAM_FACTORY(quarn::lexorb::BonusManager, "class quarn::lexorb::BonusManager");

namespace quarn::lexorb {

namespace {

EventsManager* events_of(const GameLink& link)
{
    Game* game = linked_game(link);
    return game ? game->events() : nullptr;
}

} // namespace

void BonusManager::save(io::OStream& out) const
{
    out.write_u32(0);
    io::write_weak(out, game_);
    out.write_u32(static_cast<std::uint32_t>(entries_.size()));
    for (const auto& [cell, bonus] : entries_) {
        // Stops writing pairs once the stream has failed; the count written before them stays as
        // it is.
        if (out.failed())
            break;
        io::write_shared(out, cell);
        io::write_shared(out, bonus);
    }
}

void BonusManager::load(io::IStream& in)
{
    std::uint32_t version = 0;
    in.read_u32(version);
    // The link is read before clear, so the removal events for the old entries go to the loaded
    // game.
    io::read_weak(in, game_);
    clear();
    std::uint32_t count = 0;
    in.read_u32(count);
    // Pairs are gathered first and attached only once the whole record is read. A pair with a null
    // cell, or read after a failure, is dropped, and attach drops a null bonus.
    std::vector<std::pair<CellRef, BonusRef>> saved;
    for (std::uint32_t i = 0; i < count && !in.failed(); ++i) {
        CellRef cell;
        BonusRef bonus;
        io::read_shared(in, cell);
        io::read_shared(in, bonus);
        if (!in.failed() && cell)
            saved.emplace_back(cell, bonus);
    }
    for (const auto& [cell, bonus] : saved)
        attach(cell, bonus);
}

BonusRef BonusManager::bonus_at(const CellRef& cell) const
{
    for (const auto& [owner, bonus] : entries_)
        if (owner == cell)
            return bonus;
    return nullptr;
}

void BonusManager::attach(const CellRef& cell, const BonusRef& bonus)
{
    if (!bonus || !cell)
        return;
    const auto it = std::find_if(entries_.begin(), entries_.end(), [&](const auto& e) { return e.first == cell; });
    if (it != entries_.end())
        it->second = bonus;
    else
        entries_.emplace_back(cell, bonus);
    bonus->attach(cell);
    if (EventsManager* events = events_of(game_))
        events->on_bonus_appeared(bonus.get());
}

BonusRef BonusManager::detach(const CellRef& cell)
{
    const auto it = std::find_if(entries_.begin(), entries_.end(), [&](const auto& e) { return e.first == cell; });
    if (it == entries_.end())
        return nullptr;
    BonusRef bonus = it->second;
    // Erased before the bonus hears detach, so the bonus and the event handler already see the
    // manager without it.
    entries_.erase(it);
    bonus->detach();
    if (EventsManager* events = events_of(game_))
        events->on_bonus_removed(bonus.get());
    return bonus;
}

void BonusManager::clear()
{
    while (!entries_.empty()) {
        // A copy, since detach erases the very entry this would refer into.
        const CellRef cell = entries_.front().first;
        detach(cell);
    }
}

void BonusManager::update(float seconds)
{
    for (const auto& entry : entries_)
        entry.second->update(seconds);
}

} // namespace quarn::lexorb
