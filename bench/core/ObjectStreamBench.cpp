// Writing and reading back a graph of 100,000 small objects, a tenth of them also shared
// by another object, through a file. Each iteration also runs the reference on the same
// bytes, interleaved so that both see the same machine load; the "ratio" counter is the
// stream's total time over the reference's, "best_ratio" the stream's fastest run over
// the reference's fastest (steadier on a busy machine).
//   WriteGraph: the object stream over a file buffer, against fopen, fwrite, fclose.
//   SaveGraph:  the file stream's safe save (temporary file, sync, rename), against the
//               same steps done with the C library.
//   ReadGraph:  the file stream reading the graph, against fread of the bytes plus
//               building the same graph by hand: the least any loader has to do.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <time.h>
#include <unistd.h>

#include "core/ContainerStream.h"
#include "core/Factory.h"
#include "core/File.h"
#include "core/FileStream.h"

namespace {

namespace io = quarn::io;
using Clock = std::chrono::steady_clock;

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

// The graph's shape, shared by the generator and the hand-built reference.
std::vector<std::shared_ptr<BenchNode>> make_graph()
{
    std::vector<std::shared_ptr<BenchNode>> nodes;
    nodes.reserve(object_count);
    for (int i = 0; i < object_count; ++i) {
        nodes.push_back(std::make_shared<BenchNode>());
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

double seconds_since(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// The processor time of this thread, in seconds.
double thread_seconds()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// The graph through an object stream straight over a file buffer: the same file work as
// fopen, fwrite and fclose.
void write_graph_to(const std::string& path, const std::vector<std::shared_ptr<BenchNode>>& nodes)
{
    io::FileBuf file;
    if (!file.open(path.c_str(), quarn::open_out | quarn::open_truncate | quarn::open_binary))
        return;
    {
        io::OStream out(&file);
        out.write_header();
        io::write_vector(out, nodes);
    }
    file.close();
}

std::string file_bytes(const std::string& path)
{
    std::string bytes;
    if (std::FILE* f = std::fopen(path.c_str(), "rb")) {
        char buf[65536];
        std::size_t n;
        while ((n = std::fread(buf, 1, sizeof buf, f)) > 0)
            bytes.append(buf, n);
        std::fclose(f);
    }
    return bytes;
}

// The bytes of the graph's stream.
std::string stream_bytes()
{
    const std::string path = bench_path("lexorb_bench_graph_bytes.dat");
    write_graph_to(path, make_graph());
    std::string bytes = file_bytes(path);
    std::filesystem::remove(path);
    return bytes;
}

bool fwrite_file(const std::string& path, const std::string& bytes, bool durable)
{
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f)
        return false;
    bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    ok = std::fflush(f) == 0 && ok;
    if (durable)
        ok = ::fsync(::fileno(f)) == 0 && ok;
    ok = std::fclose(f) == 0 && ok;
    return ok;
}

// Times of the stream and of its reference over the iterations of one benchmark.
struct Pair {
    double stream = 0, reference = 0;
    double best_stream = 1e30, best_reference = 1e30;
    double cpu_stream = 0, cpu_reference = 0;
    void add(double s, double r)
    {
        stream += s;
        reference += r;
        best_stream = std::min(best_stream, s);
        best_reference = std::min(best_reference, r);
    }
    void add_cpu(double s, double r)
    {
        cpu_stream += s;
        cpu_reference += r;
    }
};

void report(benchmark::State& state, const Pair& times, std::size_t bytes)
{
    const double n = static_cast<double>(state.iterations());
    state.counters["stream_ms"] = times.stream * 1e3 / n;
    state.counters["reference_ms"] = times.reference * 1e3 / n;
    state.counters["ratio"] = times.reference > 0 ? times.stream / times.reference : 0;
    state.counters["best_ratio"] = times.best_reference > 0 ? times.best_stream / times.best_reference : 0;
    state.counters["cpu_ratio"] = times.cpu_reference > 0 ? times.cpu_stream / times.cpu_reference : 0;
    state.counters["cpu_stream_ms"] = times.cpu_stream * 1e3 / n;
    state.counters["cpu_reference_ms"] = times.cpu_reference * 1e3 / n;
    state.counters["bytes"] = static_cast<double>(bytes);
    state.SetItemsProcessed(state.iterations() * object_count);
}

void WriteGraph(benchmark::State& state)
{
    const auto nodes = make_graph();
    const std::string bytes = stream_bytes();
    const std::string path = bench_path("lexorb_bench_graph.dat");
    const std::string reference_path = bench_path("lexorb_bench_fwrite.dat");
    Pair times;
    for (auto _ : state) {
        double cpu = thread_seconds();
        auto start = Clock::now();
        write_graph_to(path, nodes);
        const double stream = seconds_since(start);
        const double cpu_stream = thread_seconds() - cpu;
        cpu = thread_seconds();
        start = Clock::now();
        if (!fwrite_file(reference_path, bytes, false))
            state.SkipWithError("fwrite failed");
        const double reference = seconds_since(start);
        state.SetIterationTime(stream);
        times.add(stream, reference);
        times.add_cpu(cpu_stream, thread_seconds() - cpu);
    }
    if (file_bytes(path) != bytes)
        state.SkipWithError("the stream wrote other bytes");
    report(state, times, bytes.size());
    std::filesystem::remove(path);
    std::filesystem::remove(reference_path);
}
BENCHMARK(WriteGraph)->Unit(benchmark::kMillisecond)->UseManualTime();

void SaveGraph(benchmark::State& state)
{
    const auto nodes = make_graph();
    const std::string bytes = stream_bytes();
    const std::string path = bench_path("lexorb_bench_graph_saved.dat");
    const std::string reference_path = bench_path("lexorb_bench_fwrite_saved.dat");
    const std::string reference_temp = reference_path + ".tmp";
    Pair times;
    for (auto _ : state) {
        double cpu = thread_seconds();
        auto start = Clock::now();
        {
            io::OFStream out(path.c_str(), quarn::open_out | quarn::open_truncate);
            io::write_vector(out, nodes);
            out.close();
        }
        const double stream = seconds_since(start);
        const double cpu_stream = thread_seconds() - cpu;
        cpu = thread_seconds();
        start = Clock::now();
        if (!fwrite_file(reference_temp, bytes, true) ||
            std::rename(reference_temp.c_str(), reference_path.c_str()) != 0)
            state.SkipWithError("fwrite failed");
        const double reference = seconds_since(start);
        state.SetIterationTime(stream);
        times.add(stream, reference);
        times.add_cpu(cpu_stream, thread_seconds() - cpu);
    }
    report(state, times, bytes.size());
    std::filesystem::remove(path);
    std::filesystem::remove(reference_path);
}
BENCHMARK(SaveGraph)->Unit(benchmark::kMillisecond)->UseManualTime();

void ReadGraph(benchmark::State& state)
{
    const std::string path = bench_path("lexorb_bench_graph_read.dat");
    write_graph_to(path, make_graph());
    const std::string bytes = file_bytes(path);
    std::string back(bytes.size(), '\0');
    Pair times;
    for (auto _ : state) {
        std::vector<std::shared_ptr<BenchNode>> nodes;
        double cpu = thread_seconds();
        auto start = Clock::now();
        {
            io::IFStream in(path.c_str(), quarn::open_in);
            io::read_vector(in, nodes);
            in.close();
        }
        const double stream = seconds_since(start);
        const double cpu_stream = thread_seconds() - cpu;
        if (nodes.size() != static_cast<std::size_t>(object_count) || nodes[19]->shared != nodes[9])
            state.SkipWithError("graph did not read back");
        nodes.clear(); // freeing the graph is not reading it

        cpu = thread_seconds();
        start = Clock::now();
        std::size_t got = 0;
        if (std::FILE* f = std::fopen(path.c_str(), "rb")) {
            got = std::fread(back.data(), 1, back.size(), f);
            std::fclose(f);
        }
        auto built = make_graph();
        benchmark::DoNotOptimize(got);
        benchmark::DoNotOptimize(built.data());
        const double reference = seconds_since(start);
        const double cpu_reference = thread_seconds() - cpu;
        built.clear();

        state.SetIterationTime(stream);
        times.add(stream, reference);
        times.add_cpu(cpu_stream, cpu_reference);
    }
    report(state, times, bytes.size());
    std::filesystem::remove(path);
}
BENCHMARK(ReadGraph)->Unit(benchmark::kMillisecond)->UseManualTime();

} // namespace
