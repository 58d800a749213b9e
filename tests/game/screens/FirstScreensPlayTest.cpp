// The program's start played end to end off screen on the packed game folder, with the
// program's own seams: the logos fading, a click that skips them, the loading bar growing
// stage by stage and the main menu's seam at the end.
#include "game/screens/FirstScreens.h"

#include "game/app/App.h"
#include "game/app/AppSeams.h"
#include "game/app/GameMain.h"
#include "support/GameHarness.h"
#include "support/ScreenPlay.h"
#include "support/TestSupport.h"
#include "tinbox/gui/BasicScreen.h"
#include "tinbox/gui/ScreenSystem.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace {

using gametest::GameHarness;
using gametest::GameSandbox;
namespace lexorb = quarn::lexorb;

// The skin's bar: 420 x 28 at 190;260, fourteen stages of 30 pixels.
constexpr int bar_left = 190;
// 190 + 420 = 610, the bar's right edge, exclusive in green_run's loop.
constexpr int bar_right = 610;
// 260 + 28 / 2 = 274, the bar's middle row.
constexpr int bar_middle = 274;

// Adds R + G + B over every pixel, at most 765 each; the 64-bit sum cannot wrap however large the
// frame.
std::uint64_t brightness(const platform::Frame& frame)
{
    std::uint64_t sum = 0;
    for (std::uint32_t p : frame.argb)
        sum += static_cast<std::uint64_t>(gametest::red(p) + gametest::green(p) + gametest::blue(p));
    return sum;
}

// Leaf-green pixels along the middle of the bar.
int green_run(const platform::Frame& frame)
{
    int n = 0;
    for (int x = bar_left; x < bar_right; ++x) {
        const std::uint32_t p = gametest::frame_pixel(frame, x, bar_middle);
        // A pixel counts when its green beats both red and blue by more than 30: (40,120,50)
        // counts, but (100,120,50) does not, since 120 is not above 130. The bool adds 1 or 0.
        n += gametest::green(p) > gametest::red(p) + 30 && gametest::green(p) > gametest::blue(p) + 30;
    }
    return n;
}

class FirstScreensPlay : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (gametest::packed_game_folder().empty())
            GTEST_SKIP() << "this build assembles no packed game folder";
        first_look = testsupport::first_look_folder();
        sandbox = std::make_unique<GameSandbox>(gametest::packed_game_folder());
    }
    void TearDown() override
    {
        // The harness goes before the sandbox whose folder it runs on.
        harness.reset();
        sandbox.reset();
    }
    void start(bool with_menu)
    {
        lexorb::GameSeams seams = lexorb::installed_game_seams();
        if (with_menu) {
            seams.create_main_menu_screen = [this]() -> std::unique_ptr<quarn::screens::Screen> {
                ++menus_made;
                return std::make_unique<quarn::tinbox::BasicScreen>(lexorb::App::instance()->screens(), "root/app");
            };
        } else {
            // An empty seam: the run then ends after loading with the message, as the last test
            // checks.
            seams.create_main_menu_screen = {};
        }
        harness = std::make_unique<GameHarness>(*sandbox, seams);
        ASSERT_EQ(harness->start_code(), 0) << ::testing::PrintToString(harness->messages());
    }
    quarn::screens::Screen* top() { return harness->app().screens().top_screen(); }
    // Steps at most limit times, checking done before each step and once more at the end, so a
    // condition met on the last step still counts; with limit 5 done is read up to six times.
    bool step_until(const std::function<bool()>& done, int limit = 600)
    {
        for (int i = 0; i < limit && !done(); ++i)
            harness->step();
        return done();
    }
    void save(const std::string& name)
    {
        const platform::Frame frame = harness->frame();
        std::string error;
        EXPECT_TRUE(gametest::save_pixels_png(first_look + "/first_screens/" + name + ".png", frame.argb.data(),
                                              frame.width, frame.height, &error))
            << error;
    }

    std::string first_look;
    std::unique_ptr<GameSandbox> sandbox;
    int menus_made = 0;
    std::unique_ptr<GameHarness> harness;
};

TEST_F(FirstScreensPlay, TheLogosFadeInOnBlackAndAClickSkipsToTheLoadingScreen)
{
    start(true);
    lexorb::LogoScreen* logo = lexorb::logo_screen();
    ASSERT_NE(logo, nullptr);
    EXPECT_NE(logo->publisher_image(), nullptr);
    EXPECT_NE(logo->developer_image(), nullptr);
    EXPECT_EQ(logo->logo_count(), 2u);
    EXPECT_EQ(top(), nullptr); // the push waits for the first step

    harness->step(3);
    ASSERT_EQ(top(), logo);
    const std::uint64_t early = brightness(harness->frame());
    // One second into the two seconds of fading in: the publisher's mark at about half.
    harness->step(27);
    const std::uint64_t middle = brightness(harness->frame());
    save("logo_mid_fade");
    harness->step(35);
    const std::uint64_t held = brightness(harness->frame());
    // Brightness that keeps rising across the three samples shows the logo fading in.
    EXPECT_LT(early, middle);
    EXPECT_LT(middle, held);
    // The corners stay black.
    EXPECT_EQ(gametest::frame_pixel(harness->frame(), 2, 2) & 0xFFFFFF, 0u);
    EXPECT_EQ(lexorb::loading_screen(), nullptr);

    harness->click(400, 300);
    ASSERT_TRUE(step_until([&] { return lexorb::loading_screen() && top() == lexorb::loading_screen(); }, 5));
    EXPECT_EQ(lexorb::logo_screen(), nullptr);
    // The logo screen object is deleted only at a later step, so its live count is read after one
    // more step.
    harness->step();
    EXPECT_EQ(lexorb::LogoScreen::live_count(), 0);
}

TEST_F(FirstScreensPlay, TheLoadingBarGrowsStageByStageAndTheMainMenuTakesOver)
{
    start(true);
    harness->step(2);
    harness->click(400, 300);
    ASSERT_TRUE(step_until([&] { return lexorb::loading_screen() && top() == lexorb::loading_screen(); }, 5));
    lexorb::LS* loading = lexorb::loading_screen();
    ASSERT_NE(loading->progress_image(), nullptr);
    EXPECT_EQ(loading->progress_image()->mWidth, 420);
    // 420 / 30 gives the skin's fourteen stages.
    EXPECT_EQ(loading->stage_width(), 30);

    std::vector<int> runs;
    bool saved_half = false;
    // Records the bar's green run once per step while loading is on top; the break skips the frame
    // after the menu takes over. The 2000 cap bounds the loop if loading never ends.
    while (top() == loading && runs.size() < 2000) {
        harness->step();
        if (top() != loading)
            break;
        runs.push_back(green_run(harness->frame()));
        if (!saved_half && loading->progress() >= 0.5f) {
            save("loading_half_way");
            saved_half = true;
        }
    }
    ASSERT_FALSE(runs.empty());
    EXPECT_TRUE(saved_half);
    // The bar never shrinks from one step to the next.
    for (std::size_t i = 1; i < runs.size(); ++i)
        EXPECT_GE(runs[i], runs[i - 1]) << "step " << i;
    const std::set<int> distinct(runs.begin(), runs.end());
    EXPECT_GE(distinct.size(), 3u) << "the load shows several stages";
    // Fourteen stages, each about 27 green pixels along the middle.
    EXPECT_GE(runs.back(), 14 * 25);

    // Loading hands over to the main menu within five steps, and the seam is called exactly once.
    ASSERT_TRUE(step_until([&] { return lexorb::main_menu_screen() && top() == lexorb::main_menu_screen(); }, 5));
    EXPECT_EQ(menus_made, 1);
    EXPECT_TRUE(harness->app().resource_manager() != nullptr);
    EXPECT_FALSE(harness->has_ended());
}

TEST_F(FirstScreensPlay, WithoutAMainMenuTheRunEndsAfterLoadingWithTheMessage)
{
    start(false);
    harness->step(2);
    harness->click(400, 300);
    ::testing::internal::CaptureStdout();
    const bool ended = step_until([&] { return harness->has_ended(); }, 2000);
    const std::string out = ::testing::internal::GetCapturedStdout();
    ASSERT_TRUE(ended);
    EXPECT_NE(out.find(lexorb::no_screens_message), std::string::npos) << out;
    // A run that ends for lack of a main menu still finishes with code 0.
    EXPECT_EQ(harness->finish(), 0);
}

} // namespace
