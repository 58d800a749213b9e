// The X server's screen saver, read through the window's own display connection. The
// X headers stay in this file: their macros (None, Status, Bool, ...) would clash elsewhere.
#include "platform/window/screen_saver.h"

#include "platform/system/shared_library.h"

#include <SDL.h>
#include <SDL_syswm.h>

#include <X11/Xlib.h>
#include <X11/extensions/scrnsaver.h>

#include <mutex>

namespace platform::detail {

namespace {

// The entry points, looked up once. Both libraries are usually loaded already (SDL opens
// them for its X11 driver), so opening them again costs nothing.
struct XssLibrary {
    SharedLibrary x11;
    SharedLibrary xss;
    int (*get_screen_saver)(Display*, int*, int*, int*, int*) = nullptr;
    Bool (*query_extension)(Display*, int*, int*) = nullptr;
    Status (*query_info)(Display*, Drawable, XScreenSaverInfo*) = nullptr;
    Status (*query_version)(Display*, int*, int*) = nullptr;
    void (*suspend)(Display*, Bool) = nullptr;
    int (*flush)(Display*) = nullptr;
    int (*reset)(Display*) = nullptr;
    bool ready = false;

    XssLibrary()
    {
        if (!x11.open("libX11.so.6"))
            return;
        flush = reinterpret_cast<decltype(flush)>(x11.symbol("XFlush"));
        reset = reinterpret_cast<decltype(reset)>(x11.symbol("XResetScreenSaver"));
        if (!xss.open("libXss.so.1"))
            return;
        get_screen_saver = reinterpret_cast<decltype(get_screen_saver)>(x11.symbol("XGetScreenSaver"));
        query_extension = reinterpret_cast<decltype(query_extension)>(xss.symbol("XScreenSaverQueryExtension"));
        query_info = reinterpret_cast<decltype(query_info)>(xss.symbol("XScreenSaverQueryInfo"));
        ready = get_screen_saver && query_extension && query_info;
        query_version = reinterpret_cast<decltype(query_version)>(xss.symbol("XScreenSaverQueryVersion"));
        suspend = reinterpret_cast<decltype(suspend)>(xss.symbol("XScreenSaverSuspend"));
    }
};

const XssLibrary& library()
{
    static const XssLibrary loaded;
    return loaded;
}

Display* x11_display(SDL_Window* window)
{
    if (!window)
        return nullptr;
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (SDL_GetWindowWMInfo(window, &info) != SDL_TRUE || info.subsystem != SDL_SYSWM_X11)
        return nullptr;
    return info.info.x11.display;
}

} // namespace

bool suspend_x11_screen_saver(SDL_Window* window, bool suspend)
{
    Display* display = x11_display(window);
    const XssLibrary& xss = library();
    if (!display || !xss.ready || !xss.query_version || !xss.suspend || !xss.flush)
        return false;
    int event_base = 0, error_base = 0;
    if (!xss.query_extension(display, &event_base, &error_base))
        return false;
    // The suspend request came with version 1.1 of the extension.
    int major = 0, minor = 0;
    if (!xss.query_version(display, &major, &minor) || major < 1 || (major == 1 && minor < 1))
        return false;
    xss.suspend(display, suspend ? True : False);
    // Sent now: a minimised game may not ask the server for anything for a while.
    xss.flush(display);
    return true;
}

bool is_x11_window(SDL_Window* window)
{
    return x11_display(window) != nullptr;
}

bool reset_x11_screen_saver(SDL_Window* window)
{
    Display* display = x11_display(window);
    const XssLibrary& xss = library();
    if (!display || !xss.reset || !xss.flush)
        return false;
    xss.reset(display);
    xss.flush(display);
    return true;
}

bool query_x11_screen_saver(SDL_Window* window, ScreenSaverStatus& out)
{
    Display* display = x11_display(window);
    const XssLibrary& xss = library();
    if (!display || !xss.ready)
        return false;
    int event_base = 0, error_base = 0;
    if (!xss.query_extension(display, &event_base, &error_base))
        return false;
    XScreenSaverInfo state{};
    if (!xss.query_info(display, DefaultRootWindow(display), &state))
        return false;
    int timeout = 0, interval = 0, blanking = 0, exposures = 0;
    xss.get_screen_saver(display, &timeout, &interval, &blanking, &exposures);
    out.timeout_seconds = timeout > 0 ? timeout : 0;
    out.active = timeout > 0 && state.state != ScreenSaverDisabled;
    out.running = state.state == ScreenSaverOn;
    out.idle_ms = static_cast<std::uint32_t>(state.idle);
    return true;
}

} // namespace platform::detail
