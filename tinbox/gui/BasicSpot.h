#pragma once
#include "engine/graphics/Point.h"
#include "engine/graphics/Rect.h"

namespace Zesty {
class Graphics;
}

namespace quarn::tinbox {

// A lightweight drawable that is not a widget: a rectangle in the coordinates of the
// Graphics its owner passes, and a visible flag. Owners call update once per fixed
// step and draw from their own drawing.
class BasicSpot {
public:
    BasicSpot() = default;
    BasicSpot(const BasicSpot&) = default;
    BasicSpot& operator=(const BasicSpot&) = default;
    virtual ~BasicSpot();

    // Draws through on_draw while visible.
    void draw(Zesty::Graphics* graphics);
    // There is no way back: a hidden spot stays hidden.
    void hide() { visible_ = false; }
    bool is_visible() const { return visible_; }

    Zesty::Point position() const { return Zesty::Point(left_, top_); }
    Zesty::Point size() const { return Zesty::Point(right_ - left_, bottom_ - top_); }
    // Keeps the size; on_position_changed only when the point differs.
    void set_position(const Zesty::Point& point);
    // Keeps the position; on_size_changed only when the size differs.
    void set_size(const Zesty::Point& size);

    virtual void on_draw(Zesty::Graphics* graphics);
    // Advances by the elapsed time; true when the picture changed.
    virtual bool update(float seconds);
    virtual void on_position_changed();
    virtual void on_size_changed();

private:
    int left_ = 0;
    int top_ = 0;
    int right_ = 0;
    int bottom_ = 0;
    bool visible_ = true;
};

} // namespace quarn::tinbox
