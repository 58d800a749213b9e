// The X server's screen saver, read through the screen-saver extension: a virtual X
// server (Xvfb) with a known timeout, and this program run again on it, since the video
// driver of a process is chosen once. A desktop's screen saver is held through a session
// bus of the test's own.
#include "platform/window/screen_saver.h"
#include "platform/window/window.h"
#include "support/SessionBus.h"
#include "support/TestSupport.h"
#include "support/XvfbRun.h"

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace window_x11_screen_saver {

using namespace platform;

constexpr const char* kChildVariable = "LEXORB_X11_SCREEN_SAVER_CHILD";
// The record of the screen-saver service on the session bus the parent started.
constexpr const char* kCallsVariable = "LEXORB_X11_SCREEN_SAVER_CALLS";

// Runs on the X server that the parent started: its screen saver starts after five
// minutes of idle time (Xvfb's "-s 5").
TEST(X11ScreenSaver, DISABLED_ReadOnTheServer)
{
    if (!std::getenv(kChildVariable))
        GTEST_SKIP() << "run by X11ScreenSaver.IsReadFromTheXServer only";
    set_offscreen(false);
    WindowOptions options;
    options.width = 64;
    options.height = 48;
    std::string error;
    auto window = Window::create(options, &error);
    ASSERT_TRUE(window) << error;
    ScreenSaverStatus status;
    ASSERT_TRUE(window->screen_saver(status));
    EXPECT_EQ(status.timeout_seconds, 300);
    EXPECT_TRUE(status.active);
    EXPECT_FALSE(status.running);
    EXPECT_LT(status.idle_ms, 60000u);
}

// Talks to the X server on a connection of the test's own (libX11 at run time, as the
// platform opens it): sets the screen saver's idle timeout in seconds, or, with no
// timeout given, acts as the user's input does (a running screen saver stops and the idle
// time starts again).
bool tell_server(int timeout_seconds = -1)
{
    void* x11 = ::dlopen("libX11.so.6", RTLD_NOW | RTLD_LOCAL);
    if (!x11)
        return false;
    using Open = void* (*)(const char*);
    using Set = int (*)(void*, int, int, int, int);
    using Reset = int (*)(void*);
    using Close = int (*)(void*);
    auto open = reinterpret_cast<Open>(::dlsym(x11, "XOpenDisplay"));
    auto set = reinterpret_cast<Set>(::dlsym(x11, "XSetScreenSaver"));
    auto reset = reinterpret_cast<Reset>(::dlsym(x11, "XResetScreenSaver"));
    auto close = reinterpret_cast<Close>(::dlsym(x11, "XCloseDisplay"));
    void* display = open && set && reset && close ? open(nullptr) : nullptr;
    if (!display)
        return false;
    if (timeout_seconds >= 0)
        set(display, timeout_seconds, 0, 0 /* no blanking preferred */, 1 /* exposures allowed */);
    else
        reset(display);
    close(display); // sends it
    return true;
}

// Runs on the X server that the parent started, whose screen saver starts after one
// second of idle time, and on the parent's session bus: the screen saver never starts
// while the window is played in the foreground, it starts once the window is minimised or
// in the background (the user away), and once the window is gone, the program still
// running. The desktop's is held and given back at the same moments, and one that runs
// when the window comes back to the front ends.
TEST(X11ScreenSaver, DISABLED_HeldAndReleasedOnTheServer)
{
    if (!std::getenv(kChildVariable) || !std::getenv(kCallsVariable))
        GTEST_SKIP() << "run by X11ScreenSaver.IsHeldOnlyInTheForeground only";
    const std::string calls = std::getenv(kCallsVariable);
    set_offscreen(false);
    WindowOptions options;
    options.width = 64;
    options.height = 48;
    options.title = "Screen saver test";
    std::string error;
    auto window = Window::create(options, &error);
    ASSERT_TRUE(window) << error;
    // Set while the window's connection is open: the server resets its settings when its
    // last client leaves.
    ASSERT_TRUE(tell_server(1));
    SDL_Window* native = window->native();
    const auto running = [&] {
        ScreenSaverStatus status;
        return detail::query_x11_screen_saver(native, status) && status.running;
    };
    // Whether the server's screen saver reaches the state within the time.
    const auto becomes = [&](bool wanted, int ms) {
        for (int waited = 0; waited <= ms; waited += 100) {
            if (running() == wanted)
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        return false;
    };
    const auto inject = [&](InputEvent::Kind kind) {
        InputEvent e;
        e.kind = kind;
        window->inject(e);
    };
    const auto bus_shows = [&](const std::string& expected) {
        return sessionbus::record_shows(calls, expected) ? ::testing::AssertionSuccess()
                                                         : ::testing::AssertionFailure()
                                                               << "the desktop's screen saver was asked for \""
                                                               << sessionbus::summary(sessionbus::read_calls(calls))
                                                               << "\", not \"" << expected << "\"";
    };
    window->show(true);
    inject(InputEvent::Kind::FocusGained);
    ASSERT_TRUE(window->holds_screen_saver());
    EXPECT_TRUE(bus_shows("Inhibit 1"));
    EXPECT_FALSE(becomes(true, 2500)) << "started while played in the foreground";
    inject(InputEvent::Kind::Minimized);
    EXPECT_TRUE(bus_shows("Inhibit 1, UnInhibit 1"));
    EXPECT_TRUE(becomes(true, 4000)) << "did not start while minimised";
    // The user comes back: the window's return to the front ends the screen saver.
    inject(InputEvent::Kind::Restored);
    EXPECT_TRUE(bus_shows("Inhibit 1, UnInhibit 1, Inhibit 2"));
    EXPECT_TRUE(becomes(false, 500)) << "still running once the window came back";
    EXPECT_FALSE(becomes(true, 2500)) << "started once the window came back";
    inject(InputEvent::Kind::FocusLost);
    EXPECT_TRUE(bus_shows("Inhibit 1, UnInhibit 1, Inhibit 2, UnInhibit 2"));
    EXPECT_TRUE(becomes(true, 4000)) << "did not start in the background";
    inject(InputEvent::Kind::FocusGained);
    EXPECT_TRUE(bus_shows("Inhibit 1, UnInhibit 1, Inhibit 2, UnInhibit 2, Inhibit 3"));
    EXPECT_TRUE(becomes(false, 500)) << "still running once the window was in the foreground again";
    EXPECT_FALSE(becomes(true, 2500)) << "started once the window was in the foreground again";
    // A window that goes away gives it back; the connection stays (a mode switch makes
    // the next window on it).
    auto other = Window::create(options, &error);
    ASSERT_TRUE(other) << error;
    native = other->native();
    window.reset();
    EXPECT_TRUE(bus_shows("Inhibit 1, UnInhibit 1, Inhibit 2, UnInhibit 2, Inhibit 3, UnInhibit 3"));
    EXPECT_TRUE(becomes(true, 4000)) << "did not start once the window was gone";
    // Each hold in the window's name, and all from one connection of the program's.
    for (const sessionbus::Call& call : sessionbus::read_calls(calls)) {
        EXPECT_EQ(call.sender, sessionbus::read_calls(calls).front().sender);
        if (call.method == "Inhibit") {
            EXPECT_EQ(call.application, "Screen saver test");
        }
    }
}

// Starts a virtual X server whose screen saver starts after five minutes and runs the
// named test of this program on it, with the given variables.
void run_on_xvfb(const std::string& test, const std::vector<std::string>& extra = {})
{
    if (::access(xvfbrun::kXvfb, X_OK) != 0)
        GTEST_SKIP() << "no Xvfb";
    xvfbrun::Process server;
    const std::string number = xvfbrun::start_xvfb(server, {"-s", "5", "-screen", "0", "320x240x24"});
    ASSERT_FALSE(number.empty()) << "Xvfb did not start";
    std::vector<std::string> variables{std::string(kChildVariable) + "=1"};
    variables.insert(variables.end(), extra.begin(), extra.end());
    xvfbrun::run_self("X11ScreenSaver." + test, xvfbrun::environment_on(number, variables));
}

TEST(X11ScreenSaver, IsReadFromTheXServer)
{
    run_on_xvfb("DISABLED_ReadOnTheServer");
}

TEST(X11ScreenSaver, IsHeldOnlyInTheForeground)
{
    const std::string missing = sessionbus::ScreenSaverBus::missing();
    if (!missing.empty())
        GTEST_SKIP() << "not installed: " << missing;
    sessionbus::ScreenSaverBus bus;
    ASSERT_TRUE(bus.error().empty()) << bus.error();
    run_on_xvfb("DISABLED_HeldAndReleasedOnTheServer", {"DBUS_SESSION_BUS_ADDRESS=" + bus.address(),
                                                         std::string(kCallsVariable) + "=" + bus.record()});
    // Nothing else was asked of the service.
    EXPECT_EQ(bus.summary(), "Inhibit 1, UnInhibit 1, Inhibit 2, UnInhibit 2, Inhibit 3, UnInhibit 3");
}

} // namespace window_x11_screen_saver
