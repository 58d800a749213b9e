#pragma once
#include <cstdint>

// The integer pixel arithmetic that every software blitter shares. Pixels are
// 0xAARRGGBB words, not premultiplied. Red and blue are blended together under the
// mask 0x00FF00FF and green under 0x0000FF00, one multiplication for two channels.

namespace Zesty {

namespace Pixel {

constexpr uint32_t kRedBlue = 0x00FF00FFu;
constexpr uint32_t kGreen = 0x0000FF00u;
constexpr uint32_t kAlpha = 0xFF000000u;

inline uint32_t Alpha(uint32_t p) { return p >> 24; }
inline uint32_t Red(uint32_t p) { return (p >> 16) & 0xFF; }
inline uint32_t Green(uint32_t p) { return (p >> 8) & 0xFF; }
inline uint32_t Blue(uint32_t p) { return p & 0xFF; }
inline uint32_t Pack(uint32_t a, uint32_t r, uint32_t g, uint32_t b) {
    return (a << 24) | (r << 16) | (g << 8) | b;
}

// ((x & mask) * f) >> 8
inline uint32_t Term(uint32_t x, uint32_t f, uint32_t mask) { return ((x & mask) * f) >> 8; }

// Process-wide additive saturation table: entry i is min(i, 255) for i in 0..511, so
// the sum of two 8-bit channels indexes it. It does not depend on the application
// object, so images drawn without one still add correctly.
const uint8_t* SaturationTable();

inline uint32_t AddSaturate(uint32_t d, uint32_t add) {
    const uint8_t* t = SaturationTable();
    return t[d + add];
}

// Opaque-destination blend (destination known to be fully opaque, untinted source).
// Alpha 255 copies, alpha 0 keeps the destination; the result is always opaque.
inline uint32_t BlendOverOpaque(uint32_t s, uint32_t d) {
    const uint32_t a = s >> 24;
    if (a == 255) return s;
    if (a == 0) return d;
    const uint32_t na = 256 - a;
    const uint32_t rb = (Term(s, a, kRedBlue) + Term(d, na, kRedBlue)) & kRedBlue;
    const uint32_t g = (Term(s, a, kGreen) + Term(d, na, kGreen)) & kGreen;
    return rb | g | kAlpha;
}

// Weights of the alpha-aware blend for an effective source alpha m (1..255) over a
// destination alpha da: the new alpha and the source weight l out of 256. A weight of
// 255 means the source covers the pixel fully (m == na); it is taken as 256 so that
// an opaque or lone source keeps its colour exactly instead of losing one step.
struct BlendWeights {
    uint32_t alpha;
    uint32_t weight;
};

inline BlendWeights AlphaWeights(uint32_t m, uint32_t da) {
    const uint32_t na = da + (255 - da) * m / 255;
    uint32_t l = 255 * m / na;
    if (l >= 255) l = 256;
    return {na, l};
}

// Alpha-aware blend with separately shifted terms (the blit form): red and green are
// the floor of the sum, blue the sum of the floored terms.
inline uint32_t BlendAlphaAware(uint32_t s, uint32_t d, uint32_t m) {
    const BlendWeights w = AlphaWeights(m, d >> 24);
    const uint32_t inv = 256 - w.weight;
    const uint32_t rb = (Term(s, w.weight, kRedBlue) + Term(d, inv, kRedBlue)) & kRedBlue;
    const uint32_t g = (Term(s, w.weight, kGreen) + Term(d, inv, kGreen)) & kGreen;
    return rb | g | (w.alpha << 24);
}

// Alpha-aware blend with the products added before the shift (the fill form): each
// channel is floor((c * l + d * (256 - l)) / 256).
inline uint32_t BlendAlphaAwareSum(uint32_t s, uint32_t d, uint32_t m) {
    const BlendWeights w = AlphaWeights(m, d >> 24);
    const uint32_t inv = 256 - w.weight;
    const uint32_t rb = (((s & kRedBlue) * w.weight + (d & kRedBlue) * inv) >> 8) & kRedBlue;
    const uint32_t g = (((s & kGreen) * w.weight + (d & kGreen) * inv) >> 8) & kGreen;
    return rb | g | (w.alpha << 24);
}

// Tinted alpha-aware blend with a grey colour (r = g = b = k): red and blue are first
// scaled by k, green is scaled inside the mix. m is the effective alpha (ca * sa / 255).
inline uint32_t BlendTintGrey(uint32_t s, uint32_t d, uint32_t m, uint32_t k) {
    const BlendWeights w = AlphaWeights(m, d >> 24);
    const uint32_t l = w.weight;
    const uint32_t inv = 256 - l;
    const uint32_t srb = Term(s, k, kRedBlue) & kRedBlue;
    const uint32_t rb = (Term(srb, l, kRedBlue) + Term(d, inv, kRedBlue)) & kRedBlue;
    const uint32_t g = ((Green(s) * l * k / 256 + Green(d) * inv) / 256) << 8;
    return rb | g | (w.alpha << 24);
}

// Tinted alpha-aware blend with any colour (kr, kg, kb).
inline uint32_t BlendTint(uint32_t s, uint32_t d, uint32_t m, uint32_t kr, uint32_t kg,
                          uint32_t kb) {
    const BlendWeights w = AlphaWeights(m, d >> 24);
    const uint32_t l = w.weight;
    const uint32_t inv = 256 - l;
    const uint32_t r = (Red(s) * l * kr + Red(d) * inv * 256) / 65536;
    const uint32_t g = (Green(s) * l * kg / 256 + Green(d) * inv) / 256;
    const uint32_t b = Blue(s) * l * kb / 65536 + Blue(d) * inv / 256;
    return Pack(w.alpha, r, g, b);
}

} // namespace Pixel

} // namespace Zesty
