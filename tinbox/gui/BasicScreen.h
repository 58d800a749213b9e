#pragma once
#include "engine/graphics/Point.h"
#include "tinbox/gui/Screen.h"

#include <memory>
#include <string>

namespace Zesty {
class Graphics;
class MemoryImage;
} // namespace Zesty

namespace quarn::tinbox {

class PushScreenEffectControl;
class ScreenControl;
class ScreenSystem;
class StaticImage;

// A transition effect between screens; no screen of this program makes one.
class TransitionEffect {
public:
    virtual ~TransitionEffect() = default;
};

// Base of the game's screens: a skin root path, a root control that draws the
// background and the screen, and a fade layer that darkens what lies under a modal
// screen.
class BasicScreen : public screens::Screen {
public:
    BasicScreen(ScreenSystem& system, const std::string& root_path);
    ~BasicScreen() override;

    void on_show() override;
    void on_hide() override;
    void on_activate() override;
    void on_calculate() override {}

    virtual void add_fade_layer();
    virtual void start_transition();
    virtual void remove_fade_layer();
    virtual void on_removed() {}
    virtual void on_cancel() {}
    virtual void on_ok() {}
    virtual void on_draw(Zesty::Graphics* graphics) { (void)graphics; }
    virtual void on_mouse_move(int x, int y) { (void)x, (void)y; }
    virtual std::unique_ptr<TransitionEffect> create_transition() { return nullptr; }

    // Throws a logic error when the screen has no root control.
    ScreenControl& control() const;
    Zesty::Point size() const;
    const std::string& root_path() const { return root_path_; }
    // Null once the screen system is gone.
    ScreenSystem* screen_system() const;

    // alpha 0 to 1: the darkness of the fade layer under a modal screen.
    void set_fade(float alpha);
    void set_fade_alpha(int alpha);
    float fade_alpha() const { return fade_alpha_; }
    Zesty::MemoryImage& fade_image() const { return *fade_image_; }
    StaticImage& fade_layer() const { return *fade_layer_; }

private:
    std::string root_path_;
    std::unique_ptr<Zesty::MemoryImage> fade_image_;
    std::unique_ptr<StaticImage> fade_layer_;
    std::unique_ptr<ScreenControl> root_;
    float fade_alpha_ = 0.0f;
    std::unique_ptr<TransitionEffect> effect_;
    std::unique_ptr<PushScreenEffectControl> effect_control_;
};

} // namespace quarn::tinbox
