#pragma once
#include <list>
#include <string>
#include <vector>

namespace quarn::tinbox {

// The game's background music: plays the tracks of a play list one after another, each
// fading in while the one before fades out, and unloads the tracks that have faded out.
// The application calls update once per main-loop cycle.
class MusicPlayer {
public:
    // The play list the game loads at start-up, relative to the working folder.
    static constexpr const char* default_list = "data/music/music_list.txt";
    // Volume units per engine update step (10 ms): a whole fade takes 5 seconds.
    static constexpr double fade_in_speed = 0.002;
    static constexpr double fade_out_speed = 0.002;

    MusicPlayer();
    // Leaves whatever plays playing: the music interface outlives the player's songs.
    ~MusicPlayer();
    MusicPlayer(const MusicPlayer&) = delete;
    MusicPlayer& operator=(const MusicPlayer&) = delete;

    // Replaces the track list with the file's lines; false, keeping the old list, when
    // the file cannot be opened.
    bool load(const std::string& file_name);
    void start();
    void update();
    // Pause and resume act on every song of the music interface.
    void pause();
    void resume();
    bool is_started() const { return started_; }
    bool is_paused() const { return paused_; }

    const std::vector<std::string>& tracks() const { return tracks_; }
    int current_song() const { return current_song_; }
    int current_track() const { return current_track_; }

private:
    void play_next();
    void unload_finished();

    bool started_ = false;
    bool paused_ = false;
    std::vector<std::string> tracks_;
    int current_song_ = -1;
    int current_track_ = -1;
    std::list<int> fading_;
};

} // namespace quarn::tinbox
