// Ogg Vorbis loading by the sound manager against Tremor's own decode loop on the same
// file (the test fixture), in the same run.
#include "engine/sound/DSoundManager.h"

#include <benchmark/benchmark.h>
#include <tremor/ivorbisfile.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>


namespace {

// The path is built once from this source file's location, four folders up, and kept in a static.
const std::string& OggFile() {
    static const std::string path =
        std::filesystem::path(__FILE__).parent_path().parent_path().parent_path().parent_path().string() +
        "/tests/data/sound/tone.ogg";
    return path;
}

void SoundManagerLoadsOgg(benchmark::State& state) {
    // The static gives the manager's constructor a pointer whose address stays stable for the
    // whole run.
    static int window;
    Zesty::DSoundManager manager(&window, false);
    // The last four characters, the ".ogg" extension, are cut off before the name is passed to
    // LoadSound.
    const std::string name = OggFile().substr(0, OggFile().size() - 4); // absolute: no cached copy
    for (auto _ : state) {
        // Every iteration loads the sound into slot 0 again, replacing the previous load.
        if (!manager.LoadSound(0, name))
            state.SkipWithError("the sound did not load");
    }
    state.counters["bytes"] = manager.GetSampleLength(0);
}
BENCHMARK(SoundManagerLoadsOgg)->Unit(benchmark::kMillisecond);

void ReferenceTremorDecode(benchmark::State& state) {
    // ov_read writes at most 65536 bytes per call. The decode loop stops on 0 at the end of the
    // stream or on a negative error code.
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
        // ov_clear releases the decoder and also closes the FILE that ov_open took over.
        ov_clear(&vf);
    }
}
BENCHMARK(ReferenceTremorDecode)->Unit(benchmark::kMillisecond);

} // namespace
