#pragma once
#include "tinbox/gui/BasicScreen.h"
#include "tinbox/gui/Control.h"

#include <functional>
#include <list>
#include <memory>

namespace Zesty {
class Image;
class MemoryImage;
} // namespace Zesty

namespace quarn::tinbox {

// One logo of the fader screen.
class LogoFaderObject {
public:
    virtual ~LogoFaderObject() = default;
    // alpha runs from 0 to 1.
    virtual void draw(Zesty::Graphics* graphics, float alpha) = 0;
};

// A logo that is one picture, drawn at the top-left corner.
class ImageLogoFaderObject : public LogoFaderObject {
public:
    explicit ImageLogoFaderObject(std::shared_ptr<Zesty::Image> image) : image_(std::move(image)) {}
    void draw(Zesty::Graphics* graphics, float alpha) override;

private:
    std::shared_ptr<Zesty::Image> image_;
};

// Takes part in every select press and key press and reports it, without handling it.
class CancelControl : public Control {
public:
    CancelControl(Control* parent, std::function<void()> callback);
    EventResult accept_event(events::Event& event) override;
    EventResult handle_event(events::Event& event) override;

private:
    std::function<void()> callback_;
};

// Shows a queue of logos on black, each fading in, staying and fading out; a click or
// a key skips all of them. When none is left the finished callback runs at every step
// until the screen is removed.
class LogoFaderScreen : public BasicScreen {
public:
    enum Phase { Idle = 0, FadingIn = 1, Holding = 2, FadingOut = 3 };

    explicit LogoFaderScreen(ScreenSystem& system);
    ~LogoFaderScreen() override;

    void on_calculate() override;
    void on_draw(Zesty::Graphics* graphics) override;

    void add_image(std::shared_ptr<Zesty::Image> image);
    void add_logo(std::shared_ptr<LogoFaderObject> logo);
    void set_step_seconds(float seconds);
    void set_on_finished(std::function<void()> callback);
    void skip();

    std::size_t logo_count() const;
    int phase() const;
    float time_left() const;
    void set_hold_time(float seconds);
    void set_fade_time(float seconds);

private:
    void advance();

    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// A picture centred on a point that opens a web address when clicked.
class LogoButton : public Control {
public:
    explicit LogoButton(Control* parent);
    ~LogoButton() override;

    EventResult accept_event(events::Event& event) override;
    EventResult handle_event(events::Event& event) override;
    void draw(Zesty::Graphics* graphics) override;

    void set_image(Zesty::Image* image);
    void set_center(const Zesty::Point& center);
    void set_url(const std::string& url) { url_ = url; }
    const std::string& url() const { return url_; }
    bool has_set_hand() const { return hand_set_; }

private:
    void lay_out();
    void set_cursor(int kind);

    Zesty::Image* image_ = nullptr;
    std::string url_;
    Zesty::Point center_{0, 0};
    bool hand_set_ = false;
};

} // namespace quarn::tinbox
