/*
 * Measures time on the platform performance counter; when the counter reports no frequency, it
 * falls back to tick_count at a nominal 1000 per second. The frequency is read once per process.
 * Timer keeps a start point and measures elapsed time from it. FrameRateMeter uses three timers to
 * track frame extremes over two-second spans and a frame rate over half-second windows.
 */
#include "core/Timer.h"

#include "platform/system/clock.h"

#include <algorithm>

namespace quarn {

namespace {

std::int64_t performance_frequency_once()
{
    static const std::int64_t frequency = platform::performance_frequency();
    return frequency;
}

} // namespace

std::int64_t counter_frequency()
{
    const std::int64_t f = performance_frequency_once();
    return f > 0 ? f : 1000;
}

std::int64_t counter_now()
{
    if (performance_frequency_once() > 0)
        return platform::performance_counter();
    return static_cast<std::int64_t>(platform::tick_count());
}

void Timer::start(std::int64_t offset)
{
    start_ = counter_now() + offset;
    frozen_ = false;
}

void Timer::reset(std::int64_t elapsed)
{
    const std::int64_t now = counter_now();
    frozen_value_ = elapsed;
    start_ = now > elapsed ? now - elapsed : 0;
}

std::int64_t Timer::elapsed() const
{
    return frozen_ ? frozen_value_ : counter_now() - start_;
}

FrameRateMeter::FrameRateMeter()
    : half_second_(counter_frequency() / 2), two_seconds_(counter_frequency() * 2)
{
    frame_timer_.start();
    window_timer_.start();
    extremes_timer_.start();
}

void FrameRateMeter::restart()
{
    frame_timer_.reset(0);
}

void FrameRateMeter::on_frame()
{
    const std::int64_t v = frame_timer_.elapsed();
    if (extremes_timer_.elapsed() <= two_seconds_) {
        min_frame_ = std::min(min_frame_, v);
        max_frame_ = std::max(max_frame_, v);
    } else {
        min_frame_ = v;
        max_frame_ = v;
        extremes_timer_.reset(0);
    }
    ++frame_count_;

    const std::int64_t window = window_timer_.elapsed();
    if (window <= half_second_)
        return;
    // Example: at frequency 10,000,000, a window of 6,000,000 counts is 600 ms, and 30 frames in
    // it give 50 frames per second.
    const std::uint64_t ms = static_cast<std::uint64_t>(window) * 1000u / static_cast<std::uint64_t>(counter_frequency());
    if (ms > 0)
        frames_per_second_ = static_cast<float>(static_cast<double>(frame_count_) * 1000.0 / static_cast<double>(ms));
    frame_count_ = 0;
    window_timer_.reset(0);
}

} // namespace quarn
