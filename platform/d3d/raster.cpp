/*
 * Rasterizes pre-transformed vertices into a 16-bit 5-6-5 or 32-bit colour target described by a
 * Context: filled triangles, lines, and solid rectangles. draw_triangle snaps vertices to 1/256
 * pixel and finds one span per row from three integer edge functions under a top-left fill rule.
 * It hands each span to draw_span, which interpolates texture coordinates and colours exactly with
 * quotient-and-remainder steppers (Dda) rather than floating point. Spans are worked in chunks of
 * up to kChunk pixels: texels come from a sampler picked once per triangle by filter, format and
 * whether v stays constant along rows, are modulated by the diffuse colour, and are written by a
 * blend loop picked by blend_kind. draw_triangle and draw_line write c.filter before picking a
 * sampler, and the Context's fault flags (noise, ignored blend factors, texel shift) alter
 * blending and texture coordinates. Interpolation is linear in screen space; sz and rhw are only
 * checked for being finite.
 */
#include "platform/d3d/raster.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace platform::d3d::raster {

namespace {

// A 128-bit signed integer: Plane::at sums products of 64-bit edge values and 64-bit attribute
// values, and Dda divides such sums, which can exceed 64 bits.
__extension__ typedef __int128 Wide;

// Screen positions are fixed point with 8 fractional bits, so kOne is one pixel as 256 units; a
// vertex at x 10.3 becomes 2637.
constexpr int kSubBits = 8;
constexpr std::int64_t kOne = 1 << kSubBits;
// Coordinates beyond this bound would overflow the edge arithmetic; such primitives draw
// nothing.
constexpr double kMaxCoord = 1 << 20;
constexpr int kFrac = 16;                 // fractional bits of texel coordinates
// Half a texel in the 16-bit fraction, 32768. Bilinear sampling subtracts it, so that the integer
// part names the left or upper texel of a pair and the fraction gives its neighbour's weight.
constexpr std::int64_t kHalfTexel = 1 << (kFrac - 1);
// kChunk also sizes the stack buffer in draw_span and bounds the texel columns that sample_row
// caches.
constexpr int kChunk = 256;               // pixels shaded at a time

// True only when position, depth, rhw and texture coordinates are all finite and both screen
// coordinates lie strictly within ±2^20 pixels; colour is not checked. Every drawing entry point
// returns without drawing on false.
bool finite_vertex(const TLVertex& v)
{
    return std::isfinite(v.sx) && std::isfinite(v.sy) && std::isfinite(v.sz) && std::isfinite(v.rhw)
        && std::isfinite(v.tu) && std::isfinite(v.tv) && std::fabs(v.sx) < kMaxCoord && std::fabs(v.sy) < kMaxCoord;
}

// Extracts the 8-bit channel at a bit shift: 24 is alpha, 16 red, 8 green and 0 blue, as the rest
// of the file uses them.
inline std::uint32_t channel(std::uint32_t argb, int shift) { return (argb >> shift) & 0xFF; }

// a × b / 255, rounded to nearest, for a and b in 0..255.
inline std::uint32_t mul255(std::uint32_t a, std::uint32_t b)
{
    // Adding 128 and then x >> 8 turns the shift by 8 into a rounded division by 255. For 255 ×
    // 255, x is 65153 and x >> 8 is 254, so (65153 + 254) >> 8 is 255; for 128 × 255 the result is
    // 128.
    std::uint32_t x = a * b + 128;
    return (x + (x >> 8)) >> 8;
}

// x / 255 rounded down, in each 16-bit lane of x, for lanes up to 65534.
inline std::uint32_t div255_lanes(std::uint32_t x) { return ((x + 0x00010001u + ((x >> 8) & 0x00FF00FFu)) >> 8) & 0x00FF00FFu; }

// A 5-bit 31 gives v 248 and v >> 5 of 7, so 255; a 5-bit 16 gives 128 | 4 = 132. A 6-bit value
// repeats its top two bits, so 0 and the largest value always map to 0 and 255.
inline std::uint32_t widen(std::uint32_t value, int bits) // top bits repeated into the low ones
{
    std::uint32_t v = value << (8 - bits);
    return v | (v >> bits);
}

inline std::uint32_t expand565(std::uint32_t p)
{
    // Bits 11 to 15 are red, 5 to 10 green and 0 to 4 blue. Each is widened to eight bits, and
    // alpha is set to 255 because a 5-6-5 pixel holds none.
    return 0xFF000000u | widen((p >> 11) & 0x1F, 5) << 16 | widen((p >> 5) & 0x3F, 6) << 8 | widen(p & 0x1F, 5);
}

inline std::uint32_t pack565(std::uint32_t argb)
{
    // Keeps the top five bits of red and blue and six of green, and drops alpha. Since widening
    // repeats only the top bits, expand565 followed by pack565 returns the original 16-bit value.
    return (argb >> 8 & 0xF800) | (argb >> 5 & 0x07E0) | (argb >> 3 & 0x001F);
}

// A texture coordinate in texels with kFrac fractional bits, rounded down, bounded so that
// texel indices fit an int.
std::int64_t texel_fixed(float t, int size)
{
    // The clamp to ±2^30 texels keeps the scaled value within 64 bits and the later texel index
    // (after >> kFrac) within int. floor rounds toward minus infinity: t 0.5 on a 64-texel axis
    // gives 2097152, and a slightly negative t gives texel -1.
    double v = std::clamp(static_cast<double>(t) * size, -1073741824.0, 1073741824.0);
    return static_cast<std::int64_t>(std::floor(v * (1 << kFrac)));
}

// Rounds a screen coordinate to the nearest 1/256 pixel under the current rounding mode (ties to
// even by default); 10.3 gives 2636.8, snapped to 2637.
std::int64_t snap(float v) { return static_cast<std::int64_t>(std::nearbyint(static_cast<double>(v) * kOne)); }

// Twice the signed area of triangle a, b, p: zero when p lies on the line through a and b, of one
// sign on each side. draw_triangle uses it for the triangle's area and for each pixel's edge
// values; with coordinates below 2^28 units the products fit 64 bits.
std::int64_t orient(std::int64_t ax, std::int64_t ay, std::int64_t bx, std::int64_t by, std::int64_t px, std::int64_t py)
{
    return (bx - ax) * (py - ay) - (by - ay) * (px - ax);
}

// Mixes each of the four channels as l0·c0 + l1·c1, rounded to nearest and clamped to 0..255;
// draw_line passes weights that sum to 1. Equal colours return unchanged, without any rounding.
std::uint32_t lerp_color(std::uint32_t c0, std::uint32_t c1, double l0, double l1)
{
    if (c0 == c1) return c0;
    std::uint32_t out = 0;
    for (int shift = 0; shift < 32; shift += 8) {
        double v = l0 * channel(c0, shift) + l1 * channel(c1, shift);
        auto c = static_cast<std::uint32_t>(std::clamp(std::floor(v + 0.5), 0.0, 255.0));
        out |= c << shift;
    }
    return out;
}

// Returns the factor for the channel at shift on a 0..255 scale, where 255 stands for one.
// blend_span asks only for shifts 0, 8 and 16. A value outside the listed enumerators gives 0.
std::uint32_t factor(Blend blend, std::uint32_t src, std::uint32_t dest, int shift)
{
    std::uint32_t sa = channel(src, 24);
    switch (blend) {
    case Blend::Zero: return 0;
    case Blend::One: return 255;
    case Blend::SrcColor: return shift == 24 ? sa : channel(src, shift);
    case Blend::InvSrcColor: return 255 - (shift == 24 ? sa : channel(src, shift));
    case Blend::SrcAlpha: return sa;
    case Blend::InvSrcAlpha: return 255 - sa;
    case Blend::DestColor: return channel(dest, shift);
    case Blend::InvDestColor: return 255 - channel(dest, shift);
    }
    return 0;
}

// Moves each of three channels (given by shift and width) one step up or down, clamped.
std::uint32_t add_noise(std::uint32_t pixel, bool up, int s0, int w0, int s1, int w1, int s2, int w2)
{
    // A 5-bit channel at 31 moved up stays 31, and one at 0 moved down stays 0. The result holds
    // only the three named channels, so bits outside them are dropped.
    std::uint32_t out = 0;
    for (auto [shift, bits] : {std::pair{s0, w0}, std::pair{s1, w1}, std::pair{s2, w2}}) {
        int max = (1 << bits) - 1;
        int c = static_cast<int>(pixel >> shift) & max;
        c = std::clamp(c + (up ? 1 : -1), 0, max);
        out |= static_cast<std::uint32_t>(c) << shift;
    }
    return out;
}

// ---------------------------------------------------------------------------------------
// Exact interpolation: the value N / den of a plane, kept as a quotient rounded down and a
// remainder in [0, den), stepped one pixel at a time.

struct Dda {
    // q is the value rounded down and r the remainder, so the exact value is q + r / den; dq and
    // dr split the per-pixel change in the same way. den must be positive. start and slope both
    // keep r and dr in [0, den), which step relies on to need only one carry.
    std::int64_t q = 0, r = 0, dq = 0, dr = 0, den = 1;

    // Adding dr below den to r below den stays below 2·den, so one subtraction restores the range.
    // With den 3, a start of 7/3 (q 2, r 1) and a slope of 5/3 (dq 1, dr 2), one step gives q 3
    // and r 3, carried to q 4 and r 0, which is 12/3.
    void step()
    {
        q += dq;
        r += dr;
        if (r >= den) {
            ++q;
            r -= den;
        }
    }
    // Sets the value at a span's first pixel to n / den rounded toward minus infinity. C++
    // division truncates toward zero, so a negative remainder is moved up by den: -7 / 3 gives q
    // -2 and r -1, corrected to q -3 and r 2.
    void start(Wide n)
    {
        if (n == static_cast<std::int64_t>(n)) { // the common case: a plain division
            const auto n64 = static_cast<std::int64_t>(n);
            q = n64 / den;
            r = n64 - q * den;
        } else {
            // The 128-bit division handles numerators beyond 64 bits; the quotient is then
            // narrowed to 64 bits.
            q = static_cast<std::int64_t>(n / den);
            r = static_cast<std::int64_t>(n - Wide(q) * den);
        }
        if (r < 0) {
            --q;
            r += den;
        }
    }
    // Steps beyond this bound only happen on spans of one pixel, where they are not used.
    void slope(Wide dn)
    {
        // Floors dn / den as start does, so dr lands in [0, den) even for a falling attribute.
        Wide quot = dn / den, rem = dn % den;
        if (rem < 0) {
            --quot;
            rem += den;
        }
        constexpr Wide limit = Wide(1) << 62;
        // Quotients beyond ±2^62 become zero steps rather than being narrowed to 64 bits.
        if (quot > limit || quot < -limit) quot = rem = 0;
        dq = static_cast<std::int64_t>(quot);
        dr = static_cast<std::int64_t>(rem);
    }
};

// ---------------------------------------------------------------------------------------
// Texels

struct Address {
    // size is the texel count along one axis, clamp selects clamping over wrapping, and pow2 lets
    // wrapping use a mask instead of a division.
    std::int64_t size = 1;
    bool clamp = false;
    bool pow2 = false;

    Address(int n, TextureAddress mode) : size(n), clamp(mode == TextureAddress::Clamp), pow2((n & (n - 1)) == 0) {}
    // Maps any texel index into [0, size). Clamp mode pins it to the edge texels; otherwise it
    // wraps. With size 8 the mask maps -1 to 7; with size 5, -1 % 5 is -1 in C++ and is corrected
    // to 4.
    std::int64_t operator()(std::int64_t i) const
    {
        if (clamp) return std::clamp<std::int64_t>(i, 0, size - 1);
        if (pow2) return i & (size - 1);
        std::int64_t m = i % size;
        return m < 0 ? m + size : m;
    }
};

// Reads texel x of one row and returns it as 8-bit A8R8G8B8; memcpy keeps the reads independent of
// the row's alignment. Four-bit channels times 17 spread 0..15 over 0..255 (15 × 17 = 255), and
// Palette8 looks its byte up in palette.
template <TextureFormat F> inline std::uint32_t convert(const std::uint8_t* row, std::int64_t x, const std::uint32_t* palette)
{
    if constexpr (F == TextureFormat::A8R8G8B8) {
        std::uint32_t p;
        std::memcpy(&p, row + x * 4, 4);
        return p;
    } else if constexpr (F == TextureFormat::A4R4G4B4) {
        std::uint16_t p;
        std::memcpy(&p, row + x * 2, 2);
        return ((p >> 12 & 0xFu) * 17) << 24 | ((p >> 8 & 0xFu) * 17) << 16 | ((p >> 4 & 0xFu) * 17) << 8 | (p & 0xFu) * 17;
    } else if constexpr (F == TextureFormat::R5G6B5) {
        std::uint16_t p;
        std::memcpy(&p, row + x * 2, 2);
        return expand565(p);
    } else {
        return palette[row[x]];
    }
}

// Fetches texel (x, y), finding the row through pitch in bytes; x and y must already be mapped by
// Address.
template <TextureFormat F> inline std::uint32_t fetch(const TextureView& t, std::int64_t x, std::int64_t y)
{
    return convert<F>(t.pixels + y * t.pitch, x, t.palette);
}

// Bilinear weights are whole 1/256 steps; texel centres lie at +0.5.
inline std::uint32_t bilinear(std::uint32_t c00, std::uint32_t c10, std::uint32_t c01, std::uint32_t c11, std::uint32_t wx,
                              std::uint32_t wy)
{
    // ix and iy weigh the left and upper texels, wx and wy the right and lower ones; each pair
    // sums to 256.
    const std::uint32_t ix = 256 - wx, iy = 256 - wy;
    std::uint32_t out = 0;
    for (std::uint32_t mask_shift : {0u, 8u}) { // blue and red, then green and alpha, two lanes at a time
        // Masking with 0x00FF00FF puts two channels in separate 16-bit lanes. A lane reaches at
        // most 255 × 256 = 65280, so the horizontal mix never carries into the next lane.
        std::uint32_t top = ((c00 >> mask_shift) & 0x00FF00FFu) * ix + ((c10 >> mask_shift) & 0x00FF00FFu) * wx;
        std::uint32_t bottom = ((c01 >> mask_shift) & 0x00FF00FFu) * ix + ((c11 >> mask_shift) & 0x00FF00FFu) * wx;
        // Each lane is weighed vertically in 64 bits. The four weights total 65536, so adding
        // 32768 and shifting by 16 rounds to nearest once.
        std::uint64_t lo = (top & 0xFFFFu) * std::uint64_t{iy} + (bottom & 0xFFFFu) * std::uint64_t{wy} + 32768;
        std::uint64_t hi = (top >> 16) * std::uint64_t{iy} + (bottom >> 16) * std::uint64_t{wy} + 32768;
        out |= static_cast<std::uint32_t>(((lo >> 16) & 0xFF) | ((hi >> 16) & 0xFF) << 16) << mask_shift;
    }
    return out;
}

// Fills n pixels of a span, stepping u and v after each. The Ddas' q are texel coordinates with
// kFrac fractional bits; point sampling takes the texel that contains the coordinate.
template <TextureFormat F, bool Linear>
void sample_span(const TextureView& t, const Address& au, const Address& av, Dda& u, Dda& v, std::uint32_t* out, int n)
{
    for (int i = 0; i < n; ++i) {
        if constexpr (Linear) {
            // With the half texel removed, a coordinate of 3.75 texels becomes 3.25: x0 is 3 and
            // wx is 64, so texel 3 weighs 192/256 and texel 4 weighs 64/256. The weight keeps only
            // the top 8 of the 16 fraction bits.
            std::int64_t fx = u.q - kHalfTexel, fy = v.q - kHalfTexel;
            std::int64_t x0 = fx >> kFrac, y0 = fy >> kFrac;
            auto wx = static_cast<std::uint32_t>((fx & 0xFFFF) >> 8);
            auto wy = static_cast<std::uint32_t>((fy & 0xFFFF) >> 8);
            // Each neighbour is wrapped or clamped on its own, so at a wrapping edge the last
            // texel blends with the first.
            std::int64_t xa = au(x0), xb = au(x0 + 1), ya = av(y0), yb = av(y0 + 1);
            const std::uint8_t* ra = t.pixels + ya * t.pitch;
            const std::uint8_t* rb = t.pixels + yb * t.pitch;
            out[i] = bilinear(convert<F>(ra, xa, t.palette), convert<F>(ra, xb, t.palette), convert<F>(rb, xa, t.palette),
                              convert<F>(rb, xb, t.palette), wx, wy);
        } else {
            out[i] = fetch<F>(t, au(u.q >> kFrac), av(v.q >> kFrac));
        }
        u.step();
        v.step();
    }
}

// The same as sample_span for a span along which v stays: one or two texture rows. For
// bilinear filtering each texel column touched is first blended vertically (exact: the
// weights factor), then pixels blend two columns.
template <TextureFormat F, bool Linear>
void sample_row(const TextureView& t, const Address& au, const Address& av, Dda& u, Dda& v, std::uint32_t* out, int n)
{
    // Point sampling reads one texture row chosen once. v is not stepped, because this sampler is
    // chosen only when v's slope is zero.
    if constexpr (!Linear) {
        const std::uint8_t* row = t.pixels + av(v.q >> kFrac) * t.pitch;
        for (int i = 0; i < n; ++i) {
            out[i] = convert<F>(row, au(u.q >> kFrac), t.palette);
            u.step();
        }
    } else {
        // The vertical weight is the same for every pixel of the span, cut to 8 bits as in
        // sample_span.
        const std::int64_t fy = v.q - kHalfTexel, y0 = fy >> kFrac;
        const auto wy = static_cast<std::uint64_t>((fy & 0xFFFF) >> 8), iy = 256 - wy;
        const std::uint8_t* ra = t.pixels + av(y0) * t.pitch;
        const std::uint8_t* rb = t.pixels + av(y0 + 1) * t.pitch;
        // The columns between the first pixel's and the last's (u runs one way).
        Wide last = Wide(u.q) + Wide(n - 1) * u.dq + (Wide(u.r) + Wide(n - 1) * u.dr) / u.den;
        // xa and xb are the left texel columns of the first and last pixel. u moves in one
        // direction along the span, so every pixel's pair of columns lies within first..max + 1,
        // which is count columns.
        std::int64_t xa = (u.q - kHalfTexel) >> kFrac;
        std::int64_t xb = static_cast<std::int64_t>((last - kHalfTexel) >> kFrac);
        const std::int64_t first = std::min(xa, xb), count = std::max(xa, xb) - first + 2;
        // Holds a full chunk whose u advances up to about two texels per pixel. Spans that cover
        // more columns, as under strong minification, are sampled pixel by pixel instead.
        constexpr int kMaxColumns = 2 * kChunk + 2;
        if (count > kMaxColumns) {
            sample_span<F, true>(t, au, av, u, v, out, n);
            return;
        }
        // Packs two 8-bit channels 32 bits apart in one 64-bit word, so one multiply weighs both:
        // shift 0 gives blue and red, shift 8 gives green and alpha.
        auto lanes = [](std::uint32_t c, int shift) { // two channels, 32 bits apart
            return std::uint64_t{c >> shift & 0xFF} | std::uint64_t{c >> (shift + 16) & 0xFF} << 32;
        };
        std::uint64_t col_rb[kMaxColumns], col_ag[kMaxColumns];
        for (std::int64_t k = 0; k < count; ++k) {
            const std::int64_t x = au(first + k);
            const std::uint32_t top = convert<F>(ra, x, t.palette), bottom = convert<F>(rb, x, t.palette);
            // A lane holds at most 255 × 256 here, and after the horizontal weights at most 255 ×
            // 65536 plus rounding, below 2^32, so the two lanes never mix.
            col_rb[k] = lanes(top, 0) * iy + lanes(bottom, 0) * wy;
            col_ag[k] = lanes(top, 8) * iy + lanes(bottom, 8) * wy;
        }
        // This adds half of 65536 to each 32-bit lane. The result is the sum of the same four
        // products as in bilinear(), rounded once, so it matches bilinear() exactly.
        constexpr std::uint64_t round = 0x0000800000008000u;
        for (int i = 0; i < n; ++i) {
            const std::int64_t fx = u.q - kHalfTexel, k = (fx >> kFrac) - first;
            const auto wx = static_cast<std::uint64_t>((fx & 0xFFFF) >> 8), ix = 256 - wx;
            // k indexes the cached column of this pixel's left texel. After the shift, the low
            // lane's channel sits in bits 0..7 and the high lane's in bits 32..39.
            const std::uint64_t rb64 = (col_rb[k] * ix + col_rb[k + 1] * wx + round) >> 16;
            const std::uint64_t ag64 = (col_ag[k] * ix + col_ag[k + 1] * wx + round) >> 16;
            out[i] = static_cast<std::uint32_t>((rb64 & 0xFF) | (rb64 >> 32 & 0xFF) << 16 | (ag64 & 0xFF) << 8 | (ag64 >> 32 & 0xFF) << 24);
            u.step();
        }
    }
}

using Sampler = void (*)(const TextureView&, const Address&, const Address&, Dda&, Dda&, std::uint32_t*, int);

// Maps a run-time format to its instantiation, with the filter and the row choice fixed by the
// template arguments. A format outside the four listed falls back to A8R8G8B8.
template <bool Linear, bool Row> Sampler sampler_for(TextureFormat format)
{
    constexpr auto pick = []<TextureFormat F>() -> Sampler {
        if constexpr (Row) return sample_row<F, Linear>;
        else return sample_span<F, Linear>;
    };
    switch (format) {
    case TextureFormat::A8R8G8B8: return pick.template operator()<TextureFormat::A8R8G8B8>();
    case TextureFormat::A4R4G4B4: return pick.template operator()<TextureFormat::A4R4G4B4>();
    case TextureFormat::R5G6B5: return pick.template operator()<TextureFormat::R5G6B5>();
    case TextureFormat::Palette8: return pick.template operator()<TextureFormat::Palette8>();
    }
    return pick.template operator()<TextureFormat::A8R8G8B8>();
}

// Picks one of four instantiations: linear or point filtering, and the row variant for spans along
// which v is constant.
Sampler sampler_for(TextureFilter filter, bool row, TextureFormat format)
{
    if (filter == TextureFilter::Linear) return row ? sampler_for<true, true>(format) : sampler_for<true, false>(format);
    return row ? sampler_for<false, true>(format) : sampler_for<false, false>(format);
}

// A row of texels at one texel per pixel, converted.
template <TextureFormat F> void copy_row(const std::uint8_t* row, std::int64_t x, const std::uint32_t* palette, std::uint32_t* out, int n)
{
    for (int i = 0; i < n; ++i) out[i] = convert<F>(row, x + i, palette);
}

// Converts n texels starting at column x of a row the caller has already located and
// bounds-checked. 32-bit texels are copied byte for byte, being already in output form.
void copy_texels(const TextureView& t, const std::uint8_t* row, std::int64_t x, std::uint32_t* out, int n)
{
    switch (t.format) {
    case TextureFormat::A8R8G8B8: std::memcpy(out, row + x * 4, static_cast<std::size_t>(n) * 4); return;
    case TextureFormat::A4R4G4B4: copy_row<TextureFormat::A4R4G4B4>(row, x, t.palette, out, n); return;
    case TextureFormat::R5G6B5: copy_row<TextureFormat::R5G6B5>(row, x, t.palette, out, n); return;
    case TextureFormat::Palette8: copy_row<TextureFormat::Palette8>(row, x, t.palette, out, n); return;
    }
}

// Colour is texture × diffuse; alpha the texture's, or texture × diffuse.
inline std::uint32_t shade(std::uint32_t tex, std::uint32_t diffuse, bool modulate_alpha)
{
    // Each channel is rounded with mul255. A channel of 255 leaves the other unchanged, which
    // Triangle::plain relies on to skip shading; red 200 times 128 gives 100.
    std::uint32_t alpha = modulate_alpha ? mul255(tex >> 24, diffuse >> 24) : tex >> 24;
    return alpha << 24 | mul255(channel(tex, 16), channel(diffuse, 16)) << 16
        | mul255(channel(tex, 8), channel(diffuse, 8)) << 8 | mul255(tex & 0xFF, diffuse & 0xFF);
}

// shade() with one diffuse colour; its alpha 255 selects the texture's alpha. Four pixels
// at a time in 16-bit lanes: the products stay below 65536, so the rounding is the same.
void shade_flat(const std::uint32_t* src, std::uint32_t* out, int n, std::uint32_t diffuse)
{
    int i = 0;
#ifdef __SSE2__
    const __m128i zero = _mm_setzero_si128(), c128 = _mm_set1_epi16(128);
    // d holds the four diffuse channels widened to 16-bit lanes, repeated for two pixels to match
    // one half of the unpacked texels.
    const __m128i d = _mm_unpacklo_epi8(_mm_set1_epi32(static_cast<int>(diffuse)), zero);
    auto half = [&](__m128i t) {
        // Uses the same x + 128 followed by (x + (x >> 8)) >> 8 as mul255. The largest x is 65153
        // and x + (x >> 8) is 65407, both within 16 bits.
        __m128i x = _mm_add_epi16(_mm_mullo_epi16(t, d), c128);
        return _mm_srli_epi16(_mm_add_epi16(x, _mm_srli_epi16(x, 8)), 8);
    };
    for (; i + 4 <= n; i += 4) {
        const __m128i t = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i));
        // Each half holds two pixels' channels. The results stay at or below 255, so the
        // saturating pack back to bytes never alters them.
        const __m128i r = _mm_packus_epi16(half(_mm_unpacklo_epi8(t, zero)), half(_mm_unpackhi_epi8(t, zero)));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), r);
    }
#endif
    // The remaining zero to three pixels, or all of them without SSE2, go through shade(). src may
    // equal out, since each pixel is read before it is written.
    for (; i < n; ++i) out[i] = shade(src[i], diffuse, true);
}

// ---------------------------------------------------------------------------------------
// Writing: the blend pairs that the engine uses have loops of their own; every other pair,
// and the drawing faults, take the general one.

enum class BlendKind { Replace, AlphaOver, AlphaAdd, Add, General };

BlendKind blend_kind(const Context& c)
{
    // Only the general loop adds noise, so a noise fault sends every pair there.
    if (c.faults.noise) return BlendKind::General;
    if (!c.states.alpha_blend) return BlendKind::Replace;
    // Bit b of ignored_blends marks Blend value b. An ignored source factor acts as One and an
    // ignored destination factor as Zero, the same substitution that src_one and dest_zero make in
    // blend_span.
    auto ignored = [&](Blend b) { return (c.faults.ignored_blends >> static_cast<int>(b) & 1) != 0; };
    Blend src = ignored(c.states.src_blend) ? Blend::One : c.states.src_blend;
    Blend dest = ignored(c.states.dest_blend) ? Blend::Zero : c.states.dest_blend;
    if (src == Blend::One && dest == Blend::Zero) return BlendKind::Replace;
    if (src == Blend::SrcAlpha && dest == Blend::InvSrcAlpha) return BlendKind::AlphaOver;
    if (src == Blend::SrcAlpha && dest == Blend::One) return BlendKind::AlphaAdd;
    if (src == Blend::One && dest == Blend::One) return BlendKind::Add;
    return BlendKind::General;
}

// Reads one target pixel as A8R8G8B8 with alpha 255, widening 5-6-5 channels by bit repetition.
template <bool Is565> inline std::uint32_t load(const std::uint8_t* p)
{
    if constexpr (Is565) {
        std::uint16_t d;
        std::memcpy(&d, p, 2);
        return expand565(d);
    } else {
        std::uint32_t d;
        std::memcpy(&d, p, 4);
        return d | 0xFF000000u; // the target keeps no alpha
    }
}

// Writes a pixel in the target's layout: 5-6-5 keeps the top bits of each channel, and the 32-bit
// layout stores 0 in the alpha byte.
template <bool Is565> inline void store(std::uint8_t* p, std::uint32_t argb)
{
    if constexpr (Is565) {
        auto v = static_cast<std::uint16_t>(pack565(argb));
        std::memcpy(p, &v, 2);
    } else {
        std::uint32_t v = argb & 0x00FFFFFFu;
        std::memcpy(p, &v, 4);
    }
}

// Mixes s·a + d·(255 − a) per colour channel, red and blue together in 16-bit lanes. A lane holds
// at most 255 × 255 + 127 = 65152, within div255_lanes' range, and the added 127 rounds to
// nearest: a 128, s 255 and d 0 give 128. The result's alpha is 0.
inline std::uint32_t alpha_over(std::uint32_t s, std::uint32_t d, std::uint32_t a)
{
    const std::uint32_t ia = 255 - a;
    std::uint32_t rb = div255_lanes((s & 0x00FF00FFu) * a + (d & 0x00FF00FFu) * ia + 0x007F007Fu);
    std::uint32_t g = div255_lanes(((s >> 8) & 0xFFu) * a + ((d >> 8) & 0xFFu) * ia + 0x7Fu);
    return rb | g << 8;
}

#ifdef __SSE2__
// Source over destination by source alpha for four 32-bit pixels at once: the arithmetic
// of alpha_over in 16-bit lanes, exact for every alpha, 0 and 255 included.
inline void alpha_over4(const std::uint32_t* src, std::uint32_t* dest)
{
    const __m128i zero = _mm_setzero_si128();
    const __m128i s = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src));
    const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(dest));
    const __m128i c255 = _mm_set1_epi16(255), c127 = _mm_set1_epi16(127), c1 = _mm_set1_epi16(1);
    auto half = [&](__m128i s16, __m128i d16) {
        // Broadcasts each pixel's alpha, the fourth of its 16-bit lanes, to all four of its lanes.
        __m128i a = _mm_shufflehi_epi16(_mm_shufflelo_epi16(s16, 0xFF), 0xFF);
        __m128i x = _mm_add_epi16(_mm_add_epi16(_mm_mullo_epi16(s16, a), _mm_mullo_epi16(d16, _mm_sub_epi16(c255, a))), c127);
        // (x + 1 + (x >> 8)) >> 8 is x / 255 rounded down in this range, the same as div255_lanes,
        // so the results equal alpha_over. Alpha lanes are blended too and then masked off.
        return _mm_srli_epi16(_mm_add_epi16(_mm_add_epi16(x, c1), _mm_srli_epi16(x, 8)), 8);
    };
    __m128i lo = half(_mm_unpacklo_epi8(s, zero), _mm_unpacklo_epi8(d, zero));
    __m128i hi = half(_mm_unpackhi_epi8(s, zero), _mm_unpackhi_epi8(d, zero));
    __m128i out = _mm_and_si128(_mm_packus_epi16(lo, hi), _mm_set1_epi32(0x00FFFFFF)); // the target keeps no alpha
    _mm_storeu_si128(reinterpret_cast<__m128i*>(dest), out);
}

// The same for eight pixels of a 5-6-5 target, channel by channel: each widened to eight
// bits by repeating its top bits, blended, and cut back to its top bits.
inline void alpha_over8_565(const std::uint32_t* src, std::uint8_t* dest)
{
    const __m128i c255 = _mm_set1_epi16(255), c127 = _mm_set1_epi16(127), c1 = _mm_set1_epi16(1);
    // Loads eight 16-bit target pixels; the shifts and ors below widen each channel as widen()
    // does.
    const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(dest));
    const __m128i r5 = _mm_srli_epi16(d, 11);
    const __m128i g6 = _mm_and_si128(_mm_srli_epi16(d, 5), _mm_set1_epi16(0x3F));
    const __m128i b5 = _mm_and_si128(d, _mm_set1_epi16(0x1F));
    const __m128i dr = _mm_or_si128(_mm_slli_epi16(r5, 3), _mm_srli_epi16(r5, 2));
    const __m128i dg = _mm_or_si128(_mm_slli_epi16(g6, 2), _mm_srli_epi16(g6, 4));
    const __m128i db = _mm_or_si128(_mm_slli_epi16(b5, 3), _mm_srli_epi16(b5, 2));
    const __m128i s0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src));
    const __m128i s1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + 4));
    const __m128i byte = _mm_set1_epi32(0xFF);
    // Collects one 8-bit channel of eight source pixels into 16-bit lanes. The values are at most
    // 255, so the signed saturating pack keeps them.
    auto plane = [&](int shift) {
        return _mm_packs_epi32(_mm_and_si128(_mm_srl_epi32(s0, _mm_cvtsi32_si128(shift)), byte),
                               _mm_and_si128(_mm_srl_epi32(s1, _mm_cvtsi32_si128(shift)), byte));
    };
    const __m128i a = plane(24), ia = _mm_sub_epi16(c255, a);
    auto mix = [&](__m128i sc, __m128i dc) {
        __m128i x = _mm_add_epi16(_mm_add_epi16(_mm_mullo_epi16(sc, a), _mm_mullo_epi16(dc, ia)), c127);
        return _mm_srli_epi16(_mm_add_epi16(_mm_add_epi16(x, c1), _mm_srli_epi16(x, 8)), 8);
    };
    const __m128i r = mix(plane(16), dr), g = mix(plane(8), dg), b = mix(plane(0), db);
    // Keeps the top 5, 6 and 5 bits as pack565 does. With the same widening and rounding, the
    // result matches load, alpha_over and store applied pixel by pixel.
    const __m128i out = _mm_or_si128(_mm_or_si128(_mm_slli_epi16(_mm_srli_epi16(r, 3), 11), _mm_slli_epi16(_mm_srli_epi16(g, 2), 5)),
                                     _mm_srli_epi16(b, 3));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(dest), out);
}
#else
inline void alpha_over4(const std::uint32_t* src, std::uint32_t* dest)
{
    // Without SSE2 the four pixels go through alpha_over one at a time, with alpha cleared as in
    // the SSE2 version.
    for (int k = 0; k < 4; ++k) dest[k] = alpha_over(src[k], dest[k], src[k] >> 24) & 0x00FFFFFFu;
}
#endif

// Writes n pixels of src into the target row at p. x and y give the screen position of the first
// pixel and are used only for the noise pattern. Each BlendKind other than General returns from
// its own loop; General falls through to the per-pixel loop at the end.
template <bool Is565>
void blend_span(const Context& c, BlendKind kind, std::uint8_t* p, const std::uint32_t* src, int n, int x, int y)
{
    constexpr int bpp = Is565 ? 2 : 4;
    switch (kind) {
    case BlendKind::Replace:
        for (int i = 0; i < n; ++i) store<Is565>(p + i * bpp, src[i]);
        return;
    case BlendKind::AlphaOver: {
        int i = 0;
#ifdef __SSE2__
        if constexpr (Is565) {
            for (; i + 8 <= n; i += 8) {
                // all is the AND of the eight alphas and any is their OR: all is 255 only when
                // every alpha is 255, and any is 0 only when every alpha is 0.
                std::uint32_t all = 0xFF, any = 0;
                for (int k = 0; k < 8; ++k) {
                    all &= src[i + k] >> 24;
                    any |= src[i + k] >> 24;
                }
                if (any == 0) continue; // all clear: the pixels stay
                if (all == 255) {
                    for (int k = 0; k < 8; ++k) store<true>(p + (i + k) * 2, src[i + k]);
                    continue;
                }
                alpha_over8_565(src + i, p + i * 2);
            }
        }
#endif
        // Handles what the 8-pixel loop left, or the whole span for 32-bit targets or without
        // SSE2.
        for (; i + 4 <= n; i += 4) {
            const std::uint32_t all = (src[i] & src[i + 1] & src[i + 2] & src[i + 3]) >> 24;
            const std::uint32_t any = (src[i] | src[i + 1] | src[i + 2] | src[i + 3]) >> 24;
            if (any == 0) continue; // all clear: the pixels stay
            if (all == 255) {
                for (int k = 0; k < 4; ++k) store<Is565>(p + (i + k) * bpp, src[i + k]);
                continue;
            }
            if constexpr (Is565) {
                std::uint32_t wide[4];
                // 5-6-5 pixels are widened into a 32-bit scratch array, blended, and packed back.
                for (int k = 0; k < 4; ++k) wide[k] = load<true>(p + (i + k) * 2);
                alpha_over4(src + i, wide);
                for (int k = 0; k < 4; ++k) store<true>(p + (i + k) * 2, wide[k]);
            } else {
                // A 32-bit target is blended in place, reading and writing the row directly.
                alpha_over4(src + i, reinterpret_cast<std::uint32_t*>(p) + i);
            }
        }
        // Handles up to three trailing pixels, and the single pixels that draw_line sends.
        for (; i < n; ++i) {
            std::uint32_t s = src[i], a = s >> 24;
            if (a == 0) continue; // leaves the pixel as it is
            if (a == 255) store<Is565>(p + i * bpp, s);
            else store<Is565>(p + i * bpp, alpha_over(s, load<Is565>(p + i * bpp), a));
        }
        return;
    }
    case BlendKind::AlphaAdd:
        for (int i = 0; i < n; ++i) {
            std::uint32_t s = src[i], a = s >> 24;
            if (a == 0) continue;
            std::uint32_t d = load<Is565>(p + i * bpp), out = 0;
            // Each channel becomes dest + src·a / 255, rounded and capped at 255: d 200, s 200 and
            // a 128 add 100 and cap at 255.
            for (int shift = 0; shift < 24; shift += 8)
                out |= std::min<std::uint32_t>(255, channel(d, shift) + (channel(s, shift) * a + 127) / 255) << shift;
            store<Is565>(p + i * bpp, out);
        }
        return;
    case BlendKind::Add:
        for (int i = 0; i < n; ++i) {
            std::uint32_t s = src[i];
            // Adding black changes nothing, so such pixels are skipped.
            if ((s & 0x00FFFFFFu) == 0) continue;
            std::uint32_t d = load<Is565>(p + i * bpp), out = 0;
            for (int shift = 0; shift < 24; shift += 8)
                out |= std::min<std::uint32_t>(255, channel(d, shift) + channel(s, shift)) << shift;
            store<Is565>(p + i * bpp, out);
        }
        return;
    case BlendKind::General: break;
    }
    const RenderStates& st = c.states;
    const bool src_one = (c.faults.ignored_blends >> static_cast<int>(st.src_blend) & 1) != 0;
    const bool dest_zero = (c.faults.ignored_blends >> static_cast<int>(st.dest_blend) & 1) != 0;
    for (int i = 0; i < n; ++i) {
        std::uint8_t* q = p + i * bpp;
        std::uint32_t argb = src[i];
        if (st.alpha_blend) {
            std::uint32_t dest = load<Is565>(q), out = 0;
            // Each colour channel becomes (s·fs + d·fd + 127) / 255, capped at 255. Alpha is not
            // computed because the target keeps none.
            for (int shift = 0; shift < 24; shift += 8) {
                std::uint32_t fs = src_one ? 255 : factor(st.src_blend, argb, dest, shift);
                std::uint32_t fd = dest_zero ? 0 : factor(st.dest_blend, argb, dest, shift);
                out |= std::min<std::uint32_t>(255, (channel(argb, shift) * fs + channel(dest, shift) * fd + 127) / 255)
                    << shift;
            }
            argb = out;
        }
        // The noise direction alternates like a checkerboard: up where x + y is odd, down where it
        // is even.
        bool up = ((x + i + y) & 1) != 0;
        if constexpr (Is565) {
            std::uint32_t v = pack565(argb);
            // Noise is added after packing, so each channel moves by one step of the target's own
            // precision (5, 6 and 5 bits, or 8).
            if (c.faults.noise) v = add_noise(v, up, 11, 5, 5, 6, 0, 5);
            auto v16 = static_cast<std::uint16_t>(v);
            std::memcpy(q, &v16, 2);
        } else {
            std::uint32_t v = argb & 0x00FFFFFFu;
            if (c.faults.noise) v = add_noise(v, up, 16, 8, 8, 8, 0, 8);
            std::memcpy(q, &v, 4);
        }
    }
}

void blend(const Context& c, BlendKind kind, std::uint8_t* p, const std::uint32_t* src, int n, int x, int y)
{
    // Chooses the template for the target layout on each call.
    if (c.is565) blend_span<true>(c, kind, p, src, n, x, y);
    else blend_span<false>(c, kind, p, src, n, x, y);
}

// ---------------------------------------------------------------------------------------
// Triangles

struct Plane { // an attribute's vertex values, for N = w0·v0 + w1·v1 + w2·v2
    // Holds the attribute at the three vertices, in the order draw_triangle stores them in v.
    std::int64_t v[3] = {0, 0, 0};
    // w[0] comes from the edge opposite the first vertex, and so on. At any point the three edge
    // values sum to the triangle's area, so at(w) / den is the barycentric mix of the vertex
    // values. Given step in place of w, it returns the change per pixel to the right.
    Wide at(const std::int64_t w[3]) const { return Wide(w[0]) * v[0] + Wide(w[1]) * v[1] + Wide(w[2]) * v[2]; }
};

// Per-triangle setup, built once by draw_triangle and then read by draw_span for each row, with
// its Ddas advanced as pixels are drawn.
struct Triangle {
    std::int64_t den = 1; // twice the area, in squared 1/256 pixels
    // How much each edge value grows per pixel to the right, in the same units as den.
    std::int64_t step[3] = {0, 0, 0};
    Plane u, v;
    Dda du, dv;
    bool one_to_one = false; // u steps one texel per pixel, v stays
    bool flat = true;        // one diffuse colour
    std::uint32_t color = 0xFFFFFFFF;
    // Channels k 0..3 are blue, green, red and alpha, matching channel shifts 8·k; dc steps them
    // as rounded values.
    Plane channels[4];
    Dda dc[4];
    bool plain = false; // texture × diffuse is the texture
    bool modulate_alpha = false;
    BlendKind kind = BlendKind::Replace;
    Sampler sampler = nullptr;
};

// Draws the n pixels of row y starting at column xl, where w are the edge values. The Ddas are
// restarted from w for every span, so rounding never builds up from row to row.
void draw_span(const Context& c, Triangle& t, int y, int xl, int n, const std::int64_t w[3])
{
    if (c.textured) {
        t.du.start(t.u.at(w));
        t.dv.start(t.v.at(w));
    }
    if (!t.flat)
        for (int k = 0; k < 4; ++k) {
            // With dc's den set to twice the area, (2N + area) / (2·area) rounded down is N / area
            // rounded half up: N 5 over area 2 gives 12 / 4 = 3.
            t.dc[k].start(2 * t.channels[k].at(w) + t.den);
        }
    const int bpp = c.is565 ? 2 : 4;
    std::uint8_t* p = c.pixels + static_cast<std::ptrdiff_t>(y) * c.pitch + static_cast<std::ptrdiff_t>(xl) * bpp;
    const TextureView& tex = c.texture;
    const Address au(tex.width, c.states.address_u), av(tex.height, c.states.address_v);
    // Holds one chunk; the 16-byte alignment suits the SSE2 loads and stores over it.
    alignas(16) std::uint32_t buf[kChunk];
    int x = xl;
    while (n > 0) {
        const int m = std::min(n, kChunk);
        const std::uint32_t* src = buf;
        if (!c.textured) {
            if (t.flat) {
                // Without modulation the vertex alpha becomes 255, so blends that read source
                // alpha see an opaque pixel.
                std::uint32_t color = (t.color & 0x00FFFFFFu) | (t.modulate_alpha ? t.color & 0xFF000000u : 0xFF000000u);
                std::fill_n(buf, m, color);
            } else {
                for (int i = 0; i < m; ++i) {
                    std::uint32_t alpha = t.modulate_alpha ? static_cast<std::uint32_t>(t.dc[3].q) : 255;
                    buf[i] = alpha << 24 | static_cast<std::uint32_t>(t.dc[2].q) << 16
                        | static_cast<std::uint32_t>(t.dc[1].q) << 8 | static_cast<std::uint32_t>(t.dc[0].q);
                    for (Dda& d : t.dc) d.step();
                }
            }
        } else {
            bool done = false;
            if (t.one_to_one) {
                // Bilinear filtering on texel centres weighs one texel alone: a copy too.
                const bool linear = c.filter == TextureFilter::Linear;
                // For linear filtering the half texel is removed first, as the samplers do, so a
                // coordinate on a texel centre gives a zero weight.
                const std::int64_t uq = linear ? t.du.q - kHalfTexel : t.du.q, vq = linear ? t.dv.q - kHalfTexel : t.dv.q;
                // Bits 8..15 are the 8-bit weight the samplers use. When they are zero, bilinear
                // filtering returns the first texel alone, whatever bits 0..7 hold.
                const bool centred = !linear || ((uq & 0xFF00) == 0 && (vq & 0xFF00) == 0);
                const std::int64_t tx = uq >> kFrac, ty = vq >> kFrac;
                // The copy is used only when the whole chunk lies inside the texture with no
                // wrapping or clamping; otherwise the sampler handles it.
                if (centred && tx >= 0 && tx + m <= tex.width && ty >= 0 && ty < tex.height) {
                    const std::uint8_t* row = tex.pixels + ty * tex.pitch;
                    // With no shading and no conversion needed, the texture row itself serves as
                    // the source and nothing is copied.
                    if (tex.format == TextureFormat::A8R8G8B8 && t.plain)
                        src = reinterpret_cast<const std::uint32_t*>(row) + tx; // rows are four-byte aligned
                    else
                        copy_texels(tex, row, tx, buf, m);
                    // In this case u advances exactly one texel per pixel, so q moves by m texels
                    // and r is unchanged; v does not move.
                    t.du.q += static_cast<std::int64_t>(m) << kFrac;
                    done = true;
                }
            }
            if (!done) t.sampler(tex, au, av, t.du, t.dv, buf, m);
            if (!t.plain) {
                if (t.flat) {
                    // Forcing alpha 255 into the diffuse colour keeps the texture's alpha, since
                    // mul255(a, 255) is a.
                    shade_flat(src, buf, m, t.modulate_alpha ? t.color : t.color | 0xFF000000u);
                } else {
                    for (int i = 0; i < m; ++i) {
                        // This is the Gouraud diffuse for the pixel; shade uses its alpha only
                        // when modulate_alpha is set.
                        std::uint32_t d = static_cast<std::uint32_t>(t.dc[3].q) << 24 | static_cast<std::uint32_t>(t.dc[2].q) << 16
                            | static_cast<std::uint32_t>(t.dc[1].q) << 8 | static_cast<std::uint32_t>(t.dc[0].q);
                        buf[i] = shade(src[i], d, t.modulate_alpha);
                        for (Dda& dd : t.dc) dd.step();
                    }
                }
                // src can point into the texture only when plain, so after shading it is always
                // buf.
                src = buf;
            }
        }
        // Each chunk is blended as soon as it is shaded, then the target pointer, column and count
        // advance by m.
        blend(c, t.kind, p, src, m, x, y);
        p += m * bpp;
        x += m;
        n -= m;
    }
}

} // namespace

// Rasterizes one triangle, clipped to c's rectangle [left, right) × [top, bottom). Pixel (x, y) is
// tested at the exact screen coordinates x and y, so a vertex at 10.3 first covers pixel 11.
// Writes c.filter, which draw_span reads.
void draw_triangle(Context& c, const TLVertex& a0, const TLVertex& b0, const TLVertex& c0)
{
    if (!finite_vertex(a0) || !finite_vertex(b0) || !finite_vertex(c0)) return;
    const TLVertex* va = &a0;
    const TLVertex* vb = &b0;
    const TLVertex* vc = &c0;
    std::int64_t ax = snap(va->sx), ay = snap(va->sy), bx = snap(vb->sx), by = snap(vb->sy), cx = snap(vc->sx),
                 cy = snap(vc->sy);
    std::int64_t area = orient(ax, ay, bx, by, cx, cy);
    // Collinear or coincident snapped vertices give zero area and draw nothing.
    if (area == 0) return;
    if (area < 0) { // one winding for the fill rule; both windings draw
        std::swap(vb, vc);
        std::swap(bx, cx);
        std::swap(by, cy);
        area = -area;
    }
    // Top-left rule, screen y downward: a top edge runs right along a row, a left edge
    // runs upward. Pixels exactly on other edges belong to the neighbour.
    auto bias = [](std::int64_t x0, std::int64_t y0, std::int64_t x1, std::int64_t y1) -> std::int64_t {
        std::int64_t dx = x1 - x0, dy = y1 - y0;
        // A bias of -1 makes a pixel exactly on the edge, where the edge value is 0, fail the w +
        // bias >= 0 test. Edge values are integers, so no other pixel changes.
        return (dy < 0 || (dy == 0 && dx > 0)) ? 0 : -1;
    };
    // biases[i] belongs to edge i of verts below: b to c, c to a, then a to b.
    const std::int64_t biases[3] = {bias(bx, by, cx, cy), bias(cx, cy, ax, ay), bias(ax, ay, bx, by)};

    // ceil_px of 2637 is (2637 + 255) >> 8 = 11, and floor_px of it is 10.
    auto ceil_px = [](std::int64_t v) { return static_cast<int>((v + kOne - 1) >> kSubBits); };
    auto floor_px = [](std::int64_t v) { return static_cast<int>(v >> kSubBits); };
    // The bounding box of the snapped vertices, intersected with the clip rectangle, whose right
    // and bottom bounds are exclusive.
    const int x_min = std::max(c.left, ceil_px(std::min({ax, bx, cx})));
    const int x_max = std::min(c.right - 1, floor_px(std::max({ax, bx, cx})));
    const int y_min = std::max(c.top, ceil_px(std::min({ay, by, cy})));
    const int y_max = std::min(c.bottom - 1, floor_px(std::max({ay, by, cy})));
    if (x_min > x_max || y_min > y_max) return;

    Triangle t;
    t.den = area;
    // The edge values step exactly from one pixel centre to the next.
    t.step[0] = (by - cy) * kOne;
    // As with step[0], where orient(b, c, p) grows by by − cy per unit of px, each step is the
    // edge's change per unit times kOne units per pixel.
    t.step[1] = (cy - ay) * kOne;
    t.step[2] = (ay - by) * kOne;
    const TLVertex* v[3] = {va, vb, vc};

    // Shrinking picks the minification filter: more texels than pixels under the triangle.
    c.filter = c.states.mag_filter;
    if (c.textured) {
        double tw = c.texture.width, th = c.texture.height;
        // Both areas are doubled, one in texels squared and the other in pixels squared (area /
        // 65536), so they compare directly: a triangle over 100 pixels that maps 400 texels uses
        // min_filter.
        double tex_area = std::fabs(((vb->tu - va->tu) * (vc->tv - va->tv) - (vb->tv - va->tv) * (vc->tu - va->tu)) * tw * th);
        double px_area = static_cast<double>(area) / (kOne * kOne);
        if (tex_area > px_area) c.filter = c.states.min_filter;

        // The texel_shift fault moves every texture coordinate by that many texels, converted to
        // normalized units for each axis.
        const float shift_u = c.faults.texel_shift / static_cast<float>(c.texture.width);
        const float shift_v = c.faults.texel_shift / static_cast<float>(c.texture.height);
        for (int i = 0; i < 3; ++i) {
            float tu = v[i]->tu, tv = v[i]->tv;
            if (c.faults.texel_shift != 0.0f) {
                tu += shift_u;
                tv += shift_v;
            }
            t.u.v[i] = texel_fixed(tu, c.texture.width);
            t.v.v[i] = texel_fixed(tv, c.texture.height);
        }
        // Texture coordinates share den with the edges, so u at a pixel is exactly at(w) / area,
        // in texels with kFrac fraction bits.
        t.du.den = t.dv.den = area;
        t.du.slope(t.u.at(t.step));
        t.dv.slope(t.v.at(t.step));
        // Texels are copied directly only when u advances exactly one texel per pixel and v not at
        // all, that is du.dq 65536, du.dr 0 and a zero v slope.
        t.one_to_one = t.du.dq == (std::int64_t{1} << kFrac) && t.du.dr == 0 && t.dv.dq == 0 && t.dv.dr == 0;
        // The row samplers are picked when v is constant along every row, whatever u does.
        t.sampler = sampler_for(c.filter, t.dv.dq == 0 && t.dv.dr == 0, c.texture.format);
    }
    t.modulate_alpha = c.states.alpha_op == AlphaOp::Modulate;
    // flat compares whole ARGB values; otherwise every channel is interpolated.
    t.flat = va->color == vb->color && vb->color == vc->color;
    t.color = va->color;
    if (!t.flat) {
        for (int k = 0; k < 4; ++k) {
            for (int i = 0; i < 3; ++i) t.channels[k].v[i] = channel(v[i]->color, 8 * k);
            // Rounded to nearest: (2N + den) / 2den, rounded down.
            t.dc[k].den = 2 * area;
            // The slope is doubled to match the doubled numerator and denominator that draw_span's
            // start uses.
            t.dc[k].slope(2 * t.channels[k].at(t.step));
        }
    }
    // plain means a flat white colour whose alpha is either not modulated or 255. Shading would
    // return the texture unchanged, so draw_span skips it.
    t.plain = t.flat && (t.color & 0x00FFFFFFu) == 0x00FFFFFFu && (!t.modulate_alpha || (t.color >> 24) == 0xFF);
    t.kind = blend_kind(c);

    const std::int64_t verts[3][2] = {{bx, by}, {cx, cy}, {ax, ay}}; // edge i runs from verts[i] to verts[(i+1)%3]
    const std::int64_t last = x_max - x_min;
    for (int y = y_min; y <= y_max; ++y) {
        // py and px0 are row y and column x_min in 1/256-pixel units.
        const std::int64_t py = static_cast<std::int64_t>(y) << kSubBits;
        const std::int64_t px0 = static_cast<std::int64_t>(x_min) << kSubBits;
        std::int64_t w[3];
        std::int64_t lo = 0, hi = last;
        for (int e = 0; e < 3; ++e) {
            const auto& p0 = verts[e];
            const auto& p1 = verts[(e + 1) % 3];
            w[e] = orient(p0[0], p0[1], p1[0], p1[1], px0, py);
            // w + step·k + bias >= 0 for the pixels k of the row that the edge lets in.
            const std::int64_t base = w[e] + biases[e], s = t.step[e];
            // For a rising edge value the first admitted k is ceil(-base / s): base -300 and s 256
            // give lo 2, since -300 + 512 >= 0 while -300 + 256 < 0.
            if (s > 0) {
                if (base < 0) lo = std::max(lo, (-base + s - 1) / s);
            } else if (s < 0) {
                if (base < 0) hi = -1;
                else hi = std::min(hi, base / -s);
            } else if (base < 0) {
                hi = -1;
            }
        }
        if (lo > hi) continue;
        // Moves the edge values to the span's first pixel, where draw_span expects them.
        for (int e = 0; e < 3; ++e) w[e] += t.step[e] * lo;
        draw_span(c, t, y, x_min + static_cast<int>(lo), static_cast<int>(hi - lo + 1), w);
    }
}

// Draws from a toward b with one pixel per step along the longer axis; a line whose rounded ends
// coincide draws nothing. Position, colour and texture coordinates are interpolated in floating
// point, each pixel is clipped to c's rectangle, and mag_filter is always used.
void draw_line(Context& c, const TLVertex& a, const TLVertex& b)
{
    if (!finite_vertex(a) || !finite_vertex(b)) return;
    // Both ends go to the nearest pixel centre; the last pixel is left to the next segment.
    auto x0 = static_cast<std::int64_t>(std::floor(static_cast<double>(a.sx) + 0.5));
    auto y0 = static_cast<std::int64_t>(std::floor(static_cast<double>(a.sy) + 0.5));
    auto x1 = static_cast<std::int64_t>(std::floor(static_cast<double>(b.sx) + 0.5));
    auto y1 = static_cast<std::int64_t>(std::floor(static_cast<double>(b.sy) + 0.5));
    std::int64_t dx = x1 - x0, dy = y1 - y0;
    // steps counts pixels along the major axis; the loop runs while i < steps, so b's own pixel is
    // never drawn.
    std::int64_t steps = std::max(dx < 0 ? -dx : dx, dy < 0 ? -dy : dy);
    c.filter = c.states.mag_filter;
    const BlendKind kind = blend_kind(c);
    const bool modulate_alpha = c.states.alpha_op == AlphaOp::Modulate;
    const TextureView& tex = c.texture;
    Sampler sampler = nullptr;
    if (c.textured) sampler = sampler_for(c.filter, false, tex.format);
    const int bpp = c.is565 ? 2 : 4;
    for (std::int64_t i = 0; i < steps; ++i) {
        // f runs from 0 up to (steps − 1) / steps, and each position is rounded to the nearest
        // pixel.
        double f = static_cast<double>(i) / static_cast<double>(steps);
        auto x = static_cast<int>(x0 + static_cast<std::int64_t>(std::floor(f * dx + 0.5)));
        auto y = static_cast<int>(y0 + static_cast<std::int64_t>(std::floor(f * dy + 0.5)));
        if (x < c.left || x >= c.right || y < c.top || y >= c.bottom) continue;
        std::uint32_t diffuse = lerp_color(a.color, b.color, 1.0 - f, f);
        std::uint32_t tex_color = 0xFFFFFFFFu;
        if (sampler) {
            auto tu = static_cast<float>(a.tu + (b.tu - a.tu) * f);
            auto tv = static_cast<float>(a.tv + (b.tv - a.tv) * f);
            if (c.faults.texel_shift != 0.0f) {
                tu += c.faults.texel_shift / static_cast<float>(tex.width);
                tv += c.faults.texel_shift / static_cast<float>(tex.height);
            }
            // The Ddas have zero slope, so the sampler fetches one texel at q and steps by
            // nothing.
            Dda u, v;
            u.q = texel_fixed(tu, tex.width);
            v.q = texel_fixed(tv, tex.height);
            sampler(tex, Address(tex.width, c.states.address_u), Address(tex.height, c.states.address_v), u, v, &tex_color, 1);
        }
        // An untextured line shades a white texel, so the result is the diffuse colour, with its
        // own alpha if modulate_alpha is set and 255 otherwise.
        std::uint32_t out = shade(tex_color, diffuse, modulate_alpha);
        // Each pixel is blended on its own, with n set to 1.
        blend(c, kind, c.pixels + static_cast<std::ptrdiff_t>(y) * c.pitch + static_cast<std::ptrdiff_t>(x) * bpp, &out, 1, x, y);
    }
}

// Writes argb in the target's layout to every pixel of [left, right) × [top, bottom). The
// rectangle is used as given, with no clip against any context. In 32-bit targets the alpha byte
// gets 0, as store writes it.
void fill(std::uint8_t* pixels, int pitch, bool is565, int left, int top, int right, int bottom, std::uint32_t argb)
{
    if (left >= right) return;
    for (int y = top; y < bottom; ++y) {
        std::uint8_t* row = pixels + static_cast<std::ptrdiff_t>(y) * pitch;
        if (is565) {
            // The 5-6-5 value keeps the top colour bits of argb and drops its alpha.
            const auto p = static_cast<std::uint16_t>(pack565(argb));
            std::uint16_t* r16 = reinterpret_cast<std::uint16_t*>(row) + left;
            std::fill(r16, r16 + (right - left), p);
        } else {
            std::uint32_t* r32 = reinterpret_cast<std::uint32_t*>(row) + left;
            std::fill(r32, r32 + (right - left), argb & 0x00FFFFFFu);
        }
    }
}

} // namespace platform::d3d::raster
