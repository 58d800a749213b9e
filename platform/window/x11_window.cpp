// The X headers stay in this file: their macros (None, Status, Bool, ...) would clash elsewhere.
#include "platform/window/x11_window.h"

#include "platform/system/shared_library.h"

#include <SDL.h>
#include <SDL_syswm.h>

#include <X11/Xlib.h>

#include <atomic>
#include <cstdio>
#include <mutex>

namespace platform::detail {

namespace {

struct X11Library {
    SharedLibrary x11;
    Status (*get_window_attributes)(::Display*, ::Window, XWindowAttributes*) = nullptr;
    Bool (*query_extension)(::Display*, const char*, int*, int*, int*) = nullptr;
    int (*move_resize_window)(::Display*, ::Window, int, int, unsigned, unsigned) = nullptr;
    int (*flush)(::Display*) = nullptr;
    XErrorHandler (*set_error_handler)(XErrorHandler) = nullptr;
    XIOErrorHandler (*set_io_error_handler)(XIOErrorHandler) = nullptr;
    // Since libX11 1.7; without it a lost connection ends the process as Xlib always did.
    void (*set_io_error_exit_handler)(::Display*, XIOErrorExitHandler, void*) = nullptr;
    bool ready = false;

    X11Library()
    {
        if (!x11.open("libX11.so.6"))
            return;
        get_window_attributes = reinterpret_cast<decltype(get_window_attributes)>(x11.symbol("XGetWindowAttributes"));
        query_extension = reinterpret_cast<decltype(query_extension)>(x11.symbol("XQueryExtension"));
        move_resize_window = reinterpret_cast<decltype(move_resize_window)>(x11.symbol("XMoveResizeWindow"));
        flush = reinterpret_cast<decltype(flush)>(x11.symbol("XFlush"));
        ready = get_window_attributes && query_extension && move_resize_window && flush;
        set_error_handler = reinterpret_cast<decltype(set_error_handler)>(x11.symbol("XSetErrorHandler"));
        set_io_error_handler = reinterpret_cast<decltype(set_io_error_handler)>(x11.symbol("XSetIOErrorHandler"));
        set_io_error_exit_handler =
            reinterpret_cast<decltype(set_io_error_exit_handler)>(x11.symbol("XSetIOErrorExitHandler"));
    }
};

std::atomic<bool> connection_lost{false};
std::atomic<bool> error_reported{false};
// An error came since the window was last asked after: it may be gone.
std::atomic<bool> error_unchecked{false};
// The X window that the server said is gone (0: none).
std::atomic<unsigned long> gone_window{0};

// Xlib calls this for an error the server sends about a request, on whichever thread read
// it, with the connection locked: nothing here may call Xlib. Xlib's default would end the
// process, and so would SDL's, which it had in place before: it only puts the screen's mode
// back and then passes the error on to Xlib's. A request that failed has simply done
// nothing; whether the window it named is gone is asked outside (x11_window_gone).
int on_request_error(::Display*, XErrorEvent* error)
{
    error_unchecked.store(true);
    if (!error_reported.exchange(true)) {
        std::fprintf(stderr, "An X request failed (error %d, request %d.%d); the game goes on.\n",
                     static_cast<int>(error->error_code), static_cast<int>(error->request_code),
                     static_cast<int>(error->minor_code));
        std::fflush(stderr);
    }
    return 0;
}

// Xlib calls this first for any connection that fails, on whichever thread found out.
int on_connection_error(::Display*)
{
    if (!connection_lost.exchange(true)) {
        std::fputs("The connection to the X server is lost.\n", stderr);
        std::fflush(stderr);
    }
    return 0;
}

// Then this, for a watched connection, in place of Xlib's exit(): returning leaves the
// connection marked broken, and every later call on it returns at once.
void on_connection_lost(::Display*, void*) {}

const X11Library& library()
{
    static const X11Library loaded;
    return loaded;
}

bool x11_window(SDL_Window* window, ::Display*& display, ::Window& id)
{
    if (!window || !library().ready)
        return false;
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (SDL_GetWindowWMInfo(window, &info) != SDL_TRUE || info.subsystem != SDL_SYSWM_X11 || !info.info.x11.display)
        return false;
    display = info.info.x11.display;
    id = info.info.x11.window;
    return true;
}

} // namespace

bool watch_x11_connection(SDL_Window* window)
{
    const X11Library& x11 = library();
    ::Display* display = nullptr;
    ::Window id = 0;
    if (!x11_window(window, display, id))
        return false;
    // SDL puts handlers of its own in place around some of its calls, and back again after.
    static std::once_flag errors_watched;
    if (x11.set_error_handler)
        std::call_once(errors_watched, [&] { x11.set_error_handler(on_request_error); });
    if (!x11.set_io_error_handler || !x11.set_io_error_exit_handler)
        return false;
    static std::once_flag installed;
    std::call_once(installed, [&] { x11.set_io_error_handler(on_connection_error); });
    x11.set_io_error_exit_handler(display, on_connection_lost, nullptr);
    return true;
}

bool x11_connection_lost()
{
    return connection_lost.load();
}

bool x11_window_gone(SDL_Window* window)
{
    // Asked each frame: nothing to look up until an error came.
    if (gone_window.load() == 0 && !error_unchecked.load())
        return false;
    ::Display* display = nullptr;
    ::Window id = 0;
    if (!x11_window(window, display, id))
        return false;
    if (gone_window.load() == id)
        return true;
    // Asked only after an error: a window that is gone fails this request too.
    XWindowAttributes attributes{};
    if (!error_unchecked.exchange(false) || connection_lost.load()
        || library().get_window_attributes(display, id, &attributes) || connection_lost.load())
        return false;
    gone_window.store(id);
    std::fputs("The game's window was destroyed by another program.\n", stderr);
    std::fflush(stderr);
    return true;
}

bool x11_client_size(SDL_Window* window, int& width, int& height)
{
    ::Display* display = nullptr;
    ::Window id = 0;
    if (!x11_window(window, display, id))
        return false;
    XWindowAttributes attributes{};
    if (!library().get_window_attributes(display, id, &attributes) || attributes.width <= 0 || attributes.height <= 0)
        return false;
    width = attributes.width;
    height = attributes.height;
    return true;
}

bool x11_cover_unmanaged(SDL_Window* window, int x, int y, int width, int height)
{
    ::Display* display = nullptr;
    ::Window id = 0;
    if (!x11_window(window, display, id) || width <= 0 || height <= 0)
        return false;
    XWindowAttributes attributes{}, root{};
    if (!library().get_window_attributes(display, id, &attributes)
        || !library().get_window_attributes(display, attributes.root, &root))
        return false;
    // The event masks of every client together: a window manager's redirect shows there.
    if ((root.all_event_masks & SubstructureRedirectMask) != 0)
        return false;
    if (attributes.x != x || attributes.y != y || attributes.width != width || attributes.height != height) {
        library().move_resize_window(display, id, x, y, static_cast<unsigned>(width), static_cast<unsigned>(height));
        library().flush(display);
    }
    return true;
}

bool x11_direct_rendering(SDL_Window* window, bool& hardware)
{
    ::Display* display = nullptr;
    ::Window id = 0;
    if (!x11_window(window, display, id))
        return false;
    hardware = false;
    for (const char* name : {"DRI3", "DRI2", "NV-GLX"}) {
        int opcode = 0, event = 0, error = 0;
        if (library().query_extension(display, name, &opcode, &event, &error))
            hardware = true;
    }
    return true;
}

} // namespace platform::detail
