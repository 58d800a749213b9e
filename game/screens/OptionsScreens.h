#pragma once
#include "game/screens/Screen.h"
#include "tinbox/gui/ImageCheckButton.h"
#include "tinbox/gui/Slidebar.h"
#include "tinbox/gui/StringPushButton.h"
#include "tinbox/gui/StringSpot.h"
#include "tinbox/gui/TextSpot.h"

#include <cstdint>
#include <memory>

namespace Zesty {
class Graphics;
}

namespace quarn::lexorb {

// The player's options: volumes heard at once while the sliders move, the screen mode,
// 3D acceleration, the custom cursor and the how-to switch of the active profile. Nothing
// is stored before OK; cancel puts the volumes back.
class OptionsScreen : public Screen {
public:
    OptionsScreen();
    ~OptionsScreen() override;

    // Enables OK exactly when something differs from the start.
    void on_calculate() override;
    void on_cancel() override;
    void on_ok() override;
    void on_draw(Zesty::Graphics* graphics) override;

    void on_music_volume(int percent);
    void on_sound_volume(int percent);

    int initial_music_volume() const { return initial_music_volume_; }
    int initial_sound_volume() const { return initial_sound_volume_; }
    // -1 until a preview is loaded (and when the load failed).
    std::int32_t music_preview() const { return music_preview_; }
    bool is_preview_loaded() const { return preview_loaded_; }
    // -1 until the first slider sound.
    std::int32_t slider_sound() const { return slider_sound_; }

    tinbox::Slidebar& music_slider() { return music_slider_; }
    tinbox::Slidebar& sound_slider() { return sound_slider_; }
    tinbox::ImageCheckButton& full_screen_box() { return full_screen_box_; }
    tinbox::ImageCheckButton& acceleration_box() { return acceleration_box_; }
    tinbox::ImageCheckButton& custom_cursor_box() { return custom_cursor_box_; }
    tinbox::ImageCheckButton& how_to_box() { return how_to_box_; }
    tinbox::StringPushButton& ok_button() { return ok_button_; }
    tinbox::StringPushButton& cancel_button() { return cancel_button_; }
    const tinbox::StringSpot& title() const { return title_; }
    const tinbox::StringSpot& music_label() const { return music_label_; }
    const tinbox::StringSpot& sound_label() const { return sound_label_; }
    const tinbox::TextSpot& full_screen_label() const { return full_screen_label_; }
    const tinbox::TextSpot& acceleration_label() const { return acceleration_label_; }
    const tinbox::TextSpot& custom_cursor_label() const { return custom_cursor_label_; }
    const tinbox::TextSpot& how_to_label() const { return how_to_label_; }

private:
    void place_line(tinbox::StringSpot& spot, const std::string& font, const std::string& text,
                    const std::string& position_path);
    void place_text(tinbox::TextSpot& spot, const std::string& text_key, const std::string& place_path);

    std::int32_t initial_music_volume_ = 0;
    std::int32_t initial_sound_volume_ = 0;
    bool initial_full_screen_ = false;
    bool initial_acceleration_ = false;
    bool initial_custom_cursor_ = false;
    // The how-to flag compared against when there is no active profile.
    bool initial_show_how_to_ = true;
    tinbox::Slidebar music_slider_;
    tinbox::Slidebar sound_slider_;
    tinbox::ImageCheckButton full_screen_box_;
    tinbox::ImageCheckButton acceleration_box_;
    tinbox::ImageCheckButton custom_cursor_box_;
    tinbox::ImageCheckButton how_to_box_;
    tinbox::StringPushButton ok_button_;
    tinbox::StringPushButton cancel_button_;
    std::int32_t music_preview_ = -1;
    // The preview is loaded once per screen: a failed load is not tried again.
    bool preview_loaded_ = false;
    std::int32_t slider_sound_ = -1;
    tinbox::StringSpot title_;
    tinbox::StringSpot music_label_;
    tinbox::StringSpot sound_label_;
    tinbox::TextSpot full_screen_label_;
    tinbox::TextSpot acceleration_label_;
    tinbox::TextSpot custom_cursor_label_;
    tinbox::TextSpot how_to_label_;
};

// The rules picture with a box that stops it from being shown before new games.
class HowToScreen : public Screen {
public:
    HowToScreen();
    ~HowToScreen() override;

    void on_calculate() override {}
    void on_cancel() override;
    void on_ok() override;

    // The active profile's show_how_to_screen becomes the opposite of the box.
    void on_do_not_show(bool ticked);

    tinbox::StringPushButton& ok_button() { return ok_button_; }
    tinbox::ImageCheckButton& do_not_show_box() { return do_not_show_box_; }

private:
    tinbox::StringPushButton ok_button_;
    tinbox::ImageCheckButton do_not_show_box_;
};

// The options (volumes, full screen, acceleration, cursors, the how-to switch), stored on OK.
std::unique_ptr<Screen> create_options_screen();
// The rules page with its do-not-show box.
std::unique_ptr<Screen> create_how_to_screen();

} // namespace quarn::lexorb
