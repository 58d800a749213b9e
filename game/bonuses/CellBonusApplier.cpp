/*
 * Saves and loads the applier's links and its two cell lists, runs the chain of bonus effects over
 * a submit's cells, and scatters new bonuses after a submit. Cells join the pending list through
 * add_cell and move to the processed list in apply_all as they are handled. An effect applied
 * during apply_all may add pending cells, and the same loop picks them up. They leave through
 * take_removed. The record is a version word, the two weak links, then pending and processed, read
 * back by load in that order.
 */
#include "game/bonuses/CellBonusApplier.h"

#include "core/Factory.h"
#include "core/ObjectStream.h"
#include "core/SharedStream.h"
#include "game/board/BonusManager.h"
#include "game/board/GameBoard.h"
#include "game/bonuses/BonusGenerator.h"
#include "game/core/ActiveProfile.h"
#include "game/core/EventsManager.h"
#include "game/words/LevelData.h"

#include <algorithm>

QUARN_STREAM_FACTORY(quarn::lexorb::CellBonusApplier, "class quarn::lexorb::CellBonusApplier");

namespace quarn::lexorb {

namespace {

bool holds(const CellList& cells, const CellRef& cell)
{
    return std::find(cells.begin(), cells.end(), cell) != cells.end();
}

// Writes the count first, then each cell as a shared reference, and stops at the first write
// failure.
void write_cells(io::OStream& out, const CellList& cells)
{
    out.write_u32(static_cast<std::uint32_t>(cells.size()));
    for (const CellRef& cell : cells) {
        if (out.failed())
            break;
        io::write_shared(out, cell);
    }
}

// Each cell once, in stored order.
void read_cells(io::IStream& in, CellList& cells)
{
    cells.clear();
    std::uint32_t count = 0;
    in.read_u32(count);
    // Stops at the count or at the first read failure. Null cells and repeats are dropped, so
    // stored cells [a, b, a] load as [a, b].
    for (std::uint32_t i = 0; i < count && !in.failed(); ++i) {
        CellRef cell;
        io::read_shared(in, cell);
        if (!in.failed() && cell && !holds(cells, cell))
            cells.push_back(std::move(cell));
    }
}

} // namespace

void CellBonusApplier::save(io::OStream& out) const
{
    // Record version 0; load reads the word but does not branch on it.
    out.write_u32(0);
    io::write_weak(out, manager_);
    io::write_weak(out, game_);
    write_cells(out, pending_);
    write_cells(out, processed_);
}

void CellBonusApplier::load(io::IStream& in)
{
    std::uint32_t version = 0;
    in.read_u32(version);
    io::read_weak(in, manager_);
    io::read_weak(in, game_);
    read_cells(in, pending_);
    read_cells(in, processed_);
}

void CellBonusApplier::add_cell(const CellRef& cell)
{
    if (cell && !holds(pending_, cell))
        pending_.push_back(cell);
}

void CellBonusApplier::apply_all()
{
    const std::shared_ptr<BonusManager> manager = manager_.lock();
    Game* game = linked_game(game_);
    EventsManager* events = game ? game->events() : nullptr;
    // The pending list can grow while this loop runs, and taking from the front keeps join order.
    // Example: pending [a, b], with a bonus on a whose effect adds c, gives processed [a, b, c].
    while (!pending_.empty()) {
        const CellRef cell = pending_.front();
        pending_.erase(pending_.begin());
        // Skipping handled cells ends chains in which two bonuses take each other's cells.
        if (holds(processed_, cell))
            continue;
        // The cell is marked before its bonus fires, so an effect that takes it again finds it
        // processed.
        processed_.push_back(cell);
        // Without a manager, or with no bonus on the cell, the cell still counts as removed.
        const BonusRef bonus = manager ? manager->detach(cell) : nullptr;
        if (!bonus)
            continue;
        if (events)
            events->on_bonus_used(bonus.get());
        bonus->apply();
    }
}

void CellBonusApplier::take_removed(CellList& out)
{
    out.clear();
    out.swap(processed_);
}

int place_new_bonuses(int removed, GameBoard& board, const LevelData& level, BonusManager& manager,
                      SimpleBonusGenerator& generator, const GlobalBonusProbability& probability)
{
    // In the tutorial nothing is placed and the result is 0.
    if (const ActiveProfile* profile = active_profile(); profile && profile->in_tutorial())
        return 0;
    const int x1 = level.position().mX;
    const int y1 = level.position().mY;
    // Example: a level at (100, 50) that is 400 wide gives the band x 100 to 500, y 50 to 650.
    const int x2 = x1 + level.width();
    const int y2 = y1 + 600;
    int placed = 0;
    // i starts at 1, so the factor gets the placement's rank among the removed count.
    for (int i = 1; i <= removed; ++i) {
        for (int attempt = 0; attempt < 20; ++attempt) {
            const CellRef cell = random_cell_in_rect(board.cells(), x1, y1, x2, y2);
            // A missing or hidden cell, or one that already holds a bonus, uses up an attempt;
            // after 20 such misses this placement is given up.
            if (!cell || cell->is_hidden() || manager.bonus_at(cell))
                continue;
            if (BonusRef bonus = generator.pick(probability.factor(removed, i))) {
                manager.attach(cell, bonus);
                ++placed;
            }
            // A usable cell ends the attempts whether or not the generator drew a bonus, so the
            // result can be below removed.
            break;
        }
    }
    return placed;
}

} // namespace quarn::lexorb
