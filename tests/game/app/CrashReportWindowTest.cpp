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

class CrashReportWindow : public ::testing::TestWithParam<CrashCase> {};

TEST_P(CrashReportWindow, ComesUpOnTopDrawnAndClosingItEndsBothProcesses)
{
    const CrashCase& param = GetParam();
    if (const std::string why = realdisplay::cannot_run_program(param.window_manager); !why.empty())
        GTEST_SKIP() << why;

    XServer server(param.window_manager);
    ASSERT_TRUE(server.error().empty()) << server.error();
    gametest::GameSandbox sandbox(gametest::packed_game_folder());

    const bool by_option = param.crash == CrashKind::Option;
    GameProcess game(server, sandbox, by_option ? std::vector<std::string>{"-crash"} : std::vector<std::string>{});
    ASSERT_GT(game.pid(), 0);
    if (!by_option) {
        // The game in full screen, as it starts by default, then a fault from outside.
        std::string window;
        ASSERT_TRUE(realdisplay::game_window_shown(server, game, window));
        std::this_thread::sleep_for(std::chrono::seconds(2));
        ASSERT_EQ(::kill(game.pid(), SIGSEGV), 0);
    }
    const auto crashed = Clock::now();

    const std::string report = server.wait_for_window("^Fatal Error!$", 90, nullptr, 100);
    ASSERT_FALSE(report.empty()) << "the report window was never mapped\n" << game.output();
    const double mapped_after = realdisplay::seconds_since(crashed);

    Rect area;
    ASSERT_TRUE(server.geometry(report, area));
    Picture screen;
    ASSERT_TRUE(realdisplay::wait_until(30, [&] { return server.screenshot(screen) && shows_report(screen, area); }, 250))
        << "the screen does not show the report in its window's area";
    // Nothing of the crashed program covers it: its window is off the screen, or gone with it.
    EXPECT_TRUE(server.visible_windows("^Lexorb$").empty()) << "the crashed program's window is still shown";
    const std::string shot = platform::program_folder() + "/../first_look/crash/report_in_x_" + param.name + ".png";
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

class StartWhileTheReportIsUp : public ::testing::TestWithParam<CrashCase> {};

// The player starts the game again while the report of a crash is up: the new copy comes
// to its first screen (a new sandbox's: the new-player dialog), the report stays up beside
// it and the crashed program goes on waiting for it.
TEST_P(StartWhileTheReportIsUp, ReachesItsFirstScreen)
{
    const CrashCase& param = GetParam();
    if (const std::string why = realdisplay::cannot_run_program(param.window_manager); !why.empty())
        GTEST_SKIP() << why;

    XServer server(param.window_manager);
    ASSERT_TRUE(server.error().empty()) << server.error();
    gametest::GameSandbox sandbox(gametest::packed_game_folder());
    // Straight to the first screens: the logos and the loading screen show nothing here.
    sandbox.set_switch("show_load_progress", "false");

    const bool by_option = param.crash == CrashKind::Option;
    GameProcess crashed(server, sandbox, by_option ? std::vector<std::string>{"-crash"} : std::vector<std::string>{});
    ASSERT_GT(crashed.pid(), 0);
    if (!by_option) {
        std::string window;
        ASSERT_TRUE(realdisplay::game_window_shown(server, crashed, window));
        ASSERT_TRUE(realdisplay::comes_to(server, window, crashed, realdisplay::Shows::NewPlayerDialog, 120))
            << crashed.own_output();
        ASSERT_EQ(::kill(crashed.pid(), SIGSEGV), 0);
    }
    const std::string report = server.wait_for_window("^Fatal Error!$", 90, nullptr, 100);
    ASSERT_FALSE(report.empty()) << "the report window was never mapped\n" << crashed.own_output();
    Rect area;
    ASSERT_TRUE(server.geometry(report, area));
    Picture screen;
    ASSERT_TRUE(realdisplay::wait_until(30, [&] { return server.screenshot(screen) && shows_report(screen, area); }, 250))
        << "the screen does not show the report in its window's area";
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
    const ::testing::AssertionResult shown = realdisplay::game_window_shown(server, again, window);
    const double window_after = realdisplay::seconds_since(started);
    ASSERT_TRUE(shown) << window_after << " s after its start";
    const bool first_screen = realdisplay::comes_to(server, window, again, realdisplay::Shows::NewPlayerDialog, 120);
    const double screen_after = realdisplay::seconds_since(started);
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
