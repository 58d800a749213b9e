// A full-screen 800 x 600 textured quad on the software 3D device, against SDL_BlitSurface
// of the same picture measured in the same iterations. The counter "ratio" (3D time over
// SDL time) is what to read.
//   BM_QuadBlended: 1:1, point sampling, source-alpha blending (SDL: alpha-blended blit)
//   BM_QuadScaledLinear: a 400 x 300 texture stretched over the screen with bilinear
//   filtering and no blending (SDL: SDL_BlitScaled, nearest pixel)
#include "platform/d3d/device.h"

#include <SDL.h>
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>

namespace {

using Clock = std::chrono::steady_clock;
using namespace platform;
using namespace platform::d3d;

constexpr int width = 800;
constexpr int height = 600;

double seconds(Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double>(b - a).count(); }

void run(benchmark::State& state, int tex_w, int tex_h, bool linear)
{
    auto target = std::make_shared<Surface>(width, height, PixelFormat::xrgb8888(), SurfaceMemory::System);
    Device device(target);
    std::shared_ptr<Texture> texture;
    if (device.create_texture(tex_w, tex_h, TextureFormat::A8R8G8B8, texture) != DeviceResult::Ok) {
        state.SkipWithError("no texture");
        return;
    }
    SDL_Surface* source = SDL_CreateRGBSurfaceWithFormat(0, tex_w, tex_h, 32, SDL_PIXELFORMAT_ARGB8888);
    SDL_Surface* screen = SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_RGB888);
    TextureLock lock;
    texture->lock(lock);
    SDL_LockSurface(source);
    for (int y = 0; y < tex_h; ++y)
        for (int x = 0; x < tex_w; ++x) {
            std::uint32_t p = static_cast<std::uint32_t>(x * 2654435761u ^ y * 40503u) | (linear ? 0xFF000000u : 0);
            std::memcpy(lock.pixels + y * lock.pitch + x * 4, &p, 4);
            std::memcpy(static_cast<std::uint8_t*>(source->pixels) + y * source->pitch + x * 4, &p, 4);
        }
    SDL_UnlockSurface(source);
    texture->unlock();
    device.set_texture(texture);
    device.states().alpha_blend = !linear;
    device.states().src_blend = Blend::SrcAlpha;
    device.states().dest_blend = Blend::InvSrcAlpha;
    device.states().min_filter = device.states().mag_filter = linear ? TextureFilter::Linear : TextureFilter::Point;
    SDL_SetSurfaceBlendMode(source, linear ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);

    const TLVertex quad[4] = {
        {-0.5f, -0.5f, 0, 1, 0xFFFFFFFF, 0, 0, 0},
        {-0.5f, height - 0.5f, 0, 1, 0xFFFFFFFF, 0, 0, 1},
        {width - 0.5f, -0.5f, 0, 1, 0xFFFFFFFF, 0, 1, 0},
        {width - 0.5f, height - 0.5f, 0, 1, 0xFFFFFFFF, 0, 1, 1},
    };
    SDL_Rect all{0, 0, width, height};
    double device_time = 0, sdl_time = 0;
    for (auto _ : state) {
        auto t0 = Clock::now();
        device.begin_scene();
        device.draw_primitive(PrimitiveType::TriangleStrip, quad, 4);
        device.end_scene();
        auto t1 = Clock::now();
        if (linear) SDL_BlitScaled(source, nullptr, screen, &all);
        else SDL_BlitSurface(source, nullptr, screen, nullptr);
        auto t2 = Clock::now();
        device_time += seconds(t0, t1);
        sdl_time += seconds(t1, t2);
        benchmark::DoNotOptimize(target->bits());
        benchmark::DoNotOptimize(screen->pixels);
    }
    state.counters["ratio"] = sdl_time > 0 ? device_time / sdl_time : 0;
    SDL_FreeSurface(source);
    SDL_FreeSurface(screen);
}

void BM_QuadBlended(benchmark::State& state) { run(state, width, height, false); }
void BM_QuadScaledLinear(benchmark::State& state) { run(state, width / 2, height / 2, true); }

BENCHMARK(BM_QuadBlended)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_QuadScaledLinear)->Unit(benchmark::kMillisecond);

} // namespace
