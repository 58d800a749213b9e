// The row-wise fast stretch against the pixel-by-pixel one it replaced: every case must
// come out the same, pixel for pixel.
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>
#include <ostream>

#include "MemoryImageFixtures.h"
#include "engine/graphics/MemoryImage.h"
#include "engine/graphics/PixelBlenders.h"

using namespace Zesty;
using namespace memimage_test;

namespace {

// The earlier fast stretch: a source column per destination column by repeated
// addition, every pixel checked against the visible area and the source bounds.
void ReferenceFastStretch(MemoryImage& self, MemoryImage& source, const Rect& destRect, const FRect& srcRect,
                          const Color& color, DrawMode mode, bool mirror) {
    // Drawing is limited to the part of destRect that lies on the image. The loops still walk all
    // of destRect and skip the cells outside it, so the accumulated u and v match those of an
    // unclipped draw.
    const Rect vis = destRect.Intersection(Rect(0, 0, self.mWidth, self.mHeight));
    if (vis.mWidth <= 0 || vis.mHeight <= 0) return;
    // The additive blender reads mHasTranslucent when it is built, so the flags must be up to date
    // first.
    if (mode == DRAWMODE_ADDITIVE) source.UpdateAlphaFlags();
    SourcePixels pixels(source);
    uint32_t* dest = self.GetPixels();
    const NormalBlender blend(color);
    const AdditiveBlender add(color, source.mHasTranslucent);
    // Source pixels per destination pixel. For 7 columns over 21, sx is 1/3, so each source column
    // fills about three destination columns.
    const double sx = srcRect.mWidth / destRect.mWidth;
    const double sy = srcRect.mHeight / destRect.mHeight;
    // The column table is built once by accumulating sx and truncating. When mirror is set it is
    // filled from the right, so destination column j shows what column width - 1 - j would show
    // unmirrored.
    std::vector<int> columns(static_cast<std::size_t>(destRect.mWidth));
    double u = srcRect.mX;
    for (int j = 0; j < destRect.mWidth; ++j, u += sx)
        columns[static_cast<std::size_t>(mirror ? destRect.mWidth - 1 - j : j)] = static_cast<int>(u);
    double v = srcRect.mY;
    for (int i = 0; i < destRect.mHeight; ++i, v += sy) {
        const int dy = destRect.mY + i;
        const int syi = static_cast<int>(v);
        // Rows outside the visible area, or whose source row lies off the image, are skipped but
        // still advance v.
        if (dy < vis.mY || dy >= vis.mY + vis.mHeight || syi < 0 || syi >= source.mHeight) continue;
        uint32_t* d = dest + static_cast<std::size_t>(dy) * self.mWidth;
        for (int j = 0; j < destRect.mWidth; ++j) {
            const int dx = destRect.mX + j;
            const int sxi = columns[static_cast<std::size_t>(j)];
            if (dx < vis.mX || dx >= vis.mX + vis.mWidth || sxi < 0 || sxi >= source.mWidth) continue;
            const uint32_t s = pixels.At(sxi, syi);
            // Fully transparent source pixels leave the destination unchanged in both modes.
            if ((s >> 24) == 0) continue;
            // Every mode other than DRAWMODE_NORMAL is blended additively here.
            d[dx] = mode == DRAWMODE_NORMAL ? blend(s, d[dx]) : add(s, d[dx]);
        }
    }
}

// Chooses how SourceOf sets the alpha byte: all 255, 0 on every third diagonal, a spread of
// values, or opaque with few colours so that Palettize can succeed.
enum class Alpha { Opaque, Keyed, Translucent, Palettised };

// One stretch to compare: source size, destination rect, fractional source rect and drawing
// options. The name also serves as the test name.
struct PinCase {
    std::string name;
    int srcW, srcH;
    Rect dest;
    FRect src;
    Alpha alpha = Alpha::Opaque;
    Color color = Color::White;
    DrawMode mode = DRAWMODE_NORMAL;
    bool mirror = false;
};

// gtest calls this to print a failing parameter by name instead of as raw bytes.
void PrintTo(const PinCase& c, std::ostream* os) { *os << c.name; }

// Builds the source from x and y alone, so the tested stretch and the reference see identical
// input. In the translucent case pixel (1, 0) gets alpha 37.
std::vector<uint32_t> SourceOf(const PinCase& c) {
    std::vector<uint32_t> p(static_cast<std::size_t>(c.srcW) * c.srcH);
    for (int y = 0; y < c.srcH; ++y)
        for (int x = 0; x < c.srcW; ++x) {
            uint32_t a = 255;
            if (c.alpha == Alpha::Keyed && (x + y) % 3 == 0) a = 0;
            if (c.alpha == Alpha::Translucent) a = static_cast<uint32_t>((x * 37 + y * 11) % 256);
            // Few colours, so that the palettised case can palettise.
            const uint32_t rgb = c.alpha == Alpha::Palettised ? static_cast<uint32_t>((x % 4) * 0x402010 + (y % 3) * 0x103070)
                                                              : static_cast<uint32_t>(x * 0x0B0503 + y * 0x030B07);
            p[static_cast<std::size_t>(y) * c.srcW + x] = a << 24 | (rgb & 0xFFFFFF);
        }
    return p;
}

class FastStretchPin : public ::testing::TestWithParam<PinCase> {};

TEST_P(FastStretchPin, MatchesThePixelByPixelStretch) {
    const PinCase& c = GetParam();
    const std::vector<uint32_t> pixels = SourceOf(c);
    auto source = MakeImage(c.srcW, c.srcH, pixels);
    if (c.alpha == Alpha::Palettised) {
        ASSERT_TRUE(source->Palettize());
    }
    // Every fifth pixel has alpha 0x80, so paths that depend on destination alpha are exercised.
    // The low bytes come from multiplying the index.
    std::vector<uint32_t> background(static_cast<std::size_t>(37 * 29));
    for (std::size_t i = 0; i < background.size(); ++i)
        background[i] = (i % 5 == 0 ? 0x80000000u : 0xFF000000u) | static_cast<uint32_t>(i * 2654435761u >> 8);
    auto ours = MakeImage(37, 29, background);
    auto reference = MakeImage(37, 29, background);

    ours->StretchFast(source.get(), c.dest, c.src, c.color, c.mode);
    if (c.mirror) {
        // The mirrored stretch only comes through the clipping entry point.
        ours = MakeImage(37, 29, background);
        const Rect srcRect(static_cast<int>(c.src.mX), static_cast<int>(c.src.mY), static_cast<int>(c.src.mWidth),
                           static_cast<int>(c.src.mHeight));
        FRect fsrc;
        Rect vis;
        // The clip step produces the visible destination rect and the matching fractional source
        // rect. These go to the reference, so both draws cover the same clipped area.
        ASSERT_TRUE(MemoryImage::ClipStretchMirrored(srcRect, Rect(0, 0, 37, 29), c.dest, fsrc, vis));
        ours->BlitStretchedMirrored(source.get(), c.dest, srcRect, Rect(0, 0, 37, 29), c.color, c.mode, true);
        ReferenceFastStretch(*reference, *source, vis, fsrc, c.color, c.mode, true);
    } else {
        ReferenceFastStretch(*reference, *source, c.dest, c.src, c.color, c.mode, false);
    }
    // The whole 37 x 29 image is compared, so the background around the stretch must also match.
    EXPECT_EQ(Pixels(*ours), Pixels(*reference));
}

// The destination is 37 x 29, so several cases reach past its edges.
INSTANTIATE_TEST_SUITE_P(
    Cases, FastStretchPin,
    ::testing::Values(
        PinCase{"OpaqueUpByThree", 7, 5, Rect(1, 2, 21, 15), FRect(0, 0, 7, 5)},
        PinCase{"OpaqueDownOddSizes", 31, 27, Rect(3, 1, 13, 11), FRect(0, 0, 31, 27)},
        PinCase{"OpaqueFractionalSource", 11, 9, Rect(0, 0, 30, 25), FRect(0.75, 1.5, 8.3, 6.6)},
        PinCase{"OpaqueOverEveryEdge", 9, 8, Rect(-5, -4, 47, 39), FRect(0, 0, 9, 8)},
        PinCase{"OpaqueSourceBeyondTheImage", 6, 6, Rect(2, 2, 20, 20), FRect(-2, -1.5, 10, 9)},
        PinCase{"OpaqueOneColumn", 5, 5, Rect(4, 0, 1, 29), FRect(2, 0, 1, 5)},
        PinCase{"OpaqueTinted", 7, 5, Rect(0, 0, 20, 20), FRect(0, 0, 7, 5), Alpha::Opaque, Color(200, 100, 50, 180)},
        PinCase{"OpaqueAdditive", 7, 5, Rect(0, 0, 20, 20), FRect(0, 0, 7, 5), Alpha::Opaque, Color::White,
                DRAWMODE_ADDITIVE},
        PinCase{"KeyedUp", 7, 5, Rect(-3, 4, 25, 17), FRect(0, 0, 7, 5), Alpha::Keyed},
        PinCase{"TranslucentDown", 40, 33, Rect(2, -3, 33, 30), FRect(0, 0, 40, 33), Alpha::Translucent},
        PinCase{"TranslucentAdditiveTinted", 9, 9, Rect(5, 5, 27, 20), FRect(0.5, 0.5, 8, 8), Alpha::Translucent,
                Color(90, 200, 255, 200), DRAWMODE_ADDITIVE},
        PinCase{"Palettised", 8, 6, Rect(0, 3, 37, 22), FRect(0, 0, 8, 6), Alpha::Palettised},
        PinCase{"OpaqueMirroredClipped", 7, 5, Rect(-4, 3, 30, 12), FRect(0, 0, 7, 5), Alpha::Opaque, Color::White,
                DRAWMODE_NORMAL, true},
        PinCase{"KeyedMirrored", 7, 5, Rect(10, -2, 30, 20), FRect(1, 0, 6, 5), Alpha::Keyed, Color::White,
                DRAWMODE_NORMAL, true}),
    [](const ::testing::TestParamInfo<PinCase>& info) { return info.param.name; });

// Source and destination are the same buffer. The reference reads each source pixel only when it
// needs it, so rows it has already overwritten are read back in their new state, and StretchFast
// must give the same pixels.
TEST(FastStretchPinSelf, StretchingAnImageOntoItselfReadsAsItGoes) {
    std::vector<uint32_t> pixels(16 * 12);
    for (std::size_t i = 0; i < pixels.size(); ++i) pixels[i] = 0xFF000000u | static_cast<uint32_t>(i * 0x010203);
    auto ours = MakeImage(16, 12, pixels);
    auto reference = MakeImage(16, 12, pixels);
    ours->StretchFast(ours.get(), Rect(2, 1, 14, 11), FRect(0, 0, 7, 5), Color::White, DRAWMODE_NORMAL);
    ReferenceFastStretch(*reference, *reference, Rect(2, 1, 14, 11), FRect(0, 0, 7, 5), Color::White, DRAWMODE_NORMAL,
                         false);
    EXPECT_EQ(Pixels(*ours), Pixels(*reference));
}

TEST(SmoothStretchScratch, ResultsDoNotDependOnTheStretchBefore) {
    // The smooth stretch reuses its tables: a small stretch after a large one, and
    // stretches on two threads at once, must give the result of a first call.
    std::vector<uint32_t> pixels(13 * 11);
    for (std::size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = static_cast<uint32_t>(((i * 7) % 256) << 24) | static_cast<uint32_t>(i * 0x0A0B0C);
    auto source = MakeImage(13, 11, pixels);
    auto first = MakeImage(20, 15, 0xFF203040);
    // first is the baseline that every later repeat of this stretch must reproduce.
    first->StretchSmooth(source.get(), Rect(1, 1, 17, 9), FRect(0.5, 0, 12, 11), Color::White, DRAWMODE_NORMAL);

    auto big = MakeImage(300, 200, 0xFF000000);
    // A 300 x 200 stretch enlarges the reused tables before the small stretch runs again.
    big->StretchSmooth(source.get(), Rect(0, 0, 300, 200), FRect(0, 0, 13, 11), Color::White, DRAWMODE_NORMAL);
    auto again = MakeImage(20, 15, 0xFF203040);
    again->StretchSmooth(source.get(), Rect(1, 1, 17, 9), FRect(0.5, 0, 12, 11), Color::White, DRAWMODE_NORMAL);
    EXPECT_EQ(Pixels(*again), Pixels(*first));

    auto down = MakeImage(20, 15, 0xFF203040);
    down->StretchSmooth(source.get(), Rect(0, 0, 5, 4), FRect(0, 0, 13, 11), Color::White, DRAWMODE_NORMAL);
    auto downAgain = MakeImage(20, 15, 0xFF203040);
    // A large downscale between the two small ones, so a stale table would show up in downAgain.
    downAgain->StretchSmooth(big.get(), Rect(0, 0, 150, 100), FRect(0, 0, 300, 200), Color::White, DRAWMODE_NORMAL);
    downAgain = MakeImage(20, 15, 0xFF203040);
    downAgain->StretchSmooth(source.get(), Rect(0, 0, 5, 4), FRect(0, 0, 13, 11), Color::White, DRAWMODE_NORMAL);
    EXPECT_EQ(Pixels(*downAgain), Pixels(*down));

    // Two threads stretching different sizes at once each keep their own tables.
    std::vector<uint32_t> upSeen, downSeen;
    // Each thread keeps only its last result, and all comparisons run on the main thread after
    // both have joined.
    std::thread a([&] {
        for (int i = 0; i < 50; ++i) {
            auto img = MakeImage(20, 15, 0xFF203040);
            img->StretchSmooth(source.get(), Rect(1, 1, 17, 9), FRect(0.5, 0, 12, 11), Color::White, DRAWMODE_NORMAL);
            if (i == 49) upSeen = Pixels(*img);
        }
    });
    std::thread b([&] {
        for (int i = 0; i < 50; ++i) {
            auto img = MakeImage(20, 15, 0xFF203040);
            img->StretchSmooth(source.get(), Rect(0, 0, 5, 4), FRect(0, 0, 13, 11), Color::White, DRAWMODE_NORMAL);
            if (i == 49) downSeen = Pixels(*img);
        }
    });
    a.join();
    b.join();
    EXPECT_EQ(upSeen, Pixels(*first));
    EXPECT_EQ(downSeen, Pixels(*down));
}

} // namespace
