// The reporter's side of the windows: it tells the crashed program that the report is up,
// and takes the crashed program's window off the screen. The X headers stay in this
// file: their macros (None, Status, Bool, ...) would clash elsewhere.
#include "platform/crash/crash_handler.h"

#include "platform/system/shared_library.h"

#include <SDL.h>
#include <SDL_syswm.h>

#include <X11/Xlib.h>

#include <cerrno>
#include <csignal>
#include <sys/stat.h>
#include <unistd.h>

namespace platform::crash {

namespace {

// The entry points, looked up once; SDL's X11 driver has the library loaded already.
struct XLibrary {
    SharedLibrary x11;
    Status (*withdraw)(Display*, Window, int) = nullptr;
    int (*sync)(Display*, Bool) = nullptr;
    XErrorHandler (*set_error_handler)(XErrorHandler) = nullptr;
    bool ready = false;

    XLibrary()
    {
        if (!x11.open("libX11.so.6"))
            return;
        withdraw = reinterpret_cast<decltype(withdraw)>(x11.symbol("XWithdrawWindow"));
        sync = reinterpret_cast<decltype(sync)>(x11.symbol("XSync"));
        set_error_handler = reinterpret_cast<decltype(set_error_handler)>(x11.symbol("XSetErrorHandler"));
        ready = withdraw && sync && set_error_handler;
    }
};

const XLibrary& library()
{
    static const XLibrary loaded;
    return loaded;
}

// A window that is gone already is no reason to end the reporter.
int ignore_error(Display*, XErrorEvent*)
{
    return 0;
}

} // namespace

void set_application_window(SDL_Window* window)
{
    std::uint64_t id = 0;
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (window && SDL_GetWindowWMInfo(window, &info) == SDL_TRUE && info.subsystem == SDL_SYSWM_X11)
        id = static_cast<std::uint64_t>(info.info.x11.window);
    detail::set_window_id(id);
}

void report_shown(int fd)
{
    struct stat status {};
    if (fd < 0 || ::fstat(fd, &status) != 0 || !S_ISFIFO(status.st_mode))
        return;
    // A crashed program that stopped waiting has closed its end: that is no reason to end here.
    struct sigaction ignore {}, previous {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    ::sigaction(SIGPIPE, &ignore, &previous);
    const char byte = 1;
    while (::write(fd, &byte, 1) < 0 && errno == EINTR) {
    }
    ::sigaction(SIGPIPE, &previous, nullptr);
    ::close(fd);
}

bool withdraw_window(SDL_Window* own, std::uint64_t window)
{
    if (!own || window == 0)
        return false;
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (SDL_GetWindowWMInfo(own, &info) != SDL_TRUE || info.subsystem != SDL_SYSWM_X11 || !info.info.x11.display)
        return false;
    const XLibrary& x = library();
    if (!x.ready)
        return false;
    Display* display = info.info.x11.display;
    x.sync(display, False);
    const XErrorHandler previous = x.set_error_handler(ignore_error);
    const bool sent = x.withdraw(display, static_cast<Window>(window), DefaultScreen(display)) != 0;
    x.sync(display, False);
    x.set_error_handler(previous);
    return sent;
}

} // namespace platform::crash
