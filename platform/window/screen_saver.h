#pragma once
#include "platform/window/window.h"

#include <cstdint>
#include <memory>
#include <string>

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

// Whether the SDL window is on an X server.
bool is_x11_window(SDL_Window* window);

// Ends the X server's screen saver if it runs and starts the idle time again, as the
// user's input does. False when the window is not on an X server.
bool reset_x11_screen_saver(SDL_Window* window);

// A hold of the desktop session's screen saver through the session bus (the
// "org.freedesktop.ScreenSaver" service's Inhibit and UnInhibit): desktops blank and lock
// the screen from idle timers of their own, on X11 and on Wayland alike, and heed only
// this. Nothing is held where there is no session bus, no such service on it, or no
// answer; a hold that an answer grants after the caller gave up on it is kept while it is
// wanted, else given back at once. The calls go through the process's own connection
// (SessionBus) on its thread: the caller only hands them over.
class SessionScreenSaverHold {
public:
    SessionScreenSaverHold();
    ~SessionScreenSaverHold() { release(); }
    SessionScreenSaverHold(const SessionScreenSaverHold&) = delete;
    SessionScreenSaverHold& operator=(const SessionScreenSaverHold&) = delete;

    // Asks for the hold in the application's name (UTF-8).
    void hold(const std::string& application);
    // Gives the hold back, with the cookie the answer brought, once it has come.
    void release();

    // The hold as the bus's thread knows it; only that thread reads or writes it.
    struct State {
        bool wanted = false;
        bool asking = false; // Inhibit sent, its answer not yet come nor given up on
        bool held = false;
        std::uint32_t cookie = 0;
    };

private:
    bool wanted_ = false; // as last handed over
    std::shared_ptr<State> state_;
};

} // namespace platform::detail
