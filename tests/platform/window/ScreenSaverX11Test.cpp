// The X server's screen saver, read through the screen-saver extension: a virtual X
// server (Xvfb) with a known timeout, and this program run again on it, since the video
// driver of a process is chosen once.
#include "platform/window/window.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>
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

TEST(X11ScreenSaver, IsReadFromTheXServer)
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
    std::string filter = "--gtest_filter=X11ScreenSaver.DISABLED_ReadOnTheServer";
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

} // namespace window_x11_screen_saver
