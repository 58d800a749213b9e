#pragma once
#include "platform/window/window.h"

struct SDL_Window;

namespace platform::detail {

// What the X server of an SDL window reports about its screen saver, through the
// screen-saver extension ("libXss.so.1", opened at run time with "libX11.so.6"). False
// when the window is not on an X server, or the server or the libraries lack the
// extension. active is left to the caller's hold.
bool query_x11_screen_saver(SDL_Window* window, ScreenSaverStatus& out);

} // namespace platform::detail
