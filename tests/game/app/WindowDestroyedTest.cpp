// The built program in a real X window that another program destroys (as `xdotool
// windowclose` does, with XDestroyWindow), at the main menu and in a level: it ends in
// order with 0, as at the end of the session, its exit save written, and the next start
// has the player, and the level as it was, with the life lost in it. One player's data
// through every stage, on an X server of the test's own.
#include "platform/system/folders.h"
#include "support/FirstScreens.h"
#include "support/PresentLog.h"
#include "support/RealDisplay.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

namespace window_destroyed {

using realdisplay::Clock;
using realdisplay::GameProcess;
using realdisplay::Picture;
using realdisplay::Placement;
using realdisplay::Shows;
using realdisplay::XServer;
using realdisplay::click_picture;
using realdisplay::comes_to;

// The hearts in the game screen's row of lives: the red runs across its middle.
int hearts_shown(const Picture& screen, const Placement& place)
{
    const int y = place.on_screen_y + place.y(21);
    int hearts = 0, run = 0;
    for (int x = place.on_screen_x + place.x(492); x < place.on_screen_x + place.x(648) && x < screen.width; ++x) {
        const std::uint32_t p = screen.at(x, y);
        const int r = static_cast<int>(p >> 16), g = static_cast<int>(p >> 8 & 0xFF), b = static_cast<int>(p & 0xFF);
        const bool red = r >= 180 && g <= 110 && b <= 130;
        run = red ? run + 1 : 0;
        hearts += run == place.x(5) ? 1 : 0;
    }
    return hearts;
}

// The game screen's score, as its pixels.
std::vector<std::uint32_t> score_shown(const Picture& screen, const Placement& place)
{
    std::vector<std::uint32_t> pixels;
    const realdisplay::Rect box = place.on_screen(142, 552, 120, 26);
    for (int y = box.y; y < box.y + box.height && y < screen.height; ++y)
        for (int x = box.x; x < box.x + box.width && x < screen.width; ++x)
            pixels.push_back(screen.at(x, y));
    return pixels;
}

// Whether the game screen shows that many hearts, twice in a row, within the time; the
// screen it showed last goes to seen.
bool level_with_hearts(const XServer& server, const std::string& window, GameProcess& game, int hearts, double seconds,
                       Picture& seen)
{
    const Placement place = realdisplay::placement(server, window);
    int times = 0;
    realdisplay::wait_until(seconds, [&] {
        times = server.screenshot(seen) && hearts_shown(seen, place) == hearts ? times + 1 : 0;
        return times >= 2 || game.ended();
    }, 300);
    return times >= 2;
}

std::vector<std::string> renamed_since(const realdisplay::PresentLog& log, Clock::time_point since)
{
    std::vector<std::string> names;
    for (const realdisplay::PresentLog::FileCall& call : log.file_calls())
        if (call.what == "rename" && call.at >= since)
            names.push_back(call.target.substr(call.target.rfind('/') + 1));
    return names;
}

class WindowDestroyed : public realdisplay::ProgramOnItsOwnServer<> {
protected:
    void SetUp() override
    {
        ProgramOnItsOwnServer::SetUp();
        if (!IsSkipped() && !HasFatalFailure())
            sandbox_->set_switch("show_tutorial", "false");
    }

    std::string registry() const
    {
        return sandbox_->config_home() + "/Quarnworks/Lexorb/registry/software/quarnworks/lexorb.key";
    }
    std::string player_file() const { return sandbox_->data_home() + "/Quarnworks/Lexorb/profiles/0.dat"; }

    // Another program destroys the game's window: the game ends in order with 0 within
    // 10 s, marked as ended, its exit save (the player's file) the first thing it writes.
    void destroy_the_window(GameProcess& game, const std::string& window, const realdisplay::PresentLog& log,
                            const char* stage)
    {
        const auto destroyed = Clock::now();
        ASSERT_EQ(server_->tool({XServer::kXdotool, "windowclose", window}).status, 0);
        int status = 0;
        const bool ended = realdisplay::wait_until(10, [&] { return game.ended(&status); }, 20);
        const double ended_after = realdisplay::seconds_since(destroyed);
        const std::string output = game.own_output();
        ASSERT_TRUE(ended) << "still running 10 s after its window was destroyed\n" << output;
        const std::vector<std::string> renamed = renamed_since(log, destroyed);
        std::string listed;
        for (const std::string& name : renamed)
            listed += (listed.empty() ? "" : " ") + name;
        std::printf("[ figures  ] %s: ended %.2f s after its window was destroyed, status %d; renamed: %s\n", stage,
                    ended_after, WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status), listed.c_str());
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status << "\n" << output;
        EXPECT_EQ(output.find("Sanitizer"), std::string::npos) << output;
        EXPECT_EQ(output.find("runtime error"), std::string::npos) << output;
        EXPECT_TRUE(!renamed.empty() && renamed.front() == "0.dat") << "the exit save is not the first: " << listed;
        EXPECT_NE(testsupport::read_file(registry()).find(realdisplay::registry_number_record("InProgress", 0)),
                  std::string::npos)
            << "the run is not marked as ended";
        EXPECT_TRUE(realdisplay::wait_until(10, [&] { return game.group_gone(); })) << "a process of the game is left";
    }
};

TEST_F(WindowDestroyed, AtTheMenuAndInALevelEndsInOrderAndTheNextStartHasTheLevel)
{
    const realdisplay::PresentLog log;
    const std::string shots = platform::program_folder() + "/../first_look/window_destroyed/";
    {
        SCOPED_TRACE("at the main menu");
        GameProcess game(*server_, *sandbox_, {}, log.variables());
        std::string window;
        ASSERT_TRUE(realdisplay::game_window_shown(*server_, game, window));
        ASSERT_TRUE(comes_to(*server_, window, game, Shows::NewPlayerDialog, 120)) << game.own_output();
        click_picture(*server_, window, 400, 296);
        server_->tool({XServer::kXdotool, "type", "--delay", "60", "Ann"});
        server_->key("Return");
        ASSERT_TRUE(comes_to(*server_, window, game, Shows::MainMenu, 60)) << game.own_output();
        ASSERT_NO_FATAL_FAILURE(destroy_the_window(game, window, log, "at the main menu"));
    }
    Picture before;
    {
        SCOPED_TRACE("in a level");
        GameProcess game(*server_, *sandbox_, {}, log.variables());
        std::string window;
        ASSERT_TRUE(realdisplay::game_window_shown(*server_, game, window));
        // The player was kept: the next start comes to the main menu.
        ASSERT_TRUE(comes_to(*server_, window, game, Shows::MainMenu, 120)) << game.own_output();
        click_picture(*server_, window, 400, 180); // "Play": a new game's first level
        ASSERT_TRUE(level_with_hearts(*server_, window, game, 3, 60, before)) << "no level\n" << game.own_output();
        // The level restarted from the game's menu costs a life (a notice says so the first
        // time), and shows the map on the way back.
        click_picture(*server_, window, 744, 20);
        std::this_thread::sleep_for(std::chrono::seconds(2));
        click_picture(*server_, window, 397, 338);
        std::this_thread::sleep_for(std::chrono::seconds(2));
        click_picture(*server_, window, 397, 398);
        std::this_thread::sleep_for(std::chrono::seconds(2));
        click_picture(*server_, window, 691, 559);
        ASSERT_TRUE(level_with_hearts(*server_, window, game, 2, 60, before))
            << "no life lost\n" << game.own_output();
        server_->screenshot(before, shots + "in_a_level.png");
        ASSERT_NO_FATAL_FAILURE(destroy_the_window(game, window, log, "in a level"));
        EXPECT_NE(testsupport::read_file(player_file()).find("class quarn::lexorb::SimpleGame"), std::string::npos)
            << "the level is not in the player's file";
    }
    // The next start continues the level: one life less, the same score.
    GameProcess game(*server_, *sandbox_, {});
    std::string window;
    ASSERT_TRUE(realdisplay::game_window_shown(*server_, game, window));
    ASSERT_TRUE(comes_to(*server_, window, game, Shows::MainMenu, 120)) << game.own_output();
    click_picture(*server_, window, 400, 180); // "Play": the game in progress is offered
    std::this_thread::sleep_for(std::chrono::seconds(2));
    click_picture(*server_, window, 492, 342); // "Continue"
    Picture after;
    const bool level = level_with_hearts(*server_, window, game, 2, 60, after);
    server_->screenshot(after, shots + "next_start.png");
    const Placement place = realdisplay::placement(*server_, window);
    EXPECT_TRUE(level) << "the level with one life lost did not come back; " << hearts_shown(after, place)
                       << " hearts\n" << game.own_output();
    EXPECT_EQ(score_shown(after, place), score_shown(before, place)) << "the score is not the one the level had";
}

} // namespace window_destroyed
