/*
 * Checks the application's debug keys, the overlays they turn on and the image dump, using
 * AppTest's TestApp, whose clock the tests move forward by hand. Press sets modifier flags in the
 * widget manager's mKeyDown around a direct HandleDebugKey call, which acts whether or not
 * mDebugKeysEnabled is set. Other tests inject real key events and drain them, and there the flag
 * decides which keys are used up before the widgets see them. Overlays are checked pixel by pixel
 * against images drawn by ExpectedOverlay, and the dump's HTML page and pictures are read back
 * from the data folder.
 */
#include <cmath>
#include <fstream>
#include <set>
#include <sstream>

#include "AppTestSupport.h"
#include "engine/Tweak.h"
#include "engine/graphics/Graphics.h"
#include "engine/graphics/SysFont.h"
#include "engine/misc/PathUtils.h"
#include "engine/misc/Profiler.h"
#include "engine/misc/StringUtils.h"
#include "engine/resources/ImageLib.h"
#include "platform/system/files.h"

namespace apptest {
namespace {

constexpr int kF2 = 0x71;
constexpr int kF3 = 0x72;
constexpr int kF8 = 0x77;
constexpr int kF10 = 0x79;
constexpr int kF11 = 0x7A;
constexpr int kShift = 16;
constexpr int kControl = 17;
constexpr int kAlt = 18;

class DebugKeyTest : public AppTest {
protected:
    // Presses the key with the modifiers held, as the widget manager records them.
    bool Press(TestApp& app, int key, std::initializer_list<int> held = {})
    {
        // Modifiers are released afterwards so that they cannot affect the next press on the same
        // app.
        for (int k : held)
            app.manager->mKeyDown[k] = true;
        const bool used = app.HandleDebugKey(key);
        for (int k : held)
            app.manager->mKeyDown[k] = false;
        return used;
    }

    // Runs update steps until the loop has slept (or a step limit) and counts updates.
    static int UpdatesOver(TestApp& app, int steps)
    {
        // Runs exactly the given number of UpdateStep calls, ignoring the updated flag, and
        // returns how much mUpdateCount grew.
        const int before = app.mUpdateCount;
        for (int i = 0; i < steps; ++i) {
            bool updated = false;
            app.UpdateStep(updated);
        }
        return app.mUpdateCount - before;
    }

    static std::string ReadFile(const std::string& path)
    {
        // Reads the whole file unchanged, in binary mode.
        std::ifstream in(path, std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }
};

struct KeyRow {
    const char* name;
    int key;
    std::vector<int> held;
    bool used;
};

class DebugKeyRowTest : public DebugKeyTest, public ::testing::WithParamInterface<KeyRow> {};

TEST_P(DebugKeyRowTest, KeyIsUsedUpAsTheTableSays)
{
    const KeyRow& row = GetParam();
    auto app = StartApp();
    for (int k : row.held)
        app->manager->mKeyDown[k] = true;
    EXPECT_EQ(app->HandleDebugKey(row.key), row.used);
    // F2 starts the profiler even though it is not used up, so it is stopped here to keep later
    // tests clean.
    if (Zesty::Profiler::IsRunning())
        Zesty::Profiler::Stop();
}

// F8, F10 and F11 are used up with every modifier tried. F2, F3, Shift+F3 and Alt+R do their work
// but are passed on. Plain R and F4 are not used up.
INSTANTIATE_TEST_SUITE_P(Table, DebugKeyRowTest,
                         ::testing::Values(KeyRow{"AltR", 'R', {kAlt}, false}, KeyRow{"F2", kF2, {}, false},
                                           KeyRow{"ShiftF3", kF3, {kShift}, false}, KeyRow{"F3", kF3, {}, false},
                                           KeyRow{"ShiftF8", kF8, {kShift}, true}, KeyRow{"F8", kF8, {}, true},
                                           KeyRow{"ControlF10", kF10, {kControl}, true},
                                           KeyRow{"ShiftF10", kF10, {kShift}, true}, KeyRow{"F10", kF10, {}, true},
                                           KeyRow{"ShiftF11", kF11, {kShift}, true}, KeyRow{"F11", kF11, {}, true},
                                           KeyRow{"PlainR", 'R', {}, false}, KeyRow{"F4", 0x73, {}, false}),
                         [](const ::testing::TestParamInfo<KeyRow>& info) { return std::string(info.param.name); });

TEST_F(DebugKeyTest, KeysReachTheWidgetsOnlyWhenNotUsedUp)
{
    auto app = StartApp();
    // Down, up and a drain, as the main loop would deliver one key press.
    auto press = [&](std::uint32_t key) {
        app->Inject(Key(platform::InputEvent::Kind::KeyDown, key));
        app->Inject(Key(platform::InputEvent::Kind::KeyUp, key));
        app->DrainInput();
    };
    // Debug keys start disabled, so F8 and F2 reach the widgets in full and no box appears; 119
    // and 113 are kF8 and kF2 in decimal.
    press(kF8);
    press(kF2);
    EXPECT_EQ(app->manager->InputLog(),
              (std::vector<std::string>{"keydown 119", "keyup 119", "keydown 113", "keyup 113"}));
    EXPECT_TRUE(boxes.empty());

    app->mDebugKeysEnabled = true;
    app->manager->log.clear();
    // Once enabled, the keydowns of F8, F10 and F11 are used up while their keyups still reach the
    // widgets, and F2 and F3 pass through whole.
    press(kF8);
    press(kF10);
    press(kF11);
    press(kF2);
    press(kF3);
    EXPECT_EQ(app->manager->InputLog(), (std::vector<std::string>{"keyup 119", "keyup 121", "keyup 122", "keydown 113",
                                                                  "keyup 113", "keydown 114", "keyup 114"}));
    ASSERT_FALSE(boxes.empty());
    // The first box comes from F8, the first key pressed.
    EXPECT_EQ(boxes[0].rfind("Video Stats|", 0), 0u);
    Zesty::Profiler::Stop();
}

TEST_F(DebugKeyTest, F10TwiceAdvancesTheGameByExactlyOneUpdate)
{
    auto app = StartApp();
    app->mDebugKeysEnabled = true;
    // Fifty steps first, so the start-up updates are not counted below.
    UpdatesOver(*app, 50);
    auto f10 = [&] {
        app->Inject(Key(platform::InputEvent::Kind::KeyDown, kF10));
        app->Inject(Key(platform::InputEvent::Kind::KeyUp, kF10));
    };
    f10();
    // The first F10 sets mStepMode to 2, and over 200 steps only one update runs.
    EXPECT_EQ(UpdatesOver(*app, 200), 1);
    EXPECT_EQ(app->mStepMode, 2);
    f10();
    EXPECT_EQ(UpdatesOver(*app, 200), 1);
    // While stepping, a full second on the clock allows no update; only F10 moves the game on.
    app->clock += 1000;
    EXPECT_EQ(UpdatesOver(*app, 200), 0);
}

TEST_F(DebugKeyTest, ShiftF10ResumesWithoutABurstOfCatchUpUpdates)
{
    auto app = StartApp();
    Press(*app, kF10);
    UpdatesOver(*app, 100);
    // Five seconds pass while stepping, time the game must not try to catch up on after resuming.
    app->clock += 5000; // stepping owes no time
    Press(*app, kF10, {kShift});
    EXPECT_EQ(app->mStepMode, 0);
    app->trace.clear();
    // Steps until the trace shows an 's'; the check below requires that no 'u' comes before it.
    for (int i = 0; i < 200 && app->trace.find('s') == std::string::npos; ++i) {
        bool updated = false;
        app->UpdateStep(updated);
    }
    EXPECT_EQ(app->trace.find('u'), std::string::npos) << app->trace;
    // Then the usual hundred updates a second.
    const int before = app->mUpdateCount;
    const std::uint32_t start = app->clock;
    // Over 1000 ms of clock the count must be 100 give or take 1, one update per 10 ms at
    // multiplier 1.
    while (app->clock - start < 1000) {
        bool updated = false;
        app->UpdateStep(updated);
    }
    EXPECT_NEAR(app->mUpdateCount - before, 100, 1);
}

TEST_F(DebugKeyTest, ControlF10SwitchesBetweenQuarterAndFullSpeed)
{
    auto app = StartApp();
    // Starts from 1.5 to show that any value other than 0.25 goes to 0.25, while 0.25 goes back to
    // 1.0.
    app->mUpdateMultiplier = 1.5;
    const double expected[] = {0.25, 1.0, 0.25, 1.0};
    for (double value : expected) {
        Press(*app, kF10, {kControl});
        EXPECT_EQ(app->mUpdateMultiplier, value);
    }
}

TEST_F(DebugKeyTest, F2StartsAndStopsTheProfiler)
{
    auto app = StartApp();
    // Starting the profiler clears the accumulated update time and sets mLastTimeCheck to the
    // current clock; only stopping it shows the results box.
    app->mUpdateFTimeAcc = 50.0;
    Press(*app, kF2);
    EXPECT_TRUE(Zesty::Profiler::IsRunning());
    EXPECT_EQ(app->mUpdateFTimeAcc, 0.0);
    EXPECT_EQ(app->mLastTimeCheck, app->clock);
    EXPECT_TRUE(boxes.empty());
    Press(*app, kF2);
    EXPECT_FALSE(Zesty::Profiler::IsRunning());
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0], "Perf Results|" + Zesty::Profiler::ResultsText());
    EXPECT_EQ(boxes[0].rfind("Perf Results|Total Time: ", 0), 0u);
}

TEST_F(DebugKeyTest, F3TogglesTheOverlaysAndShiftF3ChangesTheirKind)
{
    auto app = StartApp();
    // The first F3 turns the overlay on in mode 0 and asks for a counter reset; the second turns
    // it off.
    Press(*app, kF3);
    EXPECT_TRUE(app->mShowFPS);
    EXPECT_EQ(app->mShowFPSMode, 0);
    EXPECT_TRUE(app->mFpsReset);
    Press(*app, kF3);
    EXPECT_FALSE(app->mShowFPS);
    // Shift+F3 while the overlay is off turns it on in mode 1; pressed again it switches to mode 0
    // and keeps the overlay showing.
    Press(*app, kF3, {kShift});
    EXPECT_TRUE(app->mShowFPS);
    EXPECT_EQ(app->mShowFPSMode, 1);
    Press(*app, kF3, {kShift});
    EXPECT_TRUE(app->mShowFPS);
    EXPECT_EQ(app->mShowFPSMode, 0);
}

TEST_F(DebugKeyTest, ShiftF8SwitchesTheDisplayAndTellsTheMode)
{
    auto app = StartApp();
    Press(*app, kF8, {kShift});
    EXPECT_EQ(boxes, std::vector<std::string>{"Mode Switch|3D-Mode: OFF"});
}

// A display that reports a 3D test and video memory.
class StatsDisplay : public Zesty::SoftwareAppDisplay {
public:
    using SoftwareAppDisplay::SoftwareAppDisplay;
    bool Is3D() const override { return is3D; }
    bool Has3DTester() const override { return tester; }
    std::string Get3DFailureReason() const override { return reason; }
    void GetVideoMemory(std::uint64_t& total, std::uint64_t& free) const override
    {
        // Total is 65,536 KB plus 512 bytes and free is 1,024 KB, so the stats show 64,512 KB in
        // use out of 65,536, the extra 512 bytes dropped by the KB rounding.
        total = 65536ull * 1024 + 512;
        free = 1024ull * 1024;
    }
    bool is3D = true;
    bool tester = true;
    std::string reason;
};

TEST_F(DebugKeyTest, VideoStatsTextIsExact)
{
    auto app = MakeApp();
    // Set before Init so that Init builds the StatsDisplay instead of the usual display.
    app->mMakeDisplay = [](Zesty::ZestyAppBase* a) -> std::unique_ptr<Zesty::AppDisplay> {
        return std::make_unique<StatsDisplay>(a);
    };
    app->Init();
    Press(*app, kF8);
    // Only the first line depends on the 3D state, so the three checks below share this tail; the
    // image count is read from the set at that moment.
    const std::string tail = Zesty::FormatString("Num Images: %d\r\n", static_cast<int>(app->mImageSet.size())) +
                             "Num Sounds: 0\r\n"
                             "Video Memory: 64,512/65,536 KB\r\n"
                             "Texture Memory: 0 KB\r\n"
                             "A8R8G8B8: 0 - 0 KB\r\n"
                             "A4R4G4B4: 0 - 0 KB\r\n"
                             "R5G6B5: 0 - 0 KB\r\n"
                             "Palette8: 0 - 0 KB\r\n";
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0], "Video Stats|3D-Mode is On (3D is Recommended on this system)\r\n\r\n" + tail);

    auto* display = static_cast<StatsDisplay*>(app->mDisplay.get());
    // Off with a failure reason, and then off with no 3D tester, both give the Unsupported
    // wording.
    display->is3D = false;
    display->reason = "No 3D here.";
    EXPECT_EQ(app->VideoStatsText(), "3D-Mode is Off (3D is Unsupported on this system)\r\n\r\n" + tail);
    display->reason.clear();
    display->tester = false;
    EXPECT_EQ(app->VideoStatsText(), "3D-Mode is Off (3D is Unsupported on this system)\r\n\r\n" + tail);
}

TEST_F(DebugKeyTest, F11TakesAScreenshotAndShiftF11DumpsTheImages)
{
    auto app = StartApp();
    Press(*app, kF11);
    // F11 writes a numbered screenshot under _screenshots and Shift+F11 writes the dump page under
    // _dump, both in the data folder.
    EXPECT_TRUE(platform::is_file(Zesty::GetDataFolder() + "_screenshots/image1.png"));
    Press(*app, kF11, {kShift});
    EXPECT_TRUE(platform::is_file(Zesty::GetDataFolder() + "_dump/imagelist.html"));
}

TEST_F(DebugKeyTest, AltRWithNothingToReparseWarnsAndClearsTheHeldKeys)
{
    // Files other tests of this program put in use are set aside.
    Zesty::TweakTable saved;
    // Swaps the table out so the reparse finds no file in use; the second swap at the end restores
    // it.
    saved.swap(Zesty::GetTweakTable());
    auto app = StartApp();
    app->mDebugKeysEnabled = true;
    // Alt is held down and R arrives through the input path with no keyup. The reparse shows its
    // warning, and Alt's held flag is cleared anyway.
    app->Inject(Key(platform::InputEvent::Kind::KeyDown, kAlt));
    app->Inject(Key(platform::InputEvent::Kind::KeyDown, 'R'));
    app->DrainInput();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].rfind("ZURAVA WARNING!|WARNING: No file changes detected.", 0), 0u) << boxes[0];
    EXPECT_FALSE(app->manager->mKeyDown[kAlt]);
    // Not used up: the widgets see the key.
    const auto log = app->manager->InputLog();
    // 82 is 'R' in decimal; its keydown reached the widgets.
    EXPECT_NE(std::find(log.begin(), log.end(), "keydown 82"), log.end());
    saved.swap(Zesty::GetTweakTable());
}

// The overlay as it should look: the text in white on black at x 2 on the ascent line.
std::vector<std::uint32_t> ExpectedOverlay(Zesty::ZestyAppBase& app, const std::string& text)
{
    // Draws the reference independently of the app: a 50-pixel-wide, font-high image, black, with
    // white text at x 2 on the ascent line, returned row by row, 50 pixels per row.
    Zesty::SysFont font(&app, "Tahoma", 8, 0, false, false, false);
    Zesty::MemoryImage image(&app);
    image.Create(50, font.GetHeight());
    Zesty::Graphics g(&image);
    g.SetColor(Zesty::Color(0, 0, 0));
    g.FillRect(0, 0, 50, font.GetHeight());
    g.SetColor(Zesty::Color(255, 255, 255));
    g.SetFont(&font);
    g.DrawString(text, 2, font.GetAscent());
    const std::uint32_t* pixels = image.GetPixels();
    return std::vector<std::uint32_t>(pixels, pixels + 50 * font.GetHeight());
}

std::vector<std::uint32_t> Pixels(Zesty::MemoryImage* image)
{
    const std::uint32_t* pixels = image->GetPixels();
    // Copies width × height pixels row by row, the same layout as ExpectedOverlay.
    return std::vector<std::uint32_t>(pixels, pixels + image->GetWidth() * image->GetHeight());
}

TEST_F(DebugKeyTest, FrameRateOverlayMeasuresOnceASecond)
{
    auto app = StartApp();
    Press(*app, kF3);
    // F3 asked for a reset, so the first overlay shows "FPS: 0".
    app->FpsOverlay(); // the requested reset: 0
    ASSERT_TRUE(app->mOverlayImage);
    EXPECT_EQ(app->mOverlayImage->GetWidth(), 50);
    const auto zero = ExpectedOverlay(*app, "FPS: 0");
    // More than 20 non-black pixels proves text was drawn, so the comparisons cannot pass on two
    // blank images.
    EXPECT_GT(std::count_if(zero.begin(), zero.end(), [](std::uint32_t p) { return (p & 0xFFFFFF) != 0; }),
              20); // the text is there
    EXPECT_NE(zero, ExpectedOverlay(*app, "FPS: 57"));
    EXPECT_EQ(Pixels(app->mOverlayImage.get()), zero);
    // 58 calls × 16 ms = 928 ms, under a second, so the value is not measured again yet.
    for (int i = 0; i < 58; ++i) {
        app->clock += 16;
        app->FpsOverlay();
    }
    EXPECT_EQ(app->mFpsValue, 0); // not a second yet: the image keeps its text
    // Adds 111 ms, bringing the total since the reset to 1039 ms.
    app->clock += 1000 - 58 * 16 + 39;
    app->FpsOverlay(); // 59 calls in 1039 ms: 56.79
    EXPECT_EQ(app->mFpsValue, 57);
    EXPECT_EQ(Pixels(app->mOverlayImage.get()), ExpectedOverlay(*app, "FPS: 57"));
}

TEST_F(DebugKeyTest, MouseOverlaySharesTheImage)
{
    auto app = StartApp();
    Press(*app, kF3);
    app->FpsOverlay();
    Zesty::MemoryImage* image = app->mOverlayImage.get();
    // Shift+F3 switches to the mouse mode, and after a mouse move and a frame the same image holds
    // the manager's last x,y.
    Press(*app, kF3, {kShift});
    app->Inject(Mouse(platform::InputEvent::Kind::MouseMove, 123, 45));
    app->DrainInput();
    app->DrawFrame();
    EXPECT_EQ(app->mOverlayImage.get(), image);
    EXPECT_EQ(Pixels(image), ExpectedOverlay(*app, Zesty::FormatString("%d,%d", app->manager->mLastX,
                                                                        app->manager->mLastY)));
}

TEST_F(DebugKeyTest, DemoTimeOverlayShowsTheRemainingTime)
{
    auto app = StartApp();
    app->mPlayingDemo = true;
    // Length and count are in updates, 100 to the second: 366350 - 250 leaves 366100 updates,
    // which is 3661 s, or 01:01:01.
    app->mDemoLength = 366100 + 250; // 3661.0 s and 2.5 s more
    app->mUpdateCount = 250;
    app->mUpdateMultiplier = 0.5; // redrawn every 2 s
    app->DemoTimeOverlay();
    ASSERT_TRUE(app->mDemoTimeImage);
    EXPECT_EQ(Pixels(app->mDemoTimeImage.get()), ExpectedOverlay(*app, "01:01:01"));
    // One hour later, 6100 updates remain, so the text should become 00:01:01.
    app->mUpdateCount = 250 + 100 * 3600;
    // At multiplier 0.5 the text is redrawn every 2000 ms: after 1999 ms the old text stays, and
    // one more ms brings the redraw.
    app->clock += 1999;
    app->DemoTimeOverlay();
    EXPECT_EQ(Pixels(app->mDemoTimeImage.get()), ExpectedOverlay(*app, "01:01:01"));
    app->clock += 1;
    app->DemoTimeOverlay();
    EXPECT_EQ(Pixels(app->mDemoTimeImage.get()), ExpectedOverlay(*app, "00:01:01"));
    app->mPlayingDemo = false;
}

TEST_F(DebugKeyTest, PresentedFrameCarriesTheOverlaysInTheCorner)
{
    auto app = StartApp();
    // alwaysDirty makes DrawFrame paint and present the screen.
    app->manager->alwaysDirty = true;
    Press(*app, kF3);
    app->mPlayingDemo = true;
    // 6000 updates at 100 a second show as 00:01:00.
    app->mDemoLength = 6000;
    // A display frame after the start's present.
    app->clock += 100;
    ASSERT_TRUE(app->DrawFrame());
    Zesty::MemoryImage* screen = app->mDisplay->GetScreenImage();
    const auto screenPixels = Pixels(screen);
    const int w = screen->GetWidth();
    const int h = screen->GetHeight();
    const int oh = app->mOverlayImage->GetHeight();
    auto region = [&](int x0, int y0) {
        std::vector<std::uint32_t> out;
        for (int y = y0; y < y0 + oh; ++y)
            for (int x = x0; x < x0 + 50; ++x)
                out.push_back(screenPixels[static_cast<std::size_t>(y * w + x)] | 0xFF000000u);
        return out;
    };
    auto opaque = [](std::vector<std::uint32_t> pixels) {
        for (auto& p : pixels)
            p |= 0xFF000000u;
        return pixels;
    };
    // The FPS overlay sits 60 px from the right edge and 10 px above the bottom; the demo time
    // sits oh + 5 px above it.
    EXPECT_EQ(region(w - 60, h - oh - 10), opaque(ExpectedOverlay(*app, "FPS: 0")));
    EXPECT_EQ(region(w - 60, h - 2 * oh - 15), opaque(ExpectedOverlay(*app, "00:01:00")));
    app->mPlayingDemo = false;
}

// The dump, on a set of the test's own images.
class DumpTest : public DebugKeyTest {
protected:
    std::string Page() { return ReadFile(Zesty::GetDataFolder() + "_dump/imagelist.html"); }
    bool Exists(const std::string& name) { return platform::is_file(Zesty::GetDataFolder() + "_dump/" + name); }

    // Dumps with only these images in the application's set.
    void DumpOnly(TestApp& app, const std::vector<Zesty::MemoryImage*>& images)
    {
        // Swaps out the app's own image set so that only the given images are numbered and dumped,
        // then puts it back.
        std::set<Zesty::MemoryImage*> all;
        all.swap(app.mImageSet);
        for (auto* image : images)
            app.mImageSet.insert(image);
        app.DumpImageList();
        app.mImageSet = std::move(all);
    }

    static std::unique_ptr<Zesty::MemoryImage> Filled(TestApp& app, int w, int h, std::uint32_t colour)
    {
        auto image = std::make_unique<Zesty::MemoryImage>(&app);
        image->Create(w, h);
        std::uint32_t* pixels = image->GetPixels();
        for (int i = 0; i < w * h; ++i)
            pixels[i] = colour;
        image->ForceAlphaFlags(false, false);
        return image;
    }
};

TEST_F(DumpTest, EmptySetGivesHeaderZeroTotalsAndClosingTags)
{
    auto app = StartApp();
    // A folder left inside _dump must be removed by the new dump.
    platform::make_folders(Zesty::GetDataFolder() + "_dump/old");
    DumpOnly(*app, {});
    const std::string page = Page();
    const std::string head = "<HTML><BODY BGCOLOR=EEEEFF><CENTER><FONT SIZE=+2><B>";
    ASSERT_EQ(page.rfind(head, 0), 0u);
    // The first line after the head is a stamp that changes between runs, so the page is compared
    // only after its first newline.
    const std::size_t stamp = page.find('\n');
    ASSERT_NE(stamp, std::string::npos);
    EXPECT_EQ(page.substr(stamp + 1), "</B></FONT><BR>\n"
                                      "Total Image Allocation: 0 bytes<BR><TABLE BORDER=1 CELLSPACING=0 CELLPADDING=4>"
                                      "<TD>Totals</TD>\n<TD>0</TD>\n<TD>0</TD>\n<TD>0</TD>\n<TD>0</TD>\n<TD>0</TD>\n"
                                      "<TD>&nbsp;</TD>\n<TD>&nbsp;</TD>\n<TD>&nbsp;</TD>\n<TD>&nbsp;</TD>\n"
                                      "<TD>0</TD>\n<TD>0</TD>\n<TD>0</TD>\n<TD>&nbsp;</TD>\n"
                                      "</TABLE></CENTER></BODY></HTML>\n");
    EXPECT_FALSE(platform::path_exists(Zesty::GetDataFolder() + "_dump/old")); // the old dump is gone
}

TEST_F(DumpTest, ImagesAreListedLargestFirstWithTheirPicturesAndTotals)
{
    auto app = StartApp();
    // 100 × 50 × 4 = 20,000 bytes, which is the largest and so listed first; the two 8 × 8 images
    // are 256 bytes each.
    auto big = Filled(*app, 100, 50, 0xFF204080);
    big->mFilePath = "images/big.png";
    big->ForceAlphaFlags(true, false);
    auto equalA = Filled(*app, 8, 8, 0xFFFF0000);
    auto equalB = Filled(*app, 8, 8, 0xFF00FF00);
    auto native = Filled(*app, 4, 4, 0xFF0000FF);
    // Makes a native copy and then drops the pixel array, so this image exists only in native
    // form: 4 × 4 × 4 = 64 bytes.
    native->GetPremultipliedNativeData(app->GetNativeDisplay());
    native->mPixels.reset();
    auto dot = Filled(*app, 1, 1, 0xFFC08040);
    auto empty = std::make_unique<Zesty::MemoryImage>(app.get());

    DumpOnly(*app, {big.get(), equalA.get(), equalB.get(), native.get(), dot.get(), empty.get()});
    const std::string page = Page();

    // Only big shows HasTrans, from ForceAlphaFlags(true, false); both it and the native row show
    // Forced.
    const std::string bigRow = "<TR>\n"
                               "<TD><A HREF=img0000.png><IMG SRC=thumb0000.jpg WIDTH=64 HEIGHT=64></A></TD>\n"
                               "<TD ALIGN=RIGHT>100 x 50<BR>20,000 bytes</TD>\n"
                               "<TD>mBits<BR>20,000</TD>\n<TD>&nbsp;</TD>\n<TD>&nbsp;</TD>\n<TD>&nbsp;</TD>\n"
                               "<TD>&nbsp;</TD>\n<TD>Forced</TD>\n<TD>&nbsp;</TD>\n<TD>HasTrans</TD>\n"
                               "<TD>&nbsp;</TD>\n<TD>&nbsp;</TD>\n<TD>&nbsp;</TD>\n"
                               "<TD>images/big.png</TD>\n</TR>\n";
    EXPECT_NE(page.find(bigRow), std::string::npos) << page;
    const std::string nativeRow = "<TD ALIGN=RIGHT>4 x 4<BR>64 bytes</TD>\n"
                                  "<TD>&nbsp;</TD>\n<TD>&nbsp;</TD>\n<TD>&nbsp;</TD>\n<TD>&nbsp;</TD>\n"
                                  "<TD>&nbsp;</TD>\n<TD>Forced</TD>\n<TD>&nbsp;</TD>\n<TD>&nbsp;</TD>\n"
                                  "<TD>NativeAlpha<BR>64</TD>\n";
    EXPECT_NE(page.find(nativeRow), std::string::npos) << page;

    // Equal totals keep the set's order.
    const bool aFirst = app->mImageSet.find(equalA.get()) != app->mImageSet.end() &&
                        std::less<Zesty::MemoryImage*>()(equalA.get(), equalB.get());
    const std::string first = aFirst ? "img0001.png" : "img0002.png";
    auto load = [&](const std::string& name) { return Zesty::ImageLib::LoadImage(Zesty::GetDataFolder() + "_dump/" + name, true); };
    auto firstPicture = load(first);
    ASSERT_TRUE(firstPicture);
    EXPECT_EQ(firstPicture->GetBits()[0], 0xFFFF0000u);

    // Order: big, the two 256-byte images, the native-only one, the dot, the empty one.
    auto bigPicture = load("img0000.png");
    ASSERT_TRUE(bigPicture);
    EXPECT_EQ(bigPicture->GetWidth(), 100);
    auto nativePicture = load("img0003.png");
    ASSERT_TRUE(nativePicture);
    // The native image's picture comes from its native copy: pixel 5 is still blue.
    EXPECT_EQ(nativePicture->GetBits()[5], 0xFF0000FFu);
    EXPECT_FALSE(native->mPixels); // the source keeps only its native copy
    auto dotThumb = load("thumb0004.jpg");
    ASSERT_TRUE(dotThumb);
    ASSERT_EQ(dotThumb->GetWidth(), 64);
    // The dot's thumbnail fills all 64 × 64 pixels with its one colour; the tolerance of 3 allows
    // for JPEG loss.
    for (int i = 0; i < 64 * 64; i += 97) {
        const std::uint32_t p = dotThumb->GetBits()[i];
        EXPECT_NEAR(static_cast<int>((p >> 16) & 0xFF), 0xC0, 3);
        EXPECT_NEAR(static_cast<int>((p >> 8) & 0xFF), 0x80, 3);
        EXPECT_NEAR(static_cast<int>(p & 0xFF), 0x40, 3);
    }
    EXPECT_TRUE(Exists("thumb0000.jpg"));
    // The empty image gets a 0 x 0 row but neither a picture nor a thumbnail.
    EXPECT_FALSE(Exists("img0005.png")); // an empty image has no picture
    EXPECT_FALSE(Exists("thumb0005.jpg"));
    EXPECT_NE(page.find("<TD ALIGN=RIGHT>0 x 0<BR>0 bytes</TD>\n"), std::string::npos);

    // 20,000 + 256 + 256 + 64 + 4 = 20,580. The mBits total of 20,516 is that sum without the
    // native image's 64 bytes, which appear in the NativeAlpha total.
    EXPECT_NE(page.find("Total Image Allocation: 20,580 bytes<BR>"), std::string::npos);
    EXPECT_NE(page.find("<TD>Totals</TD>\n<TD>20,580</TD>\n<TD>20,516</TD>\n<TD>0</TD>\n<TD>0</TD>\n<TD>0</TD>\n"
                        "<TD>&nbsp;</TD>\n<TD>&nbsp;</TD>\n<TD>&nbsp;</TD>\n<TD>&nbsp;</TD>\n"
                        "<TD>64</TD>\n<TD>0</TD>\n<TD>0</TD>\n<TD>&nbsp;</TD>\n</TABLE></CENTER></BODY></HTML>\n"),
              std::string::npos)
        << page;
}

TEST_F(DumpTest, SmallImageThumbnailRepeatsItsPixels)
{
    auto app = StartApp();
    // In the 2 × 2 image only the top right pixel is white.
    auto image = Filled(*app, 2, 2, 0xFF000000);
    image->GetPixels()[1] = 0xFFFFFFFF; // top right white
    DumpOnly(*app, {image.get()});
    auto thumb = Zesty::ImageLib::LoadImage(Zesty::GetDataFolder() + "_dump/thumb0000.jpg", true);
    ASSERT_TRUE(thumb);
    auto grey = [&](int x, int y) { return static_cast<int>(thumb->GetBits()[y * 64 + x] & 0xFF); };
    // Each pixel fills a 32 × 32 quarter of the thumbnail. The probes at 5 and 58 stay away from
    // the seams where JPEG blurs, and the thresholds allow for the loss.
    EXPECT_LT(grey(5, 5), 30);
    EXPECT_GT(grey(58, 5), 225);
    EXPECT_LT(grey(58, 58), 30);
    EXPECT_LT(grey(5, 58), 30);
}

} // namespace
} // namespace apptest
