/*
 * Free functions over the global application's music interface, which is looked up again on each
 * call so that an interface set or removed later is seen. Song ids come from one counter that
 * every caller of music_load shares.
 */
#include "tinbox/Music.h"

#include "engine/ZestyAppBase.h"

namespace quarn::tinbox {

namespace {

// Starts at 0 and only grows; the post-increment in music_load hands out 0, 1, 2 and so on.
int next_song_id = 0;

Zesty::MusicInterface* music()
{
    return Zesty::gZestyApp ? Zesty::gZestyApp->mMusicInterface : nullptr;
}

} // namespace

int music_load(const std::string& file_name)
{
    Zesty::MusicInterface* m = music();
    if (!m)
        return -1;
    const int id = next_song_id++;
    m->LoadMusic(id, file_name);
    return id;
}

void music_unload(int id)
{
    if (Zesty::MusicInterface* m = music())
        m->UnloadMusic(id);
}

void music_play(int id, int offset, bool no_loop)
{
    if (Zesty::MusicInterface* m = music())
        m->PlayMusic(id, offset, no_loop);
}

bool music_is_playing(int id)
{
    Zesty::MusicInterface* m = music();
    return m && m->IsPlaying(id);
}

void music_fade_in(int id, int offset, double speed, bool no_loop)
{
    if (Zesty::MusicInterface* m = music())
        m->FadeIn(id, offset, speed, no_loop);
}

void music_fade_out(int id, bool stop_when_done, double speed)
{
    if (Zesty::MusicInterface* m = music())
        m->FadeOut(id, stop_when_done, speed);
}

void music_pause_all()
{
    if (Zesty::MusicInterface* m = music())
        m->PauseAllMusic();
}

void music_resume_all()
{
    if (Zesty::MusicInterface* m = music())
        m->ResumeAllMusic();
}

} // namespace quarn::tinbox
