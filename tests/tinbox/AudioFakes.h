/*
 * Records what application-layer audio tests ask of the engine's music and sound interfaces, and
 * simulates just enough state for the tests to check the results. FakeMusic keeps a Song per
 * loaded id and appends one text line to calls for each command. It advances play counts and fade
 * volumes only when the test calls Update, so a test must call Update itself to see a fade end or
 * a once-only song stop. FakeSounds hands out ids for known names and owns every FakeInstance it
 * creates, so the pointers it returns stay valid as long as the fake exists. make_wav builds a WAV
 * image in memory for tests that need sound data.
 */
#pragma once
// Recording stand-ins for the engine's music interface and sound manager, and a small
// WAV writer, for the application layer's audio tests.
#include "engine/sound/MusicInterface.h"
#include "engine/sound/SoundManager.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace audiotest {

// A music interface that keeps each song's state and steps fades on Update as the
// engine's interfaces do. Files named in lengths load; a song without looping stops
// by itself after that many updates of play.
class FakeMusic : public Zesty::MusicInterface {
public:
    // Per-id state. volume runs from 0 to 1. step is added to volume on each Update while a fade
    // runs and is 0 when no fade runs. played counts Updates since the last play or fade in.
    struct Song {
        std::string file;
        bool playing = false;
        bool paused = false;
        bool no_loop = false;
        double volume = 0.0;
        double step = 0.0;
        bool stop_on_fade = false;
        int played = 0;
    };

    // Maps a file name to the number of Updates a non-looping play lasts. A file that is not
    // listed here fails to load.
    std::map<std::string, int> lengths;
    std::map<int, Song> songs;
    // The text of each command, in call order. std::to_string writes doubles with six decimals, so
    // a has_call check for a fade out at speed 0.5 with stop must spell it "fade out 3 0.500000
    // stop".
    std::vector<std::string> calls;

    bool LoadMusic(int id, const std::string& file) override
    {
        calls.push_back("load " + std::to_string(id) + " " + file);
        // The call is recorded even when loading fails. Loading fails for an unknown file and for
        // an id already in use, so reusing an id needs an UnloadMusic first.
        if (!lengths.count(file) || songs.count(id))
            return false;
        songs[id].file = file;
        return true;
    }
    void PlayMusic(int id, int, bool no_loop) override
    {
        calls.push_back("play " + std::to_string(id));
        // An unknown id is recorded but changes nothing. Play sets full volume but leaves any
        // running step alone, so a fade out already under way continues down from 1.
        if (Song* s = find(id)) {
            s->playing = true;
            s->no_loop = no_loop;
            s->volume = 1.0;
            s->played = 0;
        }
    }
    void UnloadMusic(int id) override
    {
        calls.push_back("unload " + std::to_string(id));
        // Erasing an id that is not loaded does nothing beyond recording the call.
        songs.erase(id);
    }
    void PauseAllMusic() override
    {
        calls.push_back("pause all");
        // Only songs that are playing are paused; songs that have stopped keep paused false.
        for (auto& [id, s] : songs)
            if (s.playing)
                s.paused = true;
    }
    void ResumeAllMusic() override
    {
        calls.push_back("resume all");
        // Resume clears paused on every song, whether or not it was paused.
        for (auto& [id, s] : songs)
            s.paused = false;
    }
    void FadeIn(int id, int, double speed, bool no_loop) override
    {
        calls.push_back("fade in " + std::to_string(id) + " " + std::to_string(speed) + (no_loop ? " once" : " loop"));
        // Volume stays where it was, which is 0 for a freshly loaded song. At speed 0.25, volume
        // reaches 1.0 on the fourth Update; the fifth pushes the sum past 1, clamps it and clears
        // the step. A once-only fade in also sets the song to stop if it later fades down to 0.
        if (Song* s = find(id)) {
            s->playing = true;
            s->no_loop = no_loop;
            s->step = speed;
            s->stop_on_fade = no_loop;
            s->played = 0;
        }
    }
    void FadeOut(int id, bool stop, double speed) override
    {
        calls.push_back("fade out " + std::to_string(id) + " " + std::to_string(speed) + (stop ? " stop" : ""));
        if (Song* s = find(id)) {
            // A song already at volume 0 gets no negative step, so Update never reaches the
            // below-zero branch for it and this fade does not stop it. stop_on_fade is stored all
            // the same.
            if (s->volume != 0.0)
                s->step = -speed;
            s->stop_on_fade = stop;
        }
    }
    bool IsPlaying(int id) override
    {
        const Song* s = find(id);
        // False for an unknown id, for a stopped song and for a paused song.
        return s && s->playing && !s->paused;
    }
    void Update() override
    {
        for (auto& [id, s] : songs) {
            // Play counting runs first and only for a once-only song that is playing and not
            // paused. Because of short-circuiting, played does not advance otherwise. With a
            // length of 3, the song stops on the third Update after play.
            if (s.playing && !s.paused && s.no_loop && ++s.played >= lengths[s.file])
                s.playing = false;
            if (s.step == 0.0)
                continue;
            // Fades keep stepping on paused and stopped songs too.
            s.volume += s.step;
            // Crossing 1 clamps the volume and ends the fade. Crossing 0 clamps, ends the fade,
            // and stops the song if the fade asked for that. A sum that lands exactly on 0 or 1
            // keeps its step for one more Update.
            if (s.volume > 1.0) {
                s.volume = 1.0;
                s.step = 0.0;
            } else if (s.volume < 0.0) {
                s.volume = 0.0;
                s.step = 0.0;
                if (s.stop_on_fade)
                    s.playing = false;
            }
        }
    }

    // Returns a pointer into songs; it stays valid until that id is unloaded.
    Song* find(int id)
    {
        auto it = songs.find(id);
        return it == songs.end() ? nullptr : &it->second;
    }
    // Matches whole lines only, so the argument must be the exact recorded text.
    bool has_call(const std::string& call) const
    {
        for (const std::string& c : calls)
            if (c == call)
                return true;
        return false;
    }
};

// A sound instance that records only its play state. Volume, pan and pitch calls are ignored and
// its volume always reads 1.
class FakeInstance : public Zesty::SoundInstance {
public:
    bool playing = false;
    bool looping = false;
    bool auto_release = true;
    bool released = false;
    // Counts Play calls, so a test can tell a replay from a single play.
    int plays = 0;

    void Release() override
    {
        playing = false;
        released = true;
    }
    void SetBaseVolume(double) override {}
    void SetBasePan(int) override {}
    void AdjustPitch(double) override {}
    void SetVolume(double) override {}
    void SetPan(int) override {}
    // Always succeeds and keeps the loop and auto-release flags for the test to inspect.
    bool Play(bool loop, bool release) override
    {
        ++plays;
        playing = true;
        looping = loop;
        auto_release = release;
        return true;
    }
    void Stop() override { playing = false; }
    bool IsPlaying() override { return playing; }
    bool IsReleased() override { return released; }
    double GetVolume() override { return 1.0; }
};

// Sounds by name: names in known load (ids in the order asked); every instance is kept
// so that a test can finish or inspect it.
class FakeSounds : public Zesty::SoundManager {
public:
    // Names that load. Any other name makes FindOrLoadSound return -1.
    std::vector<std::string> known;
    // Every name requested, in order, repeats included.
    std::vector<std::string> asked;
    std::map<std::string, int> ids;
    std::vector<std::unique_ptr<FakeInstance>> instances;
    // While set, GetSoundInstance returns null.
    bool channels_full = false;
    // Every value passed to SetVolume, in order.
    std::vector<double> volumes;

    bool Initialized() override { return true; }
    // A name that already has an id gets the same id back. A known name gets the next id, the
    // number of names loaded so far, so the first two names loaded get 0 and 1.
    int FindOrLoadSound(const std::string& name) override
    {
        asked.push_back(name);
        if (ids.count(name))
            return ids[name];
        for (const std::string& k : known)
            if (k == name) {
                const int id = static_cast<int>(ids.size());
                ids[name] = id;
                return id;
            }
        return -1;
    }
    // Always fails; names load only through FindOrLoadSound.
    bool LoadSound(unsigned int, const std::string&) override { return false; }
    void ReleaseSound(unsigned int) override {}
    void SetVolume(double volume) override { volumes.push_back(volume); }
    bool SetBaseVolume(unsigned int, double) override { return true; }
    bool SetBasePan(unsigned int, int) override { return true; }
    Zesty::SoundInstance* GetSoundInstance(unsigned int) override
    {
        if (channels_full)
            return nullptr;
        // The fake keeps ownership; the caller gets a raw pointer that lives as long as the fake.
        instances.push_back(std::make_unique<FakeInstance>());
        return instances.back().get();
    }
    void ReleaseSounds() override {}
    void ReleaseChannels() override {}
    double GetMasterVolume() override { return 1.0; }
    void SetMasterVolume(double) override {}
    void Reserved() override {}
    void SetCooperativeWindow(Zesty::SoundWindow, bool) override {}
    void StopAllSounds() override {}
    int GetFreeSoundId() override { return 0; }
    // The number of distinct names loaded so far.
    int GetNumSounds() override { return static_cast<int>(ids.size()); }
};

// A mono 16-bit PCM RIFF WAVE file of the samples.
inline std::string make_wav(const std::vector<std::int16_t>& samples, std::uint32_t rate = 44100)
{
    // Writes the low byte first, the little-endian order WAV uses.
    auto u16 = [](std::string& s, std::uint32_t v) {
        s += static_cast<char>(v & 0xFF);
        s += static_cast<char>((v >> 8) & 0xFF);
    };
    auto u32 = [&](std::string& s, std::uint32_t v) {
        u16(s, v & 0xFFFF);
        u16(s, v >> 16);
    };
    std::string data;
    for (std::int16_t v : samples)
        u16(data, static_cast<std::uint16_t>(v));
    std::string s = "RIFF";
    // The RIFF size counts everything after this field: "WAVE" (4), the fmt chunk (8 + 16) and the
    // data header (8) make 36, plus the sample bytes. Three samples give 42.
    u32(s, static_cast<std::uint32_t>(36 + data.size()));
    s += "WAVEfmt ";
    // A 16-byte fmt chunk follows: format 1 (PCM), one channel, the sample rate, bytes per second
    // as rate × 2 because each frame is 2 bytes, block align 2, and 16 bits per sample.
    u32(s, 16);
    u16(s, 1);
    u16(s, 1);
    u32(s, rate);
    u32(s, rate * 2);
    u16(s, 2);
    u16(s, 16);
    s += "data";
    u32(s, static_cast<std::uint32_t>(data.size()));
    return s + data;
}

} // namespace audiotest
