// The built program in a real X window, told to end by a signal (as the system does when
// the session ends): it ends promptly in 2D and in 3D, with no question that nobody would
// answer, and keeps what a normal quit keeps. On a session bus of the test's own, it holds
// the desktop's screen saver off only while it is in front, and gives every hold back as
// it ends. Killed while a system box is open, it leaves nothing behind that keeps the next
// start from running. With its main thread stuck, a signal still ends it, and no save is
// lost.
#include "support/FirstScreens.h"
#include "support/PresentLog.h"
#include "support/RealDisplay.h"
#include "support/SessionBus.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <map>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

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
    // Under a window manager, the window is minimised and brought back before the signal.
    bool minimised_and_restored = false;
};

// Whether the desktop's screen saver was held, and every hold given back, each once.
bool holds_given_back(const std::vector<sessionbus::Call>& calls)
{
    if (calls.empty())
        return false;
    std::vector<unsigned> held;
    for (const sessionbus::Call& call : calls) {
        if (call.method == "Inhibit") {
            held.push_back(call.cookie);
        } else if (call.method == "UnInhibit") {
            const auto at = std::find(held.begin(), held.end(), call.cookie);
            if (at == held.end())
                return false;
            held.erase(at);
        } else {
            return false;
        }
    }
    return held.empty();
}

class SignalEnd : public ::testing::TestWithParam<SignalCase> {};

TEST_P(SignalEnd, EndsPromptlyAndKeepsWhatANormalQuitKeeps)
{
    const SignalCase& param = GetParam();
    if (const std::string why = realdisplay::cannot_run_program(false); !why.empty())
        GTEST_SKIP() << why;
    const std::string no_bus = sessionbus::ScreenSaverBus::missing();
    if (!no_bus.empty())
        GTEST_SKIP() << "not installed: " << no_bus;

    sessionbus::ScreenSaverBus bus;
    ASSERT_TRUE(bus.error().empty()) << bus.error();
    XServer server(param.minimised_and_restored);
    ASSERT_TRUE(server.error().empty()) << server.error();
    gametest::GameSandbox sandbox(gametest::packed_game_folder());
    // "Hardware Acceleration" as the options screen stores it.
    testsupport::write_file(sandbox.file("config/config_user.cfg.xml"),
                            std::string("<?xml version=\"1.0\" encoding=\"windows-1251\"?>\n<root>\n  <options\n"
                                        "    acceleration=\"") +
                                (param.acceleration ? "true" : "false") + "\"/>\n</root>\n");
    const std::string registry = sandbox.config_home() + "/Quarnworks/Lexorb/registry/software/quarnworks/lexorb.key";

    GameProcess game(server, sandbox, {}, {{"DBUS_SESSION_BUS_ADDRESS", bus.address()}});
    ASSERT_GT(game.pid(), 0);
    std::string window;
    ASSERT_TRUE(realdisplay::game_window_shown(server, game, window));
    // Running: the run is marked as one in progress until it ends in order.
    ASSERT_TRUE(realdisplay::wait_until(60, [&] {
        return testsupport::read_file(registry).find(registry_number_record("InProgress", 1)) != std::string::npos;
    }));
    std::this_thread::sleep_for(std::chrono::seconds(2));
    if (param.minimised_and_restored) {
        EXPECT_TRUE(sessionbus::record_shows(bus.record(), "Inhibit 1", 10)) << "in front: " << bus.summary();
        server.tool({XServer::kXdotool, "windowminimize", "--sync", window});
        EXPECT_TRUE(sessionbus::record_shows(bus.record(), "Inhibit 1, UnInhibit 1", 10)) << "minimised: " << bus.summary();
        server.tool({XServer::kXdotool, "windowactivate", "--sync", window});
        EXPECT_TRUE(sessionbus::record_shows(bus.record(), "Inhibit 1, UnInhibit 1, Inhibit 2", 10))
            << "restored: " << bus.summary();
    }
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

    // Sent before the program ended; the service may record it a moment later.
    if (param.minimised_and_restored) {
        EXPECT_TRUE(sessionbus::record_shows(bus.record(), "Inhibit 1, UnInhibit 1, Inhibit 2, UnInhibit 2"))
            << "ended: " << bus.summary();
    } else {
        EXPECT_TRUE(sessionbus::wait_for(5, [&] { return holds_given_back(bus.calls()); })) << "ended: " << bus.summary();
    }
    std::printf("[ figures  ] %s: the desktop's screen saver was asked for: %s\n", param.name, bus.summary().c_str());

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
                                           SignalCase{"term_3d_question_open", true, SIGTERM, true},
                                           SignalCase{"term_2d_minimised_and_restored", false, SIGTERM, false, true}),
                         [](const ::testing::TestParamInfo<SignalCase>& info) { return std::string(info.param.name); });

// The files among a process's open descriptors that are one of the paths.
std::vector<std::string> open_files(pid_t pid, const std::vector<std::string>& paths)
{
    std::vector<std::string> found;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/fd", ec)) {
        const std::string target = std::filesystem::read_symlink(entry.path(), ec).string();
        for (const std::string& path : paths)
            if (target == path)
                found.push_back(target);
    }
    return found;
}

// The system's box runs in a child process of the program. The program killed while one
// is open leaves the box on the screen; the next start runs all the same (it does not
// hand over to the box and end without a word).
TEST(KilledWithABoxOpen, TheBoxHoldsNoLockAndTheNextStartRuns)
{
    if (const std::string why = realdisplay::cannot_run_program(false); !why.empty())
        GTEST_SKIP() << why;

    XServer server(false);
    ASSERT_TRUE(server.error().empty()) << server.error();
    gametest::GameSandbox sandbox(gametest::packed_game_folder());
    const std::string profiles_lock = sandbox.data_home() + "/Quarnworks/Lexorb/profiles/lexorb.lock";
    const std::string runtime_lock = sandbox.runtime_dir() + "/LexorbMutex.lock";
    const std::vector<std::string> lock_files{profiles_lock, sandbox.data_home() + "/Quarnworks/Lexorb/profiles/lexorb.notify",
                                              runtime_lock, sandbox.runtime_dir() + "/LexorbMutex.notify"};

    GameProcess game(server, sandbox, {});
    ASSERT_GT(game.pid(), 0);
    std::string window;
    ASSERT_TRUE(realdisplay::game_window_shown(server, game, window));
    ASSERT_EQ(open_files(game.pid(), {profiles_lock, runtime_lock}).size(), 2u) << "the game holds both locks";
    // The developer keys on, and the video statistics in a box.
    server.key("ctrl+alt+d");
    server.key("F8");
    std::vector<pid_t> boxes;
    ASSERT_TRUE(realdisplay::wait_until(60, [&] {
        boxes = realdisplay::children_of(game.pid());
        return !boxes.empty() || game.ended();
    })) << "no box came up";
    ASSERT_FALSE(game.ended()) << game.output();
    ASSERT_TRUE(realdisplay::wait_until(30, [&] { return !realdisplay::box_on_screen(server, "Video Stats").empty(); }))
        << "no box on the screen";
    // Short-lived children may have come and gone before it: the box is among those there now.
    boxes = realdisplay::children_of(game.pid());
    ASSERT_FALSE(boxes.empty()) << "the box's process is gone";
    EXPECT_EQ(open_files(game.pid(), {profiles_lock, runtime_lock}).size(), 2u) << "the game still holds both locks";
    for (const pid_t box : boxes)
        EXPECT_EQ(open_files(box, lock_files), std::vector<std::string>{}) << "the box's process holds them";

    ASSERT_EQ(::kill(game.pid(), SIGKILL), 0);
    ASSERT_TRUE(realdisplay::wait_until(10, [&] { return game.ended(); }));
    ASSERT_FALSE(realdisplay::process_gone(boxes.front())) << "the box outlives the game";

    const auto started = Clock::now();
    GameProcess next(server, sandbox, {});
    ASSERT_GT(next.pid(), 0);
    const bool runs = realdisplay::wait_until(60, [&] {
        return next.ended() || open_files(next.pid(), {profiles_lock, runtime_lock}).size() == 2;
    });
    const double after = realdisplay::seconds_since(started);
    ASSERT_TRUE(runs) << next.output();
    ASSERT_FALSE(next.ended()) << "the next start ended after " << after << " s: " << next.output();
    std::printf("[ figures  ] the next start holds both locks %.2f s after it began\n", after);
}

} // namespace

namespace held_main_thread {

using realdisplay::PresentLog;
using realdisplay::Shows;

// The player files as they are, by name, less the lock and its pipe, which belong to the
// copy that runs.
std::map<std::string, std::string> player_files(const gametest::GameSandbox& sandbox)
{
    std::map<std::string, std::string> files;
    std::error_code ec;
    for (const auto& entry :
         std::filesystem::directory_iterator(sandbox.data_home() + "/Quarnworks/Lexorb/profiles", ec)) {
        const std::string name = entry.path().filename().string();
        if (name != "lexorb.lock" && name != "lexorb.notify")
            files[name] = testsupport::read_file(entry.path().string());
    }
    return files;
}

struct HeldCase {
    const char* name;
    // The main thread is held in the save of this player file as the player logs off;
    // null: at a frame of the main menu.
    const char* held_in_save_of;
    // A second signal after the first, as a person who does not want to wait sends it; 0
    // for none.
    int second_signal;
};

void PrintTo(const HeldCase& c, std::ostream* out)
{
    *out << c.name;
}

class SignalWithTheMainThreadHeld : public ::testing::TestWithParam<HeldCase> {};

// The main thread is stuck (held in a call that never returns) when SIGTERM comes: the
// signal still ends the program, after a few seconds, or at once when a second signal
// follows; and what the player had saved is whole: the save cut short is not in place of
// its file, and the next start reaches the main menu with the player.
TEST_P(SignalWithTheMainThreadHeld, EndsTheGameAndLosesNoSave)
{
    const HeldCase& param = GetParam();
    if (const std::string why = realdisplay::cannot_run_program(false); !why.empty())
        GTEST_SKIP() << why;
    XServer server(false);
    ASSERT_TRUE(server.error().empty()) << server.error();
    gametest::GameSandbox sandbox(gametest::packed_game_folder());
    sandbox.set_switch("show_load_progress", "false");

    // A player of the game's own making, saved in order.
    {
        GameProcess first(server, sandbox, {});
        std::string window;
        ASSERT_TRUE(realdisplay::game_window_shown(server, first, window));
        ASSERT_TRUE(realdisplay::comes_to(server, window, first, Shows::NewPlayerDialog, 120)) << first.own_output();
        realdisplay::click_picture(server, window, 400, 296);
        server.tool({XServer::kXdotool, "type", "--delay", "60", "Ann"});
        server.key("Return");
        ASSERT_TRUE(realdisplay::comes_to(server, window, first, Shows::MainMenu, 60)) << first.own_output();
        ASSERT_EQ(::kill(first.pid(), SIGTERM), 0);
        int status = 0;
        ASSERT_TRUE(realdisplay::wait_until(30, [&] { return first.ended(&status); }, 20)) << first.own_output();
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status << "\n" << first.own_output();
    }
    const std::map<std::string, std::string> saved = player_files(sandbox);
    if (param.held_in_save_of) {
        ASSERT_TRUE(saved.count(param.held_in_save_of)) << "no player file " << param.held_in_save_of;
    }

    const PresentLog frames;
    GameProcess game(server, sandbox, {}, frames.variables(param.held_in_save_of ? param.held_in_save_of : ""));
    std::string window;
    ASSERT_TRUE(realdisplay::game_window_shown(server, game, window));
    ASSERT_TRUE(realdisplay::comes_to(server, window, game, Shows::MainMenu, 120)) << game.own_output();
    if (param.held_in_save_of)
        realdisplay::click_picture(server, window, 521, 363); // logs off: the player's file is saved
    else
        frames.hold_at_next_frame();
    ASSERT_TRUE(realdisplay::wait_until(60, [&] { return frames.held() || game.ended(); })) << "not held";
    ASSERT_FALSE(game.ended()) << game.own_output();

    ASSERT_EQ(::kill(game.pid(), SIGTERM), 0);
    const auto signalled = Clock::now();
    if (param.second_signal) {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        ::kill(game.pid(), param.second_signal);
    }
    int status = 0;
    const bool ended = realdisplay::wait_until(60, [&] { return game.ended(&status); }, 20);
    const double ended_after = realdisplay::seconds_since(signalled);
    ASSERT_TRUE(ended) << "still running 60 s after the signal\n" << game.own_output();
    std::printf("[ figures  ] %s: ended %.2f s after SIGTERM, status %d\n", param.name, ended_after,
                WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status));
    // Ended by the signal itself: by the second where there was one, else by the first
    // once the main loop left it unanswered.
    const int ended_by = param.second_signal ? param.second_signal : SIGTERM;
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == ended_by) << "status " << status << "\n" << game.own_output();

    // Every file saved before is as it was; only the cut-short save's own file is new.
    const std::map<std::string, std::string> after = player_files(sandbox);
    for (const auto& [name, bytes] : saved) {
        EXPECT_TRUE(after.count(name)) << name << " is gone";
        if (after.count(name)) {
            EXPECT_TRUE(after.at(name) == bytes) << name << " changed";
        }
    }
    for (const auto& [name, bytes] : after)
        EXPECT_TRUE(saved.count(name) || name.find(".tmp") != std::string::npos) << "new: " << name;

    GameProcess next(server, sandbox, {});
    std::string next_window;
    ASSERT_TRUE(realdisplay::game_window_shown(server, next, next_window));
    EXPECT_TRUE(realdisplay::comes_to(server, next_window, next, Shows::MainMenu, 120))
        << "the next start did not reach the main menu with the player\n" << next.own_output();
}

INSTANTIATE_TEST_SUITE_P(RealX, SignalWithTheMainThreadHeld,
                         ::testing::Values(HeldCase{"held_at_a_frame", nullptr, 0},
                                           HeldCase{"held_in_a_save", "0.dat", 0},
                                           HeldCase{"held_at_a_frame_second_signal", nullptr, SIGINT}),
                         [](const ::testing::TestParamInfo<HeldCase>& info) { return std::string(info.param.name); });

} // namespace held_main_thread
