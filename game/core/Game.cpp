/*
 * Streams the game's weak-link holder and the freeze setting, each as record version 0 followed by
 * its fields, and keeps a game's holder pointed at that game.
 */
#include "game/core/Game.h"

#include "core/Factory.h"
#include "core/ObjectStream.h"
#include "core/SharedStream.h"

#include <cstdint>

namespace quarn::lexorb {

QUARN_STREAM_FACTORY(quarn::lexorb::GameHolder, "class quarn::lexorb::GameHolder");

namespace {

constexpr std::uint32_t record_version = 0;

} // namespace

void GameHolder::save(io::OStream& out) const
{
    out.write_u32(record_version);
}

void GameHolder::load(io::IStream& in)
{
    std::uint32_t version = 0;
    in.read_u32(version);
}

Game* linked_game(const GameLink& link)
{
    // The holder can outlive the game, so locking is not enough: its game pointer is nulled when
    // the game goes.
    const std::shared_ptr<GameHolder> holder = link.lock();
    return holder ? holder->game() : nullptr;
}

void FreezeSetting::save(io::OStream& out) const
{
    out.write_u32(record_version);
    out.write(seconds_);
}

void FreezeSetting::load(io::IStream& in)
{
    std::uint32_t version = 0;
    in.read_u32(version);
    in.read(seconds_);
}

Game::Game() : holder_(std::make_shared<GameHolder>(this)) {}

Game::~Game()
{
    if (holder_)
        holder_->set_game(nullptr);
}

void Game::save(io::OStream& out) const
{
    out.write_u32(record_version);
    io::write_shared(out, holder_);
}

void Game::load(io::IStream& in)
{
    std::uint32_t version = 0;
    in.read_u32(version);
    std::shared_ptr<GameHolder> holder;
    io::read_shared(in, holder);
    if (holder) {
        // A replaced holder is detached, so old links to it yield no game.
        if (holder_ && holder_ != holder)
            holder_->set_game(nullptr);
        holder_ = std::move(holder);
    }
    // Whichever holder is kept points at this game.
    holder_->set_game(this);
}

} // namespace quarn::lexorb
