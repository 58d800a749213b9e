// The built program in a real X window, told to end by a signal (as the system does when
// the session ends): it ends promptly in 2D and in 3D, with no question that nobody would
// answer, and keeps what a normal quit keeps.
#include "support/RealDisplay.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <string>

namespace {

using realdisplay::Clock;
using realdisplay::GameProcess;
using realdisplay::XServer;
using realdisplay::registry_number_record;

struct SignalCase {
    const char* name;
    bool acceleration;
    int signal;
    // The signal comes while the question at the end of a normal quit is on the screen.
    bool question_open = false;
};

class SignalEnd : public ::testing::TestWithParam<SignalCase> {};

TEST_P(SignalEnd, EndsPromptlyAndKeepsWhatANormalQuitKeeps)
{
    const SignalCase& param = GetParam();
    const std::string missing = XServer::missing_tool(false);
    if (!missing.empty())
        GTEST_SKIP() << "not installed: " << missing;
    if (gametest::packed_game_folder().empty())
        GTEST_SKIP() << "this build assembles no game folder";

    XServer server(false);
    ASSERT_TRUE(server.error().empty()) << server.error();
    gametest::GameSandbox sandbox(gametest::packed_game_folder());
    // "Hardware Acceleration" as the options screen stores it.
    testsupport::write_file(sandbox.file("config/config_user.cfg.xml"),
                            std::string("<?xml version=\"1.0\" encoding=\"windows-1251\"?>\n<root>\n  <options\n"
                                        "    acceleration=\"") +
                                (param.acceleration ? "true" : "false") + "\"/>\n</root>\n");
    const std::string registry = sandbox.config_home() + "/Quarnworks/Lexorb/registry/software/quarnworks/lexorb.key";

    GameProcess game(server, sandbox, {});
    ASSERT_GT(game.pid(), 0);
    ASSERT_TRUE(realdisplay::wait_until(120, [&] { return !server.visible_windows("^Lexorb$").empty() || game.ended(); }))
        << game.output();
    ASSERT_FALSE(game.ended()) << game.output();
    // Running: the run is marked as one in progress until it ends in order.
    ASSERT_TRUE(realdisplay::wait_until(60, [&] {
        return testsupport::read_file(registry).find(registry_number_record("InProgress", 1)) != std::string::npos;
    }));
    std::this_thread::sleep_for(std::chrono::seconds(2));
    if (param.question_open) {
        // A normal quit; the system's box then runs in a child process of the program.
        server.key("alt+F4");
        ASSERT_TRUE(realdisplay::wait_until(60, [&] { return !realdisplay::children_of(game.pid()).empty() || game.ended(); }))
            << "no question came up";
        ASSERT_FALSE(game.ended()) << game.output();
        std::this_thread::sleep_for(std::chrono::seconds(1));
    }

    ASSERT_EQ(::kill(game.pid(), param.signal), 0);
    const auto signalled = Clock::now();
    int status = 0;
    const bool ended = realdisplay::wait_until(10, [&] { return game.ended(&status); }, 20);
    const double ended_after = realdisplay::seconds_since(signalled);
    ASSERT_TRUE(ended) << "still running 10 s after the signal\n" << game.output();
    std::printf("[ figures  ] %s: ended %.2f s after the signal\n", param.name, ended_after);
    ASSERT_TRUE(WIFEXITED(status)) << "status " << status << "\n" << game.output();
    EXPECT_EQ(WEXITSTATUS(status), 0) << game.output();

    const std::string stored = testsupport::read_file(registry);
    EXPECT_NE(stored.find(registry_number_record("InProgress", 0)), std::string::npos) << "the run is not marked as ended";
    if (param.acceleration) {
        // The question's default answer: Hardware Acceleration stays switched on.
        EXPECT_NE(stored.find(registry_number_record("Is3D", 1)), std::string::npos) << "no Is3D = 1 stored";
    }
}

INSTANTIATE_TEST_SUITE_P(RealX, SignalEnd,
                         ::testing::Values(SignalCase{"term_2d", false, SIGTERM}, SignalCase{"term_3d", true, SIGTERM},
                                           SignalCase{"int_2d", false, SIGINT}, SignalCase{"int_3d", true, SIGINT},
                                           SignalCase{"hangup_3d", true, SIGHUP},
                                           SignalCase{"term_3d_question_open", true, SIGTERM, true}),
                         [](const ::testing::TestParamInfo<SignalCase>& info) { return std::string(info.param.name); });

} // namespace
