#pragma once
#include "core/StreamObject.h"
#include "game/board/Bonus.h"
#include "game/core/Game.h"

#include <utility>
#include <vector>

namespace quarn::lexorb {

// Which cell carries which bonus, at most one per cell. Entries keep the order in which
// their cells first got a bonus, so clearing and updating go in a stable order that a
// reload keeps.
class BonusManager : public io::Object {
public:
    BonusManager() = default;
    explicit BonusManager(GameLink game) : game_(std::move(game)) {}

    void save(io::OStream& out) const override;
    // Clears what it holds, then attaches every saved entry again.
    void load(io::IStream& in) override;

    BonusRef bonus_at(const CellRef& cell) const;
    // Replaces any bonus on the cell without a call on it, attaches the bonus and raises
    // on_bonus_appeared; an empty bonus does nothing.
    void attach(const CellRef& cell, const BonusRef& bonus);
    // The removed bonus, after its detach and on_bonus_removed; empty when none.
    BonusRef detach(const CellRef& cell);
    void clear();
    void update(float seconds);

    std::size_t size() const { return entries_.size(); }
    const std::vector<std::pair<CellRef, BonusRef>>& entries() const { return entries_; }

private:
    GameLink game_;
    std::vector<std::pair<CellRef, BonusRef>> entries_;
};

} // namespace quarn::lexorb
