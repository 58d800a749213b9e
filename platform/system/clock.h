#pragma once
#include <cstdint>

namespace platform {

// Milliseconds since an arbitrary fixed point (monotonic, never goes back).
std::uint64_t milliseconds();

// The same clock cut to 32 bits: wraps after about 49.7 days, like the tick count
// the engine's timing code was written for.
std::uint32_t tick_count();

// High-resolution counter and its ticks per second.
std::int64_t performance_counter();
std::int64_t performance_frequency();

// Seconds since 1 January 1970 UTC (wall clock).
std::int64_t unix_time();

void sleep_ms(std::uint32_t ms);

} // namespace platform
