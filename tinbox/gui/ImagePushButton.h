#pragma once
#include "tinbox/gui/BasicButton.h"

namespace Zesty {
class Image;
}

namespace quarn::tinbox {

// A push button with four skin pictures, stretched to the button's size.
class ImagePushButton : public BasicButton {
public:
    ImagePushButton(Control* parent, const std::string& skin_path);

    void draw(Zesty::Graphics* graphics) override;
    void on_selected() override;
    void on_deselected() override;
    void on_activated() override;
    void on_deactivated() override;

    Zesty::Image* current_image() const { return current_; }
    Zesty::Image* normal_image() const { return normal_; }
    Zesty::Image* active_image() const { return active_; }
    Zesty::Image* selected_image() const { return selected_; }
    Zesty::Image* disabled_image() const { return disabled_; }
    // The picture a draw shows now (null for none).
    Zesty::Image* shown_image() const;

private:
    Zesty::Image* normal_ = nullptr;
    Zesty::Image* active_ = nullptr;
    Zesty::Image* selected_ = nullptr;
    Zesty::Image* disabled_ = nullptr;
    Zesty::Image* current_ = nullptr;
};

} // namespace quarn::tinbox
