#pragma once

struct SDL_Window;

namespace platform::detail {

// What the X server says of an SDL window, through the window's own display connection
// ("libX11.so.6", opened at run time; SDL's X11 driver has it loaded already). Each
// answer is false when the window is not on an X server.

// The window's size as the server has it now. SDL's idea of it runs ahead: a full-screen
// window has the desktop's size for SDL before a window manager grants it, and keeps it
// when there is none to grant it.
bool x11_client_size(SDL_Window* window, int& width, int& height);

// Where no window manager runs (none redirects the root window's substructure, as every
// window manager does), moves and sizes the window to the rectangle itself: nobody else
// grants the full-screen state that SDL asks for, and the window keeps its windowed size.
// False where a window manager runs, or the window is not on an X server.
bool x11_cover_unmanaged(SDL_Window* window, int x, int y, int width, int height);

// Whether the server offers direct rendering to graphics hardware (the DRI3, DRI2 or
// NV-GLX extension); none means OpenGL could only rasterise in software. hardware is
// left alone when the function gives false.
bool x11_direct_rendering(SDL_Window* window, bool& hardware);

// Watches the window's connection to the X server. When the server goes away (the session
// ends, the server dies), Xlib's default ends the process from inside whatever call found
// out, in the middle of a frame; watched, that call returns with the connection marked
// broken, and x11_connection_lost() turns true, so the program can end in order. False
// when the window is not on an X server, or the library cannot be told (before libX11
// 1.7): Xlib's default stays. An error the server sends about a request (a window that
// another program destroyed, say) no longer ends the process either, watched or not: the
// first is logged, and the request has done nothing.
bool watch_x11_connection(SDL_Window* window);
bool x11_connection_lost();

// Whether the window is gone from the X server (another program destroyed it, as
// `xdotool windowclose` does): asked of the server only after an error came. Once it is,
// nothing more can be drawn or shown, and the program ends in order as when the connection
// is lost. False when the window is not on an X server.
bool x11_window_gone(SDL_Window* window);

} // namespace platform::detail
