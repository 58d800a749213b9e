// The program's start up to its first drawn logo frame, from a copy of the packed game
// folder off screen, timed by the program's own clock (the platform's performance
// counter) and compared with reading the whole "main.pak" with fread in the same run.
// The goal is a first logo frame within one second of the start. SDL's dummy audio driver
// stands in for a sound device, as in the tests' program runs.
#include "engine/resources/PakInterface.h"
#include "engine/misc/PathUtils.h"
#include "game/app/App.h"
#include "game/app/AppSeams.h"
#include "game/app/GameMain.h"
#include "game/screens/FirstScreens.h"
#include "platform/display/display.h"
#include "platform/system/clock.h"
#include "platform/system/folders.h"
#include "platform/system/message_box.h"
#include "platform/window/window.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
namespace lx = quarn::lexorb;

double seconds_since(std::int64_t start)
{
    return static_cast<double>(platform::performance_counter() - start) /
           static_cast<double>(platform::performance_frequency());
}

// A copy of the packed game folder with user data, settings and run-time folders of its
// own, removed at the end.
struct Sandbox {
    Sandbox()
    {
        char pattern[] = "/tmp/lexorb-first-frame-XXXXXX";
        if (!mkdtemp(pattern))
            return;
        root = pattern;
        game = root + "/game";
        fs::copy(LEXORB_GAME_PACKED_DIR, game, fs::copy_options::recursive);
        for (const char* name : {"data", "config", "run"})
            fs::create_directories(root + "/" + name);
        fs::permissions(root + "/run", fs::perms::owner_all, fs::perm_options::replace);
        setenv("XDG_DATA_HOME", (root + "/data").c_str(), 1);
        setenv("XDG_CONFIG_HOME", (root + "/config").c_str(), 1);
        setenv("XDG_RUNTIME_DIR", (root + "/run").c_str(), 1);
        // As the tests run the program: no sound device to open.
        setenv("SDL_AUDIODRIVER", "dummy", 1);
    }
    ~Sandbox()
    {
        std::error_code ignored;
        if (!root.empty())
            fs::remove_all(root, ignored);
    }
    std::string root;
    std::string game;
};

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
    auto pak = std::make_unique<Zesty::PakInterface>();
    Zesty::PakInterface* saved = Zesty::gPakInterface;
    Zesty::gPakInterface = pak.get();
    Zesty::SetPakInterface(pak.get());
    Zesty::SetCommonDataSubfolder(lx::data_subfolder);

    double result = -1;
    const std::int64_t start = platform::performance_counter();
    {
        lx::App app;
        lx::App::set_instance(&app);
        lx::GameStart game = lx::start_game(app);
        if (game.exit_code == 0 && app.mWindow) {
            app.mWindow->show(true);
            app.mLoaded = true;
            app.mRunning = true;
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
            app.DeleteDeferred();
            app.mRunning = false;
            app.MainLoopEnded();
            app.SaveSettings();
        }
        lx::finish_game(app, game);
    }
    Zesty::SetPakInterface(saved);
    Zesty::gPakInterface = saved;
    return result;
}

void BM_StartToFirstLogoFrame(benchmark::State& state)
{
    Sandbox sandbox;
    if (sandbox.root.empty()) {
        state.SkipWithError("no temporary folder");
        return;
    }
    const std::string saved_folder = platform::current_folder();
    platform::set_offscreen(true, platform::Desktop{});
    platform::set_message_box_handler([](const platform::MessageBoxRequest&) { return platform::message_ok; });
    platform::set_current_folder(sandbox.game);

    double worst = 0;
    double total = 0;
    double reference = 0;
    bool failed = false;
    for (auto _ : state) {
        const double took = start_to_first_logo_frame();
        reference += read_archive(sandbox.game + "/main.pak");
        if (took < 0) {
            failed = true;
            break;
        }
        total += took;
        worst = std::max(worst, took);
        state.SetIterationTime(took);
    }
    platform::set_current_folder(saved_folder);
    platform::set_message_box_handler({});
    platform::set_offscreen(false);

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
