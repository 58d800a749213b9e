/*
 * Keeps a spot's rectangle as four edges, so moving keeps the size and resizing keeps the top-left
 * corner. The change hooks run only on a real change, and the default draw, update and hooks do
 * nothing.
 */
#include "tinbox/gui/BasicSpot.h"

namespace quarn::tinbox {

BasicSpot::~BasicSpot() = default;

void BasicSpot::draw(Zesty::Graphics* graphics)
{
    if (visible_)
        on_draw(graphics);
}

void BasicSpot::set_position(const Zesty::Point& point)
{
    if (point.mX == left_ && point.mY == top_)
        return;
    const int width = right_ - left_;
    const int height = bottom_ - top_;
    left_ = point.mX;
    top_ = point.mY;
    right_ = left_ + width;
    bottom_ = top_ + height;
    on_position_changed();
}

void BasicSpot::set_size(const Zesty::Point& size)
{
    if (size == this->size())
        return;
    right_ = left_ + size.mX;
    bottom_ = top_ + size.mY;
    on_size_changed();
}

void BasicSpot::on_draw(Zesty::Graphics*) {}

bool BasicSpot::update(float)
{
    return false;
}

void BasicSpot::on_position_changed() {}

void BasicSpot::on_size_changed() {}

} // namespace quarn::tinbox
