// The X server going away under a window (the session ends, the server dies): the program
// is not ended from inside the library call that found out; the window says so once, as
// the end of the session, and calls on the lost connection return. A virtual X server of
// the test's own, and this program run again on it, which ends the server itself.
#include "platform/window/window.h"
#include "support/TestSupport.h"
#include "support/XvfbRun.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>

namespace window_x11_connection_loss {

using namespace platform;

constexpr const char* kServerVariable = "LEXORB_X11_SERVER_PID";

// Runs on the X server that the parent started, and ends it.
TEST(X11ConnectionLoss, DISABLED_ServerEndsUnderTheWindow)
{
    const char* server = std::getenv(kServerVariable);
    if (!server)
        GTEST_SKIP() << "run by X11ConnectionLoss.EndsTheSessionOnceAndCallsReturn only";
    set_offscreen(false);
    WindowOptions options;
    options.width = 64;
    options.height = 48;
    options.visible = true;
    std::string error;
    auto window = Window::create(options, &error);
    ASSERT_TRUE(window) << error;
    // Taking messages as the main loop does: a wait for news, then what it brought.
    int ends = 0;
    const auto take_messages = [&] {
        window->wait(50);
        window->pump();
        WindowMessage message;
        while (window->next_message(message))
            ends += message.message == msg::EndSession ? 1 : 0;
    };
    for (int round = 0; round < 5; ++round)
        take_messages();
    ASSERT_EQ(ends, 0);

    ASSERT_EQ(::kill(static_cast<pid_t>(std::atol(server)), SIGTERM), 0);
    const auto killed = std::chrono::steady_clock::now();
    while (ends == 0 && std::chrono::steady_clock::now() - killed < std::chrono::seconds(10))
        take_messages();
    EXPECT_EQ(ends, 1) << "no end of the session within 10 s of the server's end";
    // The lost connection answers nothing, and ends nothing; the end is said once.
    int width = 0, height = 0;
    window->system_client_size(width, height);
    window->set_title("after the server");
    for (int round = 0; round < 5; ++round)
        take_messages();
    EXPECT_EQ(ends, 1);
    window.reset();
}

TEST(X11ConnectionLoss, EndsTheSessionOnceAndCallsReturn)
{
    if (::access(xvfbrun::kXvfb, X_OK) != 0)
        GTEST_SKIP() << "no Xvfb";
    xvfbrun::Process server;
    const std::string number = xvfbrun::start_xvfb(server, {"-screen", "0", "320x240x24"});
    ASSERT_FALSE(number.empty()) << "Xvfb did not start";
    xvfbrun::run_self("X11ConnectionLoss.DISABLED_ServerEndsUnderTheWindow",
                      xvfbrun::environment_on(number, {std::string(kServerVariable) + "=" + std::to_string(server.pid)}));
}

} // namespace window_x11_connection_loss
