// Presenting a whole 800 x 600 frame: the draw surface is copied onto the primary and
// presented, against a plain memcpy of the same bytes measured in the same run. The ratio
// is what to read.
//
// BM_PresentFrame runs off screen (the display keeps the frame). BM_PresentFrameWindow
// goes through a real window with SDL's video driver as the environment gives it
// (SDL_VIDEODRIVER; the dummy driver when none is set): the dummy driver keeps the
// window's picture in memory and shows nothing, the x11 driver (under Xvfb, say) puts it
// on the X server. Before timing, what reached the window (the window surface, or what
// the renderer reads back) must be the drawn frame. The label names the driver and the
// way the frame travels. A window takes the desktop's depth; the other depth is drawn
// full screen on a window of the picture's size.
#include "platform/display/display.h"
#include "platform/window/window.h"

#include <SDL.h>
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double>(b - a).count(); }

constexpr int width = 800;
constexpr int height = 600;

struct Stage {
    std::unique_ptr<platform::Window> window;
    std::unique_ptr<platform::Display> display;
    std::shared_ptr<platform::Surface> draw;

    std::string error;
    std::string driver;
    int window_bits = 0; // the desktop's depth, which the window has

    // Off screen a window takes the given desktop depth; through a window system the
    // display runs windowed at the desktop's depth and full screen at the other.
    Stage(int bits, bool offscreen)
    {
        platform::Desktop desktop;
        desktop.bits_per_pixel = bits;
        if (!offscreen)
            setenv("SDL_VIDEODRIVER", "dummy", 0);
        platform::set_offscreen(offscreen, desktop);
        platform::WindowOptions w;
        w.width = width;
        w.height = height;
        w.visible = true;
        window = platform::Window::create(w, &error);
        if (!window)
            return;
        platform::Desktop actual;
        platform::query_desktop(actual);
        window_bits = actual.bits_per_pixel;
        platform::DisplayOptions d;
        d.width = width;
        d.height = height;
        d.windowed = offscreen || actual.bits_per_pixel == bits;
        d.full_screen_bits = bits;
        platform::SurfaceResult r{};
        display = platform::Display::open(*window, d, r, &error);
        if (!display)
            return;
        driver = offscreen ? "off screen" : SDL_GetCurrentVideoDriver() ? SDL_GetCurrentVideoDriver() : "?";
        draw = display->create_surface(width, height, platform::SurfaceMemory::System);
        platform::SurfaceLock lock;
        draw->lock(lock);
        for (int y = 0; y < height; ++y)
            for (int i = 0; i < lock.pitch; ++i)
                lock.pixels[y * lock.pitch + i] = static_cast<std::uint8_t>(i * 7 + y);
        draw->unlock();
    }
    ~Stage()
    {
        display.reset();
        window.reset();
        platform::set_offscreen(false);
    }
};

void PresentFrame(benchmark::State& state, bool offscreen)
{
    Stage stage(static_cast<int>(state.range(0)), offscreen);
    if (!stage.display) {
        state.SkipWithError(("no display: " + stage.error).c_str());
        return;
    }
    const platform::SurfaceRect all{0, 0, width, height};
    {
        // The presented frame must be the drawn one before any timing.
        platform::LockGuard guard(stage.display->lock());
        stage.display->primary()->blt(all, *stage.draw, all);
        if (stage.display->present() != platform::SurfaceResult::Ok) {
            state.SkipWithError("present failed");
            return;
        }
        platform::SurfaceLock lock;
        stage.draw->lock(lock);
        const platform::Frame frame = stage.display->window_frame();
        bool same = frame.width == width && frame.height == height;
        const int bpp = lock.format.bytes_per_pixel();
        // A 16-bit window shows a 32-bit picture with each channel's top bits.
        const bool narrowed = !offscreen && stage.window_bits == 16 && lock.format.bits == 32;
        const platform::PixelFormat shown = platform::PixelFormat::rgb565();
        for (int y = 0; same && y < height; ++y)
            for (int x = 0; same && x < width; ++x) {
                std::uint32_t v = 0;
                std::memcpy(&v, lock.pixels + y * lock.pitch + x * bpp, static_cast<std::size_t>(bpp));
                std::uint32_t expected = lock.format.to_argb(v);
                if (narrowed)
                    expected = shown.to_argb(shown.from_argb(expected));
                same = frame.argb[static_cast<std::size_t>(y) * width + x] == expected;
            }
        stage.draw->unlock();
        if (!same) {
            state.SkipWithError("what reached the window differs from the drawn frame");
            return;
        }
    }
    state.SetLabel(stage.driver + ", " + stage.display->presenter());
    // The reference copy of the frame's bytes runs in the same loop.
    const std::size_t bytes = static_cast<std::size_t>(width) * height * static_cast<std::size_t>(state.range(0)) / 8;
    std::vector<std::uint8_t> from(bytes, 0x5A), to(bytes);
    double ours = 0, reference = 0;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        {
            platform::LockGuard guard(stage.display->lock());
            stage.display->primary()->blt(all, *stage.draw, all);
            benchmark::DoNotOptimize(stage.display->present());
        }
        const auto t1 = Clock::now();
        std::memcpy(to.data(), from.data(), bytes);
        benchmark::ClobberMemory();
        const auto t2 = Clock::now();
        ours += Seconds(t0, t1);
        reference += Seconds(t1, t2);
        state.SetIterationTime(Seconds(t0, t1));
    }
    state.counters["memcpy/ours"] = ours > 0 ? reference / ours : 0;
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

void BM_PresentFrame(benchmark::State& state) { PresentFrame(state, true); }
void BM_PresentFrameWindow(benchmark::State& state) { PresentFrame(state, false); }

BENCHMARK(BM_PresentFrame)->Arg(16)->Arg(32)->UseManualTime();
BENCHMARK(BM_PresentFrameWindow)->Arg(16)->Arg(32)->UseManualTime();
BENCHMARK(BM_MemcpyFrame)->Arg(16)->Arg(32);
