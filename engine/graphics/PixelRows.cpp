/*
 * Row loops that handle four pixels per step with SSE2 when the compiler targets it. Whatever is
 * left, or the whole row without SSE2, goes through scalar helpers that give the same per-pixel
 * results. The vector paths widen bytes to 16-bit lanes so that 8-bit products fit, then narrow
 * them back with unsigned saturation. Source and dest are loaded unaligned, and an n of 0 or less
 * writes nothing.
 */
#include "engine/graphics/PixelRows.h"

#include "engine/graphics/PixelArithmetic.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace Zesty::PixelRows {

namespace {

// Scalar form of AddOpaqueSource: a zero-alpha source pixel returns d unchanged; otherwise each
// colour channel adds with saturation and d's alpha stays.
inline uint32_t AddOne(uint32_t s, uint32_t d) {
    if ((s >> 24) == 0) return d;
    return (d & 0xFF000000u) | (Pixel::AddSaturate(Pixel::Red(d), Pixel::Red(s)) << 16) |
           (Pixel::AddSaturate(Pixel::Green(d), Pixel::Green(s)) << 8) | Pixel::AddSaturate(Pixel::Blue(d), Pixel::Blue(s));
}

// Scalar form of AddScaledByAlpha: each source channel is first scaled to floor(c * sa / 256), so
// c = 200 with sa = 128 adds 100, and alpha 0 adds nothing without a special case.
inline uint32_t AddScaledOne(uint32_t s, uint32_t d) {
    const uint32_t sa = s >> 24;
    return (d & 0xFF000000u) | (Pixel::AddSaturate(Pixel::Red(d), Pixel::Red(s) * sa / 256) << 16) |
           (Pixel::AddSaturate(Pixel::Green(d), Pixel::Green(s) * sa / 256) << 8) |
           Pixel::AddSaturate(Pixel::Blue(d), Pixel::Blue(s) * sa / 256);
}

#if defined(__SSE2__)

inline __m128i Load(const uint32_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }
inline void Store(uint32_t* p, __m128i v) { _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v); }

// For two pixels unpacked to 16-bit lanes (b g r a b g r a), each pixel's alpha in all
// four of its lanes.
inline __m128i BroadcastAlpha(__m128i px16) {
    // In the widened layout lane 3 of each 64-bit half is that pixel's alpha, and copying it
    // across the half gives one weight per channel.
    const __m128i lo = _mm_shufflelo_epi16(px16, _MM_SHUFFLE(3, 3, 3, 3));
    return _mm_shufflehi_epi16(lo, _MM_SHUFFLE(3, 3, 3, 3));
}

// Rule of the opaque-destination blend for two pixels in 16-bit lanes: red and green
// are floor((s * a + d * (256 - a)) / 256), blue the sum of the two floored products.
inline __m128i BlendTwo(__m128i s16, __m128i d16) {
    const __m128i a = BroadcastAlpha(s16);
    const __m128i ia = _mm_sub_epi16(_mm_set1_epi16(256), a);
    // The products fit 16 unsigned bits, since s * a + d * (256 - a) is at most 255 * 256 = 65280,
    // and the logical shift reads them as unsigned.
    const __m128i sp = _mm_mullo_epi16(s16, a);
    const __m128i dp = _mm_mullo_epi16(d16, ia);
    const __m128i summed = _mm_srli_epi16(_mm_add_epi16(sp, dp), 8);
    // In the scalar form blue sits at bit 0, where each product's fraction is dropped before the
    // add, while red and green keep fractions that can carry. Blue therefore takes the sum of the
    // floors to give the same result.
    const __m128i floored = _mm_add_epi16(_mm_srli_epi16(sp, 8), _mm_srli_epi16(dp, 8));
    // Lanes 0 and 4 are blue.
    const __m128i blueMask = _mm_set_epi16(0, 0, 0, -1, 0, 0, 0, -1);
    return _mm_or_si128(_mm_and_si128(blueMask, floored), _mm_andnot_si128(blueMask, summed));
}

#endif

} // namespace

void BlendOverOpaque(const uint32_t* source, uint32_t* dest, int n) {
    int i = 0;
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    const __m128i alphaMask = _mm_set1_epi32(static_cast<int>(0xFF000000u));
    for (; i + 4 <= n; i += 4) {
        const __m128i s = Load(source + i);
        const __m128i d = Load(dest + i);
        const __m128i lo = BlendTwo(_mm_unpacklo_epi8(s, zero), _mm_unpacklo_epi8(d, zero));
        const __m128i hi = BlendTwo(_mm_unpackhi_epi8(s, zero), _mm_unpackhi_epi8(d, zero));
        // The alpha lanes of the blend are not used; the alpha byte is set to 255 because a blend
        // over an opaque destination is opaque.
        const __m128i blended = _mm_or_si128(_mm_packus_epi16(lo, hi), alphaMask);
        // Alpha 255 copies the source, alpha 0 keeps the destination.
        const __m128i sa = _mm_srli_epi32(s, 24);
        // Alpha 255 and 0 take s or d whole, as the scalar rule does. With a = 255 the lane
        // formula would still mix in d at weight 1.
        const __m128i opaque = _mm_cmpeq_epi32(sa, _mm_set1_epi32(255));
        const __m128i clear = _mm_cmpeq_epi32(sa, zero);
        __m128i out = _mm_or_si128(_mm_and_si128(opaque, s), _mm_andnot_si128(opaque, blended));
        out = _mm_or_si128(_mm_and_si128(clear, d), _mm_andnot_si128(clear, out));
        Store(dest + i, out);
    }
#endif
    for (; i < n; ++i) dest[i] = Pixel::BlendOverOpaque(source[i], dest[i]);
}

void AddOpaqueSource(const uint32_t* source, uint32_t* dest, int n) {
    int i = 0;
#if defined(__SSE2__)
    const __m128i rgb = _mm_set1_epi32(0x00FFFFFF);
    const __m128i zero = _mm_setzero_si128();
    for (; i + 4 <= n; i += 4) {
        const __m128i s = Load(source + i);
        // Zeroing the alpha byte of the addend keeps d's alpha, and _mm_adds_epu8 saturates each
        // byte at 255 just as AddSaturate does. A fully transparent source pixel contributes all
        // zeros.
        const __m128i clear = _mm_cmpeq_epi32(_mm_srli_epi32(s, 24), zero);
        const __m128i add = _mm_andnot_si128(clear, _mm_and_si128(s, rgb));
        Store(dest + i, _mm_adds_epu8(Load(dest + i), add));
    }
#endif
    for (; i < n; ++i) dest[i] = AddOne(source[i], dest[i]);
}

void AddScaledByAlpha(const uint32_t* source, uint32_t* dest, int n) {
    int i = 0;
#if defined(__SSE2__)
    const __m128i rgb = _mm_set1_epi32(0x00FFFFFF);
    const __m128i zero = _mm_setzero_si128();
    for (; i + 4 <= n; i += 4) {
        const __m128i s = Load(source + i);
        const __m128i lo = _mm_unpacklo_epi8(s, zero);
        const __m128i hi = _mm_unpackhi_epi8(s, zero);
        // Each channel times its own pixel's alpha, shifted right by 8, gives floor(c * sa / 256);
        // the alpha lane's result is masked off by rgb after packing.
        const __m128i slo = _mm_srli_epi16(_mm_mullo_epi16(lo, BroadcastAlpha(lo)), 8);
        const __m128i shi = _mm_srli_epi16(_mm_mullo_epi16(hi, BroadcastAlpha(hi)), 8);
        const __m128i add = _mm_and_si128(_mm_packus_epi16(slo, shi), rgb);
        Store(dest + i, _mm_adds_epu8(Load(dest + i), add));
    }
#endif
    for (; i < n; ++i) dest[i] = AddScaledOne(source[i], dest[i]);
}

} // namespace Zesty::PixelRows
