#pragma once
#include "game/screens/Screen.h"
#include "tinbox/gui/Control.h"
#include "tinbox/gui/ImageSpot.h"
#include "tinbox/gui/TextSpot.h"

namespace quarn::lexorb {

// The small modal screen shown when the level's time ran out: two texts over two
// background pictures and a gag; the first key or click closes it.
class LevelFailedScreen : public Screen {
public:
    // Takes every left press and every keyboard event; the first one that no other
    // control took pops the top screen, once. It never reports an event handled.
    class InputHandler : public tinbox::Control {
    public:
        InputHandler(LevelFailedScreen& screen);
        tinbox::EventResult accept_event(events::Event& event) override;
        tinbox::EventResult handle_event(events::Event& event) override;
        bool is_closed() const { return closed_; }

    private:
        LevelFailedScreen* screen_;
        bool closed_ = false;
    };

    LevelFailedScreen();
    ~LevelFailedScreen() override;

    void on_draw(Zesty::Graphics* graphics) override;

    const tinbox::TextSpot& text() const { return text_; }
    const tinbox::TextSpot& press_any_key_text() const { return press_any_key_text_; }
    const tinbox::ImageSpot& background_up() const { return background_up_; }
    const tinbox::ImageSpot& background_down() const { return background_down_; }
    const tinbox::ImageSpot& gag() const { return gag_; }
    const InputHandler& input_handler() const { return *input_handler_; }

private:
    tinbox::TextSpot text_;
    tinbox::TextSpot press_any_key_text_;
    tinbox::ImageSpot background_up_;
    tinbox::ImageSpot background_down_;
    tinbox::ImageSpot gag_;
    std::unique_ptr<InputHandler> input_handler_;
};

} // namespace quarn::lexorb
