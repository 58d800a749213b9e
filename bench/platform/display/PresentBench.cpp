// Presenting a whole 800 x 600 frame off screen: the draw surface is copied onto the
// primary and presented (the off-screen display keeps the frame), against a plain memcpy
// of the same bytes measured in the same run. The ratio is what to read.
#include "platform/display/display.h"
#include "platform/window/window.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

namespace {

constexpr int width = 800;
constexpr int height = 600;

struct Stage {
    std::unique_ptr<platform::Window> window;
    std::unique_ptr<platform::Display> display;
    std::shared_ptr<platform::Surface> draw;

    explicit Stage(int bits)
    {
        platform::Desktop desktop;
        desktop.bits_per_pixel = bits;
        platform::set_offscreen(true, desktop);
        platform::WindowOptions w;
        w.width = width;
        w.height = height;
        window = platform::Window::create(w);
        platform::DisplayOptions d;
        d.width = width;
        d.height = height;
        platform::SurfaceResult r{};
        display = platform::Display::open(*window, d, r);
        draw = display->create_surface(width, height, platform::SurfaceMemory::System);
        platform::SurfaceLock lock;
        draw->lock(lock);
        for (int y = 0; y < height; ++y)
            for (int i = 0; i < lock.pitch; ++i)
                lock.pixels[y * lock.pitch + i] = static_cast<std::uint8_t>(i * 7 + y);
        draw->unlock();
    }
    ~Stage() { platform::set_offscreen(false); }
};

void BM_PresentFrame(benchmark::State& state)
{
    Stage stage(static_cast<int>(state.range(0)));
    const platform::SurfaceRect all{0, 0, width, height};
    for (auto _ : state) {
        platform::LockGuard guard(stage.display->lock());
        stage.display->primary()->blt(all, *stage.draw, all);
        benchmark::DoNotOptimize(stage.display->present());
    }
    state.SetItemsProcessed(state.iterations());
    state.SetBytesProcessed(state.iterations() * width * height * state.range(0) / 8);
    state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

// The reference: one copy of the frame's bytes.
void BM_MemcpyFrame(benchmark::State& state)
{
    const std::size_t bytes = static_cast<std::size_t>(width) * height * static_cast<std::size_t>(state.range(0)) / 8;
    std::vector<std::uint8_t> from(bytes, 0x5A), to(bytes);
    for (auto _ : state) {
        std::memcpy(to.data(), from.data(), bytes);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations());
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(bytes));
    state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

} // namespace

BENCHMARK(BM_PresentFrame)->Arg(16)->Arg(32);
BENCHMARK(BM_MemcpyFrame)->Arg(16)->Arg(32);
