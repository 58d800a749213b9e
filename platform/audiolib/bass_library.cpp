// The primary music library: streams (WAV, Ogg Vorbis, MP3) and tracker modules on
// numbered channels, mixed into the program's sound mixer through LXA_Mix.
#include "platform/audiolib/decoders.h"
#include "platform/audiolib/music_library.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <mutex>
#include <vector>

// Exports each entry point with C linkage and default visibility, so it keeps its unmangled name.
#define LXA_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

namespace al = platform::audiolib;
// Every channel is mixed at this rate: tracker modules are rendered at it directly, while streams
// are resampled to it in mix_stream.
constexpr int output_rate = 44100;
// 1.0 in the 32.32 fixed-point position used for resampling.
constexpr std::uint64_t one = 1ull << 32;

// One playing item. add_loaded accepts a channel only when it has a stream or a module, and the
// entry points test module to tell which kind they hold.
struct Channel {
    std::unique_ptr<audiolib::Decoder> stream;
    std::unique_ptr<audiolib::Module> module;
    std::uint32_t flags = 0;
    int volume = 100;
    int pan = 0;
    std::uint32_t frequency = 0; // 0: the stream's own rate
    // Module gain in fiftieths: 50 plays at unit gain, 100 at double.
    std::uint32_t amplify = 50;
    // Changed by the play, pause and stop calls, and by LXA_Mix when the channel runs out.
    std::uint32_t state = al::active_stopped;
    // Set when the mixer ran the channel to its end, so the next play starts it from the beginning
    // even without restart.
    bool ended = false;

    // Stream resampling state: two source frames and the fraction between them.
    std::vector<std::int16_t> block;
    std::size_t block_frames = 0;
    std::size_t block_index = 0;
    float current[2] = {0, 0};
    float next[2] = {0, 0};
    // Position between current and next in 32.32 fixed point; each whole unit is one source frame
    // still to advance past.
    std::uint64_t fraction = 0;
    // Whether current and next hold frames; rewind_stream clears it so the next mix refills both
    // from the new position.
    bool primed = false;
    std::uint64_t consumed = 0; // source frames taken from the decoder

    bool looping() const { return (flags & al::flag_loop) != 0; }

    // Seeks the decoder and discards the buffered block and interpolation state, so the next mix
    // starts at exactly that frame; consumed is set to it so position reports stay in step.
    void rewind_stream(std::uint64_t frame) {
        stream->seek(frame);
        block_frames = block_index = 0;
        primed = false;
        fraction = 0;
        consumed = frame;
        ended = false;
    }

    // Hands out one source frame as a left/right pair and refills the 1024-frame block from the
    // decoder when it is used up; a mono sample goes to both sides. On a looping channel an empty
    // read seeks to frame 0 and tries once more, so false means the decoder gave nothing even
    // after that.
    bool pull(float* frame) {
        if (block_index >= block_frames) {
            const int ch = stream->channels();
            block.resize(1024 * static_cast<std::size_t>(ch));
            block_frames = stream->read(block.data(), 1024);
            if (block_frames == 0 && looping()) {
                stream->seek(0);
                consumed = 0;
                block_frames = stream->read(block.data(), 1024);
            }
            block_index = 0;
            if (block_frames == 0)
                return false;
        }
        const int ch = stream->channels();
        const std::int16_t* p = &block[block_index * static_cast<std::size_t>(ch)];
        frame[0] = p[0];
        frame[1] = ch == 2 ? p[1] : p[0];
        ++block_index;
        ++consumed;
        return true;
    }

    // Adds up to frames output frames of the stream; false when it came to its end.
    bool mix_stream(std::int32_t* accum, std::uint32_t frames, float left, float right) {
        // A frequency that was set overrides the stream's own rate, changing pitch and speed
        // alike. step is the source advance per output frame: a 22050 Hz stream gives one / 2, so
        // each source frame spans two output frames; 48000 Hz gives about 1.088 units, so source
        // frames are sometimes skipped.
        const std::uint32_t rate = frequency ? frequency : static_cast<std::uint32_t>(stream->rate());
        const std::uint64_t step = (static_cast<std::uint64_t>(rate) << 32) / output_rate;
        // The first call, or the first after a rewind, loads the two frames to interpolate
        // between; a stream with a single frame repeats it as next.
        if (!primed) {
            if (!pull(current))
                return false;
            if (!pull(next))
                std::copy(current, current + 2, next);
            primed = true;
        }
        for (std::uint32_t i = 0; i < frames; ++i) {
            // A while, since a step above one unit can cross more than one source frame per output
            // frame. When the stream ends here, output frames from i onward get nothing added.
            while (fraction >= one) {
                std::copy(next, next + 2, current);
                if (!pull(next))
                    return false;
                fraction -= one;
            }
            // Linear interpolation with t as the share of next; halfway gives the mean of the two
            // frames, which is then scaled by that side's gain.
            const float t = static_cast<float>(fraction) / static_cast<float>(one);
            accum[2 * i] += static_cast<std::int32_t>((current[0] + (next[0] - current[0]) * t) * left);
            accum[2 * i + 1] += static_cast<std::int32_t>((current[1] + (next[1] - current[1]) * t) * right);
            fraction += step;
        }
        return true;
    }
};

// Process-wide state behind the entry points. Every entry point that touches it holds lock, as
// LXA_Mix does, so mixing and control calls made from different threads run one at a time.
struct Library {
    std::mutex lock;
    // initialised gates most entry points, while started gates only mixing, so stop and start
    // pause all output without losing channels.
    bool initialised = false;
    bool started = false;
    // Ordered by handle, so LXA_Mix visits channels in handle order.
    std::map<std::uint32_t, Channel> channels;
    // Handles count up from 1, and none is handed out again until the counter wraps.
    std::uint32_t next_handle = 1;
    std::uint32_t stream_volume = 100;
    std::uint32_t music_volume = 100;
    std::uint32_t output_volume = 100;
    std::uint32_t buffer_length = 500;
    // Render buffer for modules, reused for each module channel in turn while LXA_Mix holds the
    // lock.
    std::vector<std::int16_t> scratch;
};

Library& lib() {
    static Library library;
    return library;
}

// Per thread, so the error-code call reports the outcome of the calling thread's own last call.
thread_local int last_error = al::error_ok;

// Records the error and returns 0, the failure value of the int entry points; callers that return
// handles cast it, so a failed load yields handle 0.
int fail(int code) {
    last_error = code;
    return 0;
}

int ok() {
    last_error = al::error_ok;
    return 1;
}

// The caller must hold the library lock. A miss sets the handle error, but a hit leaves last_error
// alone, so callers call ok() themselves after any further checks.
Channel* find(std::uint32_t handle) {
    auto it = lib().channels.find(handle);
    if (it == lib().channels.end()) {
        last_error = al::error_handle;
        return nullptr;
    }
    return &it->second;
}

std::uint32_t add(Channel&& channel) {
    Library& l = lib();
    // Handle 0 is skipped on wrap because 0 is what a failed load returns.
    std::uint32_t handle = l.next_handle++;
    if (l.next_handle == 0)
        l.next_handle = 1;
    l.channels.emplace(handle, std::move(channel));
    ok();
    return handle;
}

// Enters a freshly loaded stream or module (none loaded: the error given).
std::uint32_t add_loaded(Channel&& channel, std::uint32_t flags, int missing_error) {
    std::lock_guard guard(lib().lock);
    if (!lib().initialised)
        return static_cast<std::uint32_t>(fail(al::error_init));
    // A decoder that failed to open arrives here as null; the given error tells a file problem for
    // streams apart from a format problem for modules.
    if (!channel.stream && !channel.module)
        return static_cast<std::uint32_t>(fail(missing_error));
    channel.flags = flags;
    return add(std::move(channel));
}

// module says which kind the handle must be, so freeing a stream through the music call, or the
// reverse, fails with the handle error and keeps the channel.
int free_channel(std::uint32_t handle, bool module) {
    std::lock_guard guard(lib().lock);
    Channel* ch = find(handle);
    if (!ch || (module ? !ch->module : !ch->stream))
        return fail(al::error_handle);
    lib().channels.erase(handle);
    return ok();
}

} // namespace

// accum holds interleaved stereo 32-bit sums for frames frames, and each playing channel adds its
// samples to what is already there.
LXA_EXPORT void LXA_Mix(std::int32_t* accum, std::uint32_t frames) {
    Library& l = lib();
    std::lock_guard guard(l.lock);
    if (!l.initialised || !l.started)
        return;
    for (auto& [handle, ch] : l.channels) {
        if (ch.state != al::active_playing)
            continue;
        // Pan runs from -100 to 100 and only lowers the far side: pan 40 gives left 0.6 and right
        // 1.0, and pan -100 silences the right.
        const float pan_left = ch.pan > 0 ? (100 - ch.pan) / 100.0f : 1.0f;
        const float pan_right = ch.pan < 0 ? (100 + ch.pan) / 100.0f : 1.0f;
        // Gains multiply: channel volume and output volume as fractions of 100, then the music or
        // stream volume, and for modules amplify over 50. E.g. channel 80, output 100, music 100
        // and amplify 100 give 0.8 × 2 = 1.6.
        float gain = ch.volume / 100.0f * l.output_volume / 100.0f;
        if (ch.module) {
            gain *= l.music_volume / 100.0f * ch.amplify / 50.0f;
            // Two samples per frame, since modules render interleaved stereo.
            l.scratch.resize(static_cast<std::size_t>(frames) * 2);
            const bool going = ch.module->render(l.scratch.data(), frames, ch.looping());
            for (std::uint32_t i = 0; i < frames; ++i) {
                accum[2 * i] += static_cast<std::int32_t>(l.scratch[2 * i] * gain * pan_left);
                accum[2 * i + 1] += static_cast<std::int32_t>(l.scratch[2 * i + 1] * gain * pan_right);
            }
            // A module that failed to render, or reached its end without looping, is stopped and
            // marked ended, so its next play restarts it.
            if (!going) {
                ch.state = al::active_stopped;
                ch.ended = true;
            }
        } else {
            gain *= l.stream_volume / 100.0f;
            // The per-side gains arrive already folded together, so mix_stream only multiplies.
            if (!ch.mix_stream(accum, frames, gain * pan_left, gain * pan_right)) {
                ch.state = al::active_stopped;
                ch.ended = true;
            }
        }
    }
}

// All arguments are ignored, and output happens only when LXA_Mix is called. Initialising also
// starts output.
LXA_EXPORT int BASS_Init(int, std::uint32_t, std::uint32_t, void*, void*) {
    Library& l = lib();
    std::lock_guard guard(l.lock);
    if (l.initialised)
        return fail(al::error_already);
    l.initialised = true;
    l.started = true;
    return ok();
}

// Drops every channel, destroying its decoder or module, so handles from before are unknown
// afterwards.
LXA_EXPORT int BASS_Free() {
    Library& l = lib();
    std::lock_guard guard(l.lock);
    if (!l.initialised)
        return fail(al::error_init);
    l.channels.clear();
    l.initialised = false;
    l.started = false;
    return ok();
}

// Mixing stops but channels keep their state and position, so a start resumes them.
LXA_EXPORT int BASS_Stop() {
    Library& l = lib();
    std::lock_guard guard(l.lock);
    if (!l.initialised)
        return fail(al::error_init);
    l.started = false;
    return ok();
}

LXA_EXPORT int BASS_Start() {
    Library& l = lib();
    std::lock_guard guard(l.lock);
    if (!l.initialised)
        return fail(al::error_init);
    l.started = true;
    return ok();
}

// No initialised check; values above 100 are capped at 100.
LXA_EXPORT int BASS_SetVolume(std::uint32_t volume) {
    Library& l = lib();
    std::lock_guard guard(l.lock);
    l.output_volume = std::min<std::uint32_t>(volume, 100);
    return ok();
}

LXA_EXPORT int BASS_GetVolume() {
    Library& l = lib();
    std::lock_guard guard(l.lock);
    ok();
    return static_cast<int>(l.output_volume);
}

// Volumes are capped at 100; an unknown option returns 0 and sets the not-available error.
LXA_EXPORT std::uint32_t BASS_SetConfig(std::uint32_t option, std::uint32_t value) {
    Library& l = lib();
    std::lock_guard guard(l.lock);
    switch (option) {
    case al::config_buffer: l.buffer_length = value; break;
    case al::config_stream_volume: l.stream_volume = std::min<std::uint32_t>(value, 100); break;
    case al::config_music_volume: l.music_volume = std::min<std::uint32_t>(value, 100); break;
    default: return static_cast<std::uint32_t>(fail(al::error_not_available));
    }
    return static_cast<std::uint32_t>(ok());
}

// ok is set first and replaced only for an unknown option, which returns all bits set.
LXA_EXPORT std::uint32_t BASS_GetConfig(std::uint32_t option) {
    Library& l = lib();
    std::lock_guard guard(l.lock);
    ok();
    switch (option) {
    case al::config_buffer: return l.buffer_length;
    case al::config_stream_volume: return l.stream_volume;
    case al::config_music_volume: return l.music_volume;
    default: fail(al::error_not_available); return 0xFFFFFFFFu;
    }
}

LXA_EXPORT int BASS_GetInfo(void*) { return fail(al::error_not_available); }
LXA_EXPORT std::uint32_t BASS_GetVersion() { return 0x02000000u; }

// No initialised check. Stopping does not set ended, so a later play without restart carries on
// from the current position, as after a pause.
LXA_EXPORT int BASS_ChannelStop(std::uint32_t handle) {
    std::lock_guard guard(lib().lock);
    Channel* ch = find(handle);
    if (!ch)
        return 0;
    ch->state = al::active_stopped;
    return ok();
}

// A restart, or a channel the mixer ran to its end, begins from the start; otherwise a paused or
// stopped channel continues where it is.
LXA_EXPORT int BASS_ChannelPlay(std::uint32_t handle, int restart) {
    Library& l = lib();
    std::lock_guard guard(l.lock);
    if (!l.initialised)
        return fail(al::error_init);
    Channel* ch = find(handle);
    if (!ch)
        return 0;
    if (restart || ch->ended) {
        if (ch->module)
            ch->module->restart();
        else
            ch->rewind_stream(0);
        ch->ended = false;
    }
    ch->state = al::active_playing;
    return ok();
}

// Only a playing channel can be paused; pausing a stopped or paused one sets the not-available
// error.
LXA_EXPORT int BASS_ChannelPause(std::uint32_t handle) {
    std::lock_guard guard(lib().lock);
    Channel* ch = find(handle);
    if (!ch)
        return 0;
    if (ch->state != al::active_playing)
        return fail(al::error_not_available);
    ch->state = al::active_paused;
    return ok();
}

// Frequency 0 returns the channel to its source rate. A positive frequency is clamped to
// 100..200000 Hz, so 50 becomes 100, and any negative one leaves the rate alone, as does any
// volume below 0 or pan below -100. Volume and pan are capped at 100.
LXA_EXPORT int BASS_ChannelSetAttributes(std::uint32_t handle, int frequency, int volume, int pan) {
    std::lock_guard guard(lib().lock);
    Channel* ch = find(handle);
    if (!ch)
        return 0;
    // -1 (frequency, volume) and -101 (pan) leave a value as it is.
    if (frequency == 0)
        ch->frequency = 0;
    else if (frequency > 0)
        ch->frequency = std::clamp<std::uint32_t>(static_cast<std::uint32_t>(frequency), 100, 200000);
    if (volume >= 0)
        ch->volume = std::min(volume, 100);
    if (pan >= -100)
        ch->pan = std::min(pan, 100);
    return ok();
}

// Null out-pointers are skipped. With no frequency set, the reported rate is the stream's own, or
// the output rate for a module, since modules render at it.
LXA_EXPORT int BASS_ChannelGetAttributes(std::uint32_t handle, std::uint32_t* frequency, std::uint32_t* volume, int* pan) {
    std::lock_guard guard(lib().lock);
    Channel* ch = find(handle);
    if (!ch)
        return 0;
    if (frequency)
        *frequency = ch->frequency ? ch->frequency : (ch->stream ? static_cast<std::uint32_t>(ch->stream->rate()) : output_rate);
    if (volume)
        *volume = static_cast<std::uint32_t>(ch->volume);
    if (pan)
        *pan = ch->pan;
    return ok();
}

// For a module, position must carry module_position_flag and gives the order in its low 16 bits,
// which must be below the order count. For a stream it is a byte offset in 16-bit frames, e.g.
// 176400 on a stereo stream is frame 44100.
LXA_EXPORT int BASS_ChannelSetPosition(std::uint32_t handle, std::uint64_t position) {
    std::lock_guard guard(lib().lock);
    Channel* ch = find(handle);
    if (!ch)
        return 0;
    if (ch->module) {
        if (!(position & al::module_position_flag))
            return fail(al::error_position);
        const int order = static_cast<int>(position & 0xFFFF);
        if (order >= ch->module->orders())
            return fail(al::error_position);
        ch->module->set_order(order);
        // Clearing ended keeps the next play from jumping back to order 0.
        ch->ended = false;
        return ok();
    }
    const std::uint64_t frame = position / (static_cast<std::uint64_t>(ch->stream->channels()) * 2);
    // A length of 0 means unknown and skips the range check; a frame equal to the length is
    // allowed and puts the stream at its end.
    if (ch->stream->length() && frame > ch->stream->length())
        return fail(al::error_position);
    ch->rewind_stream(frame);
    return ok();
}

// Returns all bits set for an unknown handle. A module position packs the order into the low 16
// bits and the row above them.
LXA_EXPORT std::uint64_t BASS_ChannelGetPosition(std::uint32_t handle) {
    std::lock_guard guard(lib().lock);
    Channel* ch = find(handle);
    if (!ch)
        return ~0ull;
    ok();
    if (ch->module)
        return static_cast<std::uint64_t>(ch->module->order()) | (static_cast<std::uint64_t>(ch->module->row()) << 16);
    const std::uint64_t buffered = ch->block_frames - ch->block_index + (ch->primed ? 1 : 0);
    const std::uint64_t played = ch->consumed > buffered ? ch->consumed - buffered : 0;
    // In bytes of 16-bit frames, the unit that SetPosition takes for streams.
    return played * static_cast<std::uint64_t>(ch->stream->channels()) * 2;
}

// An unknown handle reports stopped. The state is returned as stored, so a channel the mixer ran
// to its end reads as stopped.
LXA_EXPORT std::uint32_t BASS_ChannelIsActive(std::uint32_t handle) {
    std::lock_guard guard(lib().lock);
    Channel* ch = find(handle);
    if (!ch)
        return al::active_stopped;
    ok();
    return ch->state;
}

// Replaces every flag, including the loop flag that pull and render read on their next call.
LXA_EXPORT int BASS_ChannelSetFlags(std::uint32_t handle, std::uint32_t flags) {
    std::lock_guard guard(lib().lock);
    Channel* ch = find(handle);
    if (!ch)
        return 0;
    ch->flags = flags;
    return ok();
}

// From memory, file points at the data, and offset and length pick out the bytes; otherwise file
// is a path. The last argument is ignored. Modules render at the output rate, so the mixer never
// resamples them.
LXA_EXPORT std::uint32_t BASS_MusicLoad(int mem, const void* file, std::uint64_t offset, std::uint32_t length,
                                        std::uint32_t flags, std::uint32_t) {
    std::unique_ptr<audiolib::Module> module;
    if (!file)
        return static_cast<std::uint32_t>(fail(al::error_file_open));
    if (mem)
        module = audiolib::Module::load(static_cast<const std::uint8_t*>(file) + offset, length, output_rate);
    else
        module = audiolib::Module::load_file(static_cast<const char*>(file), output_rate);
    Channel channel;
    channel.module = std::move(module);
    return add_loaded(std::move(channel), flags, al::error_format);
}

LXA_EXPORT int BASS_MusicFree(std::uint32_t handle) { return free_channel(handle, true); }

// Only the amplify attribute of a module channel is supported. Anything else returns all bits set,
// with the handle error for an unknown handle and not-available otherwise.
LXA_EXPORT std::uint32_t BASS_MusicGetAttribute(std::uint32_t handle, std::uint32_t attribute) {
    std::lock_guard guard(lib().lock);
    Channel* ch = find(handle);
    if (!ch || !ch->module || attribute != al::music_attribute_amplify) {
        fail(ch ? al::error_not_available : al::error_handle);
        return 0xFFFFFFFFu;
    }
    ok();
    return ch->amplify;
}

// Amplify is capped at 100, twice unit gain.
LXA_EXPORT std::uint32_t BASS_MusicSetAttribute(std::uint32_t handle, std::uint32_t attribute, std::uint32_t value) {
    std::lock_guard guard(lib().lock);
    Channel* ch = find(handle);
    if (!ch || !ch->module || attribute != al::music_attribute_amplify)
        return static_cast<std::uint32_t>(fail(ch ? al::error_not_available : al::error_handle));
    ch->amplify = std::min<std::uint32_t>(value, 100);
    return static_cast<std::uint32_t>(ok());
}

// Only files on disk are opened, with the decoder chosen by the file's extension; offset and
// length are ignored.
LXA_EXPORT std::uint32_t BASS_StreamCreateFile(int mem, const void* file, std::uint64_t, std::uint64_t, std::uint32_t flags) {
    if (mem || !file)
        return static_cast<std::uint32_t>(fail(al::error_not_available));
    auto stream = audiolib::open_stream(static_cast<const char*>(file));
    Channel channel;
    channel.stream = std::move(stream);
    return add_loaded(std::move(channel), flags, al::error_file_open);
}

LXA_EXPORT int BASS_StreamFree(std::uint32_t handle) { return free_channel(handle, false); }

// Returns all bits set for a handle that is not a module.
LXA_EXPORT std::uint32_t BASS_MusicGetOrders(std::uint32_t handle) {
    std::lock_guard guard(lib().lock);
    Channel* ch = find(handle);
    if (!ch || !ch->module)
        return 0xFFFFFFFFu;
    ok();
    return static_cast<std::uint32_t>(ch->module->orders());
}

LXA_EXPORT std::uint32_t BASS_MusicGetOrderPosition(std::uint32_t handle) {
    std::lock_guard guard(lib().lock);
    Channel* ch = find(handle);
    if (!ch || !ch->module)
        return 0xFFFFFFFFu;
    ok();
    return static_cast<std::uint32_t>(ch->module->order()) | (static_cast<std::uint32_t>(ch->module->row()) << 16);
}

// Modules report their order count; streams report bytes of 16-bit frames, which is 0 when the
// decoder does not know the length.
LXA_EXPORT std::uint64_t BASS_ChannelGetLength(std::uint32_t handle) {
    std::lock_guard guard(lib().lock);
    Channel* ch = find(handle);
    if (!ch)
        return ~0ull;
    ok();
    if (ch->module)
        return static_cast<std::uint64_t>(ch->module->orders());
    return ch->stream->length() * static_cast<std::uint64_t>(ch->stream->channels()) * 2;
}

LXA_EXPORT int BASS_ErrorGetCode() { return last_error; }

// Services the program does not use: present so that the library is complete, each
// reporting that it is not available here.
LXA_EXPORT int BASS_ChannelSlideAttributes(std::uint32_t, int, int, int, std::uint32_t) { return fail(al::error_not_available); }
LXA_EXPORT std::uint32_t BASS_ChannelIsSliding(std::uint32_t) { return static_cast<std::uint32_t>(fail(al::error_not_available)); }
LXA_EXPORT std::uint32_t BASS_ChannelGetLevel(std::uint32_t) { fail(al::error_not_available); return 0xFFFFFFFFu; }
LXA_EXPORT std::uint32_t BASS_ChannelSetSync(std::uint32_t, std::uint32_t, std::uint64_t, void*, void*) { return static_cast<std::uint32_t>(fail(al::error_not_available)); }
LXA_EXPORT int BASS_ChannelRemoveSync(std::uint32_t, std::uint32_t) { return fail(al::error_not_available); }
LXA_EXPORT std::uint32_t BASS_ChannelGetData(std::uint32_t, void*, std::uint32_t) { fail(al::error_not_available); return 0xFFFFFFFFu; }
LXA_EXPORT int BASS_FXSetParameters(std::uint32_t, const void*) { return fail(al::error_not_available); }
LXA_EXPORT int BASS_FXGetParameters(std::uint32_t, void*) { return fail(al::error_not_available); }
LXA_EXPORT std::uint32_t BASS_ChannelSetFX(std::uint32_t, std::uint32_t, int) { return static_cast<std::uint32_t>(fail(al::error_not_available)); }
LXA_EXPORT int BASS_ChannelRemoveFX(std::uint32_t, std::uint32_t) { return fail(al::error_not_available); }
LXA_EXPORT std::uint32_t BASS_SampleLoad(int, const void*, std::uint64_t, std::uint32_t, std::uint32_t, std::uint32_t) { return static_cast<std::uint32_t>(fail(al::error_not_available)); }
LXA_EXPORT int BASS_SampleFree(std::uint32_t) { return fail(al::error_not_available); }
LXA_EXPORT int BASS_SampleSetInfo(std::uint32_t, void*) { return fail(al::error_not_available); }
LXA_EXPORT int BASS_SampleGetInfo(std::uint32_t, void*) { return fail(al::error_not_available); }
LXA_EXPORT std::uint32_t BASS_SampleGetChannel(std::uint32_t, int) { return static_cast<std::uint32_t>(fail(al::error_not_available)); }
LXA_EXPORT int BASS_SampleStop(std::uint32_t) { return fail(al::error_not_available); }
LXA_EXPORT std::uint32_t BASS_PluginLoad(const char*, std::uint32_t) { return static_cast<std::uint32_t>(fail(al::error_not_available)); }
// Nothing is buffered ahead, so this only reports success.
LXA_EXPORT int BASS_ChannelPreBuf(std::uint32_t) { return ok(); }
