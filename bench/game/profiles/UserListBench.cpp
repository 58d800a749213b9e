// Reading the list of players at a start, with profile files the list does not name in
// the folder: 5000 small damaged ones, or 20 sparse 1 GB damaged ones. "FirstStart" makes
// the files again before each start (the start that finds them); "LaterStart" reads the
// folder as a start after it finds it.
#include <benchmark/benchmark.h>

#include "game/profiles/UserList.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

namespace {

namespace fs = std::filesystem;
namespace lx = quarn::lexorb;

// A list naming Ada at "0.dat", and Ada's profile file, as the object streams lay them out.
void write_list_and_profile(const std::string& folder)
{
    const auto u32 = [](std::string& out, std::uint32_t v) { out.append(reinterpret_cast<const char*>(&v), 4); };
    const auto text = [&](std::string& out, const std::string& s) {
        u32(out, static_cast<std::uint32_t>(s.size()));
        out += s;
    };
    std::string header = "quarn::io::Stream";
    u32(header, 2);
    std::string list = header;
    u32(list, 0);
    u32(list, 1);
    text(list, "Ada");
    u32(list, 1);
    text(list, "Ada");
    text(list, "0.dat");
    std::string ada = header;
    u32(ada, 1);
    text(ada, "Ada");
    ada += '\1';
    u32(ada, 0);
    ada += "\1";
    ada += '\0';
    std::ofstream(folder + "/users.id", std::ios::binary) << list;
    std::ofstream(folder + "/0.dat", std::ios::binary) << ada;
}

struct Folder {
    Folder()
    {
        char name[] = "/tmp/lexorb-bench-XXXXXX";
        path = ::mkdtemp(name);
        write_list_and_profile(path);
    }
    ~Folder() { fs::remove_all(path); }
    // The unlisted damaged files, again, and nothing else but the list and Ada's file.
    void make(bool sparse) const
    {
        for (const fs::directory_entry& entry : fs::directory_iterator(path))
            if (entry.path().filename() != "users.id" && entry.path().filename() != "0.dat")
                fs::remove(entry.path());
        std::mt19937 random(7);
        const int count = sparse ? 20 : 5000;
        for (int i = 0; i < count; ++i) {
            const std::string file = path + "/" + std::to_string(100 + i) + ".dat";
            std::ofstream out(file, std::ios::binary);
            if (!sparse) {
                for (int b = 0; b < 64; ++b)
                    out.put(static_cast<char>(random()));
            }
            out.close();
            if (sparse)
                fs::resize_file(file, std::uintmax_t{1} << 30);
        }
    }
    std::string path;
};

void FirstStart(benchmark::State& state)
{
    const Folder folder;
    for (auto _ : state) {
        state.PauseTiming();
        folder.make(state.range(0) != 0);
        state.ResumeTiming();
        lx::UserList list(folder.path);
        benchmark::DoNotOptimize(list.names().size());
    }
}

void LaterStart(benchmark::State& state)
{
    const Folder folder;
    folder.make(state.range(0) != 0);
    {
        lx::UserList first(folder.path);
    }
    for (auto _ : state) {
        lx::UserList list(folder.path);
        benchmark::DoNotOptimize(list.names().size());
    }
}

} // namespace

BENCHMARK(FirstStart)->ArgName("sparse")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(LaterStart)->ArgName("sparse")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
