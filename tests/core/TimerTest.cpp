#include "core/Timer.h"

#include "platform/system/clock.h"

#include <gtest/gtest.h>

using namespace quarn;

namespace {

TEST(TimerTest, CountsCounterTicks)
{
    const std::int64_t f = counter_frequency();
    ASSERT_GT(f, 0);
    Timer t;
    platform::sleep_ms(20);
    const std::int64_t e = t.elapsed();
    EXPECT_GE(e, f * 20 / 1000);
    EXPECT_LT(e, f * 60); // not a timing goal: only that the units are ticks, not worse
}

TEST(TimerTest, ResetCountsOnFromTheGivenValue)
{
    Timer t;
    t.reset(500);
    const std::int64_t e = t.elapsed();
    EXPECT_GE(e, 500);
    EXPECT_LT(e, 500 + counter_frequency());
}

TEST(TimerTest, StartWithOffsetStandsBeforeZero)
{
    Timer t;
    const std::int64_t f = counter_frequency();
    t.start(f * 100); // zero lies 100 seconds ahead
    EXPECT_LT(t.elapsed(), 0);
    t.start();
    EXPECT_GE(t.elapsed(), 0);
}

TEST(FrameRateMeterTest, ReportsFramesOfEachHalfSecondWindow)
{
    FrameRateMeter meter;
    EXPECT_EQ(meter.frames_per_second(), 0.0f);
    EXPECT_EQ(meter.min_frame(), 10000000000000LL);
    meter.restart();
    int frames = 0;
    const std::uint64_t begin = platform::milliseconds();
    // Frames of at least 20 ms until the window of half a second has ended.
    while (meter.frames_per_second() == 0.0f && platform::milliseconds() - begin < 5000) {
        platform::sleep_ms(20);
        meter.on_frame();
        meter.restart();
        ++frames;
    }
    ASSERT_GT(meter.frames_per_second(), 0.0f);
    EXPECT_EQ(meter.frame_count(), 0u); // counting starts anew
    EXPECT_LE(meter.frames_per_second(), 50.5f); // no frame was shorter than 20 ms
    EXPECT_GE(frames, 1);
    EXPECT_LE(frames, 26);
    const std::int64_t f = counter_frequency();
    EXPECT_GE(meter.min_frame(), f * 20 / 1000);
    EXPECT_GE(meter.max_frame(), meter.min_frame());
}

} // namespace
