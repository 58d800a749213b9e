// The X headers stay in this file: their macros (None, Status, Bool, ...) would clash elsewhere.
#include "platform/window/x11_window.h"

#include "platform/system/shared_library.h"

#include <SDL.h>
#include <SDL_syswm.h>

#include <X11/Xlib.h>

namespace platform::detail {

namespace {

struct X11Library {
    SharedLibrary x11;
    Status (*get_window_attributes)(::Display*, ::Window, XWindowAttributes*) = nullptr;
    Bool (*query_extension)(::Display*, const char*, int*, int*, int*) = nullptr;
    int (*move_resize_window)(::Display*, ::Window, int, int, unsigned, unsigned) = nullptr;
    int (*flush)(::Display*) = nullptr;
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
    }
};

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
