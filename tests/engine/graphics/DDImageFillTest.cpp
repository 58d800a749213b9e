// Surface fills and lines in 16-bit 5-6-5 and 32-bit layouts against hand-computed pixels.
#include <gtest/gtest.h>

#include <set>
#include <utility>

#include "DDTestRig.h"
#include "support/TestSupport.h"

using namespace Zesty;
using ddtest::Bits;
using ddtest::DisplayRig;
using ddtest::kMask24;
using ddtest::SurfacePixel;

// The destination is an opaque ARGB colour. The expected value is the stored surface word; 32-bit
// values are compared without the top byte.
struct FillCase {
    const char* name;
    int bits;
    uint32_t dest;
    Color color;
    DrawMode mode;
    uint32_t expected;
};

class SurfaceFill : public ::testing::TestWithParam<FillCase> {};

void PrintTo(const FillCase& c, std::ostream* os) { *os << c.name; }

// BuildSurface runs first so the fill lands on the surface. A transparent image would be filled in
// memory instead, as FillOnTransparentImageGoesToMemory shows. The whole 3 x 2 area is filled, and
// every pixel is checked.
TEST_P(SurfaceFill, WritesHandComputedValue) {
    const FillCase& c = GetParam();
    DisplayRig rig(Bits(c.bits));
    auto image = rig.Image(3, 2, c.dest);
    ASSERT_TRUE(image->BuildSurface());
    image->FillRect(Rect(0, 0, 3, 2), c.color, c.mode);
    ASSERT_TRUE(image->mSurface);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x) {
            uint32_t got = SurfacePixel(image->mSurface, x, y);
            if (c.bits == 32) got &= kMask24;
            EXPECT_EQ(got, c.expected) << c.name << " at " << x << "," << y;
        }
}

// Alpha 0 leaves the grey destination as it was (0x808080 packs to 0x8410), and mode 5 is not a
// known mode, so the destination is kept.
INSTANTIATE_TEST_SUITE_P(
    Table, SurfaceFill,
    ::testing::Values(
        // Opaque white: (c + 1) x mask >> 8 gives the full channel in 5-6-5, while the
        // 32-bit rule c x mask >> 8 gives 254.
        FillCase{"565 white", 16, 0xFF000000, Color(255, 255, 255, 255), 0, 0xFFFF},
        FillCase{"32 white", 32, 0xFF000000, Color(255, 255, 255, 255), 0, 0xFEFEFE},
        FillCase{"565 alpha 0 unchanged", 16, 0xFF808080, Color(255, 0, 0, 0), 0, 0x8410},
        // Half red over white: 5-6-5 red 0x7800 + 0x7800, green 0x3E0, blue 0xF.
        FillCase{"565 red half over white", 16, 0xFFFFFFFF, Color(255, 0, 0, 128), 0, 0xF3EF},
        // 32 bits: destination halves to 0x7F per channel, red adds 0x7F.
        FillCase{"32 red half over white", 32, 0xFFFFFFFF, Color(255, 0, 0, 128), 0, 0xFE7F7F},
        FillCase{"565 additive white saturates", 16, 0xFF808080, Color(255, 255, 255, 255), 1, 0xFFFF},
        // Addend (a x c / 255) >> (8 - bits): red 16 >> 3 = 2, green 8 >> 2 = 2, blue 0.
        FillCase{"565 additive small", 16, 0xFF000000, Color(16, 8, 0, 255), 1, 0x1040},
        // a = 128: 1280 / 255 = 5, 2560 / 255 = 10, 3840 / 255 = 15.
        FillCase{"32 additive", 32, 0xFFF0F0F0, Color(10, 20, 30, 128), 1, 0xF5FAFF},
        FillCase{"32 additive saturates", 32, 0xFFFFFFFF, Color(10, 20, 30, 128), 1, 0xFFFFFF},
        FillCase{"32 unknown mode", 32, 0xFF102030, Color(255, 255, 255, 255), 5, 0x102030}),
    testsupport::ByNameField());

class SurfaceLines : public ::testing::TestWithParam<int> {};

// The line from (0.5, 0.5) to (10.5, 3.5) sets one pixel per column, 11 in all, stepping down a
// row about every three columns. Every other pixel must stay black.
TEST_P(SurfaceLines, PlainLineWalksTheExpectedPixels) {
    const int bits = GetParam();
    DisplayRig rig(Bits(bits));
    auto image = rig.Image(12, 5, 0xFF000000);
    image->DrawLine(0.5, 0.5, 10.5, 3.5, Color(255, 255, 255, 255), 0);
    const std::set<std::pair<int, int>> expected = {{0, 0}, {1, 0}, {2, 1}, {3, 1}, {4, 1}, {5, 2},
                                                    {6, 2}, {7, 2}, {8, 3}, {9, 3}, {10, 3}};
    // White through the line rule: ((255 x M + M / 2) >> 8) & M per channel.
    const uint32_t white = bits == 16 ? 0xF7DE : 0xFEFEFE;
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 12; ++x) {
            uint32_t v = SurfacePixel(image->mSurface, x, y);
            if (bits == 32) v &= kMask24;
            EXPECT_EQ(v, expected.count({x, y}) ? white : 0u) << x << "," << y;
        }
}

// Additive green drawn in both directions must match word for word, top byte included.
TEST_P(SurfaceLines, LineDrawnBackwardsCoversTheSamePixels) {
    const int bits = GetParam();
    DisplayRig rig(Bits(bits));
    auto a = rig.Image(12, 5, 0xFF000000);
    auto b = rig.Image(12, 5, 0xFF000000);
    a->DrawLine(0.5, 0.5, 10.5, 3.5, Color(0, 255, 0, 255), 1);
    b->DrawLine(10.5, 3.5, 0.5, 0.5, Color(0, 255, 0, 255), 1);
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 12; ++x)
            EXPECT_EQ(SurfacePixel(a->mSurface, x, y), SurfacePixel(b->mSurface, x, y)) << x << "," << y;
}

// The reversed horizontal line with fractional ends covers columns 3 to 10 of row 5. The vertical
// anti-aliased line covers rows 2 to 9 of column 4. Both are checked against fill rounding, so a
// pixel showing the line's 0xF7DE would fail.
TEST_P(SurfaceLines, HorizontalAndVerticalLinesBecomeFills) {
    const int bits = GetParam();
    DisplayRig rig(Bits(bits));
    auto image = rig.Image(12, 12, 0xFF000000);
    image->DrawLine(10.7, 5.9, 3.2, 5.9, Color(255, 255, 255, 255), 0);
    image->DrawLineAA(4.0, 9.5, 4.0, 2.5, Color(255, 255, 255, 255), 0);
    const uint32_t fill = bits == 16 ? 0xFFFF : 0xFEFEFE; // the fill's rounding, not the line's
    for (int y = 0; y < 12; ++y)
        for (int x = 0; x < 12; ++x) {
            const bool row = y == 5 && x >= 3 && x <= 10;
            const bool column = x == 4 && y >= 2 && y <= 9;
            uint32_t v = SurfacePixel(image->mSurface, x, y);
            if (bits == 32) v &= kMask24;
            EXPECT_EQ(v, (row || column) ? fill : 0u) << x << "," << y;
        }
}

// Both endpoints lie inside pixel (2, 2), so no neighbour may receive any weight.
TEST_P(SurfaceLines, AntiAliasedLineInOnePixelBlendsOnlyThatPixel) {
    const int bits = GetParam();
    DisplayRig rig(Bits(bits));
    auto image = rig.Image(4, 4, 0xFF000000);
    image->DrawLineAA(2.0, 2.0, 2.5, 2.25, Color(255, 255, 255, 255), 0);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) {
            const uint32_t v = SurfacePixel(image->mSurface, x, y) & (bits == 16 ? 0xFFFF : kMask24);
            if (x == 2 && y == 2) {
                // Weight 255 over black: 32-bit 0xFE x 255 >> 8 = 0xFD per channel. 5-6-5
                // white packs as (30, 62, 30); weight 255 >> 3 = 31 of 32 gives (29, 60, 29).
                EXPECT_EQ(v, bits == 16 ? 0xEF9Du : 0xFDFDFDu);
            } else {
                EXPECT_EQ(v, 0u) << x << "," << y;
            }
        }
}

// Column 7 is beyond the reach of both lines, since the second ends at x 6. Any white found there
// would come from a neighbour write that wrapped past a row edge.
TEST_P(SurfaceLines, AntiAliasedLineNeverWritesOutsideTheSurface) {
    const int bits = GetParam();
    DisplayRig rig(Bits(bits));
    auto image = rig.Image(8, 12, 0xFF000000);
    // Steep, leaning left to column 0: the neighbour of column 0 would be column -1.
    image->DrawLineAA(1.0, 0.0, 0.0, 11.0, Color(255, 255, 255, 255), 0);
    // Shallow, along the last row: the neighbour below would be past the last row.
    image->DrawLineAA(0.0, 10.0, 6.0, 11.0, Color(255, 255, 255, 255), 0);
    for (int y = 0; y < 12; ++y) EXPECT_EQ(SurfacePixel(image->mSurface, 7, y) & kMask24, 0u) << "row " << y;
}

// Both flags are set so the anti-aliased line takes the surface path. Every pixel staying black
// shows that mNoLock stops the surface write.
TEST_P(SurfaceLines, AntiAliasedLineHonoursNoLock) {
    const int bits = GetParam();
    DisplayRig rig(Bits(bits));
    auto image = rig.Image(8, 8, 0xFF000000);
    ASSERT_TRUE(image->BuildSurface());
    image->mNoLock = true;
    image->DrawLineAANormal(0.0, 0.0, 7.0, 5.0, Color(255, 255, 255, 255));
    image->mNoLock = false;
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) EXPECT_EQ(SurfacePixel(image->mSurface, x, y) & kMask24, 0u);
}

// Additive anti-aliasing has no surface form, so the surface stays black. A transparent image
// keeps no surface and is drawn in its memory pixels, where at least one pixel must change.
TEST_P(SurfaceLines, AdditiveAntiAliasedLineOnSurfaceDrawsNothingButInMemoryItDraws) {
    const int bits = GetParam();
    DisplayRig rig(Bits(bits));
    auto surface = rig.Image(8, 8, 0xFF000000);
    ASSERT_TRUE(surface->BuildSurface());
    surface->DrawLineAA(0.0, 0.0, 7.0, 5.0, Color(255, 255, 255, 255), 1);
    ASSERT_TRUE(surface->mSurface);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) EXPECT_EQ(SurfacePixel(surface->mSurface, x, y) & kMask24, 0u);

    auto memory = rig.Image(8, 8, 0x00000000); // transparent: drawn in memory
    memory->DrawLineAA(0.0, 0.0, 7.0, 5.0, Color(255, 255, 255, 255), 1);
    EXPECT_EQ(memory->mSurface, nullptr);
    bool any = false;
    for (std::size_t i = 0; i < 64; ++i) any = any || (memory->GetPixels()[i] & kMask24) != 0;
    EXPECT_TRUE(any);
}

// Only pixel (0, 0), the line's start, is checked.
TEST_P(SurfaceLines, TranslucentLineBlendsWithDestination) {
    const int bits = GetParam();
    DisplayRig rig(Bits(bits));
    auto image = rig.Image(4, 4, 0xFFFFFFFF);
    image->DrawLineNormal(0.0, 0.0, 3.0, 2.0, Color(0, 0, 0, 128));
    // Black at alpha 128 over white keeps half of each channel.
    if (bits == 32) {
        // ((0xFF x 128) + 0x7F) >> 8 = 0x7F per channel.
        EXPECT_EQ(SurfacePixel(image->mSurface, 0, 0) & kMask24, 0x7F7F7Fu);
    } else {
        // Red ((0xF800 x 128) + 0x7C00) >> 8 & 0xF800 = 0x7800; green 0x3E0; blue 0xF.
        EXPECT_EQ(SurfacePixel(image->mSurface, 0, 0), 0x7BEFu);
    }
}

INSTANTIATE_TEST_SUITE_P(Depths, SurfaceLines, ::testing::Values(16, 32), ddtest::DepthName);

// The oversized rectangle is clipped, and pixel (2, 2) gets blue 0xFE from the 32-bit fill rule
// 255 x 255 >> 8. With mNoLock set, neither the normal nor the additive fill changes it.
TEST(SurfaceFillRect, IsClippedToTheSurfaceAndNoLockDrawsNothing) {
    DisplayRig rig(Bits(32));
    auto image = rig.Image(3, 3, 0xFF000000);
    image->FillRectNormal(Rect(-5, -5, 100, 100), Color(0, 0, 255, 255));
    EXPECT_EQ(SurfacePixel(image->mSurface, 2, 2) & kMask24, 0x0000FEu);
    image->mNoLock = true;
    image->FillRectNormal(Rect(0, 0, 3, 3), Color(255, 0, 0, 255));
    image->FillRectAdditive(Rect(0, 0, 3, 3), Color(255, 0, 0, 255));
    image->mNoLock = false;
    EXPECT_EQ(SurfacePixel(image->mSurface, 1, 1) & kMask24, 0x0000FEu);
}

// The first pixel is transparent, so no surface is built. The fill is stored as exact ARGB
// 0xFFFF0000, without the surface rounding to 0xFE.
TEST(SurfaceFillRect, FillOnTransparentImageGoesToMemory) {
    DisplayRig rig(Bits(16));
    auto image = rig.Image(2, 1, {0x00000000, 0xFF000000});
    image->FillRect(Rect(0, 0, 1, 1), Color(255, 0, 0, 255), 0);
    EXPECT_EQ(image->mSurface, nullptr);
    EXPECT_EQ(image->GetPixels()[0], 0xFFFF0000u);
}
