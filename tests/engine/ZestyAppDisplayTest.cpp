/*
 * Drives a test application through display startup, presentation, window switching, cursors,
 * hiding and the 3D path, and checks the pixels of the last frame the platform display received.
 * WithSurfaceDisplay replaces the display factory before Init, so Init builds a DDAppDisplay. Each
 * present follows the same order: DrawBands paints the manager's screen image, MarkAllDirty runs,
 * the clock moves on 2000, and then DrawFrame is called. LastFrame then reads the presented frame
 * back through the display's interface. Death tests run each failing startup in a child process
 * and match the box text that PrintMessageBoxes prints. App3DTest resets the fake adapter, its
 * injected faults and the static error state of D3DInterface around each test, because those
 * statics outlive any one app.
 */
#include <chrono>
#include <thread>

#include "AppTestSupport.h"
#include "engine/DDAppDisplay.h"
#include "engine/graphics/D3DInterface.h"
#include "engine/graphics/Graphics.h"
#include "engine/misc/PathUtils.h"
#include "engine/resources/ImageLib.h"
#include "platform/d3d/device.h"
#include "platform/display/display.h"
#include "platform/window/cursor.h"

namespace apptest {
namespace {

using K = platform::InputEvent::Kind;

// The application on the surface display, as the program runs it.
std::unique_ptr<TestApp> WithSurfaceDisplay(std::unique_ptr<TestApp> app)
{
    // Every caller sets the factory before Init. The lambda passes the app pointer to the
    // DDAppDisplay constructor.
    app->mMakeDisplay = [](Zesty::ZestyAppBase* a) -> std::unique_ptr<Zesty::AppDisplay> {
        return std::make_unique<Zesty::DDAppDisplay>(a);
    };
    return app;
}

platform::Frame LastFrame(TestApp& app)
{
    // The static_cast requires a display built by WithSurfaceDisplay; on any other display type
    // the cast is undefined.
    auto* display = static_cast<Zesty::DDAppDisplay*>(app.mDisplay.get());
    return display->Interface().GetPlatformDisplay()->last_frame();
}

void DrawBands(TestApp& app)
{
    // Fills the whole 800 x 600 screen with 0x123456. It then fills a red 200 x 100 rectangle at
    // (100,50), covering x 100..299 and y 50..149, and a 100 x 100 square at (700,500) that
    // reaches the corner (799,599).
    Zesty::Graphics g(app.manager->mScreenImage);
    g.SetColor(Zesty::Color(0x12, 0x34, 0x56));
    g.FillRect(0, 0, 800, 600);
    g.SetColor(Zesty::Color(0xFF, 0x00, 0x00));
    g.FillRect(100, 50, 200, 100);
    g.SetColor(Zesty::Color(0x00, 0xFF, 0x80));
    g.FillRect(700, 500, 100, 100);
}

TEST_F(AppTest, PresentedFrameThroughTheSurfaceDisplayIn32Bits)
{
    auto app = WithSurfaceDisplay(MakeApp());
    app->Init();
    ASSERT_EQ(app->GetNativeDisplay()->mRGBBits, 32);
    DrawBands(*app);
    app->manager->MarkAllDirty();
    app->clock += 2000;
    ASSERT_TRUE(app->DrawFrame());
    const platform::Frame frame = LastFrame(*app);
    ASSERT_EQ(frame.width, 800);
    ASSERT_EQ(frame.height, 600);
    // Index is row-major (y x 800 + x); the mask drops the alpha byte so only RGB is compared.
    auto at = [&](int x, int y) { return frame.argb[static_cast<std::size_t>(y * 800 + x)] & 0xFFFFFFu; };
    // An opaque surface fill stores c x 255 >> 8 per 8-bit channel: one less, 0 stays 0.
    EXPECT_EQ(at(0, 0), 0x113355u);
    EXPECT_EQ(at(99, 50), 0x113355u);
    // (100,50) is the red rectangle's top-left pixel and (299,149) its bottom-right one; (300,149)
    // lies just past its right edge. For red, 255 x 255 = 65025, and >> 8 gives 254 = 0xFE.
    EXPECT_EQ(at(100, 50), 0xFE0000u);
    EXPECT_EQ(at(299, 149), 0xFE0000u);
    EXPECT_EQ(at(300, 149), 0x113355u);
    // (799,599) is in the bottom-right square and (699,599) is one column left of it. Its blue
    // 0x80 becomes 128 x 255 = 32640 >> 8 = 127 = 0x7F.
    EXPECT_EQ(at(799, 599), 0x00FE7Fu);
    EXPECT_EQ(at(699, 599), 0x113355u);
}

TEST_F(AppTest, FullScreenIn16BitsPresentsTheTopBitsOfEachChannel)
{
    auto app = WithSurfaceDisplay(MakeApp());
    // Clearing mIsWindowed before Init gives a full-screen window. There the native display
    // reports 16 RGB bits, while the windowed start above reports 32.
    app->mIsWindowed = false;
    app->Init();
    ASSERT_TRUE(app->mWindow->full_screen());
    ASSERT_EQ(app->GetNativeDisplay()->mRGBBits, 16);
    DrawBands(*app);
    app->manager->MarkAllDirty();
    app->clock += 2000;
    ASSERT_TRUE(app->DrawFrame());
    const platform::Frame frame = LastFrame(*app);
    ASSERT_EQ(frame.width, 800);
    auto at = [&](int x, int y) { return frame.argb[static_cast<std::size_t>(y * 800 + x)]; };
    // A 5-6-5 fill stores (c + 1) x M >> 8 per channel: red 0x12 -> 2, green 0x34 -> 13,
    // blue 0x56 -> 10, blue 0x80 -> 15; shown here as the top bits of each channel.
    auto top = [](std::uint32_t argb) { return argb & 0xF8FCF8u; };
    // With M = 31 for 5-bit and 63 for 6-bit channels: red 2 << 3 = 0x10, green 13 << 2 = 0x34 and
    // blue 10 << 3 = 0x50 give 0x103450.
    EXPECT_EQ(top(at(0, 0)), 0x103450u);
    EXPECT_EQ(top(at(150, 100)), 0xF80000u);
    // Green 0xFF gives 256 x 63 >> 8 = 63, shown as 0xFC. Blue 0x80 gives 129 x 31 >> 8 = 15,
    // shown as 0x78.
    EXPECT_EQ(top(at(750, 550)), 0x00FC78u);
}

TEST_F(AppTest, WindowAndFullScreenSwitchingKeepsPresenting)
{
    auto app = WithSurfaceDisplay(MakeApp());
    app->Init();
    app->mLoaded = true;
    // Goes full screen, back to a window, then full screen again, with a full present after each
    // switch.
    for (bool windowed : {false, true, false}) {
        app->SetWindowed(windowed);
        ASSERT_EQ(app->mIsWindowed, windowed);
        ASSERT_EQ(app->mWindow->full_screen(), !windowed);
        ASSERT_NE(app->manager->mScreenImage, nullptr);
        // After each rebuild the manager must hold the image the new display hands out, so
        // DrawBands paints the surface that is presented.
        EXPECT_EQ(app->manager->mScreenImage, app->mDisplay->GetScreenImage());
        DrawBands(*app);
        app->manager->MarkAllDirty();
        app->clock += 2000;
        ASSERT_TRUE(app->DrawFrame());
        EXPECT_FALSE(app->mDisplayLost);
        const platform::Frame frame = LastFrame(*app);
        ASSERT_EQ(frame.width, 800);
        // (150,100) is inside the red rectangle. The 5-6-5 mask lets one check hold for both
        // 0xFE0000 in 32 bits and 0xF80000 in 16 bits.
        EXPECT_EQ(frame.argb[static_cast<std::size_t>(100 * 800 + 150)] & 0xF8FCF8u, 0xF80000u);
    }
}

TEST_F(AppTest, UnusableDesktopDepthForcesFullScreen)
{
    platform::Desktop desktop;
    desktop.width = 1024;
    desktop.height = 768;
    desktop.work_area = {0, 0, 1024, 768};
    // A 24-bit desktop cannot host the window, so Init forces full screen instead.
    desktop.bits_per_pixel = 24;
    SetDesktop(desktop);
    auto app = WithSurfaceDisplay(MakeApp());
    app->Init();
    EXPECT_TRUE(app->mForceFullscreen);
    EXPECT_FALSE(app->mIsWindowed);
    EXPECT_TRUE(app->mWindow->full_screen());
}

TEST_F(AppTest, UnusableDepthWithoutFullScreenEndsWithItsMessage)
{
    // The threadsafe style re-executes the test binary for the child instead of forking the
    // running process.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // mForceWindowed rules out the full-screen escape, so Init reports the depth and exits with
    // code 1. The regex escapes the brackets around the printed box text.
    EXPECT_EXIT(
        {
            platform::Desktop desktop;
            desktop.bits_per_pixel = 24;
            SetDesktop(desktop);
            PrintMessageBoxes();
            auto app = MakeApp();
            app->mForceWindowed = true;
            app->Init();
        },
        ::testing::ExitedWithCode(1), "BOX\\[Please set your desktop color depth to 16 bit.\\]");
}

TEST_F(AppTest, DisplayThatCannotStartEndsWithAFailureCode)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            PrintMessageBoxes();
            auto app = MakeApp();
            app->mMakeDisplay = [](Zesty::ZestyAppBase* a) -> std::unique_ptr<Zesty::AppDisplay> {
                auto display = std::make_unique<Zesty::SoftwareAppDisplay>(a);
                // The software display's Init reports this result, and the exit message names it.
                display->mForcedResult = Zesty::AppDisplay::RESULT_SURFACE_FAIL;
                return display;
            };
            app->Init();
        },
        ::testing::ExitedWithCode(1), "BOX\\[Failed to initialize DirectDraw: RESULT_SURFACE_FAIL");
}

TEST_F(AppTest, FullScreenFailureFallsBackToAWindow)
{
    struct NoFullScreen : Zesty::SoftwareAppDisplay {
        using SoftwareAppDisplay::SoftwareAppDisplay;
        // Only the full-screen attempt fails; a windowed call reaches the real Init. The app
        // therefore has to retry in a window and set mForceWindowed.
        int Init(platform::Window* window, bool windowed) override
        {
            return windowed ? SoftwareAppDisplay::Init(window, windowed) : RESULT_EXCLUSIVE_FAIL;
        }
    };
    auto app = MakeApp();
    app->mIsWindowed = false;
    app->mMakeDisplay = [](Zesty::ZestyAppBase* a) -> std::unique_ptr<Zesty::AppDisplay> {
        return std::make_unique<NoFullScreen>(a);
    };
    app->Init();
    EXPECT_TRUE(app->mForceWindowed);
    EXPECT_TRUE(app->mIsWindowed);
    EXPECT_FALSE(app->mWindow->full_screen());
}

TEST_F(AppTest, WindowIsCentredOrKeptInsideTheWorkArea)
{
    {
        auto app = MakeApp();
        app->Init();
        int x = 0, y = 0;
        app->mWindow->position(x, y);
        EXPECT_EQ(x, (1024 - 800) / 2);
        // With a usable height of 740: x is (1024 - 800) / 2 = 112, and y is 0.382 x 140 = 53.48,
        // truncated to 53.
        EXPECT_EQ(y, static_cast<int>(0.382 * (740 - 600)));
    }
    struct Case {
        int px, py, x, y;
    };
    // A position off the top-left is clamped to a 4-pixel margin. One past the bottom-right
    // becomes 1024 - 4 - 800 = 220 and 740 - 4 - 600 = 136. A position already inside the area is
    // kept.
    for (const Case& c : {Case{-300, -20, 4, 4}, Case{900, 700, 1024 - 4 - 800, 740 - 4 - 600}, Case{50, 60, 50, 60}}) {
        auto app = MakeApp();
        app->mRegKey.clear(); // no stored position replaces the one set here
        app->mPreferredX = c.px;
        app->mPreferredY = c.py;
        app->Init();
        int x = 0, y = 0;
        app->mWindow->position(x, y);
        EXPECT_EQ(x, c.x) << c.px;
        EXPECT_EQ(y, c.y) << c.py;
    }
}

TEST_F(AppTest, MovingTheWindowBecomesThePreferredPosition)
{
    auto app = StartApp();
    app->mWindow->move(70, 80);
    // The Move message carries the position packed into lparam. The preferred position is checked
    // only after DrainInput has handled it.
    app->WindowProc(1, {platform::msg::Move, 0, platform::make_point_lparam(70, 80)});
    app->DrainInput();
    EXPECT_EQ(app->mPreferredX, 70);
    EXPECT_EQ(app->mPreferredY, 80);
}

TEST_F(AppTest, CursorKindsPickSystemShapesBuiltHandsOrTheSoftwareCursor)
{
    auto app = StartApp();
    // With the mouse inside, the kind picks the cursor; the end of the test shows that outside it
    // ApplyCursor falls back to the arrow.
    app->mMouseIn = true;
    app->SetCursorKind(Zesty::ZestyAppBase::CURSOR_TEXT);
    ASSERT_NE(app->mWindow->cursor(), nullptr);
    EXPECT_EQ(app->mWindow->cursor()->shape(), platform::SystemCursor::TextBeam);
    app->SetCursorKind(Zesty::ZestyAppBase::CURSOR_HAND);
    EXPECT_EQ(app->mWindow->cursor(), app->mHandCursor.get());
    EXPECT_EQ(app->mHandCursor->hot_x(), 11);
    EXPECT_EQ(app->mHandCursor->hot_y(), 4);
    app->SetCursorKind(Zesty::ZestyAppBase::CURSOR_NONE);
    EXPECT_EQ(app->mWindow->cursor(), nullptr);

    Zesty::MemoryImage arrow(app.get());
    arrow.Create(8, 8);
    // Kind 13 has no slot in mCursorImages, so the call is ignored and every slot stays null.
    app->SetCursorKindImage(13, &arrow); // no such kind: nothing changes
    for (Zesty::MemoryImage* image : app->mCursorImages)
        EXPECT_EQ(image, nullptr);
    app->SetCursorKindImage(Zesty::ZestyAppBase::CURSOR_POINTER, &arrow);
    app->SetCursorKind(Zesty::ZestyAppBase::CURSOR_POINTER);
    // A stored image is not shown while custom cursors are off. Enabling them hands it to the
    // display, raises mCursorImageChanged and removes the window's system cursor.
    EXPECT_EQ(app->mDisplay->GetCursorImage(), nullptr); // custom cursors are off
    app->mCursorImageChanged = false;
    app->SetCustomCursorsEnabled(true);
    EXPECT_EQ(app->mDisplay->GetCursorImage(), &arrow);
    EXPECT_TRUE(app->mCursorImageChanged);
    EXPECT_EQ(app->mWindow->cursor(), nullptr); // the system cursor is hidden
    app->SetCustomCursorsEnabled(false);
    EXPECT_EQ(app->mDisplay->GetCursorImage(), nullptr);
    // arrow is destroyed before app, so the slot is cleared to leave no pointer to it inside the
    // app.
    app->SetCursorKindImage(Zesty::ZestyAppBase::CURSOR_POINTER, nullptr);

    // The game's names for the same operations.
    app->SetCursorImage(Zesty::ZestyAppBase::CURSOR_POINTER, &arrow);
    EXPECT_EQ(app->mCursorImages[Zesty::ZestyAppBase::CURSOR_POINTER], &arrow);
    app->EnableCustomCursors(true);
    EXPECT_EQ(app->mDisplay->GetCursorImage(), &arrow);
    app->EnableCustomCursors(false);
    EXPECT_EQ(app->mDisplay->GetCursorImage(), nullptr);
    app->SetCursorImage(Zesty::ZestyAppBase::CURSOR_POINTER, nullptr);

    app->mMouseIn = false;
    app->ApplyCursor();
    ASSERT_NE(app->mWindow->cursor(), nullptr);
    EXPECT_EQ(app->mWindow->cursor()->shape(), platform::SystemCursor::Arrow);
}

TEST_F(AppTest, HidingTheApplicationSilencesMusicAndShowsTheArrow)
{
    auto app = StartApp();
    // Hiding makes the window invisible, sets the music volume to 0 and gives the arrow cursor.
    app->HideApplication();
    EXPECT_TRUE(app->mIsHidden);
    EXPECT_FALSE(app->mWindow->visible());
    EXPECT_DOUBLE_EQ(app->GetMusicVolume(), 0.0);
    ASSERT_NE(app->mWindow->cursor(), nullptr);
    EXPECT_EQ(app->mWindow->cursor()->shape(), platform::SystemCursor::Arrow);
}

} // namespace
} // namespace apptest

namespace apptest {
namespace {

TEST_F(AppTest, CursorThreadMovesTheSoftwareCursorWhileTheLoopRuns)
{
    auto app = WithSurfaceDisplay(MakeApp());
    app->Init();
    // Real time passes here, so that the cursor thread gets its turns.
    app->mSleep = [&](std::uint32_t ms) {
        app->clock += ms;
        std::this_thread::sleep_for(std::chrono::milliseconds(ms > 2 ? 2 : ms));
    };
    Zesty::MemoryImage pointer(app.get());
    pointer.Create(16, 16);
    // 16 x 16 = 256 pixels, all opaque white.
    for (int i = 0; i < 256; ++i)
        pointer.GetPixels()[i] = 0xFFFFFFFFu;
    pointer.OnPixelsChanged();
    app->SetCursorKindImage(Zesty::ZestyAppBase::CURSOR_POINTER, &pointer);
    app->SetCustomCursorsEnabled(true);
    // Every 10th update moves the mouse: n = 350 goes to (100 + 50, 100 + 150) = (150,250). Every
    // 25th update repaints everything, and update 400 ends Run.
    app->onUpdate = [&] {
        const int n = app->mUpdateCount;
        if (n % 10 == 0)
            app->Inject(Mouse(K::MouseMove, 100 + n % 300, 100 + n % 200));
        if (n % 25 == 0)
            app->manager->MarkAllDirty();
        if (n == 400)
            app->Shutdown();
    };
    app->Run();
    // The cursor thread must have stopped once Run returns.
    EXPECT_FALSE(app->mCursorThreadRunning);
    int x = 0, y = 0;
    app->mDisplay->GetCursorPosition(x, y);
    EXPECT_GT(x, 0);
    EXPECT_GT(y, 0);
    // Cleared before the local pointer image is destroyed.
    app->SetCursorKindImage(Zesty::ZestyAppBase::CURSOR_POINTER, nullptr);
}

} // namespace
} // namespace apptest

namespace apptest {
namespace {

TEST_F(AppTest, MissingWindowSystemIsReportedAndEndsWithAFailureCode)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // With offscreen mode off, Init needs the window system that SDL_VIDEODRIVER names. The
    // unknown driver makes window creation fail, and the reason follows the matched text.
    EXPECT_EXIT(
        {
            setenv("SDL_VIDEODRIVER", "no-such-driver", 1);
            platform::set_offscreen(false);
            PrintMessageBoxes();
            auto app = MakeApp();
            app->Init();
        },
        ::testing::ExitedWithCode(1), "BOX\\[Failed to create the main window: ");
}

} // namespace
} // namespace apptest

// The 3D path of the application: the stored choice starts the display in 3D; a failed
// draw call is kept in "Test3D\RuntimeError" and the next present falls back to 2D; a
// render target that could not be set is asked about at exit.
namespace apptest {
namespace {

class App3DTest : public AppTest {
protected:
    void SetUp() override
    {
        AppTest::SetUp();
        // The fake adapter and D3DInterface's statics persist across tests, so each test starts
        // and ends with no faults and no recorded error.
        platform::d3d::reset_adapter();
        platform::d3d::clear_faults();
        Zesty::D3DInterface::LastErrorText.clear();
        Zesty::D3DInterface::RenderTargetFailed = false;
    }
    void TearDown() override
    {
        platform::d3d::clear_faults();
        Zesty::D3DInterface::LastErrorText.clear();
        Zesty::D3DInterface::RenderTargetFailed = false;
        AppTest::TearDown();
    }

    // An application on the surface display that chose 3D in an earlier run.
    std::unique_ptr<TestApp> Start3D()
    {
        auto app = WithSurfaceDisplay(MakeApp());
        // Is3D = 1 written before Init is the choice Init starts from.
        EXPECT_TRUE(app->WriteRegistryInt("Is3D", 1));
        app->Init();
        return app;
    }

    static bool PresentBands(TestApp& app)
    {
        DrawBands(app);
        app.manager->MarkAllDirty();
        app.clock += 2000;
        // Returns DrawFrame's result; callers assert it only where the present must succeed.
        return app.DrawFrame();
    }
};

TEST_F(App3DTest, StoredChoiceStartsIn3DAndAFailedDrawFallsBackTo2D)
{
    auto app = Start3D();
    ASSERT_TRUE(app->IsDisplay3D());
    EXPECT_TRUE(app->mDisplay->Has3DTester());
    EXPECT_EQ(app->mDisplay->Get3DFailureReason(), "");
    ASSERT_TRUE(PresentBands(*app));
    auto at = [&](int x, int y) {
        return LastFrame(*app).argb[static_cast<std::size_t>(y * 800 + x)] & 0xFFFFFFu;
    };
    // The renderer stores a fill's colour as it is; the surface loop one step lower.
    EXPECT_EQ(at(150, 100), 0xFF0000u);
    EXPECT_EQ(at(0, 0), 0x123456u);

    // The frame is lost; the present turns 3D off and the display is rebuilt in 2D.
    platform::d3d::fail_next(platform::d3d::Call::DrawPrimitive);
    PresentBands(*app);
    EXPECT_TRUE(app->mDisplayLost);
    EXPECT_FALSE(app->IsDisplay3D());
    std::uint32_t type = 0;
    std::vector<std::uint8_t> data;
    ASSERT_TRUE(app->ReadRegistryValue("Test3D\\RuntimeError", type, data));
    const std::string stored(data.begin(), data.end());
    // rfind from position 0 is a prefix test on the stored error text.
    EXPECT_EQ(stored.rfind("DrawPrimitive (Rect): ", 0), 0u) << stored;

    // The present after the loss draws in 2D again, so red is back to the surface value 0xFE0000.
    PresentBands(*app);
    EXPECT_FALSE(app->mDisplayLost);
    EXPECT_FALSE(app->IsDisplay3D());
    EXPECT_EQ(app->manager->mScreenImage, app->mDisplay->GetScreenImage());
    EXPECT_EQ(at(150, 100), 0xFE0000u);
}

TEST_F(App3DTest, ScreenshotIn3DShowsTheFrame)
{
    auto app = Start3D();
    ASSERT_TRUE(app->IsDisplay3D());
    DrawBands(*app);
    // The capture is expected as image1.png in the data folder's "_screenshots" sibling.
    const std::string folder = Zesty::GetDataFolder() + "_screenshots";
    app->TakeScreenshot();
    auto picture = Zesty::ImageLib::LoadImage(folder + "/image1.png", false);
    ASSERT_NE(picture, nullptr);
    ASSERT_EQ(picture->GetWidth(), 800);
    // Full ARGB compare: the capture keeps the fill colours exactly, with opaque alpha.
    EXPECT_EQ(picture->GetBits()[100 * 800 + 150], 0xFFFF0000u);
    EXPECT_EQ(picture->GetBits()[0], 0xFF123456u);
    EXPECT_TRUE(app->IsDisplay3D());
}

TEST_F(App3DTest, RenderTargetFailureIsAskedAboutAtExit)
{
    auto app = Start3D();
    ASSERT_TRUE(app->IsDisplay3D());
    ASSERT_TRUE(PresentBands(*app));
    EXPECT_FALSE(app->mDisplay->RenderTargetFailed());
    // The flag tells of the last attempt to open a scene: one drawing, whose scene could
    // not be opened, is the last of the session.
    platform::d3d::fail_next(platform::d3d::Call::SetRenderTarget);
    Zesty::Graphics g(app->manager->mScreenImage);
    g.SetColor(Zesty::Color(0xFF, 0x00, 0x00));
    g.FillRect(100, 50, 200, 100);
    EXPECT_TRUE(app->mDisplay->RenderTargetFailed());
    // Answering No to the exit question must store Is3D as false for the next start.
    answer = platform::message_no;
    // The question comes from the base's destructor, after the test app's clock is gone.
    app->mGetTime = [] { return std::uint32_t{0}; };
    app->mSleep = [](std::uint32_t) {};
    // Destroying the app asks the question, which must be the only box.
    app.reset();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_NE(boxes[0].find("Hardware Acceleration may not have been working correctly"), std::string::npos);
    auto next = MakeApp();
    bool is3D = true;
    ASSERT_TRUE(next->ReadRegistryBool("Is3D", is3D));
    EXPECT_FALSE(is3D);
}

// The player switched 3D on where no choice was stored: the end asks, and the answer, "No"
// as well, is stored for the next start (the game's options are saved before the question).
TEST_F(App3DTest, TheAnswerAboutASwitchOnIsStored)
{
    for (const bool yes : {true, false}) {
        SCOPED_TRACE(yes ? "yes" : "no");
        auto app = WithSurfaceDisplay(MakeApp());
        // No stored choice, so switching 3D on leads to the question at exit.
        app->EraseRegistryValue("Is3D");
        app->Init();
        ASSERT_FALSE(app->IsDisplay3D());
        app->SetDisplay3D(true, true);
        ASSERT_TRUE(app->IsDisplay3D());
        boxes.clear();
        answer = yes ? platform::message_yes : platform::message_no;
        app->mGetTime = [] { return std::uint32_t{0}; };
        app->mSleep = [](std::uint32_t) {};
        app.reset();
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_NE(boxes[0].find("Hardware Acceleration was switched on during this session"), std::string::npos);
        auto next = MakeApp();
        // Starts at the opposite value, so a read that leaves it unchanged fails the check.
        bool is3D = !yes;
        ASSERT_TRUE(next->ReadRegistryBool("Is3D", is3D)) << "nothing stored";
        EXPECT_EQ(is3D, yes);
    }
}

} // namespace
} // namespace apptest
