/*
 * Mixes PCM buffers and callback sources into one 44100 Hz, 16-bit stereo stream for a single SDL
 * audio device. Each Buffer adds itself to the process-wide Mixer's list when it is built and
 * removes itself when it is destroyed. Its play state is read and written under the mixer's
 * recursive lock, so the audio thread's render() sees consistent values. render() adds every
 * playing buffer and then every source into a 32-bit accumulator, scales the sum by the master
 * volume and clamps it to 16 bits. Device objects count their users of the SDL device through
 * open_output() and close_output().
 */
#include "platform/sound/sound.h"

#include <SDL.h>

#include <algorithm>
#include <atomic>
#include <cmath>

namespace platform::sound {

namespace {

std::atomic<bool> g_silenced{false};
// The assertion backs the header's promise that silence_output() touches only a lock-free flag,
// which is what lets a signal handler call it.
static_assert(std::atomic<bool>::is_always_lock_free);

// Turns hundredths of a decibel into a linear factor as 10^(x/2000): -600 gives about 0.50, -2000
// gives 0.1 and 0 gives 1. volume_silent and anything below it give exactly zero instead of a tiny
// positive factor.
float db_to_gain(int hundredths_db) {
    if (hundredths_db <= volume_silent)
        return 0.0f;
    return static_cast<float>(std::pow(10.0, hundredths_db / 2000.0));
}

// The advance through source frames per output frame, in 32.32 fixed point. A 22050 Hz buffer
// gives (22050 << 32) / 44100 = 2^31, which is half a source frame per output frame; 88200 Hz
// gives 2^33, which is two frames.
std::uint64_t step_for(std::uint32_t frequency) {
    return (static_cast<std::uint64_t>(frequency) << 32) / output_rate;
}

// SDL passes the stream length in bytes, and a 16-bit stereo frame is 4 bytes, so 4096 bytes
// become 1024 frames for render().
void audio_callback(void*, Uint8* stream, int len) {
    const auto frames = static_cast<std::uint32_t>(len) / (sizeof(std::int16_t) * output_channels);
    Mixer::instance().render(reinterpret_cast<std::int16_t*>(stream), frames);
}

} // namespace

// For example, stereo 16-bit at 44100 passes, while three channels, 24 bits or a rate below
// frequency_min fails.
bool PcmFormat::valid() const {
    return (channels == 1 || channels == 2) && (bits == 8 || bits == 16) &&
           sample_rate >= frequency_min && sample_rate <= frequency_max;
}

// ---- Buffer ---------------------------------------------------------------------

Buffer::Buffer(Mixer& mixer, const PcmFormat& format, std::shared_ptr<std::vector<std::uint8_t>> data)
    : mixer_(mixer), format_(format), data_(std::move(data)), frequency_(format.sample_rate) {
    // The buffer registers under the lock so that render() never walks the list while it grows.
    std::lock_guard guard(mixer_.lock_);
    mixer_.buffers_.push_back(this);
}

// detach takes the lock, so once the destructor returns the audio thread can no longer reach this
// buffer through buffers_.
Buffer::~Buffer() { mixer_.detach(this); }

std::uint32_t Buffer::size() const { return static_cast<std::uint32_t>(data_->size()); }

std::uint8_t* Buffer::lock() { return data_->empty() ? nullptr : data_->data(); }

bool Buffer::unlock() { return true; }

void Buffer::set_volume(int hundredths_db) {
    std::lock_guard guard(mixer_.lock_);
    // The gains are recomputed because mix() reads only the cached gain_left_ and gain_right_,
    // never volume_ or pan_.
    volume_ = std::clamp(hundredths_db, volume_silent, volume_full);
    update_gains();
}

int Buffer::volume() const {
    std::lock_guard guard(mixer_.lock_);
    return volume_;
}

void Buffer::set_pan(int pan) {
    std::lock_guard guard(mixer_.lock_);
    pan_ = std::clamp(pan, pan_left, pan_right);
    update_gains();
}

int Buffer::pan() const {
    std::lock_guard guard(mixer_.lock_);
    return pan_;
}

void Buffer::set_frequency(std::uint32_t hz) {
    std::lock_guard guard(mixer_.lock_);
    // For example, 50 is raised to 100 and 300000 is lowered to 200000.
    frequency_ = hz == 0 ? format_.sample_rate : std::clamp(hz, frequency_min, frequency_max);
}

std::uint32_t Buffer::frequency() const {
    std::lock_guard guard(mixer_.lock_);
    return frequency_;
}

bool Buffer::play(bool looping) {
    std::lock_guard guard(mixer_.lock_);
    // With less than one whole frame of data, play fails and changes nothing. The position is
    // never reset here, so play after stop resumes where the buffer stopped. A one-shot that
    // reached its end and is played again as a one-shot stops on the next mix unless set_position
    // moves it back.
    if (data_->size() < format_.block_align())
        return false;
    playing_ = true;
    looping_ = looping;
    return true;
}

void Buffer::stop() {
    std::lock_guard guard(mixer_.lock_);
    playing_ = false;
}

void Buffer::set_position(std::uint32_t bytes) {
    std::lock_guard guard(mixer_.lock_);
    // Clamps to the data size and rounds down to a whole frame. With 4-byte frames, 1001 bytes
    // becomes frame 250, and position() then reports 1000.
    const std::uint32_t frames = std::min<std::uint32_t>(bytes, size()) / format_.block_align();
    position_ = static_cast<std::uint64_t>(frames) << 32;
}

std::uint32_t Buffer::position() const {
    std::lock_guard guard(mixer_.lock_);
    // Drops the fractional part of the 32.32 position, so the result is a multiple of the frame
    // size.
    return static_cast<std::uint32_t>(position_ >> 32) * format_.block_align();
}

std::uint32_t Buffer::status() const {
    std::lock_guard guard(mixer_.lock_);
    if (!playing_)
        return 0;
    // Gives 0 when stopped, status_playing (1) for a one-shot, and 1 | 4 = 5 for a looping buffer.
    return status_playing | (looping_ ? status_looping : 0);
}

void Buffer::update_gains() {
    const float base = db_to_gain(volume_);
    // Pan lowers only the far side. Pan 1000 keeps the right side at base and scales the left by
    // db_to_gain(-1000), about 0.32; a negative pan does the mirror. At the limits the far side is
    // silent, because db_to_gain(-10000) is 0.
    gain_left_ = base * (pan_ > 0 ? db_to_gain(-pan_) : 1.0f);
    gain_right_ = base * (pan_ < 0 ? db_to_gain(pan_) : 1.0f);
}

// Adds up to frames frames into accum, stepping by the playback frequency with linear
// interpolation; a one-shot buffer stops at its end, a looping one wraps.
void Buffer::mix(std::int32_t* accum, std::uint32_t frames) {
    const std::uint32_t block = format_.block_align();
    const std::uint64_t total = data_->size() / block;
    // Without this check, a buffer shorter than one frame would make end zero and the wrap below a
    // modulo by zero.
    if (total == 0) {
        playing_ = false;
        return;
    }
    const std::uint8_t* pcm = data_->data();
    const bool stereo = format_.channels == 2;
    const bool wide = format_.bits == 16;
    const std::uint64_t step = step_for(frequency_);
    const std::uint64_t end = total << 32;

    auto sample = [&](std::uint64_t frame, int channel) -> float {
        // For mono data the channel offset is 0, so both output sides read the same sample.
        const std::uint8_t* p = pcm + frame * block + (stereo ? channel * (wide ? 2 : 1) : 0);
        if (wide)
            return static_cast<float>(static_cast<std::int16_t>(p[0] | (p[1] << 8)));
        return static_cast<float>((static_cast<int>(p[0]) - 128) * 256);
    };

    for (std::uint32_t i = 0; i < frames; ++i) {
        if (position_ >= end) {
            if (!looping_) {
                playing_ = false;
                position_ = end;
                return;
            }
            // The wrap keeps the fraction and any overshoot: with 100 frames, a position of 100.5
            // frames continues at 0.5.
            position_ %= end;
        }
        const std::uint64_t index = position_ >> 32;
        const float frac = static_cast<float>(position_ & 0xFFFFFFFFu) / 4294967296.0f;
        std::uint64_t next = index + 1;
        // For the last frame, the interpolation partner is the first frame when looping and the
        // last frame itself otherwise, so a one-shot never reads past its data.
        if (next >= total)
            next = looping_ ? 0 : index;
        float left = sample(index, 0);
        float right = sample(index, 1);
        // Exactly on a frame, the sample is used as it is and the partner frame is not read.
        if (frac != 0.0f) {
            left += (sample(next, 0) - left) * frac;
            right += (sample(next, 1) - right) * frac;
        }
        // Sums go into 32-bit slots, so several full-scale buffers can overlap without wrapping
        // before the final clamp.
        accum[2 * i] += static_cast<std::int32_t>(left * gain_left_);
        accum[2 * i + 1] += static_cast<std::int32_t>(right * gain_right_);
        position_ += step;
    }
}

// ---- Mixer ----------------------------------------------------------------------

Mixer& Mixer::instance() {
    // Never destroyed: buffers held by static objects may outlive any local order.
    static Mixer* mixer = new Mixer;
    return *mixer;
}

std::unique_ptr<Buffer> Mixer::create_buffer(const PcmFormat& format, std::uint32_t bytes) {
    // bytes must be a whole number of frames. With stereo 16-bit (4-byte frames), 1000 is accepted
    // and 1002 is rejected.
    if (!format.valid() || bytes == 0 || bytes % format.block_align() != 0)
        return nullptr;
    // Silence is 0x80 for unsigned 8-bit data and 0 for 16-bit data, so a fresh buffer plays
    // silence until it is written.
    auto data = std::make_shared<std::vector<std::uint8_t>>(bytes, format.bits == 8 ? 0x80 : 0);
    return std::unique_ptr<Buffer>(new Buffer(*this, format, std::move(data)));
}

std::unique_ptr<Buffer> Mixer::duplicate(const Buffer& source) {
    if (source.data_->empty())
        return nullptr;
    // The copy shares the source's vector through the shared_ptr, so writes through either
    // buffer's lock() show in both.
    auto copy = std::unique_ptr<Buffer>(new Buffer(*this, source.format_, source.data_));
    std::lock_guard guard(lock_);
    // Only the sound settings are copied. The copy starts stopped at position 0.
    copy->volume_ = source.volume_;
    copy->pan_ = source.pan_;
    copy->frequency_ = source.frequency_;
    copy->update_gains();
    return copy;
}

void Mixer::detach(Buffer* buffer) {
    std::lock_guard guard(lock_);
    // Erase-remove drops every occurrence of the pointer; a pointer that is not in the list leaves
    // the list unchanged.
    buffers_.erase(std::remove(buffers_.begin(), buffers_.end(), buffer), buffers_.end());
}

void silence_output() { g_silenced.store(true); }

bool output_silenced() { return g_silenced.load(); }

void Mixer::render(std::int16_t* out, std::uint32_t frames) {
    if (g_silenced.load()) {
        // Silenced output is zero-filled without taking lock_, so no buffer or source runs from
        // then on.
        std::fill_n(out, static_cast<std::size_t>(frames) * output_channels, std::int16_t{0});
        return;
    }
    std::lock_guard guard(lock_);
    // assign resizes and zeroes the accumulator on each call, because the buffers and sources only
    // add into it.
    accum_.assign(static_cast<std::size_t>(frames) * output_channels, 0);
    for (Buffer* buffer : buffers_)
        if (buffer->playing_)
            buffer->mix(accum_.data(), frames);
    for (auto& entry : sources_)
        entry.second(accum_.data(), frames);
    // 65535 maps to 1.0, 32768 to about 0.5, and 0 to silence.
    const float master = master_ / 65535.0f;
    for (std::size_t i = 0; i < accum_.size(); ++i) {
        const auto value = static_cast<std::int32_t>(static_cast<float>(accum_[i]) * master);
        // Overflow becomes hard clipping: two 30000 samples sum to 60000 and come out as 32767.
        out[i] = static_cast<std::int16_t>(std::clamp(value, -32768, 32767));
    }
}

int Mixer::add_source(Source source) {
    std::lock_guard guard(lock_);
    // Ids start at 1 and grow by one with each call.
    const int id = next_source_++;
    sources_.emplace_back(id, std::move(source));
    return id;
}

void Mixer::remove_source(int id) {
    std::lock_guard guard(lock_);
    // An unknown id removes nothing.
    sources_.erase(std::remove_if(sources_.begin(), sources_.end(),
                                  [id](const auto& entry) { return entry.first == id; }),
                   sources_.end());
}

std::uint16_t Mixer::master_volume() const {
    std::lock_guard guard(lock_);
    return master_;
}

void Mixer::set_master_volume(std::uint16_t volume) {
    std::lock_guard guard(lock_);
    master_ = volume;
}

int Mixer::playing_count() const {
    std::lock_guard guard(lock_);
    return static_cast<int>(std::count_if(buffers_.begin(), buffers_.end(),
                                          [](const Buffer* b) { return b->playing_; }));
}

// SDL is called with output_lock_ held but never with lock_: SDL's audio thread holds the
// device's lock while render() takes lock_. output_lock_ keeps the device's opening,
// pausing and closing in order between threads; the audio thread never takes it.
bool Mixer::open_output() {
    std::lock_guard output(output_lock_);
    {
        std::lock_guard guard(lock_);
        // Only the first user opens the device. Each later call only raises the count and needs
        // its own close_output().
        if (output_users_ > 0) {
            ++output_users_;
            return true;
        }
    }
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0)
        return false;
    SDL_AudioSpec want{};
    want.freq = static_cast<int>(output_rate);
    want.format = AUDIO_S16SYS;
    want.channels = output_channels;
    want.samples = 1024;
    want.callback = audio_callback;
    SDL_AudioSpec have{};
    const std::uint32_t device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (device == 0) {
        // A failed open undoes the subsystem start, so SDL's init and quit calls stay paired.
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return false;
    }
    bool paused = false;
    {
        std::lock_guard guard(lock_);
        device_ = device;
        output_users_ = 1;
        // SDL opens devices paused. The recorded pause state decides whether the device starts, so
        // a pause_output() made before the device existed still applies.
        paused = paused_;
    }
    SDL_PauseAudioDevice(device, paused ? 1 : 0);
    return true;
}

void Mixer::close_output() {
    std::lock_guard output(output_lock_);
    std::uint32_t device = 0;
    {
        std::lock_guard guard(lock_);
        // A close with no users does nothing. Only the close that brings the count to zero goes
        // on, and it clears device_ under the lock, so output_open() reports false before SDL
        // closes the device.
        if (output_users_ == 0 || --output_users_ > 0)
            return;
        device = device_;
        device_ = 0;
    }
    // Closing waits for the audio thread, which takes the lock in render().
    SDL_CloseAudioDevice(device);
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

bool Mixer::output_open() const {
    std::lock_guard guard(lock_);
    return device_ != 0;
}

void Mixer::pause_output(bool paused) {
    std::lock_guard output(output_lock_);
    std::uint32_t device = 0;
    {
        std::lock_guard guard(lock_);
        // The flag is kept even with no device, so that open_output() can apply it later.
        paused_ = paused;
        device = device_;
    }
    if (device != 0)
        SDL_PauseAudioDevice(device, paused ? 1 : 0);
}

// ---- Device ---------------------------------------------------------------------

std::unique_ptr<Device> Device::open() {
    // A failed open returns null without adding a user.
    if (!Mixer::instance().open_output())
        return nullptr;
    return std::unique_ptr<Device>(new Device);
}

// Each Device gives back the one user count its open() added.
Device::~Device() { Mixer::instance().close_output(); }

std::unique_ptr<Buffer> Device::create_buffer(const PcmFormat& format, std::uint32_t bytes) {
    return Mixer::instance().create_buffer(format, bytes);
}

std::unique_ptr<Buffer> Device::duplicate(const Buffer& source) {
    return Mixer::instance().duplicate(source);
}

} // namespace platform::sound
