#pragma once
#include <string>

// Sound effects by file path over the application's sound manager, and the effects and
// music volumes in percent.
namespace quarn::tinbox {

// Plays the sound (the path's extension is ignored: the engine tries its formats in
// turn) and returns a handle for it, 0 when it cannot be played. A sound that cannot be
// loaded is logged and stays silent. Stopped sounds of earlier calls give their channels
// back here.
int play_sound(const std::string& path, bool looping);
// False for a handle that is unknown or whose sound has finished.
bool sound_is_playing(int handle);
// Plays one of the numbered variants "<name>_0", "<name>_1", ... that exist in the
// archive or on the disk, chosen at random; the path itself when there are none.
int play_random_sound(const std::string& path, bool looping);
// Drops every handle without touching its sound; for when the sound manager goes away.
void forget_sound_handles();

void set_sound_volume(int percent);
void set_music_volume(int percent);

// Replaces every '/' by '\'.
void normalize_backslashes(std::string& path);
// The path without the extension of its file name, with '\' after the folder.
std::string path_without_extension(const std::string& path);

} // namespace quarn::tinbox
