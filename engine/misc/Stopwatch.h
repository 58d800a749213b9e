#pragma once
#include <cstdint>

namespace Zesty {

// A millisecond stopwatch over the high-resolution counter. Main thread only.
class Stopwatch {
public:
    Stopwatch() = default;

    void Begin();
    // Measures and stops; does nothing when not running.
    void End();
    // While running, measures first; the last measured duration.
    double DurationMs();

    bool IsRunning() const { return running; }

private:
    void Measure();

    std::int64_t start = 0;
    double durationMs = 0.0;
    bool running = false;
};

// The process-wide stopwatch of the frame-rate overlay and the developer keys.
Stopwatch& GlobalStopwatch();

} // namespace Zesty
