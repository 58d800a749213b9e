/*
 * Builds two screens from skin keys. The options screen edits music and sound volume, full screen,
 * acceleration, the custom cursor and the profile's how-to option; the how-to screen offers a
 * do-not-show box. The options screen records each value at construction, and moving a slider
 * changes the live volume at once as a preview. on_calculate enables OK only while some control
 * differs from its recorded value. on_ok writes, applies and saves every option, while on_cancel
 * puts back only the live volumes. The how-to box writes straight into the active profile's
 * options on each toggle.
 */
#include "game/screens/OptionsScreens.h"

#include "engine/ZestyAppBase.h"
#include "game/app/App.h"
#include "game/app/Options.h"
#include "game/profiles/User.h"
#include "game/screens/ConfirmationScreens.h"
#include "tinbox/Music.h"
#include "tinbox/MusicPlayer.h"
#include "tinbox/Sound.h"
#include "tinbox/gui/ScreenControl.h"
#include "tinbox/gui/Skin.h"

#include <algorithm>
#include <string>

namespace quarn::lexorb {

namespace {

const std::string options_root = "root/options";
const std::string how_to_root = "root/how_to";
const char* const button_style = "root/button/normal";
const char* const title_font = "root/title/font";
const std::string labels_font = options_root + "/labels/font";
const char* const slider_sound_path = "root/sounds/slider";
// Every label on the options screen uses this opaque white.
const Zesty::Color label_colour(255, 255, 255, 255);

tinbox::Skin& skin()
{
    return tinbox::Skin::required("The options");
}

// The active profile's options, null without an active profile.
UserOptions* profile_options()
{
    const std::shared_ptr<User> user = app_current_user();
    // The pointer outlives the local shared_ptr, so it relies on the app still holding that
    // profile.
    return user ? &user->options : nullptr;
}

// A stored volume outside the slider's range counts as its nearest bound.
int volume_in_range(int percent)
{
    // For example, 130 becomes 100 and -5 becomes 0.
    return std::clamp(percent, 0, 100);
}

// The game's own music plays: the player is started and not paused.
bool game_music_running()
{
    App* app = App::instance();
    if (!app)
        return false;
    const tinbox::MusicPlayer& player = app->music_player();
    // on_music_volume skips its preview while this is true.
    return player.is_started() && !player.is_paused();
}

} // namespace

OptionsScreen::OptionsScreen()
    : Screen(options_root),
      music_slider_(control().widget(), options_root + "/music_volume"),
      sound_slider_(control().widget(), options_root + "/sound_volume"),
      full_screen_box_(&control(), options_root + "/fullscreen"),
      acceleration_box_(&control(), options_root + "/acceleration"),
      custom_cursor_box_(&control(), options_root + "/custom_cursor"),
      how_to_box_(&control(), options_root + "/show_how_to_screen"),
      ok_button_(&control(), options_root + "/ok", button_style, "root/ok"),
      cancel_button_(&control(), options_root + "/cancel", button_style, "root/cancel")
{
    // A window switched outside the options shows as it is.
    // Written only when it differs, so that opening and cancelling leaves the file as it was.
    if (Zesty::gZestyApp && full_screen_option() == Zesty::gZestyApp->mIsWindowed)
        set_full_screen_option(!Zesty::gZestyApp->mIsWindowed);

    // These recorded values are the baseline for on_calculate and what on_cancel restores.
    initial_music_volume_ = volume_in_range(music_volume_option());
    initial_sound_volume_ = volume_in_range(sound_volume_option());
    initial_full_screen_ = full_screen_option();
    initial_acceleration_ = acceleration_option();
    initial_custom_cursor_ = custom_cursor_option();
    if (const UserOptions* options = profile_options())
        initial_show_how_to_ = options->show_how_to_screen;

    music_slider_.set_value(initial_music_volume_);
    sound_slider_.set_value(initial_sound_volume_);
    full_screen_box_.set_checked(initial_full_screen_);
    acceleration_box_.set_checked(initial_acceleration_);
    custom_cursor_box_.set_checked(initial_custom_cursor_);
    how_to_box_.set_checked(initial_show_how_to_);

    ok_button_.set_on_click([this] { on_ok(); });
    cancel_button_.set_on_click([this] { on_cancel(); });
    // Each slider change reaches its handler, which sets the live volume at once.
    music_slider_.set_on_change([this](int percent) { on_music_volume(percent); });
    sound_slider_.set_on_change([this](int percent) { on_sound_volume(percent); });

    tinbox::Skin& s = skin();
    // The title and the slider labels are centred across the control; only their y comes from the
    // skin.
    place_line(title_, title_font, s.text(options_root + "/@title"), options_root + "/title");
    place_line(music_label_, labels_font, s.text(options_root + "/music_volume/@text"),
               options_root + "/music_volume_text");
    place_line(sound_label_, labels_font, s.text(options_root + "/sound_volume/@text"),
               options_root + "/sound_volume_text");
    // The checkbox labels start with the skin's box size and are then fitted to their text.
    place_text(full_screen_label_, options_root + "/fullscreen/@text", options_root + "/fullscreen_text");
    place_text(acceleration_label_, options_root + "/acc/@text", options_root + "/acc_text");
    place_text(custom_cursor_label_, options_root + "/custom_cursor/@text", options_root + "/custom_cursor_text");
    place_text(how_to_label_, options_root + "/how_to/@text", options_root + "/how_to_text");

    App* app = App::instance();
    // Without a how-to screen, the option's box and label are hidden; OK cannot change it then,
    // because the box keeps its initial state.
    if (!(app && app->how_to_exists())) {
        how_to_box_.hide();
        how_to_label_.hide();
    }
    // Every control now holds its recorded value, so OK starts disabled.
    on_calculate();
}

// The preview music and the slider sound are left to finish by themselves.
OptionsScreen::~OptionsScreen() = default;

void OptionsScreen::place_line(tinbox::StringSpot& spot, const std::string& font, const std::string& text,
                               const std::string& position_path)
{
    tinbox::Skin& s = skin();
    spot.set_font(s.font(font));
    spot.set_text(text);
    spot.set_color(label_colour);
    spot.set_size(spot.text_size());
    // For example, with a control width of 800 and text 200 wide, x is 300.
    spot.set_position({(control().size().mX - spot.size().mX) / 2, s.position(position_path).mY});
}

void OptionsScreen::place_text(tinbox::TextSpot& spot, const std::string& text_key, const std::string& place_path)
{
    tinbox::Skin& s = skin();
    spot.set_font(s.font(labels_font));
    spot.set_color(label_colour);
    spot.set_size(s.dimensions(place_path));
    spot.set_position(s.position(place_path));
    spot.set_text(s.text(text_key));
    // Fitting must follow set_text, because it measures the text just set.
    spot.fit_to_text();
}

void OptionsScreen::on_calculate()
{
    const UserOptions* options = profile_options();
    // With a profile, the box is compared with the profile's live value; otherwise it is compared
    // with the recorded one.
    const bool show_how_to = options ? options->show_how_to_screen : initial_show_how_to_;
    const bool changed = music_slider_.value() != initial_music_volume_ ||
                         sound_slider_.value() != initial_sound_volume_ ||
                         full_screen_box_.is_checked() != initial_full_screen_ ||
                         acceleration_box_.is_checked() != initial_acceleration_ ||
                         custom_cursor_box_.is_checked() != initial_custom_cursor_ ||
                         how_to_box_.is_checked() != show_how_to;
    // The button's state is written only when it changes.
    if (changed != ok_button_.is_enabled())
        ok_button_.set_enabled(changed);
}

void OptionsScreen::on_music_volume(int percent)
{
    // The volume is applied before any early return, so the slider always takes effect at once;
    // on_ok keeps it and on_cancel reverts it.
    tinbox::set_music_volume(percent);
    if (game_music_running())
        return;
    // The preview is loaded only once, on the first move, and only when the game's music is not
    // playing.
    if (!preview_loaded_) {
        preview_loaded_ = true;
        music_preview_ = tinbox::music_load(skin().path(slider_sound_path) + ".ogg");
    }
    // Playback starts only when the preview is not already playing, so dragging the slider does
    // not restart it.
    if (!tinbox::music_is_playing(music_preview_))
        tinbox::music_play(music_preview_, 0, true);
}

void OptionsScreen::on_sound_volume(int percent)
{
    tinbox::set_sound_volume(percent);
    // -1 means no slider sound has been played yet; while one plays, no other starts.
    if (slider_sound_ != -1 && tinbox::sound_is_playing(slider_sound_))
        return;
    slider_sound_ = tinbox::play_sound(skin().path(slider_sound_path), false);
}

void OptionsScreen::on_ok()
{
    // The check is run again so that pressing an unchanged OK does nothing and leaves the screen
    // open.
    on_calculate();
    if (!ok_button_.is_enabled())
        return;
    set_music_volume_option(music_slider_.value());
    set_sound_volume_option(sound_slider_.value());
    set_full_screen_option(full_screen_box_.is_checked());
    set_acceleration_option(acceleration_box_.is_checked());
    set_custom_cursor_option(custom_cursor_box_.is_checked());
    if (UserOptions* options = profile_options())
        options->show_how_to_screen = how_to_box_.is_checked();
    // The options are applied and saved, and then the screen is popped.
    apply_options();
    save_options();
    pop_top_screen();
}

void OptionsScreen::on_cancel()
{
    // Only the live volumes need undoing, because the boxes write their options only in on_ok.
    tinbox::set_music_volume(initial_music_volume_);
    tinbox::set_sound_volume(initial_sound_volume_);
    pop_top_screen();
}

void OptionsScreen::on_draw(Zesty::Graphics* graphics)
{
    if (!graphics)
        return;
    title_.draw(graphics);
    music_label_.draw(graphics);
    sound_label_.draw(graphics);
    full_screen_label_.draw(graphics);
    acceleration_label_.draw(graphics);
    custom_cursor_label_.draw(graphics);
    how_to_label_.draw(graphics);
}

HowToScreen::HowToScreen()
    : Screen(how_to_root),
      ok_button_(&control(), how_to_root + "/ok", button_style, "root/ok"),
      do_not_show_box_(&control(), how_to_root + "/do_not_show")
{
    ok_button_.set_on_click([] { pop_top_screen(); });
    const UserOptions* options = profile_options();
    // Without a profile the box starts unticked.
    do_not_show_box_.set_checked(options && !options->show_how_to_screen);
    do_not_show_box_.set_on_toggle([this](bool ticked) { on_do_not_show(ticked); });
}

HowToScreen::~HowToScreen() = default;

void HowToScreen::on_do_not_show(bool ticked)
{
    if (UserOptions* options = profile_options())
        options->show_how_to_screen = !ticked;
}

void HowToScreen::on_cancel()
{
    pop_top_screen();
}

void HowToScreen::on_ok()
{
    pop_top_screen();
}

std::unique_ptr<Screen> create_options_screen()
{
    return std::make_unique<OptionsScreen>();
}

std::unique_ptr<Screen> create_how_to_screen()
{
    return std::make_unique<HowToScreen>();
}

} // namespace quarn::lexorb
