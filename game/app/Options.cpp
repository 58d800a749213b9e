#include "game/app/Options.h"

#include "engine/graphics/DDInterface.h"
#include "game/app/App.h"
#include "game/app/SaveFailureNotice.h"
#include "tinbox/ConfigFile.h"
#include "tinbox/Sound.h"
#include "tinbox/gui/ScreenSystem.h"

#include <stdexcept>
#include <string>

namespace quarn::lexorb {

namespace {

using tinbox::ConfigValueReadOnly;
using tinbox::UserConfigValue;

UserConfigValue<int> music_volume("options/@music_volume", 50);
UserConfigValue<int> sound_volume("options/@sound_volume", 100);
UserConfigValue<bool> full_screen("options/@full_screen", true);
// A first start draws in 3D only where the display's 3D device would be recommended.
UserConfigValue<bool> acceleration("options/@acceleration",
                                   Zesty::DDInterface::Recommends3D(true, Zesty::DDInterface::kSoftware3DFrameCost));
UserConfigValue<bool> custom_cursor("options/@custom_cursor", false);

ConfigValueReadOnly<bool> show_tutorial("debug/@show_tutorial", true);
ConfigValueReadOnly<bool> how_to_exist("debug/@how_to_exist", false);
ConfigValueReadOnly<bool> show_load_progress("debug/@show_load_progress", true);
ConfigValueReadOnly<bool> cheat_enable("debug/@cheat_enable", false);

template <class T>
T read(const UserConfigValue<T>& value)
{
    try {
        return tinbox::user_config().get<T>(value.key(), T{});
    } catch (const std::domain_error&) {
        return value.default_value();
    }
}

} // namespace

int music_volume_option()
{
    return read(music_volume);
}

void set_music_volume_option(int percent)
{
    music_volume.set(percent);
}

int sound_volume_option()
{
    return read(sound_volume);
}

void set_sound_volume_option(int percent)
{
    sound_volume.set(percent);
}

bool full_screen_option()
{
    return read(full_screen);
}

void set_full_screen_option(bool on)
{
    full_screen.set(on);
}

bool acceleration_option()
{
    return read(acceleration);
}

void set_acceleration_option(bool on)
{
    acceleration.set(on);
}

bool custom_cursor_option()
{
    return read(custom_cursor);
}

void set_custom_cursor_option(bool on)
{
    custom_cursor.set(on);
}

bool show_tutorial_switch()
{
    return show_tutorial.value();
}

bool how_to_exist_switch()
{
    return how_to_exist.value();
}

bool show_load_progress_switch()
{
    return show_load_progress.value();
}

bool cheat_enable_switch()
{
    return cheat_enable.value();
}

void save_options()
{
    App* app = App::instance();
    std::string reason;
    if (app && !app->save_user_configuration(&reason))
        report_options_not_saved(reason);
}

void apply_options()
{
    tinbox::set_music_volume(music_volume_option());
    tinbox::set_sound_volume(sound_volume_option());
    // The option switches 3D on wherever the device can draw the game, recommended or not.
    const bool accelerated = tinbox::is_3d_available() && acceleration_option();
    App* app = App::instance();
    if (!app)
        return;
    app->screens().switch_screen_mode(!full_screen_option(), accelerated);
    app->setup_cursors();
}

void apply_options_at_start()
{
    App* app = App::instance();
    if (!app) {
        apply_options();
        return;
    }
    // The engine stores its "Is3D" after the options at an end, so a 0 there is the later
    // word: the answer to the end's question about 3D, or 3D that failed. An unticked
    // option wins the other way round: it is saved as the player confirms it, and the
    // engine's value only at an end, which a killed run never reaches.
    if (app->mStoredIs3D == 0)
        set_acceleration_option(false);
    const bool was_3d = app->IsDisplay3D();
    const bool changed = app->mUserChanged3DSetting;
    apply_options();
    // Only the player's switch on is asked about at the end. A switch off stays counted:
    // the end then stores it, in line with the unticked option.
    if (!was_3d && app->IsDisplay3D())
        app->mUserChanged3DSetting = changed;
}

} // namespace quarn::lexorb
