// The developer overlays over the program's own main menu: the frame rate, then the
// mouse position, in the bottom-right corner of the presented frame.
#include "game/app/App.h"
#include "game/app/AppSeams.h"

#include "engine/graphics/MemoryImage.h"
#include "platform/window/messages.h"
#include "support/GameHarness.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace {

using gametest::GameHarness;
using gametest::GameSandbox;
namespace lx = quarn::lexorb;

constexpr std::uint32_t kF3 = 0x72;
constexpr std::uint32_t kShift = 16;

std::uint32_t FramePixel(const platform::Frame& frame, int x, int y)
{
    return frame.argb[static_cast<std::size_t>(y) * static_cast<std::size_t>(frame.width) + static_cast<std::size_t>(x)];
}

// Whether the frame shows the overlay image with its top left at (x0, y0).
bool FrameShows(const platform::Frame& frame, Zesty::MemoryImage& overlay, int x0, int y0)
{
    const std::uint32_t* pixels = overlay.GetPixels();
    for (int y = 0; y < overlay.GetHeight(); ++y)
        for (int x = 0; x < overlay.GetWidth(); ++x)
            if ((FramePixel(frame, x0 + x, y0 + y) & 0xFFFFFF) !=
                (pixels[y * overlay.GetWidth() + x] & 0xFFFFFF))
                return false;
    return true;
}

TEST(DebugOverlays, FirstLookOfTheMainMenuWithTheFrameRateThenTheMousePosition)
{
    if (gametest::packed_game_folder().empty())
        GTEST_SKIP() << "this build assembles no packed game folder";
    // Taken before the sandbox points the data home elsewhere.
    const std::string first_look = testsupport::first_look_folder();
    std::filesystem::create_directories(first_look);
    GameSandbox sandbox(gametest::packed_game_folder());
    sandbox.set_switch("show_load_progress", "false");
    GameHarness harness(sandbox, lx::installed_game_seams());
    ASSERT_EQ(harness.start_code(), 0) << ::testing::PrintToString(harness.messages());
    harness.step(2);
    lx::App& app = harness.app();
    app.mDebugKeysEnabled = true;

    harness.press_key(kF3);
    harness.step(2);
    ASSERT_TRUE(app.mShowFPS);
    ASSERT_TRUE(app.mOverlayImage);
    Zesty::MemoryImage& overlay = *app.mOverlayImage;
    const int w = overlay.GetWidth();
    const int h = overlay.GetHeight();
    platform::Frame frame = harness.frame();
    EXPECT_TRUE(FrameShows(frame, overlay, frame.width - w - 10, frame.height - h - 10));
    std::string error;
    EXPECT_TRUE(harness.save_frame_png(first_look + "/debug_overlay_fps.png", &error)) << error;

    platform::InputEvent shift;
    shift.kind = platform::InputEvent::Kind::KeyDown;
    shift.key = kShift;
    harness.inject(shift);
    harness.press_key(kF3);
    shift.kind = platform::InputEvent::Kind::KeyUp;
    harness.inject(shift);
    harness.move_mouse(321, 123);
    harness.step(2);
    EXPECT_EQ(app.mShowFPSMode, 1);
    EXPECT_EQ(app.mOverlayImage.get(), &overlay);
    frame = harness.frame();
    EXPECT_TRUE(FrameShows(frame, overlay, frame.width - w - 10, frame.height - h - 10));
    EXPECT_TRUE(harness.save_frame_png(first_look + "/debug_overlay_mouse.png", &error)) << error;
}

} // namespace
