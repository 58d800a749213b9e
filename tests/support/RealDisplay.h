#pragma once
// The built program in a real X window, as a person meets it: a virtual X server of the
// test's own (Xvfb, on a display number the server picks itself, with or without the
// openbox window manager), the program run on it in a game sandbox, and the X tools
// (xdotool, xprop, ImageMagick's import) to look at it and click. Every process started
// here is ended with its object, and every wait has a time limit.
#include "support/GameHarness.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <poll.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace realdisplay {

using Clock = std::chrono::steady_clock;

inline double seconds_since(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// Polls until the condition holds or the time is up; whether it held.
inline bool wait_until(double seconds, const std::function<bool()>& condition, int poll_ms = 50)
{
    const auto end = Clock::now() + std::chrono::milliseconds(static_cast<long long>(seconds * 1000));
    for (;;) {
        if (condition())
            return true;
        if (Clock::now() >= end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(poll_ms));
    }
}

inline bool tool_available(const char* path)
{
    return ::access(path, X_OK) == 0;
}

// The environment of this process with the given variables replaced; a variable given
// twice has the later value.
inline std::vector<std::string> environment_with(const std::vector<std::pair<std::string, std::string>>& set)
{
    std::vector<std::string> result;
    for (char** entry = environ; *entry; ++entry) {
        const std::string text = *entry;
        const std::string name = text.substr(0, text.find('='));
        bool replaced = false;
        for (const auto& [key, value] : set)
            replaced = replaced || key == name;
        if (!replaced)
            result.push_back(text);
    }
    for (std::size_t i = 0; i < set.size(); ++i) {
        bool later = false;
        for (std::size_t j = i + 1; j < set.size(); ++j)
            later = later || set[j].first == set[i].first;
        if (!later)
            result.push_back(set[i].first + "=" + set[i].second);
    }
    return result;
}

// Starts a program in a process group of its own (so that it and whatever it starts can
// be ended together), its output into output_path (or /dev/null), in folder (or here).
// in_child is a step of the caller's own in the child before the program runs (the account
// it runs as, say); where it fails the child ends with 126.
inline pid_t spawn(const std::vector<std::string>& arguments, const std::vector<std::string>& environment,
                   const std::string& folder = {}, const std::string& output_path = {}, int keep_fd = -1,
                   const std::function<bool()>& in_child = {})
{
    std::vector<std::string> args = arguments;
    std::vector<std::string> env = environment;
    std::vector<char*> argv = testsupport::exec_array(args);
    std::vector<char*> envp = testsupport::exec_array(env);
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::setpgid(0, 0);
        // The signals as a session gives them, whatever this test's runner ignores or blocks.
        for (const int signal : {SIGHUP, SIGINT, SIGTERM, SIGPIPE})
            ::signal(signal, SIG_DFL);
        sigset_t none;
        sigemptyset(&none);
        ::sigprocmask(SIG_SETMASK, &none, nullptr);
        const int in = ::open("/dev/null", O_RDONLY);
        const int out = ::open(output_path.empty() ? "/dev/null" : output_path.c_str(),
                               O_WRONLY | O_CREAT | O_APPEND, 0644);
        ::dup2(in, 0);
        ::dup2(out, 1);
        ::dup2(out, 2);
        for (int fd = 3; fd < 1024; ++fd)
            if (fd != keep_fd)
                ::close(fd);
        if (in_child && !in_child())
            ::_exit(126);
        if (!folder.empty() && ::chdir(folder.c_str()) != 0)
            ::_exit(127);
        ::execve(argv[0], argv.data(), envp.data());
        ::_exit(127);
    }
    if (pid > 0)
        ::setpgid(pid, pid);
    return pid;
}

// Whether a process has ended: reaped here, gone, or a zombie whose parent has not yet
// taken it.
inline bool process_gone(pid_t pid)
{
    int status = 0;
    if (::waitpid(pid, &status, WNOHANG) == pid)
        return true;
    if (::kill(pid, 0) != 0 && errno == ESRCH)
        return true;
    const std::string stat = "/proc/" + std::to_string(pid) + "/stat";
    const int fd = ::open(stat.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return true;
    char text[512] = {};
    const ssize_t n = ::read(fd, text, sizeof text - 1);
    ::close(fd);
    const char* close = n > 0 ? std::strrchr(text, ')') : nullptr;
    return close && close[1] == ' ' && close[2] == 'Z';
}

// The processes whose parent is pid.
inline std::vector<pid_t> children_of(pid_t parent)
{
    std::vector<pid_t> result;
    const std::string folder = "/proc/" + std::to_string(parent) + "/task";
    std::error_code ec;
    for (const auto& task : std::filesystem::directory_iterator(folder, ec)) {
        const std::string text = testsupport::read_file(task.path().string() + "/children");
        std::size_t pos = 0;
        while (pos < text.size()) {
            const auto end = text.find(' ', pos);
            const std::string number = text.substr(pos, end == std::string::npos ? std::string::npos : end - pos);
            if (!number.empty())
                result.push_back(static_cast<pid_t>(std::atoi(number.c_str())));
            if (end == std::string::npos)
                break;
            pos = end + 1;
        }
    }
    return result;
}

// Ends a process group started by spawn and reaps its leader.
inline void end_group(pid_t& pid)
{
    if (pid <= 0)
        return;
    ::kill(-pid, SIGKILL);
    ::kill(pid, SIGKILL);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    pid = -1;
}

struct ToolRun {
    int status = -1; // exit code; -1 when it did not end in time or could not run
    std::string output;
};

// Runs an X tool to its end (at most timeout_s) and collects its standard output.
inline ToolRun run_tool(const std::vector<std::string>& arguments, const std::vector<std::string>& environment,
                        double timeout_s = 20)
{
    ToolRun result;
    int ends[2];
    if (::pipe(ends) != 0)
        return result;
    std::vector<std::string> args = arguments;
    std::vector<std::string> env = environment;
    std::vector<char*> argv = testsupport::exec_array(args);
    std::vector<char*> envp = testsupport::exec_array(env);
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::setpgid(0, 0);
        ::dup2(ends[1], 1);
        const int null = ::open("/dev/null", O_RDWR);
        ::dup2(null, 0);
        ::dup2(null, 2);
        for (int fd = 3; fd < 1024; ++fd)
            ::close(fd);
        ::execve(argv[0], argv.data(), envp.data());
        ::_exit(127);
    }
    ::close(ends[1]);
    if (pid < 0) {
        ::close(ends[0]);
        return result;
    }
    const auto end = Clock::now() + std::chrono::milliseconds(static_cast<long long>(timeout_s * 1000));
    char buffer[65536];
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()).count();
        if (left <= 0)
            break;
        pollfd ready{ends[0], POLLIN, 0};
        const int n = ::poll(&ready, 1, static_cast<int>(left));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        const ssize_t got = ::read(ends[0], buffer, sizeof buffer);
        if (got <= 0)
            break;
        result.output.append(buffer, static_cast<std::size_t>(got));
    }
    ::close(ends[0]);
    bool ended = wait_until(std::max(0.0, std::chrono::duration<double>(end - Clock::now()).count()),
                            [&] {
                                int status = 0;
                                const pid_t done = ::waitpid(pid, &status, WNOHANG);
                                if (done == pid)
                                    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
                                return done == pid;
                            },
                            10);
    if (!ended) {
        ::kill(-pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
        result.status = -1;
    }
    return result;
}

struct Rect {
    int x = 0, y = 0, width = 0, height = 0;
};

// Pixels as the screen shows them: 8-bit red, green, blue, rows top down.
struct Picture {
    int width = 0, height = 0;
    std::vector<std::uint8_t> rgb;
    std::uint32_t at(int x, int y) const
    {
        const std::size_t i = (static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)) * 3;
        return static_cast<std::uint32_t>(rgb[i]) << 16 | static_cast<std::uint32_t>(rgb[i + 1]) << 8 | rgb[i + 2];
    }
};

// The share of a rectangle's pixels (clipped to the picture) for which the test holds;
// 0 for an empty one.
inline double pixel_share(const Picture& picture, const Rect& area, const std::function<bool(int, int, int)>& test)
{
    long hits = 0, total = 0;
    for (int y = std::max(area.y, 0); y < std::min(area.y + area.height, picture.height); ++y)
        for (int x = std::max(area.x, 0); x < std::min(area.x + area.width, picture.width); ++x) {
            const std::uint32_t p = picture.at(x, y);
            ++total;
            hits += test(static_cast<int>(p >> 16), static_cast<int>(p >> 8 & 0xFF), static_cast<int>(p & 0xFF)) ? 1 : 0;
        }
    return total > 0 ? static_cast<double>(hits) / static_cast<double>(total) : 0.0;
}

// A number value as the program's registry file holds it: "<type> <name length> <data
// length>\n", the name, the data and a line break; type 4 is a 32-bit number.
inline std::string registry_number_record(const std::string& name, std::uint8_t value)
{
    std::string record = "4 " + std::to_string(name.size()) + " 4\n" + name;
    record += static_cast<char>(value);
    record += std::string(3, '\0');
    return record + "\n";
}

// A virtual X server of its own, with openbox when asked, and its own homes for the
// tools, so that nothing of a person's session is read or written.
class XServer {
public:
    static constexpr const char* kXvfb = "/usr/bin/Xvfb";
    static constexpr const char* kOpenbox = "/usr/bin/openbox";
    static constexpr const char* kXdotool = "/usr/bin/xdotool";
    static constexpr const char* kXprop = "/usr/bin/xprop";
    static constexpr const char* kImport = "/usr/bin/import";
    static constexpr const char* kXmessage = "/usr/bin/xmessage";

    // Empty when every tool is there, else the first one missing.
    static std::string missing_tool(bool window_manager)
    {
        for (const char* tool : {kXvfb, kXdotool, kXprop, kImport})
            if (!tool_available(tool))
                return tool;
        if (window_manager && !tool_available(kOpenbox))
            return kOpenbox;
        if (window_manager && !tool_available(kXmessage))
            return kXmessage;
        return {};
    }

    XServer(bool window_manager, int width = 1024, int height = 768)
    {
        // The server takes connections once a tool's does, which on a loaded machine
        // shared with other servers has been seen to fail: it gets a second start.
        for (int start = 0; start < 2; ++start) {
            end_server();
            error_.clear();
            if (start_server(width, height) && tool({kXprop, "-root", "-len", "0", "_NET_SUPPORTING_WM_CHECK"}).status == 0)
                break;
            if (error_.empty())
                error_ = "Xvfb on " + display_ + " takes no connection: " + testsupport::read_file(home_.file("xvfb.log"));
        }
        if (!error_.empty() || !window_manager)
            return;
        // Running once it names itself on the root window and has shown a window. Just
        // after it names itself it may take a window's map request and not act on it until
        // something else happens on the screen, and a program waiting for its window to
        // show would wait for good. On a loaded machine it may take long, or end before it
        // got there, at times unable to open a display that a tool has just opened: it gets
        // more starts, each once a tool connects again.
        const auto named = [&] {
            return run_tool({kXprop, "-root", "_NET_SUPPORTING_WM_CHECK"}, tool_environment()).output.find("window id") !=
                   std::string::npos;
        };
        for (int start = 0; start < 3 && error_.empty(); ++start) {
            end_group(wm_);
            wait_until(10, [&] { return tool({kXprop, "-root", "-len", "0", "_NET_SUPPORTING_WM_CHECK"}).status == 0; });
            wm_ = spawn({kOpenbox, "--sm-disable"}, tool_environment(), home_.path(), home_.file("openbox.log"));
            if (wait_until(45, [&] { return named() || process_gone(wm_); }, 100) && named() && shows_a_window())
                return;
        }
        error_ = "openbox did not start: " + testsupport::read_file(home_.file("openbox.log")) +
                 "\nXvfb: " + testsupport::read_file(home_.file("xvfb.log"));
    }
    // Ended as a session ends it: a server that is killed leaves its socket in /tmp.
    ~XServer() { end_server(); }
    XServer(const XServer&) = delete;
    XServer& operator=(const XServer&) = delete;

    const std::string& error() const { return error_; }
    const std::string& display() const { return display_; }

    // Ends the server as the end of a session does (SIGTERM), and the window manager with
    // it; whether the server was gone within the time.
    bool end_server(double seconds = 10)
    {
        if (server_ <= 0)
            return true;
        ::kill(server_, SIGTERM);
        const bool gone = wait_until(seconds, [&] { return process_gone(server_); }, 20);
        end_group(wm_);
        end_group(server_);
        return gone;
    }

    // The tools' environment: the display, and homes of their own.
    std::vector<std::string> tool_environment() const
    {
        return environment_with({{"DISPLAY", display_}, {"HOME", home_.path()}, {"XDG_CONFIG_HOME", home_.file("config")},
                                 {"XDG_DATA_HOME", home_.file("data")}, {"XDG_CACHE_HOME", home_.file("cache")}});
    }
    ToolRun tool(std::vector<std::string> arguments) const { return run_tool(arguments, tool_environment()); }

    // The viewable windows (mapped, and their parents too) whose name matches the pattern.
    std::vector<std::string> visible_windows(const std::string& name_pattern) const
    {
        const ToolRun run = tool({kXdotool, "search", "--onlyvisible", "--name", name_pattern});
        std::vector<std::string> ids;
        std::size_t pos = 0;
        while (pos < run.output.size()) {
            const auto end = run.output.find('\n', pos);
            const std::string line = run.output.substr(pos, end == std::string::npos ? std::string::npos : end - pos);
            if (!line.empty())
                ids.push_back(line);
            if (end == std::string::npos)
                break;
            pos = end + 1;
        }
        return ids;
    }

    // The first viewable window whose name matches the pattern, once one shows within the
    // time; empty when none did, or when give_up (when given) said so first, such as when
    // the program that was to show it ended.
    std::string wait_for_window(const std::string& name_pattern, double seconds,
                                const std::function<bool()>& give_up = nullptr, int poll_ms = 50) const
    {
        std::string found;
        wait_until(seconds, [&] {
            const std::vector<std::string> windows = visible_windows(name_pattern);
            if (!windows.empty())
                found = windows.front();
            return !found.empty() || (give_up && give_up());
        }, poll_ms);
        return found;
    }

    // A window's size, and its place as xdotool reports it (with a window manager, the
    // frame's); false when it cannot be read.
    bool geometry(const std::string& window, Rect& out) const
    {
        const ToolRun run = tool({kXdotool, "getwindowgeometry", "--shell", window});
        if (run.status != 0)
            return false;
        const auto value = [&](const std::string& key) {
            const auto at = run.output.find(key + "=");
            return at == std::string::npos ? -1 : std::atoi(run.output.c_str() + at + key.size() + 1);
        };
        out = Rect{value("X"), value("Y"), value("WIDTH"), value("HEIGHT")};
        return out.width > 0 && out.height > 0;
    }

    // The whole screen as a person sees it, written as a PNG too when png_path is given.
    bool screenshot(Picture& out, const std::string& png_path = {}) const
    {
        const std::string raw = home_.file("screen.rgb");
        if (tool({kImport, "-silent", "-window", "root", "-depth", "8", "rgb:" + raw}).status != 0)
            return false;
        const ToolRun size = tool({kXdotool, "getdisplaygeometry"});
        out.width = std::atoi(size.output.c_str());
        const auto space = size.output.find(' ');
        out.height = space == std::string::npos ? 0 : std::atoi(size.output.c_str() + space + 1);
        const std::string bytes = testsupport::read_file(raw);
        if (out.width <= 0 || out.height <= 0 ||
            bytes.size() != static_cast<std::size_t>(out.width) * static_cast<std::size_t>(out.height) * 3)
            return false;
        out.rgb.assign(bytes.begin(), bytes.end());
        if (!png_path.empty()) {
            std::filesystem::create_directories(std::filesystem::path(png_path).parent_path());
            if (tool({kImport, "-silent", "-window", "root", png_path}).status != 0)
                return false;
        }
        return true;
    }

    // A click at a point of a window's client area.
    void click(const std::string& window, int x, int y) const
    {
        tool({kXdotool, "mousemove", "--window", window, "--sync", std::to_string(x), std::to_string(y)});
        tool({kXdotool, "click", "1"});
    }
    // Keys to the window with the input focus, such as "alt+F4".
    void key(const std::string& keys) const { tool({kXdotool, "key", keys}); }

private:
    // Starts Xvfb, its output to xvfb.log; whether it gave its display number.
    bool start_server(int width, int height)
    {
        int ready[2];
        if (::pipe(ready) != 0) {
            error_ = "pipe failed";
            return false;
        }
        const std::string fd = std::to_string(ready[1]);
        const std::string screen = std::to_string(width) + "x" + std::to_string(height) + "x24";
        // Not reset when its last client leaves: a server resets then, and closes a
        // connection made in that moment. The tools come and go all the time, and they may
        // be all there is (before the program's window, or when the program waits with
        // only its box), so that the program or its box would at times not get the display.
        server_ = spawn({kXvfb, "-displayfd", fd, "-nolisten", "tcp", "-noreset", "-screen", "0", screen},
                        environment_with({}), {}, home_.file("xvfb.log"), ready[1]);
        ::close(ready[1]);
        std::string number;
        const auto end = Clock::now() + std::chrono::seconds(30);
        while (Clock::now() < end) {
            pollfd poll_fd{ready[0], POLLIN, 0};
            const int n = ::poll(&poll_fd, 1, 1000);
            if (n < 0 && errno == EINTR)
                continue;
            if (n == 0)
                continue;
            char c = 0;
            if (n < 0 || ::read(ready[0], &c, 1) != 1 || c == '\n')
                break;
            number += c;
        }
        ::close(ready[0]);
        if (number.empty()) {
            error_ = "Xvfb did not start: " + testsupport::read_file(home_.file("xvfb.log"));
            return false;
        }
        display_ = ":" + number;
        return true;
    }

    // Whether the window manager shows a probe window within the time; the root window is
    // touched meanwhile, which wakes a window manager that holds a map request.
    bool shows_a_window()
    {
        pid_t probe = spawn({kXmessage, "-timeout", "120", "probe"}, tool_environment(), home_.path());
        bool listed = false;
        wait_until(45, [&] {
            tool({kXprop, "-root", "-f", "_LEXORB_TEST_NUDGE", "32c", "-set", "_LEXORB_TEST_NUDGE", "1"});
            listed = tool({kXprop, "-root", "_NET_CLIENT_LIST"}).output.find("0x") != std::string::npos;
            return listed || process_gone(wm_);
        }, 100);
        end_group(probe);
        tool({kXprop, "-root", "-remove", "_LEXORB_TEST_NUDGE"});
        return listed;
    }

    testsupport::TempDir home_;
    std::string error_;
    std::string display_;
    pid_t server_ = -1;
    pid_t wm_ = -1;
};

// Why the built program cannot be run on a server of its own here (with a window manager
// when asked): a tool not installed, or no game folder in this build; empty when it can.
inline std::string cannot_run_program(bool window_manager)
{
    const std::string missing = XServer::missing_tool(window_manager);
    if (!missing.empty())
        return "not installed: " + missing;
    if (gametest::packed_game_folder().empty())
        return "this build assembles no game folder";
    return {};
}

// The built program on the server, in the sandbox's game folder, with the sandbox's
// homes and a run-time folder of its own (the single-instance lock of another copy then
// does not stop it), and the dummy sound driver, and the variables given in extra (such as
// a session bus of the test's own). Ends with everything it started.
class GameProcess {
public:
    GameProcess(const XServer& server, const gametest::GameSandbox& sandbox, const std::vector<std::string>& arguments,
                const std::vector<std::pair<std::string, std::string>>& extra = {})
        : output_(sandbox.game_folder() + "/../program-output.txt")
    {
        earlier_output_ = testsupport::read_file(output_).size();
        std::filesystem::create_directories(sandbox.data_home());
        std::filesystem::create_directories(sandbox.config_home());
        std::filesystem::create_directories(sandbox.runtime_dir());
        ::chmod(sandbox.runtime_dir().c_str(), 0700);
        std::vector<std::string> argv{gametest::program_path()};
        argv.insert(argv.end(), arguments.begin(), arguments.end());
        // The session bus's library keeps blocks of a connection it never frees (the game's
        // own, whose thread is left to the process's end, may be in the middle of a call);
        // the leak check of a sanitizer build would count them against the program.
        const std::string suppressions = sandbox.game_folder() + "/../leaks.supp";
        testsupport::write_file(suppressions, "leak:libdbus-1.so\n");
        std::vector<std::pair<std::string, std::string>> variables{
            {"DISPLAY", server.display()}, {"HOME", sandbox.data_home()},
            {"XDG_DATA_HOME", sandbox.data_home()}, {"XDG_CONFIG_HOME", sandbox.config_home()},
            {"XDG_RUNTIME_DIR", sandbox.runtime_dir()}, {"SDL_AUDIODRIVER", "dummy"},
            {"SDL_VIDEODRIVER", "x11"}, {"LSAN_OPTIONS", "suppressions=" + suppressions}};
        variables.insert(variables.end(), extra.begin(), extra.end());
        pid_ = spawn(argv, environment_with(variables), sandbox.game_folder(), output_);
        group_ = pid_;
    }
    ~GameProcess()
    {
        if (group_ > 0)
            ::kill(-group_, SIGKILL);
        end_group(pid_);
    }
    GameProcess(const GameProcess&) = delete;
    GameProcess& operator=(const GameProcess&) = delete;

    pid_t pid() const { return pid_; }
    std::string output() const { return testsupport::read_file(output_); }
    // What this run wrote, without the earlier runs' output in the same sandbox.
    std::string own_output() const { return output().substr(earlier_output_); }
    // Whether nothing of its process group is left (a crash reporter it started, say).
    bool group_gone() const { return group_ <= 0 || (::kill(-group_, 0) != 0 && errno == ESRCH); }
    // Whether the program has ended; its wait status goes to status.
    bool ended(int* status = nullptr)
    {
        if (ended_) {
            if (status)
                *status = status_;
            return true;
        }
        if (pid_ > 0 && ::waitpid(pid_, &status_, WNOHANG) == pid_) {
            ended_ = true;
            if (status)
                *status = status_;
            pid_ = -1;
        }
        return ended_;
    }

private:
    std::string output_;
    std::size_t earlier_output_ = 0;
    pid_t pid_ = -1;
    pid_t group_ = -1;
    bool ended_ = false;
    int status_ = 0;
};

// The system box with the caption on the screen; empty when none is shown. The box names
// itself only by its _NET_WM_NAME and has no class (the program's window, which may have
// the same name, has one): it is looked for among the visible top-level windows.
inline std::string box_on_screen(const XServer& server, const std::string& caption)
{
    const std::string ids =
        server.tool({XServer::kXdotool, "search", "--maxdepth", "1", "--onlyvisible", "--classname", ""}).output;
    std::size_t pos = 0;
    while (pos < ids.size()) {
        const std::size_t end = std::min(ids.find('\n', pos), ids.size());
        const std::string id = ids.substr(pos, end - pos);
        if (!id.empty()) {
            const std::string named = server.tool({XServer::kXprop, "-id", id, "_NET_WM_NAME", "WM_CLASS"}).output;
            if (named.find("\"" + caption + "\"") != std::string::npos && named.find("WM_CLASS(") == std::string::npos)
                return id;
        }
        pos = end + 1;
    }
    return {};
}

// Answers the box with its default button (Enter), as a person who read it does.
inline void answer_box(const XServer& server, const std::string& box)
{
    server.tool({XServer::kXdotool, "windowfocus", "--sync", box});
    server.key("Return");
}

// Whether the program's window shows within the time (its id then goes to window); a
// failure with what the program wrote when it ended first or none showed.
inline ::testing::AssertionResult game_window_shown(const XServer& server, GameProcess& game, std::string& window,
                                                    double seconds = 120)
{
    window = server.wait_for_window("^Lexorb$", seconds, [&] { return game.ended(); });
    if (game.ended())
        return ::testing::AssertionFailure() << "the program ended before its window showed\n" << game.own_output();
    if (window.empty())
        return ::testing::AssertionFailure() << "its window never showed\n" << game.own_output();
    return ::testing::AssertionSuccess();
}

} // namespace realdisplay
