/*
 * Tests MemoryImage's filled shapes and lines: FillRect, DrawRect, coverage-weighted span fills,
 * DrawLine and the anti-aliased DrawLineAA. Most tests fill an image with one background value,
 * draw, and compare either the set of changed pixels from Touched or exact colours from At.
 * Together the cases pin down clipping to both the rectangle and the image, how fractional and
 * reversed line endpoints map to pixels, the colour rules in normal and additive modes, and the
 * rejection of NaN, infinite or huge coordinates.
 */
#include <gtest/gtest.h>

#include <limits>
#include <set>
#include <utility>
#include <vector>

#include "MemoryImageFixtures.h"
#include "engine/graphics/MemoryImage.h"

using namespace Zesty;
using namespace memimage_test;

namespace {

constexpr uint32_t kBlack = 0xFF000000;

// The pixels that differ from the background.
std::set<std::pair<int, int>> Touched(MemoryImage& image, uint32_t background) {
    // A pixel drawn in the background's own colour would not be reported, so tests draw colours
    // that differ from their fill.
    std::set<std::pair<int, int>> out;
    for (int y = 0; y < image.mHeight; ++y)
        for (int x = 0; x < image.mWidth; ++x)
            if (At(image, x, y) != background) out.insert({x, y});
    return out;
}

} // namespace

TEST(MemoryImageFill, FillRectRules) {
    struct Case {
        const char* name;
        uint32_t dest;
        Color color;
        uint32_t expected;
    };
    // The first two cases show an opaque colour replacing a transparent destination outright,
    // including its alpha.
    const Case cases[] = {
        {"opaque over transparent", 0x00000000, Color(10, 20, 30), 0xFF0A141E},
        {"opaque white", 0x00000000, Color::White, 0xFFFFFFFF},
        // Full weight over transparent keeps the colour: alpha 128, colour unchanged.
        {"half white over transparent", 0x00000000, Color(255, 255, 255, 128), 0x80FFFFFF},
        // l = 128 over opaque blue: blue (50 * 128 + 255 * 128) / 256 = 152.
        {"half over opaque", 0xFF0000FF, Color(200, 100, 50, 128), 0xFF643298},
        // na = 64 + 191 * 128 / 255 = 159, l = 255 * 128 / 159 = 205: red 41000 / 256 = 160.
        {"half over quarter", 0x40000000, Color(200, 100, 50, 128), 0x9FA05028},
        {"alpha 0 keeps", 0xFF123456, Color(255, 255, 255, 0), 0xFF123456},
    };
    for (const Case& c : cases) {
        auto image = MakeImage(2, 2, c.dest);
        image->FillRect(Rect(0, 0, 2, 2), c.color, DRAWMODE_ADDITIVE); // the mode is not consulted
        EXPECT_EQ(Pixels(*image), std::vector<uint32_t>(4, c.expected)) << c.name;
    }
}

TEST(MemoryImageFill, FillRectStaysInsideTheRectangleAndTheImage) {
    auto image = MakeImage(4, 4, kBlack);
    // The first rectangle is clipped to columns and rows 2..3; the second spans -3..0 and keeps
    // only (0,0).
    image->FillRect(Rect(2, 2, 10, 10), Color::White, DRAWMODE_NORMAL);
    image->FillRect(Rect(-3, -3, 4, 4), Color::White, DRAWMODE_NORMAL);
    EXPECT_EQ(Touched(*image, kBlack),
              (std::set<std::pair<int, int>>{{0, 0}, {2, 2}, {3, 2}, {2, 3}, {3, 3}}));
}

TEST(MemoryImageFill, DrawRectOutlinesWidthPlusOne) {
    auto image = MakeImage(5, 5, kBlack);
    // A rectangle at (1,1) of size 2 outlines columns and rows 1..3, one more than its size, and
    // leaves the centre (2,2) black.
    image->DrawRect(Rect(1, 1, 2, 2), Color::White, DRAWMODE_NORMAL);
    EXPECT_EQ(Touched(*image, kBlack), (std::set<std::pair<int, int>>{
                                           {1, 1}, {2, 1}, {3, 1}, {1, 2}, {3, 2}, {1, 3}, {2, 3}, {3, 3}}));
}

TEST(MemoryImageFill, CoverageWeightsTheColour) {
    struct Case {
        uint8_t coverage;
        uint32_t expected;
    };
    // m = (255 * (v + 1)) >> 8: 0 draws nothing, 255 full; 127 gives m = 127 and
    // (255 * 127) / 256 = 126 over black.
    const Case cases[] = {{0, kBlack}, {255, 0xFFFFFFFF}, {127, 0xFF7E7E7E}};
    for (const Case& c : cases) {
        auto image = MakeImage(4, 2, kBlack);
        const std::vector<uint8_t> coverage(8, c.coverage);
        // The checks show this single span covers x 1..2 on row 1 and that the 4x2 map at the
        // origin covers every pixel it draws.
        const Span spans[] = {{1, 1, 2}};
        image->FillSpansWithCoverage(spans, 1, Color::White, DRAWMODE_NORMAL, coverage.data(), 0, 0, 4, 2);
        EXPECT_EQ(At(*image, 0, 1), kBlack);
        EXPECT_EQ(At(*image, 1, 1), c.expected) << int(c.coverage);
        EXPECT_EQ(At(*image, 2, 1), c.expected) << int(c.coverage);
        EXPECT_EQ(At(*image, 3, 1), kBlack);
    }
}

TEST(MemoryImageFill, CoverageIsReadAtTheSpanPositionInTheMap) {
    auto image = MakeImage(4, 4, kBlack);
    // The map covers (2, 1) to (3, 2); its second row is full, its first empty.
    const std::vector<uint8_t> coverage = {0, 0, 255, 255};
    const Span spans[] = {{1, 2, 2}, {2, 2, 2}, {3, 2, 2}};
    // Coverage is read at each pixel's offset from the map origin (2,1); pixels on the map's empty
    // first row or outside the map stay black.
    image->FillSpansWithCoverage(spans, 3, Color::White, DRAWMODE_NORMAL, coverage.data(), 2, 1, 2, 2);
    EXPECT_EQ(Touched(*image, kBlack), (std::set<std::pair<int, int>>{{2, 2}, {3, 2}}));
}

TEST(MemoryImageLine, HorizontalAndVerticalLinesAreFills) {
    auto image = MakeImage(16, 16, kBlack);
    // The endpoints are given in reverse order, and the fractional parts are dropped here: 3.2 to
    // 10.7 covers columns 3 through 10.
    image->DrawLine(10.7, 5, 3.2, 5, Color::White, DRAWMODE_NORMAL);
    std::set<std::pair<int, int>> row;
    for (int x = 3; x <= 10; ++x) row.insert({x, 5});
    EXPECT_EQ(Touched(*image, kBlack), row);
    EXPECT_EQ(At(*image, 3, 5), 0xFFFFFFFFu);

    auto column = MakeImage(4, 8, kBlack);
    // Likewise 1.5 to 6.9 covers rows 1 through 6, drawn from the bottom up.
    column->DrawLine(2, 6.9, 2, 1.5, Color(0, 255, 0), DRAWMODE_NORMAL);
    std::set<std::pair<int, int>> col;
    for (int y = 1; y <= 6; ++y) col.insert({2, y});
    EXPECT_EQ(Touched(*column, kBlack), col);
}

TEST(MemoryImageLine, DiagonalWalks) {
    struct Case {
        double x1, y1, x2, y2;
        std::set<std::pair<int, int>> pixels;
    };
    // Swapping the endpoints of the first diagonal must give the same pixels. The 4-by-2 and
    // 1-by-4 cases fix which pixel each step chooses, so the rounding of the walk is part of the
    // expectation.
    const Case cases[] = {
        {0, 0, 3, 3, {{0, 0}, {1, 1}, {2, 2}, {3, 3}}},
        {3, 3, 0, 0, {{0, 0}, {1, 1}, {2, 2}, {3, 3}}},
        {0, 0, 4, 2, {{0, 0}, {1, 0}, {2, 1}, {3, 1}, {4, 2}}},
        {4, 0, 0, 2, {{0, 2}, {1, 2}, {2, 1}, {3, 1}, {4, 0}}},
        {1, 0, 2, 4, {{1, 0}, {1, 1}, {1, 2}, {2, 3}, {2, 4}}},
    };
    for (const Case& c : cases) {
        auto image = MakeImage(8, 8, kBlack);
        image->DrawLine(c.x1, c.y1, c.x2, c.y2, Color::White, DRAWMODE_NORMAL);
        EXPECT_EQ(Touched(*image, kBlack), c.pixels) << c.x1 << "," << c.y1 << " " << c.x2 << "," << c.y2;
    }
}

TEST(MemoryImageLine, LineColours) {
    struct Case {
        const char* name;
        uint32_t dest;
        Color color;
        DrawMode mode;
        uint32_t expected;
    };
    // The additive cases show the result turning opaque: 0xFA plus 10 saturates at 0xFF, and with
    // a 0x80 destination, red 0x10 plus 100 gives 0x74, blue 0x10 plus 50 gives 0x42, and alpha
    // becomes 0xFF.
    const Case cases[] = {
        {"opaque white stays white", kBlack, Color::White, DRAWMODE_NORMAL, 0xFFFFFFFF},
        {"opaque colour as it is", 0x00000000, Color(1, 128, 254), DRAWMODE_NORMAL, 0xFF0180FE},
        // Alpha 128 blends: over transparent the alpha stays 128, over opaque black l = 128.
        {"half over transparent", 0x00000000, Color(255, 255, 255, 128), DRAWMODE_NORMAL, 0x80FFFFFF},
        {"half over black", kBlack, Color(255, 255, 255, 128), DRAWMODE_NORMAL, 0xFF7F7F7F},
        {"add saturates", 0x00FAFAFA, Color(10, 10, 10), DRAWMODE_ADDITIVE, 0xFFFFFFFF},
        // k = c * ca / 255: 200 * 128 / 255 = 100.
        {"add scaled by alpha", 0x80101010, Color(200, 0, 100, 128), DRAWMODE_ADDITIVE, 0xFF741042},
        {"other modes draw nothing", kBlack, Color::White, 5, kBlack},
    };
    for (const Case& c : cases) {
        auto image = MakeImage(4, 4, c.dest);
        image->DrawLine(0, 0, 3, 3, c.color, c.mode);
        EXPECT_EQ(At(*image, 1, 1), c.expected) << c.name;
        // (1,2) lies beside the diagonal, so checking it unchanged shows the line does not spill.
        EXPECT_EQ(At(*image, 1, 2), c.dest) << c.name;
    }
}

TEST(MemoryImageLine, HorizontalAdditiveLineIsBlendedLikeAFill) {
    auto image = MakeImage(4, 4, 0xFF808080);
    // The horizontal additive line replaces the grey with the colour instead of adding to it,
    // giving 0x10.
    image->DrawLine(0, 1, 3, 1, Color(16, 16, 16), DRAWMODE_ADDITIVE);
    EXPECT_EQ(At(*image, 2, 1), 0xFF101010u);
    image->DrawLine(0, 0, 3, 3, Color(16, 16, 16), DRAWMODE_ADDITIVE);
    // The diagonal additive line adds 0x10 to the grey, giving 0x90.
    EXPECT_EQ(At(*image, 3, 3), 0xFF909090u);
}

TEST(MemoryImageLineAA, FortyFiveDegreesAtFullWeight) {
    auto image = MakeImage(6, 6, kBlack);
    // Every step of a 45-degree line lands on a pixel centre, so no neighbour receives partial
    // weight.
    image->DrawLineAA(0, 0, 3, 3, Color::White, DRAWMODE_NORMAL);
    EXPECT_EQ(Touched(*image, kBlack), (std::set<std::pair<int, int>>{{0, 0}, {1, 1}, {2, 2}, {3, 3}}));
    EXPECT_EQ(At(*image, 2, 2), 0xFFFFFFFFu);
}

TEST(MemoryImageLineAA, ShallowLineSplitsWeightsWithThePixelBelow) {
    // Two rows over four columns: w = 32768; weights 255, 127 + 128, 255 + 0, 127 + 128,
    // and 127 for the end pixel. Weight 127 over black: (255 * 127) / 256 = 126.
    auto image = MakeImage(8, 8, kBlack);
    image->DrawLineAA(0, 0, 4, 2, Color::White, DRAWMODE_NORMAL);
    const uint32_t full = 0xFFFFFFFF, w127 = 0xFF7E7E7E, w128 = 0xFF7F7F7F;
    EXPECT_EQ(At(*image, 0, 0), full);
    EXPECT_EQ(At(*image, 1, 0), w127);
    EXPECT_EQ(At(*image, 1, 1), w128);
    EXPECT_EQ(At(*image, 2, 1), full);
    EXPECT_EQ(At(*image, 2, 2), kBlack);
    EXPECT_EQ(At(*image, 3, 1), w127);
    EXPECT_EQ(At(*image, 3, 2), w128);
    EXPECT_EQ(At(*image, 4, 2), w127);
    // Seven touched pixels: the four counted along row paths and columns 0..4 above, with (2,2)
    // untouched.
    EXPECT_EQ(Touched(*image, kBlack).size(), 7u);
}

TEST(MemoryImageLineAA, TranslucentColourScalesTheWeight) {
    // m = ((128 + 1) * 255) >> 8 = 128 at full weight.
    auto image = MakeImage(4, 4, kBlack);
    image->DrawLineAA(0, 0, 3, 3, Color(255, 255, 255, 128), DRAWMODE_NORMAL);
    EXPECT_EQ(At(*image, 1, 1), 0xFF7F7F7Fu);
}

TEST(MemoryImageLineAA, LineInsideOnePixelDrawsItOnce) {
    auto image = MakeImage(4, 4, kBlack);
    image->DrawLineAA(1.2, 1.3, 1.8, 1.9, Color(255, 255, 255, 128), DRAWMODE_NORMAL);
    EXPECT_EQ(Touched(*image, kBlack), (std::set<std::pair<int, int>>{{1, 1}}));
    // Weight 255 - ((0.3 * 0.2 * 65536) >> 8) = 240; m = (129 * 240) >> 8 = 120;
    // (255 * 120) / 256 = 119.
    EXPECT_EQ(At(*image, 1, 1), 0xFF777777u);
}

TEST(MemoryImageLineAA, AdditiveLinesDrawInEveryDirection) {
    auto diagonal = MakeImage(4, 4, kBlack);
    diagonal->DrawLineAA(0, 0, 3, 3, Color(0, 100, 0), DRAWMODE_ADDITIVE);
    // The diagonal adds the full green, and its neighbour (2,1) stays black, so the additive line
    // gets no partial pixels here.
    EXPECT_EQ(At(*diagonal, 2, 2), 0xFF006400u);
    EXPECT_EQ(At(*diagonal, 2, 1), kBlack);

    // Vertical: a fill, blended as in normal mode.
    auto vertical = MakeImage(4, 4, 0xFF808080);
    // On the vertical line the grey is replaced by the colour, not added to.
    vertical->DrawLineAA(1, 0, 1, 3, Color(0, 100, 0), DRAWMODE_ADDITIVE);
    EXPECT_EQ(At(*vertical, 1, 2), 0xFF006400u);
}

TEST(MemoryImageLine, UnusableCoordinatesDrawNothing) {
    auto image = MakeImage(4, 4, kBlack);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    image->DrawLine(nan, 0, 3, 3, Color::White, DRAWMODE_NORMAL);
    image->DrawLineAA(0, 0, inf, 3, Color::White, DRAWMODE_NORMAL);
    // Even a plain horizontal line is dropped when its endpoints are this far out, instead of
    // being clipped to the row.
    image->DrawLine(-1e12, 1, 1e12, 1, Color::White, DRAWMODE_NORMAL);
    EXPECT_TRUE(Touched(*image, kBlack).empty());
}

TEST(MemoryImageLine, LinesLeavingTheImageAreCut) {
    auto image = MakeImage(4, 4, kBlack);
    image->DrawLine(-2, -2, 5, 5, Color::White, DRAWMODE_NORMAL);
    // This anti-diagonal runs along x + y = 4 and misses both checked pixels; it must be clipped
    // at both ends without disturbing the first line.
    image->DrawLineAA(-2, 6, 6, -2, Color::White, DRAWMODE_NORMAL);
    EXPECT_EQ(At(*image, 0, 0), 0xFFFFFFFFu);
    EXPECT_EQ(At(*image, 3, 3), 0xFFFFFFFFu);
}
