// A disabled log line should cost about two threshold comparisons: compared here with
// the same two comparisons done by hand on plain integers.
#include "core/Log.h"

#include <benchmark/benchmark.h>

#include <climits>

namespace {

quarn::LogChannel& quiet_channel()
{
    static quarn::LogChannel channel("bench.quiet", quarn::log_info, 1);
    return channel;
}

void DisabledLine(benchmark::State& state)
{
    // As the game's start-up does: nothing passes, so no log file is ever made.
    quarn::restrict_log_levels(quarn::log_all, INT_MIN + 1);
    quarn::LogChannel& channel = quiet_channel();
    int i = 0;
    for (auto _ : state) {
        channel.line() << "frame " << i;
        ++i;
    }
    benchmark::DoNotOptimize(i);
}
BENCHMARK(DisabledLine);

void ReferenceTwoComparisons(benchmark::State& state)
{
    volatile int global_threshold = INT_MIN;
    volatile int own_threshold = INT_MAX;
    int passed = 0;
    for (auto _ : state) {
        const int value = 1;
        if (global_threshold >= value && own_threshold >= value)
            ++passed;
        benchmark::DoNotOptimize(passed);
    }
}
BENCHMARK(ReferenceTwoComparisons);

} // namespace
