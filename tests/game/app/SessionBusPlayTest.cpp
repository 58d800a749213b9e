// The built program in a real X window under a window manager, on a session bus that
// works, one that accepts the connection and never answers (hung or stopped), one that
// answers the program's own connection and hangs on the next, one whose screen-saver
// service never answers, one that ends mid-run, and none at all: its first frame comes as
// soon, a restored window is drawn again as soon, a signal ends it as promptly, and no bus
// is ever started on its behalf. A screen-saver service that answers after the program has
// given up on it holds nothing once the program is minimised.
#include "support/PresentLog.h"
#include "support/RealDisplay.h"
#include "support/SessionBus.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <fstream>
#include <memory>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

namespace {

using realdisplay::Clock;
using realdisplay::GameProcess;
using realdisplay::PresentLog;
using realdisplay::XServer;
using realdisplay::seconds_between;
using realdisplay::seconds_since;

using sessionbus::Kind;

struct BusCase {
    const char* name;
    Kind bus;
};

void PrintTo(const BusCase& c, std::ostream* out)
{
    *out << c.name;
}

// The seconds a process's main thread has spent on a processor and waiting for one, as the
// kernel counts them; false where they cannot be read.
struct ThreadTimes {
    double running = 0;
    double waiting = 0;
};
bool main_thread_times(pid_t process, ThreadTimes& out)
{
    const std::string id = std::to_string(process);
    std::ifstream file("/proc/" + id + "/task/" + id + "/schedstat");
    long long running = 0, waiting = 0;
    if (!(file >> running >> waiting))
        return false;
    out = {static_cast<double>(running) / 1e9, static_cast<double>(waiting) / 1e9};
    return true;
}

// The game in a window, which the window manager minimises and restores.
void play_in_a_window(const gametest::GameSandbox& sandbox)
{
    testsupport::write_file(sandbox.file("config/config_user.cfg.xml"),
                            "<?xml version=\"1.0\" encoding=\"windows-1251\"?>\n<root>\n"
                            "  <options full_screen=\"false\"/>\n</root>\n");
}

class SessionBusPlay : public ::testing::TestWithParam<BusCase> {};

TEST_P(SessionBusPlay, NeverHoldsUpTheGame)
{
    const BusCase& param = GetParam();
    if (const std::string why = realdisplay::cannot_run_program(true); !why.empty())
        GTEST_SKIP() << why;
    if (const std::string missing = sessionbus::BusOfKind::missing(param.bus); !missing.empty())
        GTEST_SKIP() << "not installed: " << missing;
    if (ThreadTimes own; !main_thread_times(::getpid(), own))
        GTEST_SKIP() << "the kernel keeps no times of a thread's running and waiting to run (schedstat)";
    const sessionbus::BusOfKind bus(param.bus);
    ASSERT_TRUE(bus.error().empty()) << bus.error();
    const sessionbus::LaunchStandIn launcher;
    XServer server(true);
    ASSERT_TRUE(server.error().empty()) << server.error();
    gametest::GameSandbox sandbox(gametest::packed_game_folder());
    play_in_a_window(sandbox);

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
    // How soon by the clock depends on how busy the machine is: the window manager and the
    // X server restore the window first, and then the program waits its turn for a
    // processor. The time its main thread spends asleep, from the window's return until its
    // next frame, does not: that is where a wait for the bus would show.
    const auto playing = Clock::now();
    double restored_worst = 0;
    double asleep_worst = 0;
    for (int round = 0; round < 2; ++round) {
        server.tool({XServer::kXdotool, "windowminimize", "--sync", window});
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        const auto restoring = Clock::now();
        server.tool({XServer::kXdotool, "windowactivate", "--sync", window});
        ThreadTimes back_times;
        ASSERT_TRUE(main_thread_times(game.pid(), back_times)) << game.own_output();
        const auto back = Clock::now();
        Clock::time_point drawn;
        ASSERT_TRUE(frames.first_after(restoring, 20, drawn)) << "not drawn again after a restore\n" << game.own_output();
        Clock::time_point next;
        ASSERT_TRUE(frames.first_after(back, 20, next)) << "no frame after the window was back\n" << game.own_output();
        ThreadTimes next_times;
        ASSERT_TRUE(main_thread_times(game.pid(), next_times)) << game.own_output();
        const double asleep = seconds_since(back) - (next_times.running - back_times.running) -
                              (next_times.waiting - back_times.waiting);
        restored_worst = std::max(restored_worst, seconds_between(restoring, drawn));
        asleep_worst = std::max(asleep_worst, asleep);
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
                "its main thread asleep %.2f s from the window's return to its next frame; the longest time between frames "
                "%.2f s; ended %.2f s after SIGTERM\n",
                param.name, seconds_between(started, first), restored_worst, asleep_worst, longest_gap, ended_after);
    ASSERT_TRUE(ended) << "still running 10 s after the signal\n" << game.own_output();
    // Nothing waits for the bus: the main thread sleeps a fraction of a second at most before
    // it draws the restored window. A wait for an answer would sleep as long as the program's
    // shortest limit for the bus at least (2 s for a screen-saver hold).
    EXPECT_LT(asleep_worst, 1.0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status << "\n" << game.own_output();
    EXPECT_EQ(launcher.runs(), "") << "a session bus was started on the program's behalf";
    if (param.bus == Kind::Working || param.bus == Kind::OnlyTheFirst) {
        EXPECT_TRUE(sessionbus::record_shows(bus.daemon()->record(),
                                             "Inhibit 1, UnInhibit 1, Inhibit 2, UnInhibit 2, Inhibit 3, UnInhibit 3"))
            << bus.daemon()->summary();
    }
    // The program's own connection is the only one: nothing of the video connects.
    if (bus.silent()) {
        EXPECT_EQ(bus.silent()->connections(), 1);
    }
}

INSTANTIATE_TEST_SUITE_P(RealX, SessionBusPlay,
                         ::testing::Values(BusCase{"working", Kind::Working}, BusCase{"silent_bus", Kind::Silent},
                                           BusCase{"only_the_first_connection_answered", Kind::OnlyTheFirst},
                                           BusCase{"silent_service", Kind::SilentService},
                                           BusCase{"ended_mid_run", Kind::EndedMidRun}, BusCase{"no_bus", Kind::None}),
                         [](const ::testing::TestParamInfo<BusCase>& info) { return std::string(info.param.name); });

// Whether the service has recorded the call, with its cookie, within the time.
bool recorded(const sessionbus::ScreenSaverBus& service, const std::string& method, unsigned cookie, double seconds)
{
    return sessionbus::wait_for(seconds, [&] {
        for (const sessionbus::Call& call : service.calls())
            if (call.method == method && call.cookie == cookie)
                return true;
        return false;
    });
}

// The screen-saver service answers each hold 2.5 s after it is asked, after the program
// has given up on it (2 s): the hold it grants is the program's all the same. Minimised and
// restored five times, by turns before the answer came and after it, the program gives
// every such hold back once it no longer wants it, and sits minimised holding none.
TEST(LateScreenSaverService, HoldsNothingWhileTheGameIsMinimised)
{
    if (const std::string why = realdisplay::cannot_run_program(true); !why.empty())
        GTEST_SKIP() << why;
    if (const std::string missing = sessionbus::BusOfKind::missing(Kind::LateService); !missing.empty())
        GTEST_SKIP() << "not installed: " << missing;
    const sessionbus::BusOfKind bus(Kind::LateService);
    ASSERT_TRUE(bus.error().empty()) << bus.error();
    const sessionbus::ScreenSaverBus& service = *bus.daemon();
    XServer server(true);
    ASSERT_TRUE(server.error().empty()) << server.error();
    gametest::GameSandbox sandbox(gametest::packed_game_folder());
    play_in_a_window(sandbox);
    GameProcess game(server, sandbox, {}, {{"DBUS_SESSION_BUS_ADDRESS", bus.address()}});
    ASSERT_GT(game.pid(), 0);
    std::string window;
    ASSERT_TRUE(realdisplay::game_window_shown(server, game, window));

    // In front: the program asks for the hold.
    ASSERT_TRUE(recorded(service, "Inhibit", 1, 60)) << service.summary() << "\n" << game.own_output();
    constexpr unsigned kRounds = 5;
    for (unsigned round = 1; round <= kRounds; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        // Every other round the answer comes while the program is still in front.
        if (round % 2 == 0) {
            ASSERT_TRUE(recorded(service, "Answered", round, 20)) << service.summary();
        }
        server.tool({XServer::kXdotool, "windowminimize", "--sync", window});
        ASSERT_TRUE(recorded(service, "Answered", round, 20)) << service.summary();
        if (round == kRounds)
            break;
        server.tool({XServer::kXdotool, "windowactivate", "--sync", window});
        ASSERT_TRUE(recorded(service, "Inhibit", round + 1, 20)) << service.summary();
    }
    // Minimised, with every answer in: each hold granted is given back.
    const bool none_kept = sessionbus::wait_for(10, [&] { return sessionbus::kept_holds(service.calls()).empty(); });
    std::printf("[ figures  ] holds the service keeps while the program sits minimised after %u rounds: %zu (%s)\n",
                kRounds, sessionbus::kept_holds(service.calls()).size(), service.summary().c_str());
    EXPECT_TRUE(none_kept) << service.summary();
    ASSERT_FALSE(game.ended()) << game.own_output();

    ASSERT_EQ(::kill(game.pid(), SIGTERM), 0);
    int status = 0;
    ASSERT_TRUE(realdisplay::wait_until(30, [&] { return game.ended(&status); }, 20)) << game.own_output();
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status << "\n" << game.own_output();
}

} // namespace
