// The level flow of the assembled game: the target reached
// and the progress animation, the level-complete processing with the time bonus and the
// level record, restarts after lost lives, game over with its high-score entry, and the
// next level with the difficulty factor past the last one.
#include "SimpleGameFixture.h"
#include "support/LevelsFileOverride.h"

#include "engine/resources/PakInterface.h"
#include "game/app/Paths.h"
#include "game/board/GameBoard.h"
#include "game/core/Bottle.h"
#include "game/core/GameEventListener.h"
#include "game/core/GameStat.h"
#include "game/core/LevelTime.h"
#include "game/core/Lives.h"
#include "game/words/LevelData.h"
#include "game/words/Vocabulary.h"

#include <cstdlib>
#include <functional>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using namespace playtest;

// Counts the level events.
struct LevelEvents : lx::GameEventListener {
    void on_level_start() override { ++started; }
    void on_level_restart() override { ++restarted; }
    void on_level_complete() override { ++completed; }
    void on_level_failed() override { ++failed; }
    int started = 0;
    int restarted = 0;
    int completed = 0;
    int failed = 0;
};

class LevelFlow : public SimpleGameTest {
protected:
    void SetUp() override
    {
        SimpleGameTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        new_game().events()->add_listener(&heard);
    }
    void TearDown() override
    {
        if (game)
            game->events()->remove_listener(&heard);
        SimpleGameTest::TearDown();
    }

    // The level's clock stands at this many seconds used of its limit.
    void clock_at(float limit, float elapsed)
    {
        game->level_time()->set(limit);
        game->level_time()->update(elapsed);
    }
    // The level ends with these points in this time; returns the time bonus.
    int finish_level(int points, float limit, float elapsed)
    {
        game->game_stat()->restart_level();
        game->game_stat()->add_points(points);
        clock_at(limit, elapsed);
        game->animation_finished();
        return game->game_stat()->time_bonus();
    }
    // The clock runs out and the game's step notices.
    void time_out()
    {
        game->level_time()->update(game->level_time()->limit() + 1.0f);
        game->update(0.01f);
    }

    LevelEvents heard;
};

TEST_F(LevelFlow, TheTargetLocksTheBoardAndTheGameStandsStillUntilTheAnimationEnds)
{
    const auto user = log_in("Zoe");
    lx::SimpleGame& playing = *game;
    playing.update(0.5f);
    playing.level_progress()->finish();
    auto* board = dynamic_cast<lx::SimpleGameBoard*>(playing.board());
    ASSERT_NE(board, nullptr);
    EXPECT_EQ(board->locked_count(), board->cells().size());
    EXPECT_EQ(heard.completed, 1);
    EXPECT_FALSE(playing.can_close());

    const float elapsed = playing.level_time()->elapsed();
    int steps = 0;
    while (!playing.can_close() && steps < 3000) {
        playing.level_progress()->update(0.05f);
        if (!playing.can_close()) {
            EXPECT_TRUE(playing.level_progress()->is_target_shown());
        }
        playing.update(0.05f);
        ++steps;
    }
    ASSERT_TRUE(playing.can_close()) << "the progress animation never ended";
    EXPECT_GT(steps, 10);
    EXPECT_EQ(playing.level_progress()->rows_done(), 0);
    EXPECT_FALSE(playing.level_progress()->is_target_shown());
    // The clock stood still while the bar closed the level, and the finished level's
    // clock did not run on behind its result.
    EXPECT_FLOAT_EQ(playing.level_time()->elapsed(), elapsed);
    EXPECT_NE(playing.current_mode(), nullptr);
    // The first completion of a level is a record.
    const lx::LevelRecords reread(records_path());
    ASSERT_EQ(reread.records().count("level_1"), 1u);
    EXPECT_EQ(reread.records().at("level_1").name, "Zoe");
    EXPECT_FLOAT_EQ(reread.records().at("level_1").seconds, elapsed);
}

struct TimeBonusCase {
    int points;
    float limit;
    float elapsed;
    int bonus;
};

TEST_F(LevelFlow, TheTimeBonusPaysTheShareOfTheLimitLeft)
{
    const TimeBonusCase cases[] = {
        {100, 100.0f, 40.0f, 60}, {101, 200.0f, 100.0f, 51}, {100, 100.0f, 100.0f, 0},
        {0, 100.0f, 10.0f, 0},    {100, 0.0f, 0.0f, 0},      {100, -5.0f, 0.0f, 0},
    };
    for (const TimeBonusCase& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.points << " points, limit " << c.limit << ", " << c.elapsed << " s");
        const int total = game->game_stat()->total();
        EXPECT_EQ(finish_level(c.points, c.limit, c.elapsed), c.bonus);
        EXPECT_EQ(game->game_stat()->total(), total + c.points + c.bonus);
        EXPECT_TRUE(game->can_close());
    }
}

struct RecordCase {
    const char* name;
    lx::LevelRecord record;
    int points;
    float elapsed;
    bool beaten;
};

TEST_F(LevelFlow, ALevelRecordFallsToMorePointsOrTheSamePointsInLessTime)
{
    const auto user = log_in("Zoe");
    // Points 0 earn no time bonus, so the time alone decides between equal points.
    const RecordCase cases[] = {
        {"first completion", {}, 0, 30.0f, true},
        {"equal points in equal time", {"Ann", 0, 30.0f}, 0, 30.0f, false},
        {"one second faster", {"Ann", 0, 30.0f}, 0, 29.0f, true},
        {"fewer points faster", {"Ann", 50, 100.0f}, 0, 10.0f, false},
        {"more points slower", {"Ann", 10, 5.0f}, 10, 50.0f, true},
    };
    for (const RecordCase& c : cases) {
        SCOPED_TRACE(c.name);
        lx::LevelRecords::instance().set("level_1", c.record);
        const int bonus = finish_level(c.points, 100.0f, c.elapsed);
        const lx::LevelRecords reread(records_path());
        const lx::LevelRecord& now = reread.records().at("level_1");
        if (c.beaten) {
            EXPECT_EQ(now.name, "Zoe");
            EXPECT_EQ(now.points, c.points + bonus);
            EXPECT_FLOAT_EQ(now.seconds, c.elapsed);
        } else {
            EXPECT_EQ(now.name, c.record.name);
            EXPECT_EQ(now.points, c.record.points);
        }
    }
    // The profile's best game total follows the game.
    EXPECT_EQ(user->records.game_record, game->game_stat()->total());
}

TEST_F(LevelFlow, ARestartWithLivesLeftRebuildsTheSameLevel)
{
    lx::SimpleGame& playing = *game;
    playing.update(1.0f);
    playing.game_stat()->add_points(40);
    playing.bottle()->add(20);
    playing.level_progress()->set_rows(1);
    const lx::CellRef first_cell = playing.board()->cells().front();
    const int lives = playing.lives()->count();

    playing.restart_level();
    EXPECT_FALSE(playing.is_game_over());
    EXPECT_EQ(playing.lives()->count(), lives);
    EXPECT_NE(playing.board()->cells().front(), first_cell);
    EXPECT_FALSE(playing.board()->cells().empty());
    EXPECT_FLOAT_EQ(playing.level_time()->elapsed(), 0.0f);
    EXPECT_FLOAT_EQ(playing.level_time()->limit(), playing.level_data()->time());
    EXPECT_EQ(playing.game_stat()->level_points(), 0);
    EXPECT_EQ(playing.game_stat()->total(), 40);
    EXPECT_EQ(playing.game_stat()->level_name(), "level_1");
    EXPECT_FLOAT_EQ(playing.bottle()->fill(), 0.0f);
    EXPECT_EQ(playing.level_progress()->rows_done(), 0);
    EXPECT_EQ(playing.level_progress()->rows_needed(), playing.level_data()->need_rows());
    EXPECT_EQ(heard.restarted, 1);
}

TEST_F(LevelFlow, ThreeTimeOutsFromThreeLivesEndTheGameAfterTheThirdRestart)
{
    const auto user = log_in("Zoe");
    ASSERT_EQ(game->lives()->count(), 3);
    for (int expected : {2, 1, 0}) {
        SCOPED_TRACE(expected);
        time_out();
        EXPECT_EQ(game->lives()->count(), expected);
        EXPECT_FALSE(game->is_game_over());
        // The level-failed mode is current. This application shows no screens, so its
        // screen is never the top one: the next step finishes the mode, which restarts.
        ASSERT_NE(game->current_mode(), nullptr);
        game->update(0.01f);
        EXPECT_EQ(game->current_mode(), nullptr);
    }
    EXPECT_EQ(heard.failed, 3);
    EXPECT_EQ(heard.restarted, 2);
    EXPECT_TRUE(game->is_game_over());
    EXPECT_EQ(user->game, nullptr);
    // Out of lives, a time-out loses nothing more.
    EXPECT_EQ(game->lives()->count(), 0);
}

TEST_F(LevelFlow, GameOverEntersOneHighScoreOnTheNextStep)
{
    const auto user = log_in("Zoe");
    game->game_stat()->add_points(777);
    while (game->lives()->count() > 0)
        game->lives()->lose_life();
    game->restart_level();
    ASSERT_TRUE(game->is_game_over());
    EXPECT_EQ(user->game, nullptr);
    EXPECT_TRUE(lx::HighScores::instance().entries().empty());

    const float elapsed = game->level_time()->elapsed();
    game->update(0.5f);
    EXPECT_FALSE(game->is_game_over());
    EXPECT_FLOAT_EQ(game->level_time()->elapsed(), elapsed) << "no tick while the game ends";
    const lx::HighScoreEntry entry{"Zoe", 777, false};
    ASSERT_EQ(lx::HighScores::instance().entries().size(), 1u);
    EXPECT_EQ(lx::HighScores::instance().entries().front(), entry);
    const lx::HighScores reread(scores_path(), tables.file("no_default_scores.xml"));
    ASSERT_EQ(reread.entries().size(), 1u);
    EXPECT_EQ(reread.entries().front(), entry);

    // Entered once: the following steps play on.
    game->update(0.5f);
    EXPECT_EQ(lx::HighScores::instance().entries().size(), 1u);
}

TEST_F(LevelFlow, TheNextLevelAdvancesTheLevelAndItsStatistics)
{
    lx::SimpleGame& playing = *game;
    playing.update(1.0f);
    playing.bottle()->add(20);
    playing.next_level();
    EXPECT_EQ(playing.level_data()->number(), 2);
    EXPECT_EQ(playing.game_stat()->level_number(), 2);
    EXPECT_EQ(playing.game_stat()->level_name(), "level_2");
    const lx::XmlParseLevelData second(2);
    EXPECT_FLOAT_EQ(playing.level_time()->limit(), second.time());
    EXPECT_FLOAT_EQ(playing.level_time()->elapsed(), 0.0f);
    EXPECT_EQ(playing.level_progress()->rows_needed(), second.need_rows());
    EXPECT_EQ(playing.level_progress()->rows_done(), 0);
    EXPECT_FLOAT_EQ(playing.bottle()->fill(), 0.0f);
    EXPECT_FLOAT_EQ(playing.difficulty_factor(), 1.0f);
    EXPECT_EQ(heard.started, 1);
}

TEST_F(LevelFlow, TheLastLevelRepeatsWithAGrowingFactorThatARestartLeavesOut)
{
    lx::SimpleGame& playing = *game;
    const int last = static_cast<int>(lx::LevelTable::game().levels().rbegin()->first);
    while (playing.level_data()->number() < last)
        playing.next_level();
    EXPECT_FLOAT_EQ(playing.difficulty_factor(), 1.0f);
    const int need = playing.level_data()->need_rows();
    const float inc = playing.difficulty_increment();

    playing.next_level();
    EXPECT_EQ(playing.level_data()->number(), last);
    EXPECT_EQ(playing.game_stat()->level_number(), last + 1);
    EXPECT_EQ(playing.game_stat()->level_name(), "level_" + std::to_string(last + 1));
    EXPECT_FLOAT_EQ(playing.difficulty_factor(), 1.0f + inc);
    EXPECT_EQ(playing.level_progress()->rows_needed(), static_cast<int>(need * (1.0f + inc) + 0.5f));

    playing.next_level();
    EXPECT_FLOAT_EQ(playing.difficulty_factor(), 1.0f + 2 * inc);
    EXPECT_EQ(playing.level_progress()->rows_needed(), static_cast<int>(need * (1.0f + 2 * inc) + 0.5f));

    playing.restart_level();
    EXPECT_EQ(playing.level_progress()->rows_needed(), need);
    EXPECT_EQ(playing.game_stat()->level_number(), last + 2);
}

// Runs the play with the levels file of the test's in place of the game's: 0 when making
// the game throws "Can't load level", otherwise what the play answers for the game made
// (2 and 3 for other failures).
int play_with_levels(const std::string& levels_file, const std::function<int(lx::SimpleGame&)>& play)
{
    // The dictionary and the rest of the game's files come from the game folder as usual.
    const lx::SimpleVocabulary dictionary;
    Zesty::PakInterfaceBase* saved_pak = Zesty::GetPakInterface();
    gametest::LevelsFileOverride pak(saved_pak, levels_file);
    Zesty::SetPakInterface(&pak);
    int code = 1;
    try {
        lx::SimpleGame made;
        code = play(made);
    } catch (const std::runtime_error& e) {
        code = std::string(e.what()) == "Can't load level" ? 0 : 2;
    } catch (...) {
        code = 3;
    }
    Zesty::SetPakInterface(saved_pak);
    return code;
}

int make_game_without_level_one(const std::string& levels_file)
{
    return play_with_levels(levels_file, [](lx::SimpleGame&) { return 1; });
}

// A levels file with these levels after a default that gives a board and nothing else.
std::string levels_file_with(const std::string& levels)
{
    return R"(<levels_file>
  <level_difficult inc="0.1"/>
  <lives count="3" inc_points="2000"/>
  <levels>
    <default><board position="130;40" width="552"/></default>
)" + levels + R"(
  </levels>
</levels_file>
)";
}

// The level table is read once per process: the game is made in a process of its own,
// before anything there has read it.
class MissingLevel : public SimpleGameTest {};

TEST_F(MissingLevel, ALevelsFileWithoutLevelOneMakesNoGame)
{
    const std::string levels_file = tables.file("levels.xml");
    testsupport::write_file(levels_file, R"(<levels_file>
  <level_difficult inc="0.1"/>
  <lives count="3" inc_points="2000"/>
  <levels>
    <default time="240" need_rows="3"><board position="130;40" width="552"/></default>
  </levels>
</levels_file>
)");
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(std::_Exit(make_game_without_level_one(levels_file)), ::testing::ExitedWithCode(0), "");
}

struct FirstLevelCase {
    const char* name;
    const char* level;
    int code; // 0: "Can't load level"; 1: a game
};

void PrintTo(const FirstLevelCase& c, std::ostream* os)
{
    *os << c.name;
}

class UnplayableLevel : public SimpleGameTest, public ::testing::WithParamInterface<FirstLevelCase> {};

// A level that could only run out of time at once is not started: it counts as missing.
TEST_P(UnplayableLevel, AFirstLevelWithoutTimeRowsOrCellsMakesNoGame)
{
    const std::string levels_file = tables.file("levels.xml");
    testsupport::write_file(levels_file, levels_file_with(GetParam().level));
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(std::_Exit(make_game_without_level_one(levels_file)), ::testing::ExitedWithCode(GetParam().code), "");
}

INSTANTIATE_TEST_SUITE_P(
    Levels, UnplayableLevel,
    ::testing::Values(
        FirstLevelCase{"NoTime", R"(<level need_rows="2"><lines><line1 length="6" speed="10"/></lines></level>)", 0},
        FirstLevelCase{"TimeZero",
                       R"(<level time="0" need_rows="2"><lines><line1 length="6" speed="10"/></lines></level>)", 0},
        FirstLevelCase{"NoRows", R"(<level time="60"><lines><line1 length="6" speed="10"/></lines></level>)", 0},
        FirstLevelCase{"NoLines", R"(<level time="60" need_rows="2"/>)", 0},
        FirstLevelCase{"TopLineWithoutLength",
                       R"(<level time="60" need_rows="2"><lines><line1 speed="10"/><line2 length="6"/></lines></level>)",
                       0},
        // Lines that stand still still play.
        FirstLevelCase{"NoSpeed", R"(<level time="60" need_rows="2"><lines><line1 length="6"/></lines></level>)", 1}),
    [](const ::testing::TestParamInfo<FirstLevelCase>& info) { return std::string(info.param.name); });

// The level after an unplayable one is never reached, as after a missing one: the last
// playable level repeats, harder, and no life is lost.
TEST_F(MissingLevel, AnUnplayableNextLevelRepeatsTheLevelBeforeIt)
{
    const std::string levels_file = tables.file("levels.xml");
    testsupport::write_file(levels_file,
                            levels_file_with(R"(<level time="90" need_rows="2"><lines><line1 length="6"/></lines></level>)"
                                             R"(<level need_rows="3"><lines><line1 length="6"/></lines></level>)"
                                             R"(<level time="80" need_rows="2"><lines><line1 length="6"/></lines></level>)"));
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const auto play = [&] {
        return play_with_levels(levels_file, [](lx::SimpleGame& game) {
            game.next_level();
            const bool repeated = game.level_data()->number() == 1 && game.level_time()->limit() == 90.0f &&
                                  game.difficulty_factor() > 1.0f && game.lives()->count() == 3;
            game.update(0.033f);
            return repeated && !game.level_time()->is_over() && game.current_mode() == nullptr ? 10 : 11;
        });
    };
    EXPECT_EXIT(std::_Exit(play()), ::testing::ExitedWithCode(10), "");
}

} // namespace
