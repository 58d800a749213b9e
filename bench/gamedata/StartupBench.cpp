// Start-up of the engine's data: mounting "main.pak", reading "xml/resources.xml" and
// loading the groups "Common" and "local_en" through the resource manager, against the
// reference measured in the same run: reading every byte of "main.pak" with fread.
// The counter fread_over_startup is reference time / start-up time.
#include <benchmark/benchmark.h>

#include "engine/ZestyAppBase.h"
#include "engine/resources/PakInterface.h"
#include "engine/resources/ResourceManager.h"
#include "platform/system/files.h"
#include "platform/system/folders.h"

#include <chrono>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point a, Clock::time_point b)
{
    return std::chrono::duration<double>(b - a).count();
}

// One start-up, as the program does it before the first screen: the archive is mounted,
// the manifest read and both groups loaded. True when everything loaded.
bool StartUp()
{
    Zesty::PakInterface pak;
    Zesty::PakInterfaceBase* previous = Zesty::GetPakInterface();
    Zesty::SetPakInterface(&pak);
    bool ok = pak.AddPakFile("main.pak");
    {
        Zesty::ZestyAppBase app;
        Zesty::ResourceManager manager(&app);
        ok = manager.ParseManifest("xml/resources.xml") && ok;
        ok = manager.LoadResources("Common") && ok;
        ok = manager.LoadResources("local_en") && ok;
    }
    Zesty::SetPakInterface(previous);
    return ok;
}

std::size_t FreadArchive(std::vector<char>& buffer)
{
    std::FILE* f = std::fopen("main.pak", "rb");
    if (!f)
        return 0;
    const std::size_t n = std::fread(buffer.data(), 1, buffer.size(), f);
    std::fclose(f);
    return n;
}

void BM_StartupFromPak(benchmark::State& state)
{
    const std::string old = platform::current_folder();
    platform::set_current_folder(LEXORB_GAME_PACKED_DIR);
    std::uint64_t size = 0;
    if (!platform::file_size("main.pak", size) || !StartUp()) {
        platform::set_current_folder(old);
        state.SkipWithError("the packed game folder does not load; build the game_folder target");
        return;
    }
    std::vector<char> buffer(static_cast<std::size_t>(size));
    double startup = 0;
    double reference = 0;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        benchmark::DoNotOptimize(StartUp());
        const auto t1 = Clock::now();
        benchmark::DoNotOptimize(FreadArchive(buffer));
        benchmark::ClobberMemory();
        const auto t2 = Clock::now();
        startup += Seconds(t0, t1);
        reference += Seconds(t1, t2);
    }
    platform::set_current_folder(old);
    state.counters["fread_over_startup"] = reference / startup;
    state.counters["startup_ms"] = benchmark::Counter(startup * 1000.0 / static_cast<double>(state.iterations()));
    state.counters["fread_ms"] = benchmark::Counter(reference * 1000.0 / static_cast<double>(state.iterations()));
    state.counters["pak_bytes"] = static_cast<double>(size);
}
BENCHMARK(BM_StartupFromPak)->Unit(benchmark::kMillisecond);

} // namespace
