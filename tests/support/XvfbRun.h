#pragma once
// For platform tests that need a real X server: a virtual one (Xvfb) of the test's own, on
// a display number the server picks itself, and this test program run again on it (the
// video driver of a process is chosen once). Needs nothing of the game; the game's
// real-window tests use RealDisplay.h.
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <utility>
#include <vector>

extern char** environ;

namespace xvfbrun {

constexpr const char* kXvfb = "/usr/bin/Xvfb";

// Ends a process however the test ends.
struct Process {
    pid_t pid = -1;
    Process() = default;
    Process(const Process&) = delete;
    Process& operator=(const Process&) = delete;
    ~Process()
    {
        if (pid > 0) {
            ::kill(pid, SIGTERM);
            ::waitpid(pid, nullptr, 0);
        }
    }
};

// The child's side of a start: no input or output, then the program (descriptors stay open).
inline void exec_quietly(const char* path, std::vector<std::string> args, std::vector<std::string> env)
{
    const int null = ::open("/dev/null", O_RDWR);
    ::dup2(null, 0);
    ::dup2(null, 1);
    ::dup2(null, 2);
    std::vector<char*> argv = testsupport::exec_array(args);
    std::vector<char*> envp = testsupport::exec_array(env);
    ::execve(path, argv.data(), envp.data());
    ::_exit(127);
}

// Starts a program with no input or output of its own.
inline pid_t start(const char* path, std::vector<std::string> args, std::vector<std::string> env)
{
    const pid_t pid = ::fork();
    if (pid == 0)
        exec_quietly(path, std::move(args), std::move(env));
    return pid;
}

// Starts Xvfb with the given options (screen size, screen-saver timeout, ...) and gives its
// display number, or "" when it did not come up within 20 s.
inline std::string start_xvfb(Process& server, const std::vector<std::string>& options)
{
    int ready[2];
    if (::pipe(ready) != 0)
        return {};
    std::vector<std::string> args{"Xvfb", "-displayfd", std::to_string(ready[1]), "-nolisten", "tcp"};
    args.insert(args.end(), options.begin(), options.end());
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e)
        env.emplace_back(*e);
    server.pid = ::fork();
    if (server.pid == 0) {
        ::close(ready[0]);
        exec_quietly(kXvfb, std::move(args), std::move(env));
    }
    ::close(ready[1]);
    // The server writes its display number once it takes connections.
    std::string number;
    pollfd wait{ready[0], POLLIN, 0};
    while (::poll(&wait, 1, 20000) > 0) {
        char ch = 0;
        if (::read(ready[0], &ch, 1) != 1 || ch == '\n')
            break;
        number += ch;
    }
    ::close(ready[0]);
    return number;
}

// This process's environment for a program on display `number`: no other display, SDL's
// X11 driver, no leak check (the X libraries keep what they cache), and the given
// variables added.
inline std::vector<std::string> environment_on(const std::string& number, const std::vector<std::string>& extra,
                                               const std::vector<std::string>& drop = {})
{
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
        const std::string entry = *e;
        const std::string name = entry.substr(0, entry.find('='));
        bool dropped = name == "DISPLAY" || name == "WAYLAND_DISPLAY" || name == "SDL_VIDEODRIVER" ||
                       name == "ASAN_OPTIONS";
        for (const std::string& d : drop)
            dropped = dropped || name == d;
        if (!dropped)
            env.push_back(entry);
    }
    env.push_back("DISPLAY=:" + number);
    env.push_back("SDL_VIDEODRIVER=x11");
    env.push_back("ASAN_OPTIONS=detect_leaks=0");
    env.insert(env.end(), extra.begin(), extra.end());
    return env;
}

// Runs the named (disabled) test of this program with the environment; expects it to
// pass within the time (it is ended then, so that a run that hangs fails with its output
// instead of holding the test run), with the child's output in the failure. Gives the
// moment it was seen to end.
inline std::chrono::steady_clock::time_point run_self(const std::string& test_name, std::vector<std::string> env,
                                                      double seconds = 300)
{
    char self[4096] = {};
    if (::readlink("/proc/self/exe", self, sizeof self - 1) <= 0) {
        ADD_FAILURE() << "this program cannot be found";
        return {};
    }
    std::string filter = "--gtest_filter=" + test_name;
    std::string disabled = "--gtest_also_run_disabled_tests";
    char* argv[] = {self, filter.data(), disabled.data(), nullptr};
    std::vector<char*> envp = testsupport::exec_array(env);
    testsupport::TempDir dir;
    const std::string out_name = dir.file("output.txt");
    const int out = ::open(out_name.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (out < 0) {
        ADD_FAILURE() << "no output file";
        return {};
    }
    const pid_t child = ::fork();
    if (child == 0) {
        ::dup2(out, 1);
        ::dup2(out, 2);
        ::execve(self, argv, envp.data());
        ::_exit(127);
    }
    const auto started = std::chrono::steady_clock::now();
    int status = 0;
    bool in_time = true;
    if (seconds <= 0) {
        ::waitpid(child, &status, 0);
    } else {
        while (::waitpid(child, &status, WNOHANG) != child) {
            if (std::chrono::steady_clock::now() - started > std::chrono::duration<double>(seconds)) {
                ::kill(child, SIGKILL);
                ::waitpid(child, &status, 0);
                in_time = false;
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }
    const auto ended = std::chrono::steady_clock::now();
    ::close(out);
    const std::string output = testsupport::read_file(out_name);
    EXPECT_TRUE(in_time) << test_name << " still ran after " << seconds << " s\n" << output;
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << output;
    EXPECT_NE(output.find("[  PASSED  ] 1 test"), std::string::npos) << output;
    return ended;
}

} // namespace xvfbrun
