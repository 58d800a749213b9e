#pragma once
// A session bus of the test's own (dbus-daemon with a configuration of its own, so no
// service of the machine is started on it) with a stand-in for a desktop's screen-saver
// service on it (support/ScreenSaverService.cpp, built beside the test programs), which
// records the holds that a program asks of it. Both processes end with the object. And the
// buses that go wrong: one that accepts connections and never answers (a hung or stopped
// bus), one that answers the first connection and holds every later one, and a stand-in
// for the program that starts a bus on a program's behalf.
#include "support/TestSupport.h"
#include "support/XvfbRun.h"

#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace sessionbus {

constexpr const char* kDaemon = "/usr/bin/dbus-daemon";

// One call that the service recorded.
struct Call {
    std::string method;      // "Inhibit", "UnInhibit", "Answered" or another method asked for
    unsigned cookie = 0;     // the cookie the service gave (or sent late), or was given back
    std::string sender;      // the caller's unique name on the bus
    std::string application; // Inhibit's application name
};

// The calls in a service's record file, in order.
inline std::vector<Call> read_calls(const std::string& record)
{
    std::vector<Call> result;
    std::istringstream lines(testsupport::read_file(record));
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream words(line);
        Call call;
        words >> call.method;
        if (call.method == "Inhibit" || call.method == "UnInhibit" || call.method == "Answered")
            words >> call.cookie;
        words >> call.sender;
        std::getline(words >> std::ws, call.application);
        result.push_back(call);
    }
    return result;
}

// The calls as "Inhibit 1, UnInhibit 1, ...", for comparisons and messages; "(none)"
// when there were none.
inline std::string summary(const std::vector<Call>& calls)
{
    std::string text;
    for (const Call& call : calls)
        text += (text.empty() ? "" : ", ") + call.method + (call.cookie ? " " + std::to_string(call.cookie) : "");
    return text.empty() ? "(none)" : text;
}

// Polls until the condition holds or the time is up; whether it held.
inline bool wait_for(double seconds, const std::function<bool()>& condition)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(static_cast<long long>(seconds * 1000));
    for (;;) {
        if (condition())
            return true;
        if (std::chrono::steady_clock::now() >= end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

// Waits until the record's summary is the expected one; whether it became so within the time.
inline bool record_shows(const std::string& record, const std::string& expected, double seconds = 5)
{
    return wait_for(seconds, [&] { return summary(read_calls(record)) == expected; });
}

// How the screen-saver service answers Inhibit: at once, never (a hung service), or 2.5 s
// late, after a caller that waits 2 s has given up (it records "Answered <cookie>" as the
// answer goes).
enum class Service { Answering, Silent, Late };

// The holds the service still keeps: the cookies it gave that were not given back.
inline std::vector<unsigned> kept_holds(const std::vector<Call>& calls)
{
    std::vector<unsigned> kept;
    for (const Call& call : calls) {
        if (call.method == "Inhibit")
            kept.push_back(call.cookie);
        else if (call.method == "UnInhibit")
            kept.erase(std::remove(kept.begin(), kept.end(), call.cookie), kept.end());
    }
    return kept;
}

class ScreenSaverBus {
public:
    // Empty when the daemon and the service are there, else what is missing.
    static std::string missing()
    {
        if (::access(kDaemon, X_OK) != 0)
            return kDaemon;
        if (::access(service_path().c_str(), X_OK) != 0)
            return service_path();
        return {};
    }

    explicit ScreenSaverBus(Service service = Service::Answering)
    {
        testsupport::write_file(
            dir_.file("bus.conf"),
            "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
            " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
            "<busconfig>\n  <type>session</type>\n  <listen>unix:path=" +
                dir_.file("bus") +
                "</listen>\n  <auth>EXTERNAL</auth>\n"
                "  <policy context=\"default\">\n    <allow send_destination=\"*\" eavesdrop=\"true\"/>\n"
                "    <allow eavesdrop=\"true\"/>\n    <allow own=\"*\"/>\n  </policy>\n</busconfig>\n");
        // The daemon writes its address once it takes connections.
        int ready[2];
        if (::pipe(ready) != 0) {
            error_ = "pipe failed";
            return;
        }
        daemon_.pid = xvfbrun::start(kDaemon,
                                     {"dbus-daemon", "--nofork", "--config-file=" + dir_.file("bus.conf"),
                                      "--print-address=" + std::to_string(ready[1])},
                                     environment());
        ::close(ready[1]);
        std::string printed;
        pollfd wait{ready[0], POLLIN, 0};
        while (::poll(&wait, 1, 20000) > 0) {
            char ch = 0;
            if (::read(ready[0], &ch, 1) != 1 || ch == '\n')
                break;
            printed += ch;
        }
        ::close(ready[0]);
        if (printed.empty()) {
            error_ = "dbus-daemon did not start";
            return;
        }
        address_ = "unix:path=" + dir_.file("bus");
        std::vector<std::string> arguments{"screen_saver_service", address_, record()};
        if (service != Service::Answering)
            arguments.push_back(service == Service::Silent ? "silent" : "late");
        service_.pid = xvfbrun::start(service_path().c_str(), arguments, environment());
        if (!wait_for(20, [&] { return ::access(record().c_str(), F_OK) == 0; }))
            error_ = "the screen-saver service did not come up on the bus";
    }

    const std::string& error() const { return error_; }
    // For DBUS_SESSION_BUS_ADDRESS.
    const std::string& address() const { return address_; }
    // The bus's process, for a program that ends the bus mid-run.
    pid_t daemon_pid() const { return daemon_.pid; }
    // The bus's socket, for a bus that passes connections on to it.
    std::string socket() const { return dir_.file("bus"); }

    // The file the service records in (read_calls reads it).
    std::string record() const { return dir_.file("calls.txt"); }
    std::vector<Call> calls() const { return read_calls(record()); }
    std::string summary() const { return sessionbus::summary(calls()); }

    // The service's program: beside this test program.
    static std::string service_path()
    {
        char self[4096] = {};
        if (::readlink("/proc/self/exe", self, sizeof self - 1) <= 0)
            return {};
        std::string path = self;
        return path.substr(0, path.rfind('/') + 1) + "screen_saver_service";
    }

private:
    static std::vector<std::string> environment()
    {
        std::vector<std::string> env;
        for (char** e = environ; *e; ++e)
            env.emplace_back(*e);
        return env;
    }

    testsupport::TempDir dir_;
    std::string error_;
    std::string address_;
    // Ended in reverse order: the service first, then its bus.
    xvfbrun::Process daemon_;
    xvfbrun::Process service_;
};

// A bus that accepts every connection and never reads or writes a byte of it, as a hung
// or stopped bus does: a listening socket of the test's own, served by a thread of its own.
// Given the socket of a real bus, it passes the first connection on to that bus, byte for
// byte both ways, and holds only the later ones: a bus that answers one program's
// connection and hangs on the next.
class SilentBus {
public:
    explicit SilentBus(const std::string& first_to = {}) : first_to_(first_to)
    {
        listener_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un where{};
        where.sun_family = AF_UNIX;
        std::strncpy(where.sun_path, path().c_str(), sizeof where.sun_path - 1);
        if (listener_ < 0 || ::bind(listener_, reinterpret_cast<sockaddr*>(&where), sizeof where) != 0 ||
            ::listen(listener_, 16) != 0 || ::pipe(stop_) != 0) {
            error_ = std::string("cannot listen: ") + std::strerror(errno);
            return;
        }
        server_ = std::thread([this] { serve(); });
    }
    ~SilentBus()
    {
        if (server_.joinable()) {
            const char stop = 1;
            if (::write(stop_[1], &stop, 1) != 1)
                std::abort();
            server_.join();
        }
        for (const int fd : accepted_)
            ::close(fd);
        for (const int fd : {listener_, stop_[0], stop_[1], passed_[0], passed_[1]})
            if (fd >= 0)
                ::close(fd);
    }
    SilentBus(const SilentBus&) = delete;
    SilentBus& operator=(const SilentBus&) = delete;

    const std::string& error() const { return error_; }
    std::string address() const { return "unix:path=" + path(); }
    // The socket is "bus" in this folder, where a user's run-time folder holds the user's bus.
    const std::string& folder() const { return dir_.path(); }
    // The connections accepted so far, the one passed on included.
    int connections() const { return connections_; }

private:
    std::string path() const { return dir_.file("bus"); }

    // The first connection and its own to the real bus, when there is one to pass it to.
    int connect_onwards() const
    {
        const int onwards = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un where{};
        where.sun_family = AF_UNIX;
        std::strncpy(where.sun_path, first_to_.c_str(), sizeof where.sun_path - 1);
        if (onwards >= 0 && ::connect(onwards, reinterpret_cast<sockaddr*>(&where), sizeof where) == 0)
            return onwards;
        if (onwards >= 0)
            ::close(onwards);
        return -1;
    }

    // Moves what one end has to the other; false once either end is closed.
    static bool pass(int from, int to)
    {
        char buffer[65536];
        const ssize_t got = ::read(from, buffer, sizeof buffer);
        if (got <= 0)
            return got < 0 && errno == EINTR;
        for (ssize_t sent = 0; sent < got;) {
            const ssize_t n = ::write(to, buffer + sent, static_cast<std::size_t>(got - sent));
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                return false;
            sent += n;
        }
        return true;
    }

    void serve()
    {
        for (;;) {
            // A slot of -1 is passed over.
            pollfd wait[4] = {{listener_, POLLIN, 0}, {stop_[0], POLLIN, 0}, {passed_[0], POLLIN, 0},
                              {passed_[1], POLLIN, 0}};
            if (::poll(wait, 4, -1) < 0) {
                if (errno == EINTR)
                    continue;
                return;
            }
            if (wait[1].revents)
                return;
            if ((wait[2].revents && !pass(passed_[0], passed_[1])) || (wait[3].revents && !pass(passed_[1], passed_[0]))) {
                ::close(passed_[0]);
                ::close(passed_[1]);
                passed_[0] = passed_[1] = -1;
            }
            if (wait[0].revents) {
                const int accepted = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
                if (accepted < 0)
                    continue;
                if (++connections_ == 1 && !first_to_.empty()) {
                    passed_[0] = accepted;
                    passed_[1] = connect_onwards();
                    if (passed_[1] < 0) {
                        ::close(passed_[0]);
                        passed_[0] = -1;
                    }
                } else {
                    accepted_.push_back(accepted);
                }
            }
        }
    }

    testsupport::TempDir dir_;
    const std::string first_to_;
    std::string error_;
    int listener_ = -1;
    int stop_[2] = {-1, -1};
    std::thread server_;
    std::atomic<int> connections_{0};
    // Only the server's thread touches these until it ends.
    std::vector<int> accepted_;
    int passed_[2] = {-1, -1}; // the first connection, and its own to the real bus
};

// The buses a program meets: a working one with a working screen-saver service, one that
// never answers (named by the address, or found as the run-time folder's "bus"), a working
// one whose service never answers, or answers late, a working one the test ends mid-run
// (daemon_pid), a working one that answers only the first connection, and none.
enum class Kind { Working, Silent, SilentInRuntimeFolder, SilentService, LateService, EndedMidRun, OnlyTheFirst, None };

// The bus of a kind, started with the object.
class BusOfKind {
public:
    // Empty when what the kind needs is installed, else what is missing.
    static std::string missing(Kind kind) { return has_daemon(kind) ? ScreenSaverBus::missing() : std::string(); }

    explicit BusOfKind(Kind kind)
    {
        if (has_daemon(kind)) {
            daemon_ = std::make_unique<ScreenSaverBus>(kind == Kind::SilentService ? Service::Silent
                                                       : kind == Kind::LateService ? Service::Late
                                                                                   : Service::Answering);
            error_ = daemon_->error();
            address_ = daemon_->address();
            if (kind == Kind::OnlyTheFirst && error_.empty()) {
                silent_ = std::make_unique<SilentBus>(daemon_->socket());
                error_ = silent_->error();
                address_ = silent_->address();
            }
        } else if (kind == Kind::Silent || kind == Kind::SilentInRuntimeFolder) {
            silent_ = std::make_unique<SilentBus>();
            error_ = silent_->error();
            if (kind == Kind::Silent)
                address_ = silent_->address();
            else
                runtime_folder_ = silent_->folder();
        }
    }

    const std::string& error() const { return error_; }
    // For DBUS_SESSION_BUS_ADDRESS; empty for none.
    const std::string& address() const { return address_; }
    // For XDG_RUNTIME_DIR; empty where the kind has no bus there.
    const std::string& runtime_folder() const { return runtime_folder_; }
    // The daemon with its screen-saver service; null for the kinds without one.
    ScreenSaverBus* daemon() const { return daemon_.get(); }
    // The bus that holds connections; null for the kinds without one.
    SilentBus* silent() const { return silent_.get(); }

private:
    static bool has_daemon(Kind kind)
    {
        return kind == Kind::Working || kind == Kind::SilentService || kind == Kind::LateService ||
               kind == Kind::EndedMidRun || kind == Kind::OnlyTheFirst;
    }

    std::string error_;
    std::string address_;
    std::string runtime_folder_;
    std::unique_ptr<ScreenSaverBus> daemon_;
    std::unique_ptr<SilentBus> silent_;
};

// A stand-in for the program that the bus library runs to start a session bus where no
// address is set ("dbus-launch", looked for on the PATH): it records each run and fails.
class LaunchStandIn {
public:
    LaunchStandIn()
    {
        testsupport::write_file(dir_.file("dbus-launch"), "#!/bin/sh\necho \"$@\" >> '" + record() + "'\nexit 1\n");
        ::chmod(dir_.file("dbus-launch").c_str(), 0755);
    }
    // The PATH with the stand-in's folder first, and as "PATH=...".
    std::string path() const
    {
        const char* path = std::getenv("PATH");
        return dir_.path() + ":" + (path ? path : "/usr/bin:/bin");
    }
    std::string path_variable() const { return "PATH=" + path(); }
    // What it was run with, a line per run; empty when it never ran.
    std::string runs() const { return testsupport::read_file(record()); }

private:
    std::string record() const { return dir_.file("runs.txt"); }

    testsupport::TempDir dir_;
};

} // namespace sessionbus
