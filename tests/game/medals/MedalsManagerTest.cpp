/*
 * Tests of the medals manager, which counts game events against the thresholds file and queues
 * medals in the game's visualizer. The fixture writes that file to a temporary folder, builds the
 * manager from it and registers it as a listener on the game's events. The linked variant also
 * hands the manager the game, and only then is anything counted. Tests fire events (words, ticks,
 * points, rows, level start, restart and end, bonuses) and read back the counters, the medal
 * levels and the phrases in flight. The record tests build saved bytes by hand and check that load
 * and save agree on them.
 */
#include "MedalsFixture.h"

#include "core/ObjectStream.h"
#include "game/bonuses/BonusKinds.h"
#include "game/medals/MedalsManager.h"
#include "support/BoardDoubles.h"
#include "support/GameLogSink.h"
#include "support/WordDoubles.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <ostream>
#include <sstream>

namespace medalstest {
namespace {

// Each element names a kind and lists its thresholds in the levels attribute; submit_speed also
// carries the window length in seconds. The dot list is deliberately not ascending, so the scan
// order shows in the results.
const char* const thresholds_xml = R"(<medals>
  <word_len_count levels="10 50 100"/>
  <dot levels="5 1 3"/>
  <total_points levels="10 50 100"/>
  <word_len levels="6 7 8"/>
  <points_at_once levels="10"/>
  <new_row levels="2 4 6 8"/>
  <word_hard_letters levels="1"/>
  <max_word_low_group levels="1"/>
  <submit_speed levels="2 3 4" time="3"/>
  <freeze_master levels="5 10"/>
  <levels_completed levels="1 2 3"/>
  <half_level_time levels="1"/>
</medals>)";

// Members are built in declaration order, so dir exists before thresholds_file(dir) runs in the
// manager's initializer; moving dir below manager would hand the manager a folder not yet made.
class MedalsManagerTest : public ::testing::Test {
protected:
    MedalsManagerTest() { game.events()->add_listener(&manager); }
    // Tests that install their own high-score-place source would otherwise leave it for the next
    // test.
    ~MedalsManagerTest() override { lx::set_high_score_place_source({}); }

    // Static, because it runs while the fixture is still being built; returns the path the manager
    // is built from.
    static std::string thresholds_file(testsupport::TempDir& dir)
    {
        testsupport::write_file(dir.file("medals.xml"), thresholds_xml);
        return dir.file("medals.xml");
    }
    void submit(const std::string& letters)
    {
        // The word lives only for the call, so the manager must not keep the pointer.
        gametest::LettersWord word(letters);
        game.events()->on_word_submitted(&word);
    }
    void set_total(int total)
    {
        // Adds the difference, so the total becomes exactly the given number; e.g. 100 then 20
        // adds -80. The zero-point event without the at-once flag only makes the manager look at
        // the new total again.
        game.stat.add_points(total - game.stat.total());
        game.events()->on_points(0, false);
    }

    MedalSkin skin;
    MedalGame game;
    testsupport::TempDir dir;
    lx::MedalsManager manager{thresholds_file(dir)};
};

// A manager linked to the game, as the game screen leaves it.
class LinkedManagerTest : public MedalsManagerTest {
protected:
    // Without this call the manager ignores events, as the test near the end shows.
    LinkedManagerTest() { manager.set_game(&game); }
};

// name becomes the test's suffix; value is checked against the thresholds of kind and should give
// level.
struct LevelCase {
    const char* name;
    const char* kind;
    float value;
    int level;
};

// Lets gtest print a readable case instead of raw bytes when a check fails.
void PrintTo(const LevelCase& c, std::ostream* out) { *out << c.kind << " " << c.value << " -> " << c.level; }

class LevelOfTest : public LinkedManagerTest, public ::testing::WithParamInterface<LevelCase> {};

TEST_P(LevelOfTest, CountsTheThresholdsReachedScanningFromTheLast)
{
    EXPECT_EQ(manager.level_of(GetParam().kind, GetParam().value), GetParam().level);
}

// With dot "5 1 3" and value 2, the scan from the last: 3 is not reached, 1 is, so the level is 2.
// Value 5 already reaches the last threshold 3, so it gives 3 although 5 is the first. A kind
// missing from the file, or without a levels attribute, gives 0.
INSTANTIATE_TEST_SUITE_P(
    Thresholds, LevelOfTest,
    ::testing::Values(LevelCase{"below_the_first", "word_len_count", 9.0f, 0},
                      LevelCase{"at_the_first", "word_len_count", 10.0f, 1},
                      LevelCase{"just_below_the_second", "word_len_count", 49.9f, 1},
                      LevelCase{"at_the_second", "word_len_count", 50.0f, 2},
                      LevelCase{"at_the_last", "word_len_count", 100.0f, 3},
                      LevelCase{"far_above", "word_len_count", 1e6f, 3},
                      LevelCase{"unordered_list_two", "dot", 2.0f, 2},
                      LevelCase{"unordered_list_below_all", "dot", 0.5f, 0},
                      LevelCase{"unordered_list_at_the_first_is_past_the_last", "dot", 5.0f, 3},
                      LevelCase{"absent_attribute", "unique_word", 100.0f, 0},
                      LevelCase{"unknown_kind", "no_such_kind", 100.0f, 0}),
    [](const ::testing::TestParamInfo<LevelCase>& info) { return std::string(info.param.name); });

TEST_F(LinkedManagerTest, ReadsEveryKindAndTheSpeedWindow)
{
    EXPECT_EQ(manager.thresholds().size(), 15u);
    EXPECT_EQ(manager.thresholds().at("dot"), (std::vector<float>{5, 1, 3}));
    EXPECT_TRUE(manager.thresholds().at("jewels_count").empty());
    // The window comes from the time attribute of submit_speed.
    EXPECT_EQ(manager.submit_speed_time(), 3.0f);
    EXPECT_EQ(manager.medal_levels().size(), 22u);
}

// Going from 10 to 100 flies only total_points_3, never total_points_2; falling back to 20 adds no
// flight.
TEST_F(LinkedManagerTest, AwardsOnlyTheNewLevelWhenAValueJumpsOverThresholds)
{
    set_total(9);
    EXPECT_TRUE(game.flying().empty());
    set_total(10);
    EXPECT_EQ(game.flying(), std::vector<std::string>{phrase_of("total_points_1")});
    set_total(100);
    EXPECT_EQ(game.flying(), (std::vector<std::string>{phrase_of("total_points_1"), phrase_of("total_points_3")}));
    EXPECT_EQ(manager.medal_levels().at("total_points"), 3);
    set_total(20);
    EXPECT_EQ(game.flying().size(), 2u);
}

// The ticks put submits at 1, 2 and 5 seconds. At 5, the entry at 1 is 4 seconds old and drops
// out; the one at 2 is exactly 3 old and stays. Two entries reach the first threshold of "2 3 4".
TEST_F(LinkedManagerTest, SpeedWindowKeepsTheWordsWithinItsTime)
{
    game.events()->on_level_start();
    for (float step : {1.0f, 1.0f, 3.0f}) {
        game.events()->on_tick(step);
        submit("cat");
    }
    EXPECT_EQ(manager.submit_times(), (std::vector<float>{2.0f, 5.0f}));
    EXPECT_EQ(manager.submit_speed_count(), 2);
    EXPECT_EQ(manager.medal_levels().at("submit_speed"), 1);
}

// After the restart, with the stat on level 3, levels_completed reads 2, the second threshold of
// "1 2 3".
TEST_F(LinkedManagerTest, RestartStartsTheLevelClockAndTheWindowAgain)
{
    game.events()->on_tick(4.0f);
    submit("cat");
    game.stat.start_level("level_3", 3);
    game.events()->on_level_restart();
    EXPECT_EQ(manager.level_seconds(), 0.0f);
    EXPECT_TRUE(manager.submit_times().empty());
    EXPECT_EQ(manager.levels_completed(), 2);
    EXPECT_EQ(manager.medal_levels().at("levels_completed"), 2);
}

// From 0: rises of 4 and 2 add 6; the drop to 2 adds the whole 2; the unchanged 2 adds nothing,
// giving 8, past the first threshold 5 but short of 10.
TEST_F(LinkedManagerTest, FrozenTotalThatDropsAddsTheWholeNewTotal)
{
    for (float frozen : {4.0f, 6.0f, 2.0f, 2.0f})
        game.time.frozen = frozen, game.events()->on_tick(0.1f);
    EXPECT_FLOAT_EQ(manager.freeze_master_time(), 8.0f);
    EXPECT_EQ(manager.last_frozen_total(), 2.0f);
    EXPECT_EQ(manager.medal_levels().at("freeze_master"), 1);
}

// Fifty points reach the single threshold 10 only when the event is flagged as one scoring.
TEST_F(LinkedManagerTest, PointsWithoutTheFlagNeverCountAsPointsAtOnce)
{
    game.events()->on_points(50, false);
    EXPECT_EQ(manager.medal_levels().at("points_at_once"), 0);
    game.events()->on_points(50, true);
    EXPECT_EQ(manager.medal_levels().at("points_at_once"), 1);
}

// Ten nine-letter words reach the first threshold 10, so the level rises even though no picture
// exists for it.
TEST_F(LinkedManagerTest, NineLetterWordIsCountedAndStoredWithoutAFlight)
{
    submit("abcdefghi");
    EXPECT_EQ(manager.words_by_length().at(9), 1);
    EXPECT_EQ(manager.medal_levels().at("word_len_count_9"), 0);
    for (int i = 1; i < 10; ++i)
        submit("abcdefghi");
    EXPECT_EQ(manager.medal_levels().at("word_len_count_9"), 1);
    // The length medal flies; the catalogue has no nine-letter count medal.
    EXPECT_EQ(game.flying().front(), phrase_of("word_len_3"));
    for (const std::string& phrase : game.flying())
        EXPECT_EQ(phrase.find("word_len_count"), std::string::npos) << phrase;
}

// The price bounds stay in force only while this object lives.
TEST_F(LinkedManagerTest, PriceGroupsDecideHardAndPlainLetterWords)
{
    boardtest::PriceBounds bounds("0.05", "0.2");
    game.stats = boardtest::letter_stats({"aaaaaaaaaa", "eeeeeeeeee", "bbb"});
    submit("aeaeaeae"); // eight plain letters
    submit("bzb");      // no plain letter
    submit("abz");
    EXPECT_EQ(manager.max_word_low_group(), 1);
    EXPECT_EQ(manager.word_hard_letters(), 1);
    game.events()->on_letters_removed("aabzz");
    // Counts come from the removed letters, keyed by how many dots a letter has.
    EXPECT_EQ(manager.dot_counts(), (lx::MedalsManager::IntMap{{0, 2}, {1, 1}, {2, 2}}));
    // dot "5 1 3": two plain letters reach level 2, one rare letter level 1.
    EXPECT_EQ(manager.medal_levels().at("non_dot"), 2);
    EXPECT_EQ(manager.medal_levels().at("one_dot"), 2);
    EXPECT_EQ(manager.medal_levels().at("two_dot"), 2);
}

TEST_F(LinkedManagerTest, RisingFromThirdToFirstPlaceAwardsThreeMedals)
{
    // Places for totals 50, 150, 160, 250, 350, 400 are 7, 2, 2, 1, 0, 0. Place 7 gives nothing;
    // 2, 1 and 0 give the third, second and first place medals; the repeated 2 and 0 add none.
    lx::set_high_score_place_source([](int total) { return total < 100 ? 7 : total < 200 ? 2 : total < 300 ? 1 : 0; });
    for (int total : {50, 150, 160, 250, 350, 400})
        set_total(total);
    EXPECT_EQ(game.high_score_place(), 0);
    std::vector<std::string> places;
    for (const std::string& phrase : game.flying())
        if (phrase.find("high_score_place") != std::string::npos)
            places.push_back(phrase);
    EXPECT_EQ(places, (std::vector<std::string>{phrase_of("high_score_place_3"), phrase_of("high_score_place_2"),
                                                phrase_of("high_score_place_1")}));
}

TEST_F(LinkedManagerTest, LevelRecordMedalIsGivenOncePerGame)
{
    // Before the record is beaten no medal is marked.
    game.events()->on_points(1, false);
    EXPECT_FALSE(game.record_medal);
    game.record_beaten = true;
    // The second event after the record is beaten finds the game's mark already set, so only one
    // flight is queued.
    game.events()->on_points(1, false);
    game.events()->on_points(1, false);
    EXPECT_TRUE(game.record_medal);
    EXPECT_EQ(game.flying(), std::vector<std::string>{phrase_of("level_record")});
}

TEST_F(LinkedManagerTest, JewelsAndOtherBonusesAreCountedApart)
{
    // A jewel counts only as a jewel, not in the bonus count.
    lx::JewelBonus jewel;
    boardtest::CountingBonus other;
    game.events()->on_bonus_used(&jewel);
    game.events()->on_bonus_used(&other);
    game.events()->on_bonus_used(&other);
    EXPECT_EQ(manager.jewels_count(), 1);
    EXPECT_EQ(manager.bonuses_count(), 2);
}

TEST_F(LinkedManagerTest, HalfLevelTimeCountsLevelsDoneWithinHalfTheirLimit)
{
    // Fifty-one of 100 seconds is over half, so nothing counts; 50 is exactly half and counts.
    game.time.limit_seconds = 100.0f;
    game.time.elapsed_seconds = 51.0f;
    game.events()->on_level_complete();
    EXPECT_EQ(manager.half_level_time(), 0);
    game.time.elapsed_seconds = 50.0f;
    game.events()->on_level_complete();
    EXPECT_EQ(manager.half_level_time(), 1);
    EXPECT_EQ(manager.medal_levels().at("half_level_time"), 1);
}

// The unique-word count is read from the installed profile; the scope removes it at the end of the
// test.
TEST_F(LinkedManagerTest, UniqueWordsComeFromTheActiveProfile)
{
    FakeProfile profile;
    ProfileScope scope(&profile);
    EXPECT_EQ(manager.medal_levels().at("unique_word"), 0);
    profile.used_words = 5;
    submit("cat");
    // unique_word has no thresholds in this file: the level stays, nothing throws.
    EXPECT_EQ(manager.medal_levels().at("unique_word"), 0);
}

// Tutorial mode is read from the profile on each call, so turning it off re-enables the same
// manager.
TEST_F(LinkedManagerTest, NothingIsCountedInTutorialMode)
{
    FakeProfile profile;
    profile.tutorial = true;
    ProfileScope scope(&profile);
    EXPECT_FALSE(manager.is_enabled());
    game.events()->on_level_start();
    game.events()->on_tick(1.0f);
    submit("abcdefgh");
    game.events()->on_new_row();
    game.events()->on_points(100, true);
    set_total(500);
    EXPECT_TRUE(manager.words_by_length().empty());
    EXPECT_EQ(manager.new_row(), 0);
    EXPECT_EQ(manager.level_seconds(), 0.0f);
    EXPECT_TRUE(game.flying().empty());
    profile.tutorial = false;
    EXPECT_TRUE(manager.is_enabled());
}

TEST_F(MedalsManagerTest, ManagerWithoutAGameCountsNothing)
{
    game.events()->on_new_row();
    submit("cat");
    game.events()->on_tick(1.0f);
    EXPECT_EQ(manager.new_row(), 0);
    EXPECT_TRUE(manager.words_by_length().empty());
    manager.set_game(&game);
    game.events()->on_new_row();
    EXPECT_EQ(manager.new_row(), 1);
}

// With the thresholds file missing, its path is logged and every threshold list is empty, so
// twenty rows and 1000 points at once earn nothing. Only the two medals that need no thresholds
// fly, place first and then record. The place source is reset before the checks so a failure
// cannot leave it installed.
TEST(MedalsManagerFile, WithoutTheFileOnlyHighScoreAndRecordMedalsAreWon)
{
    MedalSkin skin;
    MedalGame game;
    gametest::GameLogSink log;
    testsupport::TempDir dir;
    lx::MedalsManager manager(dir.file("missing.xml"));
    EXPECT_NE(log.text().find(dir.file("missing.xml")), std::string::npos);
    EXPECT_TRUE(manager.thresholds().empty());
    EXPECT_EQ(manager.submit_speed_time(), 0.0f);
    manager.set_game(&game);
    game.events()->add_listener(&manager);
    lx::set_high_score_place_source([](int) { return 0; });
    game.record_beaten = true;
    for (int i = 0; i < 20; ++i)
        game.events()->on_new_row();
    game.events()->on_points(1000, true);
    lx::set_high_score_place_source({});
    EXPECT_EQ(game.flying(), (std::vector<std::string>{phrase_of("high_score_place_1"), phrase_of("level_record")}));
}

// The saved record, written out field by field.
struct Bytes {
    // Each value is appended as its four raw bytes in the machine's own order.
    Bytes& u32(std::uint32_t v)
    {
        text.append(reinterpret_cast<const char*>(&v), 4);
        return *this;
    }
    Bytes& f32(float v)
    {
        text.append(reinterpret_cast<const char*>(&v), 4);
        return *this;
    }
    // A string is written as its length as u32, then its characters, with no terminator.
    Bytes& str(const std::string& s)
    {
        u32(static_cast<std::uint32_t>(s.size()));
        text += s;
        return *this;
    }
    std::string text;
};

// Maps are a u32 entry count followed by key and value pairs; e.g. the dot counts hold 0 -> 12 and
// 2 -> 3. The submit-times list that follows is left to the caller.
Bytes record_head()
{
    Bytes b;
    b.u32(0);                                            // version
    b.u32(2).str("new_row").u32(1).str("word_len").u32(3); // medal levels
    b.u32(1).u32(5).u32(7);                              // words by length
    b.u32(31);                                           // new rows
    b.u32(2).u32(0).u32(12).u32(2).u32(3);               // dot counts
    b.u32(4).u32(1).u32(2).u32(9).u32(5);                // hard, plain eight, half time, bonuses, jewels
    return b;
}

void record_tail(Bytes& b)
{
    // Level seconds, levels completed, submit-speed count, last frozen total and freeze-master
    // time, in that order.
    b.f32(2.75f).u32(6).u32(3).f32(10.5f).f32(21.0f);
}

std::string saved(const lx::MedalsManager& manager)
{
    std::ostringstream bytes;
    // The stream writes into the string stream's buffer, so bytes.str() holds exactly what save
    // wrote.
    quarn::io::OStream out(bytes.rdbuf());
    manager.save(out);
    return bytes.str();
}

void load(lx::MedalsManager& manager, const std::string& bytes)
{
    std::istringstream in_bytes(bytes);
    quarn::io::IStream in(in_bytes.rdbuf());
    manager.load(in);
}

TEST(MedalsManagerRecord, HandMadeRecordReadsAndWritesBackByteForByte)
{
    Bytes b = record_head();
    b.u32(2).f32(1.5f).f32(2.5f);
    record_tail(b);
    testsupport::TempDir dir;
    lx::MedalsManager manager(dir.file("none.xml"));
    load(manager, b.text);
    // Loading replaces the level map, so only the two saved keys remain of the fresh manager's
    // set.
    EXPECT_EQ(manager.medal_levels(), (lx::MedalsManager::Levels{{"new_row", 1}, {"word_len", 3}}));
    EXPECT_EQ(manager.words_by_length(), (lx::MedalsManager::IntMap{{5, 7}}));
    EXPECT_EQ(manager.new_row(), 31);
    EXPECT_EQ(manager.dot_counts(), (lx::MedalsManager::IntMap{{0, 12}, {2, 3}}));
    EXPECT_EQ(manager.word_hard_letters(), 4);
    EXPECT_EQ(manager.max_word_low_group(), 1);
    EXPECT_EQ(manager.half_level_time(), 2);
    EXPECT_EQ(manager.bonuses_count(), 9);
    EXPECT_EQ(manager.jewels_count(), 5);
    EXPECT_EQ(manager.submit_times(), (std::vector<float>{1.5f, 2.5f}));
    EXPECT_EQ(manager.level_seconds(), 2.75f);
    EXPECT_EQ(manager.levels_completed(), 6);
    EXPECT_EQ(manager.submit_speed_count(), 3);
    EXPECT_EQ(manager.last_frozen_total(), 10.5f);
    EXPECT_EQ(manager.freeze_master_time(), 21.0f);
    // Saving writes every field back in the same order and form, so the bytes match.
    EXPECT_EQ(saved(manager), b.text);
}

TEST(MedalsManagerRecord, LongCountMarkerIsFollowedByTheRealCount)
{
    Bytes marked = record_head();
    // The marker takes the count's place and the real count 1 follows it.
    marked.u32(0xFFFFFFFEu).u32(1).f32(4.0f);
    record_tail(marked);
    Bytes plain = record_head();
    plain.u32(1).f32(4.0f);
    record_tail(plain);
    testsupport::TempDir dir;
    lx::MedalsManager manager(dir.file("none.xml"));
    load(manager, marked.text);
    EXPECT_EQ(manager.submit_times(), std::vector<float>{4.0f});
    // Saving writes the plain count, so the output matches the unmarked record.
    EXPECT_EQ(saved(manager), plain.text);
}

TEST(MedalsManagerRecord, FreshManagerSavesEveryKeyAtLevelZero)
{
    testsupport::TempDir dir;
    lx::MedalsManager manager(dir.file("none.xml"));
    const std::string bytes = saved(manager);
    std::uint32_t count = 0;
    // The level count sits right after the four-byte version.
    std::memcpy(&count, bytes.data() + 4, 4);
    EXPECT_EQ(count, 22u);
    lx::MedalsManager read(dir.file("none.xml"));
    load(read, bytes);
    EXPECT_EQ(read.medal_levels(), manager.medal_levels());
}

// The profile that reads the record catches the failure and goes on with what was read.
TEST(MedalsManagerRecord, CutRecordWithAHugeCountFailsAtItsEnd)
{
    Bytes b;
    // The count claims far more pairs than follow; only one is present.
    b.u32(0).u32(0xFFFFFFF0u).str("new_row").u32(2);
    testsupport::TempDir dir;
    lx::MedalsManager manager(dir.file("none.xml"));
    EXPECT_ANY_THROW(load(manager, b.text));
    // The pair read before the data ran out is kept.
    EXPECT_EQ(manager.medal_levels().at("new_row"), 2);
    EXPECT_LE(manager.medal_levels().size(), 2u);
}

} // namespace
} // namespace medalstest
