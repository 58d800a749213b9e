#pragma once
#include "engine/graphics/Point.h"

#include <functional>
#include <memory>
#include <string>

namespace Zesty {
class Graphics;
class Image;
} // namespace Zesty

namespace quarn::lexorb {

class Cell;
class PointsSettings;

// A short animation over a cell (a landing puff, a pointing hint).
class CellAnimation {
public:
    virtual ~CellAnimation() = default;
    // Advances and follows the cell; false once the animation has ended.
    virtual bool update(float seconds, const Cell& cell) = 0;
    virtual void draw(Zesty::Graphics& graphics) = 0;
};

// How cells look: the cell pictures implement it. Without it the board keeps its
// cells and animations and draws nothing.
class CellPictures {
public:
    virtual ~CellPictures() = default;
    // The cell's composed picture for its letter, state bits and price group.
    virtual Zesty::Image* compose(const Cell& cell) = 0;
    // Draws a visible cell at its exact position.
    virtual void draw_cell(Zesty::Graphics& graphics, Cell& cell) = 0;
    // The landing puff of "root/cell_fall_anim" over a cell, started; null for none.
    virtual std::unique_ptr<CellAnimation> fall_animation(const Cell& cell) = 0;
    // The pointer of "root/hint" over a cell, started; null for none.
    virtual std::unique_ptr<CellAnimation> hint_animation(const Cell& cell) = 0;
};

// What the board's parts take from the application: sounds and positions by skin path,
// the cell pictures and the scoring table that sets the price groups. By default they go
// to the skin, the sound manager and the game's scoring table, and there are no
// pictures; tests install their own.
struct BoardServices {
    std::function<void(const std::string& skin_path)> play_sound;
    std::function<Zesty::Point(const std::string& skin_path)> skin_position;
    CellPictures* pictures = nullptr;
    // Null: the game's own (read from the levels file at first use).
    const PointsSettings* points_settings = nullptr;
};

BoardServices& board_services();
// The installed points settings, else the game's.
const PointsSettings& board_points_settings();
// Back to the skin, the sound manager and no pictures.
void reset_board_services();

} // namespace quarn::lexorb
