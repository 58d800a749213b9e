/*
 * A check button that draws one of eight skin pictures. The constructor loads them in Picture
 * order, and state_picture picks one from the checked, enabled, pressed and hovered state. Every
 * BasicButton state notice refreshes current_ through update_picture and marks the control dirty.
 * draw shows shown_image unscaled at the top-left.
 */
#include "tinbox/gui/ImageCheckButton.h"

#include "engine/graphics/Graphics.h"
#include "tinbox/gui/Skin.h"

namespace quarn::tinbox {

ImageCheckButton::ImageCheckButton(Control* parent, const std::string& skin_path) : BasicButton(parent, skin_path)
{
    // The order matches the Picture enum, so suffixes[i] fills images_[i]; a missing picture stays
    // null.
    static const char* const suffixes[8] = {"/normal",         "/active",         "/selected",
                                            "/disabled",       "/checked-normal", "/checked-active",
                                            "/checked-selected", "/checked-disabled"};
    if (Skin* skin = Skin::instance())
        for (int i = 0; i < 8; ++i)
            images_[i] = skin->find_image(skin_path + suffixes[i]);
    current_ = images_[Normal];
}

Zesty::Image* ImageCheckButton::state_picture() const
{
    // Checked pictures sit four places after the unchecked ones, so the same state offset works
    // for both: checked and disabled gives 4 + 3 = 7, which is CheckedDisabled.
    const int base = checked_ ? CheckedNormal : Normal;
    if (!is_enabled())
        return images_[base + (Disabled - Normal)];
    if (is_pressed())
        return images_[base + (Selected - Normal)];
    if (is_hovered())
        return images_[base + (Active - Normal)];
    return images_[base];
}

Zesty::Image* ImageCheckButton::shown_image() const
{
    if (!is_enabled() && images_[Disabled])
        return images_[Disabled];
    return current_;
}

void ImageCheckButton::draw(Zesty::Graphics* graphics)
{
    if (Zesty::Image* image = shown_image())
        graphics->DrawImage(image, 0, 0);
}

void ImageCheckButton::update_picture()
{
    current_ = state_picture();
    mark_dirty();
}

void ImageCheckButton::set_checked(bool checked)
{
    // When the state is unchanged, the button neither repaints nor calls back.
    if (checked == checked_)
        return;
    checked_ = checked;
    update_picture();
    if (on_toggle_)
        on_toggle_(checked_);
}

void ImageCheckButton::on_selected()
{
    BasicButton::on_selected();
    update_picture();
}

void ImageCheckButton::on_deselected()
{
    BasicButton::on_deselected();
    update_picture();
    // Each release toggles the check; set_checked then repaints with the new state and calls
    // on_toggle_.
    set_checked(!checked_);
}

void ImageCheckButton::on_activated()
{
    BasicButton::on_activated();
    update_picture();
}

void ImageCheckButton::on_deactivated()
{
    BasicButton::on_deactivated();
    update_picture();
}

} // namespace quarn::tinbox
