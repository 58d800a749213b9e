// The session bus never holds up the window: on a virtual X server, this program run
// again makes a window, holds the screen saver in front, is minimised and restored and
// ends, on a working bus, on one that accepts the connection and never answers, on one
// that answers the program's own connection and hangs on the next, with a screen-saver
// service that never answers, with a bus ended mid-run, and with no bus at all (where no
// bus may be started on its behalf); and on an X server without the screen-saver
// extension, where only the program's own connection asks the bus. The time each step
// takes the caller is measured by the program, and how long it takes to end after its
// window went.
#include "platform/window/window.h"
#include "support/SessionBus.h"
#include "support/TestSupport.h"
#include "support/XvfbRun.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <ostream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace window_session_bus {

using namespace platform;
using Clock = std::chrono::steady_clock;

constexpr const char* kChildVariable = "LEXORB_SESSION_BUS_CHILD";
// Where the program run again writes its figures: "<name> <milliseconds>" a line each.
constexpr const char* kFiguresVariable = "LEXORB_SESSION_BUS_FIGURES";
// The bus the program run again ends once it holds the screen saver.
constexpr const char* kEndBusVariable = "LEXORB_SESSION_BUS_END";

double ms_since(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// The figures a run wrote; the moment it let its window go under "leaving", as the
// monotonic clock's milliseconds.
std::map<std::string, double> read_figures(const std::string& file)
{
    std::map<std::string, double> figures;
    std::istringstream lines(testsupport::read_file(file));
    std::string name;
    double value = 0;
    while (lines >> name >> value)
        figures[name] = value;
    return figures;
}

// Runs on the parent's X server and bus: makes a window, holds the screen saver in front,
// is minimised and restored three times (a player's pace: the window is pumped between),
// lets the window go, and writes how long each of its own calls took.
TEST(SessionBusX11, DISABLED_PlayedOnTheBus)
{
    if (!std::getenv(kChildVariable) || !std::getenv(kFiguresVariable))
        GTEST_SKIP() << "run by SessionBusX11.NeverHoldsUpTheWindow only";
    std::FILE* figures = std::fopen(std::getenv(kFiguresVariable), "w");
    ASSERT_TRUE(figures);
    const auto figure = [&](const char* name, double ms) {
        std::fprintf(figures, "%s %.1f\n", name, ms);
        std::fflush(figures);
    };
    set_offscreen(false);
    WindowOptions options;
    options.width = 64;
    options.height = 48;
    options.title = "Session bus test";
    std::string error;
    const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    const std::string address_before = address ? address : "(not set)";
    auto started = Clock::now();
    auto window = Window::create(options, &error);
    figure("create", ms_since(started));
    ASSERT_TRUE(window) << error;
    // The programs the game starts later see the bus it was given.
    address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    EXPECT_EQ(address ? address : "(not set)", address_before);
    const auto play = [&](InputEvent::Kind kind) {
        InputEvent e;
        e.kind = kind;
        const auto at = Clock::now();
        window->inject(e);
        const double took = ms_since(at);
        // What the window has to say in the meantime, as the main loop takes it.
        for (int i = 0; i < 15; ++i) {
            window->pump();
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return took;
    };
    window->show(true);
    figure("front", play(InputEvent::Kind::FocusGained));
    ASSERT_TRUE(window->holds_screen_saver());
    if (const char* bus = std::getenv(kEndBusVariable)) {
        ::kill(static_cast<pid_t>(std::atoi(bus)), SIGTERM);
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
    }
    double minimise = 0, restore = 0;
    for (int round = 0; round < 3; ++round) {
        minimise = std::max(minimise, play(InputEvent::Kind::Minimized));
        EXPECT_FALSE(window->holds_screen_saver());
        restore = std::max(restore, play(InputEvent::Kind::Restored));
        EXPECT_TRUE(window->holds_screen_saver());
    }
    figure("minimise", minimise);
    figure("restore", restore);
    figure("leaving", std::chrono::duration<double, std::milli>(Clock::now().time_since_epoch()).count());
    started = Clock::now();
    window.reset();
    figure("close", ms_since(started));
    std::fclose(figures);
}

using sessionbus::Kind;

struct BusCase {
    const char* name;
    Kind bus;
    // Whether the X server has the screen-saver extension; without it, SDL would hold
    // the screen saver through the session bus.
    bool saver_extension = true;
};

void PrintTo(const BusCase& c, std::ostream* out)
{
    *out << c.name;
}

class NeverHoldsUp : public ::testing::TestWithParam<BusCase> {};

TEST_P(NeverHoldsUp, TheWindow)
{
    if (::access(xvfbrun::kXvfb, X_OK) != 0)
        GTEST_SKIP() << "no Xvfb";
    const BusCase& param = GetParam();
    if (const std::string missing = sessionbus::BusOfKind::missing(param.bus); !missing.empty())
        GTEST_SKIP() << "not installed: " << missing;
    const sessionbus::BusOfKind bus(param.bus);
    ASSERT_TRUE(bus.error().empty()) << bus.error();
    testsupport::TempDir dir;
    // A run-time folder with no bus in it, as a bare X session has, unless the case puts one there.
    const std::string runtime = dir.file("run");
    ASSERT_EQ(::mkdir(runtime.c_str(), 0700), 0);
    const sessionbus::LaunchStandIn launcher;
    std::vector<std::string> variables{std::string(kChildVariable) + "=1",
                                       std::string(kFiguresVariable) + "=" + dir.file("figures.txt"),
                                       "XDG_RUNTIME_DIR=" + (bus.runtime_folder().empty() ? runtime : bus.runtime_folder()),
                                       launcher.path_variable()};
    if (!bus.address().empty())
        variables.push_back("DBUS_SESSION_BUS_ADDRESS=" + bus.address());
    if (param.bus == Kind::EndedMidRun)
        variables.push_back(std::string(kEndBusVariable) + "=" + std::to_string(bus.daemon()->daemon_pid()));
    xvfbrun::Process server;
    std::vector<std::string> options{"-screen", "0", "320x240x24"};
    if (!param.saver_extension)
        options.insert(options.end(), {"-extension", "MIT-SCREEN-SAVER"});
    const std::string number = xvfbrun::start_xvfb(server, options);
    ASSERT_FALSE(number.empty()) << "Xvfb did not start";

    // A bus that holds the program up for good is a program that never ends.
    const std::vector<std::string> environment =
        xvfbrun::environment_on(number, variables, {"DBUS_SESSION_BUS_ADDRESS", "XDG_RUNTIME_DIR", "PATH"});
    const auto ended = xvfbrun::run_self("SessionBusX11.DISABLED_PlayedOnTheBus", environment, 60);
    std::map<std::string, double> figures = read_figures(dir.file("figures.txt"));
    const double ended_ms = std::chrono::duration<double, std::milli>(ended.time_since_epoch()).count();
    const double exit_ms = figures.count("leaving") ? ended_ms - figures["leaving"] - figures["close"] : -1;
    std::printf("[ figures  ] %s: window made in %.0f ms; the caller's longest minimise %.1f ms, restore %.1f ms, "
                "window closed in %.1f ms; ended %.0f ms after\n",
                param.name, figures["create"], figures["minimise"], figures["restore"], figures["close"], exit_ms);
    ASSERT_TRUE(figures.count("leaving")) << "the run did not get through";
    // None of these waits on the bus: they take what the window system takes.
    EXPECT_LT(figures["minimise"], 1000);
    EXPECT_LT(figures["restore"], 1000);
    EXPECT_LT(figures["close"], 1000);
    // At the end the calls left get a fraction of a second to go out.
    EXPECT_LT(exit_ms, 5000);
    EXPECT_EQ(launcher.runs(), "") << "a session bus was started on the program's behalf";
    if (param.bus == Kind::Working || param.bus == Kind::OnlyTheFirst) {
        EXPECT_TRUE(sessionbus::record_shows(bus.daemon()->record(), "Inhibit 1, UnInhibit 1, Inhibit 2, UnInhibit 2, "
                                                                     "Inhibit 3, UnInhibit 3, Inhibit 4, UnInhibit 4"))
            << bus.daemon()->summary();
    }
    // The program's own connection is the only one: the video makes none.
    if (bus.silent()) {
        EXPECT_EQ(bus.silent()->connections(), 1);
    }
    if (param.bus == Kind::SilentService) {
        const std::vector<sessionbus::Call> calls = bus.daemon()->calls();
        EXPECT_TRUE(!calls.empty() && calls.front().method == "Inhibit") << "the hold was not asked for";
    }
}

INSTANTIATE_TEST_SUITE_P(Buses, NeverHoldsUp,
                         ::testing::Values(BusCase{"working", Kind::Working}, BusCase{"silent_bus", Kind::Silent},
                                           BusCase{"silent_bus_in_the_run_time_folder", Kind::SilentInRuntimeFolder},
                                           BusCase{"only_the_first_connection_answered", Kind::OnlyTheFirst},
                                           BusCase{"silent_service", Kind::SilentService},
                                           BusCase{"ended_mid_run", Kind::EndedMidRun}, BusCase{"no_bus", Kind::None},
                                           BusCase{"working_no_saver_extension", Kind::Working, false},
                                           BusCase{"silent_service_no_saver_extension", Kind::SilentService, false}),
                         [](const ::testing::TestParamInfo<BusCase>& info) { return std::string(info.param.name); });

} // namespace window_session_bus
