/*
 * Tests how MemoryImage blits one image onto another, both plainly and mirrored and stretched, and
 * checks the pure helpers ClipStretch and ClipStretchMirrored. Each test builds small images with
 * the fixture's MakeImage, draws, then reads the result back through At or Pixels and compares
 * exact ARGB values. Alpha sits in the top byte of each value, so 0x80FF0000 is half-alpha red.
 * The per-pixel blend rules are checked first through BlitOne. Later tests check the side effects
 * on both images, clipping, the agreement between the run path and the per-pixel path, palettised
 * sources, and the fast and smooth stretch paths.
 */
#include <gtest/gtest.h>

#include <vector>

#include "MemoryImageFixtures.h"
#include "engine/graphics/MemoryImage.h"

using namespace Zesty;
using namespace memimage_test;

namespace {

// One source pixel blitted over one destination pixel.
struct BlendCase {
    // name is streamed into the failure message so a failing row can be found; source and dest are
    // packed ARGB values, each filling one 1x1 image.
    const char* name;
    uint32_t source;
    uint32_t dest;
    Color color;
    DrawMode mode;
    // The destination pixel after the blit, compared for exact equality, so rounding in the blend
    // rules is part of the contract.
    uint32_t expected;
};

// Builds a fresh 1x1 source and destination on every call so no case can see state left by
// another, blits the whole source to the origin and returns the resulting destination pixel.
uint32_t BlitOne(uint32_t source, uint32_t dest, const Color& color, DrawMode mode) {
    auto src = MakeImage(1, 1, source);
    auto dst = MakeImage(1, 1, dest);
    dst->Blit(src.get(), 0, 0, Rect(0, 0, 1, 1), color, mode);
    return At(*dst, 0, 0);
}

} // namespace

TEST(MemoryImageBlit, BlendRulesPerPixel) {
    // Besides normal and additive blending, the table covers DRAWMODE_MULTIPLY, which the
    // expectations show leaves the destination untouched. It also shows that an alpha-0 tint draws
    // nothing and that a translucent source over a fully transparent destination lands unchanged.
    const BlendCase cases[] = {
        // Opaque destination, white: opaque copies, transparent keeps, translucent
        // blends red and green as the floor of the sum, blue as the sum of floors.
        {"opaque copy", 0xFF123456, 0xFF0000FF, Color::White, DRAWMODE_NORMAL, 0xFF123456},
        {"transparent keeps", 0x00123456, 0xFF0000FF, Color::White, DRAWMODE_NORMAL, 0xFF0000FF},
        {"half over blue", 0x80FF0000, 0xFF0000FF, Color::White, DRAWMODE_NORMAL, 0xFF7F007F},
        {"half over grey", 0x80FFFFFF, 0xFF808080, Color::White, DRAWMODE_NORMAL, 0xFFBFBFBF},
        // Translucent destination: na = 128 + 127 * 128 / 255 = 191, l = 255 * 128 / 191 = 170;
        // red (255 * 170) / 256 = 169, blue 0 + (255 * 86) / 256 = 85.
        {"alpha-aware", 0x80FF0000, 0x800000FF, Color::White, DRAWMODE_NORMAL, 0xBFA90055},
        // Full weight keeps the source exactly.
        {"opaque over translucent", 0xFFFFFFFF, 0x80000000, Color::White, DRAWMODE_NORMAL, 0xFFFFFFFF},
        {"translucent over transparent", 0x80FFFFFF, 0x00000000, Color::White, DRAWMODE_NORMAL, 0x80FFFFFF},
        // White at alpha 128 tints as grey 255: m = 128, l = 128 over opaque black.
        {"colour alpha 128", 0xFFFFFFFF, 0xFF000000, Color(255, 255, 255, 128), DRAWMODE_NORMAL, 0xFF7F7F7F},
        {"grey tint", 0xFFFFFFFF, 0x80000000, Color(128, 128, 128), DRAWMODE_NORMAL, 0xFF7F7F7F},
        // Red tint: red (255 * 256 * 255) / 65536 = 254, green and blue 0.
        {"red tint", 0xFFFFFFFF, 0xFF0000FF, Color(255, 0, 0), DRAWMODE_NORMAL, 0xFFFE0000},
        {"tint with alpha 0", 0xFFFFFFFF, 0xFF0000FF, Color(255, 0, 0, 0), DRAWMODE_NORMAL, 0xFF0000FF},
        // Additive: saturates per channel and keeps the destination alpha.
        {"add opaque", 0xFF203040, 0x80F00A0A, Color::White, DRAWMODE_ADDITIVE, 0x80FF3A4A},
        {"add translucent", 0x80404040, 0xFF101010, Color::White, DRAWMODE_ADDITIVE, 0xFF303030},
        {"add red tint", 0xFF808080, 0xFF000000, Color(255, 0, 0), DRAWMODE_ADDITIVE, 0xFF7F0000},
        // k' = 255 * 128 / 255 = 128; red (64 * 128 * 128) / 65536 = 16, blue ((64 * 128) / 256) * 128 / 256 = 16.
        {"add tint translucent", 0x80404040, 0xFF000000, Color(255, 0, 255, 128), DRAWMODE_ADDITIVE, 0xFF100010},
        {"add transparent adds nothing", 0x00FFFFFF, 0xFF101010, Color::White, DRAWMODE_ADDITIVE, 0xFF101010},
        {"mode 2 draws nothing", 0xFFFFFFFF, 0xFF000000, Color::White, DRAWMODE_MULTIPLY, 0xFF000000},
    };
    // EXPECT rather than ASSERT lets every failing case report in one run instead of stopping at
    // the first.
    for (const BlendCase& c : cases)
        EXPECT_EQ(BlitOne(c.source, c.dest, c.color, c.mode), c.expected) << c.name;
}

// One Blit both sets mDrawn on the source and raises the destination's mChangeCount by exactly
// one.
TEST(MemoryImageBlit, BlitMarksTheSourceDrawnAndCountsAChange) {
    auto src = MakeImage(1, 1, 0xFFFFFFFF);
    auto dst = MakeImage(1, 1, 0xFF000000);
    // Taking a snapshot instead of assuming a starting count keeps the test independent of
    // whatever construction and SetPixels recorded.
    const int count = dst->mChangeCount;
    dst->Blit(src.get(), 0, 0, Rect(0, 0, 1, 1), Color::White, DRAWMODE_NORMAL);
    EXPECT_TRUE(src->mDrawn);
    EXPECT_EQ(dst->mChangeCount, count + 1);
}

// A plain Image with only its size set gives the blit no pixel data to read; the destination pixel
// must stay opaque black.
TEST(MemoryImageBlit, NonMemorySourceDrawsNothing) {
    Image plain;
    plain.mWidth = 1;
    plain.mHeight = 1;
    auto dst = MakeImage(1, 1, 0xFF000000);
    dst->Blit(&plain, 0, 0, Rect(0, 0, 1, 1), Color::White, DRAWMODE_NORMAL);
    EXPECT_EQ(At(*dst, 0, 0), 0xFF000000u);
}

// Source rectangle x 2..4 over both rows is placed at destination x 1, so columns 1..3 turn white
// and columns 0, 4 and 5 stay black. The 8-wide white source would let a run continue past x 4,
// and the check shows it stops at the rectangle's edge.
TEST(MemoryImageBlit, RunsLongerThanTheRectangleStopAtItsEdge) {
    auto src = MakeImage(8, 2, 0xFFFFFFFF);
    auto dst = MakeImage(6, 2, 0xFF000000);
    dst->Blit(src.get(), 1, 0, Rect(2, 0, 3, 2), Color::White, DRAWMODE_NORMAL);
    EXPECT_EQ(Pixels(*dst), (std::vector<uint32_t>{0xFF000000, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFF000000,
                                                       0xFF000000, 0xFF000000, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF,
                                                       0xFF000000, 0xFF000000}));
}

// The row mixes opaque, fully transparent and translucent pixels. For example, 0x40FFFFFF over
// opaque blue gives red and green 255 at weight 64, which is 0x3F, while blue stays at 0xFE.
TEST(MemoryImageBlit, RunPathAndPixelPathAgreeOnAMixedRow) {
    const std::vector<uint32_t> row = {0xFF112233, 0xFF445566, 0x00FFFFFF, 0x00FFFFFF, 0x80FF0000, 0x40FFFFFF,
                                       0xFF000000, 0x80FF0000};
    auto src = MakeImage(8, 1, row);
    // Opaque destination without flags takes the run path; a forced translucent flag
    // sends the same pixels through the alpha-aware rule, which agrees over opaque.
    auto runPath = MakeImage(8, 1, 0xFF0000FF);
    auto pixelPath = MakeImage(8, 1, 0xFF0000FF);
    // Both destinations hold the same pixels and only the forced flags differ, so any mismatch in
    // output comes from the choice of path.
    pixelPath->ForceAlphaFlags(false, true);
    runPath->Blit(src.get(), 0, 0, Rect(0, 0, 8, 1), Color::White, DRAWMODE_NORMAL);
    pixelPath->Blit(src.get(), 0, 0, Rect(0, 0, 8, 1), Color::White, DRAWMODE_NORMAL);
    const std::vector<uint32_t> expected = {0xFF112233, 0xFF445566, 0xFF0000FF, 0xFF0000FF,
                                            0xFF7F007F, 0xFF3F3FFE, 0xFF000000, 0xFF7F007F};
    EXPECT_EQ(Pixels(*runPath), expected);
    EXPECT_EQ(Pixels(*pixelPath), expected);
}

// Runs both modes with white and a translucent tint, requiring the palettised copy to draw exactly
// as the plain one.
TEST(MemoryImageBlit, PalettisedSourceDrawsLikeItsPixels) {
    const std::vector<uint32_t> data = {0xFF112233, 0x80FF0000, 0x00000000, 0xFF112233};
    auto plain = MakeImage(2, 2, data);
    auto palettised = MakeImage(2, 2, data);
    ASSERT_TRUE(palettised->Palettize());
    for (DrawMode mode : {DRAWMODE_NORMAL, DRAWMODE_ADDITIVE}) {
        for (const Color& color : {Color::White, Color(100, 200, 50, 200)}) {
            auto a = MakeImage(2, 2, 0xFF204060);
            auto b = MakeImage(2, 2, 0xFF204060);
            a->Blit(plain.get(), 0, 0, Rect(0, 0, 2, 2), color, mode);
            b->Blit(palettised.get(), 0, 0, Rect(0, 0, 2, 2), color, mode);
            // The mode is streamed as a number into the failure message.
            EXPECT_EQ(Pixels(*a), Pixels(*b)) << mode;
        }
    }
    // Pixels is never called on the palettised source, so its palette surviving shows the blits
    // drew from it without expanding it.
    EXPECT_NE(palettised->mPalette, nullptr);
}

// The expectations show the first blit, with a rectangle larger than the 2x2 source, writes
// nothing. The second places the 2-wide source entirely left of the image, so it writes nothing
// either.
TEST(MemoryImageBlit, OutOfRangeRectanglesAreKeptInsideBothImages) {
    auto src = MakeImage(2, 2, 0xFFFFFFFF);
    auto dst = MakeImage(3, 3, 0xFF000000);
    dst->Blit(src.get(), 2, 2, Rect(-1, -1, 4, 4), Color::White, DRAWMODE_NORMAL);
    dst->Blit(src.get(), -5, 0, Rect(0, 0, 2, 2), Color::White, DRAWMODE_ADDITIVE);
    EXPECT_EQ(Pixels(*dst), (std::vector<uint32_t>{0xFF000000, 0xFF000000, 0xFF000000, 0xFF000000, 0xFF000000,
                                                   0xFF000000, 0xFF000000, 0xFF000000, 0xFF000000}));
    // At (2,2) only the source's top-left pixel falls inside the 3x3 destination; (1,2) stays
    // black because drawing starts at column 2.
    dst->Blit(src.get(), 2, 2, Rect(0, 0, 2, 2), Color::White, DRAWMODE_NORMAL);
    EXPECT_EQ(At(*dst, 2, 2), 0xFFFFFFFFu);
    EXPECT_EQ(At(*dst, 1, 2), 0xFF000000u);
}

TEST(MemoryImageBlit, MirroredBlitReversesTheColumns) {
    auto src = MakeImage(3, 2, {1 | 0xFF000000, 2 | 0xFF000000, 3 | 0xFF000000,  //
                                4 | 0xFF000000, 5 | 0xFF000000, 6 | 0xFF000000});
    auto dst = MakeImage(4, 2, 0xFF000000);
    // The three source columns go to destination columns 1..3 in reverse order, so row 0 reads 3,
    // 2, 1 and row 1 reads 6, 5, 4.
    dst->BlitMirrored(src.get(), 1, 0, Rect(0, 0, 3, 2), Color::White, DRAWMODE_NORMAL);
    EXPECT_TRUE(src->mDrawn);
    EXPECT_EQ(Pixels(*dst), (std::vector<uint32_t>{0xFF000000, 0xFF000003, 0xFF000002, 0xFF000001,  //
                                                   0xFF000000, 0xFF000006, 0xFF000005, 0xFF000004}));
    // Additive mode adds the mirrored pixels.
    dst->BlitMirrored(src.get(), 0, 0, Rect(1, 0, 2, 1), Color::White, DRAWMODE_ADDITIVE);
    // Source pixels 2 and 3 are mirrored to x 0 and 1: 3 is added to black at (0,0), and 2 is
    // added to the 3 already at (1,0), giving 5, with the destination alpha kept.
    EXPECT_EQ(At(*dst, 0, 0), 0xFF000003u);
    EXPECT_EQ(At(*dst, 1, 0), 0xFF000005u);
}

// In the first case the 8x8 destination at x -4 is clipped to (0,0,4,4), its top-right quarter; at
// scale 2 that maps back to source (2,0,2,2), and mirroring flips it to (0,0,2,2). The second case
// lies wholly inside the clip and passes through unchanged. The third lies outside the clip, and
// the fourth has zero width, so both report nothing visible.
TEST(MemoryImageStretch, ClipStretchMapsTheVisiblePartBackToTheSource) {
    struct Case {
        Rect src, clip, dest;
        bool visible;
        FRect expectSrc, expectMirrored;
        Rect expectDest;
    };
    const Case cases[] = {
        {Rect(0, 0, 4, 4), Rect(0, 0, 4, 4), Rect(-4, 0, 8, 8), true, FRect(2, 0, 2, 2), FRect(0, 0, 2, 2),
         Rect(0, 0, 4, 4)},
        {Rect(2, 2, 4, 2), Rect(0, 0, 100, 100), Rect(10, 10, 8, 4), true, FRect(2, 2, 4, 2), FRect(2, 2, 4, 2),
         Rect(10, 10, 8, 4)},
        {Rect(0, 0, 4, 4), Rect(0, 0, 4, 4), Rect(10, 10, 8, 8), false, FRect(), FRect(), Rect()},
        {Rect(0, 0, 4, 4), Rect(0, 0, 4, 4), Rect(0, 0, 0, 8), false, FRect(), FRect(), Rect()},
    };
    for (const Case& c : cases) {
        FRect s, m;
        Rect d, dm;
        EXPECT_EQ(MemoryImage::ClipStretch(c.src, c.clip, c.dest, s, d), c.visible);
        EXPECT_EQ(MemoryImage::ClipStretchMirrored(c.src, c.clip, c.dest, m, dm), c.visible);
        // Outputs are compared only for visible cases; nothing here fixes what the out-parameters
        // hold after a false return.
        if (!c.visible) continue;
        EXPECT_EQ(s, c.expectSrc);
        EXPECT_EQ(m, c.expectMirrored);
        EXPECT_EQ(d, c.expectDest);
        EXPECT_EQ(dm, c.expectDest);
    }
}

TEST(MemoryImageStretch, FastStretchByTwoRepeatsEachPixelTwice) {
    const uint32_t A = 0xFF100000, B = 0xFF200000, C = 0xFF300000, D = 0xFF400000;
    auto src = MakeImage(2, 2, {A, B, C, D});
    auto dst = MakeImage(4, 4, 0xFF000000);
    // Arguments are destination rectangle, source rectangle, clip, colour, mode and the fast flag;
    // at twice the size each source pixel fills a 2x2 block.
    dst->BlitStretched(src.get(), Rect(0, 0, 4, 4), Rect(0, 0, 2, 2), Rect(0, 0, 4, 4), Color::White,
                       DRAWMODE_NORMAL, true);
    EXPECT_TRUE(src->mDrawn);
    EXPECT_EQ(Pixels(*dst), (std::vector<uint32_t>{A, A, B, B, A, A, B, B, C, C, D, D, C, C, D, D}));
}

TEST(MemoryImageStretch, FastStretchDrawsOnlyTheVisibleHalfFromTheMatchingSource) {
    const uint32_t A = 0xFF100000, B = 0xFF200000, C = 0xFF300000, D = 0xFF400000;
    auto src = MakeImage(2, 2, {A, B, C, D});
    auto dst = MakeImage(4, 4, 0xFF000000);
    // Shifting the destination to x -2 puts the left source column off the image, so only B and D
    // land in columns 0..1 and columns 2..3 keep their black.
    dst->BlitStretched(src.get(), Rect(-2, 0, 4, 4), Rect(0, 0, 2, 2), Rect(0, 0, 4, 4), Color::White,
                       DRAWMODE_NORMAL, true);
    const uint32_t K = 0xFF000000;
    EXPECT_EQ(Pixels(*dst), (std::vector<uint32_t>{B, B, K, K, B, B, K, K, D, D, K, K, D, D, K, K}));

    auto mirrored = MakeImage(4, 4, 0xFF000000);
    // Mirrored over the full destination, each row shows the right source column first: B, B, A,
    // A.
    mirrored->BlitStretchedMirrored(src.get(), Rect(0, 0, 4, 4), Rect(0, 0, 2, 2), Rect(0, 0, 4, 4),
                                    Color::White, DRAWMODE_NORMAL, true);
    EXPECT_EQ(Pixels(*mirrored), (std::vector<uint32_t>{B, B, A, A, B, B, A, A, D, D, C, C, D, D, C, C}));
}

TEST(MemoryImageStretch, FastStretchHonoursTheColourAndAdditiveMode) {
    auto src = MakeImage(1, 1, 0xFFFFFFFF);
    auto tinted = MakeImage(2, 2, 0xFF000000);
    // An alpha-128 white tint over black gives 0x7F per channel, the same as the plain blit rule
    // for that colour.
    tinted->BlitStretched(src.get(), Rect(0, 0, 2, 2), Rect(0, 0, 1, 1), Rect(0, 0, 2, 2),
                          Color(255, 255, 255, 128), DRAWMODE_NORMAL, true);
    EXPECT_EQ(Pixels(*tinted), std::vector<uint32_t>(4, 0xFF7F7F7F));

    auto grey = MakeImage(1, 1, 0xFF404040);
    auto added = MakeImage(2, 2, 0x80101010);
    // Additive fast stretch adds 0x40 to 0x10 per channel, giving 0x50, and keeps the destination
    // alpha 0x80.
    added->BlitStretched(grey.get(), Rect(0, 0, 2, 2), Rect(0, 0, 1, 1), Rect(0, 0, 2, 2), Color::White,
                         DRAWMODE_ADDITIVE, true);
    EXPECT_EQ(Pixels(*added), std::vector<uint32_t>(4, 0x80505050));
}

TEST(MemoryImageStretch, FastStretchSkipsTransparentPixels) {
    auto src = MakeImage(2, 1, {0x00FFFFFF, 0xFFFFFFFF});
    auto dst = MakeImage(4, 1, 0xFF000000);
    // The transparent source pixel's stretched block leaves its two destination pixels black.
    dst->BlitStretched(src.get(), Rect(0, 0, 4, 1), Rect(0, 0, 2, 1), Rect(0, 0, 4, 1), Color::White,
                       DRAWMODE_NORMAL, true);
    EXPECT_EQ(Pixels(*dst), (std::vector<uint32_t>{0xFF000000, 0xFF000000, 0xFFFFFFFF, 0xFFFFFFFF}));
}

TEST(MemoryImageStretch, SmoothStretchOneToOneReproducesOpaquePixels) {
    const std::vector<uint32_t> data = {0xFFFFFFFF, 0xFF000000, 0xFF123456, 0xFF808080, 0xFFFF0000, 0xFF00FF00,
                                        0xFF0000FF, 0xFFFEDCBA, 0xFF010203};
    auto src = MakeImage(3, 3, data);
    auto dst = MakeImage(3, 3, 0xFF555555);
    // At 1:1 with opaque pixels, the expectation shows that neither the near-black tint nor
    // additive mode changes the result: the source is reproduced exactly.
    dst->BlitStretched(src.get(), Rect(0, 0, 3, 3), Rect(0, 0, 3, 3), Rect(0, 0, 3, 3), Color(1, 2, 3),
                       DRAWMODE_ADDITIVE, false);
    EXPECT_EQ(Pixels(*dst), data);
}

TEST(MemoryImageStretch, SmoothStretchShrinksByAveraging) {
    // Two by two to one: each pixel weighs 128 * 128; red sum 2 * 255 * 16384 >> 16 = 127.
    auto src = MakeImage(2, 2, {0xFF000000, 0xFFFFFFFF, 0xFFFFFFFF, 0xFF000000});
    auto dst = MakeImage(1, 1, 0xFF0000FF);
    dst->BlitStretched(src.get(), Rect(0, 0, 1, 1), Rect(0, 0, 2, 2), Rect(0, 0, 1, 1), Color::White,
                       DRAWMODE_NORMAL, false);
    EXPECT_EQ(At(*dst, 0, 0), 0xFF7F7F7Fu);
}

TEST(MemoryImageStretch, SmoothStretchEnlargesByInterpolating) {
    // Two to three columns: step 0.5; the middle column weighs black 128 and white 129
    // (out of 257): 129 * 255 * 256 >> 16 = 128.
    auto src = MakeImage(2, 1, {0xFF000000, 0xFFFFFFFF});
    // The destination starts fully transparent, yet each result is the opaque interpolated value.
    auto dst = MakeImage(3, 1, 0x00000000);
    dst->BlitStretched(src.get(), Rect(0, 0, 3, 1), Rect(0, 0, 2, 1), Rect(0, 0, 3, 1), Color::White,
                       DRAWMODE_NORMAL, false);
    EXPECT_EQ(Pixels(*dst), (std::vector<uint32_t>{0xFF000000, 0xFF808080, 0xFFFFFFFF}));

    // Enlarging a single pixel interpolates only between copies of itself, so every output equals
    // the source exactly.
    auto one = MakeImage(1, 1, 0xFF336699);
    auto big = MakeImage(2, 2, 0xFF000000);
    big->BlitStretched(one.get(), Rect(0, 0, 2, 2), Rect(0, 0, 1, 1), Rect(0, 0, 2, 2), Color::White,
                       DRAWMODE_NORMAL, false);
    EXPECT_EQ(Pixels(*big), std::vector<uint32_t>(4, 0xFF336699));
}

TEST(MemoryImageStretch, SmoothStretchBlendsTranslucentResults) {
    // Alpha 128 over opaque blue: t = 128, each channel (128 * c) / 256 + (d * 128) / 256.
    auto src = MakeImage(1, 1, 0x80FF0000);
    auto dst = MakeImage(1, 1, 0xFF0000FF);
    dst->BlitStretched(src.get(), Rect(0, 0, 1, 1), Rect(0, 0, 1, 1), Rect(0, 0, 1, 1), Color::White,
                       DRAWMODE_NORMAL, false);
    EXPECT_EQ(At(*dst, 0, 0), 0xFF7F007Fu);
}

TEST(MemoryImageStretch, StretchOutsideTheClipDrawsNothing) {
    auto src = MakeImage(2, 2, 0xFFFFFFFF);
    auto dst = MakeImage(4, 4, 0xFF000000);
    for (bool fast : {true, false})
        dst->BlitStretched(src.get(), Rect(4, 0, 4, 4), Rect(0, 0, 2, 2), Rect(0, 0, 4, 4), Color::White,
                           DRAWMODE_NORMAL, fast);
    EXPECT_EQ(Pixels(*dst), std::vector<uint32_t>(16, 0xFF000000));
    // The source is still marked drawn even though no pixel was written.
    EXPECT_TRUE(src->mDrawn);
}
