/*
 * Gives the per-frame benchmarks their yardsticks: a global operator new that counts each call
 * before taking memory from malloc, a reader of that count, and a fixed SDL workload of four
 * full-screen alpha blends timed with the steady clock.
 */
#include "bench/support/FrameBudget.h"

#include <SDL.h>

#include <atomic>
#include <cstdlib>
#include <new>

// The counting operator new hands out malloc'd memory that the matching deletes free;
// inlined, the compiler takes the pair for a mismatch.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

namespace {
std::atomic<long> allocations{0};
}

void* operator new(std::size_t size)
{
    ++allocations;
    // A zero-byte request still needs a distinct non-null block, so malloc is asked for one byte.
    if (void* p = std::malloc(size ? size : 1))
        return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace benchsupport {

long allocation_count()
{
    return allocations.load();
}

double seconds(std::chrono::steady_clock::time_point from, std::chrono::steady_clock::time_point to)
{
    return std::chrono::duration<double>(to - from).count();
}

FourBlends::FourBlends()
    : source_(SDL_CreateRGBSurfaceWithFormat(0, 800, 600, 32, SDL_PIXELFORMAT_ARGB8888)),
      target_(SDL_CreateRGBSurfaceWithFormat(0, 800, 600, 32, SDL_PIXELFORMAT_ARGB8888))
{
    // Alpha 0x80 in ARGB8888 makes the source half transparent; with blending on, each blit mixes
    // it into the target.
    SDL_FillRect(source_, nullptr, 0x80406080u);
    SDL_SetSurfaceBlendMode(source_, SDL_BLENDMODE_BLEND);
}

FourBlends::~FourBlends()
{
    SDL_FreeSurface(source_);
    SDL_FreeSurface(target_);
}

double FourBlends::run()
{
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < 4; ++i)
        SDL_BlitSurface(source_, nullptr, target_, nullptr);
    return seconds(start, std::chrono::steady_clock::now());
}

} // namespace benchsupport
