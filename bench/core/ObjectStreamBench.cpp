// Writing and reading back a graph of 100,000 small objects, a tenth of them also shared
// by another object, through a file; compared with a plain fwrite and fread of the same
// bytes in the same run. Read the objects-per-second counters side by side.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "core/ContainerStream.h"
#include "core/Factory.h"
#include "core/File.h"
#include "core/FileStream.h"

namespace {

namespace io = quarn::io;

struct BenchNode : io::Object {
    std::int32_t value = 0;
    std::shared_ptr<BenchNode> shared;
    void save(io::OStream& out) const override
    {
        out.write(value);
        io::write_shared(out, shared);
    }
    void load(io::IStream& in) override
    {
        in.read(value);
        io::read_shared(in, shared);
    }
};

QUARN_STREAM_FACTORY(BenchNode, "class quarn::bench::BenchNode");

constexpr int object_count = 100000;

std::vector<std::shared_ptr<BenchNode>> make_graph()
{
    std::vector<std::shared_ptr<BenchNode>> nodes(object_count);
    for (int i = 0; i < object_count; ++i) {
        nodes[i] = std::make_shared<BenchNode>();
        nodes[i]->value = i;
        if (i % 10 == 9)
            nodes[i]->shared = nodes[i / 2];
    }
    return nodes;
}

std::string bench_path(const char* name)
{
    return (std::filesystem::temp_directory_path() / name).string();
}

void WriteGraph(benchmark::State& state)
{
    const auto nodes = make_graph();
    const std::string path = bench_path("lexorb_bench_graph.dat");
    for (auto _ : state) {
        io::OFStream out(path.c_str(), quarn::open_out | quarn::open_truncate);
        io::write_vector(out, nodes);
        out.close();
    }
    state.SetItemsProcessed(state.iterations() * object_count);
    std::filesystem::remove(path);
}
BENCHMARK(WriteGraph)->Unit(benchmark::kMillisecond);

void ReadGraph(benchmark::State& state)
{
    const std::string path = bench_path("lexorb_bench_graph_read.dat");
    {
        const auto nodes = make_graph();
        io::OFStream out(path.c_str(), quarn::open_out | quarn::open_truncate);
        io::write_vector(out, nodes);
    }
    for (auto _ : state) {
        std::vector<std::shared_ptr<BenchNode>> nodes;
        io::IFStream in(path.c_str(), quarn::open_in);
        io::read_vector(in, nodes);
        if (nodes.size() != static_cast<std::size_t>(object_count))
            state.SkipWithError("graph did not read back");
        in.close();
        state.PauseTiming();
        nodes.clear(); // freeing the graph is not reading it
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * object_count);
    std::filesystem::remove(path);
}
BENCHMARK(ReadGraph)->Unit(benchmark::kMillisecond);

// The bytes of the same stream, written and read as one block with the C library.
std::string stream_bytes()
{
    const std::string path = bench_path("lexorb_bench_graph_bytes.dat");
    {
        const auto nodes = make_graph();
        io::OFStream out(path.c_str(), quarn::open_out | quarn::open_truncate);
        io::write_vector(out, nodes);
    }
    std::string bytes;
    if (std::FILE* f = std::fopen(path.c_str(), "rb")) {
        char buf[65536];
        std::size_t n;
        while ((n = std::fread(buf, 1, sizeof buf, f)) > 0)
            bytes.append(buf, n);
        std::fclose(f);
    }
    std::filesystem::remove(path);
    return bytes;
}

void ReferenceFwrite(benchmark::State& state)
{
    const std::string bytes = stream_bytes();
    const std::string path = bench_path("lexorb_bench_fwrite.dat");
    for (auto _ : state) {
        std::FILE* f = std::fopen(path.c_str(), "wb");
        std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::fclose(f);
    }
    state.SetItemsProcessed(state.iterations() * object_count);
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(bytes.size()));
    std::filesystem::remove(path);
}
BENCHMARK(ReferenceFwrite)->Unit(benchmark::kMillisecond);

void ReferenceFread(benchmark::State& state)
{
    const std::string bytes = stream_bytes();
    const std::string path = bench_path("lexorb_bench_fread.dat");
    if (std::FILE* f = std::fopen(path.c_str(), "wb")) {
        std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::fclose(f);
    }
    std::string back(bytes.size(), '\0');
    for (auto _ : state) {
        std::FILE* f = std::fopen(path.c_str(), "rb");
        const std::size_t n = std::fread(back.data(), 1, back.size(), f);
        std::fclose(f);
        benchmark::DoNotOptimize(n);
    }
    state.SetItemsProcessed(state.iterations() * object_count);
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(bytes.size()));
    std::filesystem::remove(path);
}
BENCHMARK(ReferenceFread)->Unit(benchmark::kMillisecond);

} // namespace
