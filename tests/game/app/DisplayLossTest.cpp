// The built program in a real X window whose X server goes away (the session ends, the
// server dies) at the first screens and at the main menu: the program ends promptly and
// in order, as at the end of the session, with nothing left behind, and the next start
// comes up. One player's data through every stage, each on an X server of its own.
#include "support/FirstScreens.h"
#include "support/RealDisplay.h"

#include <gtest/gtest.h>

#include <sys/file.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace display_loss {

using realdisplay::Clock;
using realdisplay::GameProcess;
using realdisplay::Picture;
using realdisplay::Rect;
using realdisplay::XServer;
using realdisplay::Shows;
using realdisplay::click_picture;
using realdisplay::comes_to;
using realdisplay::name_of;

struct LossStage {
    const char* name;
    Shows shown_first;
    // What the player does from there, and what the screen then shows.
    std::function<void(const XServer&, const std::string& window)> act;
    Shows shows;
};

void type_a_name(const XServer& server, const std::string& window)
{
    click_picture(server, window, 400, 296);
    server.tool({XServer::kXdotool, "type", "--delay", "60", "Ann"});
    server.key("Return");
}

void log_off(const XServer& server, const std::string& window)
{
    click_picture(server, window, 521, 363);
}

// The first start meets the new-player dialog over the player list; the second names a
// player and so reaches the main menu; the third starts at the main menu, where the player
// logs off into the player list; the fourth reaches the main menu again.
const std::vector<LossStage>& stages()
{
    static const std::vector<LossStage> all{
        {"new_player_dialog", Shows::NewPlayerDialog, nullptr, Shows::NewPlayerDialog},
        {"main_menu", Shows::NewPlayerDialog, type_a_name, Shows::MainMenu},
        {"player_list", Shows::MainMenu, log_off, Shows::PlayerList},
    };
    return all;
}

// Whether a copy of the game could take the profiles folder now.
bool profiles_free(const gametest::GameSandbox& sandbox)
{
    const std::string lock = sandbox.data_home() + "/Quarnworks/Lexorb/profiles/lexorb.lock";
    const int fd = ::open(lock.c_str(), O_RDWR | O_CLOEXEC);
    if (fd < 0)
        return true;
    const bool free = ::flock(fd, LOCK_EX | LOCK_NB) == 0;
    ::close(fd);
    return free;
}

TEST(DisplayLoss, EndsInOrderAtTheFirstScreensAndTheMainMenuAndTheNextStartComesUp)
{
    if (const std::string why = realdisplay::cannot_run_program(false); !why.empty())
        GTEST_SKIP() << why;

    gametest::GameSandbox sandbox(gametest::packed_game_folder());
    // Straight to the first screens without the logos and the loading screen, which cost
    // most of a start here and hold nothing once they are done.
    sandbox.set_switch("show_load_progress", "false");
    const std::string registry = sandbox.config_home() + "/Quarnworks/Lexorb/registry/software/quarnworks/lexorb.key";
    for (const LossStage& stage : stages()) {
        SCOPED_TRACE(stage.name);
        XServer server(false);
        ASSERT_TRUE(server.error().empty()) << server.error();
        GameProcess game(server, sandbox, {});
        ASSERT_GT(game.pid(), 0);
        std::string window;
        ASSERT_TRUE(realdisplay::game_window_shown(server, game, window));
        const std::string shots = platform::program_folder() + "/../first_look/display_loss/" + stage.name;
        Picture screen;
        // What it showed instead, for the one who looks into a failure.
        const auto reached = [&](Shows shows, double seconds) {
            const bool seen = comes_to(server, window, game, shows, seconds);
            if (!seen)
                server.screenshot(screen, shots + "_instead.png");
            return seen;
        };
        ASSERT_TRUE(reached(stage.shown_first, 120))
            << "never showed " << name_of(stage.shown_first) << "\n" << game.own_output();
        if (stage.act) {
            stage.act(server, window);
            ASSERT_TRUE(reached(stage.shows, 60)) << "never showed " << name_of(stage.shows) << "\n" << game.own_output();
        }
        ASSERT_TRUE(server.screenshot(screen, shots + ".png"));

        const auto lost = Clock::now();
        ASSERT_TRUE(server.end_server()) << "the X server did not end";
        int status = 0;
        const bool ended = realdisplay::wait_until(std::max(0.0, 10 - realdisplay::seconds_since(lost)),
                                                   [&] { return game.ended(&status); }, 20);
        const double ended_after = realdisplay::seconds_since(lost);
        const std::string output = game.own_output();
        ASSERT_TRUE(ended) << "still running 10 s after its X server was told to end\n" << output;
        std::printf("[ figures  ] %s: ended %.2f s after its X server was told to end, status %d\n", stage.name, ended_after,
                    WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status));
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status << "\n" << output;
        EXPECT_EQ(output.find("Sanitizer"), std::string::npos) << output;
        EXPECT_EQ(output.find("runtime error"), std::string::npos) << output;
        EXPECT_TRUE(realdisplay::wait_until(10, [&] { return game.group_gone(); })) << "a process of the game is left";
        EXPECT_TRUE(profiles_free(sandbox)) << "the player files are still held";
        // Ended as at the end of the session: the run is marked as one that ended in order.
        EXPECT_NE(testsupport::read_file(registry).find(realdisplay::registry_number_record("InProgress", 0)),
                  std::string::npos)
            << "the run is not marked as ended";
    }

    // The next start reaches the main menu, with the player named before.
    XServer server(false);
    ASSERT_TRUE(server.error().empty()) << server.error();
    GameProcess game(server, sandbox, {});
    ASSERT_GT(game.pid(), 0);
    std::string window;
    ASSERT_TRUE(realdisplay::game_window_shown(server, game, window));
    const bool menu = comes_to(server, window, game, Shows::MainMenu, 120);
    Picture screen;
    server.screenshot(screen, platform::program_folder() + "/../first_look/display_loss/next_start.png");
    EXPECT_TRUE(menu) << "the next start did not reach the main menu\n" << game.own_output();
}

// A crash report that loses its X server cannot be shown any more: the reporter ends at
// once, and so does the crashed program waiting for it.
TEST(DisplayLoss, ACrashReportWhoseXServerEndsEndsWithTheCrashedProgram)
{
    if (const std::string why = realdisplay::cannot_run_program(false); !why.empty())
        GTEST_SKIP() << why;

    gametest::GameSandbox sandbox(gametest::packed_game_folder());
    XServer server(false);
    ASSERT_TRUE(server.error().empty()) << server.error();
    GameProcess game(server, sandbox, {"-crash"});
    ASSERT_GT(game.pid(), 0);
    const std::string report = server.wait_for_window("^Fatal Error!$", 90, nullptr, 100);
    ASSERT_FALSE(report.empty()) << "the report window was never mapped\n" << game.own_output();
    const realdisplay::ToolRun owner = server.tool({XServer::kXdotool, "getwindowpid", report});
    const pid_t reporter = static_cast<pid_t>(std::atoi(owner.output.c_str()));
    ASSERT_GT(reporter, 0) << "the report window names no process";
    // Up and drawn: the crashed program now waits until the reporter ends.
    std::this_thread::sleep_for(std::chrono::seconds(1));

    const auto lost = Clock::now();
    ASSERT_TRUE(server.end_server()) << "the X server did not end";
    const auto both_ended = [&] { return game.ended() && realdisplay::process_gone(reporter); };
    const bool both_gone = realdisplay::wait_until(std::max(0.0, 10 - realdisplay::seconds_since(lost)), both_ended, 20);
    std::printf("[ figures  ] crash report: both processes gone %.2f s after the X server was told to end\n",
                realdisplay::seconds_since(lost));
    EXPECT_TRUE(both_gone) << "after 10 s: crashed program " << (game.ended() ? "ended" : "still running")
                           << ", reporter " << (realdisplay::process_gone(reporter) ? "ended" : "still running");
    EXPECT_TRUE(realdisplay::wait_until(10, [&] { return game.group_gone(); })) << "a process of the game is left";
}

} // namespace display_loss
