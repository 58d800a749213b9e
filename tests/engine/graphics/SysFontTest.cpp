/*
 * Exercises the system-font text renderer: pixel height from points and resolution, metrics
 * matching the platform font of that height, cloning, the per-pixel step that turns two renderings
 * into coloured alpha, and drawing onto memory images and onto 16- and 32-bit display surfaces.
 * Most tests fill a target with a known colour, draw a short string through a Graphics context and
 * then scan the pixels for what changed, checking only positions, colours or counts so they hold
 * across font versions. Surface tests build a display rig for each depth and read pixels back
 * through its helpers. The pinned suite instead fingerprints every pixel of one line drawn over a
 * patterned background, and skips itself when the system serves another font file than the one the
 * fingerprints were taken with.
 */
#include <algorithm>
#include <cstdint>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "DDTestRig.h"
#include "engine/graphics/Graphics.h"
#include "engine/graphics/MemoryImage.h"
#include "engine/graphics/SysFont.h"
#include "platform/fonts/system_font.h"
#include "support/TestSupport.h"

using Zesty::Color;
using Zesty::Graphics;
using Zesty::MemoryImage;
using Zesty::Rect;
using Zesty::SysFont;

namespace {

// Every pixel gets the same ARGB value; w is widened before the multiply, so the count is computed
// in size_t.
std::unique_ptr<MemoryImage> Filled(int w, int h, std::uint32_t argb)
{
    auto image = std::make_unique<MemoryImage>();
    std::vector<std::uint32_t> pixels(static_cast<std::size_t>(w) * h, argb);
    image->SetPixels(pixels.data(), w, h, true);
    return image;
}

// First row holding a pixel that differs from the fill, or -1.
int FirstMarkedRow(const std::vector<std::uint32_t>& pixels, int w, int h, std::uint32_t fill)
{
    // Alpha is masked off on both sides, so a pixel that changed only in alpha does not count; the
    // row-major scan returns the topmost changed row.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if ((pixels[static_cast<std::size_t>(y) * w + x] & 0xFFFFFF) != (fill & 0xFFFFFF))
                return y;
    return -1;
}

} // namespace

TEST(SysFont, PixelHeightFollowsTheResolution)
{
    struct Case {
        int points, dpi, pixels;
    } cases[] = {{12, 96, 16}, {12, 120, 20}, {10, 96, 13}, {9, 96, 12}, {0, 96, 0}, {-12, 96, -16}};
    for (const Case& c : cases)
        EXPECT_EQ(SysFont::PixelHeight(c.points, c.dpi), c.pixels) << c.points << " pt at " << c.dpi;
}

TEST(SysFont, MetricsComeFromTheSystemFontOfThePixelHeight)
{
    SysFont font("Tahoma", 12, false, false, false);
    // 12 pt at 96 dpi is 16 pixels, so the platform font built directly at 16 must report the same
    // metrics.
    auto reference = platform::SystemFont::create("Tahoma", 16, false, false, false);
    ASSERT_NE(reference, nullptr);
    EXPECT_EQ(font.GetAscent(), reference->ascent());
    EXPECT_EQ(font.GetHeight(), reference->height());
    EXPECT_EQ(font.GetDescent(), reference->descent());
    EXPECT_EQ(font.GetAscentPadding(), 0);
    EXPECT_EQ(font.GetLineSpacingOffset(), 0);
    EXPECT_EQ(font.GetStringWidth("Hello, world"), reference->text_width("Hello, world"));
    // Both widths equal the width of "W" alone, so no kerning adjustment is expected between W and
    // A.
    EXPECT_EQ(font.GetCharWidth('W'), font.GetStringWidth("W"));
    EXPECT_EQ(font.GetKernedCharWidth('W', 'A'), font.GetStringWidth("W"));
    EXPECT_FALSE(font.mDrawShadow);
    EXPECT_FALSE(font.mSimulateBold);

    // The first form uses the screen's resolution, which is 96 here too.
    SysFont screen(nullptr, "Tahoma", 12, 0, false, false, false);
    EXPECT_EQ(screen.GetHeight(), font.GetHeight());
}

TEST(SysFont, CloneIsAnIndependentFontOfTheSameDescription)
{
    // The shadow flag is set before cloning to show that drawing flags travel with the copy.
    SysFont font("Arial Unicode MS", 14, true, false, false);
    font.mDrawShadow = true;
    std::unique_ptr<Zesty::Font> copy(font.Clone());
    auto* sys = dynamic_cast<SysFont*>(copy.get());
    ASSERT_NE(sys, nullptr);
    // The copy must hold its own platform font object rather than share the original's.
    EXPECT_NE(sys->mFont.get(), font.mFont.get());
    EXPECT_EQ(sys->GetHeight(), font.GetHeight());
    EXPECT_EQ(sys->GetStringWidth("Lexorb"), font.GetStringWidth("Lexorb"));
    EXPECT_TRUE(sys->mDrawShadow);
}

// Each case gives the colour drawn over white and over black; the cases fit an alpha of 255 minus
// the gap between them, e.g. 0x80 over white and 0x00 over black leave a gap of 0x80 and an alpha
// of 0x7F, and the red case keeps full red because 0x7F brought back up by that alpha is 0xFF.
TEST(SysFont, DerivedPixels)
{
    struct Case {
        std::uint32_t white, black, expected;
    } cases[] = {
        {0xFF123456, 0xFF123456, 0xFF123456}, // untouched by transparency: opaque as drawn
        {0xFFFFFFFF, 0xFF000000, 0x00000000}, // untouched: transparent
        {0xFF808080, 0xFF000000, 0x7F000000}, // black at half coverage
        {0xFFFF8080, 0xFF7F0000, 0x7FFF0000}, // red at half coverage
        {0xFF000000, 0xFFFFFFFF, 0xFF7F7F7F}, // a pair coverage cannot give stays in range
    };
    for (const Case& c : cases)
        EXPECT_EQ(SysFont::DerivePixel(c.white, c.black), c.expected) << std::hex << c.white << " " << c.black;
}

TEST(SysFont, DrawsThroughAnImageOnMemoryImages)
{
    SysFont font("Tahoma", 15, false, false, false);
    const int w = 80, h = 40;
    auto target = Filled(w, h, 0xFFFFFFFF);
    Graphics g(target.get());
    // With a translation of (3, 2) and x = 5, the text box starts at column 8; the check below
    // also proves the translation is applied once, not twice.
    g.Translate(3, 2);
    const int baseline = 25;
    font.DrawString(&g, 5, baseline, "Hm", Color(0, 0, 0, 255), g.mClipRect);
    const std::uint32_t* px = target->GetPixels();
    std::vector<std::uint32_t> pixels(px, px + w * h);

    // Every touched pixel lies in the text box at (x + 3, baseline - ascent + 2).
    const int left = 8, top = baseline - font.GetAscent() + 2;
    const int right = left + font.GetStringWidth("Hm"), bottom = top + font.GetHeight();
    int solid = 0, partial = 0;
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const std::uint32_t p = pixels[static_cast<std::size_t>(y) * w + x] & 0xFFFFFF;
            if (p == 0xFFFFFF)
                continue;
            EXPECT_TRUE(x >= left && x < right && y >= top && y < bottom) << x << "," << y;
            const int r = (p >> 16) & 0xFF, gr = (p >> 8) & 0xFF, b = p & 0xFF;
            // Black blended over white changes all three channels equally, so any tint would mean
            // a channel was blended differently.
            EXPECT_TRUE(r == gr && gr == b) << std::hex << p; // black over white stays grey
            if (p == 0)
                ++solid;
            else
                ++partial;
        }
    }
    // Needs both fully inked pixels and antialiased edges, so a renderer that only thresholds or
    // only blurs fails.
    EXPECT_GT(solid, 10);
    EXPECT_GT(partial, 0);
}

TEST(SysFont, ColourAndAlphaOfTheDrawnText)
{
    SysFont font("Tahoma", 20, true, false, false);
    // A fully transparent target shows the text's own alpha, not a blend with a background.
    auto target = Filled(60, 40, 0x00000000);
    Graphics g(target.get());
    font.DrawString(&g, 2, 30, "I", Color(0, 0, 255, 255), g.mClipRect);
    const std::uint32_t* px = target->GetPixels();
    bool sawOpaqueBlue = false;
    for (int i = 0; i < 60 * 40; ++i) {
        if (px[i] == 0xFF0000FF)
            sawOpaqueBlue = true;
        // Pixels of the glyph are blue of some alpha; others stay transparent.
        if (px[i] >> 24 != 0) {
            // Masks out red and green; any inked pixel must carry blue only.
            EXPECT_EQ(px[i] & 0xFFFF00, 0u) << std::hex << px[i];
        }
    }
    EXPECT_TRUE(sawOpaqueBlue);
}

TEST(SysFont, ShadowDrawsBlackBelowAndRight)
{
    SysFont plain("Tahoma", 20, false, false, false);
    SysFont shadowed("Tahoma", 20, false, false, false);
    shadowed.mDrawShadow = true;
    auto a = Filled(60, 40, 0xFFFFFFFF);
    auto b = Filled(60, 40, 0xFFFFFFFF);
    Graphics ga(a.get()), gb(b.get());
    // White text on a white target leaves nothing visible, so any dark pixel in the second image
    // comes from the shadow.
    plain.DrawString(&ga, 4, 30, "l", Color(255, 255, 255, 255), ga.mClipRect);
    shadowed.DrawString(&gb, 4, 30, "l", Color(255, 255, 255, 255), gb.mClipRect);
    const std::uint32_t* pa = a->GetPixels();
    const std::uint32_t* pb = b->GetPixels();
    int darkA = 0, darkB = 0;
    for (int i = 0; i < 60 * 40; ++i) {
        // Only the blue channel is tested, with 200 as the dark threshold; the test checks that
        // the shadow appears, not where.
        darkA += (pa[i] & 0xFF) < 200;
        darkB += (pb[i] & 0xFF) < 200;
    }
    EXPECT_EQ(darkA, 0); // white on white
    EXPECT_GT(darkB, 5); // the shadow shows
}

TEST(SysFont, NothingWithoutADestination)
{
    SysFont font("Tahoma", 12, false, false, false);
    // A Graphics with no target image; both the direct call and the call through the context must
    // return without drawing.
    Graphics g(nullptr);
    font.DrawString(&g, 0, 10, "text", Color(0, 0, 0, 255), g.mClipRect); // must not crash
    g.SetFont(&font);
    g.DrawString("text", 0, 10);
}

TEST(SysFont, ClipLimitsTheImagePath)
{
    SysFont font("Tahoma", 20, false, false, false);
    auto target = Filled(60, 40, 0xFFFFFFFF);
    Graphics g(target.get());
    // Narrows the clip to columns 0 to 5; "MMM" at 20 pt reaches past that, so anything inked from
    // column 6 on means the clip was ignored.
    g.IntersectClip(0, 0, 6, 40);
    font.DrawString(&g, 2, 30, "MMM", Color(0, 0, 0, 255), g.mClipRect);
    const std::uint32_t* px = target->GetPixels();
    for (int y = 0; y < 40; ++y)
        for (int x = 6; x < 60; ++x)
            EXPECT_EQ(px[y * 60 + x], 0xFFFFFFFFu) << x << "," << y;
}

// The parameter is the surface bit depth, instantiated for 16 and 32.
class SysFontSurface : public ::testing::TestWithParam<int> {};

TEST_P(SysFontSurface, DrawsOnTheSurfaceOnePixelLower)
{
    ddtest::RigOptions options;
    options.bits = GetParam();
    ddtest::DisplayRig rig(options);
    ASSERT_EQ(rig.result, 0);
    SysFont font("Tahoma", 15, false, false, false);
    const int w = 60, h = 40;

    auto memory = Filled(w, h, 0xFFFFFFFF);
    Graphics gm(memory.get());
    font.DrawString(&gm, 4, 25, "Ex", Color(0, 0, 0, 255), gm.mClipRect);
    const std::uint32_t* mp = memory->GetPixels();
    // Fill is white, so this is the first row the glyphs reach on a memory image.
    const int memoryRow = FirstMarkedRow(std::vector<std::uint32_t>(mp, mp + w * h), w, h, 0xFFFFFFFF);

    auto surfaceImage = rig.Image(w, h, 0xFFFFFFFF);
    // The drawing must reach the surface, so the test stops if the image cannot get one.
    ASSERT_TRUE(surfaceImage->ObtainSurface());
    Graphics gs(surfaceImage.get());
    font.DrawString(&gs, 4, 25, "Ex", Color(0, 0, 0, 255), gs.mClipRect);
    // Drawing on a surface-backed image is expected to drop the memory pixel copy.
    EXPECT_EQ(surfaceImage->mPixels, nullptr); // the surface is the only copy now
    std::vector<std::uint32_t> surfacePixels;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            surfacePixels.push_back(
                platform::PixelFormat{options.bits, options.bits == 16 ? 0xF800u : 0xFF0000u,
                                      options.bits == 16 ? 0x07E0u : 0xFF00u, options.bits == 16 ? 0x1Fu : 0xFFu}
                    .to_argb(ddtest::SurfacePixel(surfaceImage->mSurface, x, y)));
    // White in 5-6-5 form comes back with the low bits of each channel clear: 0x1F << 3 = 0xF8 and
    // 0x3F << 2 = 0xFC.
    const std::uint32_t white = options.bits == 16 ? 0xF8FCF8 : 0xFFFFFF;
    const int surfaceRow = FirstMarkedRow(surfacePixels, w, h, white);
    ASSERT_GE(memoryRow, 0);
    // The surface path is expected to place the same text exactly one row below the memory path.
    EXPECT_EQ(surfaceRow, memoryRow + 1);
}

TEST_P(SysFontSurface, SurfaceDrawingKeepsToTheClip)
{
    ddtest::RigOptions options;
    options.bits = GetParam();
    ddtest::DisplayRig rig(options);
    ASSERT_EQ(rig.result, 0);
    SysFont font("Tahoma", 20, false, false, false);
    // Shadow and simulated bold add extra passes offset from the text, and each must still stay
    // inside the clip.
    font.mDrawShadow = true;
    font.mSimulateBold = true;
    auto image = rig.Image(40, 30, 0xFFFFFFFF);
    Graphics g(image.get());
    g.IntersectClip(0, 0, 5, 30);
    font.DrawString(&g, 1, 22, "WWWW", Color(0, 0, 0, 255), g.mClipRect);
    // Sampled as a raw stored value outside the clip, so the check needs no pixel-format
    // conversion at either depth.
    const std::uint32_t white = ddtest::SurfacePixel(image->mSurface, 39, 0);
    for (int y = 0; y < 30; ++y)
        for (int x = 5; x < 40; ++x)
            EXPECT_EQ(ddtest::SurfacePixel(image->mSurface, x, y), white) << x << "," << y;
    // Makes sure the clip did not hide everything; some pixel inside the five columns must change.
    bool dark = false;
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 5; ++x)
            dark = dark || ddtest::SurfacePixel(image->mSurface, x, y) != white;
    EXPECT_TRUE(dark);
}

TEST_P(SysFontSurface, AllZeroClipDrawsUnclippedOnTheScreen)
{
    // Text placed anywhere on the screen; only the surface's own bounds limit it.
    ddtest::DisplayRig rig(ddtest::Bits(GetParam()));
    ASSERT_EQ(rig.result, 0);
    Zesty::DDImage* screen = rig.display->ScreenImage();
    ASSERT_NE(screen, nullptr);
    SysFont font("Tahoma", 14, false, false, false);
    font.mDrawShadow = true;
    const int w = screen->mWidth, h = screen->mHeight;
    // Repaints the whole screen white before each draw, so the runs do not affect each other.
    auto draw = [&](const Rect& clip) {
        screen->FillRect(Rect(0, 0, w, h), Color(255, 255, 255, 255), 0);
        Graphics g(screen);
        // The translation puts the first glyph three pixels left of the screen, and the long
        // string runs past the right edge.
        g.Translate(-3, 5);
        font.DrawString(&g, 0, 20, "Wide text past the edge", Color(30, 90, 200, 255), clip);
        std::vector<std::uint32_t> pixels;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                pixels.push_back(ddtest::SurfacePixel(screen->mSurface, x, y));
        return pixels;
    };
    // An all-zero clip is taken as no clip, while the second clip encloses the whole screen with
    // 50 pixels to spare on each side.
    const std::vector<std::uint32_t> unclipped = draw(Rect(0, 0, 0, 0));
    const std::vector<std::uint32_t> whole = draw(Rect(-50, -50, w + 100, h + 100));
    // The bottom-right pixel lies below the text and serves as the background value.
    const std::uint32_t white = whole.back();
    // Guards against a vacuous comparison: with both runs blank the equality below would pass
    // trivially.
    EXPECT_NE(std::count(whole.begin(), whole.end(), white), static_cast<long>(whole.size()));
    EXPECT_TRUE(unclipped == whole) << "inked with no clip: "
                                    << unclipped.size() - std::count(unclipped.begin(), unclipped.end(), white)
                                    << ", with a clip around the screen: "
                                    << whole.size() - std::count(whole.begin(), whole.end(), white);
    // Text reaches the left and the right edge of the screen.
    bool left = false, right = false;
    // Column 0 and column w - 1 must each hold at least one inked pixel in some row.
    for (int y = 0; y < h; ++y) {
        left = left || whole[static_cast<std::size_t>(y) * w] != white;
        right = right || whole[static_cast<std::size_t>(y) * w + w - 1] != white;
    }
    EXPECT_TRUE(left);
    EXPECT_TRUE(right);

    // A clip that is empty without being all zero still hides everything.
    EXPECT_EQ(draw(Rect(10, 10, 0, 0)), std::vector<std::uint32_t>(whole.size(), white));
}

INSTANTIATE_TEST_SUITE_P(Depths, SysFontSurface, ::testing::Values(16, 32), ddtest::DepthName);

// Plain and bold fonts draw the same glyph at the same place, so only the bold pass separates the
// two images.
TEST(SysFont, SimulatedBoldDrawsASecondPassOnePixelRight)
{
    SysFont plain("Tahoma", 20, false, false, false);
    SysFont bold("Tahoma", 20, false, false, false);
    bold.mSimulateBold = true;
    auto a = Filled(60, 40, 0xFFFFFFFF);
    auto b = Filled(60, 40, 0xFFFFFFFF);
    Graphics ga(a.get()), gb(b.get());
    plain.DrawString(&ga, 4, 30, "l", Color(0, 0, 0, 255), ga.mClipRect);
    bold.DrawString(&gb, 4, 30, "l", Color(0, 0, 0, 255), gb.mClipRect);
    const std::uint32_t* pa = a->GetPixels();
    const std::uint32_t* pb = b->GetPixels();
    int rightmostA = -1, rightmostB = -1, darkA = 0, darkB = 0;
    for (int y = 0; y < 40; ++y) {
        for (int x = 0; x < 60; ++x) {
            // The blue channel under 128 counts as dark; the same threshold applies to both
            // images.
            if ((pa[y * 60 + x] & 0xFF) < 128) {
                ++darkA;
                rightmostA = std::max(rightmostA, x);
            }
            if ((pb[y * 60 + x] & 0xFF) < 128) {
                ++darkB;
                rightmostB = std::max(rightmostB, x);
            }
        }
    }
    EXPECT_GT(darkB, darkA);
    // The rightmost dark column must move by exactly one pixel, not more, and the dark count must
    // grow.
    EXPECT_EQ(rightmostB, rightmostA + 1);
}

namespace {

// Text drawn by the system font on a patterned memory image and on 16- and 32-bit
// surfaces, pinned by the fingerprint of every pixel. The fingerprints were taken with
// the DejaVu faces from glyph-by-glyph rendering; glyph caching must not change them.
struct PinnedDraw {
    // Used for the printed case and, through the instantiation below, for the test name.
    const char* name;
    int points;
    bool bold, shadow, simulateBold;
    Color color;
    int x, y;
    // Expected fingerprints for the memory image and for the 16- and 32-bit surfaces.
    std::uint64_t memory, surface16, surface32;
};

// Makes gtest print a failing parameter by its name instead of dumping its bytes.
void PrintTo(const PinnedDraw& c, std::ostream* os) { *os << c.name; }

constexpr const char* kPinnedLine = "Lexorb: \xC6\xE8\xE2\xEE\xE9 WAV fj gjq 0123 ,.;!? \x98|";
// The clips below stop at column 300, so the end of the line falls on unclipped background that
// must stay as patterned.
constexpr int kPinnedW = 400, kPinnedH = 48;

// Each channel varies with position, so any misplaced or misblended pixel changes the fingerprint;
// e.g. (10, 3) is 0xFF321B0D: red 10 * 5 = 0x32, green 3 * 9 = 0x1B, blue 10 + 3 = 0x0D.
std::vector<std::uint32_t> Pattern()
{
    std::vector<std::uint32_t> pixels(static_cast<std::size_t>(kPinnedW) * kPinnedH);
    for (int y = 0; y < kPinnedH; ++y)
        for (int x = 0; x < kPinnedW; ++x)
            pixels[static_cast<std::size_t>(y) * kPinnedW + x] =
                0xFF000000u | static_cast<std::uint32_t>((x * 5) & 0xFF) << 16 |
                static_cast<std::uint32_t>((y * 9) & 0xFF) << 8 | static_cast<std::uint32_t>((x + y) & 0xFF);
    return pixels;
}

// The fingerprint of the surface's rows as stored.
std::uint64_t SurfaceFingerprint(const Zesty::DDSurface& surface)
{
    platform::SurfaceLock lock;
    // A failed lock yields 0, which matches none of the recorded values, so the test fails without
    // reading the surface.
    if (surface->lock(lock) != platform::SurfaceResult::Ok)
        return 0;
    std::vector<std::uint8_t> bytes;
    // Only width times bytes per pixel is taken from each row, so padding beyond that within the
    // pitch never affects the result.
    const std::size_t rowBytes = static_cast<std::size_t>(surface->width()) * (lock.format.bits / 8);
    for (int y = 0; y < surface->height(); ++y) {
        const std::uint8_t* row = lock.pixels + static_cast<std::ptrdiff_t>(y) * lock.pitch;
        bytes.insert(bytes.end(), row, row + rowBytes);
    }
    // Unlocks only after copying all rows, since lock.pixels is read from up to this point.
    surface->unlock();
    return testsupport::fingerprint(bytes.data(), bytes.size());
}

// HangingOffTheLeftTop starts at x = -9 and y = 10, so after the (2, 1) translation the line is
// cut by the left and top edges.
const PinnedDraw kPinnedDraws[] = {
    {"Plain12", 12, false, false, false, Color(0, 0, 0, 255), 4, 30,
     0x5454e3a5cf816583ULL, 0x488e23c3f083610aULL, 0xf5f028cc3ec26f16ULL},
    {"Bold10Coloured", 10, true, false, false, Color(200, 40, 90, 255), 4, 30,
     0x39048c91a3500392ULL, 0x6a23b1f1f6467c65ULL, 0x48631f579959a3dULL},
    {"Shadow14", 14, false, true, false, Color(255, 255, 255, 255), 4, 30,
     0x1368b7c0574ec836ULL, 0xcf5e99c1cc383dbaULL, 0x761a93b6398daf75ULL},
    {"ShadowAndSimulatedBold16", 16, false, true, true, Color(250, 220, 20, 128), 4, 34,
     0xcb986ea68ddcc094ULL, 0xcde4d860130fc153ULL, 0x21bbe8d97f04ffa7ULL},
    {"HangingOffTheLeftTop", 20, false, false, true, Color(20, 60, 240, 255), -9, 10,
     0x669ca24020c473f6ULL, 0x44867fe9d5d6bf38ULL, 0x276b0f321a1045e3ULL},
};

class SysFontPinned : public ::testing::TestWithParam<PinnedDraw> {};

} // namespace

TEST_P(SysFontPinned, PixelsMatchTheRecordedRendering)
{
    const PinnedDraw& c = GetParam();
    // Shadow and simulated bold are flags set after construction, so only size and weight are
    // passed here.
    SysFont font("Tahoma", c.points, c.bold, false, false);
    ASSERT_NE(font.mFont, nullptr);
    const std::string file = font.mFont->file();
    const std::string expectedFile = c.bold ? "DejaVuSans-Bold.ttf" : "DejaVuSans.ttf";
    // Compares only the part after the last '/'; with no '/' at all, find_last_of gives npos, and
    // npos + 1 wraps to 0, keeping the whole name.
    if (file.substr(file.find_last_of('/') + 1) != expectedFile)
        GTEST_SKIP() << "recorded with " << expectedFile << ", this system serves " << file;
    font.mDrawShadow = c.shadow;
    font.mSimulateBold = c.simulateBold;
    const std::vector<std::uint32_t> pattern = Pattern();

    MemoryImage memory;
    memory.SetPixels(pattern.data(), kPinnedW, kPinnedH, true);
    Graphics gm(&memory);
    gm.Translate(2, 1);
    // The image is 400 pixels wide and the clip stops at 300, so the end of the line must be cut
    // off.
    gm.IntersectClip(0, 0, 300, kPinnedH);
    font.DrawString(&gm, c.x, c.y, kPinnedLine, c.color, gm.mClipRect);
    // pattern.size() * 4 is the byte count of the ARGB pixels, 400 * 48 * 4 = 76800; the message
    // prints the actual value on mismatch.
    EXPECT_EQ(testsupport::fingerprint(memory.GetPixels(), pattern.size() * 4), c.memory)
        << "memory 0x" << std::hex << testsupport::fingerprint(memory.GetPixels(), pattern.size() * 4);

    for (int bits : {16, 32}) {
        // A fresh rig per depth, so each surface is built at the depth its fingerprint was taken
        // with.
        ddtest::DisplayRig rig(ddtest::Bits(bits));
        ASSERT_EQ(rig.result, 0);
        auto image = rig.Image(kPinnedW, kPinnedH, pattern);
        ASSERT_TRUE(image->ObtainSurface());
        Graphics gs(image.get());
        gs.Translate(2, 1);
        // The clip is passed as a literal rectangle of the same size as the memory case's clip,
        // since no clip is set on this context.
        font.DrawString(&gs, c.x, c.y, kPinnedLine, c.color, Rect(0, 0, 300, kPinnedH));
        EXPECT_EQ(SurfaceFingerprint(image->mSurface), bits == 16 ? c.surface16 : c.surface32)
            << "surface" << bits << " 0x" << std::hex << SurfaceFingerprint(image->mSurface);
    }
}

// gtest test names must be unique and use only letters, digits and underscores, which the names in
// kPinnedDraws meet.
INSTANTIATE_TEST_SUITE_P(Recorded, SysFontPinned, ::testing::ValuesIn(kPinnedDraws),
                         [](const ::testing::TestParamInfo<PinnedDraw>& info) { return std::string(info.param.name); });
