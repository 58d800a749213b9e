// The window closed as a player closes it wherever a player may be: on the new player's
// screen that a first start shows, on the list of players, at the main menu and in a
// level. Alt+F4 asks, and "No" keeps the game where it was; the window's close box asks
// again, and the first "Yes" ends the game. The packed game folder, started as the
// program starts, played by clicks and keys only.
#include "game/app/App.h"
#include "game/app/AppSeams.h"
#include "game/screens/GameScreen.h"
#include "game/screens/SkillUpScreen.h"
#include "support/GameHarness.h"
#include "game/app/Paths.h"
#include "support/ScreenStackPlay.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace {

namespace lx = quarn::lexorb;

enum class Place { new_player, player_list, main_menu, level };

struct CloseCase {
    const char* name;
    Place place;
};

void PrintTo(const CloseCase& c, std::ostream* os) { *os << c.name; }

class CloseQuestion : public gametest::ScreenStackPlay, public ::testing::WithParamInterface<CloseCase> {
protected:
    void SetUp() override
    {
        if (!packed_sandbox({"show_load_progress", "show_tutorial"}))
            GTEST_SKIP() << "this build assembles no packed game folder";
        ASSERT_NO_FATAL_FAILURE(start_program(*sandbox));
    }
    void TearDown() override
    {
        end_program();
        // The score tables and the profiles folder belong to the process (the folder is
        // fixed at its first use, in the first case's sandbox); the next case starts
        // without a player, and the folders made again for it go with the last.
        gametest::reset_score_tables();
        sandbox.reset();
        namespace fs = std::filesystem;
        std::error_code ignored;
        const fs::path profiles = lx::profiles_dir();
        fs::remove_all(profiles, ignored);
        for (fs::path folder = profiles.parent_path();
             folder.has_relative_path() && folder != fs::temp_directory_path() && fs::is_empty(folder, ignored);
             folder = folder.parent_path())
            fs::remove(folder, ignored);
    }

    // From the menu to a running level: the map and the level's summary played through.
    void to_the_board()
    {
        for (int round = 0; round < 8; ++round) {
            ASSERT_TRUE(step_until([&] { return screens().queued_requests().empty(); }, 30));
            harness->step(2);
            if (top_as<lx::GameScreen>() && !top_as<lx::GameScreen>()->child_screen())
                return;
            if (top_root() == "root/global_map") {
                ASSERT_NO_FATAL_FAILURE(click("root/global_map/play"));
            } else if (auto* skills = top_as<lx::SkillUpScreen>(); skills && !skills->is_choice()) {
                ASSERT_NO_FATAL_FAILURE(click_control(skills->ok_button()));
            } else {
                FAIL() << "unexpected screen on the way to the board: " << top_root();
            }
        }
        FAIL() << "the board did not come up; the top is " << top_root();
    }

    void press_alt_f4()
    {
        platform::InputEvent key;
        for (const std::uint32_t code : {platform::vk::Menu, platform::vk::F4}) {
            key.kind = platform::InputEvent::Kind::KeyDown;
            key.key = code;
            harness->inject(key);
        }
        for (const std::uint32_t code : {platform::vk::F4, platform::vk::Menu}) {
            key.kind = platform::InputEvent::Kind::KeyUp;
            key.key = code;
            harness->inject(key);
        }
    }

};

TEST_P(CloseQuestion, NoKeepsThePlayerWhereHeWasAndTheFirstYesEndsTheGame)
{
    const CloseCase& param = GetParam();
    // A first start: the list of players, empty, opens the new player's screen over itself.
    ASSERT_TRUE(comes_up("root/new_user", 600));
    harness->step();
    switch (param.place) {
    case Place::new_player:
        break;
    case Place::player_list:
        ASSERT_NO_FATAL_FAILURE(click("root/new_user/cancel"));
        ASSERT_TRUE(comes_up("root/select_user", 60));
        break;
    case Place::main_menu:
    case Place::level:
        harness->type_text("Ada");
        harness->step(2);
        ASSERT_NO_FATAL_FAILURE(click("root/new_user/ok"));
        ASSERT_TRUE(comes_up("root/main_menu", 300));
        harness->step(5);
        if (param.place == Place::level) {
            ASSERT_NO_FATAL_FAILURE(click("root/main_menu/game"));
            ASSERT_NO_FATAL_FAILURE(to_the_board());
        }
        break;
    }
    const std::string place = top_root();
    const std::vector<std::string> stack = stack_roots();

    press_alt_f4();
    ASSERT_TRUE(comes_up("root/on_close_exit_screen", 300)) << "Alt+F4 at " << place;
    harness->step(2);
    ASSERT_NO_FATAL_FAILURE(click("root/on_close_exit_screen/no"));
    ASSERT_TRUE(step_until([&] { return stack_roots() == stack; }, 60))
        << "after No at " << place << ": " << ::testing::PrintToString(stack_roots());
    harness->step(2);
    EXPECT_FALSE(harness->has_ended());

    harness->request_close();
    ASSERT_TRUE(comes_up("root/on_close_exit_screen", 300)) << "the close box at " << place;
    harness->step(2);
    ASSERT_NO_FATAL_FAILURE(click("root/on_close_exit_screen/yes"));
    EXPECT_TRUE(step_until([&] { return harness->has_ended(); }, 60))
        << "closed at " << place << ", the game runs on with " << ::testing::PrintToString(stack_roots());
    EXPECT_EQ(harness->finish(), 0);
}

INSTANTIATE_TEST_SUITE_P(Places, CloseQuestion,
                         ::testing::Values(CloseCase{"new_player", Place::new_player},
                                           CloseCase{"player_list", Place::player_list},
                                           CloseCase{"main_menu", Place::main_menu}, CloseCase{"level", Place::level}),
                         [](const ::testing::TestParamInfo<CloseCase>& info) { return std::string(info.param.name); });

} // namespace
