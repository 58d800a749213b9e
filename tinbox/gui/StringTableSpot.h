#pragma once
#include "tinbox/gui/BasicSpot.h"

#include "engine/graphics/Color.h"

#include <string>
#include <vector>

namespace Zesty {
class Font;
}

namespace quarn::tinbox {

// A grid of text cells with per-column widths, per-row heights and per-cell alignment,
// font and colour. Indexes outside the table throw std::out_of_range("vector"); row -1
// and column -1 stand for every row and every column where an operation allows it.
class StringTableSpot : public BasicSpot {
public:
    struct Cell {
        int width = 0;
        int height = 0;
        std::string text;
        // 0 left, 2 right; 1 puts the text's centre on the cell's right edge.
        int alignment = 0;
        Zesty::Font* font = nullptr;
        Zesty::Color color;
    };

    StringTableSpot() = default;

    // For cells created afterwards.
    void set_font(Zesty::Font* font) { font_ = font; }
    void set_color(const Zesty::Color& color) { color_ = color; }
    // Surplus rows go, kept rows keep their cells, added rows get columns new cells.
    void resize(int rows, int columns);
    void set_text(int row, int column, const std::string& text);
    void set_column_width(int column, int width);
    void set_row_height(int row, int height);
    void set_alignment(int row, int column, int alignment);

    int row_count() const { return static_cast<int>(rows_.size()); }
    const Cell& cell(int row, int column) const;

    void on_draw(Zesty::Graphics* graphics) override;

private:
    Cell& at(int row, int column);

    Zesty::Font* font_ = nullptr;
    Zesty::Color color_;
    std::vector<std::vector<Cell>> rows_;
};

} // namespace quarn::tinbox
