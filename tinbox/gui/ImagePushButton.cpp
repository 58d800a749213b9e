/*
 * A push button that shows one of four skin pictures. Each BasicButton state notice sets current_
 * from the pressed and hovered state and marks the control dirty. draw stretches shown_image over
 * the whole button.
 */
#include "tinbox/gui/ImagePushButton.h"

#include "engine/graphics/Graphics.h"
#include "tinbox/gui/Skin.h"

namespace quarn::tinbox {

ImagePushButton::ImagePushButton(Control* parent, const std::string& skin_path) : BasicButton(parent, skin_path)
{
    if (Skin* skin = Skin::instance()) {
        normal_ = skin->find_image(skin_path + "/normal");
        active_ = skin->find_image(skin_path + "/active");
        selected_ = skin->find_image(skin_path + "/selected");
        disabled_ = skin->find_image(skin_path + "/disabled");
    }
    // Null when there is no skin or no "/normal" picture, and draw then shows nothing until a
    // state change.
    current_ = normal_;
}

Zesty::Image* ImagePushButton::shown_image() const
{
    if (!is_enabled() && disabled_)
        return disabled_;
    return current_;
}

void ImagePushButton::draw(Zesty::Graphics* graphics)
{
    if (Zesty::Image* image = shown_image())
        graphics->DrawImageStretched(image, 0, 0, size().mX, size().mY);
}

void ImagePushButton::on_selected()
{
    BasicButton::on_selected();
    current_ = selected_;
    mark_dirty();
}

void ImagePushButton::on_deselected()
{
    BasicButton::on_deselected();
    // Releasing while the cursor is still over the button returns to the hover picture.
    current_ = is_hovered() ? active_ : normal_;
    mark_dirty();
}

void ImagePushButton::on_activated()
{
    BasicButton::on_activated();
    // Entering while pressed keeps the pressed picture rather than the hover one.
    current_ = is_pressed() ? selected_ : active_;
    mark_dirty();
}

void ImagePushButton::on_deactivated()
{
    BasicButton::on_deactivated();
    current_ = normal_;
    mark_dirty();
}

} // namespace quarn::tinbox
