// The first screens on the small fixture folder (no logos, none of the loading screen's
// pictures): the way from the logo screen through loading to the main menu, the holders,
// the callbacks that the application layer repeats, and the bar's stages.
#include "game/screens/FirstScreens.h"

#include "game/app/App.h"
#include "game/app/AppSeams.h"
#include "game/app/GameMain.h"
#include "support/GameHarness.h"
#include "support/GameLogSink.h"
#include "support/TestSupport.h"
#include "tinbox/ResourceManager.h"
#include "tinbox/gui/BasicScreen.h"
#include "tinbox/gui/EditBox.h"
#include "tinbox/gui/ScreenSystem.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using gametest::GameHarness;
using gametest::GameSandbox;
using quarn::lexorb::LogoScreen;
using quarn::lexorb::LS;
namespace lexorb = quarn::lexorb;

// ---- The bar's stages --------------------------------------------------------------

struct BarCase {
    const char* name;
    int image_width;
    int stage_width;
    float fraction;
    int shown;
};

void PrintTo(const BarCase& c, std::ostream* os) { *os << c.name; }

class ProgressBar : public ::testing::TestWithParam<BarCase> {};

TEST_P(ProgressBar, GrowsInWholeStagesAndNeverPastThePicture)
{
    const BarCase& c = GetParam();
    EXPECT_EQ(lexorb::progress_bar_width(c.image_width, c.stage_width, c.fraction), c.shown);
}

INSTANTIATE_TEST_SUITE_P(
    Stages, ProgressBar,
    ::testing::Values(BarCase{"w300_s30_nothing", 300, 30, 0.0f, 0},
                      BarCase{"w300_s30_just_under_half_a_stage", 300, 30, 0.04f, 0},
                      BarCase{"w300_s30_half_a_stage_rounds_up", 300, 30, 0.05f, 30},
                      BarCase{"w300_s30_0_44_four_stages", 300, 30, 0.44f, 120},
                      BarCase{"w300_s30_0_46_five_stages", 300, 30, 0.46f, 150},
                      BarCase{"w300_s30_full", 300, 30, 1.0f, 300},
                      BarCase{"w310_s30_full_stops_at_ten_stages", 310, 30, 1.0f, 300},
                      BarCase{"w310_s30_0_99", 310, 30, 0.99f, 300},
                      BarCase{"w420_s30_half", 420, 30, 0.5f, 210},
                      BarCase{"stage_0_counts_as_1", 300, 0, 0.5f, 150},
                      BarCase{"stage_negative_counts_as_1", 300, -30, 0.25f, 75},
                      BarCase{"stage_wider_than_the_picture", 20, 30, 1.0f, 0},
                      BarCase{"no_picture_width", 0, 30, 1.0f, 0}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- The flow on the fixture folder ------------------------------------------------

class FirstScreens : public ::testing::Test {
protected:
    void start(bool with_menu = true)
    {
        lexorb::GameSeams seams = lexorb::installed_game_seams();
        if (with_menu) {
            seams.create_main_menu_screen = [this]() -> std::unique_ptr<quarn::screens::Screen> {
                ++menus_made;
                return std::make_unique<quarn::tinbox::BasicScreen>(lexorb::App::instance()->screens(), "root/app");
            };
        } else {
            seams.create_main_menu_screen = {};
        }
        harness = std::make_unique<GameHarness>(sandbox, seams);
        ASSERT_EQ(harness->start_code(), 0) << ::testing::PrintToString(harness->messages());
    }
    quarn::tinbox::ScreenSystem& screens() { return harness->app().screens(); }
    quarn::screens::Screen* top() { return screens().top_screen(); }
    bool step_until(const std::function<bool()>& done, int limit = 300)
    {
        for (int i = 0; i < limit && !done(); ++i)
            harness->step();
        return done();
    }
    // Message boxes that report a failed start (the engine shows others, such as a
    // missing sound library, beside the tests' programs).
    int start_failures()
    {
        int n = 0;
        for (const std::string& shown : harness->messages())
            n += shown.find("The game cannot start") != std::string::npos;
        return n;
    }
    bool menu_on_top() { return lexorb::main_menu_screen() && top() == lexorb::main_menu_screen(); }

    GameSandbox sandbox{gametest::fixture_game_folder()};
    int menus_made = 0;
    std::unique_ptr<GameHarness> harness;
};

TEST_F(FirstScreens, WithoutLogoPathsTheLogoScreenGivesWayToLoadingAndLoadingToTheMenu)
{
    start();
    ASSERT_NE(lexorb::logo_screen(), nullptr);
    EXPECT_EQ(lexorb::logo_screen()->logo_count(), 0u);
    EXPECT_EQ(lexorb::logo_screen()->publisher_image(), nullptr);
    EXPECT_EQ(lexorb::logo_screen()->developer_image(), nullptr);
    // "Common" is the loading screen's to load.
    EXPECT_FALSE(harness->app().resource_manager()->IsGroupLoaded("Common"));

    ASSERT_TRUE(step_until([&] { return lexorb::loading_screen() && top() == lexorb::loading_screen(); }, 3));
    EXPECT_EQ(lexorb::logo_screen(), nullptr);
    EXPECT_EQ(LogoScreen::live_count(), 0);
    EXPECT_EQ(menus_made, 0);

    ASSERT_TRUE(step_until([&] { return menu_on_top(); }));
    EXPECT_TRUE(harness->app().resource_manager()->IsGroupLoaded("Common"));
    EXPECT_EQ(menus_made, 1);
    EXPECT_EQ(lexorb::loading_screen(), nullptr);
    EXPECT_EQ(screens().stack().size(), 1u);
    harness->step(5);
    EXPECT_FALSE(harness->has_ended());
    EXPECT_EQ(menus_made, 1);
    EXPECT_EQ(harness->finish(), 0);
}

// A main menu whose dialog has a name box, as the player list's new-player dialog has.
class MenuWithANameBox : public quarn::tinbox::BasicScreen {
public:
    MenuWithANameBox() : BasicScreen(lexorb::App::instance()->screens(), "root/app") {}

private:
    quarn::tinbox::EditBox name_box_{nullptr, "root/app/name"};
};

// A process ended by exit() in the middle of a frame (as a library may end it) runs the
// static destructors with the menu still held: the holder goes after the edit boxes'
// registry, which was made after it, and nothing is destroyed twice.
TEST_F(FirstScreens, AProcessEndedByExitWithTheMenuHeldDestroysNothingTwice)
{
    // A process of its own, so that the holder and the registry are made in this order.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    sandbox.set_switch("show_load_progress", "false");
    EXPECT_EXIT(
        {
            lexorb::GameSeams seams = lexorb::installed_game_seams();
            seams.create_main_menu_screen = [] { return std::make_unique<MenuWithANameBox>(); };
            harness = std::make_unique<GameHarness>(sandbox, seams);
            harness->step();
            std::fflush(nullptr);
            std::exit(lexorb::main_menu_screen() ? 0 : 2);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST_F(FirstScreens, WithoutLoadProgressTheMainMenuComesAtOnceAndNoFirstScreenIsMade)
{
    sandbox.set_switch("show_load_progress", "false");
    start();
    EXPECT_EQ(menus_made, 1);
    EXPECT_EQ(lexorb::logo_screen(), nullptr);
    EXPECT_EQ(lexorb::loading_screen(), nullptr);
    EXPECT_TRUE(harness->app().resource_manager()->IsGroupLoaded("Common"));
    harness->step();
    EXPECT_TRUE(menu_on_top());
    EXPECT_EQ(LogoScreen::live_count(), 0);
    EXPECT_EQ(LS::live_count(), 0);
}

TEST_F(FirstScreens, MissingLoadingPicturesAreLoggedAndLeftOut)
{
    gametest::GameLogSink log;
    start();
    ASSERT_TRUE(step_until([&] { return lexorb::loading_screen() != nullptr; }, 3));
    EXPECT_EQ(lexorb::loading_screen()->progress_image(), nullptr);
    // The fixture's skin gives no stage width: the bar would grow pixel by pixel.
    EXPECT_EQ(lexorb::loading_screen()->stage_width(), 1);
    const std::string logged = log.text();
    for (const char* file : {"data/game/game_background.png", "data/game/game_foreground.png", "data/game/decor.png",
                             "data/loading/gag_up.png", "data/main_menu/gag.png", "data/loading/progress.png"})
        EXPECT_NE(logged.find(file), std::string::npos) << file << " in " << logged;
    // Drawing without any of them is no fault.
    ASSERT_TRUE(step_until([&] { return menu_on_top(); }));
}

TEST_F(FirstScreens, AMissingLogoPictureIsLoggedAndSkipped)
{
    std::string skin = testsupport::read_file(sandbox.file("xml/en/skin_en.xml"));
    skin.insert(skin.rfind("</root>"), "<logo><publisher_large path=\"data/logo/nowhere.png\"/>"
                                       "<developer_large path=\"data/icon.png\"/></logo>\n");
    testsupport::write_file(sandbox.file("xml/en/skin_en.xml"), skin);
    gametest::GameLogSink log;
    start();
    ASSERT_NE(lexorb::logo_screen(), nullptr);
    EXPECT_EQ(lexorb::logo_screen()->publisher_image(), nullptr);
    EXPECT_NE(lexorb::logo_screen()->developer_image(), nullptr);
    EXPECT_EQ(lexorb::logo_screen()->logo_count(), 1u);
    EXPECT_NE(log.text().find("data/logo/nowhere.png"), std::string::npos) << log.text();
}

TEST_F(FirstScreens, TheFinishedCallbacksActOnTheirFirstCallOnly)
{
    start();
    LogoScreen* logo = lexorb::logo_screen();
    ASSERT_NE(logo, nullptr);
    logo->on_logos_done();
    LS* loading = lexorb::loading_screen();
    ASSERT_NE(loading, nullptr);
    logo->on_logos_done();
    EXPECT_EQ(lexorb::loading_screen(), loading);
    EXPECT_EQ(LS::live_count(), 1);

    // The fader repeats its callback every step while it stays: still one loading screen.
    ASSERT_TRUE(step_until([&] { return top() == loading; }, 3));
    EXPECT_EQ(lexorb::loading_screen(), loading);
    EXPECT_EQ(LS::live_count(), 1);

    loading->on_loaded();
    loading->on_loaded();
    EXPECT_EQ(menus_made, 1);
    ASSERT_TRUE(step_until([&] { return menu_on_top(); }, 3));
    harness->step(10);
    EXPECT_EQ(menus_made, 1);
    EXPECT_TRUE(menu_on_top());
}

TEST_F(FirstScreens, EachFirstScreenIsDeletedOnceAndOnlyOutsideTheScreenSystemsCall)
{
    start();
    ASSERT_TRUE(step_until([&] { return menu_on_top(); }));
    // The logo screen went at the loading screen's first step; the loading screen released
    // itself at its pop and waits for the next holder operation.
    EXPECT_EQ(LogoScreen::live_count(), 0);
    EXPECT_EQ(lexorb::loading_screen(), nullptr);
    EXPECT_EQ(LS::live_count(), 1);
    for (quarn::screens::Screen* screen : screens().stack())
        EXPECT_NE(screen, nullptr);
    lexorb::delete_released_first_screens();
    EXPECT_EQ(LS::live_count(), 0);
    lexorb::delete_released_first_screens();
    EXPECT_EQ(LS::live_count(), 0);
    EXPECT_EQ(harness->finish(), 0);
    EXPECT_EQ(lexorb::main_menu_screen(), nullptr);
}

TEST_F(FirstScreens, ASecondLoadingScreenReplacesTheFirstInItsHolder)
{
    start();
    lexorb::create_loading_screen();
    LS* first = lexorb::loading_screen();
    lexorb::create_loading_screen();
    EXPECT_NE(lexorb::loading_screen(), first);
    EXPECT_EQ(LS::live_count(), 1);
    // The first one's queued push went with it; the second one is shown.
    harness->step(3);
    EXPECT_EQ(LS::live_count(), 1);
    EXPECT_EQ(LogoScreen::live_count(), 0);
}

TEST_F(FirstScreens, WithoutAMainMenuTheRunEndsAfterLoadingWithTheMessageOnce)
{
    start(false);
    ::testing::internal::CaptureStdout();
    const bool ended = step_until([&] { return harness->has_ended(); });
    const std::string out = ::testing::internal::GetCapturedStdout();
    ASSERT_TRUE(ended);
    EXPECT_TRUE(harness->app().resource_manager()->IsGroupLoaded("Common"));
    const std::string message = lexorb::no_screens_message;
    const std::size_t at = out.find(message);
    EXPECT_NE(at, std::string::npos) << out;
    EXPECT_EQ(out.find(message, at + 1), std::string::npos) << out;
    EXPECT_EQ(start_failures(), 0) << ::testing::PrintToString(harness->messages());
    EXPECT_EQ(harness->finish(), 0);
}

TEST_F(FirstScreens, ACommonGroupThatDoesNotLoadEndsTheRunWithOne)
{
    std::filesystem::remove(sandbox.file("data/cursor/hand.png"));
    start();
    ::testing::internal::CaptureStdout();
    const bool ended = step_until([&] { return harness->has_ended(); });
    const std::string out = ::testing::internal::GetCapturedStdout();
    ASSERT_TRUE(ended);
    EXPECT_EQ(menus_made, 0);
    EXPECT_EQ(out.find(lexorb::no_screens_message), std::string::npos) << out;
    ASSERT_EQ(start_failures(), 1) << ::testing::PrintToString(harness->messages());
    for (const std::string& shown : harness->messages()) {
        if (shown.find("The game cannot start") == std::string::npos)
            continue;
        EXPECT_NE(shown.find("The game cannot start: xml/resources.xml: resource group Common: "), std::string::npos)
            << shown;
        EXPECT_NE(shown.find("hand.png"), std::string::npos) << shown;
    }
    EXPECT_EQ(harness->finish(), 1);
}

} // namespace
