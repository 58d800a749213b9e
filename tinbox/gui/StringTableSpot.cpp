/*
 * Keeps the table as a vector of rows, each a vector of Cell, and draws it row by row from the top
 * and cell by cell from the left. resize stamps new cells with the font and colour current at that
 * moment, so set_font and set_color must come before the resize whose cells should use them. Every
 * indexed access goes through checked, which throws std::out_of_range for a negative or too large
 * index.
 */
#include "tinbox/gui/StringTableSpot.h"

#include "engine/graphics/Font.h"
#include "engine/graphics/Graphics.h"

#include <stdexcept>

namespace quarn::tinbox {

namespace {

template <typename T>
T& checked(std::vector<T>& items, int index)
{
    // The negative test comes first, so the cast to size_t only ever sees a non-negative index.
    if (index < 0 || static_cast<std::size_t>(index) >= items.size())
        throw std::out_of_range("vector");
    return items[static_cast<std::size_t>(index)];
}

} // namespace

void StringTableSpot::resize(int rows, int columns)
{
    // Negative row or column counts count as zero, so resize(-1, 3) empties the table.
    const std::size_t count = rows > 0 ? static_cast<std::size_t>(rows) : 0;
    const std::size_t cells = columns > 0 ? static_cast<std::size_t>(columns) : 0;
    // The blank cell takes the font and colour current now; width, height and alignment start at
    // 0.
    Cell blank;
    blank.font = font_;
    blank.color = color_;
    if (rows_.size() > count)
        rows_.resize(count);
    while (rows_.size() < count)
        rows_.emplace_back(cells, blank);
}

StringTableSpot::Cell& StringTableSpot::at(int row, int column)
{
    return checked(checked(rows_, row), column);
}

const StringTableSpot::Cell& StringTableSpot::cell(int row, int column) const
{
    return const_cast<StringTableSpot*>(this)->at(row, column);
}

void StringTableSpot::set_text(int row, int column, const std::string& text)
{
    at(row, column).text = text;
}

void StringTableSpot::set_column_width(int column, int width)
{
    for (auto& row : rows_) {
        // Column -1 sets every cell of every row; any other column must exist in each row, or
        // checked throws partway and rows already visited stay changed.
        if (column == -1) {
            for (Cell& cell : row)
                cell.width = width;
        } else {
            checked(row, column).width = width;
        }
    }
}

void StringTableSpot::set_row_height(int row, int height)
{
    if (row == -1) {
        for (auto& cells : rows_)
            for (Cell& cell : cells)
                cell.height = height;
        return;
    }
    auto& cells = checked(rows_, row);
    const int count = static_cast<int>(rows_.front().size());
    for (int column = 0; column < count; ++column)
        checked(cells, column).height = height;
}

void StringTableSpot::set_alignment(int row, int column, int alignment)
{
    if (rows_.empty())
        return;
    if (row == -1) {
        for (auto& cells : rows_)
            checked(cells, column).alignment = alignment;
        return;
    }
    at(row, column).alignment = alignment;
}

void StringTableSpot::on_draw(Zesty::Graphics* graphics)
{
    if (!graphics || rows_.empty())
        return;
    const Zesty::Point at = position();
    int y = at.mY;
    for (const auto& cells : rows_) {
        int x = at.mX;
        for (const Cell& cell : cells) {
            // A cell made before any font was set has nothing to draw with.
            if (cell.font) {
                int offset = 0;
                // Alignment 2 right-aligns: a 40-pixel string in a 100-pixel cell starts at offset
                // 60.
                if (cell.alignment == 2)
                    offset = cell.width - cell.font->GetStringWidth(cell.text);
                else if (cell.alignment == 1)
                    offset = cell.width - cell.font->GetStringWidth(cell.text) / 2;
                cell.font->DrawString(graphics, x + offset, y + cell.font->GetAscent(), cell.text, cell.color,
                                      Zesty::Rect(0, 0, 0, 0));
            }
            // x advances by this cell's own width, so columns line up only as far as the rows'
            // cell widths agree.
            x += cell.width;
        }
        // A row without cells has no height to move by.
        if (!cells.empty())
            y += cells.front().height;
    }
}

} // namespace quarn::tinbox
