// The game screen as the main menu pushes it in the packed game folder: the buttons'
// enabling, pause on and off the top, the menu's answers (a restart costs a life, exit
// goes back to the menu), the map on level start and restart and its switch, a saved
// snowfall, and the tutorial started over on a restarted level. Every screen is built
// from the shipped data, so a missing picture or position fails here by name.
#include "game/screens/GameScreen.h"

#include "core/TextArguments.h"
#include "game/mascot/Chameleon.h"
#include "tinbox/gui/Skin.h"
#include "tinbox/gui/TextSpot.h"

#include "game/app/App.h"
#include "game/app/AppSeams.h"
#include "game/board/GameBoard.h"
#include "game/board/Word.h"
#include "game/core/Game.h"
#include "game/core/GameStat.h"
#include "game/core/LevelProgress.h"
#include "game/core/LevelTime.h"
#include "game/core/Lives.h"
#include "game/board/Cell.h"
#include "game/decor/SnowfallControl.h"
#include "game/app/Paths.h"
#include "game/flow/LevelFailedScreen.h"
#include "game/play/SimpleGame.h"
#include "game/play/Tutorial.h"
#include "game/play/TutorialScript.h"
#include "game/profiles/User.h"
#include "game/profiles/UserList.h"
#include "game/screens/FirstScreens.h"
#include "game/screens/GameMenuScreen.h"
#include "game/screens/GlobalMapScreen.h"
#include "game/screens/MainMenuScreen.h"
#include "game/screens/OptionsScreens.h"
#include "game/screens/SkillUpScreen.h"
#include "game/screens/UserInfoScreen.h"
#include "support/GameHarness.h"
#include "support/LevelsFileOverride.h"
#include "support/TestSupport.h"
#include "tinbox/gui/ImagePushButton.h"
#include "tinbox/gui/ScreenControl.h"
#include "tinbox/gui/ScreenSystem.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <set>
#include <memory>
#include <string>
#include <vector>

namespace {

using gametest::GameHarness;
using gametest::GameSandbox;
namespace lx = quarn::lexorb;

class GameScreenTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (gametest::packed_game_folder().empty())
            GTEST_SKIP() << "this build assembles no packed game folder";
        sandbox = std::make_unique<GameSandbox>(gametest::packed_game_folder());
        sandbox->set_switch("show_load_progress", "false");
    }
    void TearDown() override
    {
        // The player's game holds pictures of the application's: it goes first.
        user.reset();
        harness.reset();
        sandbox.reset();
    }

    // The program's start, a player (past the tutorial unless asked), a new game for
    // them and the menu's start of it.
    void start(bool tutorial = false, float snowfall_seconds = 0.0f)
    {
        harness = std::make_unique<GameHarness>(*sandbox, lx::installed_game_seams());
        ASSERT_EQ(harness->start_code(), 0) << ::testing::PrintToString(harness->messages());
        menu = dynamic_cast<lx::MainMenuScreen*>(lx::main_menu_screen());
        ASSERT_NE(menu, nullptr);
        lx::UserManager* manager = lx::app_user_manager();
        ASSERT_NE(manager, nullptr);
        user = manager->user_list()->create("Ivy");
        ASSERT_NE(user, nullptr);
        user->tutorial_done = !tutorial;
        manager->set(user);
        harness->step(2);
        user->game = lx::SimpleGame::create();
        user->game->set_snowfall_seconds(snowfall_seconds);
        game = user->game.get();
        menu->start_game();
        harness->step(2);
        screen = dynamic_cast<lx::GameScreen*>(screens().top_screen());
        ASSERT_NE(screen, nullptr);
    }
    quarn::tinbox::ScreenSystem& screens() { return harness->app().screens(); }
    quarn::screens::Screen* top() { return screens().top_screen(); }
    lx::GameBoard& board() { return *game->board(); }
    bool select(const lx::CellCoordinate& at)
    {
        board().set_hovered(board().lines().at(at.line)->cells().at(at.index));
        return board().select_hovered();
    }
    // Opens the in-game menu and answers it.
    void answer_menu(lx::GameMenuDialogResult result)
    {
        screen->open_menu();
        harness->step(2);
        ASSERT_NE(dynamic_cast<lx::GameMenuScreen*>(top()), nullptr);
        screen->on_menu_result(result);
        harness->step(3);
    }

    std::unique_ptr<GameSandbox> sandbox;
    std::unique_ptr<GameHarness> harness;
    lx::MainMenuScreen* menu = nullptr;
    std::shared_ptr<lx::User> user;
    lx::Game* game = nullptr;
    lx::GameScreen* screen = nullptr;
};

TEST_F(GameScreenTest, SubmitNeedsAValidWordAndNoPauseCancelNeedsACellAndTheInput)
{
    ASSERT_NO_FATAL_FAILURE(start());
    // The screen takes the whole window: its root clips every drawing and every click.
    EXPECT_EQ(screen->control().size(), Zesty::Point(800, 600));
    // A word of the dictionary in the top line.
    const std::vector<lx::CellCoordinate> word = {{0, 0}, {0, 1}, {0, 2}};
    const std::string letters = "fun";
    for (std::size_t i = 0; i < word.size(); ++i)
        board().lines().at(0)->cells().at(word[i].index)->set_letter(letters[i]);
    harness->step();
    EXPECT_FALSE(screen->submit_button().is_enabled());
    EXPECT_FALSE(screen->cancel_word_button().is_enabled());

    ASSERT_TRUE(select(word[0]));
    harness->step();
    EXPECT_FALSE(screen->submit_button().is_enabled()) << board().word()->letters();
    EXPECT_TRUE(screen->cancel_word_button().is_enabled());
    for (std::size_t i = 1; i < word.size(); ++i)
        ASSERT_TRUE(select(word[i]));
    harness->step();
    ASSERT_TRUE(board().word()->validate()) << board().word()->letters();
    EXPECT_TRUE(screen->submit_button().is_enabled());

    board().set_input_enabled(false);
    harness->step();
    EXPECT_FALSE(screen->cancel_word_button().is_enabled());
    board().set_input_enabled(true);

    screen->toggle_pause();
    harness->step();
    EXPECT_TRUE(screen->is_paused());
    EXPECT_TRUE(harness->app().is_paused());
    EXPECT_FALSE(screen->submit_button().is_enabled());
    EXPECT_FALSE(screen->cancel_word_button().is_enabled());
    // Submitting is refused while the button is off.
    const int points = game->game_stat()->level_points();
    screen->submit_word();
    EXPECT_EQ(board().word()->cells().size(), word.size());
    EXPECT_EQ(game->game_stat()->level_points(), points);

    screen->toggle_pause();
    harness->step();
    EXPECT_FALSE(harness->app().is_paused());
    EXPECT_TRUE(screen->submit_button().is_enabled());
    screen->cancel_word();
    EXPECT_TRUE(board().word()->cells().empty());
}

TEST_F(GameScreenTest, APauseAwayFromTheTopOnlyClearsTheApplicationsFlag)
{
    ASSERT_NO_FATAL_FAILURE(start());
    screen->open_menu();
    harness->step(2);
    ASSERT_NE(top(), screen);
    harness->app().set_paused(true);
    screen->toggle_pause();
    EXPECT_FALSE(screen->is_paused());
    EXPECT_FALSE(harness->app().is_paused());
}

TEST_F(GameScreenTest, TheWindowLosingTheFocusPausesTheGame)
{
    ASSERT_NO_FATAL_FAILURE(start());
    harness->app().AppLostFocus();
    harness->step();
    EXPECT_TRUE(screen->is_paused());
    const float left = game->level_time()->elapsed();
    harness->step(10);
    EXPECT_EQ(game->level_time()->elapsed(), left);
}

TEST_F(GameScreenTest, ARestartFromTheMenuCostsALifeAndShowsTheMapWithoutSkills)
{
    ASSERT_NO_FATAL_FAILURE(start());
    const int lives = game->lives()->count();
    ASSERT_GT(lives, 1);
    ASSERT_NO_FATAL_FAILURE(answer_menu(lx::GameMenuRestart));
    EXPECT_EQ(game->lives()->count(), lives - 1);
    auto* map = dynamic_cast<lx::GlobalMapScreen*>(top());
    ASSERT_NE(map, nullptr);
    EXPECT_EQ(screen->child_screen(), map);
    EXPECT_EQ(map->skill_choice(), nullptr);
    EXPECT_EQ(screen->menu_result(), 0);
}

TEST_F(GameScreenTest, WithoutTheMapSwitchARestartShowsNoMap)
{
    sandbox->set_switch("show_global_map_screen", "false");
    ASSERT_NO_FATAL_FAILURE(start());
    ASSERT_NO_FATAL_FAILURE(answer_menu(lx::GameMenuRestart));
    EXPECT_EQ(top(), screen);
    EXPECT_EQ(screen->child_screen(), nullptr);
}

TEST_F(GameScreenTest, TheMenusAnswersOpenOptionsHowToAndExitToTheMainMenu)
{
    ASSERT_NO_FATAL_FAILURE(start());
    ASSERT_NO_FATAL_FAILURE(answer_menu(lx::GameMenuOptions));
    EXPECT_NE(dynamic_cast<lx::OptionsScreen*>(top()), nullptr);
    screens().pop_screen();
    harness->step(2);
    EXPECT_EQ(top(), screen);
    EXPECT_EQ(screen->child_screen(), nullptr);

    ASSERT_NO_FATAL_FAILURE(answer_menu(lx::GameMenuHowTo));
    EXPECT_NE(dynamic_cast<lx::HowToScreen*>(top()), nullptr);
    screens().pop_screen();
    harness->step(2);

    screen->show_user_info();
    harness->step(2);
    EXPECT_NE(dynamic_cast<lx::UserInfoScreen*>(top()), nullptr);
    screens().pop_screen();
    harness->step(2);

    EXPECT_EQ(user->bonus_desc.chameleon(), &screen->chameleon());
    ASSERT_NO_FATAL_FAILURE(answer_menu(lx::GameMenuExit));
    EXPECT_EQ(top(), menu);
    // The menu deleted the game screen: the player keeps no mascot of it.
    EXPECT_EQ(menu->child(), nullptr);
    EXPECT_EQ(user->bonus_desc.chameleon(), nullptr);
}

TEST_F(GameScreenTest, ASavedSnowfallResumesAndNoneStartsFromNothing)
{
    ASSERT_NO_FATAL_FAILURE(start(false, 3.2f));
    EXPECT_TRUE(screen->snowfall().is_active());
    EXPECT_NEAR(screen->snowfall().remaining(), 3.2f, 0.1f);
    user.reset();
    harness.reset();

    sandbox = std::make_unique<GameSandbox>(gametest::packed_game_folder());
    sandbox->set_switch("show_load_progress", "false");
    ASSERT_NO_FATAL_FAILURE(start(false, 0.0f));
    EXPECT_FALSE(screen->snowfall().is_active());
}

// The level clock run down on the game screen without drawing, the player idle: the mascot
// warns at 60 and at 20 seconds left; busy then, it warns when it is free again, the
// threshold moving 5 seconds at a time.
TEST_F(GameScreenTest, TheMascotWarnsOfLowTimeAtSixtyAndTwentySecondsLeft)
{
    ASSERT_NO_FATAL_FAILURE(start());
    if (lx::App* app = lx::App::instance())
        app->set_paused(false);
    std::set<std::string> warnings;
    for (int p = 1; p <= 9; ++p) {
        const std::string key = "root/chameleon_phrase/low_time/@p" + std::to_string(p);
        if (!quarn::tinbox::Skin::instance()->has_text(key))
            break;
        quarn::TextArguments arguments;
        arguments.add("%name%", "Ivy");
        warnings.insert(quarn::tinbox::Skin::instance()->text_with_args(key, arguments));
    }
    ASSERT_FALSE(warnings.empty());
    auto* clock = dynamic_cast<lx::SimpleLevelTime*>(game->level_time());
    ASSERT_NE(clock, nullptr);
    const float step = screen->step_seconds();
    // The seconds left whenever a warning starts.
    std::vector<float> warned;
    bool was_warning = false;
    const auto run_to = [&](float left) {
        for (int i = 0; i < 20000 && clock->remaining() > left; ++i) {
            screens().update();
            const auto& phrase = screen->chameleon().current_phrase();
            const bool warning = phrase && warnings.count(phrase->text->text()) > 0;
            if (warning && !was_warning)
                warned.push_back(clock->remaining());
            was_warning = warning;
        }
    };
    run_to(25.0f);
    ASSERT_EQ(warned.size(), 1u) << ::testing::PrintToString(warned);
    EXPECT_LE(warned[0], 60.0f);
    EXPECT_GT(warned[0], 60.0f - 3 * step);

    // A click on the mascot keeps it talking for 5 seconds, over the 20 seconds mark: the
    // warning waits for 15 seconds left.
    run_to(22.0f);
    const Zesty::Point mascot = quarn::tinbox::Skin::instance()->position("root/chameleon_click_phrase");
    // (A click while the window has not had the focus only gives it the focus.)
    for (int attempt = 0; attempt < 2 && !screen->chameleon().is_talking(); ++attempt) {
        harness->click(mascot.mX + 50, mascot.mY + 60);
        harness->step();
    }
    ASSERT_TRUE(screen->chameleon().is_talking());
    ASSERT_GT(clock->remaining(), 20.0f);
    run_to(5.0f);
    ASSERT_EQ(warned.size(), 2u) << ::testing::PrintToString(warned);
    EXPECT_LE(warned[1], 15.0f);
    EXPECT_GT(warned[1], 15.0f - 3 * step);
    EXPECT_FALSE(clock->is_over());
}

TEST_F(GameScreenTest, ARestartedLevelStartsTheTutorialOver)
{
    ASSERT_NO_FATAL_FAILURE(start(true));
    lx::TutorialScript* script = screen->tutorial_script();
    ASSERT_NE(script, nullptr);
    for (int i = 0; i < 400 && script->step() == 0; ++i)
        harness->step();
    ASSERT_GT(script->step(), 0);
    game->restart_level();
    harness->step();
    EXPECT_EQ(script->step(), 0);
    const auto word = script->first_word();
    ASSERT_FALSE(word.empty());
    EXPECT_TRUE(board().input_enabled());
}

TEST_F(GameScreenTest, TheClockRunningOutWhileTheTutorialWaitsForAWordFailsTheLevelAndTheTutorialWaits)
{
    ASSERT_NO_FATAL_FAILURE(start(true));
    lx::TutorialScript* script = screen->tutorial_script();
    ASSERT_NE(script, nullptr);
    // Step 2 waits for the first prepared word.
    for (int i = 0; i < 400 && script->step() < 2; ++i)
        harness->step();
    ASSERT_EQ(script->step(), 2);
    lx::LevelTime& clock = *game->level_time();
    clock.update(clock.limit() - clock.elapsed() - 0.1f);
    ASSERT_FALSE(clock.is_over());
    lx::LevelFailedScreen* failed = nullptr;
    for (int i = 0; i < 20 && !failed; ++i) {
        harness->step();
        failed = dynamic_cast<lx::LevelFailedScreen*>(top());
    }
    ASSERT_NE(failed, nullptr);
    EXPECT_TRUE(board().lines().empty()) << "the failed level's board is cleared";
    // The tutorial goes on stepping beneath the level-failed screen, on a board without its
    // cells.
    harness->step(20);
    EXPECT_EQ(top(), failed);
    EXPECT_EQ(script->step(), 2);
    EXPECT_EQ(game->lives()->count(), 2);

    // A key closes the screen; the restarted level brings the words back and the tutorial
    // starts over on them.
    harness->press_key(0x20);
    harness->step(3);
    EXPECT_NE(dynamic_cast<lx::GlobalMapScreen*>(top()), nullptr);
    EXPECT_FALSE(board().lines().empty());
    EXPECT_EQ(script->step(), 0);
}

TEST_F(GameScreenTest, LeavingThroughTheMenuWhileTheLevelClosesKeepsTheCloseBoxAndAPlayableSavedGame)
{
    sandbox->set_switch("show_global_map_screen", "false");
    ASSERT_NO_FATAL_FAILURE(start());
    lx::LevelProgress& progress = *game->level_progress();
    for (int i = progress.rows_needed(); i > 0; --i)
        game->events()->on_new_row();
    for (int i = 0; i < 400 && !progress.closing(); ++i)
        harness->step();
    ASSERT_TRUE(progress.closing()) << "the bar never began to close the level";
    harness->step(5);
    EXPECT_FALSE(game->can_close());

    // The player leaves while the mask travels; the level is won, so the menu offers no
    // restart (which the level's end would follow with the next level all the same).
    screen->open_menu();
    harness->step(2);
    auto* game_menu = dynamic_cast<lx::GameMenuScreen*>(top());
    ASSERT_NE(game_menu, nullptr);
    EXPECT_FALSE(game_menu->restart_button().is_enabled());
    screen->on_menu_result(lx::GameMenuExit);
    harness->step(3);
    ASSERT_EQ(top(), menu);
    EXPECT_TRUE(game->can_close()) << "nothing plays the game's end at the main menu";
    lx::App& app = harness->app();
    harness->request_close();
    harness->step(2);
    EXPECT_FALSE(app.is_close_deferred());
    EXPECT_TRUE(app.is_exit_dialog_shown()) << "the close box does nothing at the main menu";
    ASSERT_EQ(top(), app.exit_screen());
    app.on_exit_answer(false);
    harness->step(2);
    EXPECT_EQ(top(), menu);

    // Saved in that state, the game reads back with the level closing and plays on.
    lx::UserManager& manager = *lx::app_user_manager();
    manager.save();
    lx::UserList list(lx::profiles_dir());
    lx::LoadedUser loaded = list.load_user("Ivy");
    ASSERT_EQ(loaded.outcome, lx::UserLoadOutcome::loaded) << loaded.reason;
    ASSERT_NE(loaded.user->game, nullptr);
    lx::Game& resumed = *loaded.user->game;
    EXPECT_TRUE(resumed.level_progress()->is_target_shown());
    EXPECT_TRUE(resumed.level_progress()->closing());
    EXPECT_TRUE(resumed.can_close());
    user->game = loaded.user->game;
    game = &resumed;
    menu->start_game();
    harness->step(2);
    screen = dynamic_cast<lx::GameScreen*>(top());
    ASSERT_NE(screen, nullptr);
    lx::SkillUpScreen* result = nullptr;
    for (int i = 0; i < 600 && !result; ++i) {
        harness->step();
        result = dynamic_cast<lx::SkillUpScreen*>(top());
    }
    ASSERT_NE(result, nullptr) << "the resumed game never finished its level";
    harness->press_key(13);
    harness->step(3);
    EXPECT_EQ(top(), screen);
    EXPECT_EQ(resumed.game_stat()->level_number(), 2);
    EXPECT_EQ(resumed.lives()->count(), 3);
    const float elapsed = resumed.level_time()->elapsed();
    harness->step(10);
    EXPECT_GT(resumed.level_time()->elapsed(), elapsed) << "level 2 plays";
}

// The level table is read once per process: the game is asked for in a process of its
// own, before anything there has read it.
TEST_F(GameScreenTest, ANewGameWhoseFirstLevelCannotBePlayedIsToldAndCostsNothing)
{
    const std::string levels_file = sandbox->file("levels_without_time.xml");
    testsupport::write_file(levels_file, R"(<levels_file><lives count="3" inc_points="2000"/><levels>
<level need_rows="2"><board position="130;40" width="552"/><lines><line1 length="6" speed="10"/></lines></level>
</levels></levels_file>)");
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            harness = std::make_unique<GameHarness>(*sandbox, lx::installed_game_seams());
            menu = dynamic_cast<lx::MainMenuScreen*>(lx::main_menu_screen());
            user = lx::app_user_manager()->user_list()->create("Ivy");
            user->tutorial_done = true;
            lx::app_user_manager()->set(user);
            harness->step(2);
            Zesty::PakInterfaceBase* saved_pak = Zesty::GetPakInterface();
            gametest::LevelsFileOverride pak(saved_pak, levels_file);
            Zesty::SetPakInterface(&pak);
            const quarn::tinbox::Control& button = menu->game_button();
            const Zesty::Point at = button.absolute_position();
            harness->click(at.mX + button.size().mX / 2, at.mY + button.size().mY / 2);
            harness->step(3);
            Zesty::SetPakInterface(saved_pak);
            bool told = false;
            for (const std::string& message : harness->messages())
                told = told || message.find("Can't load level") != std::string::npos;
            const bool ok = told && top() == menu && user->game == nullptr;
            if (!ok)
                std::fprintf(stderr, "told %d, menu on top %d, game %p\n", told, top() == menu,
                             static_cast<void*>(user->game.get()));
            std::fflush(nullptr);
            std::_Exit(ok ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

} // namespace
