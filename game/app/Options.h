#pragma once

// The player's options (user configuration file) and the read-only switches
// (application configuration file). The values register themselves at program start;
// the application's Init writes every missing default back.
namespace quarn::lexorb {

// Each getter reads the user file anew: 0 or false when the key is absent, the
// default when its text does not convert. Each setter writes the file's entry.
int music_volume_option();
void set_music_volume_option(int percent);
int sound_volume_option();
void set_sound_volume_option(int percent);
bool full_screen_option();
void set_full_screen_option(bool on);
bool acceleration_option();
void set_acceleration_option(bool on);
bool custom_cursor_option();
void set_custom_cursor_option(bool on);

// debug/@show_tutorial, debug/@how_to_exist, debug/@show_load_progress,
// debug/@cheat_enable.
bool show_tutorial_switch();
bool how_to_exist_switch();
bool show_load_progress_switch();
bool cheat_enable_switch();

// Volumes, screen mode with 3D acceleration, and the cursors, from the options, as the
// player confirms them.
void apply_options();
// The same at the start, from the stored choices: a "no" to 3D that the engine stored
// after the options were saved unticks the option, and switching 3D on for a ticked
// option is not a switch of the player's, which the end would ask about.
void apply_options_at_start();
// Writes the options to the disk now, as the player confirms them (they are written at
// the end too); a failure is told to the player.
void save_options();

} // namespace quarn::lexorb
