/*
 * Tests for Bottle, which holds a fill of letters capped at the last threshold of the levels
 * file's bottle element. Its level counts the thresholds strictly below the fill. update() drains
 * at that level's rate from dec_ps, scaled by the drain coefficient and the rain multiplier. With
 * a skin, it draws water, surface, marks and bubbles that follow a path and are dropped once they
 * leave the glass or rise above the water line. The bottle saves a 20-byte record, and bad files,
 * bad records and missing pictures are logged, clamped or thrown as the tests show.
 */
#include "game/core/Bottle.h"

#include "StatusFixture.h"
#include "core/ObjectStream.h"
#include "platform/system/crt_random.h"
#include "tinbox/PositionsPath.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <ostream>
#include <set>
#include <sstream>

namespace {

namespace io = quarn::io;
using quarn::lexorb::Bottle;
using quarn::lexorb::parse_float_list;
using namespace statustest;

// Writes a levels file whose only bottle element has the given thresholds and drain rates.
std::string bottle_levels(const testsupport::TempDir& dir, const std::string& groups, const std::string& rates)
{
    return levels_file(dir, "<bottle groups=\"" + groups + "\" dec_ps=\"" + rates + "\"/>");
}

struct ListCase {
    const char* name;
    const char* text;
    std::vector<float> numbers;
};

void PrintTo(const ListCase& c, std::ostream* os)
{
    *os << c.name;
}

class FloatList : public ::testing::TestWithParam<ListCase> {};

TEST_P(FloatList, ReadsNumbersUpToTheFirstThatFails)
{
    // The 99 is replaced, so the list holds only what was parsed; blanks or single commas separate
    // numbers, and reading stops at the first number that fails, including inf.
    std::vector<float> list = {99.0f};
    parse_float_list(GetParam().text, list);
    EXPECT_EQ(list, GetParam().numbers);
}

INSTANTIATE_TEST_SUITE_P(Texts, FloatList,
    ::testing::Values(ListCase{"three", "12 28 45", {12, 28, 45}},
                      ListCase{"decimals with commas", "0.25,0.4,0.6", {0.25f, 0.4f, 0.6f}},
                      ListCase{"trailing separator", "1 2 ", {1, 2}},
                      ListCase{"stops at a word", "1 x 3", {1}},
                      ListCase{"two commas end it", "1,,2", {1}},
                      ListCase{"extra blanks are skipped", "1  2", {1, 2}},
                      ListCase{"not finite", "1 inf 2", {1}},
                      ListCase{"empty", "", {}}),
    testsupport::ByNameField());

// Fill and level with thresholds 10 20 30 and rates 1 2 3.
class BottleFill : public ::testing::Test {
protected:
    testsupport::TempDir dir;
    // No skin, so nothing is drawn and only fill, level and drain are tested.
    Bottle bottle{bottle_levels(dir, "10 20 30", "1 2 3"), nullptr};
};

TEST_F(BottleFill, TheLevelCountsTheThresholdsBelowTheFill)
{
    // The level counts the thresholds strictly below the fill, so a fill of exactly 10 is still
    // level 0.
    bottle.add(10);
    EXPECT_EQ(bottle.level(), 0);
    bottle.update(0.0f);
    EXPECT_EQ(bottle.level(), 0);
    // 10.5: a quarter second at level 1 drains 0.5 from 11.
    bottle.reset();
    bottle.add(11);
    EXPECT_EQ(bottle.level(), 1);
    bottle.update(0.25f);
    // Level 1 drains at 2 a second: 11 - 2 x 0.25 = 10.5.
    EXPECT_FLOAT_EQ(bottle.fill(), 10.5f);
    EXPECT_EQ(bottle.level(), 1);
    bottle.add(10); // 20.5
    EXPECT_EQ(bottle.level(), 2);
    bottle.reset();
    EXPECT_EQ(bottle.fill(), 0.0f);
    EXPECT_EQ(bottle.level(), 0);
}

TEST_F(BottleFill, TheFillStopsAtTheLastThreshold)
{
    bottle.add(40);
    // A fill of 40 is capped at 30; level 2, since 30 is not below itself.
    EXPECT_EQ(bottle.fill(), 30.0f);
    EXPECT_EQ(bottle.level(), 2);
}

TEST_F(BottleFill, TheDrainFollowsTheLevelTheCoefficientAndTheRain)
{
    bottle.add(30);
    bottle.update(1.0f);
    // Level 2 drains at 3 a second: 30 - 3 = 27.
    EXPECT_FLOAT_EQ(bottle.fill(), 27.0f);
    bottle.set_rain_drain();
    bottle.update(1.0f);
    // The rain multiplier of 0.5 halves that: 27 - 1.5 = 25.5.
    EXPECT_FLOAT_EQ(bottle.fill(), 25.5f);
    bottle.reset_drain();
    bottle.set_drain_k(0.5f);
    bottle.update(1.0f);
    // With the rain reset and a coefficient of 0.5: 25.5 - 3 x 0.5 = 24.
    EXPECT_FLOAT_EQ(bottle.fill(), 24.0f);
    bottle.reset();
    bottle.add(15); // level 1: 2 per second x 0.5
    bottle.update(1.0f);
    EXPECT_FLOAT_EQ(bottle.fill(), 14.0f);
}

TEST_F(BottleFill, AnEmptyBottleStaysAtZeroWithoutBubbles)
{
    for (int i = 0; i < 10; ++i)
        bottle.update(0.5f);
    EXPECT_EQ(bottle.fill(), 0.0f);
    EXPECT_TRUE(bottle.blebs().empty());
}

TEST(BottleRates, ALevelWithoutARateDrainsOneLetterPerStep)
{
    testsupport::TempDir dir;
    LogSink log;
    // Only level 0 has a rate. At fill 25 (level 2) each update drains one letter whatever the
    // seconds and coefficient, halved by the rain, and the missing rate is logged.
    Bottle bottle(bottle_levels(dir, "10 20 30", "1"), nullptr);
    bottle.add(25);
    bottle.set_drain_k(10.0f);
    bottle.update(0.001f);
    EXPECT_FLOAT_EQ(bottle.fill(), 24.0f);
    bottle.set_rain_drain();
    bottle.update(0.001f);
    EXPECT_FLOAT_EQ(bottle.fill(), 23.5f);
    EXPECT_NE(log.text().find("bottle/@dec_ps"), std::string::npos) << log.text();
}

struct GroupsCase {
    const char* name;
    const char* body;
};

void PrintTo(const GroupsCase& c, std::ostream* os)
{
    *os << c.name;
}

class BadGroups : public ::testing::TestWithParam<GroupsCase> {};

TEST_P(BadGroups, AreLoggedAndTheBottleStaysEmpty)
{
    testsupport::TempDir dir;
    LogSink log;
    // Missing, empty, non-numeric, non-ascending thresholds, thresholds not above zero, or no
    // section: all leave no thresholds, so added letters are ignored.
    Bottle bottle(levels_file(dir, GetParam().body), nullptr);
    bottle.add(12);
    bottle.update(0.5f);
    bottle.update(0.5f);
    EXPECT_EQ(bottle.fill(), 0.0f);
    EXPECT_EQ(bottle.level(), 0);
    EXPECT_TRUE(bottle.thresholds().empty());
    EXPECT_NE(log.text().find("bottle/@groups"), std::string::npos) << log.text();
}

INSTANTIATE_TEST_SUITE_P(Files, BadGroups,
    ::testing::Values(GroupsCase{"missing", "<bottle dec_ps=\"1 2 3\"/>"},
                      GroupsCase{"empty", "<bottle groups=\"\" dec_ps=\"1 2 3\"/>"},
                      GroupsCase{"not a number", "<bottle groups=\"many\" dec_ps=\"1 2 3\"/>"},
                      GroupsCase{"descending", "<bottle groups=\"30 20 10\" dec_ps=\"1 2 3\"/>"},
                      GroupsCase{"repeated", "<bottle groups=\"10 10 30\" dec_ps=\"1 2 3\"/>"},
                      GroupsCase{"ending at zero", "<bottle groups=\"-20 -10 0\" dec_ps=\"1 2 3\"/>"},
                      GroupsCase{"no section", ""}),
    testsupport::ByNameField());

TEST(BottleFile, NoLevelsFileLeavesAnEmptyBottle)
{
    testsupport::TempDir dir;
    LogSink log;
    // A missing file leaves no thresholds, so the fill cannot rise.
    Bottle bottle(dir.file("missing.xml"), nullptr);
    bottle.add(5);
    EXPECT_EQ(bottle.fill(), 0.0f);
}

TEST(BottleFile, CopyingIsNotSupported)
{
    testsupport::TempDir dir;
    Bottle bottle(bottle_levels(dir, "10 20 30", "1 2 3"), nullptr);
    try {
        // Copying throws instead of making a second bottle.
        Bottle copy(bottle);
        FAIL() << "copied a bottle";
    } catch (const std::exception& error) {
        EXPECT_NE(std::string(error.what()).find("NOT IMPLEMENTED"), std::string::npos) << error.what();
    }
}

// The bottle of the fixture skin: glass 20 x 40 at 5;7, thresholds 10 20 30 (4/3 pixel a
// letter), no drain unless a test asks for it.
class BottleDraw : public ::testing::Test {
protected:
    // Fixing the seed makes the bubbles' random choices repeat from run to run.
    void SetUp() override { platform::crt_srand(7); }
    std::unique_ptr<Bottle> make(const std::string& groups = "10 20 30", const std::string& rates = "0 0 0",
                                 const std::vector<Zesty::Point>& path = upward_path())
    {
        // The skin is kept in the fixture because the bottle draws with it after make() returns.
        skin = std::make_unique<StatusSkin>(path);
        return std::make_unique<Bottle>(bottle_levels(dir, groups, rates), skin->skin.get());
    }
    // One step; the bubbles that stood outside the glass or above the water line before
    // it must be gone after it. Returns the bubbles the step began with.
    std::vector<const Bottle::BlebData*> step(Bottle& bottle, float seconds)
    {
        std::vector<const Bottle::BlebData*> before, gone;
        // The water line in screen rows: the glass's 40 pixels cover 30 letters, so a fill of 15
        // reaches 20 rows up.
        const float water_top = static_cast<float>(bottle_y + glass_height) -
                                static_cast<float>(glass_height) / 30.0f * bottle.fill();
        for (const auto& bubble : bottle.blebs()) {
            before.push_back(bubble.get());
            const Zesty::Point p = at(*bubble);
            // A bubble left of the glass, past its right side less 2, or above the water line
            // before the step must not survive it.
            if (p.mX < bottle_x || p.mX > bottle_x + glass_width - 2 || water_top > static_cast<float>(p.mY))
                gone.push_back(bubble.get());
        }
        bottle.update(seconds);
        for (const auto& bubble : bottle.blebs()) {
            EXPECT_EQ(std::count(gone.begin(), gone.end(), bubble.get()), 0);
            seen.insert(bubble.get());
        }
        removed += gone.size();
        return before;
    }
    Zesty::Point at(const Bottle::BlebData& bubble)
    {
        // Bubble offsets and mover positions count from the glass's bottom-right corner, so
        // growing x moves left and growing y moves up on the screen.
        return Zesty::Point(bottle_x + glass_width - (bubble.x_offset + static_cast<int>(bubble.mover->x())),
                            bottle_y + glass_height - (bubble.y_offset + static_cast<int>(bubble.mover->y())));
    }

    testsupport::TempDir dir;
    std::unique_ptr<StatusSkin> skin;
    Canvas canvas{64, 64};
    std::set<const Bottle::BlebData*> seen;
    std::size_t removed = 0;
};

TEST_F(BottleDraw, TheWaterIsTheLowerPartOfItsPictureUnderTheSurfaceInsideTheGlass)
{
    auto bottle = make();
    // 15 letters fill 15 x 40 / 30 = 20 rows.
    bottle->add(15); // level 1, 20 rows of water
    bottle->draw(canvas.graphics);
    const int top = glass_height - 20;
    EXPECT_EQ(canvas.at(bottle_x + 5, bottle_y + top), water_colour(1, top));
    EXPECT_EQ(canvas.at(bottle_x + 5, bottle_y + glass_height - 1), water_colour(1, glass_height - 1));
    EXPECT_EQ(canvas.at(bottle_x + 5, bottle_y + top - 1), surface_colour);
    // The surface picture sits directly above the water and is surface_height rows high.
    EXPECT_EQ(canvas.at(bottle_x + 5, bottle_y + top - surface_height), surface_colour);
    EXPECT_EQ(canvas.at(bottle_x + 5, bottle_y + top - surface_height - 1), Canvas::ground);
    EXPECT_EQ(canvas.at(bottle_x, bottle_y + 30), glass_wall); // the glass over the water
    EXPECT_EQ(canvas.at(bottle_x + glass_width, bottle_y + 30), Canvas::ground);
}

TEST_F(BottleDraw, AFullBottleLeavesRoomForItsSurface)
{
    auto bottle = make();
    bottle->add(30);
    bottle->draw(canvas.graphics);
    EXPECT_EQ(canvas.at(bottle_x + 5, bottle_y), surface_colour);
    // At a full 30 letters the water starts surface_height rows down so the surface stays inside
    // the glass.
    EXPECT_EQ(canvas.at(bottle_x + 5, bottle_y + surface_height), water_colour(2, surface_height));
    EXPECT_EQ(canvas.at(bottle_x + 5, bottle_y - 1), Canvas::ground);
}

TEST_F(BottleDraw, AnEmptyBottleShowsOnlyItsSurfaceAtTheBottom)
{
    auto bottle = make();
    bottle->draw(canvas.graphics);
    EXPECT_EQ(canvas.at(bottle_x + 5, bottle_y + glass_height - 1), surface_colour);
    EXPECT_EQ(canvas.at(bottle_x + 5, bottle_y + glass_height), Canvas::ground);
}

TEST_F(BottleDraw, LevelsAboveTheLastPictureDrawAsTheHighest)
{
    auto bottle = make("10 20 30 40", "1 2 3 4");
    bottle->add(35);
    // Level 3 has no picture of its own and is drawn with level 2's, but it drains at its own
    // rate: 35 - 4 x 0.5 = 33.
    EXPECT_EQ(bottle->level(), 3);
    bottle->draw(canvas.graphics);
    bottle->draw_marks(canvas.graphics);
    EXPECT_EQ(canvas.at(bottle_x + 5, bottle_y + 20), water_colour(2, 20));
    EXPECT_EQ(canvas.at(bottle_x + 26, bottle_y + 11), mark_3_colour);
    bottle->update(0.5f); // level 3 has its own rate
    EXPECT_FLOAT_EQ(bottle->fill(), 33.0f);
}

struct MarksCase {
    const char* name;
    int letters;
    Pixel first, second;
};

void PrintTo(const MarksCase& c, std::ostream* os)
{
    *os << c.name;
}

class BottleMarks : public BottleDraw, public ::testing::WithParamInterface<MarksCase> {};

TEST_P(BottleMarks, ShowTheLevelReached)
{
    auto bottle = make();
    bottle->add(GetParam().letters);
    bottle->draw_marks(canvas.graphics);
    EXPECT_EQ(canvas.at(bottle_x + 25, bottle_y + 10), GetParam().first);
    EXPECT_EQ(canvas.at(bottle_x + 25, bottle_y + 20), GetParam().second);
}

INSTANTIATE_TEST_SUITE_P(Levels, BottleMarks,
    ::testing::Values(MarksCase{"level 0", 5, mark_gag_colour, mark_gag_colour},
                      MarksCase{"level 1", 15, mark_2_colour, mark_gag_colour},
                      MarksCase{"level 2", 25, mark_3_colour, mark_3_colour}),
    testsupport::ByNameField());

TEST_F(BottleDraw, BubblesRiseAndLeaveAboveTheWaterLine)
{
    auto bottle = make();
    // 6 letters give 6 x 40 / 30 = 8 rows of water.
    bottle->add(6); // the water line 8 pixels above the bottom
    std::size_t most = 0;
    for (int i = 0; i < 200; ++i) {
        step(*bottle, 0.02f);
        most = std::max(most, bottle->blebs().size());
    }
    EXPECT_LE(most, 6u); // never more than whole letters in the bottle
    EXPECT_GT(removed, 20u); // bubbles kept leaving and new ones came
    // Emptied, the water line falls to the bottom and every bubble is above it.
    bottle->reset();
    // After reset() the water line is at the bottom, so every bubble the step began with is
    // removed by it.
    EXPECT_FALSE(step(*bottle, 0.02f).empty());
    EXPECT_TRUE(bottle->blebs().empty());
}

TEST_F(BottleDraw, BubblesThatDriftOutOfTheGlassSidewaysLeave)
{
    // Along the bottom, away to the left on the screen.
    std::vector<Zesty::Point> sideways;
    // The path runs from x 10 to 39 at the bottom, carrying bubbles past the glass's left side.
    for (int x = glass_width / 2; x < glass_width * 2; ++x)
        sideways.emplace_back(x, 0);
    auto bottle = make("10 20 30", "0 0 0", sideways);
    bottle->add(30);
    for (int i = 0; i < 200; ++i)
        step(*bottle, 0.02f);
    EXPECT_GT(removed, 30u);
}

TEST_F(BottleDraw, BubblesAreDrawnWithThePictureOfTheLevel)
{
    auto bottle = make();
    bottle->add(25);
    for (int i = 0; i < 5; ++i)
        bottle->update(0.02f);
    ASSERT_FALSE(bottle->blebs().empty());
    bottle->draw(canvas.graphics);
    const Zesty::Point p = at(*bottle->blebs().front());
    // At fill 25 (level 2) bubbles use the third bubble colour.
    EXPECT_EQ(canvas.at(p.mX, p.mY), bleb_colour[2]);
}

TEST_F(BottleDraw, AMissingPictureIsTheSkinErrorNamingIt)
{
    // The skin lacks the named picture, and the constructor's error names that path.
    StatusSkin lacking(upward_path(), "root/bottle/water_top_2");
    try {
        Bottle bottle(bottle_levels(dir, "10 20 30", "1 2 3"), lacking.skin.get());
        FAIL() << "made a bottle without its picture";
    } catch (const std::exception& error) {
        EXPECT_NE(std::string(error.what()).find("root/bottle/water_top_2"), std::string::npos) << error.what();
    }
}

TEST_F(BottleFill, TheRecordIsVersionLevelFillCoefficientAndMultiplier)
{
    bottle.add(25);
    bottle.set_drain_k(0.75f);
    bottle.set_rain_drain();
    const std::string bytes = saved(bottle);
    // Two 32-bit ints (0, then the level) and three floats: fill, coefficient and rain multiplier.
    ASSERT_EQ(bytes.size(), 20u);
    std::int32_t head[2];
    float floats[3];
    std::memcpy(head, bytes.data(), 8);
    std::memcpy(floats, bytes.data() + 8, 12);
    EXPECT_EQ(head[0], 0);
    EXPECT_EQ(head[1], 2);
    EXPECT_EQ(floats[0], 25.0f);
    EXPECT_EQ(floats[1], 0.75f);
    EXPECT_EQ(floats[2], 0.5f);

    Bottle read(bottle_levels(dir, "10 20 30", "1 2 3"), nullptr);
    load(read, bytes);
    EXPECT_EQ(read.level(), 2);
    EXPECT_EQ(read.fill(), 25.0f);
    EXPECT_EQ(read.drain_k(), 0.75f);
    EXPECT_EQ(read.drain_multiplier(), 0.5f);
    // Loading and saving again gives the same bytes.
    EXPECT_EQ(saved(read), bytes);
}

TEST_F(BottleFill, ADamagedFloatReadsAsItsStartValueAndIsLogged)
{
    bottle.add(25);
    std::string bytes = saved(bottle);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    // NaN replaces the fill and infinity the coefficient.
    std::memcpy(bytes.data() + 8, &nan, 4);
    std::memcpy(bytes.data() + 12, &inf, 4);
    LogSink log;
    Bottle read(bottle_levels(dir, "10 20 30", "1 2 3"), nullptr);
    load(read, bytes);
    EXPECT_EQ(read.fill(), 0.0f);
    EXPECT_EQ(read.level(), 0);
    EXPECT_EQ(read.drain_k(), 1.0f);
    read.add(3);
    read.update(1.0f);
    // Both fall back to their start values, 0 and 1: fill 3 at level 0 drains 1 in a second, to 2.
    EXPECT_FLOAT_EQ(read.fill(), 2.0f);
    EXPECT_NE(log.text().find("fill"), std::string::npos) << log.text();
    EXPECT_NE(log.text().find("drain coefficient"), std::string::npos) << log.text();
}

TEST_F(BottleFill, ASavedFillBeyondTheFilesCapacityIsLimitedToIt)
{
    bottle.add(25);
    const std::string bytes = saved(bottle);
    Bottle smaller(bottle_levels(dir, "5 10 15", "1 2 3"), nullptr);
    load(smaller, bytes);
    // The loaded 25 is capped at the smaller file's last threshold of 15, and level 2 follows.
    EXPECT_EQ(smaller.fill(), 15.0f);
    EXPECT_EQ(smaller.level(), 2);
}

} // namespace
