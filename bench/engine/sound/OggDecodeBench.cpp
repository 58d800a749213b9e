// Ogg Vorbis loading by the sound manager against Tremor's own decode loop on the same
// file, in the same run. The file is made from the test fixture, repeated to a few
// seconds so that opening costs little.
#include "engine/sound/DSoundManager.h"

#include <benchmark/benchmark.h>
#include <tremor/ivorbisfile.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>


namespace {

// Chained copies of the fixture make one longer file (a chained Ogg stream).
const std::string& OggFile() {
    static const std::string path = [] {
        std::string self = std::filesystem::path(__FILE__).parent_path().parent_path().parent_path().parent_path().string();
        std::ifstream in(self + "/tests/data/sound/tone.ogg", std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        const std::string out = (std::filesystem::temp_directory_path() / "lexorb_bench_tone.ogg").string();
        std::ofstream file(out, std::ios::binary);
        for (int i = 0; i < 40; ++i)
            file << bytes;
        return out;
    }();
    return path;
}

void SoundManagerLoadsOgg(benchmark::State& state) {
    static int window;
    Zesty::DSoundManager manager(&window, false);
    const std::string name = OggFile().substr(0, OggFile().size() - 4); // absolute: no cached copy
    for (auto _ : state) {
        if (!manager.LoadSound(0, name))
            state.SkipWithError("the sound did not load");
    }
    state.counters["bytes"] = manager.GetSampleLength(0);
}
BENCHMARK(SoundManagerLoadsOgg)->Unit(benchmark::kMillisecond);

void ReferenceTremorDecode(benchmark::State& state) {
    std::vector<char> pcm(1 << 16);
    for (auto _ : state) {
        std::FILE* file = std::fopen(OggFile().c_str(), "rb");
        OggVorbis_File vf;
        if (!file || ov_open(file, &vf, nullptr, 0) < 0) {
            state.SkipWithError("cannot open");
            break;
        }
        int bitstream = 0;
        while (ov_read(&vf, pcm.data(), static_cast<int>(pcm.size()), &bitstream) > 0) {
        }
        ov_clear(&vf);
    }
}
BENCHMARK(ReferenceTremorDecode)->Unit(benchmark::kMillisecond);

} // namespace
