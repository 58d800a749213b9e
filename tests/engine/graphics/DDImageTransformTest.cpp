// Rotated, stretched, mirrored-stretched and coverage surface loops.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstddef>
#include <string>
#include <tuple>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
// The address sanitizer's allocation hooks (its header is not always installed).
extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*malloc_hook)(const volatile void*, std::size_t),
                                                         void (*free_hook)(const volatile void*));
#endif

#include "DDTestRig.h"
#include "engine/graphics/Matrix3.h"

using namespace Zesty;
using ddtest::Bits;
using ddtest::DisplayRig;
using ddtest::kMask24;
using ddtest::SurfacePixel;

namespace {

// Opaque colours that tell columns apart: column c has blue c + 1 (times 16).
std::vector<uint32_t> ColumnRamp(int w, int h) {
    // For example, columns 0, 1 and 2 have blue 16, 32 and 48, with the same values on every row.
    std::vector<uint32_t> p;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) p.push_back(0xFF000000u | static_cast<uint32_t>((x + 1) * 16));
    return p;
}

} // namespace

TEST(SurfaceStretch, NearestNeighbourReadsEveryStepthColumn) {
    DisplayRig rig(Bits(32));
    auto src = rig.Memory(10, 1, ColumnRamp(10, 1));
    auto dest = rig.Image(4, 1, 0xFF000000);
    // The source is plain memory and the destination builds its surface on this draw. The last
    // argument, true, asks for the fast stretch.
    dest->BlitStretched(src.get(), Rect(0, 0, 4, 1), Rect(0, 0, 10, 1), Rect(0, 0, 4, 1), Color::White, 0, true);
    // stepX = 10 x 65536 / 4 = 163840: columns 0, 2, 5 and 7.
    const uint32_t expected[4] = {16, 48, 96, 128};
    for (int x = 0; x < 4; ++x) EXPECT_EQ(SurfacePixel(dest->mSurface, x, 0) & kMask24, expected[x]) << x;
    EXPECT_EQ(dest->mPixels, nullptr); // memory copies dropped after drawing on the surface
}

TEST(SurfaceStretch, MirroredStretchWritesColumnsRightToLeft) {
    DisplayRig rig(Bits(32));
    auto src = rig.Memory(3, 1, ColumnRamp(3, 1));
    auto dest = rig.Image(3, 1, 0xFF000000);
    dest->BlitStretchedMirrored(src.get(), Rect(0, 0, 3, 1), Rect(0, 0, 3, 1), Rect(0, 0, 3, 1), Color::White, 0,
                                false);
    // The mirror writes source column 2 (blue 48) at destination column 0.
    EXPECT_EQ(SurfacePixel(dest->mSurface, 0, 0) & kMask24, 48u);
    EXPECT_EQ(SurfacePixel(dest->mSurface, 1, 0) & kMask24, 32u);
    EXPECT_EQ(SurfacePixel(dest->mSurface, 2, 0) & kMask24, 16u);
}

TEST(SurfaceStretch, BlendsTranslucentAndAddsAdditiveSamples) {
    DisplayRig rig(Bits(16));
    auto src = rig.Memory(1, 1, {0x80FFFFFF});
    auto dest = rig.Image(2, 1, 0xFF000000);
    // The single source pixel is stretched over both destination pixels.
    dest->BlitStretched(src.get(), Rect(0, 0, 2, 1), Rect(0, 0, 1, 1), Rect(0, 0, 2, 1), Color::White, 0, true);
    // Premultiplied white at alpha 128 is 0x8410; black keeps nothing of itself.
    EXPECT_EQ(SurfacePixel(dest->mSurface, 0, 0), 0x8410u);
    dest->BlitStretched(src.get(), Rect(0, 0, 2, 1), Rect(0, 0, 1, 1), Rect(0, 0, 2, 1), Color::White, 7, true);
    // Any mode other than 0 adds: 16 + 16 red, 32 + 32 green (saturating at 63), 16 + 16 blue.
    EXPECT_EQ(SurfacePixel(dest->mSurface, 1, 0), 0xFFFFu);
}

TEST(SurfaceStretch, FastStretchOfSurfaceImageIsOneSurfaceCopy) {
    DisplayRig rig(Bits(16));
    auto src = rig.Image(2, 1, {0xFFFF0000, 0xFF0000FF});
    ASSERT_TRUE(src->BuildSurface());
    auto dest = rig.Image(4, 1, 0xFF000000);
    // With a surface-backed source and the fast flag, the whole stretch is one surface copy that
    // doubles each column: red 0xF800 twice, then blue 0x001F twice.
    dest->BlitStretched(src.get(), Rect(0, 0, 4, 1), Rect(0, 0, 2, 1), Rect(0, 0, 4, 1), Color::White, 0, true);
    EXPECT_EQ(SurfacePixel(dest->mSurface, 0, 0), 0xF800u);
    EXPECT_EQ(SurfacePixel(dest->mSurface, 1, 0), 0xF800u);
    EXPECT_EQ(SurfacePixel(dest->mSurface, 2, 0), 0x001Fu);
    EXPECT_EQ(SurfacePixel(dest->mSurface, 3, 0), 0x001Fu);
}

TEST(SurfaceStretch, SlowStretchOnOpaqueImageResamplesThenBlits) {
    DisplayRig rig(Bits(32));
    auto src = rig.Memory(1, 1, {0xFF402010});
    auto dest = rig.Image(3, 2, 0xFF000000);
    // With false, the stretch is resampled first and then blitted onto the opaque destination, so
    // the one source colour fills all six pixels.
    dest->BlitStretched(src.get(), Rect(0, 0, 3, 2), Rect(0, 0, 1, 1), Rect(0, 0, 3, 2), Color::White, 0, false);
    ASSERT_TRUE(dest->mSurface);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x) EXPECT_EQ(SurfacePixel(dest->mSurface, x, y) & kMask24, 0x402010u);
}

TEST(SurfaceRotate, AngleZeroAtIntegerPositionSkipsFirstColumnAndLastColumnAndRow) {
    DisplayRig rig(Bits(32));
    auto src = rig.Memory(4, 3, std::vector<uint32_t>(12, 0xFFFFFFFF));
    auto dest = rig.Image(20, 12, 0xFF000000);
    // Of the 4x3 source placed at (10, 5), only a 2x2 block lands, at columns 11 and 12 and rows 5
    // and 6.
    dest->BlitF(src.get(), 10.0f, 5.0f, Rect(0, 0, 4, 3), Rect(0, 0, 20, 12), Color::White, 0);
    for (int y = 0; y < 12; ++y)
        for (int x = 0; x < 20; ++x) {
            const bool drawn = (x == 11 || x == 12) && (y == 5 || y == 6);
            // A sample on a pixel weighs 254 of 256: 255 x 254 >> 8 = 253.
            EXPECT_EQ(SurfacePixel(dest->mSurface, x, y) & kMask24, drawn ? 0xFDFDFDu : 0u) << x << "," << y;
        }
}

TEST(SurfaceRotate, FractionalPositionStartsAtTheNextPixel) {
    DisplayRig rig(Bits(32));
    auto src = rig.Memory(4, 3, ColumnRamp(4, 3));
    auto dest = rig.Image(20, 12, 0xFF000000);
    // Pixel 10 gets nothing: the first drawn pixel is 11, the one after the fractional start.
    dest->BlitF(src.get(), 10.3f, 5.0f, Rect(0, 0, 4, 3), Rect(0, 0, 20, 12), Color::White, 0);
    EXPECT_EQ(SurfacePixel(dest->mSurface, 10, 5) & kMask24, 0u);
    // Pixel 11 samples source x 0.7: mostly column 1 (blue 32), some of column 0 (16).
    const uint32_t b = SurfacePixel(dest->mSurface, 11, 5) & 0xFF;
    EXPECT_GT(b, 16u);
    EXPECT_LT(b, 32u);
}

TEST(SurfaceRotate, TransparentTapsAndZeroAlphaAddLeaveDestination) {
    DisplayRig rig(Bits(16));
    auto clear = rig.Memory(4, 4, std::vector<uint32_t>(16, 0x00FFFFFF));
    auto opaque = rig.Memory(4, 4, std::vector<uint32_t>(16, 0xFFFFFFFF));
    auto dest = rig.Image(8, 8, 0xFF808080);
    // The first blit is wholly transparent in mode 0. The second adds an opaque source with colour
    // alpha 0 in mode 1. Grey 0x80 packs to 16, 32, 16 = 0x8410, and it must remain everywhere.
    dest->BlitRotated(clear.get(), 2.0f, 2.0f, Rect(0, 0, 4, 4), Rect(0, 0, 8, 8), Color::White, 0, 0.3, 2.0f, 2.0f);
    dest->BlitRotated(opaque.get(), 2.0f, 2.0f, Rect(0, 0, 4, 4), Rect(0, 0, 8, 8), Color(255, 255, 255, 0), 1, 0.3,
                      2.0f, 2.0f);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) EXPECT_EQ(SurfacePixel(dest->mSurface, x, y), 0x8410u) << x << "," << y;
}

// An unturned float-position blit of plain pixels takes a row-at-a-time path; the same
// picture palettised goes through the general sampler. Both must give the same surface,
// clipped or not, on either display depth.
struct StraightCase {
    // Used in the generated test names.
    const char* name;
    float x;
    float y;
};

class SurfaceStraightBlit : public ::testing::TestWithParam<std::tuple<int, StraightCase>> {};

TEST_P(SurfaceStraightBlit, MatchesTheGeneralSampler) {
    // The depth in bits and the float position of the 9x6 source.
    const auto& [bits, where] = GetParam();
    DisplayRig rig(Bits(bits));
    // Translucent and opaque colours of every alpha kind, from a small fixed generator.
    std::vector<uint32_t> pixels;
    // A fixed seed makes the pixel sequence the same on every run. Each pixel takes one of four
    // alphas from seed bits 8 and up, and 24 colour bits from bit 4 up.
    uint32_t seed = 12345;
    for (int i = 0; i < 9 * 6; ++i) {
        seed = seed * 1103515245u + 12345u;
        const uint32_t alphas[4] = {0x00u, 0x40u, 0xC8u, 0xFFu};
        pixels.push_back(alphas[(seed >> 8) % 4] << 24 | ((seed >> 4) & 0xFFFFFFu));
    }
    auto plain = rig.Memory(9, 6, pixels);
    auto palettised = rig.Memory(9, 6, pixels);
    // Only the palettised copy carries a palette, so only the plain one can take the row path.
    ASSERT_TRUE(palettised->Palettize());
    ASSERT_EQ(plain->mPalette, nullptr);

    std::vector<uint32_t> backdrop;
    // Each backdrop pixel differs. At most 191 x 0x010305 = 0xC140BB, which stays inside 24 bits,
    // so alpha stays 0xFF.
    for (int i = 0; i < 16 * 12; ++i) backdrop.push_back(0xFF000000u | static_cast<uint32_t>(i * 0x010305));
    auto fast = rig.Image(16, 12, backdrop);
    auto general = rig.Image(16, 12, backdrop);
    const Rect clip(0, 0, 16, 12);
    fast->BlitF(plain.get(), where.x, where.y, Rect(0, 0, 9, 6), clip, Color::White, 0);
    general->BlitF(palettised.get(), where.x, where.y, Rect(0, 0, 9, 6), clip, Color::White, 0);

    // Matching surfaces prove little if neither blit drew. A third, untouched surface shows that
    // the blits changed at least one pixel.
    auto untouched = rig.Image(16, 12, backdrop);
    ASSERT_TRUE(untouched->BuildSurface());
    int changed = 0;
    for (int y = 0; y < 12; ++y)
        for (int x = 0; x < 16; ++x) {
            const uint32_t got = SurfacePixel(fast->mSurface, x, y);
            EXPECT_EQ(got, SurfacePixel(general->mSurface, x, y)) << x << "," << y;
            changed += got != SurfacePixel(untouched->mSurface, x, y) ? 1 : 0;
        }
    EXPECT_GT(changed, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Positions, SurfaceStraightBlit,
    ::testing::Combine(::testing::Values(16, 32),
                       ::testing::Values(StraightCase{"Inside", 3.25f, 2.5f}, StraightCase{"Whole", 4.0f, 3.0f},
                                         StraightCase{"NearlyWhole", 2.999f, 1.001f},
                                         StraightCase{"ClippedLeftTop", -2.6f, -1.3f},
                                         StraightCase{"ClippedRightBottom", 10.7f, 8.45f})),
    [](const ::testing::TestParamInfo<std::tuple<int, StraightCase>>& info) {
        // For example, "Bits16Inside".
        return "Bits" + std::to_string(std::get<0>(info.param)) + std::get<1>(info.param).name;
    });

TEST(SurfaceRotate, QuarterTurnsStayInsideTheSource) {
    for (int bits : {16, 32}) {
        DisplayRig rig(Bits(bits));
        auto src = rig.Memory(5, 3, ColumnRamp(5, 3));
        auto dest = rig.Image(16, 16, 0xFF000000);
        // Four quarter turns about the middle of the 5x3 source (2.5, 1.5), alternating modes 0
        // and 1, all with a tinted translucent colour.
        for (int q = 0; q < 4; ++q)
            dest->BlitRotated(src.get(), 6.0f, 6.0f, Rect(0, 0, 5, 3), Rect(0, 0, 16, 16), Color(200, 100, 50, 180), q % 2,
                              q * M_PI / 2.0, 2.5f, 1.5f);
        // No expectation is made. A tap outside the source would be reported by a sanitizer.
        SUCCEED(); // the sanitizers watch every tap
    }
}

TEST(SurfaceRotate, NoLockImageDrawsNothingEvenAtAngleZero) {
    DisplayRig rig(Bits(32));
    auto src = rig.Memory(4, 4, std::vector<uint32_t>(16, 0xFFFFFFFF));
    auto dest = rig.Image(8, 8, 0xFF000000);
    ASSERT_TRUE(dest->BuildSurface());
    // With mNoLock set, even the unturned BlitF leaves every pixel black.
    dest->mNoLock = true;
    dest->BlitF(src.get(), 2.0f, 2.0f, Rect(0, 0, 4, 4), Rect(0, 0, 8, 8), Color::White, 0);
    dest->mNoLock = false;
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) EXPECT_EQ(SurfacePixel(dest->mSurface, x, y) & kMask24, 0u);
}

TEST(SurfaceCoverage, CoverageWeighsTheColour) {
    DisplayRig rig(Bits(32));
    auto dest = rig.Image(4, 2, 0xFFFFFFFF);
    // Coverage is read per pixel from the 4x2 array. Pixel 1 has coverage 0 and stays white, and
    // row 1 stays white although its coverage is set.
    const uint8_t coverage[8] = {255, 0, 128, 255, 0, 0, 0, 0};
    const Span span{0, 0, 4};
    dest->FillSpansWithCoverage(&span, 1, Color(0, 0, 0, 255), 0, coverage, 0, 0, 4, 2);
    // Coverage 255 at alpha 255: A = 255, the destination keeps 1 / 256 of 0xFF (0).
    EXPECT_EQ(SurfacePixel(dest->mSurface, 0, 0) & kMask24, 0u);
    EXPECT_EQ(SurfacePixel(dest->mSurface, 1, 0) & kMask24, 0xFFFFFFu);
    // Coverage 128: A = 129 x 255 >> 8 = 128; 0xFF x 128 >> 8 = 0x7F.
    EXPECT_EQ(SurfacePixel(dest->mSurface, 2, 0) & kMask24, 0x7F7F7Fu);
    EXPECT_EQ(SurfacePixel(dest->mSurface, 0, 1) & kMask24, 0xFFFFFFu);
}

TEST(SurfaceCoverage, EmptySpanListAndOutsideSpansDrawNothing) {
    DisplayRig rig(Bits(16));
    auto dest = rig.Image(4, 2, 0xFFFFFFFF);
    ASSERT_TRUE(dest->BuildSurface());
    const uint8_t coverage[8] = {255, 255, 255, 255, 255, 255, 255, 255};
    // The results show the first span covering all of row 0, clipped from x -3. The second span
    // draws nothing, as the image has only two rows.
    const Span spans[2] = {{0, -3, 20}, {5, 0, 4}};
    // A count of 0 draws nothing, though the array holds spans.
    dest->FillSpansWithCoverage(spans, 0, Color(0, 0, 0, 255), 0, coverage, 0, 0, 4, 2);
    EXPECT_EQ(SurfacePixel(dest->mSurface, 0, 0), 0xFFFFu);
    dest->FillSpansWithCoverage(spans, 2, Color(0, 0, 0, 255), 0, coverage, 0, 0, 4, 2);
    for (int x = 0; x < 4; ++x) EXPECT_EQ(SurfacePixel(dest->mSurface, x, 0), 0u);
    EXPECT_EQ(SurfacePixel(dest->mSurface, 0, 1), 0xFFFFu);
}

TEST(SurfaceMatrix, IdentityMatrixDrawsOntoTheSurface) {
    DisplayRig rig(Bits(32));
    auto src = rig.Memory(2, 2, std::vector<uint32_t>(4, 0xFFFF0000));
    auto dest = rig.Image(8, 8, 0xFF000000);
    const Matrix3 m; // identity
    // The identity matrix places the 2x2 red source at (3, 3). Some pixel must turn red, and
    // drawing on the surface drops the memory copy.
    dest->BlitMatrix(src.get(), 3.0f, 3.0f, m, Rect(0, 0, 8, 8), Color::White, 0, Rect(0, 0, 2, 2), false);
    ASSERT_TRUE(dest->mSurface);
    int red = 0;
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) red += (SurfacePixel(dest->mSurface, x, y) & 0xFF0000u) != 0;
    EXPECT_GT(red, 0);
    EXPECT_EQ(dest->mPixels, nullptr);
}

// ---------------------------------------------------------------------------------------
// The smooth stretch onto a surface allocates nothing once its tables exist.

namespace ddtransform_alloc {

// Allocations made on the counting thread while a Count is alive.
std::atomic<long> gAllocations{0};
// Thread-local, so allocations on other threads are never counted.
thread_local bool tCounting = false;

#if defined(__SANITIZE_ADDRESS__)
// The sanitizer's allocator calls these for malloc and operator new alike.
void OnMalloc(const volatile void*, std::size_t) {
    // Every allocation hook fires, but only those on a counting thread add to the total.
    if (tCounting) gAllocations.fetch_add(1, std::memory_order_relaxed);
}
void OnFree(const volatile void*) {}
#endif

class Count {
public:
    Count() {
#if defined(__SANITIZE_ADDRESS__)
        // The static runs the install only once per process. A nonzero result is taken as
        // installed.
        static const bool installed = __sanitizer_install_malloc_and_free_hooks(OnMalloc, OnFree) != 0;
        mHooked = installed;
#endif
        // Each Count starts from zero and counts only until it is destroyed.
        gAllocations = 0;
        tCounting = true;
    }
    // Stops counting, so later test-framework allocations stay out of the total.
    ~Count() { tCounting = false; }
    Count(const Count&) = delete;
    Count& operator=(const Count&) = delete;
    // Whether allocations can be seen at all in this build.
    bool Hooked() const { return mHooked; }
    // Read inside the Count's scope, before the destructor stops counting.
    long Allocations() const { return gAllocations.load(); }

private:
    // Stays false in builds without the address sanitizer, which makes the test skip its
    // allocation check.
    bool mHooked = false;
};

struct StretchCase {
    const char* name;
    int bits;
    Color color;
    DrawMode mode;
};

// Names each instance by the case's name field.
std::string CaseName(const ::testing::TestParamInfo<StretchCase>& info) { return info.param.name; }

// A smooth gradient with translucent corners, so that every blend path is taken.
std::vector<uint32_t> Gradient(int w, int h) {
    std::vector<uint32_t> p;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // Only the top-left pixel is translucent (alpha 0x80). In the 7x5 use, red runs to 6 x
            // 30 = 180 and green to 4 x 40 = 160, so neither leaves its byte.
            const uint32_t a = (x == 0 && y == 0) ? 0x80u : 0xFFu;
            p.push_back((a << 24) | (static_cast<uint32_t>(x * 30) << 16) | (static_cast<uint32_t>(y * 40) << 8) | 0x20u);
        }
    return p;
}

} // namespace ddtransform_alloc

class SmoothSurfaceStretch : public ::testing::TestWithParam<ddtransform_alloc::StretchCase> {};

TEST_P(SmoothSurfaceStretch, RepeatedStretchAllocatesNothingAndMatchesTheFirst) {
    const auto& c = GetParam();
    DisplayRig rig(Bits(c.bits));
    auto src = rig.Memory(7, 5, ddtransform_alloc::Gradient(7, 5));
    // Two identical destinations, so the repeat can be compared row for row with the first.
    auto first = rig.Image(40, 30, 0xFF102030);
    auto again = rig.Image(40, 30, 0xFF102030);
    const Rect dest(3, 2, 31, 23), from(0, 0, 7, 5), clip(0, 0, 40, 30);
    // The first stretch of the thread may make its tables; the second reuses them.
    first->BlitStretched(src.get(), dest, from, clip, c.color, c.mode, false);
    ASSERT_TRUE(first->mSurface);
    // The surface is built before counting begins, so making it is not counted as a stretch
    // allocation.
    ASSERT_TRUE(again->BuildSurface());
    long allocations = 0;
    bool hooked = false;
    {
        ddtransform_alloc::Count count;
        again->BlitStretched(src.get(), dest, from, clip, c.color, c.mode, false);
        allocations = count.Allocations();
        hooked = count.Hooked();
    }
    // The repeat must match the first result exactly, so any reuse of tables changes nothing.
    for (int y = 0; y < 30; ++y) ASSERT_EQ(ddtest::SurfaceRow(again->mSurface, y), ddtest::SurfaceRow(first->mSurface, y)) << y;
    // The stretch drew something other than the background inside the destination.
    EXPECT_NE(SurfacePixel(first->mSurface, 20, 15), SurfacePixel(first->mSurface, 0, 0));
    // The skip comes after the comparisons, so they run in every build.
    if (!hooked) GTEST_SKIP() << "allocations are counted only under the address sanitizer";
    EXPECT_EQ(allocations, 0);
}

INSTANTIATE_TEST_SUITE_P(
    ModesAndDepths, SmoothSurfaceStretch,
    ::testing::Values(ddtransform_alloc::StretchCase{"Normal16", 16, Color::White, DRAWMODE_NORMAL},
                      ddtransform_alloc::StretchCase{"Normal32", 32, Color::White, DRAWMODE_NORMAL},
                      ddtransform_alloc::StretchCase{"Tinted32", 32, Color(200, 100, 50, 180), DRAWMODE_NORMAL},
                      ddtransform_alloc::StretchCase{"Additive16", 16, Color::White, DRAWMODE_ADDITIVE},
                      ddtransform_alloc::StretchCase{"TintedAdditive32", 32, Color(90, 90, 90, 255),
                                                     DRAWMODE_ADDITIVE}),
    ddtransform_alloc::CaseName);

TEST(SurfaceStretch, SmoothStretchOfOpaquePictureEqualsTheSoftwareStretch) {
    DisplayRig rig(Bits(32));
    std::vector<uint32_t> pixels = ddtransform_alloc::Gradient(6, 4);
    // Making the top-left pixel opaque makes the whole picture opaque.
    pixels[0] |= 0xFF000000u;
    auto src = rig.Memory(6, 4, pixels);
    auto dest = rig.Image(25, 17, 0xFF000000);
    // The same stretch into a plain memory image is the reference. Only the 24 colour bits are
    // compared.
    auto memory = rig.Memory(25, 17, std::vector<uint32_t>(25 * 17, 0xFF000000));
    const Rect to(2, 1, 21, 15), from(0, 0, 6, 4), clip(0, 0, 25, 17);
    dest->BlitStretched(src.get(), to, from, clip, Color::White, DRAWMODE_NORMAL, false);
    memory->BlitStretched(src.get(), to, from, clip, Color::White, DRAWMODE_NORMAL, false);
    for (int y = 0; y < 17; ++y)
        for (int x = 0; x < 25; ++x)
            ASSERT_EQ(SurfacePixel(dest->mSurface, x, y) & kMask24, memory->GetPixels()[y * 25 + x] & kMask24)
                << x << "," << y;
}
