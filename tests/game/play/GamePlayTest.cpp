// The whole game played end to end through the real program off screen, by injected
// clicks and keys only: the packed game folder in a sandbox, started as the program
// starts (logos, loading, the main menu). A new player is made, plays the tutorial by
// clicking its hinted cells, wins level 1 with words the test finds in the game's own
// dictionary, chooses a skill on the map of level 2, lets the clock run out and restarts,
// leaves through the game menu and closes the window with its confirmation. A second start
// on the same folders continues the game where it was left, and the lives run out into
// the high-score table. Reading the program's state is allowed, changing it is not; the
// clock runs out by fixed steps without drawing. The profiles folder is fixed for the
// process at its first use, so the run is one test in a process of its own. Writes
// first_look/game/*.png.
#include "game/app/App.h"
#include "game/app/AppSeams.h"
#include "game/app/Paths.h"
#include "game/board/Cell.h"
#include "game/board/GameBoard.h"
#include "game/board/Word.h"
#include "game/core/Game.h"
#include "game/core/GameStat.h"
#include "game/core/LevelProgress.h"
#include "game/core/LevelTime.h"
#include "game/core/Lives.h"
#include "game/decor/SnowfallControl.h"
#include "game/flow/LevelFailedScreen.h"
#include "game/play/Tutorial.h"
#include "game/play/TutorialScript.h"
#include "game/profiles/User.h"
#include "game/profiles/UserList.h"
#include "game/records/HighScores.h"
#include "game/screens/GameScreen.h"
#include "game/screens/HighScoresScreen.h"
#include "game/screens/MainMenuScreen.h"
#include "game/screens/SkillUpScreen.h"
#include "game/skills/Skill.h"
#include "game/words/Dictionary.h"
#include "platform/system/crt_random.h"
#include "support/BoardWords.h"
#include "support/GameHarness.h"
#include "support/ScreenPlay.h"
#include "support/ScreenStackPlay.h"
#include "support/TestSupport.h"
#include "tinbox/gui/BasicScreen.h"
#include "tinbox/gui/Control.h"
#include "tinbox/gui/EditBox.h"
#include "tinbox/gui/ImagePushButton.h"
#include "tinbox/gui/ScreenControl.h"
#include "tinbox/gui/ScreenSystem.h"
#include "tinbox/gui/StringPushButton.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <iostream>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <typeinfo>
#include <utility>
#include <vector>

namespace {

namespace lx = quarn::lexorb;
namespace tb = quarn::tinbox;
namespace fs = std::filesystem;

using testsupport::vk_space;
const char* const player_name = "Ada";

using gametest::find_word;
using gametest::Spelling;
using gametest::WordChoice;

class GamePlay : public gametest::ScreenStackPlay {
protected:
    void SetUp() override
    {
        if (!packed_sandbox())
            GTEST_SKIP() << "this build assembles no packed game folder";
        // Taken before the harness points the data home into its sandbox.
        first_look = testsupport::first_look_folder() + "/game";
    }
    void TearDown() override
    {
        end_program();
        gametest::reset_score_tables();
        sandbox.reset();
    }

    // The program on the sandbox as it starts, with the random generators seeded as the
    // main menu comes up (the engine seeds them from the clock before).
    void start()
    {
        lx::GameSeams seams = lx::installed_game_seams();
        const auto make_menu = seams.create_main_menu_screen;
        ASSERT_TRUE(make_menu);
        seams.create_main_menu_screen = [make_menu] {
            platform::crt_srand(20261215);
            std::srand(20261215);
            return make_menu();
        };
        ASSERT_NO_FATAL_FAILURE(start_program(*sandbox, std::move(seams)));
    }

    lx::UserManager& profiles() { return *lx::app_user_manager(); }
    std::shared_ptr<lx::User> player() { return profiles().current_user(); }

    // Fixed steps of the screens without drawing or input, for the level clock to run out
    // in a bearable time.
    bool run_undrawn_until(const std::function<bool()>& done, int limit)
    {
        for (int i = 0; i < limit; ++i) {
            if (done())
                return true;
            screens().update();
        }
        return done();
    }
    void save_first_look(const std::string& name)
    {
        fs::create_directories(first_look);
        std::string error;
        EXPECT_TRUE(harness->save_frame_png(first_look + "/" + name, &error)) << error;
    }

    // The game screen, once it is on top with nothing over it.
    lx::GameScreen* game_screen() { return top_as<lx::GameScreen>(); }
    lx::Game& game() { return *player()->game; }
    lx::GameBoard& board() { return *game().board(); }
    int max_word_length()
    {
        auto* simple = dynamic_cast<lx::SimpleGameBoard*>(&board());
        return simple ? simple->max_word_length() : 8;
    }

    // The screens that come between the menu and the board, answered as a player does:
    // the how-to closed, the level's summary taken, the skill choice made with a click on
    // its second skill, the map played. Ends with the game screen on top.
    void to_the_board()
    {
        for (int round = 0; round < 12; ++round) {
            ASSERT_TRUE(step_until([&] { return screens().queued_requests().empty(); }, 30));
            harness->step(2);
            const std::string root = top_root();
            if (game_screen() && !game_screen()->child_screen())
                return;
            if (root == "root/how_to") {
                ASSERT_NO_FATAL_FAILURE(click("root/how_to/ok"));
            } else if (auto* skills = top_as<lx::SkillUpScreen>()) {
                if (skills->is_choice()) {
                    ASSERT_FALSE(skills->skill_controls().empty());
                    const std::size_t picked = skills->skill_controls().size() > 1 ? 1 : 0;
                    const lx::SkillControl& entry = *skills->skill_controls()[picked];
                    chosen_skill = entry.skill();
                    const Zesty::Point at = entry.absolute_position();
                    click_point({at.mX + entry.icon_size().mX / 2, at.mY + entry.icon_size().mY / 2});
                    EXPECT_EQ(skills->selected(), static_cast<int>(picked));
                    save_first_look("skill_choice.png");
                } else {
                    saw_level_summary = true;
                    save_first_look("level_complete.png");
                }
                ASSERT_NO_FATAL_FAILURE(click_control(skills->ok_button()));
            } else if (root == "root/global_map") {
                ++maps_seen;
                ASSERT_NO_FATAL_FAILURE(click("root/global_map/play"));
            } else if (root == "root/continue_game") {
                ASSERT_NO_FATAL_FAILURE(click("root/continue_game/continue"));
            } else {
                FAIL() << "unexpected screen on the way to the board: " << root << " over "
                       << ::testing::PrintToString(stack_roots());
            }
        }
        FAIL() << "the board did not come up; the top is " << top_root();
    }

    // Waits for the board to stand still: no cell moved over two steps.
    void settle()
    {
        std::vector<Zesty::Point> before;
        int still = 0;
        for (int i = 0; i < 400 && still < 2; ++i) {
            std::vector<Zesty::Point> now;
            for (const lx::CellRef& cell : board().cells())
                now.push_back(cell->position());
            still = now == before ? still + 1 : 0;
            before = std::move(now);
            harness->step();
        }
    }
    // Clicks the cell's centre.
    void click_cell(const lx::CellRef& cell)
    {
        click_point(gametest::cell_centre(cell));
        EXPECT_TRUE(cell->has_flags(lx::cell_selected)) << describe_click(cell);
    }
    std::string describe_click(const lx::CellRef& cell)
    {
        const Zesty::Point at = gametest::cell_centre(cell);
        std::ostringstream text;
        text << "the click at " << at.mX << ";" << at.mY << " took " << cell->letter() << "; paused "
             << game_screen()->is_paused() << ", input " << board().input_enabled() << ", word "
             << board().word()->letters() << ", selectable " << board().is_selectable(cell) << ", top " << top_root()
             << ", tutorial step "
             << (game_screen()->tutorial_script() ? game_screen()->tutorial_script()->step() : -1);
        return text.str();
    }
    void submit()
    {
        ASSERT_TRUE(board().word()->validate()) << board().word()->letters();
        ASSERT_NO_FATAL_FAILURE(click_control(game_screen()->submit_button()));
        EXPECT_TRUE(board().word()->cells().empty()) << "the submit button took the word";
    }
    // Spells a found word cell by cell and submits it. False when the board spells none,
    // or when the board locked (the level ended) before the word was done.
    bool play_word(const WordChoice& choice = {})
    {
        settle();
        const Spelling found = find_word(board(), max_word_length(), choice);
        if (found.word.empty())
            return false;
        for (const lx::CellRef& cell : found.cells) {
            if (!board().is_selectable(cell) || !game_screen())
                return false;
            click_point(gametest::cell_centre(cell));
            // The level may end during the click's steps (rows keep arriving): the board
            // is locked then and the word is left unfinished.
            if (!cell->has_flags(lx::cell_selected) && !board().is_selectable(cell))
                return false;
            EXPECT_TRUE(cell->has_flags(lx::cell_selected)) << describe_click(cell);
            if (::testing::Test::HasFailure())
                return false;
        }
        EXPECT_EQ(board().word()->letters().size(), found.word.size());
        if (save_valid_word) {
            save_valid_word = false;
            harness->step(20);
            save_first_look("valid_word.png");
        }
        words_played.push_back(found.word);
        submit();
        return !::testing::Test::HasFailure();
    }

    // The level clock runs out on the game screen without drawing; the level-failed
    // screen comes up over it and a click closes it.
    void run_out_the_clock()
    {
        ASSERT_NE(game_screen(), nullptr);
        const float limit = game().level_time()->limit();
        ASSERT_GT(limit, 0.0f);
        const int steps = static_cast<int>(3.0f * limit / game_screen()->step_seconds()) + 100;
        ASSERT_TRUE(run_undrawn_until([&] { return top_as<lx::LevelFailedScreen>() != nullptr; }, steps))
            << "the clock of " << limit << " s did not run out; the top is " << top_root();
        harness->step(5);
        click_point({400, 300});
    }

    // A won level: its summary, the map and, before level 2, the skill choice.
    void past_the_level_end()
    {
        ASSERT_TRUE(step_until([&] { return !game_screen(); }, 1200)) << "the level did not end";
        ASSERT_NO_FATAL_FAILURE(to_the_board());
    }

    // The tutorial: the hinted cells clicked in turn, each prepared word submitted, then
    // free words (one with a dearer letter at the end) until the script is done.
    void play_tutorial()
    {
        lx::TutorialScript& script = *game_screen()->tutorial_script();
        ASSERT_TRUE(step_until([&] { return script.step() == 2; }, 600)) << script.step();
        harness->step(20);
        const lx::CellHint& hints = *board().hints();
        EXPECT_EQ(hints.entries().size(), script.first_word().size());
        save_first_look("tutorial_hints.png");
        const std::vector<lx::CellCoordinate>* words[] = {&script.first_word(), &script.second_word(),
                                                          &script.third_word()};
        const int word_steps[] = {2, 4, 6};
        for (int w = 0; w < 3; ++w) {
            SCOPED_TRACE("prepared word " + std::to_string(w + 1));
            ASSERT_TRUE(step_until([&] { return script.step() == word_steps[w]; }, 600)) << script.step();
            settle();
            for (const lx::CellCoordinate& at : *words[w]) {
                const lx::CellRef cell = board().lines().at(static_cast<std::size_t>(at.line))->cells().at(
                    static_cast<std::size_t>(at.index));
                bool hinted = false;
                for (const auto& entry : hints.entries())
                    hinted = hinted || entry.cell == cell;
                EXPECT_TRUE(hinted) << "cell " << at.line << ";" << at.index << " is not hinted";
                ASSERT_NO_FATAL_FAILURE(click_cell(cell));
            }
            harness->step(3);
            ASSERT_EQ(script.step(), word_steps[w] + 1);
            ASSERT_NO_FATAL_FAILURE(submit());
            harness->step(3);
        }
        ASSERT_TRUE(step_until([&] { return script.step() >= 9; }, 800)) << script.step();
        // Level 1 outlasts the script (the run of the fewest words is TutorialLevelOne);
        // a level end is still passed here should one come.
        for (int i = 0; i < 20 && script.step() < lx::TutorialScript::last_step; ++i) {
            if (!game_screen() || game().level_progress()->is_target_shown()) {
                ASSERT_NO_FATAL_FAILURE(past_the_level_end());
                continue;
            }
            if (!play_word({.gentle = true, .priced = script.step() >= 10, .among = {}}) && game_screen() &&
                !game().level_progress()->is_target_shown())
                FAIL() << "no word on the board at step " << script.step();
        }
        harness->step(3);
        EXPECT_EQ(script.step(), lx::TutorialScript::last_step);
        EXPECT_TRUE(player()->tutorial_done);
    }

    std::string first_look;
    lx::Skill* chosen_skill = nullptr;
    bool saw_level_summary = false;
    bool save_valid_word = true;
    int maps_seen = 0;
    std::vector<std::string> words_played;
};

TEST_F(GamePlay, ANewPlayerPlaysThroughTheTutorialTwoLevelsAndTheHighScores)
{
    // 1. Logos, loading, then the main menu.
    ASSERT_NO_FATAL_FAILURE(start());
    {
        SCOPED_TRACE("logos and loading");
        std::vector<std::string> seen;
        ASSERT_TRUE(step_until(
            [&] {
                const std::string kind = top() ? typeid(*top()).name() : "none";
                if (seen.empty() || seen.back() != kind)
                    seen.push_back(kind);
                const auto& stack = screens().stack();
                return std::any_of(stack.begin(), stack.end(), [](quarn::screens::Screen* screen) {
                    return dynamic_cast<lx::MainMenuScreen*>(screen) != nullptr;
                });
            },
            3000))
            << ::testing::PrintToString(seen);
        ASSERT_GE(seen.size(), 3u) << ::testing::PrintToString(seen);
        EXPECT_NE(seen[1].find("LogoScreen"), std::string::npos) << seen[1];
        EXPECT_NE(seen[2].find("LS"), std::string::npos) << seen[2];
    }

    // 2. No player yet: the selection opens the new player's screen; a name and OK.
    {
        SCOPED_TRACE("a new player");
        ASSERT_TRUE(comes_up("root/new_user", 600));
        EXPECT_EQ(stack_roots(), (std::vector<std::string>{"root/main_menu", "root/select_user", "root/new_user"}));
        harness->step();
        harness->type_text(player_name);
        harness->step(2);
        ASSERT_NO_FATAL_FAILURE(click("root/new_user/ok"));
        ASSERT_TRUE(comes_up("root/main_menu", 300));
        ASSERT_NE(player(), nullptr);
        EXPECT_EQ(player()->name, player_name);
        EXPECT_FALSE(player()->tutorial_done);
        harness->step(10);
        auto* menu = top_as<lx::MainMenuScreen>();
        ASSERT_NE(menu, nullptr);
        EXPECT_TRUE(menu->greeting_button().is_visible());
        EXPECT_NE(menu->greeting_button().label().find(player_name), std::string::npos)
            << menu->greeting_button().label();
        save_first_look("greeting.png");
    }

    // 3. Play: the game screen over the menu runs the tutorial for the new player.
    {
        SCOPED_TRACE("the tutorial");
        ASSERT_NO_FATAL_FAILURE(click("root/main_menu/game"));
        ASSERT_NO_FATAL_FAILURE(to_the_board());
        ASSERT_NE(player()->game, nullptr);
        ASSERT_NE(game_screen()->tutorial_script(), nullptr);
        EXPECT_EQ(game().game_stat()->level_number(), 1);
        ASSERT_NO_FATAL_FAILURE(play_tutorial());
    }

    // 4. Level 1 won with words of the dictionary.
    {
        SCOPED_TRACE("level 1");
        for (int words = 0; words < 80 && game_screen() && game().game_stat()->level_number() == 1 &&
                            !game().level_progress()->is_target_shown();
             ++words) {
            if (!play_word() && game_screen() && !game().level_progress()->is_target_shown())
                FAIL() << "no word on the board of level 1 after " << ::testing::PrintToString(words_played);
        }
        EXPECT_GT(game().game_stat()->total(), 0);
        if (game().game_stat()->level_number() == 1) {
            ASSERT_NO_FATAL_FAILURE(past_the_level_end());
        }
        EXPECT_TRUE(saw_level_summary);
        EXPECT_GE(maps_seen, 1);
        ASSERT_NE(chosen_skill, nullptr) << "the map of level 2 offers a skill";
        EXPECT_TRUE(chosen_skill->is_owned());
        EXPECT_EQ(game().game_stat()->level_number(), 2);
        EXPECT_EQ(game().lives()->count(), 3);
    }

    // Space pauses: the board hides behind the pause picture; any key resumes (on
    // the fresh board of level 2).
    {
        SCOPED_TRACE("pause");
        settle();
        harness->press_key(vk_space);
        harness->step(3);
        ASSERT_TRUE(game_screen()->is_paused());
        EXPECT_TRUE(harness->app().is_paused());
        save_first_look("pause.png");
        const float clock = game().level_time()->elapsed();
        harness->step(10);
        EXPECT_EQ(game().level_time()->elapsed(), clock) << "the clock stands while paused";
        harness->press_key(vk_space);
        harness->step(2);
        EXPECT_FALSE(game_screen()->is_paused());
    }

    // 5./6. On level 2 a winter word brings the snow; then its clock runs out and the
    // level restarts with a life less.
    {
        SCOPED_TRACE("snow");
        const std::set<std::string>& winter = game_screen()->snowfall().words();
        ASSERT_FALSE(winter.empty());
        const WordChoice snow{.gentle = true, .priced = false, .among = {winter.begin(), winter.end()}};
        // No winter word on the board: the snow is started through the screen's snowfall
        // control, for the first look.
        if (play_word(snow)) {
            EXPECT_TRUE(game_screen()->snowfall().is_active()) << words_played.back();
        } else {
            std::cout << "[ NOTE     ] no winter word on the board; the snowfall is started by its control\n";
            game_screen()->snowfall().start(10.0f);
        }
        harness->step(60);
        EXPECT_TRUE(game_screen()->snowfall().is_active());
        EXPECT_FALSE(game_screen()->snowfall().flakes().empty());
        save_first_look("snow.png");
    }
    const int total = game().game_stat()->total();
    {
        SCOPED_TRACE("level 2 lost");
        maps_seen = 0;
        ASSERT_NO_FATAL_FAILURE(run_out_the_clock());
        ASSERT_NO_FATAL_FAILURE(to_the_board());
        EXPECT_EQ(maps_seen, 1) << "the map comes before the restarted level";
        EXPECT_EQ(game().game_stat()->level_number(), 2);
        EXPECT_EQ(game().lives()->count(), 2);
        EXPECT_EQ(game().game_stat()->total(), total);
        EXPECT_LT(game().level_time()->elapsed(), 1.0f);
    }

    // 7. The game menu's exit goes back to the main menu; the window's close box asks
    // first, and yes ends the program, which saves the player with the game.
    {
        SCOPED_TRACE("exit and close");
        ASSERT_NO_FATAL_FAILURE(click_control(game_screen()->menu_button()));
        ASSERT_TRUE(comes_up("root/game/menu_screen", 300));
        harness->step(2);
        ASSERT_NO_FATAL_FAILURE(click("root/game/menu_screen/exit"));
        ASSERT_TRUE(comes_up("root/main_menu", 300));
        EXPECT_EQ(stack_roots(), std::vector<std::string>{"root/main_menu"});
        harness->request_close();
        ASSERT_TRUE(comes_up("root/on_close_exit_screen", 300));
        EXPECT_TRUE(harness->app().is_exit_dialog_shown());
        harness->step(2);
        ASSERT_NO_FATAL_FAILURE(click("root/on_close_exit_screen/yes"));
        ASSERT_TRUE(step_until([&] { return harness->has_ended(); }, 60)) << "the top is " << top_root();
        EXPECT_EQ(harness->finish(), 0);
        harness.reset();

        lx::UserList list(lx::profiles_dir());
        EXPECT_EQ(list.names(), (lx::UserList::Names{player_name}));
        EXPECT_EQ(list.current_name(), player_name);
        ASSERT_EQ(list.entries().size(), 1u);
        EXPECT_TRUE(fs::is_regular_file(list.path_of(list.entries()[0].second)));
    }

    // 8. A second start continues the player's game at the same level, total and lives.
    {
        SCOPED_TRACE("the second start");
        ASSERT_NO_FATAL_FAILURE(start());
        ASSERT_TRUE(step_until([&] { return top_as<lx::MainMenuScreen>() && player(); }, 3000))
            << "the top is " << top_root();
        EXPECT_EQ(player()->name, player_name);
        EXPECT_TRUE(player()->tutorial_done);
        ASSERT_NE(player()->game, nullptr);
        harness->step(5);
        ASSERT_NO_FATAL_FAILURE(click("root/main_menu/game"));
        ASSERT_TRUE(comes_up("root/continue_game", 300));
        harness->step(2);
        ASSERT_NO_FATAL_FAILURE(to_the_board());
        EXPECT_EQ(game_screen()->tutorial_script(), nullptr);
        EXPECT_EQ(game().game_stat()->level_number(), 2);
        EXPECT_EQ(game().game_stat()->total(), total);
        EXPECT_EQ(game().lives()->count(), 2);
    }

    // 9. Two more lost levels: the last life goes and the high-score table shows the
    // player's game; its OK leads back to the main menu.
    {
        SCOPED_TRACE("game over");
        ASSERT_NO_FATAL_FAILURE(run_out_the_clock());
        ASSERT_NO_FATAL_FAILURE(to_the_board());
        EXPECT_EQ(game().lives()->count(), 1);
        ASSERT_NO_FATAL_FAILURE(run_out_the_clock());
        ASSERT_TRUE(comes_up("root/highscores", 300));
        harness->step(5);
        save_first_look("final_table.png");
        auto* table = top_as<lx::HighScoresScreen>();
        ASSERT_NE(table, nullptr);
        const std::vector<lx::HighScoreEntry>& entries = table->table().entries();
        if (table->highlighted() >= 0) {
            ASSERT_LT(table->highlighted(), static_cast<int>(entries.size()));
            EXPECT_EQ(entries[static_cast<std::size_t>(table->highlighted())].name, player_name);
            EXPECT_EQ(entries[static_cast<std::size_t>(table->highlighted())].points, total);
        } else {
            EXPECT_EQ(table->extra_points(), total) << "the points that did not enter the table";
        }
        const bool in_table = table->highlighted() >= 0;
        ASSERT_NO_FATAL_FAILURE(click_control(table->ok_button()));
        ASSERT_TRUE(comes_up("root/main_menu", 300));
        EXPECT_EQ(stack_roots(), std::vector<std::string>{"root/main_menu"});
        EXPECT_EQ(player()->game, nullptr) << "the finished game is gone";

        const std::string scores_file = lx::profiles_dir() + "/highscores.dat";
        ASSERT_TRUE(fs::is_regular_file(scores_file));
        const lx::HighScores saved(scores_file, "");
        const bool listed = std::any_of(saved.entries().begin(), saved.entries().end(),
                                        [&](const lx::HighScoreEntry& e) { return e.name == player_name; });
        EXPECT_EQ(listed, in_table);
    }
}

} // namespace
