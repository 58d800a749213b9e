#pragma once
#include "core/StreamObject.h"
#include "game/board/Cell.h"
#include "game/core/Game.h"

#include <memory>

namespace quarn::lexorb {

class BonusManager;
class GameBoard;
class GlobalBonusProbability;
class LevelData;
class SimpleBonusGenerator;

// Works out every cell that leaves the board in one submit: the word's cells and every
// cell a fired bonus takes, firing the bonuses of those cells in chains. Both sets keep
// the order in which cells joined them, each cell once.
class CellBonusApplier : public io::Object {
public:
    CellBonusApplier() = default;
    CellBonusApplier(std::weak_ptr<BonusManager> manager, GameLink game)
        : manager_(std::move(manager)), game_(std::move(game))
    {
    }

    void save(io::OStream& out) const override;
    void load(io::IStream& in) override;

    // No effect for a cell already pending.
    void add_cell(const CellRef& cell);
    // Takes pending cells in turn, each once: its bonus is detached (removed event),
    // announced as used, then applied; cells the effects take are handled in the same run.
    void apply_all();
    // The handled cells in the order they were handled; the applier starts afresh.
    void take_removed(CellList& out);

    const CellList& pending() const { return pending_; }
    const CellList& processed() const { return processed_; }

private:
    std::weak_ptr<BonusManager> manager_;
    GameLink game_;
    CellList pending_;
    CellList processed_;
};

// After a submit that removed `removed` cells: up to that many new bonuses on visible
// cells without a bonus inside the level's band (the board's x range, 600 pixels down
// from its top). The i-th placement tries up to 20 random cells and draws with the
// factor of (removed, i). Nothing is placed while the player is in the tutorial.
// Returns the number of bonuses placed.
int place_new_bonuses(int removed, GameBoard& board, const LevelData& level, BonusManager& manager,
                      SimpleBonusGenerator& generator, const GlobalBonusProbability& probability);

} // namespace quarn::lexorb
