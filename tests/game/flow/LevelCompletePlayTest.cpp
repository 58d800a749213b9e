// A new player's first level through the real program, by clicks: the tutorial's prepared
// words, the clock running out, the restarted level with the prepared words again, then
// short words until the level is won. The summary's word figure counts the words new to the
// player, so the prepared words spelt a second time are not in it, while the points and the
// best word take every word of the level: its label must say "new", and the best word is
// shown as the board shows letters, in capitals. Writes
// first_look/level_complete_after_tutorial.png into the build folder.
// The profiles folder is fixed for the process at its first use, so the run is one test in
// a process of its own.
#include "core/TextArguments.h"
#include "game/app/App.h"
#include "game/board/Cell.h"
#include "game/board/GameBoard.h"
#include "game/board/Word.h"
#include "game/core/Game.h"
#include "game/core/GameStat.h"
#include "game/core/LevelProgress.h"
#include "game/core/LevelTime.h"
#include "game/core/Lives.h"
#include "game/flow/LevelFailedScreen.h"
#include "game/play/TutorialScript.h"
#include "game/profiles/User.h"
#include "game/screens/GameScreen.h"
#include "game/screens/SkillUpScreen.h"
#include "support/BoardWords.h"
#include "support/GameHarness.h"
#include "support/ScreenPlay.h"
#include "support/ScreenStackPlay.h"
#include "tinbox/gui/ImagePushButton.h"
#include "tinbox/gui/Skin.h"
#include "tinbox/gui/StringPushButton.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iostream>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace level_complete_play {

namespace lx = quarn::lexorb;
namespace tb = quarn::tinbox;

class LevelCompleteAfterTutorial : public gametest::ScreenStackPlay {
protected:
    void SetUp() override
    {
        if (!packed_sandbox())
            GTEST_SKIP() << "this build assembles no packed game folder";
        // Taken before the harness points the data home into its sandbox.
        first_look = testsupport::first_look_folder();
    }
    void TearDown() override
    {
        end_program();
        gametest::reset_score_tables();
        sandbox.reset();
    }

    std::shared_ptr<lx::User> player() { return lx::app_user_manager()->current_user(); }
    lx::GameScreen* game_screen() { return top_as<lx::GameScreen>(); }
    lx::Game& game() { return *player()->game; }
    lx::GameBoard& board() { return *game().board(); }
    lx::TutorialScript* script() { return game_screen() ? game_screen()->tutorial_script() : nullptr; }
    bool level_ended() { return !game_screen() || game().level_progress()->is_target_shown(); }

    void to_the_board()
    {
        for (int round = 0; round < 12; ++round) {
            ASSERT_TRUE(step_until([&] { return screens().queued_requests().empty(); }, 30));
            harness->step(2);
            if (game_screen() && !game_screen()->child_screen())
                return;
            if (top_root() == "root/how_to")
                ASSERT_NO_FATAL_FAILURE(click("root/how_to/ok"));
            else if (top_root() == "root/global_map")
                ASSERT_NO_FATAL_FAILURE(click("root/global_map/play"));
            else
                FAIL() << "unexpected screen on the way to the board: " << top_root();
        }
        FAIL() << "the board did not come up; the top is " << top_root();
    }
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
        const std::string letters = board().word()->letters();
        ASSERT_NO_FATAL_FAILURE(click_control(game_screen()->submit_button()));
        words.push_back(letters);
    }

    void play_prepared_words()
    {
        lx::TutorialScript& tutorial = *script();
        const std::vector<lx::CellCoordinate>* prepared[] = {&tutorial.first_word(), &tutorial.second_word(),
                                                             &tutorial.third_word()};
        const int word_steps[] = {2, 4, 6};
        for (int w = 0; w < 3; ++w) {
            SCOPED_TRACE("prepared word " + std::to_string(w + 1));
            ASSERT_TRUE(step_until([&] { return tutorial.step() == word_steps[w]; }, 600)) << tutorial.step();
            settle();
            for (const lx::CellCoordinate& at : *prepared[w])
                click_point(gametest::cell_centre(board().lines().at(static_cast<std::size_t>(at.line))->cells().at(
                    static_cast<std::size_t>(at.index))));
            harness->step(3);
            ASSERT_EQ(tutorial.step(), word_steps[w] + 1);
            ASSERT_NO_FATAL_FAILURE(submit());
        }
        ASSERT_TRUE(step_until([&] { return tutorial.step() == 8; }, 60)) << tutorial.step();
    }

    // A word of three letters (with a dearer letter once the tutorial asks for one), spelt
    // by clicks and submitted; false when the level ended first.
    bool play_short_word()
    {
        settle();
        if (level_ended())
            return false;
        const bool priced = script() && script()->step() >= 10;
        const gametest::Spelling found =
            gametest::find_word(board(), 3, {.gentle = false, .priced = priced, .among = {}});
        EXPECT_FALSE(found.word.empty()) << "no word of three letters on the board";
        if (found.word.empty())
            return false;
        for (const lx::CellRef& cell : found.cells) {
            if (level_ended() || !board().is_selectable(cell))
                return false;
            click_point(gametest::cell_centre(cell));
        }
        submit();
        return !::testing::Test::HasFailure();
    }

    // The level clock runs out; a key closes the level-failed screen, and the map leads to the
    // restarted level.
    void time_out()
    {
        lx::LevelTime& clock = *game().level_time();
        clock.update(clock.limit() - clock.elapsed() - 0.2f);
        ASSERT_TRUE(step_until([&] { return top_as<lx::LevelFailedScreen>() != nullptr; }, 100))
            << "no level-failed screen; the top is " << top_root();
        harness->step(5);
        harness->press_key(' ');
        harness->step();
        ASSERT_NO_FATAL_FAILURE(to_the_board());
    }

    std::string first_look;
    std::vector<std::string> words;
};

TEST_F(LevelCompleteAfterTutorial, TheSummaryCountsTheNewWordsAndShowsTheBestInCapitals)
{
    ASSERT_NO_FATAL_FAILURE(start_new_player(*sandbox, 20261216, 5));
    ASSERT_NO_FATAL_FAILURE(click("root/main_menu/game"));
    ASSERT_NO_FATAL_FAILURE(to_the_board());
    ASSERT_NE(script(), nullptr) << "a new player starts with the tutorial";
    ASSERT_NO_FATAL_FAILURE(play_prepared_words());
    const std::set<std::string> known(words.begin(), words.end());
    ASSERT_EQ(known.size(), 3u);
    ASSERT_NO_FATAL_FAILURE(time_out());
    ASSERT_EQ(game().lives()->count(), 2);
    ASSERT_LT(script()->step(), 2) << "the restarted level starts the tutorial again";

    words.clear();
    ASSERT_NO_FATAL_FAILURE(play_prepared_words());
    ASSERT_EQ(std::set<std::string>(words.begin(), words.end()), known);
    for (int i = 0; i < 40 && !level_ended(); ++i)
        if (!play_short_word())
            break;
    ASSERT_FALSE(::testing::Test::HasFailure());
    ASSERT_TRUE(level_ended()) << "level 1 was not won with " << ::testing::PrintToString(words);

    ASSERT_TRUE(step_until([&] {
        const auto* summary = top_as<lx::SkillUpScreen>();
        return summary && !summary->is_choice();
    }, 1200)) << "no level summary; the top is " << top_root();
    harness->step(3);
    const auto& summary = *top_as<lx::SkillUpScreen>();
    const lx::GameStat& stat = *game().game_stat();
    const tb::Skin& skin = *tb::Skin::instance();
    const tb::StringTableSpot& table = summary.table();
    ASSERT_EQ(table.row_count(), 7);
    const auto value_of = [&](const std::string& label) {
        const std::string text = skin.text("root/game/level_complete/@" + label);
        for (int row = 0; row < table.row_count(); ++row)
            if (table.cell(row, 0).text == text)
                return table.cell(row, 1).text;
        ADD_FAILURE() << "no row " << label;
        return std::string();
    };

    std::set<std::string> fresh;
    for (const std::string& word : words)
        if (!known.count(word))
            fresh.insert(word);
    ASSERT_FALSE(fresh.empty());
    EXPECT_EQ(value_of("words_collected"), std::to_string(fresh.size()))
        << "the level's words " << ::testing::PrintToString(words);
    const std::string label = skin.text("root/game/level_complete/@words_collected");
    EXPECT_NE(label.find("New"), std::string::npos)
        << "\"" << label << "\" does not say that the prepared words spelt again are left out";
    EXPECT_EQ(value_of("points"), std::to_string(stat.level_points()));
    ASSERT_TRUE(std::count(words.begin(), words.end(), stat.best_word())) << stat.best_word();
    EXPECT_EQ(value_of("best_word"), quarn::to_upper(stat.best_word()));
    EXPECT_NE(value_of("best_word"), stat.best_word()) << "the board's letters are capitals";
    EXPECT_EQ(value_of("max_points"), std::to_string(stat.best_word_points()));
    std::cout << "[ NOTE     ] the level's words " << ::testing::PrintToString(words) << ", best "
              << stat.best_word() << "\n";

    std::string error;
    EXPECT_TRUE(harness->save_frame_png(first_look + "/level_complete_after_tutorial.png", &error)) << error;
}

} // namespace level_complete_play
