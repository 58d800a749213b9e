#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "DDTestRig.h"
#include "engine/graphics/Graphics.h"
#include "engine/graphics/MemoryImage.h"
#include "engine/graphics/SysFont.h"
#include "platform/fonts/system_font.h"

using Zesty::Color;
using Zesty::Graphics;
using Zesty::MemoryImage;
using Zesty::Rect;
using Zesty::SysFont;

namespace {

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
    auto reference = platform::SystemFont::create("Tahoma", 16, false, false, false);
    ASSERT_NE(reference, nullptr);
    EXPECT_EQ(font.GetAscent(), reference->ascent());
    EXPECT_EQ(font.GetHeight(), reference->height());
    EXPECT_EQ(font.GetDescent(), reference->descent());
    EXPECT_EQ(font.GetAscentPadding(), 0);
    EXPECT_EQ(font.GetLineSpacingOffset(), 0);
    EXPECT_EQ(font.GetStringWidth("Hello, world"), reference->text_width("Hello, world"));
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
    SysFont font("Arial Unicode MS", 14, true, false, false);
    font.mDrawShadow = true;
    std::unique_ptr<Zesty::Font> copy(font.Clone());
    auto* sys = dynamic_cast<SysFont*>(copy.get());
    ASSERT_NE(sys, nullptr);
    EXPECT_NE(sys->mFont.get(), font.mFont.get());
    EXPECT_EQ(sys->GetHeight(), font.GetHeight());
    EXPECT_EQ(sys->GetStringWidth("Lexorb"), font.GetStringWidth("Lexorb"));
    EXPECT_TRUE(sys->mDrawShadow);
}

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
            EXPECT_TRUE(r == gr && gr == b) << std::hex << p; // black over white stays grey
            if (p == 0)
                ++solid;
            else
                ++partial;
        }
    }
    EXPECT_GT(solid, 10);
    EXPECT_GT(partial, 0);
}

TEST(SysFont, ColourAndAlphaOfTheDrawnText)
{
    SysFont font("Tahoma", 20, true, false, false);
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
    plain.DrawString(&ga, 4, 30, "l", Color(255, 255, 255, 255), ga.mClipRect);
    shadowed.DrawString(&gb, 4, 30, "l", Color(255, 255, 255, 255), gb.mClipRect);
    const std::uint32_t* pa = a->GetPixels();
    const std::uint32_t* pb = b->GetPixels();
    int darkA = 0, darkB = 0;
    for (int i = 0; i < 60 * 40; ++i) {
        darkA += (pa[i] & 0xFF) < 200;
        darkB += (pb[i] & 0xFF) < 200;
    }
    EXPECT_EQ(darkA, 0); // white on white
    EXPECT_GT(darkB, 5); // the shadow shows
}

TEST(SysFont, NothingWithoutADestination)
{
    SysFont font("Tahoma", 12, false, false, false);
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
    g.IntersectClip(0, 0, 6, 40);
    font.DrawString(&g, 2, 30, "MMM", Color(0, 0, 0, 255), g.mClipRect);
    const std::uint32_t* px = target->GetPixels();
    for (int y = 0; y < 40; ++y)
        for (int x = 6; x < 60; ++x)
            EXPECT_EQ(px[y * 60 + x], 0xFFFFFFFFu) << x << "," << y;
}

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
    const int memoryRow = FirstMarkedRow(std::vector<std::uint32_t>(mp, mp + w * h), w, h, 0xFFFFFFFF);

    auto surfaceImage = rig.Image(w, h, 0xFFFFFFFF);
    ASSERT_TRUE(surfaceImage->ObtainSurface());
    Graphics gs(surfaceImage.get());
    font.DrawString(&gs, 4, 25, "Ex", Color(0, 0, 0, 255), gs.mClipRect);
    EXPECT_EQ(surfaceImage->mPixels, nullptr); // the surface is the only copy now
    std::vector<std::uint32_t> surfacePixels;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            surfacePixels.push_back(
                platform::PixelFormat{options.bits, options.bits == 16 ? 0xF800u : 0xFF0000u,
                                      options.bits == 16 ? 0x07E0u : 0xFF00u, options.bits == 16 ? 0x1Fu : 0xFFu}
                    .to_argb(ddtest::SurfacePixel(surfaceImage->mSurface, x, y)));
    const std::uint32_t white = options.bits == 16 ? 0xF8FCF8 : 0xFFFFFF;
    const int surfaceRow = FirstMarkedRow(surfacePixels, w, h, white);
    ASSERT_GE(memoryRow, 0);
    EXPECT_EQ(surfaceRow, memoryRow + 1);
}

TEST_P(SysFontSurface, SurfaceDrawingKeepsToTheClip)
{
    ddtest::RigOptions options;
    options.bits = GetParam();
    ddtest::DisplayRig rig(options);
    ASSERT_EQ(rig.result, 0);
    SysFont font("Tahoma", 20, false, false, false);
    font.mDrawShadow = true;
    font.mSimulateBold = true;
    auto image = rig.Image(40, 30, 0xFFFFFFFF);
    Graphics g(image.get());
    g.IntersectClip(0, 0, 5, 30);
    font.DrawString(&g, 1, 22, "WWWW", Color(0, 0, 0, 255), g.mClipRect);
    const std::uint32_t white = ddtest::SurfacePixel(image->mSurface, 39, 0);
    for (int y = 0; y < 30; ++y)
        for (int x = 5; x < 40; ++x)
            EXPECT_EQ(ddtest::SurfacePixel(image->mSurface, x, y), white) << x << "," << y;
    bool dark = false;
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 5; ++x)
            dark = dark || ddtest::SurfacePixel(image->mSurface, x, y) != white;
    EXPECT_TRUE(dark);
}

INSTANTIATE_TEST_SUITE_P(Depths, SysFontSurface, ::testing::Values(16, 32), ddtest::DepthName);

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
    EXPECT_EQ(rightmostB, rightmostA + 1);
}
