/*
 * Wraps the standard steady clock for monotonic milliseconds and nanosecond counts, the system
 * clock for wall time, and a thread sleep.
 */
#include "platform/system/clock.h"

#include <chrono>
#include <thread>

namespace platform {

namespace {
using Clock = std::chrono::steady_clock;
}

std::uint64_t milliseconds()
{
    return static_cast<std::uint64_t>(
        std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now().time_since_epoch()).count());
}

std::uint32_t tick_count()
{
    // Keeps the low 32 bits, so the value wraps to 0 instead of saturating.
    return static_cast<std::uint32_t>(milliseconds());
}

std::int64_t performance_counter()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch()).count();
}

std::int64_t performance_frequency()
{
    // Matches the nanosecond units of performance_counter().
    return 1000000000;
}

std::int64_t unix_time()
{
    return std::chrono::duration_cast<std::chrono::seconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

void sleep_ms(std::uint32_t ms)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

} // namespace platform
