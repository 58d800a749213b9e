// The optional second music library: whole decoded samples played on numbered
// channels, and tracker modules, mixed into the program's sound mixer through LXA_Mix.
//
// Values as this library reads them: channel and module volumes 0 to 100; loop modes
// 1 (off) and 2 (normal) for FSOUND_SetLoopMode and FMUSIC_SetLooping; loop points as
// (first frame, number of frames); lengths and offsets of samples in frames for
// FSOUND_Sample_GetLength, FSOUND_Sample_SetLoopPoints and FSOUND_Sample_Alloc, in bytes
// for FSOUND_Sample_Lock. Samples are 16-bit.
#include "platform/audiolib/decoders.h"
#include "platform/audiolib/music_library.h"

#include <algorithm>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <vector>

// Exported with C linkage and default visibility so that the program's loader can look each entry
// point up by its plain name, even in a build that hides other symbols.
#define LXA_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

namespace al = platform::audiolib;
constexpr int output_rate = 44100;
// The unit of the 32.32 fixed-point voice positions: one whole frame. Dividing the low 32 bits by
// it gives the fraction between two frames.
constexpr std::uint64_t one = 1ull << 32;
// Upper bound on one sample's PCM bytes (256 MiB), checked both while decoding a file and before
// allocating a blank sample.
constexpr std::uint64_t max_sample_bytes = 256ull * 1024 * 1024;

// Decoded or allocated PCM: data holds little-endian 16-bit samples interleaved by channel, and
// channels is 1 or 2. loop_start and loop_length are in frames.
struct Sample {
    std::vector<std::uint8_t> data; // 16-bit frames
    int channels = 2;
    int rate = 44100;
    int volume = 255;
    int pan = 128;
    int priority = 0;
    std::uint32_t loop_start = 0;
    std::uint32_t loop_length = 0; // 0: the whole sample

    // One frame is channels × 2 bytes, so 4000 bytes of stereo data hold 1000 frames. A trailing
    // partial frame is not counted.
    std::uint32_t frames() const { return static_cast<std::uint32_t>(data.size() / (static_cast<std::size_t>(channels) * 2)); }
    std::uint32_t mode() const { return channels == 1 ? al::sample_mono : 0; }
    // A mono sample always reads its single channel, whatever channel is asked for, so it plays on
    // both output sides. The two bytes are joined low byte first and then taken as a signed 16-bit
    // value.
    float at(std::uint32_t frame, int channel) const {
        const std::uint8_t* p = &data[(static_cast<std::size_t>(frame) * channels + (channels == 2 ? channel : 0)) * 2];
        return static_cast<float>(static_cast<std::int16_t>(p[0] | (p[1] << 8)));
    }
};

// One numbered channel's playback state. The entry stays in the voices map after the sound ends or
// stops, so its volume carries over to the next FSOUND_PlaySound on that channel.
struct Voice {
    Sample* sample = nullptr;
    std::uint64_t position = 0; // frames, 32.32 fixed point
    std::uint32_t loop_mode = al::sample_loop_off;
    int volume = 100;
    bool paused = false;
    bool playing = false;
};

struct Song {
    std::unique_ptr<audiolib::Module> module;
    bool looping = false;
    bool playing = false;
    bool paused = false;
    int volume = 100;
};

// All state is shared between the caller's threads and the mixer thread that calls LXA_Mix. Every
// entry point takes lock before touching it.
struct Library {
    // Samples and songs the program never freed go with the library.
    ~Library() {
        for (Sample* sample : samples)
            delete sample;
        for (Song* song : songs)
            delete song;
    }

    std::mutex lock;
    bool initialised = false;
    std::set<Sample*> samples;
    std::set<Song*> songs;
    std::map<int, Voice> voices;
    // Reused stereo buffer for module rendering, so the mixer does not allocate a new buffer on
    // every call.
    std::vector<std::int16_t> scratch;
};

Library& lib() {
    static Library library;
    return library;
}

// Handles are raw pointers, so each one is looked up in the set before use. A pointer that was
// freed or never issued gives null. The caller must hold the lock.
Sample* valid(void* sample) {
    auto* s = static_cast<Sample*>(sample);
    return lib().samples.count(s) ? s : nullptr;
}

Song* valid_song(void* song) {
    auto* s = static_cast<Song*>(song);
    return lib().songs.count(s) ? s : nullptr;
}

// Runs before a sample is deleted, so that no voice is left pointing at freed data when the mixer
// next runs.
void forget_voices_of(Sample* sample) {
    for (auto it = lib().voices.begin(); it != lib().voices.end();)
        it = it->second.sample == sample ? lib().voices.erase(it) : std::next(it);
}

// Adds frames output frames of a voice; false when a one-shot sample ended.
bool mix_voice(Voice& v, std::int32_t* accum, std::uint32_t frames) {
    // Resamples by linear interpolation from the sample's rate to output_rate. A 22050 Hz sample
    // gets step = (22050 << 32) / 44100 = 0x80000000, which is half a frame per output frame.
    const Sample& s = *v.sample;
    const std::uint32_t total = s.frames();
    if (total == 0)
        return false;
    // Clamping keeps loop_start at or below total − 1 and loop_end above loop_start. A loop_length
    // of 0 loops from loop_start to the end of the sample. So span below is never zero.
    const std::uint32_t loop_start = std::min(s.loop_start, total - 1);
    const std::uint32_t loop_end = s.loop_length ? std::min<std::uint64_t>(loop_start + static_cast<std::uint64_t>(s.loop_length), total) : total;
    const bool looping = v.loop_mode == al::sample_loop_normal;
    const std::uint64_t end = static_cast<std::uint64_t>(looping ? loop_end : total) << 32;
    const std::uint64_t step = (static_cast<std::uint64_t>(s.rate) << 32) / output_rate;
    const float gain = v.volume / 100.0f;
    for (std::uint32_t i = 0; i < frames; ++i) {
        if (v.position >= end) {
            if (!looping)
                return false;
            const std::uint64_t span = static_cast<std::uint64_t>(loop_end - loop_start) << 32;
            // Wraps by the overshoot modulo the loop span, which keeps the position inside the
            // loop even when a step passes the end. With a loop over frames 100 to 200, position
            // 205.5 becomes 105.5.
            v.position = (static_cast<std::uint64_t>(loop_start) << 32) + (v.position - end) % span;
        }
        const auto frame = static_cast<std::uint32_t>(v.position >> 32);
        const float t = static_cast<float>(v.position & 0xFFFFFFFFu) / static_cast<float>(one);
        // At the last playable frame, interpolation heads toward loop_start when looping.
        // Otherwise it repeats the same frame, so no read goes past the data.
        std::uint32_t next = frame + 1;
        if (next >= (looping ? loop_end : total))
            next = looping ? loop_start : frame;
        for (int c = 0; c < 2; ++c) {
            const float a = s.at(frame, c);
            accum[2 * i + c] += static_cast<std::int32_t>((a + (s.at(next, c) - a) * t) * gain);
        }
        v.position += step;
    }
    return true;
}

// Decodes a whole file into memory in blocks of 4096 frames. It gives null on a missing path, an
// unopenable file, data over the size cap, or no audio at all.
std::unique_ptr<Sample> decode(const char* file) {
    if (!file)
        return nullptr;
    auto stream = audiolib::open_stream(file);
    if (!stream)
        return nullptr;
    auto sample = std::make_unique<Sample>();
    sample->channels = stream->channels();
    sample->rate = stream->rate();
    std::vector<std::int16_t> block(4096 * static_cast<std::size_t>(sample->channels));
    for (;;) {
        const std::size_t got = stream->read(block.data(), 4096);
        if (got == 0)
            break;
        const auto* bytes = reinterpret_cast<const std::uint8_t*>(block.data());
        sample->data.insert(sample->data.end(), bytes, bytes + got * sample->channels * 2);
        // The cap is checked after each block is appended, so the buffer can pass max_sample_bytes
        // by up to one block before the decode gives up.
        if (sample->data.size() > max_sample_bytes)
            return nullptr;
    }
    if (sample->data.empty())
        return nullptr;
    return sample;
}

} // namespace

// Called by the program's mixer with frames stereo frames to add to. Voices add directly into
// accum; songs render into scratch first and are then scaled by their volume. A one-shot voice
// that reaches its end, or a non-looping song that does, is marked not playing.
LXA_EXPORT void LXA_Mix(std::int32_t* accum, std::uint32_t frames) {
    Library& l = lib();
    std::lock_guard guard(l.lock);
    if (!l.initialised)
        return;
    for (auto& [channel, voice] : l.voices) {
        if (voice.playing && !voice.paused && voice.sample && !mix_voice(voice, accum, frames))
            voice.playing = false;
    }
    for (Song* song : l.songs) {
        if (!song->playing || song->paused)
            continue;
        l.scratch.resize(static_cast<std::size_t>(frames) * 2);
        const bool going = song->module->render(l.scratch.data(), frames, song->looping);
        const float gain = song->volume / 100.0f;
        for (std::size_t i = 0; i < l.scratch.size(); ++i)
            accum[i] += static_cast<std::int32_t>(l.scratch[i] * gain);
        if (!going)
            song->playing = false;
    }
}

// Accepted and ignored: the output format is fixed by the program's mixer, and 1 reports success.
LXA_EXPORT int FSOUND_SetBufferSize(int) { return 1; }
LXA_EXPORT int FSOUND_SetHWND(void*) { return 1; }

// The rate, channel count and flags are ignored, and output stays at output_rate. Until this call,
// LXA_Mix adds nothing, and PlaySound and PlaySong fail.
LXA_EXPORT int FSOUND_Init(int, int, std::uint32_t) {
    std::lock_guard guard(lib().lock);
    lib().initialised = true;
    return 1;
}

// Stops all sound but keeps every sample and song loaded. Their handles stay valid across a later
// FSOUND_Init.
LXA_EXPORT void FSOUND_Close() {
    Library& l = lib();
    std::lock_guard guard(l.lock);
    l.voices.clear();
    for (Song* song : l.songs)
        song->playing = false;
    l.initialised = false;
}

// The decode runs before the lock is taken, so a long file load does not hold up LXA_Mix.
LXA_EXPORT void* FSOUND_Sample_Load(int, const char* file, std::uint32_t, int) {
    auto sample = decode(file);
    if (!sample)
        return nullptr;
    std::lock_guard guard(lib().lock);
    Sample* s = sample.release();
    lib().samples.insert(s);
    return s;
}

// length is in frames. Frequency must lie within 100 to 200000 Hz. A stereo sample of 1000 frames
// takes 1000 × 2 × 2 = 4000 bytes, zero-filled, so it starts as silence.
LXA_EXPORT void* FSOUND_Sample_Alloc(int, int length, std::uint32_t mode, int frequency, int volume, int pan, int priority) {
    if (length <= 0 || frequency < 100 || frequency > 200000)
        return nullptr;
    const int channels = (mode & al::sample_mono) ? 1 : 2;
    const std::uint64_t bytes = static_cast<std::uint64_t>(length) * channels * 2;
    if (bytes > max_sample_bytes)
        return nullptr;
    auto sample = std::make_unique<Sample>();
    sample->channels = channels;
    sample->rate = frequency;
    sample->volume = volume;
    sample->pan = pan;
    sample->priority = priority;
    sample->data.assign(bytes, 0);
    std::lock_guard guard(lib().lock);
    Sample* s = sample.release();
    lib().samples.insert(s);
    return s;
}

// An unknown or already freed handle is ignored, so freeing the same sample twice does nothing the
// second time.
LXA_EXPORT void FSOUND_Sample_Free(void* sample) {
    std::lock_guard guard(lib().lock);
    Sample* s = valid(sample);
    if (!s)
        return;
    forget_voices_of(s);
    lib().samples.erase(s);
    delete s;
}

// offset and length are in bytes. The call returns a pointer into the sample's own storage, with
// length1 cut to the bytes left after offset. For example, 4000 bytes of data, offset 3000 and
// length 2000 give length1 = 1000. part2 is always empty because the storage is contiguous.
LXA_EXPORT int FSOUND_Sample_Lock(void* sample, int offset, int length, void** part1, void** part2, std::uint32_t* length1, std::uint32_t* length2) {
    std::lock_guard guard(lib().lock);
    Sample* s = valid(sample);
    if (!s || offset < 0 || length < 0 || static_cast<std::size_t>(offset) > s->data.size() || !part1 || !length1)
        return 0;
    *part1 = s->data.data() + offset;
    *length1 = static_cast<std::uint32_t>(std::min<std::size_t>(static_cast<std::size_t>(length), s->data.size() - static_cast<std::size_t>(offset)));
    if (part2)
        *part2 = nullptr;
    if (length2)
        *length2 = 0;
    return 1;
}

// Nothing is copied back, since Lock handed out the storage itself; the call only reports whether
// the handle is known.
LXA_EXPORT int FSOUND_Sample_Unlock(void* sample, void*, void*, std::uint32_t, std::uint32_t) {
    std::lock_guard guard(lib().lock);
    return valid(sample) ? 1 : 0;
}

// start and length are in frames, and start + length must not pass the sample's frame count. Both
// are summed as 64-bit values, so large ints cannot wrap.
LXA_EXPORT int FSOUND_Sample_SetLoopPoints(void* sample, int start, int length) {
    std::lock_guard guard(lib().lock);
    Sample* s = valid(sample);
    if (!s || start < 0 || length < 0 || static_cast<std::uint64_t>(start) + static_cast<std::uint64_t>(length) > s->frames())
        return 0;
    s->loop_start = static_cast<std::uint32_t>(start);
    s->loop_length = static_cast<std::uint32_t>(length);
    return 1;
}

LXA_EXPORT std::uint32_t FSOUND_Sample_GetLength(void* sample) {
    std::lock_guard guard(lib().lock);
    Sample* s = valid(sample);
    return s ? s->frames() : 0;
}

LXA_EXPORT int FSOUND_Sample_GetDefaults(void* sample, int* frequency, int* volume, int* pan, int* priority) {
    std::lock_guard guard(lib().lock);
    Sample* s = valid(sample);
    if (!s)
        return 0;
    if (frequency)
        *frequency = s->rate;
    if (volume)
        *volume = s->volume;
    if (pan)
        *pan = s->pan;
    if (priority)
        *priority = s->priority;
    return 1;
}

LXA_EXPORT std::uint32_t FSOUND_Sample_GetMode(void* sample) {
    std::lock_guard guard(lib().lock);
    Sample* s = valid(sample);
    return s ? s->mode() : 0;
}

// Returns the channel number, or −1 on failure. The new voice starts at frame 0 with looping off.
// It keeps the channel's earlier volume only if that entry already held a sample; otherwise the
// volume is 100.
LXA_EXPORT int FSOUND_PlaySound(int channel, void* sample) {
    std::lock_guard guard(lib().lock);
    Sample* s = valid(sample);
    if (!s || !lib().initialised)
        return -1;
    Voice& v = lib().voices[channel];
    const int volume = v.sample ? v.volume : 100;
    v = Voice{};
    v.sample = s;
    v.volume = volume;
    v.playing = true;
    return channel;
}

LXA_EXPORT int FSOUND_StopSound(int channel) {
    std::lock_guard guard(lib().lock);
    auto it = lib().voices.find(channel);
    if (it == lib().voices.end())
        return 0;
    it->second.playing = false;
    return 1;
}

LXA_EXPORT int FSOUND_SetVolume(int channel, int volume) {
    std::lock_guard guard(lib().lock);
    auto it = lib().voices.find(channel);
    if (it == lib().voices.end())
        return 0;
    it->second.volume = std::clamp(volume, 0, 100);
    return 1;
}

LXA_EXPORT int FSOUND_SetPaused(int channel, int paused) {
    std::lock_guard guard(lib().lock);
    auto it = lib().voices.find(channel);
    if (it == lib().voices.end())
        return 0;
    it->second.paused = paused != 0;
    return 1;
}

// The mode is stored as given. Only sample_loop_normal makes mix_voice loop; any other value plays
// the sample once.
LXA_EXPORT int FSOUND_SetLoopMode(int channel, std::uint32_t mode) {
    std::lock_guard guard(lib().lock);
    auto it = lib().voices.find(channel);
    if (it == lib().voices.end())
        return 0;
    it->second.loop_mode = mode;
    return 1;
}

// Gives 0 for a channel never used, for one that was stopped, and for a one-shot voice that has
// ended.
LXA_EXPORT int FSOUND_IsPlaying(int channel) {
    std::lock_guard guard(lib().lock);
    auto it = lib().voices.find(channel);
    return it != lib().voices.end() && it->second.playing ? 1 : 0;
}

// Streams are not used by the program; they are not offered here.
LXA_EXPORT void* FSOUND_Stream_OpenFile(const char*, std::uint32_t, int) { return nullptr; }
// Stream calls return their failure values: null, 0 and −1.
LXA_EXPORT int FSOUND_Stream_Close(void*) { return 0; }
LXA_EXPORT int FSOUND_Stream_Play(int, void*) { return -1; }

// The module loads outside the lock, the same way decode does, and renders at output_rate.
LXA_EXPORT void* FMUSIC_LoadSong(const char* file) {
    if (!file)
        return nullptr;
    auto module = audiolib::Module::load_file(file, output_rate);
    if (!module)
        return nullptr;
    auto song = std::make_unique<Song>();
    song->module = std::move(module);
    std::lock_guard guard(lib().lock);
    Song* s = song.release();
    lib().songs.insert(s);
    return s;
}

// Each call restarts the song from its beginning and clears any pause.
LXA_EXPORT int FMUSIC_PlaySong(void* module) {
    std::lock_guard guard(lib().lock);
    Song* s = valid_song(module);
    if (!s || !lib().initialised)
        return 0;
    s->module->restart();
    s->playing = true;
    s->paused = false;
    return 1;
}

LXA_EXPORT int FMUSIC_StopSong(void* module) {
    std::lock_guard guard(lib().lock);
    Song* s = valid_song(module);
    if (!s)
        return 0;
    s->playing = false;
    return 1;
}

// Looping turns on only for the value sample_loop_normal (2). Any other value, including 1, turns
// it off.
LXA_EXPORT int FMUSIC_SetLooping(void* module, int looping) {
    std::lock_guard guard(lib().lock);
    Song* s = valid_song(module);
    if (!s)
        return 0;
    s->looping = looping == static_cast<int>(al::sample_loop_normal);
    return 1;
}

// order must lie within 0 to orders() − 1. An out-of-range order returns 0 and leaves the position
// unchanged.
LXA_EXPORT int FMUSIC_SetOrder(void* module, int order) {
    std::lock_guard guard(lib().lock);
    Song* s = valid_song(module);
    if (!s || order < 0 || order >= s->module->orders())
        return 0;
    s->module->set_order(order);
    return 1;
}

LXA_EXPORT int FMUSIC_SetPaused(void* module, int paused) {
    std::lock_guard guard(lib().lock);
    Song* s = valid_song(module);
    if (!s)
        return 0;
    s->paused = paused != 0;
    return 1;
}

LXA_EXPORT int FMUSIC_SetMasterVolume(void* module, int volume) {
    std::lock_guard guard(lib().lock);
    Song* s = valid_song(module);
    if (!s)
        return 0;
    s->volume = std::clamp(volume, 0, 100);
    return 1;
}

// Falls to 0 once a non-looping song ends, since LXA_Mix then clears playing.
LXA_EXPORT int FMUSIC_IsPlaying(void* module) {
    std::lock_guard guard(lib().lock);
    Song* s = valid_song(module);
    return s && s->playing ? 1 : 0;
}
