// Reading a packed file against the references measured in the same run: a plain memcpy
// of the same bytes (the floor: the archive is mapped, so a read is a copy with the
// scrambling undone), and fopen/fread of the same file loose on the disk. Counters report
// reference time / pak time.
#include <benchmark/benchmark.h>

#include "engine/resources/PakBuilder.h"
#include "engine/resources/PakInterface.h"
#include "platform/system/files.h"
#include "platform/system/folders.h"

#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

using namespace Zesty;

namespace {

using Clock = std::chrono::steady_clock;

// Converts the interval from a to b into seconds as a double, so the three per-iteration intervals
// can be summed separately.
double Seconds(Clock::time_point a, Clock::time_point b)
{
    return std::chrono::duration<double>(b - a).count();
}

// Writes one generated file into a pak archive and, beside it, as a loose copy of the same bytes
// in a temporary folder, then mounts the archive. The destructor deletes both files and the
// folder.
struct Fixture {
    std::string folder;
    std::string loose;
    PakInterface pak;
    std::size_t size;

    explicit Fixture(std::size_t bytes) : size(bytes)
    {
        folder = platform::temp_folder() + "/lexorb-pak-bench-" + std::to_string(bytes);
        platform::make_folders(folder);
        // The generated bytes vary with position instead of repeating. For i = 1 the byte is the
        // low 8 bits of 131, and for i = 128 it is the low 8 bits of 16769, which is 129.
        std::string data(bytes, '\0');
        for (std::size_t i = 0; i < bytes; ++i)
            data[i] = static_cast<char>(i * 131 + (i >> 7));
        std::string image, error;
        MakePakImage({{"data\\file.bin", data, 0}}, image, error);
        loose = folder + "/file.bin";
        // The same write loop stores the archive image and the loose copy.
        for (const auto& [path, bytesOut] : {std::pair{folder + "/bench.pak", image}, std::pair{loose, data}}) {
            std::FILE* f = std::fopen(path.c_str(), "wb");
            std::fwrite(bytesOut.data(), 1, bytesOut.size(), f);
            std::fclose(f);
        }
        pak.AddPakFile(folder + "/bench.pak");
    }
    ~Fixture()
    {
        platform::delete_file(folder + "/bench.pak");
        platform::delete_file(loose);
        platform::remove_folder(folder);
    }
};

void BM_PakRead(benchmark::State& state)
{
    Fixture fx(static_cast<std::size_t>(state.range(0)));
    // The out buffer receives all three reads in turn, and source is only the input for the memcpy
    // reference.
    std::vector<char> out(fx.size), source(fx.size, 'x');
    double pakTime = 0, copyTime = 0, diskTime = 0;
    for (auto _ : state) {
        auto t0 = Clock::now();
        PFILE* f = fx.pak.FOpen("data/file.bin", "rb");
        fx.pak.FRead(out.data(), 1, out.size(), f);
        fx.pak.FClose(f);
        auto t1 = Clock::now();
        // The memcpy reference has no open or close step, so it times only the copy that a mapped
        // read cannot avoid.
        std::memcpy(out.data(), source.data(), out.size());
        benchmark::DoNotOptimize(out.data());
        auto t2 = Clock::now();
        std::FILE* d = std::fopen(fx.loose.c_str(), "rb");
        benchmark::DoNotOptimize(std::fread(out.data(), 1, out.size(), d));
        std::fclose(d);
        auto t3 = Clock::now();
        pakTime += Seconds(t0, t1);
        copyTime += Seconds(t1, t2);
        diskTime += Seconds(t2, t3);
    }
    // Each counter is a reference time divided by the pak time. With a 2 ms pak read and a 1 ms
    // memcpy, memcpy_over_pak is 0.5, and it reaches 1 when the pak read matches a plain copy.
    state.counters["memcpy_over_pak"] = copyTime / pakTime;
    state.counters["disk_over_pak"] = diskTime / pakTime;
    // Only one read per iteration is counted as processed bytes, although three reads run in each
    // iteration.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * state.range(0));
}
// The sizes are 4096, 262144 and 4194304 bytes.
BENCHMARK(BM_PakRead)->Arg(4 << 10)->Arg(256 << 10)->Arg(4 << 20);

} // namespace
