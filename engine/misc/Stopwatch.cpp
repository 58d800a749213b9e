/*
 * Measures elapsed milliseconds between Begin and End from the platform's high-resolution counter,
 * measuring again on each read while running.
 */
#include "engine/misc/Stopwatch.h"

#include "platform/system/clock.h"

namespace Zesty {

void Stopwatch::Begin()
{
    running = true;
    start = platform::performance_counter();
}

void Stopwatch::End()
{
    if (!running)
        return;
    Measure();
    running = false;
}

double Stopwatch::DurationMs()
{
    if (running)
        Measure();
    return durationMs;
}

void Stopwatch::Measure()
{
    const std::int64_t now = platform::performance_counter();
    const std::int64_t frequency = platform::performance_frequency();
    // Example: 3,000,000 counts at 10,000,000 per second give 300 ms; a counter without frequency
    // gives 0.
    const std::int64_t scaled = (now - start) * 1000;
    durationMs = frequency > 0 ? static_cast<double>(scaled) / static_cast<double>(frequency) : 0.0;
}

Stopwatch& GlobalStopwatch()
{
    static Stopwatch instance;
    return instance;
}

} // namespace Zesty
