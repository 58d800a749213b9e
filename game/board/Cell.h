#pragma once
#include "core/StreamObject.h"
#include "engine/graphics/Point.h"
#include "game/words/Letters.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace Zesty {
class Image;
}

namespace quarn::lexorb {

class CellSkin;
class PointsSettings;
class VocabularySymbolStat;

// State bits of a cell.
enum CellState : std::uint32_t {
    cell_normal = 1,
    cell_active = 2,
    cell_valid = 4,
    cell_invalid = 8,
    cell_selected = 16,
    cell_from_star = 32,
};

struct PointF {
    float x = 0.0f;
    float y = 0.0f;
    bool operator==(const PointF&) const = default;
};

// One letter cell. A word cell is a copy of a board cell; the two link to each other.
class Cell : public io::Object {
public:
    Cell() = default;
    explicit Cell(std::shared_ptr<CellSkin> skin);
    Cell(const Cell&) = default;
    Cell& operator=(const Cell&) = default;

    void save(io::OStream& out) const override;
    void load(io::IStream& in) override;

    Zesty::Point position() const { return {x_, y_}; }
    PointF exact_position() const { return {exact_x_, exact_y_}; }
    Zesty::Point size() const { return {width_, height_}; }
    int width() const { return width_; }
    int height() const { return height_; }
    char letter() const { return letter_; }
    std::uint32_t flags() const { return state_; }
    bool has_flags(std::uint32_t bits) const { return (state_ & bits) == bits; }
    int price_group() const { return price_group_; }
    std::shared_ptr<Cell> linked() const { return linked_.lock(); }
    bool is_hidden() const { return hidden_; }
    const std::shared_ptr<CellSkin>& skin() const { return skin_; }

    void set_letter(char letter);
    void set_price_group(int group);
    // ORs the bits in.
    void set_flags(std::uint32_t bits);
    void clear_flags(std::uint32_t bits);
    void hide() { hidden_ = true; }
    void show() { hidden_ = false; }
    void set_size(int width, int height);
    // Sets the position and the exact position.
    void set_position(Zesty::Point point);
    // Sets the exact position and the position to its truncated values.
    void set_exact_position(PointF point);
    void set_linked(std::weak_ptr<Cell> cell) { linked_ = std::move(cell); }
    // With the board's points settings (see BoardServices).
    void update_price_group(const VocabularySymbolStat* stats);

    // The composed picture, made again only after the letter, the group or the state
    // changed; null without cell pictures.
    Zesty::Image* image();

private:
    void set_state(std::uint32_t state);

    int x_ = 0;
    int y_ = 0;
    float exact_x_ = 0.0f;
    float exact_y_ = 0.0f;
    int width_ = 0;
    int height_ = 0;
    char letter_ = 0;
    int price_group_ = 1;
    std::uint32_t state_ = cell_normal;
    std::weak_ptr<Cell> linked_;
    std::shared_ptr<CellSkin> skin_;
    bool hidden_ = false;
    Zesty::Image* image_ = nullptr;
    bool image_valid_ = false;
};

using CellRef = std::shared_ptr<Cell>;
using CellList = std::vector<CellRef>;

// A row of cells with the slots where they belong.
class CellLine : public io::Object {
public:
    enum Direction { still = 0, moving_left = 1, moving_right = 2 };

    // Refuses a saved line whose cells and slots differ in number.
    void save(io::OStream& out) const override;
    void load(io::IStream& in) override;

    // Appends the cell and its exact position as its slot; the first cell sets the row.
    void add_cell(const CellRef& cell);
    // Throws std::out_of_range ("vector") for an index outside the line.
    void set_cell(const CellRef& cell, std::size_t index);
    void swap_cells(std::size_t a, std::size_t b);
    void set_direction(int direction) { direction_ = direction; }
    int direction() const { return direction_; }

    const CellList& cells() const { return cells_; }
    std::vector<PointF>& slots() { return slots_; }
    const std::vector<PointF>& slots() const { return slots_; }
    int row_y() const { return row_y_; }

private:
    CellList cells_;
    std::vector<PointF> slots_;
    int direction_ = still;
    int row_y_ = 0;
};

// Up to 20 random draws for a cell whose position lies in [x1, x2) x [y1, y2), then the
// first such cell in list order; null when none does. Hidden cells are not excluded.
CellRef random_cell_in_rect(const CellList& cells, int x1, int y1, int x2, int y2);
// The last visible cell whose rectangle holds the point; null when none.
CellRef cell_at_point(const CellList& cells, Zesty::Point point);

// '*' is group 0; otherwise the letter's share of all dictionary letters (single
// precision) below the high bound is 2, below the normal bound 1, else 0. Without
// statistics the share is 0.
int letter_price_group(const VocabularySymbolStat* stats, char letter, const PointsSettings& settings);

} // namespace quarn::lexorb
