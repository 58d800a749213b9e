// The crash report as a player meets it: the built program crashes in a real X window
// (a virtual server, with and without a window manager); the report window comes up on
// top, drawn, and closing it ends the reporter and the crashed program both. A start
// while it is up gets the game.
#include "platform/system/folders.h"
#include "support/FirstScreens.h"
#include "support/RealDisplay.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace {

using realdisplay::Clock;
using realdisplay::GameProcess;
using realdisplay::Picture;
using realdisplay::Rect;
using realdisplay::XServer;

enum class CrashKind { Option, SignalWhilePlaying };
enum class CloseBy { CloseNowButton, CloseBox };

struct CrashCase {
    const char* name;
    CrashKind crash;
    bool window_manager;
    CloseBy close;
};

// Whether the screen shows the report in the window's area: its report list is a white
// field with dark text, which neither an empty window nor the game's picture is.
bool shows_report(const Picture& picture, const Rect& area)
{
    long white = 0, dark = 0, total = 0;
    for (int y = std::max(area.y, 0); y < std::min(area.y + area.height, picture.height); ++y)
        for (int x = std::max(area.x, 0); x < std::min(area.x + area.width, picture.width); ++x) {
            const std::uint32_t p = picture.at(x, y);
            const int r = static_cast<int>(p >> 16), g = static_cast<int>(p >> 8 & 0xFF), b = static_cast<int>(p & 0xFF);
            ++total;
            if (r >= 240 && g >= 240 && b >= 240)
                ++white;
            else if (r < 64 && g < 64 && b < 64)
                ++dark;
        }
    return total > 0 && white * 5 >= total && dark * 100 >= total;
}

// The report of a crash on the screen: its window, where it lies, and how long after the
// crash it was mapped.
struct ShownReport {
    std::string window;
    Rect area;
    double mapped_after = 0;
};

// Crashes the program as the case says (started with the option, or a fault from outside
// once ready says its window is where the crash is to come), then waits until the report
// window is mapped and shows the report.
::testing::AssertionResult report_of_crash(const XServer& server, GameProcess& game, CrashKind crash,
                                           const std::function<bool(const std::string& window)>& ready,
                                           ShownReport& shown)
{
    if (crash == CrashKind::SignalWhilePlaying) {
        std::string window;
        if (::testing::AssertionResult up = realdisplay::game_window_shown(server, game, window); !up)
            return up;
        if (!ready(window))
            return ::testing::AssertionFailure() << "the game never came to where it is to crash\n" << game.own_output();
        if (::kill(game.pid(), SIGSEGV) != 0)
            return ::testing::AssertionFailure() << "the fault cannot be sent";
    }
    const auto crashed = Clock::now();
    shown.window = server.wait_for_window("^Fatal Error!$", 90, nullptr, 100);
    if (shown.window.empty())
        return ::testing::AssertionFailure() << "the report window was never mapped\n" << game.own_output();
    shown.mapped_after = realdisplay::seconds_since(crashed);
    if (!server.geometry(shown.window, shown.area))
        return ::testing::AssertionFailure() << "the report window's place cannot be read";
    Picture screen;
    if (!realdisplay::wait_until(30, [&] { return server.screenshot(screen) && shows_report(screen, shown.area); }, 250))
        return ::testing::AssertionFailure() << "the screen does not show the report in its window's area";
    return ::testing::AssertionSuccess();
}

// A server of the case's own (with a window manager where it asks) and a game sandbox;
// skipped where the program cannot run here.
class CrashInX : public ::testing::TestWithParam<CrashCase> {
protected:
    void SetUp() override
    {
        if (const std::string why = realdisplay::cannot_run_program(GetParam().window_manager); !why.empty())
            GTEST_SKIP() << why;
        server_.emplace(GetParam().window_manager);
        ASSERT_TRUE(server_->error().empty()) << server_->error();
        sandbox_.emplace(gametest::packed_game_folder());
    }

    // The program in the sandbox, started with the crash option where the case crashes by it.
    std::vector<std::string> arguments() const
    {
        return GetParam().crash == CrashKind::Option ? std::vector<std::string>{"-crash"} : std::vector<std::string>{};
    }

    std::optional<XServer> server_;
    std::optional<gametest::GameSandbox> sandbox_;
};

class CrashReportWindow : public CrashInX {};

TEST_P(CrashReportWindow, ComesUpOnTopDrawnAndClosingItEndsBothProcesses)
{
    const CrashCase& param = GetParam();
    const XServer& server = *server_;
    GameProcess game(server, *sandbox_, arguments());
    ASSERT_GT(game.pid(), 0);
    ShownReport shown;
    // In full screen, as the game starts by default, a while after its window showed.
    ASSERT_TRUE(report_of_crash(server, game, param.crash, [](const std::string&) {
        std::this_thread::sleep_for(std::chrono::seconds(2));
        return true;
    }, shown));
    const std::string& report = shown.window;
    const Rect& area = shown.area;
    const double mapped_after = shown.mapped_after;

    // Nothing of the crashed program covers it: its window is off the screen, or gone with it.
    EXPECT_TRUE(server.visible_windows("^Lexorb$").empty()) << "the crashed program's window is still shown";
    const std::string shot = platform::program_folder() + "/../first_look/crash/report_in_x_" + param.name + ".png";
    Picture screen;
    ASSERT_TRUE(server.screenshot(screen, shot));
    std::printf("[ figures  ] %s: report window mapped %.2f s after the crash; screenshot %s\n", param.name,
                mapped_after, shot.c_str());

    const realdisplay::ToolRun owner = server.tool({XServer::kXdotool, "getwindowpid", report});
    const pid_t reporter = static_cast<pid_t>(std::atoi(owner.output.c_str()));
    ASSERT_GT(reporter, 0) << "the report window names no process";

    const auto closed = Clock::now();
    if (param.close == CloseBy::CloseNowButton) {
        // The one button of the report's footer, across the window's width.
        server.click(report, area.width / 2, area.height - 52);
    } else {
        server.tool({XServer::kXdotool, "windowactivate", "--sync", report});
        server.key("alt+F4");
    }
    const bool both_gone = realdisplay::wait_until(5, [&] { return game.ended() && realdisplay::process_gone(reporter); }, 20);
    const double gone_after = realdisplay::seconds_since(closed);
    EXPECT_TRUE(both_gone) << "after 5 s: crashed program " << (game.ended() ? "ended" : "still running")
                           << ", reporter " << (realdisplay::process_gone(reporter) ? "ended" : "still running");
    std::printf("[ figures  ] %s: both processes gone %.2f s after the close\n", param.name, gone_after);
    int status = 0;
    if (game.ended(&status)) {
        // The crash ends the program as the fault would have.
        EXPECT_TRUE(WIFSIGNALED(status)) << "exit status " << status;
        if (WIFSIGNALED(status)) {
            EXPECT_EQ(WTERMSIG(status), SIGSEGV);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    RealX, CrashReportWindow,
    ::testing::Values(CrashCase{"crash_option", CrashKind::Option, false, CloseBy::CloseNowButton},
                      CrashCase{"crash_option_openbox", CrashKind::Option, true, CloseBy::CloseNowButton},
                      CrashCase{"segv_full_screen", CrashKind::SignalWhilePlaying, false, CloseBy::CloseNowButton},
                      CrashCase{"segv_full_screen_openbox_close_box", CrashKind::SignalWhilePlaying, true,
                                CloseBy::CloseBox}),
    [](const ::testing::TestParamInfo<CrashCase>& info) { return std::string(info.param.name); });

class StartWhileTheReportIsUp : public CrashInX {};

// The player starts the game again while the report of a crash is up: the new copy comes
// to its first screen (a new sandbox's: the new-player dialog), the report stays up beside
// it and the crashed program goes on waiting for it.
TEST_P(StartWhileTheReportIsUp, ReachesItsFirstScreen)
{
    const CrashCase& param = GetParam();
    const XServer& server = *server_;
    const gametest::GameSandbox& sandbox = *sandbox_;
    // Straight to the first screens: the logos and the loading screen show nothing here.
    sandbox.set_switch("show_load_progress", "false");

    GameProcess crashed(server, sandbox, arguments());
    ASSERT_GT(crashed.pid(), 0);
    ShownReport shown;
    ASSERT_TRUE(report_of_crash(server, crashed, param.crash, [&](const std::string& window) {
        return realdisplay::comes_to(server, window, crashed, realdisplay::Shows::NewPlayerDialog, 120);
    }, shown));
    // The crashed program's window is off the screen: only the new copy's can show.
    ASSERT_TRUE(realdisplay::wait_until(10, [&] { return server.visible_windows("^Lexorb$").empty(); }))
        << "the crashed program's window is still shown";
    // It waits for as long as the report is up, unless the report took longer to come up
    // than it waits for that (a machine under load).
    const bool crashed_waits = !crashed.ended();

    const auto started = Clock::now();
    GameProcess again(server, sandbox, {});
    ASSERT_GT(again.pid(), 0);
    std::string window;
    const ::testing::AssertionResult shown_up = realdisplay::game_window_shown(server, again, window);
    const double window_after = realdisplay::seconds_since(started);
    ASSERT_TRUE(shown_up) << window_after << " s after its start";
    const bool first_screen = realdisplay::comes_to(server, window, again, realdisplay::Shows::NewPlayerDialog, 120);
    const double screen_after = realdisplay::seconds_since(started);
    Picture screen;
    const std::string shot = platform::program_folder() + "/../first_look/crash/start_while_report_up_" + param.name + ".png";
    server.screenshot(screen, shot);
    ASSERT_TRUE(first_screen) << "the new copy never showed the new-player dialog; screenshot " << shot << "\n"
                              << again.own_output();
    std::printf("[ figures  ] %s: the new copy's window %.2f s and its first screen %.2f s after its start (the "
                "crashed program %s)\n",
                param.name, window_after, screen_after, crashed_waits ? "waiting" : "ended before");

    EXPECT_FALSE(again.ended()) << again.own_output();
    EXPECT_FALSE(server.visible_windows("^Fatal Error!$").empty()) << "the report went";
    if (crashed_waits) {
        EXPECT_FALSE(crashed.ended()) << "the crashed program no longer waits for its report";
    }
}

INSTANTIATE_TEST_SUITE_P(
    RealX, StartWhileTheReportIsUp,
    ::testing::Values(CrashCase{"crash_option", CrashKind::Option, false, CloseBy::CloseNowButton},
                      CrashCase{"segv_openbox", CrashKind::SignalWhilePlaying, true, CloseBy::CloseNowButton}),
    [](const ::testing::TestParamInfo<CrashCase>& info) { return std::string(info.param.name); });

} // namespace
