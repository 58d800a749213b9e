#include "game/core/LevelTime.h"

#include "StatusFixture.h"
#include "core/ObjectStream.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <sstream>
#include <stdexcept>

namespace {

namespace io = quarn::io;
using quarn::lexorb::SimpleLevelTime;
using namespace statustest;

// Runs the clock in steps of a half second (exact in binary, so no rounding blurs the
// step in which a freeze ends).
void run(SimpleLevelTime& clock, int steps)
{
    for (int i = 0; i < steps; ++i)
        clock.update(0.5f);
}

TEST(LevelTimeCount, AFreezeRunsOffBeforeTheClockMovesAgain)
{
    SimpleLevelTime clock(nullptr);
    clock.set(3.0f);
    clock.add_freeze(10.5f);
    run(clock, 20);
    EXPECT_TRUE(clock.is_frozen());
    EXPECT_FLOAT_EQ(clock.freeze_left(), 0.5f);
    EXPECT_FLOAT_EQ(clock.remaining(), 3.0f);
    // The step that ends the freeze does not count against the clock.
    run(clock, 1);
    EXPECT_FALSE(clock.is_frozen());
    EXPECT_EQ(clock.freeze_left(), 0.0f);
    EXPECT_FLOAT_EQ(clock.remaining(), 3.0f);
    run(clock, 1);
    EXPECT_FLOAT_EQ(clock.remaining(), 2.5f);
    EXPECT_FLOAT_EQ(clock.elapsed(), 0.5f);
    EXPECT_FLOAT_EQ(clock.frozen_total(), 10.5f);
}

TEST(LevelTimeCount, TwoFreezesAddUpInFreezeLeftAndFrozenTotal)
{
    SimpleLevelTime clock(nullptr);
    clock.set(60.0f);
    clock.add_freeze(10.5f);
    run(clock, 3);
    clock.add_freeze(10.5f);
    EXPECT_FLOAT_EQ(clock.freeze_left(), 19.5f);
    EXPECT_FLOAT_EQ(clock.frozen_total(), 21.0f);
    run(clock, 39);
    EXPECT_FALSE(clock.is_frozen());
    EXPECT_FLOAT_EQ(clock.remaining(), 60.0f);
}

TEST(LevelTimeCount, UnfreezeDropsWhatIsLeftOfTheFreeze)
{
    SimpleLevelTime clock(nullptr);
    clock.set(60.0f);
    clock.add_freeze(10.5f);
    clock.unfreeze();
    EXPECT_FALSE(clock.is_frozen());
    EXPECT_EQ(clock.freeze_left(), 0.0f);
    EXPECT_FLOAT_EQ(clock.frozen_total(), 10.5f);
    run(clock, 2);
    EXPECT_FLOAT_EQ(clock.remaining(), 59.0f);
}

TEST(LevelTimeCount, TheSpeedScalesTheClockAndTheFreeze)
{
    SimpleLevelTime clock(nullptr);
    clock.set(60.0f);
    clock.set_speed(0.5f);
    run(clock, 4);
    EXPECT_FLOAT_EQ(clock.remaining(), 59.0f);
    clock.add_freeze(1.0f);
    run(clock, 3);
    EXPECT_TRUE(clock.is_frozen());
    run(clock, 1);
    EXPECT_FALSE(clock.is_frozen());
    EXPECT_FLOAT_EQ(clock.remaining(), 59.0f);
}

TEST(LevelTimeCount, AClockAtZeroStaysOverUntilItIsSetAgain)
{
    SimpleLevelTime clock(nullptr);
    EXPECT_TRUE(clock.is_over()); // nothing set yet
    clock.set(1.0f);
    EXPECT_FALSE(clock.is_over());
    run(clock, 3);
    EXPECT_EQ(clock.remaining(), 0.0f);
    EXPECT_TRUE(clock.is_over());
    EXPECT_FLOAT_EQ(clock.elapsed(), 1.0f);
    // A freeze taken at zero does not run: the clock stands still entirely.
    clock.add_freeze(2.0f);
    run(clock, 10);
    EXPECT_TRUE(clock.is_over());
    EXPECT_FLOAT_EQ(clock.freeze_left(), 2.0f);
    clock.set(30.0f);
    EXPECT_FALSE(clock.is_over());
    EXPECT_FLOAT_EQ(clock.limit(), 30.0f);
    EXPECT_EQ(clock.elapsed(), 0.0f);
}

// The clock drawn from the fixture skin at 10;20.
class LevelTimeDraw : public ::testing::Test {
protected:
    void SetUp() override
    {
        clock.set_sound_player([this](const std::string& path) { sounds.push_back(path); });
    }
    // The digit set and character drawn at a point; 0 for the ground.
    Pixel drawn(int x, int y) { return canvas.at(x, y); }

    StatusSkin skin;
    SimpleLevelTime clock{skin.skin.get()};
    Canvas canvas{80, 40};
    std::vector<std::string> sounds;
};

TEST_F(LevelTimeDraw, TheTimeIsDrawnAsMinutesAndSecondsWithTheNormalDigits)
{
    clock.set(75.4f);
    clock.draw(canvas.graphics, 10, 20);
    // "1:15": digits 4 wide, the separator 2.
    EXPECT_EQ(drawn(10, 20), digit_colour(normal_set, '1'));
    EXPECT_EQ(drawn(14, 20), digit_colour(normal_set, ':'));
    EXPECT_EQ(drawn(16, 25), digit_colour(normal_set, '1'));
    EXPECT_EQ(drawn(20, 20), digit_colour(normal_set, '5'));
    EXPECT_EQ(drawn(24, 20), Canvas::ground);
    EXPECT_EQ(clock.last_shown_text(), "1:15");
}

TEST_F(LevelTimeDraw, BelowSpeedOneTheSlowDigitsAreDrawn)
{
    clock.set(75.4f);
    clock.set_speed(0.5f);
    clock.draw(canvas.graphics, 10, 20);
    EXPECT_EQ(drawn(10, 20), digit_colour(slow_set, '1'));
    EXPECT_EQ(drawn(20, 20), digit_colour(slow_set, '5'));
    clock.set_speed(1.0f);
    clock.draw(canvas.graphics, 10, 20);
    EXPECT_EQ(drawn(10, 20), digit_colour(normal_set, '1'));
}

TEST_F(LevelTimeDraw, FrozenTheClockShowsThePanelAndTheFreezeLeftCloserTogether)
{
    clock.set(75.4f);
    clock.add_freeze(10.5f);
    canvas.graphics.SetDrawMode(Zesty::DRAWMODE_NORMAL);
    clock.draw(canvas.graphics, 10, 20);
    // The remaining time under the panel, the panel at the frost offset -2;-3 (10 x 4).
    EXPECT_EQ(drawn(8, 17), freeze_panel);
    EXPECT_EQ(drawn(17, 20), freeze_panel);
    EXPECT_EQ(drawn(10, 21), digit_colour(normal_set, '1'));
    // "0:10" additive at 30;21, each character one pixel closer than its width: '0' at
    // 30, ':' at 33, '1' at 34, '0' at 37; where two overlap their colours add up.
    EXPECT_EQ(drawn(30, 21), digit_colour(frozen_set, '0'));
    EXPECT_EQ(drawn(35, 21), digit_colour(frozen_set, '1'));
    EXPECT_EQ(drawn(37, 21), 0xFF006001u); // '1' + '0': green 0x30 twice, blue 1
    EXPECT_EQ(drawn(40, 21), digit_colour(frozen_set, '0'));
    EXPECT_EQ(drawn(41, 21), Canvas::ground);
    EXPECT_EQ(canvas.graphics.GetDrawMode(), Zesty::DRAWMODE_NORMAL);
    // Only an unfrozen draw sets the text the ticks compare with.
    EXPECT_EQ(clock.last_shown_text(), "");
}

TEST_F(LevelTimeDraw, TheFrostIsDrawnOnlyWhileFrozen)
{
    clock.set(20.0f);
    clock.draw_frost(canvas.graphics, 10, 20);
    EXPECT_EQ(drawn(8, 17), Canvas::ground);
    clock.add_freeze(1.0f);
    clock.draw_frost(canvas.graphics, 10, 20);
    EXPECT_EQ(drawn(8, 17), frost_colour);
    EXPECT_EQ(drawn(13, 22), frost_colour);
    EXPECT_EQ(drawn(14, 23), Canvas::ground);
}

TEST_F(LevelTimeDraw, OneTickPerChangeOfTheShownTimeAndNoneOnTheFirstDraw)
{
    clock.set(32.0f);
    clock.draw(canvas.graphics, 0, 0); // "0:32": the first draw never ticks
    EXPECT_TRUE(sounds.empty());
    // Half-second steps: the text changes every second step.
    std::vector<std::string> per_draw;
    for (int i = 0; i < 8; ++i) {
        clock.update(0.5f);
        clock.draw(canvas.graphics, 0, 0);
        clock.draw(canvas.graphics, 0, 0); // drawn twice per step: still one tick
    }
    // 31.5 31 30.5 30 29.5 29 28.5 28: the text changes at 31.5 ("0:31"), 30.5 ("0:30"),
    // 29.5 and 28.5; the first two are above 30 seconds and stay silent.
    EXPECT_EQ(sounds, (std::vector<std::string>{"root/sounds/tick_30", "root/sounds/tick_30"}));
    sounds.clear();
    clock.set(10.5f);
    clock.draw(canvas.graphics, 0, 0); // "0:10" at 10.5: still the half-minute tick
    clock.update(0.5f);
    clock.draw(canvas.graphics, 0, 0); // still "0:10"
    clock.update(0.5f);
    clock.draw(canvas.graphics, 0, 0); // "0:09"
    EXPECT_EQ(sounds, (std::vector<std::string>{"root/sounds/tick_30", "root/sounds/tick_10"}));
    // Frozen, the clock does not tick.
    sounds.clear();
    clock.add_freeze(3.0f);
    clock.set(5.0f);
    clock.draw(canvas.graphics, 0, 0);
    EXPECT_TRUE(sounds.empty());
}

TEST_F(LevelTimeDraw, ACopyKeepsItsPicturesAndOutlivesTheOriginal)
{
    auto original = std::make_unique<SimpleLevelTime>(skin.skin.get());
    original->set(20.0f);
    SimpleLevelTime copy(*original); // the factories' copy
    original.reset();
    copy.draw(canvas.graphics, 10, 20);
    copy.update(1.0f);
    copy.draw(canvas.graphics, 10, 20); // ticks through the skin, not through the original
    EXPECT_EQ(drawn(10, 20), digit_colour(normal_set, '0'));
    EXPECT_FLOAT_EQ(copy.remaining(), 19.0f);
}

TEST_F(LevelTimeDraw, AMissingPictureIsTheSkinErrorNamingIt)
{
    StatusSkin lacking(upward_path(), "root/level_time/freezed/n7");
    try {
        SimpleLevelTime broken(lacking.skin.get());
        FAIL() << "made a clock without its picture";
    } catch (const std::exception& error) {
        EXPECT_NE(std::string(error.what()).find("root/level_time/freezed/n7"), std::string::npos) << error.what();
    }
}

TEST(LevelTimeSave, TheRecordRoundTripsInItsOrder)
{
    SimpleLevelTime clock(nullptr);
    clock.set(90.0f);
    run(clock, 3);
    clock.add_freeze(4.0f);
    clock.set_speed(0.5f);
    const std::string bytes = saved(clock);
    // version, remaining, limit, freeze left, frozen total, frozen, text, speed
    ASSERT_GE(bytes.size(), 4u + 16u + 1u);
    float remaining = 0;
    std::memcpy(&remaining, bytes.data() + 4, 4);
    EXPECT_FLOAT_EQ(remaining, 88.5f);
    EXPECT_EQ(bytes[20], 1);

    SimpleLevelTime read(nullptr);
    load(read, bytes);
    EXPECT_FLOAT_EQ(read.remaining(), 88.5f);
    EXPECT_FLOAT_EQ(read.limit(), 90.0f);
    EXPECT_FLOAT_EQ(read.freeze_left(), 4.0f);
    EXPECT_FLOAT_EQ(read.frozen_total(), 4.0f);
    EXPECT_TRUE(read.is_frozen());
    EXPECT_FLOAT_EQ(read.speed(), 0.5f);
    EXPECT_EQ(saved(read), bytes);
}

TEST(LevelTimeSave, ADamagedNumberReadsAsItsStartValueAndIsLogged)
{
    SimpleLevelTime clock(nullptr);
    clock.set(90.0f);
    clock.set_speed(std::numeric_limits<float>::quiet_NaN());
    std::string bytes = saved(clock);
    const float infinite = std::numeric_limits<float>::infinity();
    std::memcpy(bytes.data() + 4, &infinite, 4); // remaining

    LogSink log;
    SimpleLevelTime read(nullptr);
    load(read, bytes);
    EXPECT_EQ(read.remaining(), 0.0f);
    EXPECT_FLOAT_EQ(read.limit(), 90.0f);
    EXPECT_EQ(read.speed(), 1.0f);
    EXPECT_TRUE(read.is_over());
    read.update(0.5f); // stays at rest instead of failing at every step
    EXPECT_TRUE(std::isfinite(read.remaining()));
    const std::string text = log.text();
    EXPECT_NE(text.find("remaining"), std::string::npos) << text;
    EXPECT_NE(text.find("speed"), std::string::npos) << text;
}

} // namespace
