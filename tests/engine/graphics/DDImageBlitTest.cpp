// Surface blits in 16-bit 5-6-5 and 32-bit layouts against hand-computed pixels.
#include <gtest/gtest.h>

#include "DDTestRig.h"
#include "support/TestSupport.h"

using namespace Zesty;
using ddtest::Bits;
using ddtest::DisplayRig;
using ddtest::kMask24;
using ddtest::SurfacePixel;

// One source pixel blitted onto one destination pixel, read back as stored.
struct OnePixelCase {
    const char* name;
    int bits;
    uint32_t dest;   // ARGB of the opaque destination
    uint32_t source; // ARGB source pixel
    Color color;
    DrawMode mode;
    uint32_t expected; // surface value (32-bit values compared without the top byte)
};

class SurfaceBlitOnePixel : public ::testing::TestWithParam<OnePixelCase> {};

void PrintTo(const OnePixelCase& c, std::ostream* os) { *os << c.name; }

TEST_P(SurfaceBlitOnePixel, WritesHandComputedValue) {
    const OnePixelCase& c = GetParam();
    DisplayRig rig(Bits(c.bits));
    ASSERT_EQ(rig.result, 0);
    auto dest = rig.Image(1, 1, c.dest);
    auto src = rig.Memory(1, 1, {c.source});
    ASSERT_TRUE(dest->BuildSurface());
    dest->Blit(src.get(), 0, 0, Rect(0, 0, 1, 1), c.color, c.mode);
    ASSERT_TRUE(dest->mSurface);
    uint32_t got = SurfacePixel(dest->mSurface, 0, 0);
    if (c.bits == 32) got &= kMask24;
    EXPECT_EQ(got, c.expected) << c.name;
}

// Premultiplied native values used below: white at alpha 128 is 0x8410 in 5-6-5 and
// 0x808080 in 32 bits (each channel times 129 / 256).
INSTANTIATE_TEST_SUITE_P(
    Table, SurfaceBlitOnePixel,
    ::testing::Values(
        // Opaque copies.
        OnePixelCase{"565 opaque red", 16, 0xFF000000, 0xFFFF0000, Color::White, 0, 0xF800},
        OnePixelCase{"32 opaque red", 32, 0xFF000000, 0xFFFF0000, Color::White, 0, 0xFF0000},
        // Translucent white over black and over white: the destination keeps
        // (256 - 128) >> 3 = 16 of 32 in 5-6-5.
        OnePixelCase{"565 white/128 on black", 16, 0xFF000000, 0x80FFFFFF, Color::White, 0, 0x8410},
        OnePixelCase{"565 white/128 on white", 16, 0xFFFFFFFF, 0x80FFFFFF, Color::White, 0, 0xFFFF},
        OnePixelCase{"565 red/128 on white", 16, 0xFFFFFFFF, 0x80FF0000, Color::White, 0, 0xFBEF},
        OnePixelCase{"32 white/128 on black", 32, 0xFF000000, 0x80FFFFFF, Color::White, 0, 0x808080},
        OnePixelCase{"32 white/128 on white", 32, 0xFFFFFFFF, 0x80FFFFFF, Color::White, 0, 0xFFFFFF},
        // Tinted: equal factors 128 take the spread path (f5 = 16); red alone per channel.
        OnePixelCase{"565 white tinted grey", 16, 0xFF000000, 0xFFFFFFFF, Color(128, 128, 128, 255), 0, 0x7BEF},
        OnePixelCase{"565 white tinted red", 16, 0xFF000000, 0xFFFFFFFF, Color(255, 0, 0, 255), 0, 0xF000},
        OnePixelCase{"32 white tinted grey", 32, 0xFF000000, 0xFFFFFFFF, Color(128, 128, 128, 255), 0, 0x7F7F7F},
        OnePixelCase{"32 white tinted red", 32, 0xFF000000, 0xFFFFFFFF, Color(255, 0, 0, 255), 0, 0xFE0000},
        // Tinted translucent pixels: 5-6-5 halves 0x8410 through the spread form; 32 bits
        // red keeps 128 / 256 of the white destination and adds 0x80 x 255 / 256.
        OnePixelCase{"565 white/128 tinted grey", 16, 0xFF000000, 0x80FFFFFF, Color(128, 128, 128, 255), 0, 0x4208},
        OnePixelCase{"32 white/128 tinted red on white", 32, 0xFFFFFFFF, 0x80FFFFFF, Color(255, 0, 0, 255), 0,
                     0xFF7F7F},
        // The same in 5-6-5 (channels one by one): blue keeps 31 x 128 / 256 = 15 and green
        // 63 x 128 / 256 = 31 of the white below, red is full. Text tinted a colour that is not
        // grey draws its edges like this.
        OnePixelCase{"565 white/128 tinted red on white", 16, 0xFFFFFFFF, 0x80FFFFFF, Color(255, 0, 0, 255), 0, 0xFBEF},
        // Tinted colour with alpha 128 over black: factor 128 * 255 / 255 = 128 per channel,
        // destination weight 256 - 128 = 128.
        OnePixelCase{"32 white tinted half alpha", 32, 0xFF000000, 0xFFFFFFFF, Color(255, 255, 255, 128), 0,
                     0x7F7F7F},
        // Additive: sums saturate at each channel's maximum.
        OnePixelCase{"565 add grey on grey saturates", 16, 0xFF808080, 0xFF808080, Color::White, 1, 0xFFFF},
        OnePixelCase{"565 add grey on black", 16, 0xFF000000, 0xFF808080, Color::White, 1, 0x8410},
        OnePixelCase{"32 add saturates", 32, 0xFF909090, 0xFF808080, Color::White, 1, 0xFFFFFF},
        OnePixelCase{"32 add", 32, 0xFF101010, 0xFF808080, Color::White, 1, 0x909090},
        // Tinted additive: 0x80 * (128 * 255 / 255 = 128) / 256 = 0x40 added.
        OnePixelCase{"32 add tinted", 32, 0xFF101010, 0xFF808080, Color(255, 255, 255, 128), 1, 0x505050},
        // Multiply: white keeps 255 / 256 of each channel; black leaves the destination.
        OnePixelCase{"32 multiply white", 32, 0xFF808080, 0xFFFFFFFF, Color::White, 2, 0x7F7F7F},
        OnePixelCase{"565 multiply white", 16, 0xFF808080, 0xFFFFFFFF, Color::White, 2, 0x7BEF},
        OnePixelCase{"32 multiply black", 32, 0xFF808080, 0xFF000000, Color::White, 2, 0x808080},
        OnePixelCase{"565 multiply black", 16, 0xFF808080, 0xFF000000, Color::White, 2, 0x8410},
        // Mode 3 draws nothing.
        OnePixelCase{"32 unknown mode", 32, 0xFF808080, 0xFFFFFFFF, Color::White, 3, 0x808080}),
    testsupport::ByNameField());

class SurfaceBlitDepth : public ::testing::TestWithParam<int> {};

TEST_P(SurfaceBlitDepth, TransparentSourcePixelsLeaveDestinationAndOpaqueOnesCopyExactly) {
    const int bits = GetParam();
    DisplayRig rig(Bits(bits));
    auto dest = rig.Image(4, 1, 0xFF0000FF);
    auto src = rig.Memory(4, 1, {0xFFFF0000, 0x00000000, 0xFF00FF00, 0x00FFFFFF});
    dest->Blit(src.get(), 0, 0, Rect(0, 0, 4, 1), Color::White, 0);
    const uint32_t blue = bits == 16 ? 0x001F : 0x0000FF;
    const uint32_t red = bits == 16 ? 0xF800 : 0xFFFF0000;     // 32-bit copies take the alpha byte along
    const uint32_t green = bits == 16 ? 0x07E0 : 0xFF00FF00;
    EXPECT_EQ(SurfacePixel(dest->mSurface, 0, 0), red);
    EXPECT_EQ(SurfacePixel(dest->mSurface, 1, 0) & (bits == 16 ? 0xFFFF : kMask24), blue);
    EXPECT_EQ(SurfacePixel(dest->mSurface, 2, 0), green);
    EXPECT_EQ(SurfacePixel(dest->mSurface, 3, 0) & (bits == 16 ? 0xFFFF : kMask24), blue);
}

TEST_P(SurfaceBlitDepth, MirroredBlitReversesColumnsAndOneColumnEqualsPlainBlit) {
    const int bits = GetParam();
    DisplayRig rig(Bits(bits));
    auto src = rig.Memory(3, 2, {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFFFF, 0xFF000000, 0xFF808080});
    auto mirrored = rig.Image(5, 2, 0xFF000000);
    mirrored->BlitMirrored(src.get(), 1, 0, Rect(0, 0, 3, 2), Color::White, 0);
    auto plain = rig.Image(5, 2, 0xFF000000);
    plain->Blit(src.get(), 1, 0, Rect(0, 0, 3, 2), Color::White, 0);
    for (int y = 0; y < 2; ++y)
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(SurfacePixel(mirrored->mSurface, 1 + i, y) & kMask24,
                      SurfacePixel(plain->mSurface, 3 - i, y) & kMask24)
                << "column " << i << " row " << y;

    auto a = rig.Image(2, 2, 0xFF000000);
    auto b = rig.Image(2, 2, 0xFF000000);
    a->BlitMirrored(src.get(), 1, 0, Rect(1, 0, 1, 2), Color::White, 0);
    b->Blit(src.get(), 1, 0, Rect(1, 0, 1, 2), Color::White, 0);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 2; ++x)
            EXPECT_EQ(SurfacePixel(a->mSurface, x, y) & kMask24, SurfacePixel(b->mSurface, x, y) & kMask24);
}

TEST_P(SurfaceBlitDepth, MirroredAdditiveSaturatesAndMirrors) {
    const int bits = GetParam();
    DisplayRig rig(Bits(bits));
    auto src = rig.Memory(2, 1, {0xFFFF0000, 0xFF000000});
    auto dest = rig.Image(2, 1, 0xFF808080);
    dest->BlitMirrored(src.get(), 0, 0, Rect(0, 0, 2, 1), Color::White, 1);
    // Black adds nothing (left); red saturates the red channel (right).
    if (bits == 16) {
        EXPECT_EQ(SurfacePixel(dest->mSurface, 0, 0), 0x8410u);
        EXPECT_EQ(SurfacePixel(dest->mSurface, 1, 0), 0xFC10u);
    } else {
        EXPECT_EQ(SurfacePixel(dest->mSurface, 0, 0) & kMask24, 0x808080u);
        EXPECT_EQ(SurfacePixel(dest->mSurface, 1, 0) & kMask24, 0xFF8080u);
    }
}

TEST_P(SurfaceBlitDepth, SurfaceSourceIsOneKeyedCopy) {
    const int bits = GetParam();
    DisplayRig rig(Bits(bits));
    auto src = rig.Image(2, 1, {0xFFFF0000, 0x00000000});
    ASSERT_TRUE(src->BuildSurface());
    ASSERT_TRUE(src->mSurface->has_color_key());
    auto dest = rig.Image(3, 1, 0xFF00FF00);
    dest->Blit(src.get(), 1, 0, Rect(0, 0, 2, 1), Color::White, 0);
    const uint32_t green = bits == 16 ? 0x07E0 : 0x00FF00;
    const uint32_t red = bits == 16 ? 0xF800 : 0xFF0000;
    const uint32_t m = bits == 16 ? 0xFFFF : kMask24;
    EXPECT_EQ(SurfacePixel(dest->mSurface, 0, 0) & m, green);
    EXPECT_EQ(SurfacePixel(dest->mSurface, 1, 0) & m, red);
    EXPECT_EQ(SurfacePixel(dest->mSurface, 2, 0) & m, green); // under the transparent pixel
    // The destination's memory copies were dropped; reading back shows the new picture.
    EXPECT_EQ(dest->mPixels, nullptr);
    EXPECT_EQ(dest->GetPixels()[1] & 0xFFF0F0F0u, 0xFFF00000u);
}

TEST_P(SurfaceBlitDepth, UncachedSourceBlendsStraightFromItsPixels) {
    const int bits = GetParam();
    DisplayRig rig(Bits(bits));
    auto src = rig.Memory(1, 1, {0x80FFFFFF});
    src->SetUncached(true);
    auto dest = rig.Image(1, 1, 0xFF000000);
    dest->Blit(src.get(), 0, 0, Rect(0, 0, 1, 1), Color::White, 0);
    // 5-6-5 takes a five-bit alpha (128 >> 3 = 16 of 32); 32 bits blends by 128 / 256.
    if (bits == 16)
        EXPECT_EQ(SurfacePixel(dest->mSurface, 0, 0), 0x7BEFu);
    else
        EXPECT_EQ(SurfacePixel(dest->mSurface, 0, 0) & kMask24, 0x7F7F7Fu);
    EXPECT_EQ(src->mNativeData, nullptr); // no converted copy was kept
}

TEST_P(SurfaceBlitDepth, PalettisedSourceBlitsThroughItsPalette) {
    const int bits = GetParam();
    DisplayRig rig(Bits(bits));
    auto src = rig.Memory(2, 2, {0xFFFF0000, 0xFF0000FF, 0xFF0000FF, 0xFFFF0000});
    ASSERT_TRUE(src->Palettize());
    ASSERT_NE(src->mPalette, nullptr);
    auto dest = rig.Image(2, 2, 0xFF000000);
    dest->Blit(src.get(), 0, 0, Rect(0, 0, 2, 2), Color::White, 0);
    const uint32_t m = bits == 16 ? 0xFFFF : kMask24;
    const uint32_t red = bits == 16 ? 0xF800 : 0xFF0000, blue = bits == 16 ? 0x001F : 0x0000FF;
    EXPECT_EQ(SurfacePixel(dest->mSurface, 0, 0) & m, red);
    EXPECT_EQ(SurfacePixel(dest->mSurface, 1, 0) & m, blue);
    EXPECT_EQ(SurfacePixel(dest->mSurface, 0, 1) & m, blue);
    EXPECT_EQ(SurfacePixel(dest->mSurface, 1, 1) & m, red);
}

TEST_P(SurfaceBlitDepth, BlitOutsideTheImagesIsKeptInside) {
    const int bits = GetParam();
    DisplayRig rig(Bits(bits));
    auto src = rig.Memory(4, 4, std::vector<uint32_t>(16, 0xFFFFFFFF));
    auto dest = rig.Image(3, 3, 0xFF000000);
    dest->BlitNormal(src.get(), -2, 2, Rect(-1, 0, 8, 8), Color::White);
    dest->BlitAdditive(src.get(), 2, -3, Rect(0, 0, 9, 9), Color::White);
    dest->BlitMirroredNormal(src.get(), -1, -1, Rect(0, 0, 9, 9), Color::White);
    SUCCEED(); // the sanitizers watch for writes outside the surface
}

INSTANTIATE_TEST_SUITE_P(Depths, SurfaceBlitDepth, ::testing::Values(16, 32), ddtest::DepthName);

TEST(SurfaceBlit, NoLockDestinationDrawsNothingButTakesSurfaceCopy) {
    DisplayRig rig(Bits(32));
    auto dest = rig.Image(2, 1, 0xFF000000);
    ASSERT_TRUE(dest->BuildSurface());
    dest->mNoLock = true;
    auto mem = rig.Memory(1, 1, {0xFFFFFFFF});
    dest->BlitNormal(mem.get(), 0, 0, Rect(0, 0, 1, 1), Color::White);
    EXPECT_EQ(SurfacePixel(dest->mSurface, 0, 0) & kMask24, 0u);
    auto surf = rig.Image(1, 1, 0xFFFFFFFF);
    ASSERT_TRUE(surf->BuildSurface());
    dest->BlitNormal(surf.get(), 1, 0, Rect(0, 0, 1, 1), Color::White);
    EXPECT_EQ(SurfacePixel(dest->mSurface, 1, 0) & kMask24, 0xFFFFFFu);
}

TEST(SurfaceBlit, BlitOntoTranslucentImageGoesToMemory) {
    DisplayRig rig(Bits(32));
    auto dest = rig.Image(1, 1, 0x80000000);
    auto src = rig.Memory(1, 1, {0xFFFF0000});
    dest->Blit(src.get(), 0, 0, Rect(0, 0, 1, 1), Color::White, 0);
    EXPECT_EQ(dest->mSurface, nullptr);
    EXPECT_EQ(dest->GetPixels()[0], 0xFFFF0000u);
    // Multiply has no software form: nothing changes in memory.
    auto other = rig.Image(1, 1, 0x80000000);
    other->Blit(src.get(), 0, 0, Rect(0, 0, 1, 1), Color::White, 2);
    EXPECT_EQ(other->GetPixels()[0], 0x80000000u);
}

TEST(SurfaceBlit, SourceIsMarkedDrawn) {
    DisplayRig rig(Bits(16));
    auto src = rig.Memory(1, 1, {0xFFFFFFFF});
    auto dest = rig.Image(1, 1, 0xFF000000);
    src->mDrawn = false;
    dest->Blit(src.get(), 0, 0, Rect(0, 0, 1, 1), Color::White, 1);
    EXPECT_TRUE(src->mDrawn);
}
