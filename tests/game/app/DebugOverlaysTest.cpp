// The developer overlays over the program's own main menu: the frame rate, then the
// mouse position, in the bottom-right corner of the presented frame; and the dump of
// the images the running game holds.
#include "game/app/App.h"
#include "game/app/AppSeams.h"

#include "engine/graphics/MemoryImage.h"
#include "engine/misc/PathUtils.h"
#include "engine/resources/ImageLib.h"
#include "platform/window/messages.h"
#include "support/GameHarness.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

namespace {

using gametest::GameHarness;
using gametest::GameSandbox;
namespace lx = quarn::lexorb;

constexpr std::uint32_t kF3 = 0x72;
constexpr std::uint32_t kF11 = 0x7A;
constexpr std::uint32_t kShift = 16;

// Pixels lie row by row, so (x, y) sits at y times the width plus x, computed in size_t; on an
// 800-wide frame (3, 2) is entry 1603. Nothing checks that the point lies inside the frame.
std::uint32_t FramePixel(const platform::Frame& frame, int x, int y)
{
    return frame.argb[static_cast<std::size_t>(y) * static_cast<std::size_t>(frame.width) + static_cast<std::size_t>(x)];
}

// Whether the frame shows the overlay image with its top left at (x0, y0).
bool FrameShows(const platform::Frame& frame, Zesty::MemoryImage& overlay, int x0, int y0)
{
    // Only the low 24 bits, the colour, are compared, so the overlay's alpha does not count; the
    // first differing pixel ends the search with false.
    const std::uint32_t* pixels = overlay.GetPixels();
    for (int y = 0; y < overlay.GetHeight(); ++y)
        for (int x = 0; x < overlay.GetWidth(); ++x)
            if ((FramePixel(frame, x0 + x, y0 + y) & 0xFFFFFF) !=
                (pixels[y * overlay.GetWidth() + x] & 0xFFFFFF))
                return false;
    return true;
}

// Shift goes down before the key and comes up after it, so the key press is seen with shift held.
void PressWithShift(GameHarness& harness, std::uint32_t key)
{
    platform::InputEvent shift;
    shift.kind = platform::InputEvent::Kind::KeyDown;
    shift.key = kShift;
    harness.inject(shift);
    harness.press_key(key);
    shift.kind = platform::InputEvent::Kind::KeyUp;
    harness.inject(shift);
}

// The program's own main menu, with the debug keys on.
class MainMenuTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Without a packed game folder the program cannot be started, so the whole fixture is
        // skipped.
        if (gametest::packed_game_folder().empty())
            GTEST_SKIP() << "this build assembles no packed game folder";
        // Taken before the sandbox points the data home elsewhere.
        first_look = testsupport::first_look_folder();
        std::filesystem::create_directories(first_look);
        sandbox_ = std::make_unique<GameSandbox>(gametest::packed_game_folder());
        sandbox_->set_switch("show_load_progress", "false");
        harness_ = std::make_unique<GameHarness>(*sandbox_, lx::installed_game_seams());
        ASSERT_EQ(harness_->start_code(), 0) << ::testing::PrintToString(harness_->messages());
        // The debug keys are switched on in the running App after its start and two steps, so
        // every test begins on a drawn main menu with them on.
        harness_->step(2);
        harness_->app().mDebugKeysEnabled = true;
    }

    std::string first_look;
    std::unique_ptr<GameSandbox> sandbox_;
    std::unique_ptr<GameHarness> harness_;
};

TEST_F(MainMenuTest, FirstLookOfTheFrameRateThenTheMousePosition)
{
    GameHarness& harness = *harness_;
    lx::App& app = harness.app();

    // F3 alone turns the frame-rate overlay on; two steps let the overlay image be made and
    // presented.
    harness.press_key(kF3);
    harness.step(2);
    ASSERT_TRUE(app.mShowFPS);
    ASSERT_TRUE(app.mOverlayImage);
    Zesty::MemoryImage& overlay = *app.mOverlayImage;
    const int w = overlay.GetWidth();
    const int h = overlay.GetHeight();
    platform::Frame frame = harness.frame();
    // The overlay stands 10 pixels in from the right and bottom edges: with an 800 by 600 frame
    // and a 100 by 20 overlay its top left is at (690, 570).
    EXPECT_TRUE(FrameShows(frame, overlay, frame.width - w - 10, frame.height - h - 10));
    std::string error;
    EXPECT_TRUE(harness.save_frame_png(first_look + "/debug_overlay_fps.png", &error)) << error;

    // Shift+F3 moves to mode 1, the mouse position, and the mouse is moved so that the overlay has
    // a position to draw; the same overlay image object is kept.
    PressWithShift(harness, kF3);
    harness.move_mouse(321, 123);
    harness.step(2);
    EXPECT_EQ(app.mShowFPSMode, 1);
    EXPECT_EQ(app.mOverlayImage.get(), &overlay);
    frame = harness.frame();
    EXPECT_TRUE(FrameShows(frame, overlay, frame.width - w - 10, frame.height - h - 10));
    EXPECT_TRUE(harness.save_frame_png(first_look + "/debug_overlay_mouse.png", &error)) << error;
}

std::string DumpName(const char* pattern, int n)
{
    // The name is formatted into a 32-byte buffer, so a pattern with %04d and n = 7 gives
    // img0007.png.
    char name[32];
    std::snprintf(name, sizeof name, pattern, n);
    return name;
}

TEST_F(MainMenuTest, ShiftF11DumpsThePageAndEveryPictureOfTheRunningGame)
{
    GameHarness& harness = *harness_;

    PressWithShift(harness, kF11);
    harness.step(1);

    const std::string folder = Zesty::GetDataFolder() + "_dump";
    const std::string page = testsupport::read_file(folder + "/imagelist.html");
    // An rfind at position 0 only matches at the very start, so this checks that the page begins
    // with that header.
    ASSERT_EQ(page.rfind("<HTML><BODY BGCOLOR=EEEEFF><CENTER><FONT SIZE=+2><B>", 0), 0u) << page.substr(0, 200);
    EXPECT_NE(page.find("Total Image Allocation: "), std::string::npos);
    const std::string tail = "</TABLE></CENTER></BODY></HTML>\n";
    ASSERT_GE(page.size(), tail.size());
    EXPECT_EQ(page.substr(page.size() - tail.size()), tail);

    int rows = 0;
    // Each "<TR>" opens one image row; the search goes on from one past the last match, so every
    // row is counted once.
    for (std::size_t at = page.find("<TR>"); at != std::string::npos; at = page.find("<TR>", at + 1))
        ++rows;
    // The main menu holds its backdrop, buttons, fonts and cursors at least.
    EXPECT_GE(rows, 5);

    // Every row has its picture and its thumbnail; the thumbnails make the first look.
    constexpr int kColumns = 8;
    // Each cell is a 64-pixel thumbnail plus 8 pixels of gap, and 8 more pixels frame the sheet:
    // 20 rows give 3 rows of cells, a sheet 584 by 224.
    constexpr int kCell = 64 + 8;
    const int shown = std::min(rows, 48);
    Zesty::ImageLib::Image sheet(kColumns * kCell + 8, (shown + kColumns - 1) / kColumns * kCell + 8);
    std::uint32_t* sheet_bits = sheet.GetBits();
    // The background is opaque and the page's own colour.
    for (int i = 0; i < sheet.GetWidth() * sheet.GetHeight(); ++i)
        sheet_bits[i] = 0xFFEEEEFF;
    for (int n = 0; n < rows; ++n) {
        SCOPED_TRACE(n);
        const std::string img = DumpName("img%04d.png", n);
        const std::string thumb = DumpName("thumb%04d.jpg", n);
        EXPECT_NE(page.find("<TD><A HREF=" + img + "><IMG SRC=" + thumb + " WIDTH=64 HEIGHT=64></A></TD>\n"),
                  std::string::npos);
        EXPECT_TRUE(Zesty::ImageLib::LoadPNG(folder + "/" + img));
        const auto small = Zesty::ImageLib::LoadJPEG(folder + "/" + thumb);
        ASSERT_TRUE(small);
        ASSERT_EQ(small->GetWidth(), 64);
        ASSERT_EQ(small->GetHeight(), 64);
        // Rows past the first 48 are still checked but are left off the sheet.
        if (n >= shown)
            continue;
        // Thumbnail n goes to column n mod 8 and row n div 8: n = 9 lands at (80, 80).
        const int x0 = 8 + n % kColumns * kCell;
        const int y0 = 8 + n / kColumns * kCell;
        for (int y = 0; y < 64; ++y)
            for (int x = 0; x < 64; ++x)
                sheet_bits[(y0 + y) * sheet.GetWidth() + x0 + x] = small->GetBits()[y * 64 + x] | 0xFF000000u;
    }
    // The contact sheet goes to the first-look folder read before the sandbox changed the data
    // home.
    EXPECT_TRUE(Zesty::ImageLib::WritePNG(first_look + "/image_dump_thumbnails.png", sheet));
}

} // namespace
