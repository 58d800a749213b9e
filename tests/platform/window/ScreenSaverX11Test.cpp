// The X server's screen saver, read through the screen-saver extension: a virtual X
// server (Xvfb) with a known timeout, and this program run again on it, since the video
// driver of a process is chosen once.
#include "platform/window/screen_saver.h"
#include "platform/window/window.h"
#include "support/TestSupport.h"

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

constexpr const char* kXvfb = "/usr/bin/Xvfb";
constexpr const char* kChildVariable = "LEXORB_X11_SCREEN_SAVER_CHILD";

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
// second of idle time: it never starts while the window is played in the foreground, it
// starts once the window is minimised or in the background (the user away), and once the
// window is gone, the program still running.
TEST(X11ScreenSaver, DISABLED_HeldAndReleasedOnTheServer)
{
    if (!std::getenv(kChildVariable))
        GTEST_SKIP() << "run by X11ScreenSaver.IsHeldOnlyInTheForeground only";
    set_offscreen(false);
    WindowOptions options;
    options.width = 64;
    options.height = 48;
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
    window->show(true);
    inject(InputEvent::Kind::FocusGained);
    ASSERT_TRUE(window->holds_screen_saver());
    EXPECT_FALSE(becomes(true, 2500)) << "started while played in the foreground";
    inject(InputEvent::Kind::Minimized);
    EXPECT_TRUE(becomes(true, 4000)) << "did not start while minimised";
    // The user comes back: the click that restores the window stops the screen saver.
    ASSERT_TRUE(tell_server());
    inject(InputEvent::Kind::Restored);
    EXPECT_FALSE(becomes(true, 2500)) << "started once the window came back";
    inject(InputEvent::Kind::FocusLost);
    EXPECT_TRUE(becomes(true, 4000)) << "did not start in the background";
    ASSERT_TRUE(tell_server());
    inject(InputEvent::Kind::FocusGained);
    EXPECT_FALSE(becomes(true, 2500)) << "started once the window was in the foreground again";
    // A window that goes away gives it back; the connection stays (a mode switch makes
    // the next window on it).
    auto other = Window::create(options, &error);
    ASSERT_TRUE(other) << error;
    native = other->native();
    window.reset();
    EXPECT_TRUE(becomes(true, 4000)) << "did not start once the window was gone";
}

// Ends the server however the test ends.
struct ServerProcess {
    pid_t pid = -1;
    ~ServerProcess()
    {
        if (pid > 0) {
            ::kill(pid, SIGTERM);
            ::waitpid(pid, nullptr, 0);
        }
    }
};

// Starts a virtual X server whose screen saver starts after five minutes and runs the
// named test of this program on it; the child's output, and whether it passed.
void run_on_xvfb(const std::string& test)
{
    if (::access(kXvfb, X_OK) != 0)
        GTEST_SKIP() << "no Xvfb";
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    ServerProcess server;
    server.pid = ::fork();
    if (server.pid == 0) {
        ::close(ready[0]);
        const int null = ::open("/dev/null", O_RDWR);
        ::dup2(null, 0);
        ::dup2(null, 1);
        ::dup2(null, 2);
        const std::string fd = std::to_string(ready[1]);
        ::execl(kXvfb, "Xvfb", "-displayfd", fd.c_str(), "-nolisten", "tcp", "-s", "5", "-screen", "0", "320x240x24",
                static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::close(ready[1]);
    // The server writes its display number once it takes connections.
    std::string number;
    pollfd wait{ready[0], POLLIN, 0};
    while (::poll(&wait, 1, 20000) > 0) {
        char c = 0;
        if (::read(ready[0], &c, 1) != 1 || c == '\n')
            break;
        number += c;
    }
    ::close(ready[0]);
    ASSERT_FALSE(number.empty()) << "Xvfb did not start";

    std::vector<std::string> env;
    for (char** e = environ; *e; ++e)
        if (std::strncmp(*e, "DISPLAY=", 8) != 0 && std::strncmp(*e, "WAYLAND_DISPLAY=", 16) != 0 &&
            std::strncmp(*e, "SDL_VIDEODRIVER=", 16) != 0 && std::strncmp(*e, "ASAN_OPTIONS=", 13) != 0)
            env.emplace_back(*e);
    env.push_back("DISPLAY=:" + number);
    env.push_back("SDL_VIDEODRIVER=x11");
    env.push_back(std::string(kChildVariable) + "=1");
    env.push_back("ASAN_OPTIONS=detect_leaks=0");
    std::vector<char*> envp;
    for (std::string& e : env)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    char self[4096] = {};
    ASSERT_GT(::readlink("/proc/self/exe", self, sizeof self - 1), 0);
    std::string filter = "--gtest_filter=X11ScreenSaver." + test;
    std::string disabled = "--gtest_also_run_disabled_tests";
    char* argv[] = {self, filter.data(), disabled.data(), nullptr};
    testsupport::TempDir dir;
    const std::string outName = dir.file("output.txt");
    const int out = ::open(outName.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(out, 0);

    const pid_t child = ::fork();
    if (child == 0) {
        ::dup2(out, 1);
        ::dup2(out, 2);
        ::execve(self, argv, envp.data());
        ::_exit(127);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    ::close(out);
    const std::string output = testsupport::read_file(outName);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << output;
    EXPECT_NE(output.find("[  PASSED  ] 1 test"), std::string::npos) << output;
}

TEST(X11ScreenSaver, IsReadFromTheXServer)
{
    run_on_xvfb("DISABLED_ReadOnTheServer");
}

TEST(X11ScreenSaver, IsHeldOnlyInTheForeground)
{
    run_on_xvfb("DISABLED_HeldAndReleasedOnTheServer");
}

} // namespace window_x11_screen_saver
