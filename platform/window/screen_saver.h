#pragma once
#include "platform/window/window.h"

struct SDL_Window;

namespace platform::detail {

// What the X server of an SDL window reports about its screen saver, through the
// screen-saver extension ("libXss.so.1", opened at run time with "libX11.so.6"). False
// when the window is not on an X server, or the server or the libraries lack the
// extension. active is left to the caller's hold.
bool query_x11_screen_saver(SDL_Window* window, ScreenSaverStatus& out);

// Holds the X server's screen saver off (suspend true) or lets it start again (false),
// through the extension's suspend request on the window's display connection. The server
// counts the holds of a connection: each hold needs its release. False when the window
// is not on an X server or the server or the library lacks the request.
bool suspend_x11_screen_saver(SDL_Window* window, bool suspend);

} // namespace platform::detail
