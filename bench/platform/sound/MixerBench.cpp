// The mixer's cost for 32 playing buffers at 44.1 kHz stereo. The "realtime" counter is
// the share of one core the mixing takes (time spent / length of audio rendered); the
// reference adds the same 32 sources with a bare loop and no volume, pan or pitch.
#include "platform/sound/sound.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

namespace {

constexpr std::uint32_t kFrames = 1024;
constexpr int kChannels = 32;

// Amplitude 3000 keeps a single tone well inside int16; 6.283185307 / 44100 is the phase step per
// sample, so Tone(44100, hz) is one second of hz at 44.1 kHz.
std::vector<std::int16_t> Tone(int n, double hz) {
    std::vector<std::int16_t> s(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i)
        s[static_cast<std::size_t>(i)] = static_cast<std::int16_t>(3000 * std::sin(i * hz * 6.283185307 / 44100));
    return s;
}

void MixerThirtyTwoChannels(benchmark::State& state) {
    auto& mixer = platform::sound::Mixer::instance();
    std::vector<std::unique_ptr<platform::sound::Buffer>> buffers;
    // Each buffer gets its own tone (200 to 820 Hz), a second format value from 22050 to 53050, a
    // volume of 0, -300, -600 or -900 and a pan from -5000 to 4300.
    for (int i = 0; i < kChannels; ++i) {
        const auto pcm = Tone(44100, 200 + 20 * i);
        platform::sound::PcmFormat format{1, 22050u + 1000u * static_cast<std::uint32_t>(i), 16};
        // The size is in bytes: 44100 samples of two bytes each, 88200.
        auto buffer = mixer.create_buffer(format, static_cast<std::uint32_t>(pcm.size() * 2));
        std::memcpy(buffer->lock(), pcm.data(), pcm.size() * 2);
        buffer->set_volume(-300 * (i % 4));
        buffer->set_pan(-5000 + 300 * i);
        buffer->play(true);
        buffers.push_back(std::move(buffer));
    }
    // Interleaved stereo, two samples per frame: 2048 samples for 1024 frames.
    std::vector<std::int16_t> out(kFrames * 2);
    for (auto _ : state) {
        mixer.render(out.data(), kFrames);
        benchmark::DoNotOptimize(out.data());
    }
    // Seconds of audio rendered per second elapsed, inverted: 1000 iterations render 1000 x 1024 /
    // 44100 = 23.2 s of audio, so if they took 0.232 s the counter reads 0.01.
    state.counters["realtime"] = benchmark::Counter(
        static_cast<double>(state.iterations()) * kFrames / 44100.0,
        benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(MixerThirtyTwoChannels);

void ReferencePlainSum(benchmark::State& state) {
    std::vector<std::vector<std::int16_t>> sources;
    for (int i = 0; i < kChannels; ++i)
        sources.push_back(Tone(44100, 200 + 20 * i));
    // 32 tones of amplitude 3000 can add up to 96000, past int16, so the sum is kept in int32 and
    // clamped only at the end.
    std::vector<std::int32_t> accum(kFrames * 2);
    std::vector<std::int16_t> out(kFrames * 2);
    std::size_t at = 0;
    for (auto _ : state) {
        std::fill(accum.begin(), accum.end(), 0);
        for (const auto& s : sources)
            for (std::uint32_t i = 0; i < kFrames; ++i) {
                // Each mono sample goes to both stereo slots unchanged.
                accum[2 * i] += s[at + i];
                accum[2 * i + 1] += s[at + i];
            }
        for (std::size_t i = 0; i < accum.size(); ++i)
            out[i] = static_cast<std::int16_t>(std::clamp(accum[i], -32768, 32767));
        // The start wraps below 44100 - 1024 = 43076, so at + i always stays inside a tone's 44100
        // samples.
        at = (at + kFrames) % (44100 - kFrames);
        benchmark::DoNotOptimize(out.data());
    }
    state.counters["realtime"] = benchmark::Counter(
        static_cast<double>(state.iterations()) * kFrames / 44100.0,
        benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(ReferencePlainSum);

} // namespace
