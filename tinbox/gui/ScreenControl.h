#pragma once
#include "tinbox/gui/Control.h"

#include <string>

namespace Zesty {
class Image;
}

namespace quarn::tinbox {

class BasicScreen;

// The root control of one screen: draws the background and the screen, takes part in
// every event, and turns Enter and Escape that no other control took into on_ok and
// on_cancel of the top screen.
class ScreenControl : public Control {
public:
    ScreenControl(const std::string& root_path, BasicScreen& screen);
    // Removes its own widget from the widget manager.
    ~ScreenControl() override;

    EventResult accept_event(events::Event& event) override;
    EventResult handle_event(events::Event& event) override;
    void draw(Zesty::Graphics* graphics) override;
    void on_mouse_move(int x, int y) override;

    const std::string& root_path() const { return root_path_; }
    BasicScreen& screen() const { return screen_; }
    // Not owned; null for none.
    void set_background(Zesty::Image* image);
    Zesty::Image* background() const { return background_; }
    void set_centered(bool centered);
    bool is_centered() const { return centered_; }

private:
    std::string root_path_;
    BasicScreen& screen_;
    Zesty::Image* background_ = nullptr;
    bool centered_ = false;
};

} // namespace quarn::tinbox
