// What a JPEG 2000 decode in the helper process costs against the library decoding the
// same picture in this process (the reference, measured in the same run): small pictures
// pay mostly for starting the helper. The pictures are noise, made once by the library's
// encoder tool; the two decodes' pixels are compared once before timing. Counters report
// in-process time / helper time and the mean time of each.
#include <benchmark/benchmark.h>

#include "platform/system/j2k_codec.h"
#include "platform/system/folders.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// The build's helper, not one beside the benchmark program.
const bool helper_set = setenv("LEXORB_J2K_HELPER", LEXORB_J2K_HELPER, 0) == 0;

// A lossless picture of noise, side x side in RGB; empty when the encoder tool fails.
std::string NoisePicture(int side)
{
    const std::string base = platform::temp_folder() + "/lexorb-j2k-bench-" + std::to_string(side);
    std::string pam = "P7\nWIDTH " + std::to_string(side) + "\nHEIGHT " + std::to_string(side)
        + "\nDEPTH 3\nMAXVAL 255\nTUPLTYPE RGB\nENDHDR\n";
    std::uint32_t seed = 2024;
    for (int i = 0; i < side * side * 3; ++i) {
        seed = seed * 1103515245 + 12345;
        pam += static_cast<char>(seed >> 16);
    }
    std::ofstream(base + ".pam", std::ios::binary) << pam;
    const std::string command = "opj_compress -i '" + base + ".pam' -o '" + base + ".jp2' >/dev/null 2>&1";
    std::string file;
    if (std::system(command.c_str()) == 0) {
        std::ifstream in(base + ".jp2", std::ios::binary);
        file.assign(std::istreambuf_iterator<char>(in), {});
    }
    std::remove((base + ".pam").c_str());
    std::remove((base + ".jp2").c_str());
    return file;
}

struct Memory {
    const std::string* bytes;
    std::size_t at = 0;
    platform::J2kStream stream;

    explicit Memory(const std::string& b) : bytes(&b)
    {
        stream.user = this;
        stream.length = b.size();
        stream.seek = [](void* user, std::uint64_t offset) {
            auto* m = static_cast<Memory*>(user);
            if (offset > m->bytes->size())
                return false;
            m->at = static_cast<std::size_t>(offset);
            return true;
        };
        stream.read = [](void* buffer, std::size_t count, void* user) {
            auto* m = static_cast<Memory*>(user);
            const std::size_t n = std::min(count, m->bytes->size() - m->at);
            std::memcpy(buffer, m->bytes->data() + m->at, n);
            m->at += n;
            return n;
        };
    }
};

constexpr platform::J2kPictureLimit kLimit{32768, std::uint64_t(1) << 24};

template <class Decoder>
bool Decode(const std::string& file, std::vector<std::uint32_t>& pixels)
{
    Memory source(file);
    Decoder decoder;
    if (!decoder.open(source.stream, kLimit))
        return false;
    pixels.resize(static_cast<std::size_t>(decoder.width()) * decoder.height());
    return decoder.decode(pixels.data(), static_cast<std::size_t>(decoder.width()));
}

void BM_J2kDecodeInHelper(benchmark::State& state)
{
    const int side = static_cast<int>(state.range(0));
    if (!platform::load_j2k_codec()) {
        state.SkipWithError("no OpenJPEG library");
        return;
    }
    const std::string file = NoisePicture(side);
    if (file.empty()) {
        state.SkipWithError("opj_compress failed (install libopenjp2-tools)");
        return;
    }
    std::vector<std::uint32_t> here, there;
    if (!Decode<platform::J2kLibraryDecoder>(file, here) || !Decode<platform::J2kDecoder>(file, there) || here != there
        || here.size() != static_cast<std::size_t>(side) * side) {
        state.SkipWithError("the helper's pixels differ from the library's");
        return;
    }
    double helper = 0, library = 0;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        benchmark::DoNotOptimize(Decode<platform::J2kDecoder>(file, there));
        const auto t1 = Clock::now();
        benchmark::DoNotOptimize(Decode<platform::J2kLibraryDecoder>(file, here));
        const auto t2 = Clock::now();
        helper += std::chrono::duration<double>(t1 - t0).count();
        library += std::chrono::duration<double>(t2 - t1).count();
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["library_over_helper"] = library / helper;
    state.counters["helper_ms"] = helper / n * 1000;
    state.counters["library_ms"] = library / n * 1000;
}
BENCHMARK(BM_J2kDecodeInHelper)->Arg(64)->Arg(256)->Arg(1024)->Unit(benchmark::kMillisecond);

} // namespace
