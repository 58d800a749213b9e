// The program's start up to its first drawn logo frame, from a copy of the packed game
// folder off screen, timed by the program's own clock (the platform's performance
// counter) and compared with reading the whole "main.pak" with fread in the same run.
// The goal is a first logo frame within one second of the start. SDL's dummy audio driver
// stands in for a sound device, as in the tests' program runs.
#include "bench/game/screens/PackedGameRun.h"
#include "game/app/App.h"
#include "game/app/GameMain.h"
#include "game/screens/FirstScreens.h"
#include "platform/system/clock.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace {

namespace lx = quarn::lexorb;

double seconds_since(std::int64_t start)
{
    return static_cast<double>(platform::performance_counter() - start) /
           static_cast<double>(platform::performance_frequency());
}

// The whole archive through fread, in seconds.
double read_archive(const std::string& path)
{
    const std::int64_t start = platform::performance_counter();
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file)
        return 0;
    std::vector<char> buffer(1 << 16);
    std::size_t total = 0;
    while (const std::size_t n = std::fread(buffer.data(), 1, buffer.size(), file))
        total += n;
    std::fclose(file);
    benchmark::DoNotOptimize(total);
    return seconds_since(start);
}

// From the application's construction to the first frame drawn with a logo fading in;
// negative when no logo frame came.
double start_to_first_logo_frame()
{
    benchsupport::ScopedPakInterface pak;
    double result = -1;
    const std::int64_t start = platform::performance_counter();
    {
        lx::App app;
        lx::GameStart game = benchsupport::begin_game_run(app);
        if (app.mRunning) {
            const float step = static_cast<float>(app.step_period_ms()) * 0.001f;
            // The fader counts down only after a frame is drawn: its second count down
            // follows the first logo frame.
            for (int i = 0; i < 100000 && !app.mShutdown; ++i) {
                app.UpdateOnce();
                const lx::LogoScreen* logo = lx::logo_screen();
                if (logo && logo->phase() == quarn::tinbox::LogoFaderScreen::FadingIn &&
                    logo->time_left() < 2.0f - 1.5f * step) {
                    result = seconds_since(start);
                    break;
                }
            }
        }
        benchsupport::end_game_run(app, game);
    }
    return result;
}

void BM_StartToFirstLogoFrame(benchmark::State& state)
{
    benchsupport::PackedGameSandbox sandbox;
    if (!sandbox.ok()) {
        state.SkipWithError("no temporary folder");
        return;
    }

    double worst = 0;
    double total = 0;
    double reference = 0;
    bool failed = false;
    for (auto _ : state) {
        const double took = start_to_first_logo_frame();
        reference += read_archive(sandbox.game_folder() + "/main.pak");
        if (took < 0) {
            failed = true;
            break;
        }
        total += took;
        worst = std::max(worst, took);
        state.SetIterationTime(took);
    }

    const double runs = static_cast<double>(state.iterations());
    state.counters["first_logo_frame_ms"] = runs > 0 ? total / runs * 1000.0 : 0;
    state.counters["worst_ms"] = worst * 1000.0;
    state.counters["share_of_1s_goal"] = runs > 0 ? total / runs : 0;
    state.counters["ratio_to_fread_main_pak"] = reference > 0 ? total / reference : 0;
    if (failed)
        state.SkipWithError("the start drew no logo frame");
    else if (worst >= 1.0)
        state.SkipWithError("the first logo frame came a second or more after the start");
}

BENCHMARK(BM_StartToFirstLogoFrame)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace
