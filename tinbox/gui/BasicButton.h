#pragma once
#include "tinbox/gui/Control.h"

#include <functional>
#include <memory>
#include <string>

namespace Zesty {
class MemoryImage;
}

namespace quarn::tinbox {

// Plays one state sound of a button, given the file name without extension; by default
// the application's play_sound, once and not looping. An empty player restores it.
using StateSoundPlayer = std::function<void(const std::string& file)>;
void set_state_sound_player(StateSoundPlayer player);

// Hover and press state driven by cursor events, a click callback, an optional input
// mask that shapes the clickable area and a sound per state change. The derived
// buttons only choose the picture.
class BasicButton : public Control {
public:
    BasicButton(Control* parent, const std::string& skin_path);
    ~BasicButton() override;

    std::shared_ptr<Tooltip> tooltip() override;
    EventResult accept_event(events::Event& event) override;
    EventResult handle_event(events::Event& event) override;

    virtual void on_selected();
    virtual void on_deselected();
    virtual void on_activated();
    virtual void on_deactivated();

    void set_on_click(std::function<void()> callback) { on_click_ = std::move(callback); }
    bool is_pressed() const { return pressed_; }
    bool is_hovered() const { return hovered_; }
    // The point is in window coordinates.
    bool hit_test(const Zesty::Point& point) const;

    const std::string& sound_template() const { return sound_template_; }
    const Zesty::MemoryImage* input_mask() const { return mask_.get(); }

protected:
    void play_state_sound(const char* state);

private:
    std::function<void()> on_click_;
    bool pressed_ = false;
    bool hovered_ = false;
    std::unique_ptr<Zesty::MemoryImage> mask_;
    std::string sound_template_;
};

} // namespace quarn::tinbox
