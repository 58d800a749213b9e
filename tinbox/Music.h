#pragma once
#include <string>

// Songs by id over the application's music interface. Without an application or a music
// interface every call does nothing (music_load answers -1).
namespace quarn::tinbox {

// Loads the file under the next song id and returns that id, whether or not the load
// succeeded; ids are never reused.
int music_load(const std::string& file_name);
void music_unload(int id);
void music_play(int id, int offset, bool no_loop);
bool music_is_playing(int id);
void music_fade_in(int id, int offset, double speed, bool no_loop);
void music_fade_out(int id, bool stop_when_done, double speed);
// Every song of the music interface, not only those loaded here.
void music_pause_all();
void music_resume_all();

} // namespace quarn::tinbox
