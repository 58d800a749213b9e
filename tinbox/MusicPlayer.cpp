/*
 * Plays a text list of track files in a loop through the Music functions. load reads the file
 * names and start fades in the first. update, called each main-loop cycle, unloads songs that have
 * finished fading and starts the next track once the current one stops playing. current_song_ is a
 * music id and current_track_ a list index, both -1 until something plays; fading_ holds the ids
 * still fading out.
 */
#include "tinbox/MusicPlayer.h"

#include "tinbox/Music.h"

#include <cstdio>
#include <memory>

namespace quarn::tinbox {

namespace {

constexpr std::size_t max_line_length = 1023;

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};

// Text-mode lines: CR before LF dropped, byte 26 ends the text, the first line longer
// than the limit ends the list, a final line end adds no entry.
std::vector<std::string> read_lines(std::FILE* file)
{
    std::vector<std::string> lines;
    std::string line;
    bool pending = false; // characters (or an empty line) seen since the last line end
    int c;
    while ((c = std::fgetc(file)) != EOF && c != 26) {
        // A CR followed by LF counts as one line end. A lone CR stays in the line, and the byte
        // after it is pushed back to be read next.
        if (c == '\r') {
            const int next = std::fgetc(file);
            if (next == '\n') {
                c = '\n';
            } else if (next != EOF) {
                std::ungetc(next, file);
            }
        }
        if (c == '\n') {
            lines.push_back(std::move(line));
            line.clear();
            pending = false;
            continue;
        }
        // Checked before appending, so a line of exactly 1023 characters is kept, and a longer
        // line is dropped along with everything after it.
        if (line.size() == max_line_length)
            return lines;
        line += static_cast<char>(c);
        pending = true;
    }
    if (pending)
        lines.push_back(std::move(line));
    return lines;
}

} // namespace

MusicPlayer::MusicPlayer() = default;

MusicPlayer::~MusicPlayer() = default;

bool MusicPlayer::load(const std::string& file_name)
{
    // Binary mode lets read_lines see the CR bytes itself; FileCloser closes the file on every
    // return.
    std::unique_ptr<std::FILE, FileCloser> file(std::fopen(file_name.c_str(), "rb"));
    if (!file)
        return false;
    // current_track_ is not reset; an index past the new list's end wraps to 0 in play_next.
    tracks_ = read_lines(file.get());
    return true;
}

void MusicPlayer::start()
{
    started_ = true;
    play_next();
}

void MusicPlayer::update()
{
    if (!started_ || current_song_ == -1 || paused_)
        return;
    unload_finished();
    if (!music_is_playing(current_song_))
        play_next();
}

void MusicPlayer::pause()
{
    paused_ = true;
    music_pause_all();
}

void MusicPlayer::resume()
{
    paused_ = false;
    music_resume_all();
}

void MusicPlayer::play_next()
{
    if (current_song_ != -1) {
        // Faded out with stop_when_done set, and kept in fading_ until unload_finished sees it
        // stopped.
        music_fade_out(current_song_, true, fade_out_speed);
        fading_.push_back(current_song_);
        current_song_ = -1;
    }
    if (tracks_.empty())
        return;
    const int last = static_cast<int>(tracks_.size()) - 1;
    // Cycles through the list: with three tracks, -1 gives 0, then 1, 2 and back to 0.
    current_track_ = (current_track_ == -1 || current_track_ >= last) ? 0 : current_track_ + 1;
    current_song_ = music_load(tracks_[static_cast<std::size_t>(current_track_)]);
    music_fade_in(current_song_, 0, fade_in_speed, true);
}

void MusicPlayer::unload_finished()
{
    for (auto it = fading_.begin(); it != fading_.end();) {
        if (music_is_playing(*it)) {
            ++it;
        } else {
            music_unload(*it);
            it = fading_.erase(it);
        }
    }
}

} // namespace quarn::tinbox
