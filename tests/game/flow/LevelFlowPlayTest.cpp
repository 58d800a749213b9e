// The level flow played end to end through the real program off screen: the packed game
// folder in a sandbox, a profile made through the program's own profile manager holding a
// new game, and a driver screen in place of the main menu that plays the profile's game
// step by step as the game screen does. A level reached to its target shows the level
// result and goes on to the next level, saving the profile; a time-out shows the
// level-failed screen and restarts with a life fewer; the last life ends in the
// high-score table, which closes the game's screen; a second run reads the profile back
// and plays on. The score tables and the profiles live in the sandbox's profiles folder,
// fixed for the process at its first use: every test here runs in a process of its own,
// as ctest runs them. Writes first_look/flow_level_result.png, flow_level_failed.png and
// flow_high_scores.png.
#include "engine/graphics/Graphics.h"
#include "game/app/App.h"
#include "game/app/AppSeams.h"
#include "game/app/Paths.h"
#include "game/board/BoardCells.h"
#include "game/board/GameBoard.h"
#include "game/core/EventsManager.h"
#include "game/core/GameStat.h"
#include "game/core/LevelProgress.h"
#include "game/core/LevelTime.h"
#include "game/core/Lives.h"
#include "game/flow/LevelEndModes.h"
#include "game/flow/LevelFailedScreen.h"
#include "game/play/SimpleGame.h"
#include "game/profiles/User.h"
#include "game/records/HighScores.h"
#include "game/records/LevelRecords.h"
#include "game/screens/HighScoresScreen.h"
#include "game/screens/Screen.h"
#include "game/screens/SkillUpScreen.h"
#include "game/words/LevelData.h"
#include "platform/system/crt_random.h"
#include "support/GameHarness.h"
#include "support/ScreenPlay.h"
#include "support/TestSupport.h"
#include "tinbox/gui/ScreenControl.h"
#include "tinbox/gui/ScreenSystem.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

namespace {

namespace lx = quarn::lexorb;

using testsupport::vk_return;
using testsupport::vk_space;
constexpr std::uint32_t background = 0xFF1E3A2F;
const char* const player = "Ada";

// Stands for the game screen: plays the active profile's game, taken at the first step
// that finds one and kept after the profile lets go of it, with the step's seconds;
// draws a plain background, the level progress and the board.
class DriverScreen : public lx::Screen {
public:
    DriverScreen() : Screen("root/level_flow_test")
    {
        control().set_position({0, 0});
        control().set_size({800, 600});
    }
    void on_calculate() override
    {
        if (!game_) {
            lx::UserManager* profiles = lx::app_user_manager();
            if (const std::shared_ptr<lx::User> user = profiles ? profiles->current_user() : nullptr)
                game_ = std::dynamic_pointer_cast<lx::SimpleGame>(user->game);
        }
        if (!game_)
            return;
        const float seconds = static_cast<float>(lx::App::instance()->step_period_ms()) * 0.001f;
        game_->level_progress()->update(seconds);
        game_->update(seconds);
        ++steps_;
    }
    void on_draw(Zesty::Graphics* graphics) override
    {
        graphics->SetColor(Zesty::Color(background));
        graphics->FillRect(0, 0, 800, 600);
        if (!game_)
            return;
        game_->level_progress()->draw(*graphics);
        game_->board()->cell_view()->draw(*graphics);
        game_->level_progress()->draw_top(*graphics);
    }

    const std::shared_ptr<lx::SimpleGame>& game() const { return game_; }
    int steps() const { return steps_; }

private:
    std::shared_ptr<lx::SimpleGame> game_;
    int steps_ = 0;
};

class LevelFlowPlay : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (gametest::packed_game_folder().empty())
            GTEST_SKIP() << "this build assembles no packed game folder";
        // Taken before the harness points the data home into its sandbox.
        first_look = testsupport::first_look_folder();
        sandbox = std::make_unique<gametest::GameSandbox>(gametest::packed_game_folder());
        // The program's start goes straight to the main menu.
        sandbox->set_switch("show_load_progress", "false");
        ASSERT_NO_FATAL_FAILURE(start());
    }
    void TearDown() override
    {
        end_run();
        // Saved while the sandbox still exists.
        lx::HighScores::reset_instance();
        lx::LevelRecords::reset_instance();
        sandbox.reset();
    }

    // The program on the sandbox with the driver as its main menu.
    void start()
    {
        lx::GameSeams seams = lx::installed_game_seams();
        seams.create_main_menu_screen = [this]() -> std::unique_ptr<quarn::screens::Screen> {
            // The engine has seeded the program's generator from the clock by now; the
            // boards repeat from run to run.
            platform::crt_srand(20261214);
            std::srand(20261214);
            auto made = std::make_unique<DriverScreen>();
            driver = made.get();
            return made;
        };
        harness = std::make_unique<gametest::GameHarness>(*sandbox, seams);
        ASSERT_EQ(harness->start_code(), 0) << ::testing::PrintToString(harness->messages());
        ASSERT_NE(driver, nullptr);
        harness->step(2);
        ASSERT_EQ(top(), driver);
    }
    // What the program does after its main loop; the main menu holder drops the driver.
    int end_run()
    {
        const int code = harness ? harness->finish() : -1;
        harness.reset();
        driver = nullptr;
        return code;
    }

    lx::UserManager& profiles()
    {
        lx::UserManager* manager = lx::app_user_manager();
        EXPECT_NE(manager, nullptr);
        return *manager;
    }
    // A new profile through the profile manager, done with the tutorial, holding a new
    // game, made the active one.
    std::shared_ptr<lx::User> log_in(const std::string& name)
    {
        std::shared_ptr<lx::User> user = profiles().user_list()->create(name);
        user->tutorial_done = true;
        user->game = lx::SimpleGame::create();
        profiles().set(user);
        return user;
    }
    // The driver's game, once it has taken one.
    lx::SimpleGame& game()
    {
        if (!driver->game())
            harness->step();
        EXPECT_NE(driver->game(), nullptr);
        return *driver->game();
    }
    std::string profile_file(const std::string& name)
    {
        const lx::UserList& list = *profiles().user_list();
        for (const auto& [entry_name, file] : list.entries())
            if (entry_name == name)
                return list.path_of(file);
        ADD_FAILURE() << "no profile entry for " << name;
        return {};
    }
    // The profile as its file holds it now, read by a list of its own.
    std::shared_ptr<lx::User> read_back(const std::string& name)
    {
        lx::UserList list(lx::profiles_dir());
        lx::LoadedUser loaded = list.load_user(name);
        EXPECT_EQ(loaded.outcome, lx::UserLoadOutcome::loaded) << loaded.reason;
        return loaded.user;
    }

    quarn::tinbox::ScreenSystem& screens() { return harness->app().screens(); }
    quarn::screens::Screen* top() { return screens().top_screen(); }
    template <class Shown>
    Shown* top_as()
    {
        return dynamic_cast<Shown*>(top());
    }
    // Steps, letting the test watch after each, until the test holds or the steps run out.
    bool step_until(const std::function<bool()>& done, int limit = 1500,
                    const std::function<void()>& watch = [] {})
    {
        for (int i = 0; i < limit && !harness->has_ended(); ++i) {
            if (done())
                return true;
            harness->step();
            watch();
        }
        return done();
    }
    // The colour of the last frame's pixel.
    std::uint32_t rgb_at(int x, int y) const { return gametest::frame_pixel(harness->frame(), x, y) & 0xFFFFFF; }
    void save_first_look(const std::string& name)
    {
        std::filesystem::create_directories(first_look);
        std::string error;
        EXPECT_TRUE(harness->save_frame_png(first_look + "/" + name, &error)) << error;
    }

    // The level's rows arrive through the game's new-row event; the bar rises to the
    // target, the game stands still while the mask closes the level, and the level
    // result comes up.
    lx::SkillUpScreen* reach_target()
    {
        lx::SimpleGame& playing = game();
        const int needed = playing.level_progress()->rows_needed();
        for (int i = 0; i < needed; ++i)
            playing.events()->on_new_row();
        EXPECT_EQ(playing.level_progress()->rows_done(), needed);
        bool held_back = false;
        bool stood_still = true;
        float elapsed = -1.0f;
        const bool shown = step_until([&] { return top_as<lx::SkillUpScreen>() != nullptr; }, 1500, [&] {
            if (playing.level_progress()->is_target_shown()) {
                held_back = held_back || !playing.can_close();
                if (elapsed >= 0.0f && playing.level_time()->elapsed() != elapsed)
                    stood_still = false;
                elapsed = playing.level_time()->elapsed();
            }
        });
        EXPECT_TRUE(shown) << "the level result never came up";
        EXPECT_TRUE(held_back) << "the game could be closed while the bar closed the level";
        EXPECT_TRUE(stood_still) << "the clock ran while the bar closed the level";
        EXPECT_TRUE(playing.can_close());
        return top_as<lx::SkillUpScreen>();
    }
    // Enter closes the level result; the next step goes to the next level.
    void close_result()
    {
        harness->press_key(vk_return);
        harness->step();
        EXPECT_EQ(top(), driver);
        EXPECT_EQ(game().current_mode(), nullptr);
    }
    // The level clock runs out within the driver's next steps; the level-failed screen
    // comes up over the driver.
    lx::LevelFailedScreen* time_out()
    {
        lx::SimpleGame& playing = game();
        lx::LevelTime& clock = *playing.level_time();
        clock.update(clock.limit() - clock.elapsed() - 0.2f);
        EXPECT_FALSE(clock.is_over());
        const bool shown = step_until([&] { return top_as<lx::LevelFailedScreen>() != nullptr; }, 100);
        EXPECT_TRUE(shown) << "the level-failed screen never came up";
        return top_as<lx::LevelFailedScreen>();
    }
    // A key closes the level-failed screen; the next step restarts the level.
    void close_failed()
    {
        harness->press_key(vk_space);
        harness->step();
        EXPECT_EQ(top(), driver);
    }

    std::string first_look;
    std::unique_ptr<gametest::GameSandbox> sandbox;
    // Owned by the program's main-menu holder.
    DriverScreen* driver = nullptr;
    std::unique_ptr<gametest::GameHarness> harness;
};

TEST_F(LevelFlowPlay, ALevelReachedToItsTargetShowsTheResultAndGoesOnToTheNextLevelSavingTheProfile)
{
    const auto user = log_in(player);
    lx::SimpleGame& playing = game();
    EXPECT_EQ(user->game.get(), &playing);
    harness->step(30);
    EXPECT_GT(playing.level_time()->elapsed(), 0.5f);
    const std::uint32_t corner = rgb_at(790, 590);
    const std::string file = profile_file(player);
    EXPECT_EQ(std::filesystem::path(file).filename(), "0.dat");
    {
        // The file written as the player was made holds no game before the first save point.
        const std::shared_ptr<lx::User> made = read_back(player);
        ASSERT_NE(made, nullptr);
        EXPECT_EQ(made->game, nullptr);
    }

    // Points as words would have paid them, short of an extra life.
    playing.game_stat()->add_points(350);
    lx::SkillUpScreen* result = reach_target();
    ASSERT_NE(result, nullptr);
    EXPECT_FALSE(result->is_choice());
    EXPECT_TRUE(result->is_modal());
    EXPECT_TRUE(playing.board()->cells().empty()) << "the level result clears the board";
    EXPECT_EQ(playing.level_progress()->rows_done(), 0);
    // The level total with its time bonus is the first record of the level, in the
    // profiles folder's file.
    const lx::GameStat& stat = *playing.game_stat();
    EXPECT_EQ(stat.level_points(), 350);
    const float limit = playing.level_time()->limit();
    const int bonus = static_cast<int>(350.0f * ((limit - playing.level_time()->elapsed()) / limit) + 0.5f);
    EXPECT_EQ(stat.time_bonus(), bonus);
    EXPECT_GT(stat.time_bonus(), 300);
    const int level_total = stat.level_points() + stat.time_bonus();
    EXPECT_EQ(stat.total(), level_total);
    EXPECT_EQ(user->records.game_record, level_total) << "the profile's best game total follows the game";
    EXPECT_EQ(std::filesystem::path(lx::level_records_file_path()).filename(), "level_records.dat");
    {
        const lx::LevelRecords reread(lx::level_records_file_path());
        ASSERT_EQ(reread.records().count("level_1"), 1u);
        EXPECT_EQ(reread.records().at("level_1").name, player);
        EXPECT_EQ(reread.records().at("level_1").points, level_total);
        EXPECT_FLOAT_EQ(reread.records().at("level_1").seconds, playing.level_time()->elapsed());
    }
    harness->step(3);
    save_first_look("flow_level_result.png");
    // The summary darkens the driver beneath it.
    EXPECT_LT(gametest::green(rgb_at(790, 590)), gametest::green(corner));
    EXPECT_EQ(playing.game_stat()->level_number(), 1) << "the result waits for its answer";

    ASSERT_NO_FATAL_FAILURE(close_result());
    EXPECT_EQ(playing.game_stat()->level_number(), 2);
    EXPECT_EQ(playing.game_stat()->level_name(), "level_2");
    EXPECT_EQ(playing.level_data()->number(), 2);
    const lx::XmlParseLevelData second(2);
    EXPECT_EQ(playing.level_progress()->rows_needed(), second.need_rows());
    EXPECT_FLOAT_EQ(playing.level_time()->limit(), second.time());
    EXPECT_FALSE(playing.board()->cells().empty()) << "the next level builds its board";
    EXPECT_EQ(playing.lives()->count(), 3);

    // The next level wrote the profile with the game in its new state.
    ASSERT_TRUE(std::filesystem::exists(file));
    const std::shared_ptr<lx::User> saved = read_back(player);
    ASSERT_NE(saved, nullptr);
    ASSERT_NE(saved->game, nullptr);
    EXPECT_EQ(saved->game->game_stat()->level_number(), 2);
    EXPECT_EQ(saved->game->level_data()->number(), 2);
    EXPECT_EQ(saved->game->game_stat()->total(), playing.game_stat()->total());

    // Play goes on at level 2.
    const float elapsed = playing.level_time()->elapsed();
    harness->step(10);
    EXPECT_GT(playing.level_time()->elapsed(), elapsed);
}

TEST_F(LevelFlowPlay, ATargetReachedInTheLastMomentCostsNoLife)
{
    log_in(player);
    lx::SimpleGame& playing = game();
    const int needed = playing.level_progress()->rows_needed();
    for (int i = 0; i < needed; ++i)
        playing.events()->on_new_row();
    ASSERT_TRUE(step_until([&] { return playing.level_progress()->is_target_shown(); }, 600));
    // The last row came in with less than a step of the level's time left; the clock
    // stands still while the bar closes the level.
    lx::LevelTime& clock = *playing.level_time();
    clock.update(clock.limit() - clock.elapsed() - 0.01f);
    ASSERT_FALSE(clock.is_over());
    ASSERT_TRUE(step_until([&] { return top_as<lx::SkillUpScreen>() != nullptr; }, 600));
    EXPECT_EQ(playing.lives()->count(), 3);
    EXPECT_EQ(playing.queued_modes(), 0u) << "nothing waits behind the level result";

    ASSERT_NO_FATAL_FAILURE(close_result());
    harness->step(3);
    EXPECT_EQ(top(), driver);
    EXPECT_EQ(playing.game_stat()->level_number(), 2);
    EXPECT_EQ(playing.lives()->count(), 3);
    EXPECT_EQ(playing.current_mode(), nullptr);
}

TEST_F(LevelFlowPlay, TheClockRunningOutWhileTheBarClimbsToTheTargetFailsNothing)
{
    log_in(player);
    lx::SimpleGame& playing = game();
    // The last row comes in with half a second left; the bar climbs a row a second.
    lx::LevelTime& clock = *playing.level_time();
    clock.update(clock.limit() - clock.elapsed() - 0.5f);
    const int needed = playing.level_progress()->rows_needed();
    ASSERT_GE(needed, 1);
    for (int i = 0; i < needed; ++i)
        playing.events()->on_new_row();
    bool failed_shown = false;
    ASSERT_TRUE(step_until([&] { return top_as<lx::SkillUpScreen>() != nullptr; }, 600, [&] {
        failed_shown = failed_shown || top_as<lx::LevelFailedScreen>() != nullptr;
    }));
    EXPECT_TRUE(clock.is_over()) << "the clock ran out during the climb";
    EXPECT_FALSE(failed_shown);
    EXPECT_EQ(playing.lives()->count(), 3);
    EXPECT_EQ(playing.queued_modes(), 0u) << "nothing waits behind the level result";

    ASSERT_NO_FATAL_FAILURE(close_result());
    EXPECT_FALSE(step_until([&] { return top_as<lx::LevelFailedScreen>() != nullptr; }, 30));
    EXPECT_EQ(top(), driver);
    EXPECT_EQ(playing.game_stat()->level_number(), 2) << "the level is won once, and not restarted";
    EXPECT_EQ(playing.lives()->count(), 3);
    EXPECT_FALSE(clock.is_over());
}

TEST_F(LevelFlowPlay, ATimeOutShowsTheLevelFailedScreenAndAKeyRestartsTheLevelWithALifeFewer)
{
    const auto user = log_in(player);
    lx::SimpleGame& playing = game();
    harness->step(10);
    playing.events()->on_new_row();
    harness->step(40);
    ASSERT_EQ(playing.lives()->count(), 3);
    const std::uint32_t corner = rgb_at(790, 590);

    lx::LevelFailedScreen* failed = time_out();
    ASSERT_NE(failed, nullptr);
    EXPECT_TRUE(failed->is_modal());
    EXPECT_EQ(playing.lives()->count(), 2);
    EXPECT_TRUE(playing.board()->cells().empty()) << "the level-failed mode clears the board";
    // The screen stays up while nobody answers: the game does not tick.
    const float elapsed = playing.level_time()->elapsed();
    harness->step(20);
    EXPECT_EQ(top(), failed);
    EXPECT_FLOAT_EQ(playing.level_time()->elapsed(), elapsed);
    save_first_look("flow_level_failed.png");
    // The sign leaves the driver around it as it was: no fade.
    EXPECT_EQ(rgb_at(790, 590), corner);
    EXPECT_NE(rgb_at(406, 250), corner);

    ASSERT_NO_FATAL_FAILURE(close_failed());
    EXPECT_EQ(playing.current_mode(), nullptr);
    EXPECT_EQ(playing.lives()->count(), 2);
    EXPECT_EQ(playing.game_stat()->level_number(), 1);
    EXPECT_EQ(playing.level_data()->number(), 1);
    EXPECT_LT(playing.level_time()->elapsed(), 0.1f);
    EXPECT_FALSE(playing.level_time()->is_over());
    EXPECT_EQ(playing.level_progress()->rows_done(), 0);
    EXPECT_FALSE(playing.board()->cells().empty()) << "the restart rebuilds the board";
    EXPECT_FALSE(playing.is_game_over());
    EXPECT_EQ(user->game.get(), &playing);
    // The restarted level plays.
    harness->step(10);
    EXPECT_GT(playing.level_time()->elapsed(), 0.2f);
}

TEST_F(LevelFlowPlay, TheLastLifeEndsInTheHighScoresWhichCloseTheGamesScreen)
{
    const auto user = log_in(player);
    game();
    // Let go before the program ends, as the game's screen does.
    std::shared_ptr<lx::SimpleGame> playing = driver->game();
    ASSERT_NE(playing, nullptr);
    for (const int left : {2, 1, 0}) {
        SCOPED_TRACE(::testing::Message() << left << " lives left");
        // Enough points for the table of a fresh installation, short of an extra life.
        if (left == 0)
            playing->game_stat()->add_points(1200);
        ASSERT_NE(time_out(), nullptr);
        EXPECT_EQ(playing->lives()->count(), left);
        EXPECT_FALSE(playing->is_game_over());
        ASSERT_NO_FATAL_FAILURE(close_failed());
        if (left > 0) {
            EXPECT_EQ(user->game, playing);
            EXPECT_FALSE(playing->level_time()->is_over());
        }
    }
    // The restart without lives ended the game: the profile let go of it, and the next
    // step enters the score.
    EXPECT_TRUE(playing->is_game_over());
    EXPECT_EQ(user->game, nullptr);
    EXPECT_EQ(playing->lives()->count(), 0);
    const int total = playing->game_stat()->total();
    EXPECT_GE(total, 1200);

    ASSERT_TRUE(step_until([&] { return top_as<lx::HighScoresScreen>() != nullptr; }, 10));
    const lx::HighScores& table = lx::HighScores::instance();
    const auto is_player = [](const lx::HighScoreEntry& e) { return e.name == player; };
    ASSERT_EQ(std::count_if(table.entries().begin(), table.entries().end(), is_player), 1);
    const auto entry = std::find_if(table.entries().begin(), table.entries().end(), is_player);
    EXPECT_EQ(entry->points, total);
    EXPECT_FALSE(entry->in_progress);
    const int place = static_cast<int>(entry - table.entries().begin());
    EXPECT_FALSE(playing->is_game_over());
    {
        const lx::HighScores reread(lx::high_scores_file_path(), "");
        ASSERT_EQ(reread.entries().size(), table.entries().size());
        EXPECT_EQ(reread.entries()[static_cast<std::size_t>(place)], *entry);
    }
    auto* scores = top_as<lx::HighScoresScreen>();
    EXPECT_TRUE(scores->is_modal());
    EXPECT_EQ(scores->highlighted(), place);
    EXPECT_EQ(scores->table().entries(), table.entries());
    auto* mode = dynamic_cast<lx::GameCompleteInactiveMode*>(playing->current_mode());
    ASSERT_NE(mode, nullptr);
    EXPECT_EQ(mode->place(), place);
    EXPECT_EQ(mode->points(), total);
    harness->step(3);
    EXPECT_EQ(top(), scores);
    save_first_look("flow_high_scores.png");

    // Enter closes the table; the mode's end pops the game's screen. Nothing is under the
    // driver here, so with the game's screen gone the program has nothing left to show
    // and its main loop ends.
    harness->press_key(vk_return);
    ASSERT_TRUE(step_until([&] { return harness->has_ended(); }, 5));
    EXPECT_EQ(playing->current_mode(), nullptr);
    EXPECT_FALSE(screens().contains(driver));
    EXPECT_EQ(lx::HighScores::instance().entries(), table.entries()) << "the score went in once";
    playing.reset();
    EXPECT_EQ(end_run(), 0);

    // The profile was saved at the end without a game; the next run finds it so.
    ASSERT_NO_FATAL_FAILURE(start());
    const std::shared_ptr<lx::User> saved = read_back(player);
    ASSERT_NE(saved, nullptr);
    EXPECT_EQ(saved->game, nullptr);
    EXPECT_TRUE(saved->tutorial_done);
}

TEST_F(LevelFlowPlay, ASecondRunReadsTheProfileBackAndPlaysOn)
{
    int total = 0;
    float played = 0.0f;
    {
        log_in(player);
        ASSERT_NE(reach_target(), nullptr);
        ASSERT_NO_FATAL_FAILURE(close_result());
        ASSERT_EQ(game().game_stat()->level_number(), 2);
        harness->step(20);
        total = game().game_stat()->total();
        played = game().level_time()->elapsed();
        ASSERT_GT(played, 0.5f);
        // The close box ends the program normally; the profile is saved at the end.
        harness->request_close();
        ASSERT_TRUE(step_until([&] { return harness->has_ended(); }, 10));
        EXPECT_EQ(end_run(), 0);
    }

    ASSERT_NO_FATAL_FAILURE(start());
    lx::UserManager& manager = profiles();
    EXPECT_EQ(manager.current_user(), nullptr);
    EXPECT_EQ(manager.user_list()->names().count(player), 1u);
    EXPECT_EQ(manager.user_list()->current_name(), player);
    lx::LoadedUser loaded = manager.user_list()->load_user(player);
    ASSERT_EQ(loaded.outcome, lx::UserLoadOutcome::loaded) << loaded.reason;
    ASSERT_NE(loaded.user, nullptr);
    ASSERT_NE(loaded.user->game, nullptr);
    EXPECT_TRUE(loaded.user->tutorial_done);
    auto* resumed = dynamic_cast<lx::SimpleGame*>(loaded.user->game.get());
    ASSERT_NE(resumed, nullptr);
    EXPECT_EQ(resumed->game_stat()->level_number(), 2);
    EXPECT_EQ(resumed->level_data()->number(), 2);
    EXPECT_EQ(resumed->game_stat()->total(), total);
    EXPECT_EQ(resumed->lives()->count(), 3);
    // Saved at the exit, not only when level 2 began.
    EXPECT_GE(resumed->level_time()->elapsed(), played);
    manager.set(loaded.user);
    const float resumed_at = resumed->level_time()->elapsed();

    harness->step(10);
    ASSERT_EQ(driver->game().get(), resumed);
    EXPECT_GT(driver->steps(), 5);
    EXPECT_GT(resumed->level_time()->elapsed(), resumed_at + 0.2f);
    EXPECT_FALSE(resumed->board()->cells().empty());

    lx::SkillUpScreen* result = reach_target();
    ASSERT_NE(result, nullptr);
    ASSERT_NO_FATAL_FAILURE(close_result());
    EXPECT_EQ(resumed->game_stat()->level_number(), 3);
    EXPECT_EQ(resumed->level_data()->number(), 3);
    EXPECT_EQ(resumed->game_stat()->level_name(), "level_3");
    const lx::LevelRecords reread(lx::level_records_file_path());
    EXPECT_EQ(reread.records().count("level_1"), 1u);
    ASSERT_EQ(reread.records().count("level_2"), 1u);
    EXPECT_EQ(reread.records().at("level_2").name, player);
    const std::shared_ptr<lx::User> saved = read_back(player);
    ASSERT_NE(saved, nullptr);
    ASSERT_NE(saved->game, nullptr);
    EXPECT_EQ(saved->game->game_stat()->level_number(), 3);
}

} // namespace
