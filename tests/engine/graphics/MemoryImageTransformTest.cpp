/*
 * Checks the transformed drawing paths of MemoryImage and the triangle driver underneath them.
 * BlitF at whole-pixel positions must act like a plain clipped blit, and at fractional positions
 * it samples bilinearly. BlitRotated samples the same way, inside a bounding box from ClipRotated.
 * BlitMatrix, BlitTriangles and DrawTriangleStrip turn geometry into 16.16 fixed-point triangle
 * records and pass them to routines in a span table. SpanRecorder replaces that table to inspect
 * the records, while the TriangleSpans tests let the real routines draw and then check the pixels.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "MemoryImageFixtures.h"
#include "engine/graphics/MemoryImage.h"
#include "engine/graphics/TriangleDriver.h"

using namespace Zesty;
using namespace memimage_test;

namespace {

constexpr uint32_t kBlack = 0xFF000000;
constexpr uint32_t kWhite = 0xFFFFFFFF;

} // namespace

// Over a fully transparent destination even the translucent 0x80FF0000 lands unchanged. The source
// is also marked as drawn.
TEST(MemoryImageBlitF, WholePixelPositionDrawsTheWholeImageUnchanged) {
    const std::vector<uint32_t> data = {0xFFFFFFFF, 0xFF102030, 0x80FF0000, 0xFF000001};
    auto src = MakeImage(2, 2, data);
    auto dst = MakeImage(5, 5, 0x00000000);
    dst->BlitF(src.get(), 2.0f, 1.0f, Rect(0, 0, 2, 2), Rect(0, 0, 5, 5), Color::White, DRAWMODE_NORMAL);
    EXPECT_TRUE(src->mDrawn);
    EXPECT_EQ(At(*dst, 2, 1), data[0]);
    EXPECT_EQ(At(*dst, 3, 1), data[1]);
    EXPECT_EQ(At(*dst, 2, 2), data[2]);
    EXPECT_EQ(At(*dst, 3, 2), data[3]);
    EXPECT_EQ(At(*dst, 1, 1), 0u);
    EXPECT_EQ(At(*dst, 4, 2), 0u);
}

// At x = -1 the first source column falls off the left edge, and the clip height 3 cuts off rows
// from y = 3 down. That leaves only (0, 2) and (1, 2), where 0x20 + 0x10 = 0x30 per channel.
TEST(MemoryImageBlitF, WholePixelPositionIsClippedAndKeepsTheMode) {
    auto src = MakeImage(3, 3, 0xFF101010);
    auto dst = MakeImage(4, 4, 0xFF202020);
    dst->BlitF(src.get(), -1.0f, 2.0f, Rect(0, 0, 3, 3), Rect(0, 0, 4, 3), Color::White, DRAWMODE_ADDITIVE);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            EXPECT_EQ(At(*dst, x, y), (y == 2 && x <= 1) ? 0xFF303030u : 0xFF202020u) << x << "," << y;
}

TEST(MemoryImageBlitF, SubPixelPositionSamplesBilinearly) {
    // At x = 0.5 each drawn pixel takes two source columns at weights 127 and 127; the
    // sampler draws columns 1..3 and rows 0..2 (its 2 x 2 neighbourhood must stay inside).
    auto src = MakeImage(4, 4, kWhite);
    auto dst = MakeImage(6, 6, kBlack);
    dst->BlitF(src.get(), 0.5f, 0.0f, Rect(0, 0, 4, 4), Rect(0, 0, 6, 6), Color::White, DRAWMODE_NORMAL);
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 6; ++x) {
            const bool drawn = x >= 1 && x <= 3 && y <= 2;
            // Full coverage keeps white white.
            EXPECT_EQ(At(*dst, x, y), drawn ? kWhite : kBlack) << x << "," << y;
        }
}

TEST(MemoryImageBlitF, TransparentBorderLetsTheDestinationShowThrough) {
    // Column 0 transparent: at x = 0.5 pixel 1 has W = 127 from column 1 alone.
    std::vector<uint32_t> data(16, kWhite);
    for (int y = 0; y < 4; ++y) data[y * 4] = 0x00000000;
    auto src = MakeImage(4, 4, data);

    // Over opaque black: A = 256, channel (126 * 256) / 256 = 126, alpha 255.
    auto opaque = MakeImage(6, 6, kBlack);
    opaque->BlitF(src.get(), 0.5f, 0.0f, Rect(0, 0, 4, 4), Rect(0, 0, 6, 6), Color::White, DRAWMODE_NORMAL);
    EXPECT_EQ(At(*opaque, 1, 0), 0xFF7E7E7Eu);
    EXPECT_EQ(At(*opaque, 2, 0), kWhite);

    // Over transparent: A = 256 - 129 = 127, channel 32256 / 127 = 253, alpha 126.
    auto clear = MakeImage(6, 6, 0x00000000);
    clear->BlitF(src.get(), 0.5f, 0.0f, Rect(0, 0, 4, 4), Rect(0, 0, 6, 6), Color::White, DRAWMODE_NORMAL);
    EXPECT_EQ(At(*clear, 1, 0), 0x7EFDFDFDu);
    // A fully covered pixel is opaque whatever the destination alpha was.
    EXPECT_EQ(At(*clear, 2, 0), kWhite);
}

TEST(MemoryImageRotated, ClipRotatedBoundingBoxes) {
    FRect box;
    // At angle 0 the box is just the source rect moved to (2, 3).
    ASSERT_TRUE(MemoryImage::ClipRotated(2, 3, Rect(0, 0, 4, 2), Rect(0, 0, 100, 100), 0.0, box, 0, 0));
    EXPECT_EQ(box, FRect(2, 3, 4, 2));

    // A quarter turn about the centre of a 10 x 10 square keeps the square.
    ASSERT_TRUE(MemoryImage::ClipRotated(0, 0, Rect(0, 0, 10, 10), Rect(0, 0, 100, 100), M_PI / 2, box, 5, 5));
    EXPECT_NEAR(box.mX, 0, 1e-9);
    EXPECT_NEAR(box.mY, 0, 1e-9);
    EXPECT_NEAR(box.mWidth, 10, 1e-9);
    EXPECT_NEAR(box.mHeight, 10, 1e-9);

    // The box is cut by the clip; outside it nothing is left.
    ASSERT_TRUE(MemoryImage::ClipRotated(-2, 0, Rect(0, 0, 4, 4), Rect(0, 0, 10, 10), 0.0, box, 0, 0));
    // The box runs from x = -2 to 2, and the clip cuts it at 0, leaving width 2.
    EXPECT_EQ(box, FRect(0, 0, 2, 4));
    // A position of 20 lies wholly outside the 10-wide clip, and a NaN position cannot give a box,
    // so both return false.
    EXPECT_FALSE(MemoryImage::ClipRotated(20, 0, Rect(0, 0, 4, 4), Rect(0, 0, 10, 10), 0.3, box, 2, 2));
    EXPECT_FALSE(MemoryImage::ClipRotated(NAN, 0, Rect(0, 0, 4, 4), Rect(0, 0, 10, 10), 0.0, box, 0, 0));
}

TEST(MemoryImageRotated, QuarterTurnMovesTheHalvesAround) {
    // Left half red, right half blue; turned a quarter about the centre, source (u, v)
    // lands at (v, 10 - u): the right half on top, the left half at the bottom.
    std::vector<uint32_t> data(100);
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 10; ++x) data[y * 10 + x] = x < 5 ? 0xFFFF0000 : 0xFF0000FF;
    auto src = MakeImage(10, 10, data);
    auto dst = MakeImage(12, 12, kBlack);
    dst->BlitRotated(src.get(), 0, 0, Rect(0, 0, 10, 10), Rect(0, 0, 12, 12), Color::White, DRAWMODE_NORMAL,
                     M_PI / 2, 5, 5);
    EXPECT_TRUE(src->mDrawn);
    // (3, 2) and (6, 3) lie in the top half, which now holds the blue right half. (11, 11) is past
    // the 10 x 10 box.
    EXPECT_EQ(At(*dst, 3, 2), 0xFF0000FFu);
    EXPECT_EQ(At(*dst, 6, 3), 0xFF0000FFu);
    EXPECT_EQ(At(*dst, 3, 8), 0xFFFF0000u);
    EXPECT_EQ(At(*dst, 7, 7), 0xFFFF0000u);
    EXPECT_EQ(At(*dst, 11, 11), kBlack);
}

TEST(MemoryImageRotated, OutsideTheClipDrawsNothing) {
    auto src = MakeImage(4, 4, kWhite);
    auto dst = MakeImage(8, 8, kBlack);
    // The image covers 0.5..4.5 and the clip starts at 6, so they do not overlap. The second call
    // uses raw mode value 2, which must also draw nothing.
    dst->BlitRotated(src.get(), 0.5f, 0.5f, Rect(0, 0, 4, 4), Rect(6, 6, 2, 2), Color::White, DRAWMODE_NORMAL,
                     0.0, 0, 0);
    dst->BlitRotated(src.get(), 0.5f, 0.5f, Rect(0, 0, 4, 4), Rect(0, 0, 8, 8), Color::White, 2, 0.0, 0, 0);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) EXPECT_EQ(At(*dst, x, y), kBlack);
}

TEST(MemoryImageRotated, AdditiveAddsTheSampledColour) {
    // W = 254 at x = 0.5: the sum 64 * 254 / 256 = 63 is added, alpha kept.
    auto src = MakeImage(4, 4, 0xFF404040);
    auto dst = MakeImage(6, 6, 0x80101010);
    dst->BlitF(src.get(), 0.5f, 0.0f, Rect(0, 0, 4, 4), Rect(0, 0, 6, 6), Color::White, DRAWMODE_ADDITIVE);
    EXPECT_EQ(At(*dst, 2, 1), 0x804F4F4Fu);
    // (0, 0) lies outside the area the sampler draws, so it keeps both colour and alpha.
    EXPECT_EQ(At(*dst, 0, 0), 0x80101010u);
}

TEST(MemoryImageRotated, TintScalesTheSamples) {
    // Red tint at full alpha: weights 126 + 126 (scaled by 255 / 256) = 252 >= 251, so
    // the pixel is the mean of the samples times (k + 1) / 256: red 255, green and blue 0.
    auto src = MakeImage(4, 4, kWhite);
    auto dst = MakeImage(6, 6, kBlack);
    dst->BlitF(src.get(), 0.5f, 0.0f, Rect(0, 0, 4, 4), Rect(0, 0, 6, 6), Color(255, 0, 0), DRAWMODE_NORMAL);
    EXPECT_EQ(At(*dst, 2, 1), 0xFFFF0000u);
}

namespace {

struct RecordedTriangle {
    TriangleRecord a, b, c;
};

// Kept as a static list because RecordTriangle is a plain function in the span table and ignores
// its context arguments.
std::vector<RecordedTriangle>& Recorded() {
    static std::vector<RecordedTriangle> triangles;
    return triangles;
}

void RecordTriangle(const TriangleRecord& a, const TriangleRecord& b, const TriangleRecord& c, void*, int,
                    const TriangleTexture*, const TriangleColor&) {
    Recorded().push_back({a, b, c});
}

// Installs the recorder in every slot of the span table for the test's lifetime.
class SpanRecorder {
public:
    // Clears records from earlier tests and saves each slot. The destructor then puts the real
    // routines back even when an ASSERT ends the test early.
    SpanRecorder() {
        Recorded().clear();
        for (int i = 0; i < kSpanRoutineCount; ++i) {
            mSaved[i] = TriangleSpanRoutines()[i];
            TriangleSpanRoutines()[i] = &RecordTriangle;
        }
    }
    ~SpanRecorder() {
        for (int i = 0; i < kSpanRoutineCount; ++i) TriangleSpanRoutines()[i] = mSaved[i];
    }

private:
    TriangleSpanRoutine mSaved[kSpanRoutineCount];
};

// Sets only x and y. The other fields keep whatever TriVertex initialisation gives them, which the
// colour test relies on to mean no colour set.
TriVertex V(float x, float y) {
    TriVertex v;
    v.x = x;
    v.y = y;
    return v;
}

} // namespace

TEST(TriangleDriver, ClipTriangleKeepsInsideTrianglesAndDropsOutsideOnes) {
    TriVertex a = V(1, 1), b = V(5, 1), c = V(1, 5);
    const TriVertex* tri[3] = {&a, &b, &c};
    const TriVertex* out[9];
    // Kept vertices go into out, ended by a null, and the count is returned. A triangle fully
    // inside comes back as its own vertex pointers.
    EXPECT_EQ(ClipTriangle(tri, out, 0, 10, 0, 10), 3);
    EXPECT_EQ(out[0], &a);
    EXPECT_EQ(out[3], nullptr);

    TriVertex d = V(20, 20), e = V(30, 20), f = V(20, 30);
    const TriVertex* outside[3] = {&d, &e, &f};
    EXPECT_EQ(ClipTriangle(outside, out, 0, 10, 0, 10), 0);
}

TEST(TriangleDriver, ClipTriangleCutsACornerIntoAConvexPolygon) {
    // A triangle over the top-left corner: the left and top edges leave four vertices.
    TriVertex a = V(-4, 2), b = V(6, -4), c = V(4, 6);
    a.u = 0;
    b.u = 1;
    c.u = 0.5f;
    a.color = 0xFF000000;
    b.color = 0xFFFF0000;
    c.color = 0xFF00FF00;
    const TriVertex* tri[3] = {&a, &b, &c};
    const TriVertex* out[9];
    const int n = ClipTriangle(tri, out, 0, 10, 0, 10);
    ASSERT_EQ(n, 4);
    EXPECT_EQ(out[n], nullptr);
    bool corner = false, onTop = false;
    for (int i = 0; i < n; ++i) {
        EXPECT_GE(out[i]->x, -1e-4f);
        EXPECT_GE(out[i]->y, -1e-4f);
        if (std::fabs(out[i]->x) < 1e-4f && std::fabs(out[i]->y) < 1e-4f) corner = true;
        // Between b (outside) and c at t = 0.4 from b: u 0.8, red 255 - 102, green 102.
        if (std::fabs(out[i]->x - 5.2f) < 1e-4f && std::fabs(out[i]->y) < 1e-4f) {
            onTop = true;
            EXPECT_NEAR(out[i]->u, 0.8f, 1e-5f);
            EXPECT_EQ(out[i]->color, 0xFF996600u);
        }
    }
    EXPECT_TRUE(corner);
    EXPECT_TRUE(onTop);
}

// Four strip vertices make two triangles, and the second is taken as 1, 3, 2 rather than 1, 2, 3.
TEST(TriangleDriver, StripTrianglesAlternateTheirWinding) {
    SpanRecorder recorder;
    TriVertex v[4] = {V(0, 0), V(4, 0), V(0, 4), V(4, 4)};
    std::vector<uint32_t> pixels(64, 0);
    DrawTriangleStrip(v, 4, nullptr, Color::White, DRAWMODE_NORMAL, Rect(0, 0, 8, 8), pixels.data(), 32, 0x8888,
                      false, false);
    ASSERT_EQ(Recorded().size(), 2u);
    // v[0] and v[1] hold x and y in 16.16 fixed point, so >> 16 gives the whole part.
    auto xy = [](const TriangleRecord& r) { return std::make_pair(r.v[0] >> 16, r.v[1] >> 16); };
    // (0, 1, 2) then (1, 3, 2).
    EXPECT_EQ(xy(Recorded()[0].a), std::make_pair(0, 0));
    EXPECT_EQ(xy(Recorded()[0].b), std::make_pair(4, 0));
    EXPECT_EQ(xy(Recorded()[0].c), std::make_pair(0, 4));
    EXPECT_EQ(xy(Recorded()[1].a), std::make_pair(4, 0));
    EXPECT_EQ(xy(Recorded()[1].b), std::make_pair(4, 4));
    EXPECT_EQ(xy(Recorded()[1].c), std::make_pair(0, 4));
}

TEST(TriangleDriver, MatrixBlitCentresTheSourceOnThePositionLessHalfAPixel) {
    SpanRecorder recorder;
    auto src = MakeImage(8, 8, kWhite);
    auto dst = MakeImage(32, 32, kBlack);
    dst->BlitMatrix(src.get(), 10, 12, Matrix3(), Rect(0, 0, 32, 32), Color::White, DRAWMODE_NORMAL,
                    Rect(2, 2, 4, 4), false);
    EXPECT_TRUE(src->mDrawn);
    ASSERT_EQ(Recorded().size(), 2u);
    const TriangleRecord& first = Recorded()[0].a;
    // (-2, -2) + (10, 12) - 0.5, in 16.16; texture (2/8, 2/8) of 8 texels = 2 texels.
    EXPECT_EQ(first.v[0], static_cast<int32_t>(7.5 * 65536));
    EXPECT_EQ(first.v[1], static_cast<int32_t>(9.5 * 65536));
    EXPECT_EQ(first.v[6], 2 * 65536);
    EXPECT_EQ(first.v[7], 2 * 65536);
    // The opposite corner: (2, 2) + (10, 12) - 0.5 gives (11.5, 13.5).
    const TriangleRecord& last = Recorded()[1].b;
    EXPECT_EQ(last.v[0], static_cast<int32_t>(11.5 * 65536));
    EXPECT_EQ(last.v[1], static_cast<int32_t>(13.5 * 65536));
}

TEST(TriangleDriver, TriangleVertexColoursAreUsedOnlyWhenSomeAreSet) {
    SpanRecorder recorder;
    auto src = MakeImage(4, 4, kWhite);
    auto dst = MakeImage(16, 16, kBlack);
    TriVertex tris[2][3] = {{V(1, 1), V(8, 1), V(1, 8)}, {V(1, 1), V(8, 1), V(1, 8)}};
    tris[1][1].color = 0x80FF0000;
    // The two values after the mode are added to every vertex position.
    dst->BlitTriangles(src.get(), tris, 2, Rect(0, 0, 16, 16), Color::White, DRAWMODE_NORMAL, 2, 3, false);
    ASSERT_EQ(Recorded().size(), 2u);
    EXPECT_EQ(Recorded()[0].a.v[0], 3 * 65536); // moved by (2, 3)
    EXPECT_EQ(Recorded()[0].a.v[1], 4 * 65536);
    EXPECT_EQ(Recorded()[0].b.v[2], 0);          // no vertex colours
    // v[2] and v[3] carry alpha and red in 16.16. Only the second triangle has a coloured vertex,
    // so only its records carry colour.
    EXPECT_EQ(Recorded()[1].b.v[2], 0x80 << 16); // alpha of the coloured vertex
    EXPECT_EQ(Recorded()[1].b.v[3], 0xFF << 16);
}

TEST(TriangleSpans, IdentityMatrixDrawsTheSourceOnePixelPerTexel) {
    std::vector<uint32_t> data(16);
    for (int i = 0; i < 16; ++i) data[i] = 0xFF000000u | static_cast<uint32_t>(i * 0x0F0F0F);
    auto src = MakeImage(4, 4, data);
    auto dst = MakeImage(8, 8, kBlack);
    // The identity centres the 4 x 4 source on (4, 4), so texel (x - 2, y - 2) lands at pixel (x,
    // y) for x and y in 2..5.
    dst->BlitMatrix(src.get(), 4, 4, Matrix3(), Rect(0, 0, 8, 8), Color::White, DRAWMODE_NORMAL, Rect(0, 0, 4, 4),
                    false);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) {
            const bool inside = x >= 2 && x <= 5 && y >= 2 && y <= 5;
            EXPECT_EQ(At(*dst, x, y), inside ? data[(y - 2) * 4 + (x - 2)] : kBlack) << x << "," << y;
        }
}

TEST(TriangleSpans, SharedEdgesDrawEachPixelOnce) {
    // Alpha 128 over black: drawn once gives 127, twice would give more.
    auto src = MakeImage(4, 4, 0x80FFFFFF);
    auto dst = MakeImage(8, 8, kBlack);
    // The square is drawn as two triangles sharing a diagonal. A diagonal pixel drawn by both
    // would come out brighter than 0x7F.
    dst->BlitMatrix(src.get(), 4, 4, Matrix3(), Rect(0, 0, 8, 8), Color::White, DRAWMODE_NORMAL, Rect(0, 0, 4, 4),
                    true);
    for (int y = 2; y <= 5; ++y)
        for (int x = 2; x <= 5; ++x) EXPECT_EQ(At(*dst, x, y), 0xFF7F7F7Fu) << x << "," << y;
    EXPECT_EQ(At(*dst, 1, 1), kBlack);
}

TEST(TriangleSpans, ScaledMatrixRepeatsTexels) {
    const uint32_t A = 0xFF100000, B = 0xFF200000, C = 0xFF300000, D = 0xFF400000;
    auto src = MakeImage(2, 2, {A, B, C, D});
    auto dst = MakeImage(8, 8, kBlack);
    Matrix3 scale;
    scale.Scale(2, 2);
    // Scale 2 turns the 2 x 2 source into 4 x 4 centred on (4, 4). It starts at (2, 2), and each
    // texel covers a 2 x 2 block.
    dst->BlitMatrix(src.get(), 4, 4, scale, Rect(0, 0, 8, 8), Color::White, DRAWMODE_NORMAL, Rect(0, 0, 2, 2), false);
    const uint32_t expected[4][4] = {{A, A, B, B}, {A, A, B, B}, {C, C, D, D}, {C, C, D, D}};
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) EXPECT_EQ(At(*dst, x + 2, y + 2), expected[y][x]) << x << "," << y;
}

TEST(TriangleSpans, TriangleCoversPixelCentresByTheTopLeftRule) {
    auto src = MakeImage(1, 1, kWhite);
    auto dst = MakeImage(6, 6, kBlack);
    TriVertex tri[1][3] = {{V(0, 0), V(4, 0), V(0, 4)}};
    // The pattern x + y < 4 is what the top-left rule gives when pixels are sampled at whole
    // coordinates. Points on the left edge x = 0 and top edge y = 0 are drawn, points on the edge
    // x + y = 4 are not, which leaves 10 white pixels.
    dst->BlitTriangles(src.get(), tri, 1, Rect(0, 0, 6, 6), Color::White, DRAWMODE_NORMAL, 0, 0, false);
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 6; ++x) EXPECT_EQ(At(*dst, x, y), x + y < 4 ? kWhite : kBlack) << x << "," << y;
}

TEST(TriangleSpans, ColourModesAndClip) {
    auto src = MakeImage(4, 4, 0xFF404040);
    // Additive adds; a red tint keeps only red; the clip keeps the drawing inside.
    auto added = MakeImage(8, 8, 0xFF101010);
    added->BlitMatrix(src.get(), 4, 4, Matrix3(), Rect(0, 0, 8, 8), Color::White, DRAWMODE_ADDITIVE,
                      Rect(0, 0, 4, 4), false);
    EXPECT_EQ(At(*added, 3, 3), 0xFF505050u);
    auto tinted = MakeImage(8, 8, kBlack);
    // The clip (0, 0, 4, 4) cuts the source, which covers 2..5, so (4, 4) stays black while (2, 3)
    // and (3, 3) get the red part 0x40 only. In the additive case each channel gets 0x10 + 0x40 =
    // 0x50.
    tinted->BlitMatrix(src.get(), 4, 4, Matrix3(), Rect(0, 0, 4, 4), Color(255, 0, 0), DRAWMODE_NORMAL,
                       Rect(0, 0, 4, 4), false);
    EXPECT_EQ(At(*tinted, 3, 3), 0xFF400000u);
    EXPECT_EQ(At(*tinted, 4, 4), kBlack);
    EXPECT_EQ(At(*tinted, 2, 3), 0xFF400000u);
}

TEST(TriangleSpans, SixteenBitDestinations) {
    auto src = MakeImage(2, 2, 0xFFFF0000);
    std::vector<uint16_t> buffer(16, 0);
    // Draws into a raw buffer of 4 x 4 16-bit pixels, 8 bytes per row. The 2 x 2 source centred on
    // (2, 2) covers pixels 1..2, and full red lands as 0xF800 in the 0x565 layout and 0x7C00 in
    // the 0x555 one.
    MemoryImage::MatrixBlitToBuffer(src.get(), 2, 2, Matrix3(), Rect(0, 0, 4, 4), Color::White, DRAWMODE_NORMAL,
                                    Rect(0, 0, 2, 2), buffer.data(), 8, 0x565, false);
    EXPECT_EQ(buffer[1 * 4 + 1], 0xF800);
    EXPECT_EQ(buffer[2 * 4 + 2], 0xF800);
    EXPECT_EQ(buffer[0], 0);
    std::fill(buffer.begin(), buffer.end(), 0);
    MemoryImage::MatrixBlitToBuffer(src.get(), 2, 2, Matrix3(), Rect(0, 0, 4, 4), Color::White, DRAWMODE_NORMAL,
                                    Rect(0, 0, 2, 2), buffer.data(), 8, 0x555, false);
    EXPECT_EQ(buffer[1 * 4 + 1], 0x7C00);
}
