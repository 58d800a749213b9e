/*
 * Tests SimpleLives, which reads a life count and the points price of a life from a levels file,
 * turns added points into extra lives, calls an optional change callback, and saves and loads a
 * record of four integers. The fixture writes each levels file into a temporary folder holding a
 * single lives element. A parameterised suite feeds in zero, negative, missing and absent prices,
 * and checks that points then buy nothing and that the log says so only once. Further tests cover
 * a count that is not a number, a missing file and the exact layout of the saved record.
 */
#include "game/core/Lives.h"

#include "StatusFixture.h"
#include "core/ObjectStream.h"

#include <gtest/gtest.h>

#include <ostream>
#include <sstream>
#include <stdexcept>

namespace {

namespace io = quarn::io;
using quarn::lexorb::SimpleLives;
using namespace statustest;

class LivesTest : public ::testing::Test {
protected:
    // Writes a levels file whose content is just the lives element, e.g. (3, 100) gives <lives
    // count="3" inc_points="100"/>, and builds the counter from it.
    SimpleLives lives_with(int count, int per_life)
    {
        return SimpleLives(levels_file(
            dir, "<lives count=\"" + std::to_string(count) + "\" inc_points=\"" + std::to_string(per_life) + "\"/>"));
    }
    testsupport::TempDir dir;
};

TEST_F(LivesTest, TheLevelsFileGivesTheCountAndThePriceOfALife)
{
    SimpleLives lives = lives_with(3, 2000);
    EXPECT_EQ(lives.count(), 3);
    EXPECT_EQ(lives.inc_points(), 2000);
    EXPECT_EQ(lives.points_left(), 2000);
}

TEST_F(LivesTest, PointsPastThePriceOfSeveralLivesGiveThemAllAndKeepTheRest)
{
    SimpleLives lives = lives_with(3, 100);
    int calls = 0;
    lives.set_on_change([&] { ++calls; });
    lives.add_points(20);
    ASSERT_EQ(lives.points_left(), 80);
    // Traced at price 100 with 80 left: 80 of the 250 buy one life, the next 100 buy a second, and
    // 70 go toward the third, leaving 100 - 70 = 30. So the count goes from 3 to 5 and the
    // callback runs once per life, since the earlier add of 20 bought none.
    lives.add_points(250);
    EXPECT_EQ(lives.count(), 5);
    EXPECT_EQ(lives.points_left(), 30);
    EXPECT_EQ(calls, 2);
    // Paying off exactly what is left buys the life and resets the points left to the full price
    // rather than to zero.
    lives.add_points(30); // exactly the rest
    EXPECT_EQ(lives.count(), 6);
    EXPECT_EQ(lives.points_left(), 100);
}

TEST_F(LivesTest, AddingAndLosingALifeCallTheDisplay)
{
    SimpleLives lives = lives_with(3, 100);
    // Counts from 3 to 2 with no callback; then +1, -1, -1 ends at 1, with one call for each
    // change.
    lives.lose_life(); // no callback set: nothing to call
    int calls = 0;
    lives.set_on_change([&] { ++calls; });
    lives.add_life();
    lives.lose_life();
    lives.lose_life();
    EXPECT_EQ(lives.count(), 1);
    EXPECT_EQ(calls, 3);
}

TEST_F(LivesTest, SetIncPointsLowersThePointsLeftButNeverRaisesThem)
{
    SimpleLives lives = lives_with(3, 100);
    lives.add_points(20);
    // Raising the price keeps the 80 still owed. Lowering it to 50 caps the debt at 50, so 60
    // points then buy one life and carry 10 forward, leaving 40.
    lives.set_inc_points(120);
    EXPECT_EQ(lives.inc_points(), 120);
    EXPECT_EQ(lives.points_left(), 80);
    lives.set_inc_points(50);
    EXPECT_EQ(lives.points_left(), 50);
    lives.add_points(60);
    EXPECT_EQ(lives.count(), 4);
    EXPECT_EQ(lives.points_left(), 40);
}

// With no positive price of a life, points give no lives instead of looping for ever.
struct NoPriceCase {
    // Printed as the test's label through PrintTo.
    const char* name;
    // The whole content of the levels file; it may be empty.
    const char* lives_element;
};

void PrintTo(const NoPriceCase& c, std::ostream* os)
{
    *os << c.name;
}

class LivesWithoutAPrice : public ::testing::TestWithParam<NoPriceCase> {};

TEST_P(LivesWithoutAPrice, GiveNoExtraLivesAndSaySoOnce)
{
    testsupport::TempDir dir;
    LogSink log;
    SimpleLives lives(levels_file(dir, GetParam().lives_element));
    const int count = lives.count();
    lives.add_points(500);
    lives.add_points(500);
    EXPECT_EQ(lives.count(), count);
    const std::string text = log.text();
    const auto first = text.find("No extra lives");
    EXPECT_NE(first, std::string::npos) << text;
    // Searching again past the first hit must fail: two adds of 500 log the message once, not once
    // per add.
    EXPECT_EQ(text.find("No extra lives", first + 1), std::string::npos) << text;
    // A price set later starts a fresh life's worth: no burst of lives from old points.
    lives.set_inc_points(100);
    EXPECT_EQ(lives.points_left(), 100);
    lives.add_points(150);
    EXPECT_EQ(lives.count(), count + 1);
    EXPECT_EQ(lives.points_left(), 50);
}

// The four cases differ in count as well, which is why the test reads the count instead of
// assuming 3.
INSTANTIATE_TEST_SUITE_P(Prices, LivesWithoutAPrice,
    ::testing::Values(NoPriceCase{"zero", "<lives count=\"3\" inc_points=\"0\"/>"},
                      NoPriceCase{"negative", "<lives count=\"3\" inc_points=\"-50\"/>"},
                      NoPriceCase{"missing", "<lives count=\"2\"/>"},
                      NoPriceCase{"no lives element", ""}),
    testsupport::ByNameField());

TEST_F(LivesTest, SetIncPointsToZeroStopsExtraLives)
{
    SimpleLives lives = lives_with(3, 100);
    lives.set_inc_points(0);
    // Taken after the price is zeroed so that it catches whatever add_points logs.
    LogSink log;
    lives.add_points(1000);
    EXPECT_EQ(lives.count(), 3);
}

TEST_F(LivesTest, NoLevelsFileMeansNoLivesAndNoExtraLives)
{
    LogSink log;
    // A levels file that does not exist gives zero lives and no price, so even 10000 points buy
    // none.
    SimpleLives lives(dir.file("missing.xml"));
    EXPECT_EQ(lives.count(), 0);
    lives.add_points(10000);
    EXPECT_EQ(lives.count(), 0);
}

TEST_F(LivesTest, AValueThatIsNotANumberIsTheConversionErrorLoggedWithItsKey)
{
    LogSink log;
    const std::string file = levels_file(dir, "<lives count=\"three\" inc_points=\"100\"/>");
    // The count "three" must throw std::domain_error, and the log must carry both the key
    // lives/@count and the bad text.
    EXPECT_THROW(SimpleLives lives(file), std::domain_error);
    const std::string text = log.text();
    EXPECT_NE(text.find("lives/@count"), std::string::npos) << text;
    EXPECT_NE(text.find("three"), std::string::npos) << text;
}

SimpleLives loaded(const std::string& bytes, const std::string& levels)
{
    // The levels file sets the starting values; load then overwrites them with the record.
    SimpleLives lives(levels);
    load(lives, bytes);
    return lives;
}

TEST_F(LivesTest, TheRecordIsVersionCountPointsLeftAndPrice)
{
    SimpleLives lives = lives_with(3, 100);
    lives.add_points(30);
    const std::string bytes = saved(lives);
    // Native 32-bit integers in order: version 0, count 3, points left 100 - 30 = 70, price 100.
    const std::int32_t expected[] = {0, 3, 70, 100};
    ASSERT_EQ(bytes.size(), sizeof expected);
    EXPECT_EQ(bytes, std::string(reinterpret_cast<const char*>(expected), sizeof expected));

    // Loaded over a missing levels file, so every value checked afterwards can only have come from
    // the record.
    SimpleLives read = loaded(bytes, dir.file("missing.xml"));
    EXPECT_EQ(read.count(), 3);
    EXPECT_EQ(read.points_left(), 70);
    EXPECT_EQ(read.inc_points(), 100);
}

TEST_F(LivesTest, ALoadedZeroPriceGivesNoExtraLives)
{
    // A loaded price of 0 must give no lives, just as a zero price from the file does.
    const std::int32_t record[] = {0, 3, 0, 0};
    LogSink log;
    SimpleLives read = loaded(std::string(reinterpret_cast<const char*>(record), sizeof record), dir.file("none.xml"));
    read.add_points(10);
    EXPECT_EQ(read.count(), 3);
}

} // namespace
