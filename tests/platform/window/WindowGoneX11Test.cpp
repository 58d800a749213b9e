// The X server's errors under a real window: a request that fails is logged once and the
// program goes on; the window destroyed by another client is said once, as the end of the
// session, and calls on it return. A virtual X server of the test's own, and this program
// run again on it. The X headers stay in this file (it is compiled alone).
#include "platform/window/window.h"
#include "support/TestSupport.h"
#include "support/XvfbRun.h"

#include <gtest/gtest.h>

#include <SDL.h>
#include <SDL_syswm.h>

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include <X11/Xlib.h>

namespace window_x11_gone {

using platform::WindowMessage;
namespace msg = platform::msg;

constexpr const char* kChildVariable = "LEXORB_WINDOW_GONE_CHILD";

// How often a text is in another.
int count_of(const std::string& text, const std::string& part)
{
    int n = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size()))
        ++n;
    return n;
}

// Runs on the X server that the parent started.
TEST(X11WindowGone, DISABLED_ErrorsUnderTheWindow)
{
    if (!std::getenv(kChildVariable))
        GTEST_SKIP() << "run by X11WindowGone.ErrorsAreLoggedAndAGoneWindowEndsTheSession only";
    // What the program says goes to a file of the test's.
    testsupport::TempDir dir;
    const std::string said = dir.file("stderr.txt");
    std::fflush(stderr);
    const int saved_stderr = ::dup(2);
    const int out = ::open(said.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(out, 0);
    ::dup2(out, 2);
    ::close(out);
    struct Restore {
        int fd;
        ~Restore()
        {
            std::fflush(stderr);
            ::dup2(fd, 2);
            ::close(fd);
        }
    } restore{saved_stderr};

    platform::set_offscreen(false);
    platform::WindowOptions options;
    options.width = 64;
    options.height = 48;
    options.visible = true;
    std::string error;
    auto window = platform::Window::create(options, &error);
    ASSERT_TRUE(window) << error;
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    ASSERT_EQ(SDL_GetWindowWMInfo(window->native(), &info), SDL_TRUE);
    ASSERT_EQ(info.subsystem, SDL_SYSWM_X11);
    ::Display* connection = info.info.x11.display;
    const ::Window id = info.info.x11.window;

    int ends = 0;
    const auto take_messages = [&] {
        window->wait(20);
        window->pump();
        WindowMessage message;
        while (window->next_message(message))
            ends += message.message == msg::EndSession ? 1 : 0;
    };
    for (int round = 0; round < 5; ++round)
        take_messages();
    ASSERT_EQ(ends, 0);

    // Requests that fail on the window's own connection, about a window that never was:
    // one that waits for its answer, and one whose error comes later.
    const ::Window never = id + 0x1000;
    XWindowAttributes attributes{};
    for (int round = 0; round < 3; ++round) {
        EXPECT_EQ(XGetWindowAttributes(connection, never, &attributes), 0);
        XMapWindow(connection, never);
        XSync(connection, False);
        take_messages();
    }
    EXPECT_EQ(ends, 0) << "an error about another window ended the session";
    int width = 0, height = 0;
    EXPECT_TRUE(window->system_client_size(width, height));
    EXPECT_EQ(width, 64);
    std::fflush(stderr);
    EXPECT_EQ(count_of(testsupport::read_file(said), "An X request failed"), 1) << testsupport::read_file(said);

    // Another client destroys the window.
    ::Display* other = XOpenDisplay(nullptr);
    ASSERT_NE(other, nullptr);
    XDestroyWindow(other, id);
    XSync(other, False);
    XCloseDisplay(other);
    const auto destroyed = std::chrono::steady_clock::now();
    while (ends == 0 && std::chrono::steady_clock::now() - destroyed < std::chrono::seconds(10)) {
        // As a frame does: the display asks the window's size.
        window->system_client_size(width, height);
        take_messages();
    }
    EXPECT_EQ(ends, 1) << "no end of the session within 10 s of the window's destruction";
    // Nothing waits for a window that is gone, nothing ends the program, and the end is said once.
    window->set_title("after the window");
    window->hide();
    window->show(true);
    window->restore_and_raise();
    window->system_client_size(width, height);
    for (int round = 0; round < 5; ++round)
        take_messages();
    EXPECT_EQ(ends, 1);
    window.reset();
    std::fflush(stderr);
    const std::string text = testsupport::read_file(said);
    EXPECT_EQ(count_of(text, "An X request failed"), 1) << text;
    EXPECT_EQ(count_of(text, "The game's window was destroyed by another program."), 1) << text;
}

TEST(X11WindowGone, ErrorsAreLoggedAndAGoneWindowEndsTheSession)
{
    if (::access(xvfbrun::kXvfb, X_OK) != 0)
        GTEST_SKIP() << "no Xvfb";
    xvfbrun::Process server;
    const std::string number = xvfbrun::start_xvfb(server, {"-screen", "0", "320x240x24"});
    ASSERT_FALSE(number.empty()) << "Xvfb did not start";
    xvfbrun::run_self("X11WindowGone.DISABLED_ErrorsUnderTheWindow",
                      xvfbrun::environment_on(number, {std::string(kChildVariable) + "=1"}), 120);
}

} // namespace window_x11_gone
