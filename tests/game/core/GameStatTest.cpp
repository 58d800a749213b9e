/*
 * Checks the game statistics: points per level and in total, how level points turn into lives, the
 * best word, level naming and advancing, and the count of new words taken from the active profile.
 * It also checks the saved record's byte layout and how it loads. Each test gets a SimpleLives of
 * three lives at 100 points a life and a GameStat tied to it. SetUp serves a FakeProfile as the
 * active profile, and TearDown removes it.
 */
#include "game/core/GameStat.h"

#include "StatusFixture.h"
#include "core/ObjectStream.h"
#include "game/core/ActiveProfile.h"
#include "game/core/Lives.h"

#include <gtest/gtest.h>

#include <cstring>
#include <sstream>

namespace {

namespace io = quarn::io;
using quarn::lexorb::ActiveProfile;
using quarn::lexorb::GameStat;
using quarn::lexorb::SimpleLives;
using namespace statustest;

// Reports a settable used-word count, which unique_words measures against.
class FakeProfile : public ActiveProfile {
public:
    int used_word_count() const override { return used; }
    std::string name() const override { return "Ann"; }
    bool in_tutorial() const override { return false; }
    int used = 0;
};

// Statistics linked to lives at 100 points a life, with an active profile installed.
class GameStatTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The profile comes from a callback so tests can swap or remove it; TearDown resets the
        // callback so no later test reaches a destroyed fixture.
        quarn::lexorb::set_active_profile_source([this] { return &profile; });
    }
    void TearDown() override { quarn::lexorb::set_active_profile_source(nullptr); }

    testsupport::TempDir dir;
    FakeProfile profile;
    SimpleLives lives{levels_file(dir, "<lives count=\"3\" inc_points=\"100\"/>")};
    GameStat stat{&lives};
};

TEST_F(GameStatTest, ANewGameStartsAtLevelOneWithNothingScored)
{
    EXPECT_EQ(stat.level_name(), "level_1");
    EXPECT_EQ(stat.level_number(), 1);
    EXPECT_EQ(stat.total(), 0);
    EXPECT_EQ(stat.level_points(), 0);
    EXPECT_EQ(stat.time_bonus(), 0);
    EXPECT_EQ(stat.best_word(), "");
    EXPECT_TRUE(stat.speed_bonuses().empty());
}

TEST_F(GameStatTest, PointsRaiseBothTotalsAndTurnIntoLives)
{
    stat.add_points(60);
    stat.add_points(70);
    EXPECT_EQ(stat.total(), 130);
    EXPECT_EQ(stat.level_points(), 130);
    // 130 points at 100 a life gain one life, so 3 + 1 = 4, and 200 - 130 = 70 points are still
    // needed for the next life.
    EXPECT_EQ(lives.count(), 4);
    EXPECT_EQ(lives.points_left(), 70);
}

TEST_F(GameStatTest, TheTimeBonusRaisesOnlyTheTotalAndGivesNoLife)
{
    stat.add_points(50);
    stat.add_time_bonus(500);
    EXPECT_EQ(stat.time_bonus(), 500);
    EXPECT_EQ(stat.total(), 550);
    EXPECT_EQ(stat.level_points(), 50);
    EXPECT_EQ(lives.count(), 3);
    // Still 100 - 50 = 50 to the next life, because the 500 bonus never reached the lives.
    EXPECT_EQ(lives.points_left(), 50);
    stat.add_time_bonus(20); // the last level's bonus replaces the one before
    EXPECT_EQ(stat.time_bonus(), 20);
    // The total keeps every bonus added, 50 + 500 + 20 = 570, while time_bonus holds only the
    // latest one.
    EXPECT_EQ(stat.total(), 570);
}

TEST_F(GameStatTest, OfTwoEqualWordsTheFirstStaysTheBest)
{
    stat.set_best_word("cat", 10);
    stat.set_best_word("dog", 10);
    // A later word replaces the best only when it scores strictly more points.
    EXPECT_EQ(stat.best_word(), "cat");
    stat.set_best_word("zebra", 11);
    stat.set_best_word("ox", 3);
    EXPECT_EQ(stat.best_word(), "zebra");
    EXPECT_EQ(stat.best_word_points(), 11);
}

TEST_F(GameStatTest, NextLevelFromNineIsLevelTenWithTheLevelsScoresCleared)
{
    stat.start_level("level_9", 9);
    stat.add_points(120);
    stat.set_best_word("quartz", 40);
    stat.add_time_bonus(30);
    stat.next_level();
    EXPECT_EQ(stat.level_name(), "level_10");
    EXPECT_EQ(stat.level_number(), 10);
    EXPECT_EQ(stat.level_points(), 0);
    EXPECT_EQ(stat.best_word(), "");
    EXPECT_EQ(stat.best_word_points(), 0);
    EXPECT_TRUE(stat.speed_bonuses().empty());
    // The total survives the level change: 120 points plus the 30 bonus.
    EXPECT_EQ(stat.total(), 150);
    EXPECT_EQ(stat.time_bonus(), 30);
}

TEST_F(GameStatTest, RestartLevelKeepsTheKeyAndNumberAndClearsTheLevel)
{
    stat.start_level("level_4", 4);
    stat.add_points(80);
    stat.restart_level();
    EXPECT_EQ(stat.level_name(), "level_4");
    EXPECT_EQ(stat.level_number(), 4);
    EXPECT_EQ(stat.level_points(), 0);
    EXPECT_EQ(stat.total(), 80);
}

TEST_F(GameStatTest, UniqueWordsCountTheProfilesNewWordsFromTheFirstAward)
{
    profile.used = 40;
    EXPECT_EQ(stat.unique_words(), 0); // no base yet
    // The base is taken before the word enters the profile's words, so the word counts.
    stat.add_points(10);
    profile.used = 41;
    // The base of 40 was taken at the first award, so 41 - 40 = 1.
    EXPECT_EQ(stat.unique_words(), 1);
    profile.used = 44;
    stat.add_points(10);
    // The second award keeps the base of 40, so 44 - 40 = 4.
    EXPECT_EQ(stat.unique_words(), 4);
    stat.next_level();
    // next_level takes a new base from the profile's current 44, so a later count of 46 gives 2.
    EXPECT_EQ(stat.unique_words(), 0);
    profile.used = 46;
    EXPECT_EQ(stat.unique_words(), 2);
}

TEST_F(GameStatTest, WithoutAProfileNoWordsAreNew)
{
    quarn::lexorb::set_active_profile_source(nullptr);
    stat.add_points(10);
    EXPECT_EQ(stat.unique_words(), 0);
}

// Gives the value's bytes as they sit in memory, matching how this test expects the record's
// integers.
std::string int32(std::int32_t value)
{
    return std::string(reinterpret_cast<const char*>(&value), 4);
}

// Gives the string's bytes as OStream writes them, so the expected record follows that encoding,
// whatever it is.
std::string text(const std::string& value)
{
    std::ostringstream bytes;
    io::OStream out(bytes.rdbuf());
    out.write_string(value);
    return bytes.str();
}

TEST_F(GameStatTest, TheRecordHoldsItsFieldsInOrder)
{
    profile.used = 7;
    stat.start_level("level_3", 3);
    stat.add_points(90);
    stat.set_best_word("fox", 25);
    stat.add_time_bonus(15);
    // Fields in order: a leading zero, total 105 (90 points plus the 15 bonus), level points 90,
    // word base 7, a zero count for the empty speed bonus map, the level name, its number, the
    // best word and its points. The time bonus has no field of its own.
    const std::string expected = int32(0) + int32(105) + int32(90) + int32(7) + int32(0) + text("level_3") +
                                 int32(3) + text("fox") + int32(25);
    EXPECT_EQ(saved(stat), expected);
}

TEST_F(GameStatTest, AfterLoadingTheFieldsAreBackAndTheTimeBonusIsZero)
{
    profile.used = 7;
    stat.start_level("level_3", 3);
    stat.add_points(90);
    stat.set_best_word("fox", 25);
    stat.add_time_bonus(15);
    std::string bytes = saved(stat);
    // Two speed bonus entries, as an older game may hold them.
    const std::string map = int32(2) + int32(3) + int32(30) + int32(5) + int32(50);
    // Byte 16 holds the map's zero count, after four 32-bit fields. It is swapped for a count of 2
    // followed by two key and value pairs.
    bytes.replace(16, 4, map);

    GameStat read(&lives);
    read.add_time_bonus(99); // even over a used instance
    std::istringstream in_bytes(bytes);
    io::IStream in(in_bytes.rdbuf());
    read.load(in);
    EXPECT_FALSE(in.failed());
    EXPECT_EQ(read.total(), 105);
    EXPECT_EQ(read.level_points(), 90);
    EXPECT_EQ(read.level_name(), "level_3");
    EXPECT_EQ(read.level_number(), 3);
    EXPECT_EQ(read.best_word(), "fox");
    EXPECT_EQ(read.best_word_points(), 25);
    // Loading sets the time bonus to zero, dropping both the 15 in the record and the 99 added
    // before the load.
    EXPECT_EQ(read.time_bonus(), 0);
    EXPECT_EQ(read.speed_bonuses(), (std::map<int, int>{{3, 30}, {5, 50}}));
    profile.used = 9;
    // The loaded base is 7, so 9 - 7 = 2.
    EXPECT_EQ(read.unique_words(), 2);
    // Saving again gives back the patched bytes, map included.
    EXPECT_EQ(saved(read), bytes);
}

} // namespace
