#include "platform/system/j2k_codec.h"

#include "platform/system/shared_library.h"

#include <openjpeg.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <utility>
#include <vector>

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

// A component's sample, its sign removed: 0 .. 2^prec - 1.
std::int64_t unsigned_sample(OPJ_INT32 sample, const opj_image_comp_t& c)
{
    std::int64_t v = sample;
    if (c.sgnd)
        v += std::int64_t(1) << (c.prec - 1);
    return std::clamp<std::int64_t>(v, 0, (std::int64_t(1) << c.prec) - 1);
}

// A sample of any precision as 0..255.
std::uint32_t to_byte(OPJ_INT32 sample, const opj_image_comp_t& c)
{
    const std::int64_t v = unsigned_sample(sample, c);
    const std::int64_t top = (std::int64_t(1) << c.prec) - 1;
    if (c.prec >= 8)
        return static_cast<std::uint32_t>(v >> (c.prec - 8));
    return static_cast<std::uint32_t>(v * 255 / top);
}

// What the library would set up for a header, checked from the header itself first:
// OpenJPEG builds every tile the header declares when it reads the header, and visits
// every packet (each quality layer of each precinct of each resolution of each component
// of each tile) when it decodes, whether the file holds data for it or not.

// About 0.1 ms and 10 KB a tile and component in the library, before it decodes a byte.
// Encoders write one tile or a few large ones; 1024 tiles are tiles of 128 x 128 on the
// largest picture the readers take.
constexpr std::uint64_t max_tiles = 1024;
// Encoders write one quality layer or a few dozen for progressive display; the format
// allows 65535.
constexpr std::uint32_t max_layers = 64;
// About 0.1 us each to visit, with data or without. 2^22 is more than the largest
// picture at the limits above needs with the usual precincts (one a resolution, or 256 x
// 256 pixels); tiny precincts on a small picture are how a 300-byte file asks for tens of
// millions.
constexpr std::uint64_t max_packets = std::uint64_t(1) << 22;
// About 5 us and 500 bytes each in the library, data or not (a 100-byte header asking
// for 4 x 4 blocks on a 4096 x 4096 picture takes 20 s and 2 GB). Encoders write blocks of
// 64 x 64 or 32 x 32; 2^18 are blocks of 16 x 16 on the largest picture of 4 components.
constexpr std::uint64_t max_code_blocks = std::uint64_t(1) << 18;
// Encoders split a tile into one part a resolution or a layer at most.
constexpr std::uint32_t max_tile_parts = 65536;
// A JP2 file holds a handful of boxes before its codestream.
constexpr int max_boxes = 1024;
// The library copies the main header's component transform segments (MCT) into every
// tile; four components need a few hundred bytes of them.
constexpr std::uint64_t max_main_transform_bytes = 16 * 1024;
// The format's own bounds: 32 decomposition levels; precincts of 2^15 where the header
// gives none.
constexpr unsigned max_levels = 32;
constexpr unsigned no_precincts = 15;
// Grey, grey and alpha, red green blue, and those and alpha.
constexpr int max_components = 4;

// JP2 colour box: the enumerated colour spaces the decoder shows.
constexpr std::uint32_t colour_srgb = 16;
constexpr std::uint32_t colour_grey = 17;
constexpr std::uint32_t colour_sycc = 18;

// Big-endian reads from the caller's file, through a buffer of the reader's own: the
// walks below go forward, so a segment or box skipped within the buffer costs no call, and
// the file is sought only where a read lands outside what is buffered. A forward walk reads
// each byte of the file once at most, however small its segments.
class HeaderReader {
public:
    explicit HeaderReader(const J2kStream& stream) : stream_(stream), buffer_(buffer_size) {}

    std::uint64_t position() const { return position_; }
    std::uint64_t length() const { return stream_.length; }

    bool seek(std::uint64_t offset)
    {
        if (offset > stream_.length)
            return false;
        position_ = offset;
        return true;
    }
    bool bytes(void* out, std::size_t count)
    {
        auto* at = static_cast<std::uint8_t*>(out);
        while (count > 0) {
            if ((position_ < start_ || position_ >= start_ + filled_) && !fill())
                return false;
            const std::size_t from = static_cast<std::size_t>(position_ - start_);
            const std::size_t n = std::min(count, filled_ - from);
            std::memcpy(at, buffer_.data() + from, n);
            at += n;
            count -= n;
            position_ += n;
        }
        return true;
    }
    template <typename T>
    bool number(T& value)
    {
        std::uint8_t raw[sizeof(T)];
        if (!bytes(raw, sizeof raw))
            return false;
        value = 0;
        for (std::uint8_t b : raw)
            value = static_cast<T>(value << 8 | b);
        return true;
    }

private:
    static constexpr std::size_t buffer_size = 64 * 1024;

    // Buffers the bytes from the position on; false at the end of the file or when the
    // stream fails.
    bool fill()
    {
        start_ = position_;
        filled_ = 0;
        if (position_ >= stream_.length)
            return false;
        if (position_ != stream_at_ && !stream_.seek(stream_.user, position_)) {
            stream_at_ = unknown;
            return false;
        }
        stream_at_ = position_;
        const std::size_t wanted = static_cast<std::size_t>(std::min<std::uint64_t>(buffer_.size(), stream_.length - position_));
        while (filled_ < wanted) {
            const std::size_t n = stream_.read(buffer_.data() + filled_, wanted - filled_, stream_.user);
            if (n == 0 || n > wanted - filled_)
                break;
            filled_ += n;
            stream_at_ += n;
        }
        return filled_ > 0;
    }

    static constexpr std::uint64_t unknown = ~std::uint64_t(0);
    const J2kStream& stream_;
    std::vector<std::uint8_t> buffer_;
    std::uint64_t position_ = 0;
    std::uint64_t start_ = 0;           // the file offset of the buffer's first byte
    std::size_t filled_ = 0;            // bytes buffered
    std::uint64_t stream_at_ = unknown; // where the stream's next read starts
};

// The coding style of one component: decomposition levels and, per resolution, the
// precinct exponents (low nibble across, high nibble down).
struct ComponentStyle {
    unsigned levels = 0;
    unsigned block_w = 6, block_h = 6; // code-block exponents

    std::uint8_t precincts[max_levels + 1] = {};
};

struct Style {
    bool has_cod = false;
    std::uint32_t layers = 0;
    ComponentStyle cod;
    bool has_coc[max_components] = {};
    ComponentStyle coc[max_components];
};

struct PictureHeader {
    std::uint32_t x1 = 0, y1 = 0, x0 = 0, y0 = 0;
    std::uint32_t tile_w = 0, tile_h = 0, tile_x0 = 0, tile_y0 = 0;
    int components = 0;
    std::uint8_t dx[max_components] = {}, dy[max_components] = {};
    std::uint64_t tiles_across = 0, tiles_down = 0;
};

std::uint64_t ceil_div(std::uint64_t a, std::uint64_t b)
{
    return (a + b - 1) / b;
}

// The levels and precincts after the style byte: Scod or Scoc said whether precincts
// follow; without them each resolution is one precinct of 2^15.
bool read_component_style(const std::vector<std::uint8_t>& body, std::size_t at, bool precincts,
                          ComponentStyle& style, std::string& error)
{
    if (at + 5 > body.size()) {
        error = "Damaged coding style";
        return false;
    }
    style.levels = body[at];
    if (style.levels > max_levels) {
        error = "Damaged coding style: " + std::to_string(style.levels) + " decomposition levels";
        return false;
    }
    style.block_w = body[at + 1] + 2u;
    style.block_h = body[at + 2] + 2u;
    at += 5;
    for (unsigned r = 0; r <= style.levels; ++r) {
        if (!precincts) {
            style.precincts[r] = no_precincts | no_precincts << 4;
        } else if (at < body.size()) {
            style.precincts[r] = body[at++];
        } else {
            error = "Damaged coding style";
            return false;
        }
    }
    return true;
}

// One COD or COC marker segment's body into style.
bool read_style(std::uint16_t marker, const std::vector<std::uint8_t>& body, int components, Style& style,
                std::string& error)
{
    if (marker == 0xFF52) { // COD: Scod, progression, layers (16 bits), MCT, then the component style
        if (body.size() < 5) {
            error = "Damaged coding style";
            return false;
        }
        // The library sets every component of the header's scope from a COD, over the
        // COCs read before it: only a COC after it keeps its component's own style.
        style.has_cod = true;
        std::fill(std::begin(style.has_coc), std::end(style.has_coc), false);
        style.layers = static_cast<std::uint32_t>(body[2] << 8 | body[3]);
        if (style.layers == 0) {
            error = "Damaged coding style: no quality layers";
            return false;
        }
        if (style.layers > max_layers) {
            error = "Too many quality layers: " + std::to_string(style.layers) + " (at most "
                + std::to_string(max_layers) + ")";
            return false;
        }
        return read_component_style(body, 5, (body[0] & 1) != 0, style.cod, error);
    }
    // COC: the component (one byte below 257 components), Scoc, then the component style.
    if (body.size() < 2) {
        error = "Damaged coding style";
        return false;
    }
    const int c = body[0];
    if (c >= components) {
        error = "Damaged coding style: component " + std::to_string(c);
        return false;
    }
    style.has_coc[c] = true;
    return read_component_style(body, 2, (body[1] & 1) != 0, style.coc[c], error);
}

// The precincts of one resolution of one component of one tile, across or down: the
// tile's span on the component's grid, scaled to the resolution, cut at multiples of the
// precinct size.
std::uint64_t precincts_along(std::uint64_t t0, std::uint64_t t1, std::uint32_t sub, unsigned shift, unsigned exponent)
{
    const std::uint64_t c0 = ceil_div(t0, sub), c1 = ceil_div(t1, sub);
    const std::uint64_t scale = std::uint64_t(1) << shift;
    const std::uint64_t r0 = ceil_div(c0, scale), r1 = ceil_div(c1, scale);
    if (r1 <= r0)
        return 0;
    return ceil_div(r1, std::uint64_t(1) << exponent) - (r0 >> exponent);
}

// Code-blocks along one side of a resolution's sub-bands, about: the side (halved in the
// detail bands) in blocks, which precincts make no larger than themselves.
std::uint64_t blocks_along(std::uint64_t t0, std::uint64_t t1, std::uint32_t sub, unsigned shift, unsigned block,
                           unsigned precinct, bool detail)
{
    const std::uint64_t scale = std::uint64_t(1) << shift;
    std::uint64_t side = ceil_div(ceil_div(t1, sub), scale) - ceil_div(ceil_div(t0, sub), scale);
    if (detail) {
        side = ceil_div(side, 2);
        precinct = precinct > 0 ? precinct - 1 : 0;
    }
    return ceil_div(side, std::uint64_t(1) << std::min(block, precinct));
}

struct TileCost {
    std::uint64_t packets = 0;
    std::uint64_t code_blocks = 0;
};

// The packets and code-blocks of one tile under its coding style.
TileCost tile_cost(const PictureHeader& h, std::uint64_t tile, const Style& main, const Style& own)
{
    const std::uint64_t p = tile % h.tiles_across, q = tile / h.tiles_across;
    const std::uint64_t tx0 = std::max<std::uint64_t>(h.tile_x0 + p * h.tile_w, h.x0);
    const std::uint64_t tx1 = std::min<std::uint64_t>(h.tile_x0 + (p + 1) * h.tile_w, h.x1);
    const std::uint64_t ty0 = std::max<std::uint64_t>(h.tile_y0 + q * h.tile_h, h.y0);
    const std::uint64_t ty1 = std::min<std::uint64_t>(h.tile_y0 + (q + 1) * h.tile_h, h.y1);
    const std::uint32_t layers = own.has_cod ? own.layers : main.layers;
    TileCost cost;
    for (int c = 0; c < h.components; ++c) {
        // The nearest style wins: the tile's for the component, the tile's, the main
        // header's for the component, the main header's.
        const ComponentStyle& s = own.has_coc[c] ? own.coc[c]
            : own.has_cod                      ? own.cod
            : main.has_coc[c]                  ? main.coc[c]
                                               : main.cod;
        for (unsigned r = 0; r <= s.levels; ++r) {
            const unsigned shift = s.levels - r;
            const std::uint64_t across = precincts_along(tx0, tx1, h.dx[c], shift, s.precincts[r] & 0x0F);
            const std::uint64_t down = precincts_along(ty0, ty1, h.dy[c], shift, s.precincts[r] >> 4);
            cost.packets += across * down * layers;
            const bool detail = r > 0;
            cost.code_blocks += (detail ? 3 : 1)
                * blocks_along(tx0, tx1, h.dx[c], shift, s.block_w, s.precincts[r] & 0x0F, detail)
                * blocks_along(ty0, ty1, h.dy[c], shift, s.block_h, s.precincts[r] >> 4, detail);
        }
    }
    return cost;
}

// The markers whose segments the library reads by their length, in either kind of
// header. It reads on through the segment of any other marker, two bytes at a time,
// until it comes to one of these, and acts on what it finds there: a header that holds
// another marker is refused, since what the library would read in it is not what this
// check reads.
bool known_marker(std::uint16_t marker)
{
    switch (marker) {
    case 0xFF50: // CAP
    case 0xFF51: // SIZ
    case 0xFF52: // COD
    case 0xFF53: // COC
    case 0xFF55: // TLM
    case 0xFF57: // PLM
    case 0xFF58: // PLT
    case 0xFF59: // CPF
    case 0xFF5C: // QCD
    case 0xFF5D: // QCC
    case 0xFF5E: // RGN
    case 0xFF5F: // POC
    case 0xFF60: // PPM
    case 0xFF61: // PPT
    case 0xFF63: // CRG
    case 0xFF64: // COM
    case 0xFF74: // MCT
    case 0xFF75: // MCC
    case 0xFF77: // MCO
    case 0xFF78: // CBD
        return true;
    default:
        return false;
    }
}

std::string hex_marker(std::uint16_t marker)
{
    char text[8];
    std::snprintf(text, sizeof text, "%04X", marker);
    return text;
}

// Reads one marker segment at the reader's position, all of it before end: its marker
// and, for markers wanted, its body. SOT and SOD end a header, and the segment of a
// marker the library does not know is not read: both come back with their marker alone.
bool read_segment(HeaderReader& in, std::uint64_t end, std::uint16_t& marker, std::vector<std::uint8_t>& body,
                  bool wanted(std::uint16_t))
{
    std::uint16_t length = 0;
    body.clear();
    if (in.position() + 2 > end || !in.number(marker) || (marker >> 8) != 0xFF)
        return false;
    if (marker == 0xFF93 || marker == 0xFF90 || !known_marker(marker))
        return true;
    if (in.position() + 2 > end || !in.number(length) || length < 2 || in.position() + length - 2u > end)
        return false;
    if (!wanted(marker))
        return in.seek(in.position() + length - 2u);
    body.resize(length - 2u);
    return in.bytes(body.data(), body.size());
}

bool is_style(std::uint16_t marker)
{
    return marker == 0xFF52 || marker == 0xFF53;
}

// The codestream's SIZ body into the picture header.
bool read_siz(const std::vector<std::uint8_t>& b, PictureHeader& h, const J2kPictureLimit& limit, std::string& error)
{
    auto u32 = [&](std::size_t at) {
        return std::uint32_t(b[at]) << 24 | std::uint32_t(b[at + 1]) << 16 | std::uint32_t(b[at + 2]) << 8 | b[at + 3];
    };
    if (b.size() < 36) {
        error = "Damaged picture header";
        return false;
    }
    h.x1 = u32(2), h.y1 = u32(6), h.x0 = u32(10), h.y0 = u32(14);
    h.tile_w = u32(18), h.tile_h = u32(22), h.tile_x0 = u32(26), h.tile_y0 = u32(30);
    const int components = b[34] << 8 | b[35];
    if (h.x1 <= h.x0 || h.y1 <= h.y0 || h.tile_w == 0 || h.tile_h == 0 || h.tile_x0 > h.x0 || h.tile_y0 > h.y0
        || std::uint64_t(h.tile_x0) + h.tile_w <= h.x0 || std::uint64_t(h.tile_y0) + h.tile_h <= h.y0) {
        error = "Damaged picture header";
        return false;
    }
    const std::uint64_t w = h.x1 - h.x0, hh = h.y1 - h.y0;
    if (w > limit.max_side || hh > limit.max_side || w * hh > limit.max_pixels) {
        error = "Picture too large: " + std::to_string(w) + " x " + std::to_string(hh) + " pixels (at most "
            + std::to_string(limit.max_side) + " a side and " + std::to_string(limit.max_pixels) + " in all)";
        return false;
    }
    if (components < 1 || components > max_components) {
        error = "Pictures of " + std::to_string(components) + " components are not supported";
        return false;
    }
    if (b.size() != 36 + 3u * static_cast<unsigned>(components)) {
        error = "Damaged picture header";
        return false;
    }
    h.components = components;
    for (int c = 0; c < components; ++c) {
        h.dx[c] = b[37 + 3 * c];
        h.dy[c] = b[38 + 3 * c];
        if (h.dx[c] == 0 || h.dy[c] == 0) {
            error = "Damaged picture header";
            return false;
        }
    }
    h.tiles_across = ceil_div(h.x1 - h.tile_x0, h.tile_w);
    h.tiles_down = ceil_div(h.y1 - h.tile_y0, h.tile_h);
    const std::uint64_t tiles = h.tiles_across * h.tiles_down;
    if (tiles > max_tiles) {
        error = "Too many tiles: " + std::to_string(tiles) + " (at most " + std::to_string(max_tiles) + ")";
        return false;
    }
    return true;
}

// Checks a codestream's main header and tile-part headers against the limits, reading
// no further than the headers. The codestream runs to end, the end of the file: the library
// reads it so, also in a JP2 file past the end of its box. Empty when it passes, else the
// reason.
std::string check_codestream(HeaderReader& in, std::uint64_t start, std::uint64_t end, const J2kPictureLimit& limit)
{
    std::string error;
    const std::string damaged = "Damaged codestream header";
    const std::string damaged_part = "Damaged tile-part header";
    const std::string cut = "Cut codestream";
    std::uint16_t marker = 0;
    std::vector<std::uint8_t> body;
    if (!in.seek(start) || start + 2 > end || !in.number(marker) || marker != 0xFF4F)
        return damaged;
    // SIZ comes right after SOC.
    if (!read_segment(in, end, marker, body, [](std::uint16_t m) { return m == 0xFF51; }) || marker != 0xFF51)
        return damaged;
    PictureHeader h;
    if (!read_siz(body, h, limit, error))
        return error;

    // The main header, up to the first tile-part.
    Style main;
    std::uint64_t transform_bytes = 0;
    for (;;) {
        const std::uint64_t at = in.position();
        if (!read_segment(in, end, marker, body, is_style))
            return damaged;
        if (marker == 0xFF90)
            break;
        if (marker == 0xFF93)
            return damaged;
        if (!known_marker(marker))
            return "Unexpected marker " + hex_marker(marker) + " in the codestream header";
        if (is_style(marker) && !read_style(marker, body, h.components, main, error))
            return error;
        if (marker == 0xFF74 && (transform_bytes += in.position() - at) > max_main_transform_bytes)
            return "Too large component transform segments: more than " + std::to_string(max_main_transform_bytes)
                + " bytes in the codestream header";
    }
    if (!main.has_cod)
        return "Damaged codestream header: no coding style";

    // Each tile-part's header may set its tile's style afresh. A tile-part holds its header
    // within its length (Psot), and the next one starts where it ends, so the walk reads
    // each byte once. It ends at the end-of-codestream marker, at a tile-part that runs to
    // the end (Psot 0), or at the end of the data where only that marker is missing; data
    // that ends anywhere else is cut, and the library would decode the tiles it has.
    const std::uint64_t tiles = h.tiles_across * h.tiles_down;
    std::vector<Style> own(tiles); // what each tile's headers set; nothing is the main style
    // Each tile's tile-parts, those found and the most any of them says the tile has (0:
    // not said).
    std::vector<std::uint32_t> found(tiles), said(tiles);
    std::uint32_t parts = 0;
    for (;;) {
        const std::uint64_t sot = in.position() - 2;
        std::uint16_t length = 0, tile = 0;
        std::uint32_t part_length = 0;
        std::uint8_t part = 0, part_count = 0;
        if (sot + 12 > end || !in.number(length) || !in.number(tile) || !in.number(part_length) || !in.number(part)
            || !in.number(part_count))
            return cut;
        if (length != 10 || tile >= tiles)
            return damaged_part;
        if (++parts > max_tile_parts)
            return "Too many tile-parts: more than " + std::to_string(max_tile_parts);
        ++found[tile];
        said[tile] = std::max<std::uint32_t>(said[tile], part_count);
        const std::uint64_t part_end = part_length == 0 ? end : sot + part_length;
        if (part_end > end)
            return cut;
        for (;;) {
            if (!read_segment(in, part_end, marker, body, is_style))
                return part_length == 0 ? cut : damaged_part;
            if (marker == 0xFF93)
                break;
            if (marker == 0xFF90)
                return damaged_part;
            if (!known_marker(marker))
                return "Unexpected marker " + hex_marker(marker) + " in a tile-part header";
            if (is_style(marker) && !read_style(marker, body, h.components, own[tile], error))
                return error;
        }
        if (end - part_end < 2)
            break;
        if (!in.seek(part_end) || !in.number(marker))
            return cut;
        if (marker == 0xFFD9)
            break;
        if (marker != 0xFF90)
            return damaged_part;
    }

    // The library decodes a tile without its tile-parts black, or without the later ones
    // at a lower quality, whether the data ended early or a tile-part that runs to the end
    // (Psot 0) took the rest in.
    for (std::uint64_t t = 0; t < tiles; ++t)
        if (found[t] == 0 || found[t] < said[t])
            return cut + ": tile " + std::to_string(t)
                + (found[t] == 0 ? " has no tile-part"
                                 : " has " + std::to_string(found[t]) + " of its " + std::to_string(said[t]) + " tile-parts");

    TileCost cost;
    for (std::uint64_t t = 0; t < tiles; ++t) {
        const TileCost tile = tile_cost(h, t, main, own[t]);
        cost.packets += tile.packets;
        cost.code_blocks += tile.code_blocks;
        if (cost.packets > max_packets)
            return "Too many packets: more than " + std::to_string(max_packets) + " (quality layers x precincts)";
        if (cost.code_blocks > max_code_blocks)
            return "Too many code-blocks: more than " + std::to_string(max_code_blocks);
    }
    return {};
}

// A JP2 colour box.
struct ColourBox {
    bool present = false;
    std::uint8_t method = 0; // 1: an enumerated colour space; 2 and 3: an ICC profile
    std::uint32_t enumerated = 0;
    std::uint64_t profile = 0, profile_size = 0; // where the profile lies in the file
};

// A four-letter signature as a number.
constexpr std::uint32_t signature(const char (&text)[5])
{
    return std::uint32_t(std::uint8_t(text[0])) << 24 | std::uint32_t(std::uint8_t(text[1])) << 16
        | std::uint32_t(std::uint8_t(text[2])) << 8 | std::uint8_t(text[3]);
}

// An ICC profile inside the file, its numbers read at offsets from its start.
class IccProfile {
public:
    IccProfile(HeaderReader& in, std::uint64_t at, std::uint64_t size) : in_(in), at_(at), size_(size) {}

    std::uint64_t size() const { return size_; }

    template <typename T>
    bool number(std::uint64_t offset, T& value)
    {
        return offset + sizeof(T) <= size_ && in_.seek(at_ + offset) && in_.number(value);
    }
    bool bytes(std::uint64_t offset, void* out, std::size_t count)
    {
        return offset + count <= size_ && in_.seek(at_ + offset) && in_.bytes(out, count);
    }
    bool fixed(std::uint64_t offset, double& value) // s15Fixed16
    {
        std::uint32_t raw = 0;
        if (!number(offset, raw))
            return false;
        value = static_cast<std::int32_t>(raw) / 65536.0;
        return true;
    }

    // Reads the tag directory in one pass, keeping the tags the check reads (the first of
    // each). False when it does not fit the profile.
    bool read_directory()
    {
        std::uint32_t count = 0;
        if (!number(128, count) || 132 + 12 * std::uint64_t(count) > size_ || !in_.seek(at_ + 132))
            return false;
        for (std::uint32_t i = 0; i < count; ++i) {
            Tag tag;
            if (!in_.number(tag.signature) || !in_.number(tag.offset) || !in_.number(tag.size))
                return false;
            static constexpr std::uint32_t wanted[] = {signature("rXYZ"), signature("gXYZ"), signature("bXYZ"),
                                                       signature("rTRC"), signature("gTRC"), signature("bTRC"),
                                                       signature("kTRC")};
            if (std::find(std::begin(wanted), std::end(wanted), tag.signature) != std::end(wanted) && !find(tag.signature))
                tags_.push_back(tag);
        }
        return true;
    }

    // Where a tag's data lies in the profile; false when the profile has no such tag or
    // its data lies outside.
    bool tag(std::uint32_t signature, std::uint64_t& offset, std::uint64_t& size) const
    {
        const Tag* tag = find(signature);
        if (!tag || std::uint64_t(tag->offset) + tag->size > size_)
            return false;
        offset = tag->offset;
        size = tag->size;
        return true;
    }

private:
    struct Tag {
        std::uint32_t signature = 0, offset = 0, size = 0;
    };
    const Tag* find(std::uint32_t signature) const
    {
        for (const Tag& tag : tags_)
            if (tag.signature == signature)
                return &tag;
        return nullptr;
    }

    HeaderReader& in_;
    std::uint64_t at_, size_;
    std::vector<Tag> tags_;
};

// Profiles sample their tone curves at 256 to 4096 points; sRGB's own take 1024.
constexpr std::uint32_t max_curve_points = 4096;

// A tone curve of a profile: a sample's linear value, both 0..1.
struct ToneCurve {
    int function = -1;          // the parametric function, or -1 for a sampled curve
    double p[7] = {1.0};        // its parameters: g, a, b, c, d, e, f
    std::vector<double> table;  // sampled: none is the identity, one a gamma

    double operator()(double x) const
    {
        double y = x;
        if (function < 0) {
            if (table.size() == 1) {
                y = std::pow(x, table[0]);
            } else if (table.size() > 1) {
                const double at = x * static_cast<double>(table.size() - 1);
                const std::size_t i = std::min(static_cast<std::size_t>(at), table.size() - 2);
                y = table[i] + (table[i + 1] - table[i]) * (at - static_cast<double>(i));
            }
        } else {
            const double g = p[0], a = p[1], b = p[2], c = p[3], d = p[4], e = p[5], f = p[6];
            const double base = a * x + b;
            auto power = [&] { return base > 0 ? std::pow(base, g) : 0.0; };
            switch (function) {
            case 0: y = std::pow(x, g); break;
            case 1: y = base >= 0 ? power() : 0.0; break;
            case 2: y = base >= 0 ? power() + c : c; break;
            case 3: y = x >= d ? power() : c * x; break;
            default: y = x >= d ? power() + e : c * x + f; break;
            }
        }
        return std::clamp(y, 0.0, 1.0);
    }
};

// Reads a tone curve tag. False when the profile has none there; too_long also where its
// table has more than max_curve_points.
bool read_curve(IccProfile& icc, std::uint32_t tag, ToneCurve& curve, bool& too_long)
{
    std::uint64_t at = 0, size = 0;
    std::uint32_t type = 0;
    if (!icc.tag(tag, at, size) || size < 12 || !icc.number(at, type))
        return false;
    if (type == signature("curv")) {
        std::uint32_t count = 0;
        if (!icc.number(at + 8, count) || 12 + 2 * std::uint64_t(count) > size)
            return false;
        if (count > max_curve_points) {
            too_long = true;
            return false;
        }
        std::vector<std::uint8_t> raw(2 * std::size_t(count));
        if (!icc.bytes(at + 12, raw.data(), raw.size()))
            return false;
        curve.table.resize(count);
        for (std::uint32_t i = 0; i < count; ++i) {
            const unsigned v = unsigned(raw[2 * i]) << 8 | raw[2 * i + 1];
            curve.table[i] = count == 1 ? v / 256.0 : v / 65535.0; // one entry is a gamma (u8Fixed8)
        }
        return true;
    }
    static constexpr int parameters[] = {1, 3, 4, 5, 7};
    std::uint16_t function = 0;
    if (type != signature("para") || !icc.number(at + 8, function) || function > 4
        || 12 + 4 * std::uint64_t(parameters[function]) > size)
        return false;
    curve.function = function;
    for (int i = 0; i < parameters[function]; ++i)
        if (!icc.fixed(at + 12 + 4 * i, curve.p[i]))
            return false;
    return true;
}

bool read_xyz(IccProfile& icc, std::uint32_t tag, double xyz[3])
{
    std::uint64_t at = 0, size = 0;
    std::uint32_t type = 0;
    return icc.tag(tag, at, size) && size >= 20 && icc.number(at, type) && type == signature("XYZ ")
        && icc.fixed(at + 8, xyz[0]) && icc.fixed(at + 12, xyz[1]) && icc.fixed(at + 16, xyz[2]);
}

// A linear value in sRGB's tone curve.
double srgb_encoded(double y)
{
    y = std::clamp(y, 0.0, 1.0);
    return y <= 0.0031308 ? y * 12.92 : 1.055 * std::pow(y, 1 / 2.4) - 0.055;
}

// sRGB's primaries in the profiles' connection space (XYZ under D50): a column each.
constexpr double srgb_primaries[3][3] = {
    {0.436066, 0.385147, 0.143066}, {0.222488, 0.716873, 0.060608}, {0.013916, 0.097076, 0.714096}};

// The decoder shows samples as sRGB: a profile is taken where that is within rounding
// of what it says, the largest difference on the 0..255 scale.
constexpr double max_profile_error = 2.0;

// The larger difference; one that is not a number is the largest.
double worse(double worst, double off)
{
    return std::isnan(off) ? 255.0 : std::max(worst, off);
}

// How far off, on the 0..255 scale, sRGB shows the colours of an RGB profile of
// primaries P and tone curves trc: the largest difference over ramps of each primary and
// of grey, and a cube of colours.
double rgb_profile_error(const double primaries[3][3], const ToneCurve trc[3])
{
    // sRGB's primaries inverted, then times the profile's: the profile's linear values as sRGB's.
    const auto& s = srgb_primaries;
    const double det = s[0][0] * (s[1][1] * s[2][2] - s[1][2] * s[2][1]) - s[0][1] * (s[1][0] * s[2][2] - s[1][2] * s[2][0])
        + s[0][2] * (s[1][0] * s[2][1] - s[1][1] * s[2][0]);
    double inverse[3][3];
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) {
            const int r1 = (c + 1) % 3, r2 = (c + 2) % 3, c1 = (r + 1) % 3, c2 = (r + 2) % 3;
            inverse[r][c] = (s[r1][c1] * s[r2][c2] - s[r1][c2] * s[r2][c1]) / det;
        }
    double to_srgb[3][3] = {};
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            for (int k = 0; k < 3; ++k)
                to_srgb[r][c] += inverse[r][k] * primaries[k][c];

    double worst = 0;
    auto visit = [&](int r, int g, int b) {
        const int rgb[3] = {r, g, b};
        double linear[3];
        for (int i = 0; i < 3; ++i)
            linear[i] = trc[i](rgb[i] / 255.0);
        for (int i = 0; i < 3; ++i) {
            const double shown =
                255 * srgb_encoded(to_srgb[i][0] * linear[0] + to_srgb[i][1] * linear[1] + to_srgb[i][2] * linear[2]);
            worst = worse(worst, std::abs(shown - rgb[i]));
        }
    };
    for (int v = 0; v < 256; ++v) {
        visit(v, 0, 0);
        visit(0, v, 0);
        visit(0, 0, v);
        visit(v, v, v);
    }
    for (int r = 0; r < 256; r += 51)
        for (int g = 0; g < 256; g += 51)
            for (int b = 0; b < 256; b += 51)
                visit(r, g, b);
    return worst;
}

// How far off, on the 0..255 scale, sRGB's grey shows a grey profile's tone curve.
double grey_profile_error(const ToneCurve& trc)
{
    double worst = 0;
    for (int v = 0; v < 256; ++v)
        worst = worse(worst, std::abs(255 * srgb_encoded(trc(v / 255.0)) - v));
    return worst;
}

std::string off_by(double error)
{
    return " (off by up to " + std::to_string(static_cast<int>(std::lround(std::min(error, 255.0)))) + " of 255)";
}

// Whether an ICC profile is plainly sRGB or sRGB's grey, which the decoder shows right.
// Empty when it is, else the reason.
std::string check_profile(HeaderReader& in, const ColourBox& box)
{
    const std::string damaged = "Damaged colour profile";
    IccProfile icc(in, box.profile, box.profile_size);
    std::uint32_t space = 0, connection = 0, magic = 0;
    if (icc.size() < 132 || !icc.number(16, space) || !icc.number(20, connection) || !icc.number(36, magic)
        || magic != signature("acsp") || !icc.read_directory())
        return damaged;
    bool too_long = false;
    const std::string long_curve = "Colour profile tone curve of more than " + std::to_string(max_curve_points)
        + " points is not supported";
    if (space == signature("GRAY")) {
        ToneCurve grey;
        if (connection != signature("XYZ ") || !read_curve(icc, signature("kTRC"), grey, too_long))
            return too_long ? long_curve : "Grey colour profile other than sRGB's is not supported";
        const double error = grey_profile_error(grey);
        if (!(error <= max_profile_error))
            return "Grey colour profile other than sRGB's is not supported" + off_by(error);
        return {};
    }
    if (space == signature("RGB ")) {
        const std::string other = "RGB colour profile other than sRGB is not supported";
        double columns[3][3];
        ToneCurve trc[3];
        const std::uint32_t colorants[3] = {signature("rXYZ"), signature("gXYZ"), signature("bXYZ")};
        const std::uint32_t curves[3] = {signature("rTRC"), signature("gTRC"), signature("bTRC")};
        if (connection != signature("XYZ "))
            return other;
        for (int i = 0; i < 3; ++i)
            if (!read_xyz(icc, colorants[i], columns[i]) || !read_curve(icc, curves[i], trc[i], too_long))
                return too_long ? long_curve : other;
        double primaries[3][3];
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c)
                primaries[r][c] = columns[c][r];
        const double error = rgb_profile_error(primaries, trc);
        if (!(error <= max_profile_error))
            return other + off_by(error);
        return {};
    }
    // Another colour space (CMYK, Lab, YCbCr ...), by its signature.
    std::string name;
    for (int shift = 24; shift >= 0; shift -= 8) {
        const char c = static_cast<char>(space >> shift);
        name += c >= 0x20 && c <= 0x7E ? c : '?';
    }
    while (!name.empty() && name.back() == ' ')
        name.pop_back();
    return "Colour profile for " + name + " is not supported";
}

// Whether the decoder shows a JP2 file's colours right: it shows samples as sRGB, grey or
// (turned into RGB) sYCC. Empty when it does, else the reason.
std::string check_colour(HeaderReader& in, const ColourBox& box)
{
    if (!box.present)
        return {};
    if (box.method == 1) {
        if (box.enumerated != colour_srgb && box.enumerated != colour_grey && box.enumerated != colour_sycc)
            return "Colour space " + std::to_string(box.enumerated) + " is not supported";
        return {};
    }
    if (box.method == 2 || box.method == 3)
        return check_profile(in, box);
    return "Colour box method " + std::to_string(box.method) + " is not supported";
}

// One box's header at the reader's position, in a box or file that ends at end: its type,
// where its content starts and where it ends (a length of 0 runs to end). False when it
// does not fit.
bool read_box(HeaderReader& in, std::uint64_t end, std::uint32_t& type, std::uint64_t& content, std::uint64_t& box_end)
{
    const std::uint64_t at = in.position();
    std::uint32_t size32 = 0;
    if (!in.number(size32) || !in.number(type))
        return false;
    std::uint64_t size = size32;
    if (size32 == 1 && !in.number(size))
        return false;
    if (size32 == 0)
        size = end - at;
    content = in.position();
    if (size < content - at || size > end - at)
        return false;
    box_end = at + size;
    return true;
}

bool read_colour_box(HeaderReader& in, std::uint64_t content, std::uint64_t box_end, ColourBox& box)
{
    std::uint8_t precedence = 0, approximation = 0;
    if (box_end < content + 3 || !in.number(box.method) || !in.number(precedence) || !in.number(approximation))
        return false;
    if (box.method == 1 && (box_end < content + 7 || !in.number(box.enumerated)))
        return false;
    box.profile = content + 3;
    box.profile_size = box_end - box.profile;
    box.present = true;
    return true;
}

// A palette box at the reader's content: each of its columns becomes a component of the
// decoded picture, a full plane each, so it takes no more columns than a picture takes
// components. Empty when it passes, else the reason.
std::string check_palette(HeaderReader& in, std::uint64_t box_end)
{
    std::uint16_t entries = 0;
    std::uint8_t columns = 0;
    if (box_end < in.position() + 3 || !in.number(entries) || !in.number(columns))
        return "Damaged JP2 file";
    if (columns > max_components)
        return "Palettes of " + std::to_string(columns) + " columns are not supported";
    return {};
}

// Where a JP2 file's codestream starts, its boxes read as the library reads them: the
// top-level boxes in turn up to the first "jp2c", whose content starts the codestream (the
// library reads on from there to the end of the file, past the box's end), and the boxes
// inside each "jp2h", where a "jp2c" is none. The picture's colour box is the library's:
// the first of an enumerated space or a profile (method 1 or 2) inside a "jp2h" or, once a
// "jp2h" is read, at the top level. Boxes of other methods before it, which the library
// passes over, are checked too. Every palette box the library reads is checked: those
// inside a "jp2h" and, once one is read, those at the top level. Empty when found and
// each box checked passes, else the reason.
std::string find_jp2_codestream(HeaderReader& in, std::uint64_t& codestream, ColourBox& colour)
{
    const std::string damaged = "Damaged JP2 file";
    int boxes = 0;
    bool header_read = false;
    std::uint32_t type = 0;
    std::uint64_t content = 0, box_end = 0;
    auto next_box = [&](std::uint64_t at, std::uint64_t end) -> std::string {
        if (++boxes > max_boxes)
            return "Too many boxes in the JP2 file";
        if (!in.seek(at) || !read_box(in, end, type, content, box_end))
            return damaged;
        return {};
    };
    // A colour box the library reads: only the first it uses counts.
    auto read_colour = [&]() -> std::string {
        ColourBox box;
        if (colour.present)
            return {};
        if (!read_colour_box(in, content, box_end, box))
            return damaged;
        if (box.method != 1 && box.method != 2)
            return check_colour(in, box);
        colour = box;
        return {};
    };
    for (std::uint64_t at = 0; at < in.length(); at = box_end) {
        std::string error = next_box(at, in.length());
        if (!error.empty())
            return error;
        if (type == signature("jp2c")) {
            codestream = content;
            return {};
        }
        if (type == signature("jp2h")) {
            const std::uint64_t header_end = box_end;
            for (std::uint64_t inner = content; inner < header_end; inner = box_end) {
                error = next_box(inner, header_end);
                if (error.empty() && type == signature("colr"))
                    error = read_colour();
                else if (error.empty() && type == signature("pclr"))
                    error = check_palette(in, box_end);
                if (!error.empty())
                    return error;
            }
            box_end = header_end;
            header_read = true;
        } else if (type == signature("colr") && header_read) {
            error = read_colour();
            if (!error.empty())
                return error;
        } else if (type == signature("pclr") && header_read) {
            error = check_palette(in, box_end);
            if (!error.empty())
                return error;
        }
    }
    return damaged;
}

// A sample on the 0..255 scale, unrounded; chroma is centred on 0.
double scaled(OPJ_INT32 sample, const opj_image_comp_t& c, bool chroma)
{
    const std::int64_t top = (std::int64_t(1) << c.prec) - 1;
    double v = static_cast<double>(unsigned_sample(sample, c));
    if (chroma)
        v -= static_cast<double>(std::int64_t(1) << (c.prec - 1));
    return v * 255.0 / static_cast<double>(top);
}

std::uint32_t to_channel(double v)
{
    return static_cast<std::uint32_t>(std::clamp(v + 0.5, 0.0, 255.0));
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

struct J2kLibraryDecoder::Impl {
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
    bool sycc = false;
    std::string error;
};

J2kLibraryDecoder::J2kLibraryDecoder() : impl_(std::make_unique<Impl>()) {}

J2kLibraryDecoder::~J2kLibraryDecoder() = default;

bool J2kLibraryDecoder::open(const J2kStream& source, const J2kPictureLimit& limit)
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

    // The header is checked here before the library reads it.
    HeaderReader header(source);
    std::uint64_t codestream = 0;
    if (format == J2kFormat::Jp2) {
        ColourBox colour;
        d.error = find_jp2_codestream(header, codestream, colour);
        if (d.error.empty())
            d.error = check_colour(header, colour);
        if (!d.error.empty())
            return false;
        d.sycc = colour.present && colour.method == 1 && colour.enumerated == colour_sycc;
    }
    d.error = check_codestream(header, codestream, source.length, limit);
    if (!d.error.empty())
        return false;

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
    if (d.sycc && d.image->numcomps < 3) {
        d.error = "An sYCC picture needs 3 components, not " + std::to_string(d.image->numcomps);
        return false;
    }
    return true;
}

int J2kLibraryDecoder::width() const
{
    const opj_image_t* image = impl_->image;
    return image ? static_cast<int>(std::min<OPJ_UINT32>(image->x1 - image->x0, 0x7FFFFFFF)) : 0;
}

int J2kLibraryDecoder::height() const
{
    const opj_image_t* image = impl_->image;
    return image ? static_cast<int>(std::min<OPJ_UINT32>(image->y1 - image->y0, 0x7FFFFFFF)) : 0;
}

int J2kLibraryDecoder::components() const
{
    return impl_->image ? static_cast<int>(impl_->image->numcomps) : 0;
}

bool J2kLibraryDecoder::decode(std::uint32_t* pixels, std::size_t pitch)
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
    // sYCC to sRGB: full-range luma, chroma centred on half the range.
    auto sycc_pixel = [&](int x, int y, std::uint32_t& r, std::uint32_t& g, std::uint32_t& b) {
        auto value = [&](int i, bool chroma) {
            const opj_image_comp_t& comp = d.image->comps[i];
            const std::size_t cx = static_cast<std::size_t>(std::int64_t(x) * comp.w / w);
            const std::size_t cy = static_cast<std::size_t>(std::int64_t(y) * comp.h / h);
            return scaled(comp.data[cy * comp.w + cx], comp, chroma);
        };
        const double luma = value(0, false), cb = value(1, true), cr = value(2, true);
        r = to_channel(luma + 1.402 * cr);
        g = to_channel(luma - 0.344136 * cb - 0.714136 * cr);
        b = to_channel(luma + 1.772 * cb);
    };
    for (int y = 0; y < h; ++y) {
        std::uint32_t* row = pixels + static_cast<std::size_t>(y) * pitch;
        for (int x = 0; x < w; ++x) {
            std::uint32_t r, g, b, a = 0xFF;
            if (d.sycc) {
                sycc_pixel(x, y, r, g, b);
                if (n == 4)
                    a = sample(3, x, y);
            } else if (n <= 2) {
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

const std::string& J2kLibraryDecoder::error() const
{
    return impl_->error;
}

} // namespace platform
