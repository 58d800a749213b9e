#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "engine/graphics/PixelBlenders.h"
#include "engine/graphics/PixelRows.h"

using namespace Zesty;

namespace {

// Deterministic pixel stream covering every alpha with varied colours, plus the
// extreme values.
std::vector<uint32_t> Stream(uint32_t seed, std::size_t n) {
    std::vector<uint32_t> out(n);
    uint32_t state = seed;
    for (std::size_t i = 0; i < n; ++i) {
        state = state * 214013u + 2531011u;
        const uint32_t a = static_cast<uint32_t>(i % 256);
        uint32_t rgb = (state >> 8) & 0x00FFFFFF;
        if (i % 7 == 0) rgb = 0x00FFFFFF;
        if (i % 11 == 0) rgb = 0;
        out[i] = a << 24 | rgb;
    }
    return out;
}

} // namespace

TEST(MemoryImagePixelRows, RowLoopsMatchThePerPixelRules) {
    // 1027 pixels: whole groups of four plus a tail.
    const std::size_t n = 256 * 4 + 3;
    const std::vector<uint32_t> source = Stream(1, n);
    std::vector<uint32_t> dest = Stream(2, n);
    for (uint32_t& d : dest) d |= 0xFF000000; // the opaque-destination rule assumes opaque
    std::vector<uint32_t> destTranslucent = Stream(3, n);

    std::vector<uint32_t> rows = dest;
    PixelRows::BlendOverOpaque(source.data(), rows.data(), static_cast<int>(n));
    for (std::size_t i = 0; i < n; ++i)
        ASSERT_EQ(rows[i], Pixel::BlendOverOpaque(source[i], dest[i])) << i;

    // Additive rows against the additive rule, for sources without and with translucency.
    const AdditiveBlender opaqueAdd(Color::White, false);
    const AdditiveBlender translucentAdd(Color::White, true);
    rows = destTranslucent;
    PixelRows::AddOpaqueSource(source.data(), rows.data(), static_cast<int>(n));
    for (std::size_t i = 0; i < n; ++i) ASSERT_EQ(rows[i], opaqueAdd(source[i], destTranslucent[i])) << i;
    rows = destTranslucent;
    PixelRows::AddScaledByAlpha(source.data(), rows.data(), static_cast<int>(n));
    for (std::size_t i = 0; i < n; ++i) ASSERT_EQ(rows[i], translucentAdd(source[i], destTranslucent[i])) << i;
}
