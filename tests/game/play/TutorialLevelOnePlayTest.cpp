// A new player's first level through the real program, by clicks only: the tutorial's
// prepared words, then the shortest words the board spells, each as soon as the one before
// is in and always with as many cells of the top line as it can take, so that level 1 is
// won with the fewest letters. The tutorial must end while level 1 is still running, so
// that level 2 starts with the tutorial done and the game is saved from then on: the
// window is closed during level 2 (once the mascot has warned of the last minute, which it
// does only for a player past the tutorial), and a second start continues level 2. The profiles
// folder is fixed for the process at its first use, so the run is one test in a process
// of its own.
#include "game/app/App.h"
#include "game/app/AppSeams.h"
#include "game/board/Cell.h"
#include "game/board/GameBoard.h"
#include "game/board/Word.h"
#include "game/core/Game.h"
#include "game/core/GameStat.h"
#include "game/core/LevelProgress.h"
#include "game/core/LevelTime.h"
#include "game/mascot/Chameleon.h"
#include "game/play/TutorialScript.h"
#include "game/profiles/User.h"
#include "game/screens/GameScreen.h"
#include "game/screens/MainMenuScreen.h"
#include "game/screens/SkillUpScreen.h"
#include "platform/system/crt_random.h"
#include "support/BoardWords.h"
#include "support/GameHarness.h"
#include "support/ScreenPlay.h"
#include "support/ScreenStackPlay.h"
#include "core/TextArguments.h"
#include "tinbox/gui/ImagePushButton.h"
#include "tinbox/gui/Skin.h"
#include "tinbox/gui/TextSpot.h"
#include "tinbox/gui/StringPushButton.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <iostream>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace tutorial_level_one {

namespace lx = quarn::lexorb;
namespace tb = quarn::tinbox;

const char* const player_name = "Tam";

class TutorialLevelOne : public gametest::ScreenStackPlay {
protected:
    void SetUp() override
    {
        if (!packed_sandbox())
            GTEST_SKIP() << "this build assembles no packed game folder";
    }
    void TearDown() override
    {
        end_program();
        gametest::reset_score_tables();
        sandbox.reset();
    }

    void start()
    {
        lx::GameSeams seams = lx::installed_game_seams();
        const auto make_menu = seams.create_main_menu_screen;
        ASSERT_TRUE(make_menu);
        seams.create_main_menu_screen = [make_menu] {
            platform::crt_srand(20261216);
            std::srand(20261216);
            return make_menu();
        };
        ASSERT_NO_FATAL_FAILURE(start_program(*sandbox, std::move(seams)));
        ASSERT_TRUE(step_until([&] { return top_as<lx::MainMenuScreen>() || top_root() == "root/new_user"; }, 3000))
            << "the top is " << top_root();
    }

    std::shared_ptr<lx::User> player() { return lx::app_user_manager()->current_user(); }
    lx::GameScreen* game_screen() { return top_as<lx::GameScreen>(); }
    lx::Game& game() { return *player()->game; }
    lx::GameBoard& board() { return *game().board(); }
    lx::TutorialScript* script() { return game_screen() ? game_screen()->tutorial_script() : nullptr; }
    int level() { return game().game_stat()->level_number(); }


    // The screens between the menu and the board, answered as a player does.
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
                ASSERT_NO_FATAL_FAILURE(click_control(skills->ok_button()));
            } else if (root == "root/global_map") {
                ASSERT_NO_FATAL_FAILURE(click("root/global_map/play"));
            } else if (root == "root/continue_game") {
                ASSERT_NO_FATAL_FAILURE(click("root/continue_game/continue"));
            } else {
                FAIL() << "unexpected screen on the way to the board: " << root;
            }
        }
        FAIL() << "the board did not come up; the top is " << top_root();
    }

    // Waits for the board to stand still.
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
    void submit()
    {
        ASSERT_TRUE(board().word()->validate()) << board().word()->letters();
        ASSERT_NO_FATAL_FAILURE(click_control(game_screen()->submit_button()));
    }
    bool level_ended() { return !game_screen() || game().level_progress()->is_target_shown(); }

    void play_prepared_words()
    {
        lx::TutorialScript& tutorial = *script();
        const std::vector<lx::CellCoordinate>* words[] = {&tutorial.first_word(), &tutorial.second_word(),
                                                          &tutorial.third_word()};
        const int word_steps[] = {2, 4, 6};
        for (int w = 0; w < 3; ++w) {
            SCOPED_TRACE("prepared word " + std::to_string(w + 1));
            ASSERT_TRUE(step_until([&] { return tutorial.step() == word_steps[w]; }, 600)) << tutorial.step();
            settle();
            for (const lx::CellCoordinate& at : *words[w]) {
                const lx::CellRef cell = board().lines().at(static_cast<std::size_t>(at.line))->cells().at(
                    static_cast<std::size_t>(at.index));
                click_point(gametest::cell_centre(cell));
                ASSERT_TRUE(cell->has_flags(lx::cell_selected)) << at.line << ";" << at.index;
            }
            harness->step(3);
            ASSERT_EQ(tutorial.step(), word_steps[w] + 1);
            ASSERT_NO_FATAL_FAILURE(submit());
            letters += static_cast<int>(words[w]->size());
        }
        ASSERT_TRUE(step_until([&] { return tutorial.step() == 8; }, 60)) << tutorial.step();
    }

    // A word of three letters, with a dearer letter once the tutorial asks for one, taking
    // as many top-line cells as it can; spelt by clicks and submitted. False when the level
    // ended first.
    bool play_short_word()
    {
        settle();
        note_tutorial();
        if (level_ended())
            return false;
        const bool priced = script() && script()->step() >= 10;
        const gametest::Spelling found = gametest::find_word(board(), 3, {.gentle = false, .priced = priced, .among = {}});
        EXPECT_FALSE(found.word.empty()) << "no word of three letters on the board";
        if (found.word.empty())
            return false;
        for (const lx::CellRef& cell : found.cells) {
            if (level_ended() || !board().is_selectable(cell))
                return false;
            click_point(gametest::cell_centre(cell));
            note_tutorial();
        }
        submit();
        letters += static_cast<int>(found.word.size());
        words.push_back(found.word);
        return !::testing::Test::HasFailure();
    }

    // Where the game stood when the tutorial was first seen done.
    void note_tutorial()
    {
        if (tutorial_ended_at >= 0 || !player()->tutorial_done)
            return;
        tutorial_ended_at = letters;
        tutorial_ended_on_level = level();
        rows_when_tutorial_ended = game().level_progress()->rows_done();
        level_won_when_tutorial_ended = game().level_progress()->is_target_shown();
    }

    bool level_won_when_tutorial_ended = false;
    int letters = 0;
    std::vector<std::string> words;
    int tutorial_ended_at = -1;
    int tutorial_ended_on_level = -1;
    int rows_when_tutorial_ended = -1;
};

TEST_F(TutorialLevelOne, TheTutorialEndsBeforeLevelOneIsWonAndLevelTwoIsKept)
{
    ASSERT_NO_FATAL_FAILURE(start());
    {
        SCOPED_TRACE("a new player");
        ASSERT_TRUE(comes_up("root/new_user", 600));
        harness->step();
        harness->type_text(player_name);
        harness->step(2);
        ASSERT_NO_FATAL_FAILURE(click("root/new_user/ok"));
        ASSERT_TRUE(comes_up("root/main_menu", 300));
        ASSERT_FALSE(player()->tutorial_done);
        harness->step(5);
        ASSERT_NO_FATAL_FAILURE(click("root/main_menu/game"));
        ASSERT_NO_FATAL_FAILURE(to_the_board());
        ASSERT_NE(script(), nullptr);
        ASSERT_EQ(level(), 1);
    }
    {
        SCOPED_TRACE("level 1 as fast as three-letter words go");
        ASSERT_NO_FATAL_FAILURE(play_prepared_words());
        // No pause after the prepared words: the next word goes in while the mascot still
        // talks about the new row.
        for (int i = 0; i < 40 && !level_ended() && level() == 1; ++i)
            if (!play_short_word())
                break;
        ASSERT_FALSE(::testing::Test::HasFailure());
        ASSERT_TRUE(level_ended()) << "level 1 was not won with " << ::testing::PrintToString(words);
        EXPECT_TRUE(player()->tutorial_done);
        EXPECT_EQ(tutorial_ended_on_level, 1);
        EXPECT_GE(tutorial_ended_at, 0) << "the tutorial ended only when level 1 was won, after "
                                        << ::testing::PrintToString(words);
        EXPECT_LT(rows_when_tutorial_ended, game().level_progress()->rows_needed());
        EXPECT_FALSE(level_won_when_tutorial_ended);
        std::cout << "[ NOTE     ] the tutorial ended after " << tutorial_ended_at << " letters with "
                  << rows_when_tutorial_ended << " rows; level 1 was won with " << letters << " letters in "
                  << words.size() << " free words\n";
    }
    {
        SCOPED_TRACE("level 2, then the close box");
        ASSERT_TRUE(step_until([&] { return !game_screen(); }, 1200)) << "the level did not end";
        ASSERT_NO_FATAL_FAILURE(to_the_board());
        ASSERT_EQ(level(), 2);
        settle();
        // The tutorial is over, so the mascot speaks again: its low-time warning comes when
        // the clock, run down without drawing, shows a minute left.
        std::set<std::string> warnings;
        const tb::Skin& skin = *tb::Skin::instance();
        for (int p = 1; skin.has_text("root/chameleon_phrase/low_time/@p" + std::to_string(p)); ++p) {
            quarn::TextArguments arguments;
            arguments.add("%name%", player_name);
            warnings.insert(skin.text_with_args("root/chameleon_phrase/low_time/@p" + std::to_string(p), arguments));
        }
        ASSERT_FALSE(warnings.empty());
        auto* clock = dynamic_cast<lx::SimpleLevelTime*>(game().level_time());
        ASSERT_NE(clock, nullptr);
        float warned_at = -1.0f;
        for (int i = 0; i < 20000 && warned_at < 0.0f && clock->remaining() > 55.0f; ++i) {
            screens().update();
            ASSERT_NE(game_screen(), nullptr) << "the top is " << top_root();
            const auto& phrase = game_screen()->chameleon().current_phrase();
            if (phrase && warnings.count(phrase->text->text()))
                warned_at = clock->remaining();
        }
        EXPECT_LE(warned_at, 60.0f);
        EXPECT_GT(warned_at, 59.0f) << "no low-time warning on level 2";
        harness->request_close();
        ASSERT_TRUE(step_until(
            [&] { return harness->has_ended() || top_root() == "root/on_close_exit_screen"; }, 300));
        if (!harness->has_ended()) {
            harness->step(2);
            ASSERT_NO_FATAL_FAILURE(click("root/on_close_exit_screen/yes"));
        }
        ASSERT_TRUE(step_until([&] { return harness->has_ended(); }, 60)) << "the top is " << top_root();
        EXPECT_EQ(harness->finish(), 0);
        harness.reset();
    }
    {
        SCOPED_TRACE("the second start");
        ASSERT_NO_FATAL_FAILURE(start());
        ASSERT_TRUE(step_until([&] { return top_as<lx::MainMenuScreen>() && player(); }, 3000))
            << "the top is " << top_root();
        EXPECT_TRUE(player()->tutorial_done);
        ASSERT_NE(player()->game, nullptr) << "the profile kept no game";
        harness->step(5);
        ASSERT_NO_FATAL_FAILURE(click("root/main_menu/game"));
        ASSERT_TRUE(comes_up("root/continue_game", 300));
        harness->step(2);
        ASSERT_NO_FATAL_FAILURE(to_the_board());
        EXPECT_EQ(script(), nullptr) << "no tutorial again";
        EXPECT_EQ(level(), 2);
    }
}

} // namespace tutorial_level_one
