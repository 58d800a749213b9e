// The built program in a real X window, started while a copy of it runs: the later start
// hands over to that copy and ends. Where the copy is stuck (stopped, or its main thread
// held in a call that never returns), the later start says so, in a box and on standard
// error, with the copy's process id, and ends with 1, whether the two share the player
// files or only the run-time folder.
#include "support/FirstScreens.h"
#include "support/PresentLog.h"
#include "support/RealDisplay.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <memory>
#include <ostream>
#include <string>

namespace hand_over {

using realdisplay::Clock;
using realdisplay::GameProcess;
using realdisplay::PresentLog;
using realdisplay::Shows;
using realdisplay::XServer;

enum class Copy { Answering, Stopped, MainThreadHeld };

struct HandOverCase {
    const char* name;
    Copy copy;
    // The later start has player files of its own: only the run-time folder is shared.
    bool own_player_files = false;
    // The caption of the box that says the copy does not answer.
    const char* caption = "Lexorb";
};

void PrintTo(const HandOverCase& c, std::ostream* out)
{
    *out << c.name;
}

class LaterStart : public ::testing::TestWithParam<HandOverCase> {};

TEST_P(LaterStart, HandsOverOrSaysTheCopyDoesNotAnswer)
{
    const HandOverCase& param = GetParam();
    if (const std::string why = realdisplay::cannot_run_program(false); !why.empty())
        GTEST_SKIP() << why;
    XServer server(false);
    ASSERT_TRUE(server.error().empty()) << server.error();
    gametest::GameSandbox sandbox(gametest::packed_game_folder());
    sandbox.set_switch("show_load_progress", "false");

    const PresentLog frames;
    GameProcess copy(server, sandbox, {}, frames.variables());
    std::string window;
    ASSERT_TRUE(realdisplay::game_window_shown(server, copy, window));
    ASSERT_TRUE(realdisplay::comes_to(server, window, copy, Shows::NewPlayerDialog, 120)) << copy.own_output();
    if (param.copy == Copy::Stopped) {
        ASSERT_EQ(::kill(copy.pid(), SIGSTOP), 0);
    } else if (param.copy == Copy::MainThreadHeld) {
        frames.hold_at_next_frame();
        ASSERT_TRUE(realdisplay::wait_until(60, [&] { return frames.held(); })) << "not held";
    }

    std::unique_ptr<gametest::GameSandbox> own;
    std::vector<std::pair<std::string, std::string>> variables;
    if (param.own_player_files) {
        own = std::make_unique<gametest::GameSandbox>(gametest::packed_game_folder());
        variables.emplace_back("XDG_RUNTIME_DIR", sandbox.runtime_dir());
    }
    const auto started = Clock::now();
    GameProcess later(server, own ? *own : sandbox, {}, variables);
    ASSERT_GT(later.pid(), 0);
    std::string box;
    int status = 0;
    ASSERT_TRUE(realdisplay::wait_until(60, [&] {
        box = realdisplay::box_on_screen(server, param.caption);
        return !box.empty() || later.ended(&status);
    })) << "neither ended nor said anything within 60 s\n" << later.own_output();
    const double after = realdisplay::seconds_since(started);
    if (param.copy == Copy::Answering) {
        ASSERT_TRUE(later.ended(&status)) << "a box came up";
        std::printf("[ figures  ] %s: the later start ended after %.2f s, status %d\n", param.name, after,
                    WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status));
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status << "\n" << later.own_output();
        EXPECT_FALSE(copy.ended()) << copy.own_output();
        return;
    }
    ASSERT_FALSE(box.empty()) << "ended with no word, status " << status << " after " << after << " s\n"
                              << later.own_output();
    std::printf("[ figures  ] %s: the later start said so after %.2f s\n", param.name, after);
    const std::string told = "is running (process id " + std::to_string(copy.pid()) + ") but is not answering";
    EXPECT_NE(later.own_output().find(told), std::string::npos) << later.own_output();

    // The player reads it and closes the box.
    realdisplay::answer_box(server, box);
    ASSERT_TRUE(realdisplay::wait_until(30, [&] { return later.ended(&status); })) << "the box did not close";
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << "status " << status << "\n" << later.own_output();
}

INSTANTIATE_TEST_SUITE_P(
    RealX, LaterStart,
    ::testing::Values(HandOverCase{"answering", Copy::Answering}, HandOverCase{"stopped", Copy::Stopped},
                      HandOverCase{"main_thread_held", Copy::MainThreadHeld},
                      HandOverCase{"main_thread_held_only_the_run_time_folder_shared", Copy::MainThreadHeld, true,
                                   "FATAL ERROR"}),
    [](const ::testing::TestParamInfo<HandOverCase>& info) { return std::string(info.param.name); });

} // namespace hand_over
