#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

// Sound buffers mixed by the program's own mixer into one audio device.
//
// A buffer holds PCM data (8-bit unsigned or 16-bit signed, mono or stereo, any rate)
// and plays with its own volume (hundredths of a decibel, -10000 silent to 0 full),
// pan (-10000 left only to 10000 right only, attenuating the other side in hundredths
// of a decibel) and playback frequency. Duplicates share their source's PCM data but
// keep their own play state. Everything is mixed at 44100 Hz, 16-bit stereo.
namespace platform::sound {

constexpr int volume_silent = -10000;
constexpr int volume_full = 0;
constexpr int pan_left = -10000;
constexpr int pan_right = 10000;
constexpr std::uint32_t frequency_min = 100;
constexpr std::uint32_t frequency_max = 200000;

// Bits of Buffer::status.
constexpr std::uint32_t status_playing = 0x1;
constexpr std::uint32_t status_looping = 0x4;

constexpr std::uint32_t output_rate = 44100;
constexpr int output_channels = 2;

struct PcmFormat {
    std::uint16_t channels = 1;
    std::uint32_t sample_rate = 22050;
    std::uint16_t bits = 16;

    std::uint16_t block_align() const { return static_cast<std::uint16_t>(channels * bits / 8); }
    std::uint32_t bytes_per_second() const { return sample_rate * block_align(); }
    // 1 or 2 channels of 8 or 16 bits at a rate the mixer accepts.
    bool valid() const;
};

class Mixer;

class Buffer {
public:
    ~Buffer();
    Buffer(const Buffer&) = delete;
    Buffer& operator=(const Buffer&) = delete;

    const PcmFormat& format() const { return format_; }
    std::uint32_t size() const;

    // The whole PCM area for writing or reading; null for an empty buffer. The data is
    // shared with every duplicate.
    std::uint8_t* lock();
    bool unlock();

    // Out-of-range values are clamped to the accepted range.
    void set_volume(int hundredths_db);
    int volume() const;
    void set_pan(int pan);
    int pan() const;
    // 0 restores the format's own rate.
    void set_frequency(std::uint32_t hz);
    std::uint32_t frequency() const;

    // Plays from the current position; a buffer that is playing keeps playing.
    bool play(bool looping);
    void stop();
    // Play position in bytes of PCM data.
    void set_position(std::uint32_t bytes);
    std::uint32_t position() const;
    std::uint32_t status() const;

private:
    friend class Mixer;
    Buffer(Mixer& mixer, const PcmFormat& format, std::shared_ptr<std::vector<std::uint8_t>> data);

    Mixer& mixer_;
    PcmFormat format_;
    std::shared_ptr<std::vector<std::uint8_t>> data_;
    // Guarded by the mixer's lock.
    int volume_ = volume_full;
    int pan_ = 0;
    std::uint32_t frequency_;
    std::uint64_t position_ = 0; // frames in 32.32 fixed point
    bool playing_ = false;
    bool looping_ = false;
    float gain_left_ = 1.0f;
    float gain_right_ = 1.0f;

    void update_gains();
    void mix(std::int32_t* accum, std::uint32_t frames);
};

// Silences the process's sound output for good: from then on the mixer renders only
// silence. It sets a lock-free flag and nothing else, so a fatal-signal handler may
// call it.
void silence_output();
bool output_silenced();

// The one mixer of the process. The audio device is opened by the first Device and
// closed with the last one; without a device the mixer still renders on request.
class Mixer {
public:
    static Mixer& instance();

    Mixer(const Mixer&) = delete;
    Mixer& operator=(const Mixer&) = delete;

    std::unique_ptr<Buffer> create_buffer(const PcmFormat& format, std::uint32_t bytes);
    std::unique_ptr<Buffer> duplicate(const Buffer& source);

    // Adds every playing buffer and every source into out (frames x 2 interleaved
    // samples). The audio device calls it; tests call it directly after pausing the
    // device.
    void render(std::int16_t* out, std::uint32_t frames);

    // Another producer mixed into the output: it adds frames x 2 interleaved samples
    // (16-bit scale) into the accumulator. Called on the audio thread.
    using Source = std::function<void(std::int32_t* accum, std::uint32_t frames)>;
    int add_source(Source source);
    void remove_source(int id);

    // The device's wave-out volume: 0 to 65535, full at start. Applied to the whole mix.
    std::uint16_t master_volume() const;
    void set_master_volume(std::uint16_t volume);

    bool open_output();
    void close_output();
    bool output_open() const;
    // A paused device stops pulling, so that render() alone moves the mix.
    void pause_output(bool paused);

    // Number of buffers playing now.
    int playing_count() const;

private:
    friend class Buffer;
    Mixer() = default;

    mutable std::recursive_mutex lock_;
    // Held across the SDL calls that open, pause and close the device (never lock_).
    std::mutex output_lock_;
    std::vector<Buffer*> buffers_;
    std::vector<std::pair<int, Source>> sources_;
    std::vector<std::int32_t> accum_;
    int next_source_ = 1;
    std::uint16_t master_ = 0xFFFF;
    int output_users_ = 0;
    std::uint32_t device_ = 0;
    bool paused_ = false;

    void detach(Buffer* buffer);
};

// Stands for the sound system object: holding one keeps the audio device open.
class Device {
public:
    // Null when no audio device can be opened.
    static std::unique_ptr<Device> open();
    ~Device();
    Device(const Device&) = delete;
    Device& operator=(const Device&) = delete;

    std::unique_ptr<Buffer> create_buffer(const PcmFormat& format, std::uint32_t bytes);
    // Null when the source has no data to share.
    std::unique_ptr<Buffer> duplicate(const Buffer& source);

private:
    Device() = default;
};

} // namespace platform::sound
