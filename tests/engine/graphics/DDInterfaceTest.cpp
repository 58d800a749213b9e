// The display: set-up, pixel format, presentation compared pixel for pixel, the software
// cursor, and the small surface utilities.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "DDTestRig.h"
#include "engine/graphics/Graphics.h"

using namespace Zesty;
using ddtest::Bits;
using ddtest::DisplayRig;
using ddtest::RigOptions;
using ddtest::SurfacePixel;

namespace {

// The presented frame against the draw surface, pixel for pixel, as opaque ARGB.
void ExpectFrameEqualsSurface(DisplayRig& rig, const Rect& where) {
    // Reads the surface from its origin and the frame at where's offset, converting each surface
    // pixel to ARGB through the surface's own format.
    const platform::Frame frame = rig.display->GetPlatformDisplay()->last_frame();
    const DDSurface& draw = rig.display->GetDrawSurface();
    // The frame index uses frame.width as the row stride, so the width must match the display
    // width first.
    ASSERT_EQ(frame.width, rig.display->GetDisplayWidth());
    for (int y = 0; y < where.mHeight; ++y)
        for (int x = 0; x < where.mWidth; ++x) {
            const uint32_t expected = draw->format().to_argb(SurfacePixel(draw, x, y));
            const uint32_t got = frame.argb[static_cast<std::size_t>(where.mY + y) * frame.width + where.mX + x];
            ASSERT_EQ(got, expected) << "pixel " << x << "," << y;
        }
}

} // namespace

TEST(DDInterfaceNames, ResultNames) {
    // Codes 0 to 6 have names; 7 and -1 both fall back to RESULT_UNKNOWN.
    const std::pair<int, const char*> table[] = {
        {0, "RESULT_OK"},           {1, "RESULT_FAIL"},          {2, "RESULT_DD_CREATE_FAIL"},
        {3, "RESULT_SURFACE_FAIL"}, {4, "RESULT_EXCLUSIVE_FAIL"}, {5, "RESULT_DISPCHANGE_FAIL"},
        {6, "RESULT_INVALID_COLORDEPTH"}, {7, "RESULT_UNKNOWN"}, {-1, "RESULT_UNKNOWN"}};
    for (const auto& [code, name] : table) EXPECT_EQ(DDInterface::ResultName(code), name) << code;
}

TEST(DDInterfaceInit, PixelFormatAndSaturationTablesFollowTheDesktop) {
    {
        DisplayRig rig(Bits(16));
        ASSERT_EQ(rig.result, 0);
        const DDInterface& d = *rig.display;
        EXPECT_EQ(d.mRGBBits, 16);
        EXPECT_EQ(d.mRedMask, 0xF800u);
        EXPECT_EQ(d.mGreenMask, 0x07E0u);
        EXPECT_EQ(d.mBlueMask, 0x001Fu);
        EXPECT_EQ(d.mRedShift, 11);
        EXPECT_EQ(d.mGreenShift, 5);
        EXPECT_EQ(d.mBlueShift, 0);
        EXPECT_EQ(d.mRedBits, 5);
        EXPECT_EQ(d.mGreenBits, 6);
        // The saturation tables cover the sum of two channel values. For red, 31 + 31 = 62, so the
        // table has 63 entries and every entry from 31 up holds 31.
        ASSERT_EQ(d.RedTable().size(), 63u);
        ASSERT_EQ(d.GreenTable().size(), 127u);
        EXPECT_EQ(d.RedTable()[30], 30);
        EXPECT_EQ(d.RedTable()[31], 31);
        EXPECT_EQ(d.RedTable()[62], 31);
        // Green has 6 bits, so 63 + 63 = 126 is the last index, and it saturates at 63.
        EXPECT_EQ(d.GreenTable()[126], 63);
        EXPECT_TRUE(DDInterface::sRGBOrder.load());
    }
    {
        DisplayRig rig(Bits(32));
        ASSERT_EQ(rig.result, 0);
        EXPECT_EQ(rig.display->mRGBBits, 32);
        EXPECT_EQ(rig.display->mRedShift, 16);
        EXPECT_EQ(rig.display->mRedBits, 8);
        // At 32 bits, 255 + 255 = 510 is the last index, so the blue table has 511 entries and
        // saturates at 255.
        ASSERT_EQ(rig.display->BlueTable().size(), 511u);
        EXPECT_EQ(rig.display->BlueTable()[510], 255);
    }
}

TEST(DDInterfaceInit, DesktopDepthThatAWindowCannotUse) {
    // 8 and 24 bits are refused: the display stays uninitialised, refuses to present, and leaves
    // an error text.
    for (int bits : {8, 24}) {
        DisplayRig rig(Bits(bits));
        EXPECT_EQ(rig.result, DDInterface::RESULT_INVALID_COLORDEPTH) << bits;
        EXPECT_FALSE(rig.display->IsInitialised());
        EXPECT_FALSE(rig.display->Redraw(nullptr));
        EXPECT_FALSE(rig.display->GetLastError().empty());
    }
}

TEST(DDInterfaceInit, RedrawBeforeInitTouchesNothing) {
    ddtest::DisplayHost host;
    // This display is never initialised.
    DDInterface display(&host, DDDisplaySettings{});
    EXPECT_FALSE(display.Redraw(nullptr));
    EXPECT_EQ(display.ScreenImage(), nullptr);
    DDSurface surface;
    // MakeSurface fails and leaves the output surface null.
    EXPECT_NE(display.MakeSurface(DDSurfaceDesc{4, 4, false}, surface), DD_OK);
    EXPECT_EQ(surface, nullptr);
    // ZeroSurface on a null surface returns DD_OK.
    EXPECT_EQ(display.ZeroSurface(nullptr), DD_OK);
    // Init with a null window reports RESULT_DD_CREATE_FAIL.
    EXPECT_EQ(DDInterface::ResultName(display.Init(nullptr, true)), "RESULT_DD_CREATE_FAIL");
}

TEST(DDInterfaceInit, RequestedWiderAspectPillarBoxesTheGameArea) {
    RigOptions o = Bits(32);
    o.width = 80;
    o.height = 60;
    o.settings.mRequestAspect = true;
    o.settings.mAspectX = 16;
    o.settings.mAspectY = 10;
    DisplayRig rig(o);
    ASSERT_EQ(rig.result, 0);
    EXPECT_TRUE(rig.display->IsLetterboxed());
    // At 16:10, 60 rows need 60 x 16 / 10 = 96 columns; that gives (96 - 80) / 2 = 8-pixel bars on
    // each side, while drawing stays 80 wide.
    EXPECT_EQ(rig.display->GetDisplayWidth(), 96);
    EXPECT_EQ(rig.display->GetDisplayHeight(), 60);
    EXPECT_EQ(rig.display->GetPresentationRect(), Rect(8, 0, 80, 60));
    EXPECT_EQ(rig.display->GetDrawWidth(), 80);

    // The picture lands between the bars; a dirty rectangle is ignored while boxed.
    rig.display->ScreenImage()->FillRect(Rect(0, 0, 80, 60), Color(255, 0, 0, 255), 0);
    // Although only a 2x2 area is marked dirty, the whole game area is copied while boxed, as the
    // check at column 87 shows.
    const Rect dirty(0, 0, 2, 2);
    ASSERT_TRUE(rig.display->Redraw(&dirty));
    const platform::Frame frame = rig.display->GetPlatformDisplay()->last_frame();
    ASSERT_EQ(frame.width, 96);
    // Column 7 is the left bar, 8 is the first game column, 87 = 8 + 79 is the last, and 88 is the
    // right bar.
    EXPECT_EQ(frame.argb[7] & 0xFFFFFFu, 0u);
    EXPECT_EQ(frame.argb[8] & 0xFF0000u, 0xFE0000u);
    EXPECT_EQ(frame.argb[87] & 0xFF0000u, 0xFE0000u);
    EXPECT_EQ(frame.argb[88] & 0xFFFFFFu, 0u);
}

TEST(DDInterfaceInit, StretchInWindowDrawsAtTheWidenedSize) {
    RigOptions o = Bits(16);
    o.width = 80;
    o.height = 60;
    o.settings.mRequestAspect = true;
    o.settings.mAspectX = 16;
    o.settings.mAspectY = 10;
    o.settings.mStretchInWindow = true;
    DisplayRig rig(o);
    ASSERT_EQ(rig.result, 0);
    // With stretching, the game itself draws at the widened 96 columns, so there are no bars and
    // the screen image is 96 wide.
    EXPECT_EQ(rig.display->GetDrawWidth(), 96);
    EXPECT_EQ(rig.display->GetPresentationRect(), Rect(0, 0, 96, 60));
    EXPECT_EQ(rig.display->ScreenImage()->mWidth, 96);
}

TEST(DDInterfaceInit, NarrowerRequestedAspectChangesNothing) {
    RigOptions o = Bits(32);
    o.width = 80;
    o.height = 60;
    o.settings.mRequestAspect = true;
    // 5:4 (1.25) is narrower than the window's 80:60 (1.33), so no widening happens.
    o.settings.mAspectX = 5;
    o.settings.mAspectY = 4;
    DisplayRig rig(o);
    ASSERT_EQ(rig.result, 0);
    EXPECT_FALSE(rig.display->IsLetterboxed());
    EXPECT_EQ(rig.display->GetPresentationRect(), Rect(0, 0, 80, 60));
}

TEST(DDInterfaceInit, RefreshRateIsClampedAndGivesTheFrameTime) {
    struct Case {
        int reported, rate, frameTime;
        bool broken;
    };
    // The cases show rates below 60 (0 and 59) becoming 60 and 120 becoming 100, each flagged
    // broken. The frame time is 1000 / rate, truncated: 75 gives 13 and 60 gives 16.
    for (const Case& c : {Case{0, 60, 16, true}, Case{59, 60, 16, true}, Case{120, 100, 10, true},
                          Case{75, 75, 13, false}, Case{60, 60, 16, false}}) {
        RigOptions o = Bits(32);
        o.refreshRate = c.reported;
        DisplayRig rig(o);
        ASSERT_EQ(rig.result, 0);
        EXPECT_EQ(rig.display->GetRefreshRate(), c.rate) << c.reported;
        EXPECT_EQ(rig.display->GetFrameTime(), c.frameTime) << c.reported;
        EXPECT_EQ(rig.display->IsRefreshTimingBroken(), c.broken) << c.reported;
    }
}

class DDPresent : public ::testing::TestWithParam<int> {};

TEST_P(DDPresent, PresentedFrameMatchesTheDrawnPicture) {
    DisplayRig rig(Bits(GetParam()));
    ASSERT_EQ(rig.result, 0);
    DDImage* screen = rig.display->ScreenImage();
    ASSERT_NE(screen, nullptr);
    Graphics g(screen);
    g.SetColor(Color(0, 0, 255, 255));
    g.FillRect(Rect(0, 0, 64, 48));
    g.SetColor(Color(255, 128, 0, 255));
    g.FillRect(Rect(4, 4, 20, 10));
    // The pixels are row-major, so index 1 at (31, 20) is fully transparent and the fill shows
    // through there.
    auto sprite = rig.Image(3, 2, {0xFFFFFFFF, 0x00000000, 0xFF00FF00, 0x80FF0000, 0xFF000000, 0xFFFFFFFF});
    g.DrawImage(sprite.get(), 30, 20);
    g.SetColor(Color(255, 255, 255, 255));
    g.DrawLine(0, 47, 63, 30);
    ASSERT_TRUE(rig.display->Redraw(nullptr));
    ExpectFrameEqualsSurface(rig, Rect(0, 0, 64, 48));

    // Spot checks against hand-computed pixels: orange fill and the sprite.
    const platform::Frame frame = rig.display->GetPlatformDisplay()->last_frame();
    auto at = [&](int x, int y) { return frame.argb[static_cast<std::size_t>(y) * frame.width + x]; };
    if (GetParam() == 16) {
        // (255, 128, 0): red (256 x 0xF800) >> 8 = 0xF800, green 129 x 0x7E0 >> 8 = 0x3F0 & 0x7E0 = 0x3E0.
        EXPECT_EQ(at(5, 5), 0xFFF87C00u);
        EXPECT_EQ(at(31, 20), 0xFF0000F8u); // transparent sprite pixel shows the blue fill
    } else {
        // At 32 bits, 255 presents as 0xFE and 128 as 0x7F.
        EXPECT_EQ(at(5, 5), 0xFFFE7F00u);
        EXPECT_EQ(at(31, 20), 0xFF0000FEu);
    }
    // One Redraw gives exactly one presented frame.
    EXPECT_EQ(rig.display->GetPlatformDisplay()->frames_presented(), 1u);
}

TEST_P(DDPresent, DirtyRectangleCopiesOnlyThatPart) {
    DisplayRig rig(Bits(GetParam()));
    DDImage* screen = rig.display->ScreenImage();
    screen->FillRect(Rect(0, 0, 64, 48), Color(255, 0, 0, 255), 0);
    ASSERT_TRUE(rig.display->Redraw(nullptr));
    screen->FillRect(Rect(0, 0, 64, 48), Color(0, 255, 0, 255), 0);
    const Rect dirty(10, 10, 4, 4);
    ASSERT_TRUE(rig.display->Redraw(&dirty));
    const platform::Frame frame = rig.display->GetPlatformDisplay()->last_frame();
    // Inside the 4x4 dirty area the green fill was presented and the red is gone.
    EXPECT_EQ(frame.argb[10 * 64 + 10] & 0x00FF0000u, 0u);   // green inside
    EXPECT_NE(frame.argb[10 * 64 + 10] & 0x0000FF00u, 0u);
    // Outside it, the frame still holds the red from the first present.
    EXPECT_NE(frame.argb[0] & 0x00FF0000u, 0u);              // still red outside
}

TEST_P(DDPresent, SoftwareCursorIsShownButNotLeftOnTheDrawSurface) {
    DisplayRig rig(Bits(GetParam()));
    DDImage* screen = rig.display->ScreenImage();
    screen->FillRect(Rect(0, 0, 64, 48), Color(0, 0, 255, 255), 0);
    auto cursor = rig.Image(4, 4, 0xFF00FF00);
    // Returns true when the image changes and false when the same image is set again.
    EXPECT_TRUE(rig.display->ChangeCursorImage(cursor.get()));
    EXPECT_FALSE(rig.display->ChangeCursorImage(cursor.get()));
    rig.display->MoveSoftwareCursor(20, 20); // painted at once on the primary
    ASSERT_TRUE(rig.display->Redraw(nullptr));
    const platform::Frame frame = rig.display->GetPlatformDisplay()->last_frame();
    // The image's top-left is the position less 32 plus (64 - 4) / 2, that is 2 up and left.
    for (int y = 17; y < 23; ++y)
        for (int x = 17; x < 23; ++x) {
            // By the rule above, a cursor at (20, 20) covers x and y 18 to 21; the loop also
            // checks a one-pixel ring outside that area.
            const bool inside = x >= 18 && x < 22 && y >= 18 && y < 22;
            const uint32_t p = frame.argb[static_cast<std::size_t>(y) * 64 + x];
            EXPECT_EQ((p & 0x0000FF00u) != 0, inside) << x << "," << y;
        }
    // The draw surface got its background back.
    const uint32_t blue = GetParam() == 16 ? 0x001Fu : 0x0000FEu;
    EXPECT_EQ(SurfacePixel(rig.display->GetDrawSurface(), 19, 19) & 0xFFFFFFu, blue);
    EXPECT_TRUE(rig.display->IsCursorPainted());
}

TEST_P(DDPresent, MovingTheCursorRestoresWhatWasUnderIt) {
    DisplayRig rig(Bits(GetParam()));
    DDImage* screen = rig.display->ScreenImage();
    screen->FillRect(Rect(0, 0, 64, 48), Color(0, 0, 255, 255), 0);
    ASSERT_TRUE(rig.display->Redraw(nullptr));
    const DDSurface& primary = rig.display->GetPrimarySurface();
    const uint32_t background = SurfacePixel(primary, 10, 10);
    auto cursor = rig.Image(4, 4, 0xFFFFFFFF);
    rig.display->ChangeCursorImage(cursor.get());
    // The cursor covers 10 to 13 on both axes.
    rig.display->MoveSoftwareCursor(12, 12);
    EXPECT_NE(SurfacePixel(primary, 10, 10), background);
    // Moving one pixel right shifts the covered area to x 11 to 14, so column 10 is restored while
    // column 11 stays covered.
    rig.display->MoveSoftwareCursor(13, 12); // overlapping move
    EXPECT_EQ(SurfacePixel(primary, 10, 10), background);
    EXPECT_NE(SurfacePixel(primary, 11, 10), background);
    // After a move with no overlap, the whole old area is restored and the new area, 38 to 41 by
    // 28 to 31, is painted.
    rig.display->MoveSoftwareCursor(40, 30); // far move
    EXPECT_EQ(SurfacePixel(primary, 11, 10), background);
    EXPECT_EQ(SurfacePixel(primary, 14, 13), background);
    EXPECT_NE(SurfacePixel(primary, 39, 29), background);
    int x = 0, y = 0;
    rig.display->GetCursorPosition(x, y);
    EXPECT_EQ(x, 40);
    EXPECT_EQ(y, 30);
}

TEST_P(DDPresent, CursorNearTheEdgeIsClipped) {
    DisplayRig rig(Bits(GetParam()));
    DDImage* screen = rig.display->ScreenImage();
    screen->FillRect(Rect(0, 0, 64, 48), Color(0, 0, 255, 255), 0);
    ASSERT_TRUE(rig.display->Redraw(nullptr));
    const DDSurface& primary = rig.display->GetPrimarySurface();
    const uint32_t background = SurfacePixel(primary, 0, 0);
    auto cursor = rig.Image(4, 4, 0xFFFFFFFF);
    rig.display->ChangeCursorImage(cursor.get());
    // A cursor at (1, 1) has its top-left at (-1, -1), so only a 3x3 part inside the surface is
    // drawn and saved.
    rig.display->MoveSoftwareCursor(1, 1);
    EXPECT_TRUE(rig.display->IsCursorPainted());
    EXPECT_NE(SurfacePixel(primary, 0, 0), background);
    // Restoring puts back what was under the clipped cursor and clears the painted flag.
    rig.display->PutBackCursorBackground(primary, true);
    EXPECT_FALSE(rig.display->IsCursorPainted());
    EXPECT_EQ(SurfacePixel(primary, 0, 0), background);
    EXPECT_EQ(SurfacePixel(primary, 1, 1), background);
}

TEST_P(DDPresent, WithoutCursorImageNothingIsPainted) {
    DisplayRig rig(Bits(GetParam()));
    // With no cursor image, moving paints nothing, and neither does presenting.
    rig.display->MoveSoftwareCursor(10, 10);
    EXPECT_FALSE(rig.display->IsCursorPainted());
    ASSERT_TRUE(rig.display->Redraw(nullptr));
    EXPECT_FALSE(rig.display->IsCursorPainted());
}

TEST_P(DDPresent, ExtraSurfaceScreenImageIsPresentedWithCursorAtSurfaceCoordinates) {
    DisplayRig rig(Bits(GetParam()));
    // With true, the screen image draws straight into the back surface, as a no-lock, video-memory
    // image.
    rig.display->CreateScreenImage(true);
    DDImage* screen = rig.display->ScreenImage();
    ASSERT_NE(screen, nullptr);
    EXPECT_TRUE(screen->mNoLock);
    EXPECT_TRUE(screen->mVideoMemory);
    EXPECT_EQ(screen->mSurface, rig.display->GetBackSurface());
    // A no-lock image takes surface copies only.
    auto tile = rig.Image(64, 48, 0xFFFF0000);
    // The tile is built in system memory and then again in video memory, so the no-lock screen
    // image has a surface to copy from.
    ASSERT_TRUE(tile->BuildSurface());
    tile->UseVideoMemory(true);
    ASSERT_TRUE(tile->BuildSurface());
    screen->Blit(tile.get(), 0, 0, Rect(0, 0, 64, 48), Color::White, 0);
    auto cursor = rig.Image(2, 2, 0xFF00FF00);
    rig.display->ChangeCursorImage(cursor.get());
    rig.display->MoveSoftwareCursor(30, 30);
    ASSERT_TRUE(rig.display->Redraw(nullptr));
    const platform::Frame frame = rig.display->GetPlatformDisplay()->last_frame();
    EXPECT_NE(frame.argb[5 * 64 + 5] & 0x00FF0000u, 0u);
    // A 2x2 cursor sits at 30 - 32 + (64 - 2) / 2 = 29.
    EXPECT_NE(frame.argb[29 * 64 + 29] & 0x0000FF00u, 0u); // cursor at (30 - 1, 30 - 1)
    // With false, the screen image returns to the draw surface and can be locked again.
    rig.display->CreateScreenImage(false);
    EXPECT_EQ(rig.display->ScreenImage()->mSurface, rig.display->GetDrawSurface());
    EXPECT_FALSE(rig.display->ScreenImage()->mNoLock);
}

TEST_P(DDPresent, LostSurfacesMakeRedrawFail) {
    DisplayRig rig(Bits(GetParam()));
    ASSERT_TRUE(rig.display->Redraw(nullptr));
    // Losing the surfaces makes the present fail with "Redraw Windowed" in the error, and a new
    // Init recovers.
    rig.display->GetPlatformDisplay()->lose_surfaces();
    EXPECT_FALSE(rig.display->Redraw(nullptr));
    EXPECT_NE(rig.display->GetLastError().find("Redraw Windowed"), std::string::npos);
    // Initialising again recovers.
    EXPECT_EQ(rig.display->Init(rig.window.get(), true), 0);
    EXPECT_TRUE(rig.display->Redraw(nullptr));
}

TEST_P(DDPresent, FullScreenFlipsAndPresentsByCopyWhileAPopupIsUp) {
    RigOptions o = Bits(GetParam());
    o.windowed = false;
    DisplayRig rig(o);
    ASSERT_EQ(rig.result, 0);
    EXPECT_FALSE(rig.display->IsWindowed());
    EXPECT_FALSE(rig.display->IsLetterboxed()); // never in 2D
    ASSERT_NE(rig.display->GetBackSurface(), nullptr);
    DDImage* screen = rig.display->ScreenImage();
    screen->FillRect(Rect(0, 0, 64, 48), Color(0, 255, 0, 255), 0);
    ASSERT_TRUE(rig.display->Redraw(nullptr));
    ExpectFrameEqualsSurface(rig, Rect(0, 0, 64, 48));
    screen->FillRect(Rect(0, 0, 64, 48), Color(255, 0, 0, 255), 0);
    // While a popup is up, a full-screen display still presents the same picture, by copy instead
    // of by flip.
    rig.display->SetPopupShown(true);
    ASSERT_TRUE(rig.display->Redraw(nullptr));
    ExpectFrameEqualsSurface(rig, Rect(0, 0, 64, 48));
}

INSTANTIATE_TEST_SUITE_P(Depths, DDPresent, ::testing::Values(16, 32), ddtest::DepthName);

TEST(DDInterfaceCursor, CursorThreadMovesWhileFramesArePresented) {
    DisplayRig rig(Bits(32));
    auto cursor = rig.Image(8, 8, 0xFFFFFFFF);
    rig.display->ChangeCursorImage(cursor.get());
    std::atomic<bool> stop{false};
    // Moves the cursor as fast as it can while the main thread presents 40 frames; every present
    // must still succeed.
    std::thread mover([&] {
        int i = 0;
        while (!stop.load()) {
            rig.display->MoveSoftwareCursor(i % 64, (i * 7) % 48);
            ++i;
        }
    });
    for (int frame = 0; frame < 40; ++frame) {
        // Red rises by 5 a frame, up to 195, so each frame differs from the last.
        rig.display->ScreenImage()->FillRect(Rect(0, 0, 64, 48), Color(frame * 5, 0, 0, 255), 0);
        EXPECT_TRUE(rig.display->Redraw(nullptr));
    }
    stop.store(true);
    mover.join();
}

TEST(DDInterfaceSurfaces, ZeroSurfaceClearsEveryRow) {
    DisplayRig rig(Bits(16));
    DDSurface s;
    ASSERT_EQ(rig.display->MakeSurface(DDSurfaceDesc{5, 3, false}, s), DD_OK);
    // Marks the last pixel of the last row and the first pixel, so clearing every row and the full
    // width of each row is checked.
    ddtest::SetSurfacePixel(s, 4, 2, 0xFFFF);
    ddtest::SetSurfacePixel(s, 0, 0, 0x1234);
    EXPECT_EQ(rig.display->ZeroSurface(s), DD_OK);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 5; ++x) EXPECT_EQ(SurfacePixel(s, x, y), 0u);
    // ZeroSurface must leave no lock held on the surface.
    EXPECT_EQ(s->lock_count(), 0);
}

TEST(DDInterfaceSurfaces, FailuresCarryTheirDirectXNames) {
    DisplayRig rig(Bits(32));
    DDSurface s;
    // A surface no memory holds: in video memory it is out of video memory.
    EXPECT_EQ(rig.display->MakeSurface(DDSurfaceDesc{1 << 20, 1 << 20, true}, s), DDERR_OUTOFVIDEOMEMORY);
    EXPECT_EQ(rig.display->MakeSurface(DDSurfaceDesc{1 << 20, 1 << 20, false}, s), DDERR_OUTOFMEMORY);
    EXPECT_EQ(s, nullptr);
    EXPECT_EQ(ToDDResult(platform::SurfaceResult::NotLocked), DDERR_NOTLOCKED);
    EXPECT_EQ(ToDDResult(platform::SurfaceResult::NotAvailable), DDERR_CURRENTLYNOTAVAIL);
    const std::pair<DDResult, const char*> failures[] = {
        {DDERR_NOTLOCKED, "Unlock: DDERR_NOTLOCKED"},
        {DDERR_CURRENTLYNOTAVAIL, "Unlock: DDERR_CURRENTLYNOTAVAIL"},
        {DDERR_OUTOFVIDEOMEMORY, "Unlock: DDERR_OUTOFVIDEOMEMORY"},
        {DDERR_GENERIC, "Unlock: DSERR_GENERIC"},
        {static_cast<DDResult>(0x88760099u), "Unlock: 88760099"},
    };
    for (const auto& [code, text] : failures) {
        // CheckError returns true for a failure and sets the last error to the operation, a colon,
        // and the result's name; an unnamed code is written as eight hex digits.
        EXPECT_TRUE(rig.display->CheckError(code, "Unlock"));
        EXPECT_EQ(rig.display->GetLastError(), text);
    }
    // DD_OK returns false and leaves the previous error text in place.
    EXPECT_FALSE(rig.display->CheckError(DD_OK, "Lock"));
    EXPECT_EQ(rig.display->GetLastError(), "Unlock: 88760099");

    ddtest::DisplayHost host;
    DDInterface unopened(&host, DDDisplaySettings{});
    // A display that was never opened reports DDERR_CURRENTLYNOTAVAIL for new surfaces.
    EXPECT_EQ(unopened.MakeSurface(DDSurfaceDesc{4, 4, false}, s), DDERR_CURRENTLYNOTAVAIL);
}

TEST(DDInterfaceSurfaces, ScreenImageTestsFor3D) {
    DisplayRig rig(Bits(32));
    EXPECT_FALSE(rig.display->IsScreen3D(rig.display->ScreenImage()));
    EXPECT_FALSE(rig.host.IsScreen3D(rig.display->ScreenImage()));
    auto image = rig.Image(1, 1, 0xFF000000);
    EXPECT_FALSE(rig.display->IsScreen3D(image.get()));
    // On a 2D image, FillPolygon3D refuses and returns false.
    EXPECT_FALSE(image->FillPolygon3D(nullptr, 0, nullptr, Color::White, 0, 0, 0, false));
}
