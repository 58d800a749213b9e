// The built program in a real X window, told to end by a signal (as the system does when
// the session ends): it ends promptly in 2D and in 3D, with no question that nobody would
// answer, and keeps what a normal quit keeps. On a session bus of the test's own, it holds
// the desktop's screen saver off only while it is in front, and gives every hold back as
// it ends. Killed while a system box is open, it leaves nothing behind that keeps the next
// start from running. With its main thread stuck, a signal still ends it, and no save is
// lost. Signals that come together (a session manager's SIGTERM and SIGHUP) are one
// request, which keeps the player's game; an orderly end, however it began, has one time
// limit, which a signal does not shorten, and an end that blocks ends within it.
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
#include <optional>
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
    // The signal comes while the question at the end of a normal quit is on the screen: the
    // player switched 3D on during the run (with the developer keys' switch).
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
        server.key("ctrl+alt+d");
        server.key("shift+F8");
        std::string switched;
        ASSERT_TRUE(realdisplay::wait_until(60, [&] {
            switched = realdisplay::box_on_screen(server, "Mode Switch");
            return !switched.empty() || game.ended();
        })) << "3D was not switched";
        ASSERT_FALSE(game.ended()) << game.output();
        realdisplay::answer_box(server, switched);
        ASSERT_TRUE(realdisplay::wait_until(30, [&] { return realdisplay::children_of(game.pid()).empty(); }));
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
    if (param.question_open) {
        // The question's default answer: Hardware Acceleration stays switched on.
        EXPECT_NE(stored.find(registry_number_record("Is3D", 1)), std::string::npos) << "no Is3D = 1 stored";
    } else if (param.acceleration) {
        // Nothing asked (the player switched nothing), and nothing stores 3D off for the next start.
        EXPECT_EQ(stored.find(registry_number_record("Is3D", 0)), std::string::npos) << "Is3D = 0 stored";
    }
}

INSTANTIATE_TEST_SUITE_P(RealX, SignalEnd,
                         ::testing::Values(SignalCase{"term_2d", false, SIGTERM}, SignalCase{"term_3d", true, SIGTERM},
                                           SignalCase{"int_2d", false, SIGINT}, SignalCase{"int_3d", true, SIGINT},
                                           SignalCase{"hangup_3d", true, SIGHUP},
                                           SignalCase{"term_3d_question_open", false, SIGTERM, true},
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

// The system's box runs in a child process of the program, which holds none of its locks.
// The program killed while one is open takes the box with it, and the next start runs (it
// does not hand over to the box and end without a word).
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
    EXPECT_TRUE(realdisplay::wait_until(10, [&] { return realdisplay::process_gone(boxes.front()); }))
        << "the box outlives the game";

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

namespace player_files_kept {

using realdisplay::GameProcess;
using realdisplay::Shows;
using realdisplay::XServer;

// The next start reaches the main menu with the player: the player files are whole.
::testing::AssertionResult next_start_has_the_player(const XServer& server, const gametest::GameSandbox& sandbox)
{
    GameProcess next(server, sandbox, {});
    std::string window;
    if (const auto shown = realdisplay::game_window_shown(server, next, window); !shown)
        return shown;
    if (!realdisplay::comes_to(server, window, next, Shows::MainMenu, 120))
        return ::testing::AssertionFailure() << "the next start did not reach the main menu with the player\n"
                                             << next.own_output();
    return ::testing::AssertionSuccess();
}

// Every player file saved before is as it was; only a cut-short save's own file is new.
::testing::AssertionResult as_saved_before(const std::map<std::string, std::string>& saved,
                                           const gametest::GameSandbox& sandbox)
{
    const std::map<std::string, std::string> after = realdisplay::player_files(sandbox);
    for (const auto& [name, bytes] : saved) {
        if (!after.count(name))
            return ::testing::AssertionFailure() << name << " is gone";
        if (after.at(name) != bytes)
            return ::testing::AssertionFailure() << name << " changed";
    }
    for (const auto& [name, bytes] : after)
        if (!saved.count(name) && name.find(".tmp") == std::string::npos)
            return ::testing::AssertionFailure() << "new: " << name;
    return ::testing::AssertionSuccess();
}

} // namespace player_files_kept

namespace held_main_thread {

using realdisplay::player_files;
using realdisplay::PresentLog;
using realdisplay::Shows;

struct HeldCase {
    const char* name;
    // The main thread is held in the save of this player file as the player logs off;
    // null: at a frame of the main menu.
    const char* held_in_save_of;
    // A signal sent together with the first (as a session manager sends SIGTERM and
    // SIGHUP), 0 for none.
    int together_signal;
    // A second signal this long after the first, as a person who does not want to wait
    // sends it; 0 for none.
    int second_signal;
    int second_after_ms;
};

void PrintTo(const HeldCase& c, std::ostream* out)
{
    *out << c.name;
}

class SignalWithTheMainThreadHeld : public realdisplay::ProgramOnItsOwnServer<::testing::TestWithParam<HeldCase>> {};

// The main thread is stuck (held in a call that never returns) when SIGTERM comes: the
// signal still ends the program, after a few seconds, or at once when a second signal
// follows later (one sent together with it is the same request); and what the player had
// saved is whole: the save cut short is not in place of its file, and the next start
// reaches the main menu with the player.
TEST_P(SignalWithTheMainThreadHeld, EndsTheGameAndLosesNoSave)
{
    const HeldCase& param = GetParam();
    XServer& server = *server_;
    gametest::GameSandbox& sandbox = *sandbox_;

    // A player of the game's own making, saved in order.
    ASSERT_TRUE(realdisplay::make_player(server, sandbox));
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
    if (param.together_signal)
        ::kill(game.pid(), param.together_signal);
    if (param.second_signal) {
        std::this_thread::sleep_for(std::chrono::milliseconds(param.second_after_ms));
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
    if (param.second_signal) {
        EXPECT_LT(ended_after, param.second_after_ms / 1000.0 + 1.5) << "not at once after the second signal";
    }

    EXPECT_TRUE(player_files_kept::as_saved_before(saved, sandbox));

    EXPECT_TRUE(player_files_kept::next_start_has_the_player(server, sandbox));
}

INSTANTIATE_TEST_SUITE_P(RealX, SignalWithTheMainThreadHeld,
                         ::testing::Values(HeldCase{"held_at_a_frame", nullptr, 0, 0, 0},
                                           HeldCase{"held_in_a_save", "0.dat", 0, 0, 0},
                                           HeldCase{"held_at_a_frame_second_signal", nullptr, 0, SIGINT, 2000},
                                           HeldCase{"held_at_a_frame_together_then_later", nullptr, SIGHUP, SIGINT, 2000}),
                         [](const ::testing::TestParamInfo<HeldCase>& info) { return std::string(info.param.name); });

} // namespace held_main_thread

namespace orderly_end {

using realdisplay::player_files;
using realdisplay::PresentLog;
using realdisplay::Shows;

// The time an orderly end may take (the program's own limit), and what it takes the
// program to notice a signal and the test to see it ended, generously.
constexpr double kEndLimitSeconds = 45;
constexpr double kMargin = 15;

// The names of the files the program renamed into place since the moment.
std::vector<std::string> renamed_since(const PresentLog& log, Clock::time_point since)
{
    std::vector<std::string> names;
    for (const PresentLog::FileCall& call : log.file_calls())
        if (call.what == "rename" && call.at >= since)
            names.push_back(call.target.substr(call.target.rfind('/') + 1));
    return names;
}

std::string listed(const std::vector<std::string>& names)
{
    std::string text;
    for (const std::string& name : names)
        text += (text.empty() ? "" : " ") + name;
    return text;
}

bool has(const std::vector<std::string>& names, const std::string& name)
{
    return std::find(names.begin(), names.end(), name) != names.end();
}

// The exit status, or the ending signal as a negative number.
int status_figure(int status)
{
    return WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
}

// The player "Ann", done with the tutorial so that the game in play is kept in her file,
// at the main menu of the built program in a real X window of the test's own; the preload
// library lists the program's renames and fsyncs.
template <class Param>
class PlayerAtTheMenu : public ::testing::TestWithParam<Param> {
protected:
    // The player made and saved, and the program started again and at the main menu; the
    // rename that would put a saved file of that name in place is held for good.
    ::testing::AssertionResult reach_the_menu(const std::string& held_in_save_of = {})
    {
        server_.emplace(false);
        if (!server_->error().empty())
            return ::testing::AssertionFailure() << server_->error();
        sandbox_.emplace(gametest::packed_game_folder());
        sandbox_->set_switch("show_load_progress", "false");
        sandbox_->set_switch("show_tutorial", "false");
        if (auto made = realdisplay::make_player(*server_, *sandbox_); !made)
            return made;
        saved_ = player_files(*sandbox_);
        game_.emplace(*server_, *sandbox_, std::vector<std::string>{}, log_.variables(held_in_save_of));
        if (auto shown = realdisplay::game_window_shown(*server_, *game_, window_); !shown)
            return shown;
        if (!realdisplay::comes_to(*server_, window_, *game_, Shows::MainMenu, 120))
            return ::testing::AssertionFailure() << "no main menu\n" << game_->own_output();
        return ::testing::AssertionSuccess();
    }

    // Quit from the main menu: "Exit", then "Quit" in its question.
    ::testing::AssertionResult quit_from_the_menu()
    {
        if (!realdisplay::quit_from_the_menu(*server_, window_, *game_))
            return ::testing::AssertionFailure() << "no question after Exit\n" << game_->own_output();
        return ::testing::AssertionSuccess();
    }

    // Whether the run is marked as ended in order in the engine's settings.
    bool marked_as_ended() const
    {
        const std::string key = sandbox_->config_home() + "/Quarnworks/Lexorb/registry/software/quarnworks/lexorb.key";
        return testsupport::read_file(key).find(realdisplay::registry_number_record("InProgress", 0)) != std::string::npos;
    }

    std::optional<XServer> server_;
    std::optional<gametest::GameSandbox> sandbox_;
    // The player files as the player's making left them.
    std::map<std::string, std::string> saved_;
    const PresentLog log_;
    std::optional<GameProcess> game_;
    std::string window_;
};

struct TogetherCase {
    const char* name;
    bool in_a_level;
};

void PrintTo(const TogetherCase& c, std::ostream* out)
{
    *out << c.name;
}

class SignalsTogether : public PlayerAtTheMenu<TogetherCase> {};

// A session manager ends a session's processes with SIGTERM and SIGHUP at once: one
// request, which the game answers as it does SIGTERM alone. It ends with 0, and the exit
// save is written, first in the end: a level in play is there at the next start.
TEST_P(SignalsTogether, AreOneRequestThatKeepsThePlayersGame)
{
    const TogetherCase& param = GetParam();
    if (const std::string why = realdisplay::cannot_run_program(false); !why.empty())
        GTEST_SKIP() << why;
    ASSERT_TRUE(reach_the_menu());
    if (param.in_a_level) {
        realdisplay::click_picture(*server_, window_, 400, 180); // "Play": a new game's first level
        int away = 0;
        ASSERT_TRUE(realdisplay::wait_until(60, [&] {
            realdisplay::Picture screen;
            const bool menu = server_->screenshot(screen) &&
                              realdisplay::screen_shows(screen, realdisplay::placement(*server_, window_), Shows::MainMenu);
            away = menu ? 0 : away + 1;
            return away >= 3 || game_->ended();
        }, 300)) << "the level did not come";
        ASSERT_FALSE(game_->ended()) << game_->own_output();
    }

    const auto signalled = Clock::now();
    ASSERT_EQ(::kill(game_->pid(), SIGTERM), 0);
    ASSERT_EQ(::kill(game_->pid(), SIGHUP), 0);
    int status = 0;
    const bool ended = realdisplay::wait_until(30, [&] { return game_->ended(&status); }, 20);
    const double ended_after = realdisplay::seconds_since(signalled);
    ASSERT_TRUE(ended) << "still running 30 s after the signals\n" << game_->own_output();
    const std::vector<std::string> renamed = renamed_since(log_, signalled);
    std::printf("[ figures  ] %s: SIGTERM+SIGHUP: status %d after %.2f s; renamed: %s\n", param.name,
                status_figure(status), ended_after, listed(renamed).c_str());
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status << "\n" << game_->own_output();
    // The player's game first: an end cut short later keeps it.
    EXPECT_TRUE(!renamed.empty() && renamed.front() == "0.dat") << "the exit save is not the first: " << listed(renamed);
    EXPECT_TRUE(marked_as_ended());
    if (param.in_a_level) {
        EXPECT_NE(testsupport::read_file(sandbox_->profiles_folder() + "/0.dat")
                      .find("class quarn::lexorb::SimpleGame"),
                  std::string::npos)
            << "the level is not in the player's file";
    }
}

INSTANTIATE_TEST_SUITE_P(RealX, SignalsTogether,
                         ::testing::Values(TogetherCase{"at_the_menu", false}, TogetherCase{"in_a_level", true}),
                         [](const ::testing::TestParamInfo<TogetherCase>& info) { return std::string(info.param.name); });

struct SlowEndCase {
    const char* name;
    // A later signal this long after the first, 0 for none.
    int second_after_ms;
};

void PrintTo(const SlowEndCase& c, std::ostream* out)
{
    *out << c.name;
}

class SignalDuringASlowEnd : public PlayerAtTheMenu<SlowEndCase> {};

// The player quits from the menu on a disk where every fsync takes a second, and SIGTERM
// comes a second later (the session ends meanwhile): the end goes on in its own time and
// writes every save, the player's game first. A later signal still ends it at once,
// leaving every file whole.
TEST_P(SignalDuringASlowEnd, DoesNotCutTheEndShort)
{
    const SlowEndCase& param = GetParam();
    if (const std::string why = realdisplay::cannot_run_program(false); !why.empty())
        GTEST_SKIP() << why;
    ASSERT_TRUE(reach_the_menu());
    log_.slow_fsyncs_from_now(1000);
    const auto quit = Clock::now();
    ASSERT_TRUE(quit_from_the_menu());
    std::this_thread::sleep_for(std::chrono::seconds(1));
    ASSERT_FALSE(game_->ended()) << game_->own_output();
    ASSERT_EQ(::kill(game_->pid(), SIGTERM), 0);
    const auto signalled = Clock::now();
    if (param.second_after_ms) {
        std::this_thread::sleep_for(std::chrono::milliseconds(param.second_after_ms));
        ASSERT_FALSE(game_->ended()) << "ended before the second signal\n" << game_->own_output();
        ASSERT_EQ(::kill(game_->pid(), SIGINT), 0);
    }
    int status = 0;
    const bool ended = realdisplay::wait_until(kEndLimitSeconds + kMargin, [&] { return game_->ended(&status); }, 20);
    const double ended_after = realdisplay::seconds_since(quit);
    ASSERT_TRUE(ended) << "still running " << ended_after << " s after the quit\n" << game_->own_output();
    const std::vector<std::string> renamed = renamed_since(log_, quit);
    std::printf("[ figures  ] %s: ended %.2f s after the quit, status %d; renamed: %s\n", param.name, ended_after,
                status_figure(status), listed(renamed).c_str());

    if (param.second_after_ms) {
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGINT) << "status " << status << "\n" << game_->own_output();
        EXPECT_LT(realdisplay::seconds_since(signalled), param.second_after_ms / 1000.0 + 1.5)
            << "not at once after the second signal";
        // Each player file is the one saved before or the exit save's whole file.
        EXPECT_TRUE(player_files_kept::next_start_has_the_player(*server_, *sandbox_));
        return;
    }
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status << "\n" << game_->own_output();
    for (const char* name : {"0.dat", "lexorb.key", "config_user.cfg.xml"})
        EXPECT_TRUE(has(renamed, name)) << name << " not saved: " << listed(renamed);
    EXPECT_TRUE(!renamed.empty() && renamed.front() == "0.dat") << "the exit save is not the first: " << listed(renamed);
    EXPECT_TRUE(marked_as_ended());
}

INSTANTIATE_TEST_SUITE_P(RealX, SignalDuringASlowEnd,
                         ::testing::Values(SlowEndCase{"quit_then_signal", 0},
                                           SlowEndCase{"quit_then_two_signals", 3000}),
                         [](const ::testing::TestParamInfo<SlowEndCase>& info) { return std::string(info.param.name); });

class EndThatBlocks : public PlayerAtTheMenu<bool> {};

// The end blocks for good (in the exit save's rename, as a save on a disk that stops
// answering would): after SIGTERM (the run ended by it), or after a quit from the menu
// with no signal at all (the run ended with 1), the program still ends within the end's
// limit, and every player file is whole: the blocked save is not in place of its file.
TEST_P(EndThatBlocks, EndsWithinTheLimit)
{
    const bool by_signal = GetParam();
    if (const std::string why = realdisplay::cannot_run_program(false); !why.empty())
        GTEST_SKIP() << why;
    ASSERT_TRUE(reach_the_menu("0.dat"));
    if (by_signal) {
        ASSERT_EQ(::kill(game_->pid(), SIGTERM), 0);
    } else {
        ASSERT_TRUE(quit_from_the_menu());
    }
    const auto asked = Clock::now();
    ASSERT_TRUE(realdisplay::wait_until(30, [&] { return log_.held() || game_->ended(); })) << "the exit save did not block";
    int status = 0;
    const bool ended = realdisplay::wait_until(kEndLimitSeconds + kMargin, [&] { return game_->ended(&status); }, 20);
    const double ended_after = realdisplay::seconds_since(asked);
    ASSERT_TRUE(ended) << "still running " << ended_after << " s after the end began\n" << game_->own_output();
    std::printf("[ figures  ] %s: the blocked end ended after %.2f s, status %d\n", by_signal ? "signal" : "quit",
                ended_after, status_figure(status));
    if (by_signal) {
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << "status " << status << "\n" << game_->own_output();
    } else {
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << "status " << status << "\n" << game_->own_output();
    }
    // Not by a shorter limit: a signal taken up, or a quit, has the whole end's time.
    EXPECT_GE(ended_after, kEndLimitSeconds - 1);
    EXPECT_NE(game_->own_output().find("Lexorb: the program did not end in time, and ends at once."), std::string::npos)
        << game_->own_output();

    EXPECT_TRUE(player_files_kept::as_saved_before(saved_, *sandbox_));
    EXPECT_TRUE(player_files_kept::next_start_has_the_player(*server_, *sandbox_));
}

// Each on its own: each waits out the end's limit.
INSTANTIATE_TEST_SUITE_P(AfterASignal, EndThatBlocks, ::testing::Values(true),
                         [](const ::testing::TestParamInfo<bool>&) { return std::string("sigterm"); });
INSTANTIATE_TEST_SUITE_P(AfterAQuit, EndThatBlocks, ::testing::Values(false),
                         [](const ::testing::TestParamInfo<bool>&) { return std::string("no_signal"); });

} // namespace orderly_end
