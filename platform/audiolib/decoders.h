#pragma once
// Decoders of the music library: each yields 16-bit interleaved frames at its own rate
// and channel count (1 or 2).
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace audiolib {

class Decoder {
public:
    virtual ~Decoder() = default;
    virtual int rate() const = 0;
    virtual int channels() const = 0;
    // Up to frames frames into out; 0 at the end.
    virtual std::size_t read(std::int16_t* out, std::size_t frames) = 0;
    // To a frame from the start.
    virtual bool seek(std::uint64_t frame) = 0;
    // Total frames when known, else 0.
    virtual std::uint64_t length() const = 0;
};

// Opens a stream file by its extension ("wav", "ogg", "mp3"); null when it cannot be
// opened or is not of that format.
std::unique_ptr<Decoder> open_stream(const std::string& path);

// A tracker module played at the output rate, stereo.
class Module {
public:
    ~Module();
    Module(const Module&) = delete;
    Module& operator=(const Module&) = delete;

    static std::unique_ptr<Module> load(const void* data, std::size_t size, int rate);
    static std::unique_ptr<Module> load_file(const std::string& path, int rate);

    // Renders frames stereo frames; returns false when the song came to its end (the
    // rest of out is silence) and looping is off.
    bool render(std::int16_t* out, std::size_t frames, bool looping);
    void set_order(int order);
    void restart();
    int order() const;
    int row() const;
    int orders() const;

private:
    Module() = default;
    void* context_ = nullptr;
    int loops_seen_ = 0;
};

} // namespace audiolib
