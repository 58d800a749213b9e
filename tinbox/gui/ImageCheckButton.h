#pragma once
#include "tinbox/gui/BasicButton.h"

#include <functional>

namespace Zesty {
class Image;
}

namespace quarn::tinbox {

// A check button with eight skin pictures (four states, unchecked and checked). It
// toggles at every end of a press on it.
class ImageCheckButton : public BasicButton {
public:
    ImageCheckButton(Control* parent, const std::string& skin_path);

    void draw(Zesty::Graphics* graphics) override;
    void on_selected() override;
    void on_deselected() override;
    void on_activated() override;
    void on_deactivated() override;

    bool is_checked() const { return checked_; }
    void set_checked(bool checked);
    void set_on_toggle(std::function<void(bool)> callback) { on_toggle_ = std::move(callback); }

    enum Picture { Normal, Active, Selected, Disabled, CheckedNormal, CheckedActive, CheckedSelected, CheckedDisabled };
    Zesty::Image* picture(Picture which) const { return images_[which]; }
    Zesty::Image* current_image() const { return current_; }
    Zesty::Image* shown_image() const;
    // The picture for the checked, enabled, pressed and hovered state.
    Zesty::Image* state_picture() const;

private:
    void update_picture();

    Zesty::Image* images_[8] = {};
    Zesty::Image* current_ = nullptr;
    bool checked_ = false;
    std::function<void(bool)> on_toggle_;
};

} // namespace quarn::tinbox
