// The built program in a real X window under a window manager, on a session bus that
// works, one that accepts the connection and never answers (hung or stopped), one whose
// screen-saver service never answers, one that ends mid-run, and none at all: its first frame comes as soon, a
// restored window is drawn again as soon, a signal ends it as promptly, and no bus is ever
// started on its behalf.
#include "support/RealDisplay.h"
#include "support/SessionBus.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <memory>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

namespace {

using realdisplay::Clock;
using realdisplay::GameProcess;
using realdisplay::XServer;

using sessionbus::Kind;

struct BusCase {
    const char* name;
    Kind bus;
};

void PrintTo(const BusCase& c, std::ostream* out)
{
    *out << c.name;
}

// The frames the program presented: the monotonic clock's time of each (support/PresentLog.cpp).
class PresentLog {
public:
    // The recorder, beside this test program.
    static std::string library()
    {
        char self[4096] = {};
        if (::readlink("/proc/self/exe", self, sizeof self - 1) <= 0)
            return {};
        const std::string path = self;
        return path.substr(0, path.rfind('/') + 1) + "libpresent_log.so";
    }
    // What the program needs to record them.
    std::vector<std::pair<std::string, std::string>> variables() const
    {
        // The recorder is loaded before the sanitizer's run-time, which is then told so.
        return {{"LD_PRELOAD", library()}, {"LEXORB_PRESENT_LOG", dir_.file("presents.txt")},
                {"ASAN_OPTIONS", "verify_asan_link_order=0"}};
    }
    std::vector<Clock::time_point> presents() const
    {
        std::vector<Clock::time_point> result;
        std::istringstream lines(testsupport::read_file(dir_.file("presents.txt")));
        long long microseconds = 0;
        while (lines >> microseconds)
            result.emplace_back(std::chrono::microseconds(microseconds));
        return result;
    }
    // The first present at or after the moment; false when there was none within the time.
    bool first_after(Clock::time_point moment, double seconds, Clock::time_point& out) const
    {
        return realdisplay::wait_until(seconds, [&] {
            for (const Clock::time_point at : presents())
                if (at >= moment) {
                    out = at;
                    return true;
                }
            return false;
        }, 10);
    }

private:
    testsupport::TempDir dir_;
};

double seconds_between(Clock::time_point from, Clock::time_point to)
{
    return std::chrono::duration<double>(to - from).count();
}

class SessionBusPlay : public ::testing::TestWithParam<BusCase> {};

TEST_P(SessionBusPlay, NeverHoldsUpTheGame)
{
    const BusCase& param = GetParam();
    if (const std::string why = realdisplay::cannot_run_program(true); !why.empty())
        GTEST_SKIP() << why;
    if (const std::string missing = sessionbus::BusOfKind::missing(param.bus); !missing.empty())
        GTEST_SKIP() << "not installed: " << missing;
    const sessionbus::BusOfKind bus(param.bus);
    ASSERT_TRUE(bus.error().empty()) << bus.error();
    const sessionbus::LaunchStandIn launcher;
    XServer server(true);
    ASSERT_TRUE(server.error().empty()) << server.error();
    gametest::GameSandbox sandbox(gametest::packed_game_folder());
    testsupport::write_file(sandbox.file("config/config_user.cfg.xml"),
                            "<?xml version=\"1.0\" encoding=\"windows-1251\"?>\n<root>\n"
                            "  <options full_screen=\"false\"/>\n</root>\n");

    const PresentLog frames;
    std::vector<std::pair<std::string, std::string>> variables = frames.variables();
    // The sandbox's run-time folder holds no bus.
    variables.insert(variables.end(), {{"DBUS_SESSION_BUS_ADDRESS", bus.address()}, {"PATH", launcher.path()}});
    const auto started = Clock::now();
    GameProcess game(server, sandbox, {}, variables);
    ASSERT_GT(game.pid(), 0);
    std::string window;
    // A bus that holds the program up leaves it with no window, or a black one, for good.
    ASSERT_TRUE(realdisplay::game_window_shown(server, game, window, 60));
    Clock::time_point first;
    ASSERT_TRUE(frames.first_after(started, 60, first)) << "no frame\n" << game.own_output();
    ASSERT_FALSE(game.ended()) << game.own_output();
    // The first screen at rest.
    std::this_thread::sleep_for(std::chrono::seconds(2));
    if (param.bus == Kind::EndedMidRun) {
        EXPECT_TRUE(sessionbus::record_shows(bus.daemon()->record(), "Inhibit 1", 10)) << bus.daemon()->summary();
        ASSERT_EQ(::kill(bus.daemon()->daemon_pid(), SIGTERM), 0);
    }

    // Minimised and back, twice: the window is drawn again at once, and the frames go on.
    const auto playing = Clock::now();
    double restored_worst = 0;
    for (int round = 0; round < 2; ++round) {
        server.tool({XServer::kXdotool, "windowminimize", "--sync", window});
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        const auto restoring = Clock::now();
        server.tool({XServer::kXdotool, "windowactivate", "--sync", window});
        Clock::time_point drawn;
        ASSERT_TRUE(frames.first_after(restoring, 20, drawn)) << "not drawn again after a restore\n" << game.own_output();
        restored_worst = std::max(restored_worst, seconds_between(restoring, drawn));
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
    }
    // The longest time between two frames while it was minimised and restored.
    double longest_gap = 0;
    Clock::time_point previous = playing;
    for (const Clock::time_point at : frames.presents())
        if (at >= playing) {
            longest_gap = std::max(longest_gap, seconds_between(previous, at));
            previous = at;
        }

    ASSERT_EQ(::kill(game.pid(), SIGTERM), 0);
    const auto signalled = Clock::now();
    int status = 0;
    const bool ended = realdisplay::wait_until(10, [&] { return game.ended(&status); }, 20);
    const double ended_after = realdisplay::seconds_since(signalled);
    std::printf("[ figures  ] %s: first frame %.2f s after the start; drawn again %.2f s after a restore at worst, "
                "the longest time between frames %.2f s; ended %.2f s after SIGTERM\n",
                param.name, seconds_between(started, first), restored_worst, longest_gap, ended_after);
    ASSERT_TRUE(ended) << "still running 10 s after the signal\n" << game.own_output();
    // Nothing waits for the bus: a restored window is drawn in a fraction of a second.
    EXPECT_LT(restored_worst, 1.0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status << "\n" << game.own_output();
    EXPECT_EQ(launcher.runs(), "") << "a session bus was started on the program's behalf";
    if (param.bus == Kind::Working) {
        EXPECT_TRUE(sessionbus::record_shows(bus.daemon()->record(),
                                             "Inhibit 1, UnInhibit 1, Inhibit 2, UnInhibit 2, Inhibit 3, UnInhibit 3"))
            << bus.daemon()->summary();
    }
}

INSTANTIATE_TEST_SUITE_P(RealX, SessionBusPlay,
                         ::testing::Values(BusCase{"working", Kind::Working}, BusCase{"silent_bus", Kind::Silent},
                                           BusCase{"silent_service", Kind::SilentService},
                                           BusCase{"ended_mid_run", Kind::EndedMidRun}, BusCase{"no_bus", Kind::None}),
                         [](const ::testing::TestParamInfo<BusCase>& info) { return std::string(info.param.name); });

} // namespace
