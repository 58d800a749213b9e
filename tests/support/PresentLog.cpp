// Records when the program hands a frame to the window system, for the real-window tests:
// loaded before SDL (LD_PRELOAD), it passes every present on to SDL and appends the
// monotonic clock's time in microseconds, a line each, to the file named by
// LEXORB_PRESENT_LOG.
#include <SDL.h>

#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>

namespace {

void note()
{
    static const int fd = [] {
        const char* path = std::getenv("LEXORB_PRESENT_LOG");
        return path ? ::open(path, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644) : -1;
    }();
    if (fd < 0)
        return;
    timespec now{};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    char text[32];
    const int length = std::snprintf(text, sizeof text, "%lld\n",
                                     static_cast<long long>(now.tv_sec) * 1000000 + now.tv_nsec / 1000);
    if (::write(fd, text, static_cast<std::size_t>(length)) != length)
        return;
}

template <class Function>
Function next(const char* name)
{
    return reinterpret_cast<Function>(::dlsym(RTLD_NEXT, name));
}

} // namespace

extern "C" {

int SDL_UpdateWindowSurface(SDL_Window* window)
{
    static const auto real = next<int (*)(SDL_Window*)>("SDL_UpdateWindowSurface");
    const int result = real ? real(window) : -1;
    note();
    return result;
}

int SDL_UpdateWindowSurfaceRects(SDL_Window* window, const SDL_Rect* rects, int count)
{
    static const auto real = next<int (*)(SDL_Window*, const SDL_Rect*, int)>("SDL_UpdateWindowSurfaceRects");
    const int result = real ? real(window, rects, count) : -1;
    note();
    return result;
}

void SDL_RenderPresent(SDL_Renderer* renderer)
{
    static const auto real = next<void (*)(SDL_Renderer*)>("SDL_RenderPresent");
    if (real)
        real(renderer);
    note();
}
}
