/*
 * Draws a bonus icon centred over a stretched cell picture from the skin. The inner animation
 * lives in a shared pointer so that clones share it, and place_inner re-centres it whenever the
 * spot's position changes.
 */
#include "game/mascot/BonusIcon.h"

#include "engine/graphics/Graphics.h"
#include "tinbox/gui/Skin.h"

#include <stdexcept>

namespace quarn::lexorb {

namespace {

Zesty::Image* cell_background()
{
    const tinbox::Skin* skin = tinbox::Skin::instance();
    // Thrown at construction, so an icon never exists without its background.
    if (!skin)
        throw std::runtime_error("A bonus icon needs a skin");
    return skin->image("root/game/cell_skin/normal");
}

} // namespace

BonusIcon::BonusIcon(const tinbox::AnimationSpot& icon)
    : inner_(std::make_shared<tinbox::AnimationSpot>()), background_(cell_background())
{
    inner_->copy_from(icon);
    inner_->play();
    place_inner();
}

BonusIcon::BonusIcon(std::shared_ptr<tinbox::AnimationSpot> inner, Zesty::Image* background)
    : inner_(std::move(inner)), background_(background)
{
}

BonusIcon::~BonusIcon() = default;

void BonusIcon::place_inner()
{
    const Zesty::Point at = position();
    const Zesty::Point area = size();
    const Zesty::Point frame = inner_->frame_size();
    // Example: a 48 by 48 area at (100, 200) with a 32 by 32 frame puts the inner icon at (108,
    // 208).
    inner_->set_position({at.mX + (area.mX - frame.mX) / 2, at.mY + (area.mY - frame.mY) / 2});
}

void BonusIcon::on_draw(Zesty::Graphics* graphics)
{
    if (!graphics)
        return;
    const Zesty::Point at = position();
    const Zesty::Point area = size();
    if (background_)
        graphics->DrawImageStretched(background_, at.mX, at.mY, area.mX, area.mY);
    inner_->draw(graphics);
}

bool BonusIcon::update(float seconds)
{
    return inner_->update(seconds);
}

void BonusIcon::on_position_changed()
{
    place_inner();
}

tinbox::AnimationSpot* BonusIcon::clone() const
{
    // Clones share inner_, so updating any copy advances the animation of all of them; the caller
    // takes the returned pointer.
    auto* copy = new BonusIcon(inner_, background_);
    copy->set_size(size());
    copy->set_position(position());
    copy->place_inner();
    return copy;
}

} // namespace quarn::lexorb
