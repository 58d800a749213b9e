// The surface loops on 16-bit layouts other than 5-6-5: 5-5-5 (with its own spread
// arithmetic) and 4-4-4 (the per-channel arithmetic of any other layout).
#include <gtest/gtest.h>

#include "DDTestRig.h"

using namespace Zesty;
using ddtest::DisplayRig;
using ddtest::SurfacePixel;

namespace {

struct Layout {
    uint32_t r, g, b;
};

constexpr Layout k555{0x7C00, 0x03E0, 0x001F};
constexpr Layout k444{0x0F00, 0x00F0, 0x000F};

// A 16-bit display switched to the layout, and a one-row destination on a surface of it.
struct LayoutRig {
    DisplayRig rig;
    DDSurface surface;
    std::unique_ptr<DDImage> dest;

    LayoutRig(const Layout& l, int width, uint16_t fill) : rig(ddtest::Bits(16)) {
        rig.display->SetPixelFormat(16, l.r, l.g, l.b);
        rig.display->BuildSaturationTables();
        surface = std::make_shared<platform::Surface>(width, 1, platform::PixelFormat{16, l.r, l.g, l.b},
                                                      platform::SurfaceMemory::System);
        for (int x = 0; x < width; ++x) ddtest::SetSurfacePixel(surface, x, 0, fill);
        dest = std::make_unique<DDImage>(rig.display.get());
        dest->AdoptSurface(surface);
    }
    ~LayoutRig() { dest.reset(); }
};

} // namespace

TEST(SurfaceLayout555, BlendsThroughTheSpreadForm) {
    {
        LayoutRig t(k555, 1, 0x0000);
        auto src = t.rig.Memory(1, 1, {0x80FFFFFF});
        t.dest->Blit(src.get(), 0, 0, Rect(0, 0, 1, 1), Color::White, 0);
        // Premultiplied white at alpha 128: 16 in each five-bit channel.
        EXPECT_EQ(SurfacePixel(t.surface, 0, 0), 0x4210u);
    }
    {
        LayoutRig t(k555, 1, 0x7FFF);
        auto src = t.rig.Memory(1, 1, {0x80FFFFFF});
        t.dest->Blit(src.get(), 0, 0, Rect(0, 0, 1, 1), Color::White, 0);
        // The destination keeps 16 of 32 of 31 (15 each), plus 16.
        EXPECT_EQ(SurfacePixel(t.surface, 0, 0), 0x7FFFu);
    }
}

TEST(SurfaceLayout555, UncachedSourceAndFillsAndAntiAliasedLine) {
    {
        LayoutRig t(k555, 1, 0x0000);
        auto src = t.rig.Memory(1, 1, {0x80FFFFFF});
        src->SetUncached(true);
        t.dest->Blit(src.get(), 0, 0, Rect(0, 0, 1, 1), Color::White, 0);
        // Five-bit alpha 16 of 32 of white: 15 per channel.
        EXPECT_EQ(SurfacePixel(t.surface, 0, 0), 0x3DEFu);
    }
    {
        LayoutRig t(k555, 2, 0x0000);
        t.dest->FillRect(Rect(0, 0, 1, 1), Color(255, 255, 255, 255), 0);
        EXPECT_EQ(SurfacePixel(t.surface, 0, 0), 0x7FFFu);
        t.dest->FillRect(Rect(1, 0, 1, 1), Color(255, 255, 255, 255), 1);
        EXPECT_EQ(SurfacePixel(t.surface, 1, 0), 0x7FFFu);
    }
    {
        LayoutRig t(k555, 4, 0x0000);
        t.dest->DrawLineAANormal(1.0, 0.0, 1.5, 0.5, Color(255, 255, 255, 255));
        // White packs as 30 per channel; weight 31 of 32 leaves 29.
        EXPECT_EQ(SurfacePixel(t.surface, 1, 0), 0x77BDu);
        EXPECT_EQ(SurfacePixel(t.surface, 0, 0), 0u);
        EXPECT_EQ(SurfacePixel(t.surface, 2, 0), 0u);
    }
}

TEST(SurfaceLayout555, TintedEqualFactorsUseTheSpreadForm) {
    LayoutRig t(k555, 1, 0x0000);
    auto src = t.rig.Memory(1, 1, {0xFFFFFFFF});
    t.dest->Blit(src.get(), 0, 0, Rect(0, 0, 1, 1), Color(128, 128, 128, 255), 0);
    // 31 x (128 >> 3 = 16) >> 5 = 15 per channel.
    EXPECT_EQ(SurfacePixel(t.surface, 0, 0), 0x3DEFu);
}

TEST(SurfaceLayoutOther16, PerChannelArithmetic) {
    {
        LayoutRig t(k444, 1, 0x0FFF);
        auto src = t.rig.Memory(1, 1, {0x80FFFFFF});
        t.dest->Blit(src.get(), 0, 0, Rect(0, 0, 1, 1), Color::White, 0);
        // The destination keeps (0xF x 128) >> 8 = 7 per channel; the source adds 8.
        EXPECT_EQ(SurfacePixel(t.surface, 0, 0), 0x0FFFu);
    }
    {
        LayoutRig t(k444, 1, 0x0000);
        auto src = t.rig.Memory(1, 1, {0x80FFFFFF});
        src->SetUncached(true);
        t.dest->Blit(src.get(), 0, 0, Rect(0, 0, 1, 1), Color::White, 0);
        // ((M / 2) + (255 x 128 x M) >> 8) >> 8 keeps 7 per channel.
        EXPECT_EQ(SurfacePixel(t.surface, 0, 0), 0x0777u);
    }
    {
        LayoutRig t(k444, 2, 0x0000);
        t.dest->FillRect(Rect(0, 0, 1, 1), Color(255, 255, 255, 255), 0);
        EXPECT_EQ(SurfacePixel(t.surface, 0, 0), 0x0FFFu);
        auto src = t.rig.Memory(1, 1, {0xFF808080});
        t.dest->Blit(src.get(), 1, 0, Rect(0, 0, 1, 1), Color::White, 1);
        t.dest->Blit(src.get(), 1, 0, Rect(0, 0, 1, 1), Color::White, 1);
        EXPECT_EQ(SurfacePixel(t.surface, 1, 0), 0x0FFFu); // 8 + 8 saturates at 15
    }
}
