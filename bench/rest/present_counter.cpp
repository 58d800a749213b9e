// Counts the frames the game hands to the window system, for bench/rest/game_at_rest.sh:
// loaded before SDL (LD_PRELOAD), it passes every present on to SDL and keeps the count
// in the file named by PRESENT_COUNT_FILE.
#include <SDL.h>

#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>

namespace {

std::atomic<unsigned long> presents{0};

void note()
{
    static const int fd = [] {
        const char* path = std::getenv("PRESENT_COUNT_FILE");
        return path ? open(path, O_WRONLY | O_CREAT | O_TRUNC, 0644) : -1;
    }();
    const unsigned long n = presents.fetch_add(1) + 1;
    if (fd < 0)
        return;
    char text[32];
    const int length = std::snprintf(text, sizeof text, "%20lu\n", n);
    if (pwrite(fd, text, static_cast<std::size_t>(length), 0) != length)
        return;
}

template <class Function>
Function next(const char* name)
{
    return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

} // namespace

extern "C" {

int SDL_UpdateWindowSurface(SDL_Window* window)
{
    static const auto real = next<int (*)(SDL_Window*)>("SDL_UpdateWindowSurface");
    note();
    return real ? real(window) : -1;
}

int SDL_UpdateWindowSurfaceRects(SDL_Window* window, const SDL_Rect* rects, int count)
{
    static const auto real = next<int (*)(SDL_Window*, const SDL_Rect*, int)>("SDL_UpdateWindowSurfaceRects");
    note();
    return real ? real(window, rects, count) : -1;
}

void SDL_RenderPresent(SDL_Renderer* renderer)
{
    static const auto real = next<void (*)(SDL_Renderer*)>("SDL_RenderPresent");
    note();
    if (real)
        real(renderer);
}
}
