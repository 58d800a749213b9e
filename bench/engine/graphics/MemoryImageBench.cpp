// MemoryImage blits against SDL2's SDL_BlitSurface doing the same work, the fast stretch
// of an opaque image against SDL_BlitScaled, and the opaque copy against memcpy of the
// same bytes. Each benchmark times both in the same run and reports the ratio reference
// time / MemoryImage time (1.0 or more: at least as fast). Before timing, each one that
// compares against SDL checks that both produced the same pixels (within rounding for the
// blends, whose arithmetic differs), and reports an error instead of a time if not.
#include <benchmark/benchmark.h>

#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>
#include <memory>
#include <vector>

#include "engine/graphics/MemoryImage.h"

using namespace Zesty;

namespace {

enum class Work { Copy, Blend, Add };

std::vector<uint32_t> SourcePixels(int w, int h, Work work) {
    std::vector<uint32_t> p(static_cast<std::size_t>(w) * h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const uint32_t rgb = (static_cast<uint32_t>(x * 7) & 0xFF) << 16 | (static_cast<uint32_t>(y * 5) & 0xFF) << 8 |
                                 (static_cast<uint32_t>(x + y) & 0xFF);
            uint32_t a = 255;
            if (work == Work::Blend) a = static_cast<uint32_t>((x * 3 + y) % 256);
            p[static_cast<std::size_t>(y) * w + x] = a << 24 | rgb;
        }
    return p;
}

std::vector<uint32_t> DestPixels(int w, int h) {
    std::vector<uint32_t> p(static_cast<std::size_t>(w) * h);
    for (std::size_t i = 0; i < p.size(); ++i) p[i] = 0xFF000000u | static_cast<uint32_t>(i * 2654435761u >> 8);
    return p;
}

using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double>(b - a).count(); }

struct SdlSurfaces {
    SDL_Surface* src = nullptr;
    SDL_Surface* dst = nullptr;
    SdlSurfaces(const std::vector<uint32_t>& s, const std::vector<uint32_t>& d, int w, int h, Work work) {
        src = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888);
        dst = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888);
        for (int y = 0; y < h; ++y) {
            std::memcpy(static_cast<uint8_t*>(src->pixels) + y * src->pitch, s.data() + static_cast<std::size_t>(y) * w,
                        static_cast<std::size_t>(w) * 4);
            std::memcpy(static_cast<uint8_t*>(dst->pixels) + y * dst->pitch, d.data() + static_cast<std::size_t>(y) * w,
                        static_cast<std::size_t>(w) * 4);
        }
        SDL_SetSurfaceBlendMode(src, work == Work::Copy   ? SDL_BLENDMODE_NONE
                                     : work == Work::Blend ? SDL_BLENDMODE_BLEND
                                                           : SDL_BLENDMODE_ADD);
    }
    ~SdlSurfaces() {
        SDL_FreeSurface(src);
        SDL_FreeSurface(dst);
    }
};

// Times ours and the reference one after the other in each iteration; the manual time is
// ours, and `counter` gets reference time / our time.
template <typename Ours, typename Reference>
void TimeBoth(benchmark::State& state, const char* counter, Ours ours, Reference reference, void* oursOut,
              void* referenceOut) {
    double oursTotal = 0, referenceTotal = 0;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        ours();
        const auto t1 = Clock::now();
        reference();
        const auto t2 = Clock::now();
        benchmark::DoNotOptimize(oursOut);
        benchmark::DoNotOptimize(referenceOut);
        benchmark::ClobberMemory();
        oursTotal += Seconds(t0, t1);
        referenceTotal += Seconds(t1, t2);
        state.SetIterationTime(Seconds(t0, t1));
    }
    state.counters[counter] = oursTotal > 0 ? referenceTotal / oursTotal : 0;
}

// The largest difference of any channel between our pixels and SDL's (alpha ignored:
// SDL's surfaces here keep it under rules of their own).
int MaxChannelDifference(const uint32_t* ours, const SDL_Surface* sdl, int w, int h) {
    int worst = 0;
    for (int y = 0; y < h; ++y) {
        const auto* row = reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(sdl->pixels) + y * sdl->pitch);
        for (int x = 0; x < w; ++x) {
            const uint32_t a = ours[static_cast<std::size_t>(y) * w + x], b = row[x];
            for (int shift = 0; shift < 24; shift += 8)
                worst = std::max(worst, std::abs(static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF)));
        }
    }
    return worst;
}

// Runs the operation once on each side and reports an error when the pixels differ by
// more than the tolerance; true when timing may go on.
bool PixelsAgree(benchmark::State& state, const MemoryImage& ours, const SDL_Surface* sdl, int tolerance) {
    const int worst = MaxChannelDifference(ours.mPixels.get(), sdl, ours.mWidth, ours.mHeight);
    if (worst <= tolerance) return true;
    const std::string why = "pixels differ from SDL's by up to " + std::to_string(worst) + " per channel";
    state.SkipWithError(why.c_str());
    return false;
}

void BlitVersusSdl(benchmark::State& state, Work work) {
    const int w = static_cast<int>(state.range(0));
    const int h = static_cast<int>(state.range(1));
    const std::vector<uint32_t> s = SourcePixels(w, h, work);
    const std::vector<uint32_t> d = DestPixels(w, h);
    MemoryImage source;
    source.SetPixels(s.data(), w, h, true);
    MemoryImage dest;
    dest.SetPixels(d.data(), w, h, true); // opaque: the blend takes the opaque-destination path
    SdlSurfaces sdl(s, d, w, h, work);
    const DrawMode mode = work == Work::Add ? DRAWMODE_ADDITIVE : DRAWMODE_NORMAL;
    source.GetAlphaRuns();
    {
        SDL_Rect r{0, 0, w, h};
        dest.Blit(&source, 0, 0, Rect(0, 0, w, h), Color::White, mode);
        SDL_BlitSurface(sdl.src, &r, sdl.dst, &r);
        // The copy is exact; the blends round their products differently.
        if (!PixelsAgree(state, dest, sdl.dst, work == Work::Copy ? 0 : 2)) return;
    }

    SDL_Rect r{0, 0, w, h};
    TimeBoth(
        state, "sdl/ours", [&] { dest.Blit(&source, 0, 0, Rect(0, 0, w, h), Color::White, mode); },
        [&] { SDL_BlitSurface(sdl.src, &r, sdl.dst, &r); }, dest.mPixels.get(), sdl.dst->pixels);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * w * h * 4);
}

void CopyVersusMemcpy(benchmark::State& state) {
    const int w = static_cast<int>(state.range(0));
    const int h = static_cast<int>(state.range(1));
    const std::vector<uint32_t> s = SourcePixels(w, h, Work::Copy);
    const std::vector<uint32_t> d = DestPixels(w, h);
    MemoryImage source;
    source.SetPixels(s.data(), w, h, true);
    MemoryImage dest;
    dest.SetPixels(d.data(), w, h, true);
    std::vector<uint32_t> plain(d);
    source.GetAlphaRuns();

    TimeBoth(
        state, "memcpy/ours", [&] { dest.Blit(&source, 0, 0, Rect(0, 0, w, h), Color::White, DRAWMODE_NORMAL); },
        [&] { std::memcpy(plain.data(), s.data(), s.size() * 4); }, dest.mPixels.get(), plain.data());
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * w * h * 4);
}

// Nearest-pixel stretch of an opaque image to an integer multiple of its size (where
// both pick the same source pixels).
void StretchVersusSdl(benchmark::State& state) {
    const int w = static_cast<int>(state.range(0)), h = static_cast<int>(state.range(1));
    const int factor = static_cast<int>(state.range(2));
    const int dw = w * factor, dh = h * factor;
    const std::vector<uint32_t> s = SourcePixels(w, h, Work::Copy);
    const std::vector<uint32_t> d = DestPixels(dw, dh);
    MemoryImage source;
    source.SetPixels(s.data(), w, h, true);
    MemoryImage dest;
    dest.SetPixels(d.data(), dw, dh, true);
    SDL_Surface* src = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888);
    SDL_Surface* dst = SDL_CreateRGBSurfaceWithFormat(0, dw, dh, 32, SDL_PIXELFORMAT_ARGB8888);
    for (int y = 0; y < h; ++y)
        std::memcpy(static_cast<uint8_t*>(src->pixels) + y * src->pitch, s.data() + static_cast<std::size_t>(y) * w,
                    static_cast<std::size_t>(w) * 4);
    SDL_SetSurfaceBlendMode(src, SDL_BLENDMODE_NONE);
    const Rect all(0, 0, dw, dh), from(0, 0, w, h);
    SDL_Rect sr{0, 0, w, h}, dr{0, 0, dw, dh};
    const auto stretch = [&] {
        dest.BlitStretched(&source, all, from, all, Color::White, DRAWMODE_NORMAL, true);
    };
    stretch();
    SDL_BlitScaled(src, &sr, dst, &dr);
    if (PixelsAgree(state, dest, dst, 0)) {
        TimeBoth(
            state, "sdl/ours", stretch, [&] { SDL_BlitScaled(src, &sr, dst, &dr); }, dest.mPixels.get(), dst->pixels);
        state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * dw * dh * 4);
    }
    SDL_FreeSurface(src);
    SDL_FreeSurface(dst);
}

// The smooth stretch has no SDL counterpart; its time is read on its own (it reuses its
// tables from call to call).
void SmoothStretch(benchmark::State& state) {
    const int w = static_cast<int>(state.range(0)), h = static_cast<int>(state.range(1));
    const std::vector<uint32_t> s = SourcePixels(w, h, Work::Blend);
    MemoryImage source;
    source.SetPixels(s.data(), w, h, true);
    MemoryImage dest;
    const std::vector<uint32_t> d = DestPixels(800, 600);
    dest.SetPixels(d.data(), 800, 600, true);
    for (auto _ : state) {
        dest.BlitStretched(&source, Rect(0, 0, 800, 600), Rect(0, 0, w, h), Rect(0, 0, 800, 600), Color::White,
                           DRAWMODE_NORMAL, false);
        benchmark::DoNotOptimize(dest.mPixels.get());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * 800 * 600 * 4);
}

void Sizes(benchmark::internal::Benchmark* b) {
    b->Args({256, 256})->Args({800, 600})->UseManualTime();
}

} // namespace

BENCHMARK_CAPTURE(BlitVersusSdl, opaque_copy, Work::Copy)->Apply(Sizes);
BENCHMARK_CAPTURE(BlitVersusSdl, alpha_blend, Work::Blend)->Apply(Sizes);
BENCHMARK_CAPTURE(BlitVersusSdl, additive, Work::Add)->Apply(Sizes);
BENCHMARK(CopyVersusMemcpy)->Apply(Sizes);
BENCHMARK(StretchVersusSdl)->Args({200, 150, 4})->Args({400, 300, 2})->Args({100, 75, 8})->UseManualTime();
BENCHMARK(SmoothStretch)->Args({200, 150})->Args({1600, 1200})->Unit(benchmark::kMicrosecond);
