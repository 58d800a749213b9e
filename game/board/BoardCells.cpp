/*
 * BoardCells keeps an ordered list of distinct non-null cells to draw, and falling cells, each
 * with its fall animation, which drop out once that animation ends. CellHint keeps one hint
 * animation per cell. Both take their animations from board_services().pictures; without pictures,
 * cells are kept but nothing of them is drawn. Saving writes the record version 0 and then the
 * cells. Loading reads that form through read_saved_cells and rebuilds through add, so null and
 * duplicate cells in the stream are dropped.
 */
#include "game/board/BoardCells.h"

#include "core/ContainerStream.h"
#include "core/SharedStream.h"

#include <algorithm>

namespace quarn::lexorb {

namespace {

// Both saved forms: record version 0, then the cells.
CellList read_saved_cells(io::IStream& in)
{
    std::uint32_t version = 0;
    in.read_u32(version);
    CellList cells;
    io::read_vector(in, cells);
    return cells;
}

} // namespace

void BoardCells::add(const CellRef& cell)
{
    // The order of first addition is kept and is the draw order; contains scans the whole list.
    if (cell && !contains(cell))
        cells_.push_back(cell);
}

void BoardCells::remove(const CellRef& cell)
{
    const auto it = std::find(cells_.begin(), cells_.end(), cell);
    // Only the first match is erased, which is all there is because add keeps the cells unique.
    if (it != cells_.end())
        cells_.erase(it);
}

void BoardCells::remove_all(const CellList& cells)
{
    for (const CellRef& cell : cells)
        remove(cell);
}

void BoardCells::clear()
{
    cells_.clear();
    // Falls in progress are dropped too, which is why load clears them.
    falls_.clear();
}

bool BoardCells::contains(const CellRef& cell) const
{
    return std::find(cells_.begin(), cells_.end(), cell) != cells_.end();
}

void BoardCells::add_fall(const CellRef& cell)
{
    CellPictures* pictures = board_services().pictures;
    // Without pictures, the fall is recorded with no animation and is dropped at the next update.
    falls_.push_back({cell, pictures ? pictures->fall_animation(*cell) : nullptr});
}

void BoardCells::draw(Zesty::Graphics& graphics)
{
    CellPictures* pictures = board_services().pictures;
    if (pictures)
        for (const CellRef& cell : cells_)
            if (!cell->is_hidden())
                pictures->draw_cell(graphics, *cell);
    for (Fall& fall : falls_)
        if (fall.animation)
            fall.animation->draw(graphics);
}

void BoardCells::update(float seconds)
{
    std::erase_if(falls_, [seconds](Fall& fall) {
        // A fall is dropped when it has no animation or when its update returns false.
        return !fall.animation || !fall.animation->update(seconds, *fall.cell);
    });
}

void BoardCells::save(io::OStream& out) const
{
    out.write_u32(0);
    io::write_set(out, cells_);
}

void BoardCells::load(io::IStream& in)
{
    const CellList cells = read_saved_cells(in);
    // The whole list is read before clearing, so the contents are replaced only after the read
    // completes.
    clear();
    for (const CellRef& cell : cells)
        add(cell);
}

void CellHint::add(const CellRef& cell)
{
    if (!cell)
        return;
    for (const Data& entry : entries_)
        if (entry.cell == cell)
            return;
    CellPictures* pictures = board_services().pictures;
    // An entry without an animation is kept and skipped by draw and update; unlike falls, hints
    // never drop out by themselves.
    entries_.push_back({cell, pictures ? pictures->hint_animation(*cell) : nullptr});
}

void CellHint::draw(Zesty::Graphics& graphics)
{
    for (Data& entry : entries_)
        if (entry.animation)
            entry.animation->draw(graphics);
}

void CellHint::update(float seconds)
{
    for (Data& entry : entries_)
        if (entry.animation)
            entry.animation->update(seconds, *entry.cell);
}

void CellHint::save(io::OStream& out) const
{
    io::write_hint_cells(out, entries_);
}

void CellHint::load(io::IStream& in)
{
    const CellList cells = read_saved_cells(in);
    // The entries are rebuilt through add, so each restored hint gets a fresh animation from the
    // current pictures.
    entries_.clear();
    for (const CellRef& cell : cells)
        add(cell);
}

} // namespace quarn::lexorb
