#pragma once
#include "game/board/BoardServices.h"
#include "game/board/Cell.h"

#include <memory>
#include <vector>

namespace quarn::io {
class OStream;
class IStream;
} // namespace quarn::io

namespace quarn::lexorb {

// The cells the board draws (board cells and word cells) and the landing puffs over
// them. Cells are drawn in the order they joined, so word cells, which join last, fly
// over the board; the order is saved and so survives a reload.
class BoardCells {
public:
    // Adding a cell that is already drawn changes nothing.
    void add(const CellRef& cell);
    void remove(const CellRef& cell);
    void remove_all(const CellList& cells);
    void clear();
    bool contains(const CellRef& cell) const;
    const CellList& cells() const { return cells_; }

    // Starts a landing puff over the cell.
    void add_fall(const CellRef& cell);
    std::size_t fall_count() const { return falls_.size(); }

    // Visible cells in order, then the puffs.
    void draw(Zesty::Graphics& graphics);
    // Advances the puffs and drops those that have ended.
    void update(float seconds);

    // Record version 0, then the drawn cells; running puffs are not saved.
    void save(io::OStream& out) const;
    void load(io::IStream& in);

private:
    struct Fall {
        CellRef cell;
        std::shared_ptr<CellAnimation> animation;
    };
    CellList cells_;
    std::vector<Fall> falls_;
};

// Pointers shown over chosen cells (the tutorial's).
class CellHint {
public:
    struct Data {
        CellRef cell;
        std::shared_ptr<CellAnimation> animation;
    };

    // A cell that already has a hint keeps its first one.
    void add(const CellRef& cell);
    void clear() { entries_.clear(); }
    const std::vector<Data>& entries() const { return entries_; }
    void draw(Zesty::Graphics& graphics);
    void update(float seconds);

    // Record version 0, then the hinted cells; loading adds their hints again.
    void save(io::OStream& out) const;
    void load(io::IStream& in);

private:
    std::vector<Data> entries_;
};

} // namespace quarn::lexorb
