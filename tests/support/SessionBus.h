#pragma once
// A session bus of the test's own (dbus-daemon with a configuration of its own, so no
// service of the machine is started on it) with a stand-in for a desktop's screen-saver
// service on it (support/ScreenSaverService.cpp, built beside the test programs), which
// records the holds that a program asks of it. Both processes end with the object.
#include "support/TestSupport.h"
#include "support/XvfbRun.h"

#include <poll.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace sessionbus {

constexpr const char* kDaemon = "/usr/bin/dbus-daemon";

// One call that the service recorded.
struct Call {
    std::string method;      // "Inhibit", "UnInhibit" or another method asked for
    unsigned cookie = 0;     // the cookie the service gave, or was given back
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
        if (call.method == "Inhibit" || call.method == "UnInhibit")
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

    ScreenSaverBus()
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
        service_.pid = xvfbrun::start(service_path().c_str(),
                                      {"screen_saver_service", address_, record()}, environment());
        if (!wait_for(20, [&] { return ::access(record().c_str(), F_OK) == 0; }))
            error_ = "the screen-saver service did not come up on the bus";
    }

    const std::string& error() const { return error_; }
    // For DBUS_SESSION_BUS_ADDRESS.
    const std::string& address() const { return address_; }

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

} // namespace sessionbus
