#pragma once
#include <cstdint>

namespace quarn {

// Ticks per second of the counter the timers read (1000 when there is only the
// millisecond tick count).
std::int64_t counter_frequency();
// The counter's current reading.
std::int64_t counter_now();

// A stopwatch on the high-resolution counter; it runs from construction.
class Timer {
public:
    Timer() { start(); }

    // The stopwatch stands at zero `offset` ticks from now.
    void start(std::int64_t offset = 0);
    // From now on elapsed() counts on from the given value.
    void reset(std::int64_t elapsed = 0);
    // Counter ticks since the start (the frozen value while frozen).
    std::int64_t elapsed() const;

private:
    std::int64_t start_ = 0;
    std::int64_t frozen_value_ = 0;
    bool frozen_ = false;
};

// Frames per second over windows of half a second, and the shortest and longest frame
// over windows of about two seconds.
class FrameRateMeter {
public:
    FrameRateMeter();

    // Starts timing the next frame; called once at the start and after every on_frame.
    void restart();
    // Called once per frame.
    void on_frame();

    float frames_per_second() const { return frames_per_second_; }
    std::uint64_t frame_count() const { return frame_count_; }
    // In counter ticks.
    std::int64_t min_frame() const { return min_frame_; }
    std::int64_t max_frame() const { return max_frame_; }

private:
    Timer frame_timer_;
    Timer window_timer_;
    Timer extremes_timer_;
    float frames_per_second_ = 0.0f;
    std::uint64_t frame_count_ = 0;
    std::int64_t min_frame_ = 10000000000000LL;
    std::int64_t max_frame_ = 0;
    std::int64_t half_second_;
    std::int64_t two_seconds_;
};

} // namespace quarn
