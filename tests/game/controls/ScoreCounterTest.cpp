// The rolling score: how the wheels roll, carry and show the total.
#include "GameControlsFixture.h"

#include "engine/graphics/Graphics.h"
#include "game/controls/ScoreCounter.h"
#include "game/core/GameStat.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using namespace controlstest;

// One frame at 30 frames a second.
constexpr float step = 1.0f / 30.0f;

class ScoreCounterTest : public ::testing::Test {
protected:
    // Steps until every wheel has stopped (at most ten seconds); the number of steps.
    int roll_out()
    {
        int steps = 0;
        // Capped at 300 steps, ten seconds, so a wheel that never stops fails the test instead of
        // hanging.
        while (rolling() && steps < 300) {
            counter.update(step);
            ++steps;
        }
        return steps;
    }
    bool rolling() const
    {
        for (const auto& wheel : counter.wheels().wheels())
            if (wheel.pending > 0)
                return true;
        return false;
    }
    // The digit each wheel shows, most significant first; -1 for a window between digits.
    std::vector<int> digits() const
    {
        std::vector<int> shown;
        for (const auto& wheel : counter.wheels().wheels()) {
            const int y = wheel.source.mY;
            // A window at an exact multiple of the digit height shows one digit; the % 10 lets a
            // window further down the strip read as its digit.
            shown.push_back(y % digit_height == 0 ? y / digit_height % 10 : -1);
        }
        return shown;
    }
    // Shows the total, then lets the wheels come to rest.
    void settle_at(int total)
    {
        // Adds the difference to the current total, then one update lets the counter see it before
        // rolling out.
        stat.add_points(total - stat.total());
        counter.update(step);
        roll_out();
    }

    ControlsSkin skin;
    lx::GameStat stat;
    // Built from the stat and the skin path; skin is declared first, so it exists when the counter
    // reads it.
    lx::ScoreCounter counter{stat, "root/game/stat"};
};

TEST_F(ScoreCounterTest, StartsAtZeroWithSixWheelsOverTheStrip)
{
    const auto& wheels = counter.wheels().wheels();
    ASSERT_EQ(wheels.size(), 6u);
    for (const auto& wheel : wheels) {
        EXPECT_EQ(wheel.source, Zesty::Rect(0, 0, strip_width, digit_height));
        // Each wheel starts with nine digit heights to roll before passing nine.
        EXPECT_EQ(wheel.to_carry, 9 * digit_height);
        EXPECT_EQ(wheel.pending, 0);
    }
    EXPECT_EQ(counter.shown_total(), 0);
}

TEST_F(ScoreCounterTest, FivePointsRollTheLastWheelFiveDigitsInAboutASecond)
{
    stat.add_points(5);
    counter.update(step);
    const auto& last = counter.wheels().wheels().back();
    EXPECT_EQ(last.pending, 5 * digit_height);
    EXPECT_EQ(last.speed, 5);
    // The shown total jumps to 5 at once while the last wheel still has five digit heights to
    // roll.
    EXPECT_EQ(counter.shown_total(), 5);
    int previous = last.source.mY;
    int steps = 0;
    while (last.pending > 0 && steps < 100) {
        counter.update(step);
        ++steps;
        EXPECT_GE(last.source.mY, previous) << "a wheel only rolls forward";
        previous = last.source.mY;
    }
    // At 30 steps a second, about a second means 24 to 36 steps.
    EXPECT_GE(steps * step, 0.8f);
    EXPECT_LE(steps * step, 1.2f);
    EXPECT_EQ(last.speed, 0) << "a stopped wheel forgets its speed";
    EXPECT_EQ(digits(), (std::vector<int>{0, 0, 0, 0, 0, 5}));
}

TEST_F(ScoreCounterTest, PassingNineCarriesIntoTheNextWheelWhileTheLastStillRolls)
{
    settle_at(7);
    ASSERT_EQ(digits(), (std::vector<int>{0, 0, 0, 0, 0, 7}));
    // 7 + 5 = 12: the last wheel rolls past nine to 2 while the carry turns wheel 4 from 0 to 1.
    stat.add_points(5);
    counter.update(step);
    const auto& wheels = counter.wheels().wheels();
    bool both_rolling = false;
    for (int i = 0; i < 100 && rolling(); ++i) {
        counter.update(step);
        if (wheels[4].pending > 0 && wheels[5].pending > 0)
            both_rolling = true;
    }
    EXPECT_TRUE(both_rolling) << "the carry rolls at the same time";
    EXPECT_EQ(digits(), (std::vector<int>{0, 0, 0, 0, 1, 2}));
}

// Totals reached in one go or in steps: the wheels come to rest on the total's digits.
struct TotalCase {
    const char* name;
    std::vector<int> gains;
    std::vector<int> digits;
};

void PrintTo(const TotalCase& c, std::ostream* out) { *out << c.name; }

class ScoreTotals : public ScoreCounterTest, public ::testing::WithParamInterface<TotalCase> {};

TEST_P(ScoreTotals, ComeToRestOnTheTotalsDigits)
{
    for (int gain : GetParam().gains) {
        stat.add_points(gain);
        counter.update(step);
        // Two updates per gain, so later gains arrive while the wheels still roll.
        counter.update(step);
    }
    EXPECT_LT(roll_out(), 300) << "the wheels stop";
    EXPECT_EQ(digits(), GetParam().digits);
}

// 48 + 37 + 115 + 800 = 1000, and 999999 + 2 = 1000001, which six wheels show as 000001.
INSTANTIATE_TEST_SUITE_P(Counter, ScoreTotals,
    ::testing::Values(TotalCase{"exactly_ten", {10}, {0, 0, 0, 0, 1, 0}},
                      TotalCase{"nine_then_one", {9, 1}, {0, 0, 0, 0, 1, 0}},
                      TotalCase{"nines_carry_through", {999, 1}, {0, 0, 1, 0, 0, 0}},
                      TotalCase{"a_loaded_total", {123456}, {1, 2, 3, 4, 5, 6}},
                      TotalCase{"gains_while_rolling", {48, 37, 115, 800}, {0, 0, 1, 0, 0, 0}},
                      TotalCase{"past_six_digits_wraps", {999999, 2}, {0, 0, 0, 0, 0, 1}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ScoreCounterTest, ATotalThatWentDownIsShownAtOnce)
{
    settle_at(250);
    stat.add_points(-45);
    // A falling total, 250 - 45 = 205, puts the wheels straight onto its digits with nothing
    // pending.
    counter.update(step);
    EXPECT_FALSE(rolling());
    EXPECT_EQ(digits(), (std::vector<int>{0, 0, 0, 2, 0, 5}));
    EXPECT_EQ(counter.shown_total(), 205);
    // Rolling on from there carries as from any other total.
    stat.add_points(5);
    counter.update(step);
    roll_out();
    EXPECT_EQ(digits(), (std::vector<int>{0, 0, 0, 2, 1, 0}));
}

TEST_F(ScoreCounterTest, DrawsEachWheelsWindowOfTheStripSideBySide)
{
    settle_at(9041);
    Zesty::MemoryImage target;
    target.Create(6 * strip_width + 20, digit_height + 20);
    Zesty::Graphics graphics(&target);
    // Drawn at (10, 10): each wheel is strip_width wide, side by side, and one digit high.
    counter.draw(graphics, 10, 10);
    const std::vector<int> expected = {0, 0, 9, 0, 4, 1};
    for (int i = 0; i < 6; ++i) {
        const int x = 10 + i * strip_width;
        EXPECT_EQ(pixel(target, x, 10), digit_colour(expected[static_cast<std::size_t>(i)])) << "wheel " << i;
        EXPECT_EQ(pixel(target, x + strip_width - 1, 10 + digit_height - 1),
                  digit_colour(expected[static_cast<std::size_t>(i)]));
    }
    EXPECT_EQ(pixel(target, 9, 10), 0u);
    EXPECT_EQ(pixel(target, 10, 10 + digit_height), 0u) << "one digit high";
}

TEST_F(ScoreCounterTest, AWindowBetweenTwoDigitsShowsBothHalves)
{
    stat.add_points(1);
    counter.update(step);
    // Fifteen updates in all leave the last wheel between 0 and 1.
    for (int i = 0; i < 14; ++i)
        counter.update(step);
    const int y = counter.wheels().wheels().back().source.mY;
    ASSERT_GT(y, 0);
    ASSERT_LT(y, digit_height);
    Zesty::MemoryImage target;
    target.Create(6 * strip_width, digit_height);
    Zesty::Graphics graphics(&target);
    counter.draw(graphics, 0, 0);
    const int last = 5 * strip_width;
    EXPECT_EQ(pixel(target, last, 0), digit_colour(0));
    // The window's top shows the rest of 0, and from digit_height - y down it shows 1.
    EXPECT_EQ(pixel(target, last, digit_height - y), digit_colour(1));
}

TEST(ScoreCounterSkin, AMissingStripIsTheSkinsError)
{
    // A skin with no pictures makes the counter's constructor throw.
    testsupport::PictureSkin skin({}, {}, "", "");
    lx::GameStat stat;
    EXPECT_THROW(lx::ScoreCounter(stat, "root/game/stat"), std::runtime_error);
}

} // namespace
