/*
 * Turns audio files into interleaved signed 16-bit frames for the mixer. open_stream picks a
 * decoder by the path's lowercased extension (wav, ogg or mp3) and returns null for any other
 * extension or when that decoder cannot open the file. Each decoder accepts only mono or stereo,
 * reports its rate, channel count and length in frames, reads whole frames and seeks by frame.
 * Module wraps a libxmp context: load or load_file starts its player at the given rate, render
 * fills stereo frames, and order, row and orders query the song's order list.
 */
#include "platform/audiolib/decoders.h"

#include <mpg123.h>
#include <tremor/ivorbisfile.h>
#include <xmp.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>

namespace audiolib {

namespace {

// Lowercased text after the last dot: "Song.OGG" gives "ogg", and a path without a dot gives "".
std::string extension_of(const std::string& path) {
    const std::size_t dot = path.rfind('.');
    if (dot == std::string::npos)
        return {};
    std::string ext = path.substr(dot + 1);
    for (char& c : ext)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return ext;
}

// Little-endian reads, the byte order of RIFF fields.
std::uint32_t u32(const std::uint8_t* p) { return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<std::uint32_t>(p[3]) << 24); }
std::uint16_t u16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | (p[1] << 8)); }

// ---- RIFF WAVE, PCM 8 or 16 bits ------------------------------------------------------
class WavDecoder : public Decoder {
public:
    ~WavDecoder() override {
        if (file_)
            std::fclose(file_);
    }

    // Walks the chunks after the 12-byte header. fmt must come before data, and reaching data ends
    // the walk, so later chunks are never read. Any short read or unsupported format returns
    // false, and the destructor then closes the file.
    bool open(const std::string& path) {
        file_ = std::fopen(path.c_str(), "rb");
        if (!file_)
            return false;
        std::uint8_t head[12];
        if (std::fread(head, 1, 12, file_) != 12 || std::memcmp(head, "RIFF", 4) != 0 ||
            std::memcmp(head + 8, "WAVE", 4) != 0)
            return false;
        bool have_format = false;
        for (;;) {
            std::uint8_t chunk[8];
            if (std::fread(chunk, 1, 8, file_) != 8)
                return false;
            const std::uint32_t size = u32(chunk + 4);
            const long start = std::ftell(file_);
            if (std::memcmp(chunk, "fmt ", 4) == 0) {
                std::uint8_t f[16];
                if (size < 16 || std::fread(f, 1, 16, file_) != 16)
                    return false;
                channels_ = u16(f + 2);
                rate_ = static_cast<int>(u32(f + 4));
                bits_ = u16(f + 14);
                // Format code 1 is uncompressed PCM. With 8 or 16 bits and one or two channels,
                // block() is 1 to 4 bytes.
                if (u16(f) != 1 || (channels_ != 1 && channels_ != 2) || (bits_ != 8 && bits_ != 16) ||
                    rate_ < 100 || rate_ > 200000)
                    return false;
                have_format = true;
            } else if (std::memcmp(chunk, "data", 4) == 0) {
                if (!have_format)
                    return false;
                data_start_ = start;
                std::fseek(file_, 0, SEEK_END);
                const long end = std::ftell(file_);
                // The declared size is capped by the bytes actually left in the file, and only
                // whole frames count; e.g. 10 bytes left of stereo 16-bit data is 2 frames.
                const std::uint64_t available = end > start ? static_cast<std::uint64_t>(end - start) : 0;
                frames_ = std::min<std::uint64_t>(size, available) / block();
                return seek(0);
            }
            // Chunks are padded to an even size, so an odd size skips one more byte.
            if (std::fseek(file_, start + static_cast<long>(size) + (size & 1), SEEK_SET) != 0)
                return false;
        }
    }

    int rate() const override { return rate_; }
    int channels() const override { return channels_; }
    std::uint64_t length() const override { return frames_; }

    std::size_t read(std::int16_t* out, std::size_t frames) override {
        // Never reads past the data chunk: a request for 1024 frames with 100 left reads 100.
        frames = static_cast<std::size_t>(std::min<std::uint64_t>(frames, frames_ - position_));
        if (frames == 0)
            return 0;
        raw_.resize(frames * block());
        const std::size_t got = std::fread(raw_.data(), block(), frames, file_);
        const std::size_t samples = got * channels_;
        // 8-bit samples are unsigned around 128 and are scaled to 16 bits, so 0 becomes -32768 and
        // 255 becomes 32512. 16-bit samples are read little-endian.
        for (std::size_t i = 0; i < samples; ++i)
            out[i] = bits_ == 16 ? static_cast<std::int16_t>(u16(&raw_[2 * i]))
                                 : static_cast<std::int16_t>((raw_[i] - 128) * 256);
        position_ += got;
        return got;
    }

    bool seek(std::uint64_t frame) override {
        // A frame past the end is clamped to the end, so read then returns 0.
        position_ = std::min(frame, frames_);
        return std::fseek(file_, data_start_ + static_cast<long>(position_ * block()), SEEK_SET) == 0;
    }

private:
    std::uint32_t block() const { return static_cast<std::uint32_t>(channels_ * bits_ / 8); }

    std::FILE* file_ = nullptr;
    int channels_ = 0;
    int rate_ = 0;
    int bits_ = 0;
    long data_start_ = 0;
    std::uint64_t frames_ = 0;
    std::uint64_t position_ = 0;
    std::vector<std::uint8_t> raw_;
};

// ---- Ogg Vorbis through Tremor -------------------------------------------------------
class OggDecoder : public Decoder {
public:
    ~OggDecoder() override {
        if (open_)
            ov_clear(&vorbis_);
    }

    bool open(const std::string& path) {
        std::FILE* file = std::fopen(path.c_str(), "rb");
        if (!file)
            return false;
        // On success the Vorbis file object owns the FILE, and ov_clear closes it; it is closed
        // here only on failure.
        if (ov_open(file, &vorbis_, nullptr, 0) < 0) {
            std::fclose(file);
            return false;
        }
        // Set before the format check, so the destructor still clears a rejected stream.
        open_ = true;
        const vorbis_info* info = ov_info(&vorbis_, -1);
        if (!info || info->channels < 1 || info->channels > 2 || info->rate < 100 || info->rate > 200000)
            return false;
        channels_ = info->channels;
        rate_ = static_cast<int>(info->rate);
        const ogg_int64_t total = ov_pcm_total(&vorbis_, -1);
        // A length that is not known is reported as 0.
        frames_ = total > 0 ? static_cast<std::uint64_t>(total) : 0;
        return true;
    }

    int rate() const override { return rate_; }
    int channels() const override { return channels_; }
    std::uint64_t length() const override { return frames_; }

    std::size_t read(std::int16_t* out, std::size_t frames) override {
        const std::size_t frame_bytes = static_cast<std::size_t>(channels_) * 2;
        std::size_t done = 0;
        // ov_read can return fewer bytes than asked, so it is called until the buffer is full or
        // it reports end or error; the byte count is then turned back into whole frames.
        while (done < frames * frame_bytes) {
            int bitstream = 0;
            const long got = ov_read(&vorbis_, reinterpret_cast<char*>(out) + done,
                                     static_cast<int>(frames * frame_bytes - done), &bitstream);
            if (got <= 0)
                break;
            done += static_cast<std::size_t>(got);
        }
        return done / frame_bytes;
    }

    bool seek(std::uint64_t frame) override {
        return ov_pcm_seek(&vorbis_, static_cast<ogg_int64_t>(frame)) == 0;
    }

private:
    OggVorbis_File vorbis_{};
    bool open_ = false;
    int channels_ = 0;
    int rate_ = 0;
    std::uint64_t frames_ = 0;
};

// ---- MPEG audio through libmpg123 ----------------------------------------------------
class Mp3Decoder : public Decoder {
public:
    ~Mp3Decoder() override {
        if (handle_) {
            mpg123_close(handle_);
            mpg123_delete(handle_);
        }
    }

    bool open(const std::string& path) {
        // The library is initialised once per process; if that failed, every later open fails too.
        static const bool initialised = mpg123_init() == MPG123_OK;
        if (!initialised)
            return false;
        int error = 0;
        handle_ = mpg123_new(nullptr, &error);
        if (!handle_)
            return false;
        mpg123_param(handle_, MPG123_FLAGS, MPG123_QUIET, 0.0);
        if (mpg123_open(handle_, path.c_str()) != MPG123_OK)
            return false;
        long rate = 0;
        int channels = 0, encoding = 0;
        if (mpg123_getformat(handle_, &rate, &channels, &encoding) != MPG123_OK || channels < 1 || channels > 2)
            return false;
        // Output is pinned to signed 16-bit at the stream's own rate and channel count, the frame
        // layout the mixer reads.
        mpg123_format_none(handle_);
        if (mpg123_format(handle_, rate, channels, MPG123_ENC_SIGNED_16) != MPG123_OK)
            return false;
        rate_ = static_cast<int>(rate);
        channels_ = channels;
        // mpg123_length counts samples per channel, that is frames; a length that is not known
        // becomes 0.
        const off_t total = mpg123_length(handle_);
        frames_ = total > 0 ? static_cast<std::uint64_t>(total) : 0;
        return true;
    }

    int rate() const override { return rate_; }
    int channels() const override { return channels_; }
    std::uint64_t length() const override { return frames_; }

    std::size_t read(std::int16_t* out, std::size_t frames) override {
        const std::size_t frame_bytes = static_cast<std::size_t>(channels_) * 2;
        std::size_t total = 0;
        while (total < frames * frame_bytes) {
            std::size_t done = 0;
            const int result = mpg123_read(handle_, reinterpret_cast<unsigned char*>(out) + total,
                                           frames * frame_bytes - total, &done);
            total += done;
            // A format change counts the bytes it produced and the loop goes on; any other non-OK
            // result, or an empty read, ends the loop.
            if (result == MPG123_NEW_FORMAT)
                continue;
            if (result != MPG123_OK || done == 0)
                break;
        }
        return total / frame_bytes;
    }

    bool seek(std::uint64_t frame) override {
        return mpg123_seek(handle_, static_cast<off_t>(frame), SEEK_SET) >= 0;
    }

private:
    mpg123_handle* handle_ = nullptr;
    int channels_ = 0;
    int rate_ = 0;
    std::uint64_t frames_ = 0;
};

// When open fails, the decoder is destroyed here, which releases whatever open had acquired.
template <class D>
std::unique_ptr<Decoder> try_open(const std::string& path) {
    auto decoder = std::make_unique<D>();
    if (!decoder->open(path))
        return nullptr;
    return decoder;
}

} // namespace

std::unique_ptr<Decoder> open_stream(const std::string& path) {
    const std::string ext = extension_of(path);
    if (ext == "wav")
        return try_open<WavDecoder>(path);
    if (ext == "ogg")
        return try_open<OggDecoder>(path);
    if (ext == "mp3")
        return try_open<Mp3Decoder>(path);
    return nullptr;
}

// ---- tracker modules through libxmp --------------------------------------------------

Module::~Module() {
    // Stops the player and releases the module before freeing the context, the reverse of loading.
    if (context_) {
        auto ctx = static_cast<xmp_context>(context_);
        xmp_end_player(ctx);
        xmp_release_module(ctx);
        xmp_free_context(ctx);
    }
}

namespace {

// Both loaders return before calling this when loading failed, so loaded is 0 here. A player that
// fails to start drops the module, whose destructor then releases the context.
std::unique_ptr<Module> start(std::unique_ptr<Module> module, void* context, int loaded, int rate) {
    auto ctx = static_cast<xmp_context>(context);
    if (loaded != 0 || xmp_start_player(ctx, rate, 0) != 0)
        return nullptr;
    return module;
}

} // namespace

std::unique_ptr<Module> Module::load(const void* data, std::size_t size, int rate) {
    std::unique_ptr<Module> module(new Module);
    xmp_context ctx = xmp_create_context();
    if (!ctx)
        return nullptr;
    // A failed load frees the context here, because module does not own it yet.
    const int loaded = xmp_load_module_from_memory(ctx, data, static_cast<long>(size));
    if (loaded != 0) {
        xmp_free_context(ctx);
        return nullptr;
    }
    module->context_ = ctx;
    return start(std::move(module), ctx, loaded, rate);
}

std::unique_ptr<Module> Module::load_file(const std::string& path, int rate) {
    std::unique_ptr<Module> module(new Module);
    xmp_context ctx = xmp_create_context();
    if (!ctx)
        return nullptr;
    const int loaded = xmp_load_module(ctx, path.c_str());
    if (loaded != 0) {
        xmp_free_context(ctx);
        return nullptr;
    }
    module->context_ = ctx;
    return start(std::move(module), ctx, loaded, rate);
}

bool Module::render(std::int16_t* out, std::size_t frames, bool looping) {
    auto ctx = static_cast<xmp_context>(context_);
    // The size is in bytes, 4 per stereo 16-bit frame. A failure leaves silence in the buffer and
    // ends the module.
    const int result = xmp_play_buffer(ctx, out, static_cast<int>(frames * 4), 0);
    if (result != 0) {
        std::fill(out, out + frames * 2, 0);
        return false;
    }
    xmp_frame_info info{};
    xmp_get_frame_info(ctx, &info);
    // A rise in the frame info's loop_count means the song wrapped around. That ends a non-looping
    // module, and for a looping one the new count is only recorded.
    if (info.loop_count > loops_seen_) {
        loops_seen_ = info.loop_count;
        if (!looping)
            return false;
    }
    return true;
}

void Module::set_order(int order) {
    auto ctx = static_cast<xmp_context>(context_);
    xmp_set_position(ctx, order);
    xmp_frame_info info{};
    xmp_get_frame_info(ctx, &info);
    // Taking the current count here keeps the next render from reading the jump as the end of the
    // song.
    loops_seen_ = info.loop_count;
}

void Module::restart() { set_order(0); }

int Module::order() const {
    xmp_frame_info info{};
    xmp_get_frame_info(static_cast<xmp_context>(context_), &info);
    return info.pos;
}

int Module::row() const {
    xmp_frame_info info{};
    xmp_get_frame_info(static_cast<xmp_context>(context_), &info);
    return info.row;
}

int Module::orders() const {
    xmp_module_info info{};
    xmp_get_module_info(static_cast<xmp_context>(context_), &info);
    // 0 when no module information is available.
    return info.mod ? info.mod->len : 0;
}

} // namespace audiolib
