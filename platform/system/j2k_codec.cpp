#include "platform/system/j2k_codec.h"

#include "platform/system/shared_library.h"

#include <openjpeg.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace platform {

namespace {

// The entry points the decoder calls, looked up by name; the header gives only their
// types, the program never links the library.
#define J2K_ENTRY_POINTS(X)              \
    X(opj_version)                       \
    X(opj_create_decompress)             \
    X(opj_destroy_codec)                 \
    X(opj_set_default_decoder_parameters) \
    X(opj_setup_decoder)                 \
    X(opj_decoder_set_strict_mode)       \
    X(opj_set_error_handler)             \
    X(opj_set_warning_handler)           \
    X(opj_set_info_handler)              \
    X(opj_stream_create)                 \
    X(opj_stream_destroy)                \
    X(opj_stream_set_read_function)      \
    X(opj_stream_set_skip_function)      \
    X(opj_stream_set_seek_function)      \
    X(opj_stream_set_user_data)          \
    X(opj_stream_set_user_data_length)   \
    X(opj_read_header)                   \
    X(opj_decode)                        \
    X(opj_end_decompress)                \
    X(opj_image_destroy)

struct Codec {
    SharedLibrary library;
    std::string version;
#define J2K_DECLARE(name) decltype(&::name) name = nullptr;
    J2K_ENTRY_POINTS(J2K_DECLARE)
#undef J2K_DECLARE
};

std::shared_ptr<Codec> g_codec;

// Cut data passes for complete pictures in older libraries; from 2.5 on the decoder
// refuses it (strict mode).
constexpr int min_major = 2;
constexpr int min_minor = 5;

bool recent_enough(const char* version)
{
    int major = 0, minor = 0;
    if (!version || std::sscanf(version, "%d.%d", &major, &minor) != 2)
        return false;
    return major > min_major || (major == min_major && minor >= min_minor);
}

constexpr std::uint8_t codestream_signature[] = {0xFF, 0x4F, 0xFF, 0x51};
constexpr std::uint8_t jp2_signature[] = {0x00, 0x00, 0x00, 0x0C, 0x6A, 0x50, 0x20, 0x20, 0x0D, 0x0A, 0x87, 0x0A};

// The caller's file as OpenJPEG reads it: a position of our own, since the library
// skips relative to where it is.
struct StreamState {
    J2kStream stream;
    std::uint64_t position = 0;
};

OPJ_SIZE_T read_stream(void* buffer, OPJ_SIZE_T count, void* user)
{
    auto* state = static_cast<StreamState*>(user);
    const std::size_t n = state->stream.read(buffer, count, state->stream.user);
    state->position += n;
    return n == 0 ? static_cast<OPJ_SIZE_T>(-1) : n;
}

OPJ_BOOL seek_stream(OPJ_OFF_T offset, void* user)
{
    auto* state = static_cast<StreamState*>(user);
    if (offset < 0 || static_cast<std::uint64_t>(offset) > state->stream.length
        || !state->stream.seek(state->stream.user, static_cast<std::uint64_t>(offset)))
        return OPJ_FALSE;
    state->position = static_cast<std::uint64_t>(offset);
    return OPJ_TRUE;
}

OPJ_OFF_T skip_stream(OPJ_OFF_T count, void* user)
{
    auto* state = static_cast<StreamState*>(user);
    const auto target = static_cast<OPJ_OFF_T>(state->position) + count;
    return seek_stream(target, user) ? count : -1;
}

void keep_error(const char* text, void* user)
{
    if (!text)
        return;
    std::string& error = *static_cast<std::string*>(user);
    error = text;
    while (!error.empty() && (error.back() == '\n' || error.back() == '\r'))
        error.pop_back();
}

void ignore_message(const char*, void*)
{
}

// A sample of any precision as 0..255.
std::uint32_t to_byte(OPJ_INT32 sample, const opj_image_comp_t& c)
{
    std::int64_t v = sample;
    if (c.sgnd)
        v += std::int64_t(1) << (c.prec - 1);
    const std::int64_t top = (std::int64_t(1) << c.prec) - 1;
    v = std::clamp<std::int64_t>(v, 0, top);
    if (c.prec >= 8)
        return static_cast<std::uint32_t>(v >> (c.prec - 8));
    return static_cast<std::uint32_t>(v * 255 / top);
}

} // namespace

bool load_j2k_codec(const std::string& file)
{
    if (g_codec)
        return true;
    auto codec = std::make_shared<Codec>();
    if (!codec->library.open(file))
        return false;
    bool complete = true;
#define J2K_LOOK_UP(name)                                                                       \
    codec->name = reinterpret_cast<decltype(&::name)>(codec->library.symbol(#name));          \
    complete = complete && codec->name != nullptr;
    J2K_ENTRY_POINTS(J2K_LOOK_UP)
#undef J2K_LOOK_UP
    if (!complete)
        return false;
    const char* version = codec->opj_version();
    if (!recent_enough(version))
        return false;
    codec->version = version;
    g_codec = std::move(codec);
    return true;
}

void free_j2k_codec()
{
    g_codec.reset();
}

bool j2k_codec_loaded()
{
    return g_codec != nullptr;
}

std::string j2k_codec_version()
{
    return g_codec ? g_codec->version : std::string();
}

J2kFormat j2k_format(const std::uint8_t* head, std::size_t size)
{
    if (size >= sizeof codestream_signature && std::memcmp(head, codestream_signature, sizeof codestream_signature) == 0)
        return J2kFormat::Codestream;
    if (size >= sizeof jp2_signature && std::memcmp(head, jp2_signature, sizeof jp2_signature) == 0)
        return J2kFormat::Jp2;
    return J2kFormat::Unknown;
}

struct J2kDecoder::Impl {
    ~Impl()
    {
        if (!codec)
            return;
        if (image)
            codec->opj_image_destroy(image);
        if (decoder)
            codec->opj_destroy_codec(decoder);
        if (stream)
            codec->opj_stream_destroy(stream);
    }

    // Keeps the library loaded while its objects live, even past free_j2k_codec.
    std::shared_ptr<const Codec> codec;
    StreamState state;
    opj_codec_t* decoder = nullptr;
    opj_stream_t* stream = nullptr;
    opj_image_t* image = nullptr;
    std::string error;
};

J2kDecoder::J2kDecoder() : impl_(std::make_unique<Impl>()) {}

J2kDecoder::~J2kDecoder() = default;

bool J2kDecoder::open(const J2kStream& source)
{
    Impl& d = *impl_;
    if (d.codec) {
        d.error = "A picture is open already";
        return false;
    }
    if (!g_codec) {
        d.error = "No JPEG 2000 codec";
        return false;
    }
    d.codec = g_codec;
    const Codec& c = *d.codec;
    d.state.stream = source;

    std::uint8_t head[sizeof jp2_signature] = {};
    const std::size_t got = source.read(head, sizeof head, source.user);
    const J2kFormat format = j2k_format(head, got);
    if (format == J2kFormat::Unknown) {
        d.error = "Not a JPEG 2000 file";
        return false;
    }
    if (!source.seek(source.user, 0)) {
        d.error = "Cannot seek in the file";
        return false;
    }

    d.decoder = c.opj_create_decompress(format == J2kFormat::Jp2 ? OPJ_CODEC_JP2 : OPJ_CODEC_J2K);
    if (!d.decoder) {
        d.error = "Cannot create the decoder";
        return false;
    }
    c.opj_set_error_handler(d.decoder, keep_error, &d.error);
    c.opj_set_warning_handler(d.decoder, ignore_message, nullptr);
    c.opj_set_info_handler(d.decoder, ignore_message, nullptr);
    opj_dparameters_t parameters;
    c.opj_set_default_decoder_parameters(&parameters);
    parameters.cp_reduce = 0; // full resolution
    if (!c.opj_setup_decoder(d.decoder, &parameters) || !c.opj_decoder_set_strict_mode(d.decoder, OPJ_TRUE)) {
        d.error = "Cannot set the decoder up";
        return false;
    }

    constexpr OPJ_SIZE_T chunk = 64 * 1024;
    d.stream = c.opj_stream_create(chunk, OPJ_TRUE);
    if (!d.stream) {
        d.error = "Cannot create the stream";
        return false;
    }
    c.opj_stream_set_user_data(d.stream, &d.state, nullptr);
    c.opj_stream_set_user_data_length(d.stream, source.length);
    c.opj_stream_set_read_function(d.stream, read_stream);
    c.opj_stream_set_skip_function(d.stream, skip_stream);
    c.opj_stream_set_seek_function(d.stream, seek_stream);

    if (!c.opj_read_header(d.stream, d.decoder, &d.image) || !d.image) {
        if (d.error.empty())
            d.error = "Cannot read the header";
        return false;
    }
    if (d.image->x1 <= d.image->x0 || d.image->y1 <= d.image->y0 || d.image->numcomps < 1 || d.image->numcomps > 4) {
        d.error = "Unsupported picture layout";
        return false;
    }
    return true;
}

int J2kDecoder::width() const
{
    const opj_image_t* image = impl_->image;
    return image ? static_cast<int>(std::min<OPJ_UINT32>(image->x1 - image->x0, 0x7FFFFFFF)) : 0;
}

int J2kDecoder::height() const
{
    const opj_image_t* image = impl_->image;
    return image ? static_cast<int>(std::min<OPJ_UINT32>(image->y1 - image->y0, 0x7FFFFFFF)) : 0;
}

int J2kDecoder::components() const
{
    return impl_->image ? static_cast<int>(impl_->image->numcomps) : 0;
}

bool J2kDecoder::decode(std::uint32_t* pixels, std::size_t pitch)
{
    Impl& d = *impl_;
    if (!d.image) {
        d.error = "No picture is open";
        return false;
    }
    const Codec& c = *d.codec;
    if (!c.opj_decode(d.decoder, d.stream, d.image) || !c.opj_end_decompress(d.decoder, d.stream)) {
        if (d.error.empty())
            d.error = "Cannot decode the picture";
        return false;
    }
    const int w = width(), h = height();
    const int n = components();
    for (int i = 0; i < n; ++i) {
        const opj_image_comp_t& comp = d.image->comps[i];
        if (!comp.data || comp.w == 0 || comp.h == 0 || comp.prec < 1 || comp.prec > 31) {
            d.error = "Unsupported component";
            return false;
        }
    }
    // Components may be stored at a lower resolution than the picture (subsampled):
    // each pixel takes the sample that covers it.
    auto sample = [&](int i, int x, int y) {
        const opj_image_comp_t& comp = d.image->comps[i];
        const std::size_t cx = static_cast<std::size_t>(std::int64_t(x) * comp.w / w);
        const std::size_t cy = static_cast<std::size_t>(std::int64_t(y) * comp.h / h);
        return to_byte(comp.data[cy * comp.w + cx], comp);
    };
    for (int y = 0; y < h; ++y) {
        std::uint32_t* row = pixels + static_cast<std::size_t>(y) * pitch;
        for (int x = 0; x < w; ++x) {
            std::uint32_t r, g, b, a = 0xFF;
            if (n <= 2) {
                r = g = b = sample(0, x, y);
                if (n == 2)
                    a = sample(1, x, y);
            } else {
                r = sample(0, x, y);
                g = sample(1, x, y);
                b = sample(2, x, y);
                if (n == 4)
                    a = sample(3, x, y);
            }
            row[x] = a << 24 | r << 16 | g << 8 | b;
        }
    }
    return true;
}

const std::string& J2kDecoder::error() const
{
    return impl_->error;
}

} // namespace platform
