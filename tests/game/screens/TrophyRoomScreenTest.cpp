// The trophy room on the build's game folder: which medal entries are listed and won, the
// goals their tooltips tell, the high-score places, keys outside the catalogue, the ways
// to close it and the authored layout and texts. Writes first_look/trophy_room.png.
#include "core/ObjectStream.h"
#include "core/TextArguments.h"
#include "engine/graphics/Image.h"
#include "game/medals/Medal.h"
#include "game/medals/MedalsManager.h"
#include "game/profiles/User.h"
#include "game/records/HighScores.h"
#include "game/screens/TrophyRoomScreen.h"
#include "support/TestSupport.h"
#include "tinbox/gui/Skin.h"
#include "tinbox/gui/StaticImage.h"
#include "tinbox/gui/StaticText.h"
#include "tinbox/gui/StringPushButton.h"
#include "tinbox/gui/TextTooltip.h"

#include "ScoreScreensFixture.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <map>
#include <memory>
#include <ostream>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace lx = quarn::lexorb;
using quarn::tinbox::Skin;
using scoretest::Box;

// Each kind's levels attribute gives its goal for level 1, 2 and 3. points_at_once lists only one
// goal, so its level 2 reads 0. submit_speed's time of 10.5 is shown as "10". freeze_master's 90
// and 600 seconds are shown as "1:30" and "10:00".
const char* const thresholds_xml = R"(<medals>
  <word_len_count levels="10 50 100"/>
  <unique_word levels="20 40 80"/>
  <total_points levels="1000 5000 20000"/>
  <new_row levels="2 4 6"/>
  <points_at_once levels="50"/>
  <dot levels="100 200 300"/>
  <word_hard_letters levels="3 6 9"/>
  <max_word_low_group levels="1 2 3"/>
  <submit_speed levels="3 5 8" time="10.5"/>
  <half_level_time levels="1 2 4"/>
  <freeze_master levels="30 90 600"/>
  <bonuses_count levels="5 10 15"/>
  <jewels_count levels="1 2 3"/>
  <levels_completed levels="5 15 30"/>
</medals>
)";

// A player's medal record as the profile file keeps it; every key a new manager knows
// starts at level 0.
struct Progress {
    // The manager is built on a file that does not exist in a temporary folder, so its
    // medal_levels gives every key it knows at level 0.
    Progress()
    {
        testsupport::TempDir dir;
        levels = lx::MedalsManager(dir.file("none.xml")).medal_levels();
    }

    // The reached level of each medal key, written into the record in the map's sorted order.
    std::map<std::string, int> levels;
    std::map<int, int> words_by_length;
    int new_row = 0;
    std::map<int, int> dot_counts;
    int word_hard_letters = 0;
    int max_word_low_group = 0;
    int half_level_time = 0;
    int bonuses_count = 0;
    int jewels_count = 0;
    int levels_completed = 0;
    int submit_speed_count = 0;
    float freeze_master_time = 0.0f;

    // Loads the record into the manager.
    void apply_to(lx::MedalsManager& medals) const
    {
        std::string bytes;
        auto u32 = [&](std::uint32_t v) { bytes.append(reinterpret_cast<const char*>(&v), 4); };
        auto f32 = [&](float v) { bytes.append(reinterpret_cast<const char*>(&v), 4); };
        // A map is written as its size, then each key and value pair in ascending key order.
        auto int_map = [&](const std::map<int, int>& map) {
            u32(static_cast<std::uint32_t>(map.size()));
            for (const auto& [key, value] : map) {
                u32(static_cast<std::uint32_t>(key));
                u32(static_cast<std::uint32_t>(value));
            }
        };
        u32(0);
        u32(static_cast<std::uint32_t>(levels.size()));
        for (const auto& [key, level] : levels) {
            u32(static_cast<std::uint32_t>(key.size()));
            bytes += key;
            u32(static_cast<std::uint32_t>(level));
        }
        int_map(words_by_length);
        u32(static_cast<std::uint32_t>(new_row));
        int_map(dot_counts);
        for (int counter : {word_hard_letters, max_word_low_group, half_level_time, bonuses_count, jewels_count})
            u32(static_cast<std::uint32_t>(counter));
        u32(0); // no submit times
        f32(0.0f);
        u32(static_cast<std::uint32_t>(levels_completed));
        u32(static_cast<std::uint32_t>(submit_speed_count));
        f32(0.0f);
        f32(freeze_master_time);
        std::istringstream in_bytes(bytes);
        quarn::io::IStream in(in_bytes.rdbuf());
        medals.load(in);
    }
};

// The counters every argument case starts from.
Progress busy_player()
{
    Progress p;
    p.words_by_length = {{5, 7}, {9, 2}};
    p.new_row = 31;
    p.dot_counts = {{0, 12}, {2, 3}};
    p.word_hard_letters = 4;
    p.max_word_low_group = 1;
    p.half_level_time = 2;
    p.bonuses_count = 9;
    p.jewels_count = 5;
    p.levels_completed = 17;
    p.submit_speed_count = 3;
    p.freeze_master_time = 75.4f;
    return p;
}

// Supplies the player-side values of the cases: 3 used words for unique_word, 15230 for
// total_points, and 412 for points_at_once.
lx::TrophyPlayer mira()
{
    lx::TrophyPlayer player;
    player.name = "Mira";
    player.used_words = 3;
    player.game_record = 15230;
    player.max_points_at_once = 412;
    return player;
}

// Scores fall by 100 per name, so the order of the names is the order of the places. For example,
// {"Ann", "Olek"} puts Olek in second place and leaves the third place empty.
lx::HighScores table_of_names(const std::vector<std::string>& names)
{
    lx::HighScores table;
    int points = 9000;
    for (const std::string& name : names) {
        table.insert({name, points, false});
        points -= 100;
    }
    return table;
}

// ---- The arguments of each kind, applied to a probe text ----

struct ArgumentCase {
    std::string name;
    std::string key;
    int level;
    std::string probe;
    std::string expected;
    // The level reached of "levels_completed"; -1 leaves the key out.
    int levels_completed_level = 0;
};

void PrintTo(const ArgumentCase& c, std::ostream* out) { *out << c.name; }

class TooltipArguments : public ::testing::TestWithParam<ArgumentCase> {
protected:
    // An empty file text writes no file, so the manager reads a path that does not exist, and the
    // second suite expects zero goals from it. The levels_completed key is set to the case's
    // level, or removed when that level is negative.
    std::string apply(const std::string& file_text, const ArgumentCase& c)
    {
        if (!file_text.empty())
            std::ofstream(dir.file("medals.xml")) << file_text;
        lx::MedalsManager medals(dir.file("medals.xml"));
        Progress progress = busy_player();
        if (c.levels_completed_level < 0)
            progress.levels.erase("levels_completed");
        else
            progress.levels["levels_completed"] = c.levels_completed_level;
        progress.apply_to(medals);
        const lx::HighScores scores = table_of_names({"Ann", "Olek"});
        std::string text = c.probe;
        // Placeholders the kind does not fill stay in the text as written, as the word_len and
        // next_count cases expect.
        lx::medal_tooltip_arguments(medals, c.key, c.level, mira(), scores).apply(text);
        return text;
    }
    testsupport::TempDir dir;
};

TEST_P(TooltipArguments, FillTheKindsPlaceholders)
{
    EXPECT_EQ(apply(thresholds_xml, GetParam()), GetParam().expected);
}

// For levels_completed, the case's last number is the level reached. With none reached, the first
// goal, 5, is shown and there is no next goal. At the last level the next goal stays unfilled.
// Without the key, the entry's own level is used: level 2 gives 15 and 30.
INSTANTIATE_TEST_SUITE_P(
    Kinds, TooltipArguments,
    ::testing::Values(
        ArgumentCase{"WordLengthCount", "word_len_count_5", 2, "%length%/%count%/%used%", "5/50/7"},
        ArgumentCase{"WordLengthNeverUsed", "word_len_count_4", 3, "%length%/%count%/%used%", "4/100/0"},
        ArgumentCase{"WordLengthNine", "word_len_count_9", 1, "%length%/%count%/%used%", "9/10/2"},
        ArgumentCase{"PlainLetters", "non_dot", 1, "%count%/%used%", "100/12"},
        ArgumentCase{"OnePipLetters", "one_dot", 2, "%count%/%used%", "200/0"},
        ArgumentCase{"RareLetters", "two_dot", 3, "%count%/%used%", "300/3"},
        ArgumentCase{"UniqueWords", "unique_word", 2, "%count%/%used%", "40/3"},
        ArgumentCase{"TotalPoints", "total_points", 3, "%score%/%record%", "20000/15230"},
        ArgumentCase{"NewRows", "new_row", 1, "%count%/%record%", "2/31"},
        ArgumentCase{"PointsAtOnce", "points_at_once", 1, "%count%/%record%", "50/412"},
        ArgumentCase{"ShortListGivesZero", "points_at_once", 2, "%count%/%record%", "0/412"},
        ArgumentCase{"HardLetters", "word_hard_letters", 1, "%count%/%used%", "3/4"},
        ArgumentCase{"PlainEights", "max_word_low_group", 2, "%count%/%used%", "2/1"},
        ArgumentCase{"Bonuses", "bonuses_count", 3, "%count%/%used%", "15/9"},
        ArgumentCase{"Jewels", "jewels_count", 1, "%count%/%used%", "1/5"},
        ArgumentCase{"SubmitSpeed", "submit_speed", 2, "%need_count%/%time%/%record_count%", "5/10/3"},
        ArgumentCase{"HalfLevelTime", "half_level_time", 3, "%count%/%level%", "4/2"},
        ArgumentCase{"FreezeMaster", "freeze_master", 2, "%need_time%/%time%", "1:30/1:15"},
        ArgumentCase{"HighScoreHolder", "high_score_place", 2, "%name%", "Olek"},
        ArgumentCase{"HighScorePlaceNobodyHolds", "high_score_place", 3, "%name%", "noname"},
        ArgumentCase{"LongWordHasNone", "word_len", 1, "%count%/%used%", "%count%/%used%"},
        ArgumentCase{"LevelsNoneReachedShowTheFirstGoal", "levels_completed", 3,
                     "%count%/%next_count%/%now_count%", "5/%next_count%/17", 0},
        ArgumentCase{"LevelsFirstReached", "levels_completed", 1, "%count%/%next_count%/%now_count%", "5/15/17",
                     1},
        ArgumentCase{"LevelsSecondReached", "levels_completed", 2, "%count%/%next_count%/%now_count%",
                     "15/30/17", 2},
        ArgumentCase{"LevelsLastReachedHasNoNext", "levels_completed", 3, "%count%/%next_count%/%now_count%",
                     "30/%next_count%/17", 3},
        ArgumentCase{"LevelsWithoutKeyTakeTheEntrysLevel", "levels_completed", 2,
                     "%count%/%next_count%/%now_count%", "15/30/17", -1}),
    [](const auto& info) { return info.param.name; });

class TooltipArgumentsWithoutFile : public TooltipArguments {};

TEST_P(TooltipArgumentsWithoutFile, ShowZeroGoals)
{
    EXPECT_EQ(apply("", GetParam()), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, TooltipArgumentsWithoutFile,
    ::testing::Values(
        ArgumentCase{"WordLengthCount", "word_len_count_5", 2, "%length%/%count%/%used%", "5/0/7"},
        ArgumentCase{"SubmitSpeed", "submit_speed", 1, "%need_count%/%time%/%record_count%", "0/0/3"},
        ArgumentCase{"FreezeMaster", "freeze_master", 3, "%need_time%/%time%", "0:00/1:15"},
        ArgumentCase{"LevelsNoneReached", "levels_completed", 1, "%count%/%next_count%/%now_count%",
                     "0/%next_count%/17", 0},
        ArgumentCase{"LevelsFirstReached", "levels_completed", 1, "%count%/%next_count%/%now_count%", "0/0/17",
                     1}),
    [](const auto& info) { return info.param.name; });

// A goal of 1e30 does not fit an int and is shown as 2147483647, the largest int.
TEST(TooltipArgumentsHuge, AThresholdBeyondIntIsShownAsTheLargestInt)
{
    testsupport::TempDir dir;
    std::ofstream(dir.file("medals.xml")) << R"(<medals><new_row levels="1e30 nan"/></medals>)";
    lx::MedalsManager medals(dir.file("medals.xml"));
    std::string text = "%count%";
    lx::medal_tooltip_arguments(medals, "new_row", 1, {}, lx::HighScores()).apply(text);
    EXPECT_EQ(text, "2147483647");
}

// ---- The screen on the packed game ----

class TrophyRoomPlay : public scoretest::ScoreScreenPlay {
protected:
    // Every test gets a fresh thresholds file, a player with known records, and a new empty
    // high-score table.
    void SetUp() override
    {
        ScoreScreenPlay::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        std::ofstream(files.file("medals.xml")) << thresholds_xml;
        medals = std::make_unique<lx::MedalsManager>(files.file("medals.xml"));
        player = std::make_shared<lx::User>();
        player->name = "Mira";
        player->records.game_record = 15230;
        player->records.max_points_at_once = 412;
        lx::HighScores::reset_instance(std::make_unique<lx::HighScores>());
        // Keeps the cursor off every medal.
        harness->move_mouse(700, 470);
    }
    void TearDown() override
    {
        // room points into the screen that the base TearDown releases, so it is cleared first.
        room = nullptr;
        ScoreScreenPlay::TearDown();
        lx::HighScores::reset_instance();
    }
    // Fills the shared high-score table the same way table_of_names does: 9000 points, then 100
    // fewer for each following name.
    void fill_scores(const std::vector<std::string>& names)
    {
        int points = 9000;
        for (const std::string& name : names) {
            lx::HighScores::instance().insert({name, points, false});
            points -= 100;
        }
    }
    // who may be null, which means no player; one test below relies on that.
    void show_room(const lx::User* who)
    {
        show(std::make_unique<lx::TrophyRoomScreen>(lx::medals_root, *medals, who));
        room = dynamic_cast<lx::TrophyRoomScreen*>(shown.get());
        ASSERT_NE(room, nullptr);
    }
    void show_room() { show_room(player.get()); }
    // After the pop, the menu must be on top again. Deleting the screen lets a later show_room
    // build a new room over fresh medal data.
    void close_room()
    {
        app().screens().pop_screen();
        harness->step(3);
        ASSERT_EQ(app().screens().top_screen(), menu());
        room = nullptr;
        shown.reset();
    }
    // The entry of the id, or -1.
    int index_of(const std::string& key_and_level) const
    {
        const std::string id = std::string(lx::medals_root) + "/" + key_and_level;
        for (std::size_t n = 0; n < room->entries().size(); ++n)
            if (room->entries()[n].id == id)
                return static_cast<int>(n);
        return -1;
    }
    // A missing id fails without stopping the test and falls back to entry 0, so the caller still
    // gets a control.
    quarn::tinbox::StaticImage& control_of(const std::string& key_and_level) const
    {
        const int n = index_of(key_and_level);
        EXPECT_GE(n, 0) << key_and_level;
        return *room->medal_controls().at(static_cast<std::size_t>(n < 0 ? 0 : n));
    }
    // An empty string stands for a missing tooltip or one that is not a text tooltip.
    std::string tooltip_of(const std::string& key_and_level) const
    {
        auto tooltip = std::dynamic_pointer_cast<quarn::tinbox::TextTooltip>(control_of(key_and_level).tooltip());
        EXPECT_NE(tooltip, nullptr) << key_and_level;
        return tooltip ? tooltip->text_control().spot().text() : std::string();
    }
    // Uses the control's position relative to its parent, not its window position.
    Box box_of(const std::string& key_and_level) const
    {
        const quarn::tinbox::StaticImage& medal = control_of(key_and_level);
        return {medal.position().mX, medal.position().mY, medal.size().mX, medal.size().mY};
    }
    // Lists the entries of one kind, as ids with the root and its slash removed.
    std::vector<std::string> listed(const std::string& key) const
    {
        std::vector<std::string> ids;
        for (const auto& entry : room->entries())
            if (entry.kind == key)
                ids.push_back(entry.id.substr(std::string(lx::medals_root).size() + 1));
        return ids;
    }

    testsupport::TempDir files;
    std::unique_ptr<lx::MedalsManager> medals;
    std::shared_ptr<lx::User> player;
    lx::TrophyRoomScreen* room = nullptr;
};

TEST_F(TrophyRoomPlay, WithoutMedalsEveryEntryIsEmptyAndTellsItsGoal)
{
    show_room();
    const Skin& skin = *Skin::instance();
    // 6 word lengths plus 17 other kinds make 23 kinds; 23 × 3 levels gives 69 entries.
    ASSERT_EQ(room->entries().size(), 69u);
    ASSERT_EQ(room->medal_controls().size(), 69u);
    for (std::size_t n = 0; n < room->entries().size(); ++n) {
        const lx::TrophyRoomScreen::Entry& entry = room->entries()[n];
        const quarn::tinbox::StaticImage& medal = *room->medal_controls()[n];
        SCOPED_TRACE(entry.id);
        EXPECT_FALSE(entry.reached);
        EXPECT_EQ(medal.image(), nullptr);
        EXPECT_EQ(medal.position(), skin.position(entry.id));
        EXPECT_EQ(medal.size(), Zesty::Point(64, 64));
        const std::string text = tooltip_of(entry.id.substr(std::string(lx::medals_root).size() + 1));
        // A fully filled tooltip has no '%' left and no unresolved "root/" key.
        EXPECT_EQ(text.find('%'), std::string::npos) << text;
        EXPECT_EQ(text.find("root/"), std::string::npos) << text;
    }
    // Every level of the levels completed is listed while none is reached, each with the
    // first goal as the next one.
    EXPECT_EQ(listed("levels_completed"),
              (std::vector<std::string>{"levels_completed_1", "levels_completed_2", "levels_completed_3"}));
    EXPECT_EQ(tooltip_of("levels_completed_1"), "Bronze medal: complete 5 levels. Completed so far: 0.");
    EXPECT_EQ(tooltip_of("levels_completed_3"),
              "Gold medal: first win the bronze, for 5 levels. Completed so far: 0.");
    EXPECT_EQ(tooltip_of("word_len_count_5_2"), "Silver medal: make 50 words of 5 letters. Made so far: 0.");
    EXPECT_EQ(tooltip_of("freeze_master_3"),
              "Gold medal: keep the clock frozen for 10:00 in all. Frozen so far: 0:00.");
    EXPECT_EQ(tooltip_of("high_score_place_1"), "First place on the high scores. It is held by noname now.");

    // An empty place still answers the cursor with its goal.
    quarn::tinbox::StaticImage& empty = control_of("submit_speed_2");
    const Zesty::Point at = empty.absolute_position();
    harness->move_mouse(at.mX + 32, at.mY + 32);
    // Waits up to 120 steps for the hovered place's tooltip to become the current one.
    EXPECT_TRUE(step_until([&] { return app().screens().current_tooltip() == empty.tooltip(); }, 120));
}

// A place without its medal shows nothing of its own, so the wall tells what hangs there:
// no two of the 69 places look alike before any medal is won.
TEST_F(TrophyRoomPlay, BeforeAnyMedalEveryPlaceOnTheWallShowsWhichMedalHangsThere)
{
    show_room();
    harness->step(2);
    const platform::Frame wall = harness->frame();
    std::vector<std::vector<std::uint32_t>> looks;
    std::vector<std::string> keys;
    for (const auto& entry : room->entries()) {
        const std::string key = entry.id.substr(std::string(lx::medals_root).size() + 1);
        const Box box = box_of(key);
        std::vector<std::uint32_t> pixels;
        for (int y = box.y; y < box.y + box.height; ++y)
            for (int x = box.x; x < box.x + box.width; ++x)
                pixels.push_back(gametest::frame_pixel(wall, x, y));
        // Each place is compared with every place before it: 69 × 68 / 2 = 2346 comparisons in
        // all.
        for (std::size_t other = 0; other < looks.size(); ++other)
            EXPECT_NE(looks[other], pixels) << key << " looks like " << keys[other];
        looks.push_back(std::move(pixels));
        keys.push_back(key);
    }
    EXPECT_EQ(looks.size(), 69u);
    save("trophy_room_empty.png");
}

TEST_F(TrophyRoomPlay, WonMedalsAreDrawnInTheirPlacesAndTheOthersLeaveTheWallAsItIs)
{
    show_room();
    // The frame of the empty room, taken before any medal is won, is the reference for the second
    // showing.
    const platform::Frame empty = harness->frame();
    close_room();

    Progress progress;
    // Level 3 of word_len_count_3 wins all three of its places, and jewels_count at 2 wins its
    // first two.
    progress.levels["word_len_count_3"] = 3;
    progress.levels["unique_word"] = 1;
    progress.levels["jewels_count"] = 2;
    progress.apply_to(*medals);
    show_room();
    const platform::Frame won = harness->frame();
    const std::set<std::string> reached = {"word_len_count_3_1", "word_len_count_3_2", "word_len_count_3_3",
                                           "unique_word_1", "jewels_count_1", "jewels_count_2"};
    for (std::size_t n = 0; n < room->entries().size(); ++n) {
        const std::string key = room->entries()[n].id.substr(std::string(lx::medals_root).size() + 1);
        SCOPED_TRACE(key);
        const Box box = box_of(key);
        int changed = 0;
        for (int y = box.y; y < box.y + box.height; ++y)
            for (int x = box.x; x < box.x + box.width; ++x)
                changed += gametest::frame_pixel(empty, x, y) != gametest::frame_pixel(won, x, y) ? 1 : 0;
        EXPECT_EQ(room->entries()[n].reached, reached.count(key) == 1);
        if (reached.count(key)) {
            EXPECT_NE(room->medal_controls()[n]->image(), nullptr);
            // More than 1500 changed pixels are required; a 64 × 64 place has 4096.
            EXPECT_GT(changed, 1500);
        } else {
            EXPECT_EQ(changed, 0);
        }
    }
    // The jewel tooltips read 0 so far, because a default Progress leaves every counter at 0.
    EXPECT_EQ(tooltip_of("jewels_count_2"), "Silver medal: 2 jewels collected. Collected so far: 0.");
    EXPECT_EQ(tooltip_of("jewels_count_3"), "Gold medal: collect 3 jewels. Collected so far: 0.");
}

TEST_F(TrophyRoomPlay, TheSecondLevelOfLevelsCompletedIsListedAloneWithTheNextGoal)
{
    Progress progress = busy_player();
    progress.levels["levels_completed"] = 2;
    progress.apply_to(*medals);
    show_room();
    EXPECT_EQ(listed("levels_completed"), (std::vector<std::string>{"levels_completed_2"}));
    // Only one of the three levels_completed entries is listed, so 69 − 2 = 67 entries remain.
    EXPECT_EQ(room->entries().size(), 67u);
    EXPECT_TRUE(room->entries()[static_cast<std::size_t>(index_of("levels_completed_2"))].reached);
    EXPECT_NE(control_of("levels_completed_2").image(), nullptr);
    EXPECT_EQ(tooltip_of("levels_completed_2"),
              "Silver medal: 15 levels completed. Next goal: 30 levels. Completed so far: 17.");
}

TEST_F(TrophyRoomPlay, HoldingTheFirstAndThirdPlacesWinsThoseHighScoreMedals)
{
    // Mira holds 9000 and 8800 points, which are places 1 and 3. Olek's 8900 is place 2.
    fill_scores({"Mira", "Olek", "Mira", "Ann"});
    show_room();
    EXPECT_EQ(listed("high_score_place"),
              (std::vector<std::string>{"high_score_place_1", "high_score_place_2", "high_score_place_3"}));
    const std::vector<bool> held = {true, false, true};
    for (int level = 1; level <= 3; ++level) {
        const std::string key = "high_score_place_" + std::to_string(level);
        SCOPED_TRACE(key);
        EXPECT_EQ(room->entries()[static_cast<std::size_t>(index_of(key))].reached, held[level - 1]);
        EXPECT_EQ(control_of(key).image() != nullptr, held[level - 1]);
    }
    EXPECT_EQ(tooltip_of("high_score_place_1"), "First place on the high scores is yours, Mira!");
    EXPECT_EQ(tooltip_of("high_score_place_2"), "Second place on the high scores. It is held by Olek now.");
    EXPECT_EQ(tooltip_of("high_score_place_3"), "Third place on the high scores is yours, Mira!");
}

TEST_F(TrophyRoomPlay, WithoutAPlayerNoPlaceIsHeldEvenByANamelessEntry)
{
    // The empty name holds first place, but with no player given, nothing matches it.
    fill_scores({"", "Olek"});
    show_room(nullptr);
    for (const char* key : {"high_score_place_1", "high_score_place_2", "high_score_place_3"})
        EXPECT_FALSE(room->entries()[static_cast<std::size_t>(index_of(key))].reached) << key;
    EXPECT_EQ(tooltip_of("unique_word_1"), "Bronze medal: use 20 different words. Different words so far: 0.");
}

TEST_F(TrophyRoomPlay, KeysAndLevelsWithoutAPictureAreLeftOut)
{
    Progress progress;
    progress.levels["word_len_count_9"] = 1;
    progress.levels["word_len_count_2"] = 0;
    progress.levels["new_row"] = 4;
    progress.levels["levels_completed"] = 4;
    progress.apply_to(*medals);
    show_room();
    // Nine- and two-letter counts have no pictures; a fourth level of the levels completed
    // lists none of its three.
    EXPECT_EQ(room->entries().size(), 66u);
    EXPECT_EQ(index_of("word_len_count_9_1"), -1);
    EXPECT_EQ(index_of("word_len_count_2_1"), -1);
    EXPECT_TRUE(listed("levels_completed").empty());
    // Beyond the last picture every level below is won.
    for (const char* key : {"new_row_1", "new_row_2", "new_row_3"})
        EXPECT_NE(control_of(key).image(), nullptr) << key;
}

TEST_F(TrophyRoomPlay, TheAppsCurrentProfileIsThePlayer)
{
    // Here the screen finds its player through the app's profile manager, not as an argument. The
    // current profile is cleared again at the end of the test.
    lx::UserManager* profiles_of_app = lx::app_user_manager();
    ASSERT_NE(profiles_of_app, nullptr);
    profiles_of_app->set(player);
    player->used_words = {"orb", "lamp"};
    fill_scores({"Ann", "Mira"});
    show(lx::create_trophy_room_screen(*medals));
    room = dynamic_cast<lx::TrophyRoomScreen*>(shown.get());
    ASSERT_NE(room, nullptr);
    EXPECT_FALSE(room->entries()[static_cast<std::size_t>(index_of("high_score_place_1"))].reached);
    EXPECT_TRUE(room->entries()[static_cast<std::size_t>(index_of("high_score_place_2"))].reached);
    // The two used words give "so far: 2". Mira's 8900 points behind Ann take second place.
    EXPECT_EQ(tooltip_of("unique_word_2"), "Silver medal: use 40 different words. Different words so far: 2.");
    EXPECT_EQ(tooltip_of("total_points_1"), "Bronze medal: score 1000 points in one game. Your best game: 15230 points.");
    profiles_of_app->set(nullptr);
}

TEST_F(TrophyRoomPlay, FirstLookSeveralMedalsAndATooltip)
{
    Progress progress = busy_player();
    progress.levels["word_len_count_3"] = 3;
    progress.levels["word_len_count_4"] = 2;
    progress.levels["word_len_count_5"] = 1;
    progress.levels["non_dot"] = 2;
    progress.levels["new_row"] = 3;
    progress.levels["jewels_count"] = 3;
    progress.levels["bonuses_count"] = 1;
    progress.levels["levels_completed"] = 2;
    progress.levels["submit_speed"] = 1;
    progress.apply_to(*medals);
    fill_scores({"Ann", "Mira"});
    show_room();
    quarn::tinbox::StaticImage& medal = control_of("levels_completed_2");
    const Zesty::Point at = medal.absolute_position();
    harness->move_mouse(at.mX + 30, at.mY + 30);
    // The tooltip must appear within 120 steps before the frame is saved.
    ASSERT_TRUE(step_until([&] { return app().screens().current_tooltip() == medal.tooltip(); }, 120));
    harness->step(2);
    save("trophy_room.png");
}

// The placeholders a kind's texts may use: the arguments its tooltip gets.
std::set<std::string> allowed_placeholders(const std::string& kind, int level, bool complete)
{
    if (kind.rfind("word_len_count_", 0) == 0)
        return {"length", "count", "used"};
    if (kind == "total_points")
        return {"score", "record"};
    if (kind == "new_row" || kind == "points_at_once")
        return {"count", "record"};
    if (kind == "submit_speed")
        return {"need_count", "time", "record_count"};
    if (kind == "half_level_time")
        return {"count", "level"};
    if (kind == "freeze_master")
        return {"need_time", "time"};
    if (kind == "high_score_place")
        return {"name"};
    if (kind == "levels_completed") {
        // A goal after this one exists only for a reached level below the last.
        if (complete && level < 3)
            return {"count", "next_count", "now_count"};
        return {"count", "now_count"};
    }
    if (kind == "word_len")
        return {};
    return {"count", "used"};
}

TEST_F(TrophyRoomPlay, EveryShippedEntryHasAPictureAPlaceOfItsOwnAndBothTexts)
{
    show_room();
    const Skin& skin = *Skin::instance();
    struct Placed {
        std::string id;
        Box box;
    };
    std::vector<Placed> placed;
    std::vector<std::pair<std::string, int>> kinds;
    for (int length = 3; length <= 8; ++length)
        for (int level = 1; level <= 3; ++level)
            kinds.emplace_back("word_len_count_" + std::to_string(length), level);
    for (const char* kind : {"unique_word", "total_points", "new_row", "word_len", "points_at_once", "non_dot",
                             "one_dot", "two_dot", "word_hard_letters", "max_word_low_group", "levels_completed",
                             "high_score_place", "submit_speed", "half_level_time", "freeze_master",
                             "bonuses_count", "jewels_count"})
        for (int level = 1; level <= 3; ++level)
            kinds.emplace_back(kind, level);
    // 6 word lengths × 3 plus 17 kinds × 3 gives 69 ids.
    ASSERT_EQ(kinds.size(), 69u);

    const std::regex placeholder("%([a-z_]+)%");
    for (const auto& [kind, level] : kinds) {
        const std::string id = std::string(lx::medals_root) + "/" + kind + "_" + std::to_string(level);
        SCOPED_TRACE(id);
        Zesty::Image* picture = skin.find_image(id);
        ASSERT_NE(picture, nullptr);
        const Zesty::Point at = skin.position(id);
        // A place's box is its skin position plus its picture's size, and it must lie inside the
        // 800 × 600 screen.
        const Box box{at.mX, at.mY, picture->GetWidth(), picture->GetHeight()};
        EXPECT_TRUE(skin.has_key(id + "/@position"));
        EXPECT_GE(box.x, 0);
        EXPECT_GE(box.y, 0);
        EXPECT_LE(box.x + box.width, 800);
        EXPECT_LE(box.y + box.height, 600);
        for (const bool complete : {true, false}) {
            const std::string key = id + (complete ? "/@complete" : "/@not_complete");
            ASSERT_TRUE(skin.has_text(key)) << key;
            const std::string text = skin.text(key);
            EXPECT_GT(text.size(), 10u) << key;
            const std::set<std::string> allowed = allowed_placeholders(kind, level, complete);
            // Every %name% found in a text must be one the kind's tooltip fills.
            for (auto it = std::sregex_iterator(text.begin(), text.end(), placeholder); it != std::sregex_iterator();
                 ++it)
                EXPECT_EQ(allowed.count((*it)[1].str()), 1u) << key << " uses " << (*it)[0].str();
        }
        placed.push_back({id, box});
    }
    const Zesty::Point back_at = room->back_button().position();
    const Zesty::Point back_size = room->back_button().size();
    placed.push_back({"back", {back_at.mX, back_at.mY, back_size.mX, back_size.mY}});
    EXPECT_LE(back_at.mX + back_size.mX, 800);
    EXPECT_LE(back_at.mY + back_size.mY, 600);
    // The intervals are compared strictly, so edges that only touch do not overlap. For example, a
    // box at x = 0 with width 64 and another at x = 64 do not overlap.
    auto overlap = [](const Box& a, const Box& b) {
        return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;
    };
    // Every pair is checked, the back button included.
    for (std::size_t a = 0; a < placed.size(); ++a)
        for (std::size_t b = a + 1; b < placed.size(); ++b)
            EXPECT_FALSE(overlap(placed[a].box, placed[b].box)) << placed[a].id << " and " << placed[b].id;

    // The wall covers the whole screen.
    Zesty::Image* wall = skin.find_image("root/medals/background");
    ASSERT_NE(wall, nullptr);
    EXPECT_EQ(Zesty::Point(wall->GetWidth(), wall->GetHeight()), Zesty::Point(800, 600));
    EXPECT_EQ(room->control().size(), Zesty::Point(800, 600));
}

// Runs once for each close case: a click on the back button, Enter, or Escape.
class TrophyRoomClose : public TrophyRoomPlay, public ::testing::WithParamInterface<scoretest::CloseCase> {};

TEST_P(TrophyRoomClose, ClosesTheRoom)
{
    show_room();
    close(GetParam(), room->back_button());
    EXPECT_EQ(app().screens().top_screen(), menu());
}

INSTANTIATE_TEST_SUITE_P(Ways, TrophyRoomClose, ::testing::ValuesIn(scoretest::close_cases),
                         [](const auto& info) { return info.param.name; });

} // namespace
