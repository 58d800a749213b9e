// The built program in a real X window, started while a copy of it runs: the later start
// hands over to that copy and ends. Where the copy is stuck (stopped, or its main thread
// held in a call that never returns), the later start says so, in a box and on standard
// error, with the copy's process id, and ends with 1, whether the two share the player
// files or only the run-time folder. A copy that is ending, or still on its way to its
// loop, is not stuck: the later start waits for the end and then runs itself, or hands
// over once the copy has come to its loop. A later start that ends in the hand-over has
// written nothing of its own; one that waits for an ending copy reads the files the copy
// writes as it ends only after the copy's last save.
#include "platform/registry/registry.h"
#include "support/FirstScreens.h"
#include "support/PresentLog.h"
#include "support/RealDisplay.h"

#include "platform/system/single_instance.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <algorithm>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <ostream>
#include <set>
#include <string>
#include <sys/stat.h>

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

class LaterStart : public realdisplay::ProgramOnItsOwnServer<::testing::TestWithParam<HandOverCase>> {};

// The engine's settings of the sandbox's account.
std::string settings_file(const gametest::GameSandbox& sandbox)
{
    return sandbox.config_home() + "/Quarnworks/Lexorb/registry/software/quarnworks/lexorb.key";
}

TEST_P(LaterStart, HandsOverOrSaysTheCopyDoesNotAnswer)
{
    const HandOverCase& param = GetParam();
    XServer& server = *server_;
    gametest::GameSandbox& sandbox = *sandbox_;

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
    std::string own_settings;
    if (param.own_player_files) {
        own = std::make_unique<gametest::GameSandbox>(gametest::packed_game_folder());
        variables.emplace_back("XDG_RUNTIME_DIR", sandbox.runtime_dir());
        // Its settings say its last run ended.
        platform::RegistryStore store(own->config_home() + "/Quarnworks/Lexorb/registry");
        ASSERT_TRUE(store.write_dword("SOFTWARE\\Quarnworks\\Lexorb", "InProgress", 0));
        own_settings = testsupport::read_file(settings_file(*own));
    }
    // A later start that ends in the hand-over (through the engine's lock, where it has
    // player files of its own) has read and written nothing of its homes: its settings
    // are as they were, and its options never written.
    const auto wrote_nothing = [&] {
        if (!own)
            return;
        EXPECT_EQ(testsupport::read_file(settings_file(*own)), own_settings) << "the settings were written";
        EXPECT_FALSE(std::filesystem::exists(own->user_config_file())) << "the options were written";
    };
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
        wrote_nothing();
        return;
    }
    ASSERT_FALSE(box.empty()) << "ended with no word, status " << status << " after " << after << " s\n"
                              << later.own_output();
    std::printf("[ figures  ] %s: the later start said so after %.2f s\n", param.name, after);
    // In the same words, whichever box says it.
    const std::string told = "a copy of the game is running (process id " + std::to_string(copy.pid()) +
                             ") but is not answering.\nEnd it, then start the game again.";
    EXPECT_NE(later.own_output().find(told), std::string::npos) << later.own_output();

    // The player reads it and closes the box.
    realdisplay::answer_box(server, box);
    ASSERT_TRUE(realdisplay::wait_until(30, [&] { return later.ended(&status); })) << "the box did not close";
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << "status " << status << "\n" << later.own_output();
    wrote_nothing();
}

INSTANTIATE_TEST_SUITE_P(
    RealX, LaterStart,
    ::testing::Values(HandOverCase{"answering", Copy::Answering},
                      HandOverCase{"answering_only_the_run_time_folder_shared", Copy::Answering, true},
                      HandOverCase{"stopped", Copy::Stopped},
                      HandOverCase{"main_thread_held", Copy::MainThreadHeld},
                      HandOverCase{"main_thread_held_only_the_run_time_folder_shared", Copy::MainThreadHeld, true,
                                   "FATAL ERROR"}),
    [](const ::testing::TestParamInfo<HandOverCase>& info) { return std::string(info.param.name); });

} // namespace hand_over

namespace on_its_way {

using realdisplay::Clock;
using realdisplay::GameProcess;
using realdisplay::PresentLog;
using realdisplay::Shows;
using realdisplay::XServer;

// Waits until the program has made no rename or fsync for the time given (its writes of
// the moment are over); whether that came within the limit.
bool disk_quiet(const PresentLog& frames, double quiet_seconds, double limit)
{
    std::size_t seen = frames.file_calls().size();
    auto since = Clock::now();
    return realdisplay::wait_until(limit, [&] {
        const std::size_t now = frames.file_calls().size();
        if (now != seen) {
            seen = now;
            since = Clock::now();
        }
        return realdisplay::seconds_since(since) >= quiet_seconds;
    }, 100);
}

// A copy of the game on its way, and a later start beside it.
using CopyOnItsWay = realdisplay::ProgramOnItsOwnServer<>;

// How the copy's end begins.
enum class EndBegunBy { signal, quit };

const char* name_of(EndBegunBy by)
{
    return by == EndBegunBy::signal ? "sigterm" : "quit_from_the_menu";
}

void PrintTo(EndBegunBy by, std::ostream* out)
{
    *out << name_of(by);
}

// Suites of their own, so that they run side by side.
class LaterStartBesideACopyThatIsEnding
    : public realdisplay::ProgramOnItsOwnServer<::testing::TestWithParam<EndBegunBy>> {};
class LaterStartBesideACopyStillStarting : public CopyOnItsWay {};

// The copy is told to end at the main menu (SIGTERM, or the player quits, which ends its
// loop without the engine's shutdown), and its end is slow, every fsync taking its time:
// the later start waits for it, saying so in a box that goes once the end is over, and
// then starts itself; the copy ends in order, its exit save made, and the later start
// comes to the main menu with the copy's player. The copy writes everything before it
// lets its files go, and the later start reads nothing before it holds them: it first
// opens the options, the engine's settings and the players list after the copy's last
// save of any file, and no save of either fails.
TEST_P(LaterStartBesideACopyThatIsEnding, WaitsForItThenStartsWithItsExitSave)
{
    XServer& server = *server_;
    const gametest::GameSandbox& sandbox = *sandbox_;

    // Half a second each: an end that writes a few files once still takes seconds.
    PresentLog frames;
    frames.slow_fsyncs(500);
    GameProcess copy(server, sandbox, {}, frames.variables());
    std::string window;
    ASSERT_TRUE(realdisplay::game_window_shown(server, copy, window));
    ASSERT_TRUE(realdisplay::comes_to(server, window, copy, Shows::NewPlayerDialog, 120)) << copy.own_output();
    realdisplay::click_picture(server, window, 400, 296);
    server.tool({XServer::kXdotool, "type", "--delay", "60", "Ann"});
    server.key("Return");
    ASSERT_TRUE(realdisplay::comes_to(server, window, copy, Shows::MainMenu, 60)) << copy.own_output();
    ASSERT_TRUE(disk_quiet(frames, 2, 120)) << "the copy writes on";

    const std::size_t calls_before = frames.file_calls().size();
    const auto signalled = Clock::now();
    if (GetParam() == EndBegunBy::signal)
        ASSERT_EQ(::kill(copy.pid(), SIGTERM), 0);
    else
        ASSERT_TRUE(realdisplay::quit_from_the_menu(server, window, copy)) << copy.own_output();
    // Its end has begun once it writes. It is then stopped where it is until the later
    // start has said that it waits: on a loaded machine the later start may take longer to
    // come to its wait than the copy takes to end.
    ASSERT_TRUE(realdisplay::wait_until(30, [&] { return frames.file_calls().size() > calls_before || copy.ended(); }))
        << copy.own_output();
    ASSERT_FALSE(copy.ended()) << "the end was over at once: nothing to wait for\n" << copy.own_output();
    ASSERT_EQ(::kill(copy.pid(), SIGSTOP), 0);
    const auto stopped = Clock::now();

    const auto started = Clock::now();
    PresentLog later_files;
    later_files.record_opens_under(std::filesystem::path(sandbox.config_home()).parent_path().string());
    GameProcess later(server, sandbox, {}, later_files.variables());
    ASSERT_GT(later.pid(), 0);
    // The box that says it waits, on the screen while the copy ends.
    std::string notice;
    const bool told = realdisplay::wait_until(60, [&] {
        notice = realdisplay::box_on_screen(server, "Lexorb");
        return !notice.empty() || later.ended();
    });
    const double told_after = realdisplay::seconds_since(started);
    ASSERT_EQ(::kill(copy.pid(), SIGCONT), 0);
    const double stopped_for = realdisplay::seconds_since(stopped);
    ASSERT_TRUE(told) << later.own_output();
    ASSERT_FALSE(notice.empty()) << "no word that it waits\n" << later.own_output();
    EXPECT_FALSE(later.ended()) << later.own_output();
    const std::string waits = "Waiting for a copy of the game to end (process id " + std::to_string(copy.pid()) + ")";
    EXPECT_NE(later.own_output().find(waits), std::string::npos) << later.own_output();

    int status = 0;
    ASSERT_TRUE(realdisplay::wait_until(120, [&] { return copy.ended(&status); }, 20)) << copy.own_output();
    const double ended_after = realdisplay::seconds_since(signalled);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status << "\n" << copy.own_output();
    // Its exit save: the player's file was put in place during the end.
    bool saved = false;
    for (const PresentLog::FileCall& call : frames.file_calls())
        saved = saved || (call.at >= signalled && call.what == "rename" &&
                          std::filesystem::path(call.target).filename() == "0.dat");
    EXPECT_TRUE(saved) << "no exit save of the player";

    EXPECT_TRUE(realdisplay::wait_until(30, [&] { return realdisplay::box_on_screen(server, "Lexorb").empty(); }))
        << "the box stays after the wait";
    std::string later_window;
    ASSERT_TRUE(realdisplay::game_window_shown(server, later, later_window)) << later.own_output();
    const double shown_after = realdisplay::seconds_since(started);
    EXPECT_TRUE(realdisplay::comes_to(server, later_window, later, Shows::MainMenu, 120))
        << "the later start did not come to the main menu with the copy's player\n" << later.own_output();
    EXPECT_EQ(later.own_output().find("not answering"), std::string::npos) << later.own_output();
    std::printf("[ figures  ] the copy ended %.2f s after its end began (%.2f s of it stopped), status %d; the later "
                "start said it waits after %.2f s and showed its window after %.2f s\n",
                ended_after, stopped_for, WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status), told_after,
                shown_after);

    // The copy's last saves of each file, and the later start's first opens.
    const std::vector<PresentLog::FileCall> copy_calls = frames.file_calls();
    const std::vector<PresentLog::FileCall> later_calls = later_files.file_calls();
    std::map<std::string, Clock::time_point> last_save;
    Clock::time_point last_of_all{};
    for (const PresentLog::FileCall& call : copy_calls) {
        EXPECT_NE(call.what, "failed-rename") << "the copy's save of " << call.target;
        if (call.what == "rename" && call.at >= signalled) {
            last_save[std::filesystem::path(call.target).filename()] = call.at;
            last_of_all = std::max(last_of_all, call.at);
        }
    }
    std::map<std::string, Clock::time_point> first_open;
    for (const PresentLog::FileCall& call : later_calls) {
        EXPECT_NE(call.what, "failed-rename") << "the later start's save of " << call.target;
        if (call.what == "open")
            first_open.emplace(std::filesystem::path(call.target).filename(), call.at);
    }
    std::string order;
    for (const char* name : {"config_user.cfg.xml", "lexorb.key", "users.id"}) {
        const bool saved_at_end = last_save.count(name) != 0;
        if (saved_at_end)
            order += std::string("\n    the copy's last save of ") + name + " at " +
                     std::to_string(realdisplay::seconds_between(signalled, last_save[name])) + " s";
        ASSERT_TRUE(first_open.count(name)) << "the later start never opened " << name;
        order += std::string("\n    the later start's first open of ") + name + " at " +
                 std::to_string(realdisplay::seconds_between(signalled, first_open[name])) + " s";
        EXPECT_GT(first_open[name], last_of_all)
            << name << " was opened " << realdisplay::seconds_between(first_open[name], last_of_all)
            << " s before the copy's last save" << order;
    }
    EXPECT_TRUE(last_save.count("config_user.cfg.xml") && last_save.count("lexorb.key"))
        << "the copy's end saved neither the options nor the settings" << order;
    std::printf("[ figures  ] from the copy's end on: the copy's last save at %.3f s%s\n",
                realdisplay::seconds_between(signalled, last_of_all), order.c_str());
}

INSTANTIATE_TEST_SUITE_P(EndBegun, LaterStartBesideACopyThatIsEnding,
                         ::testing::Values(EndBegunBy::signal, EndBegunBy::quit),
                         [](const ::testing::TestParamInfo<EndBegunBy>& info) { return name_of(info.param); });

// The copy is on its way to its loop (stopped there for a while, as a loaded machine with a
// slow disk may keep it) when the later start comes: the later start waits, says nothing,
// and hands over once the copy's loop runs; the copy comes to its first screen.
TEST_F(LaterStartBesideACopyStillStarting, HandsOverOnceItsLoopRuns)
{
    XServer& server = *server_;
    const gametest::GameSandbox& sandbox = *sandbox_;
    const std::string pipe = sandbox.data_home() + "/Quarnworks/Lexorb/profiles/lexorb.notify";

    // Its start slow, so that it is stopped on its way.
    PresentLog frames;
    frames.slow_fsyncs(200);
    GameProcess copy(server, sandbox, {}, frames.variables());
    ASSERT_TRUE(realdisplay::wait_until(60, [&] { return std::filesystem::exists(pipe) || copy.ended(); }, 5))
        << copy.own_output();
    ASSERT_EQ(::kill(copy.pid(), SIGSTOP), 0);
    ASSERT_FALSE(copy.ended()) << copy.own_output();
    ASSERT_TRUE(frames.presents().empty()) << "the copy was stopped only after its first frame";

    const auto started = Clock::now();
    GameProcess later(server, sandbox, {});
    ASSERT_GT(later.pid(), 0);
    // Longer than a copy whose loop runs has to answer.
    const auto quiet = [&] { return realdisplay::box_on_screen(server, "Lexorb").empty() && !later.ended(); };
    EXPECT_FALSE(realdisplay::wait_until(8, [&] { return !quiet(); }, 200))
        << "the later start did not wait\n" << later.own_output();

    ASSERT_EQ(::kill(copy.pid(), SIGCONT), 0);
    const auto went_on = Clock::now();
    int status = 0;
    std::string box;
    ASSERT_TRUE(realdisplay::wait_until(120, [&] {
        box = realdisplay::box_on_screen(server, "Lexorb");
        return !box.empty() || later.ended(&status);
    })) << "neither ended nor said anything\n" << later.own_output();
    ASSERT_TRUE(box.empty()) << "a box came up\n" << later.own_output();
    const double handed_after = realdisplay::seconds_since(went_on);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status << "\n" << later.own_output();
    EXPECT_EQ(later.own_output().find("not answering"), std::string::npos) << later.own_output();

    std::string window;
    ASSERT_TRUE(realdisplay::game_window_shown(server, copy, window));
    EXPECT_TRUE(realdisplay::comes_to(server, window, copy, Shows::NewPlayerDialog, 120)) << copy.own_output();
    Clock::time_point first_frame{};
    ASSERT_TRUE(frames.first_after(started, 1, first_frame));
    std::printf("[ figures  ] the later start waited %.2f s for the stopped copy, then ended with %d %.2f s after it "
                "went on; the copy's first frame %.2f s after it went on\n",
                realdisplay::seconds_between(started, went_on), WIFEXITED(status) ? WEXITSTATUS(status) : -1,
                handed_after, realdisplay::seconds_between(went_on, first_frame));
}

} // namespace on_its_way

namespace waiting_start {

using realdisplay::Clock;
using realdisplay::GameProcess;
using realdisplay::Shows;
using realdisplay::XServer;

// The names of a copy that is ending, held by this test in its place (its process id then
// names the copy): the player files' lock and the engine's run-time name, each let go of
// when the test says.
struct EndingCopy {
    std::unique_ptr<platform::SingleInstance> player_files;
    std::unique_ptr<platform::SingleInstance> run_time;

    explicit EndingCopy(const gametest::GameSandbox& sandbox)
    {
        const std::string profiles = sandbox.profiles_folder();
        std::filesystem::create_directories(profiles);
        std::filesystem::create_directories(sandbox.runtime_dir());
        ::chmod(sandbox.runtime_dir().c_str(), 0700);
        player_files = std::make_unique<platform::SingleInstance>("lexorb", profiles);
        run_time = std::make_unique<platform::SingleInstance>("LexorbMutex", sandbox.runtime_dir());
        std::uint32_t w = 0, l = 0;
        for (platform::SingleInstance* held : {player_files.get(), run_time.get()}) {
            held->poll(w, l);
            held->mark_ending();
        }
    }
    bool held() const { return player_files->is_first() && run_time->is_first(); }
};

// Whether the process has the file open.
bool has_open(pid_t pid, const std::string& path)
{
    std::error_code error;
    const std::string folder = "/proc/" + std::to_string(pid) + "/fd";
    for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
        std::error_code unread;
        if (std::filesystem::read_symlink(entry.path(), unread) == path)
            return true;
    }
    return false;
}

std::size_t count_of(const std::string& text, const std::string& part)
{
    std::size_t count = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size()))
        ++count;
    return count;
}

class LaterStartBesideACopyLettingGoOfOneNameAfterTheOther : public realdisplay::ProgramOnItsOwnServer<> {};

// The copy lets go of the player files first, and of the engine's run-time name only a
// while after the later start waits for that too: the player sees one box, from the first
// wait until the start holds both, naming the copy's process; then the start comes to its
// first screen.
TEST_F(LaterStartBesideACopyLettingGoOfOneNameAfterTheOther, OneBoxForTheWholeWait)
{
    XServer& server = *server_;
    const gametest::GameSandbox& sandbox = *sandbox_;
    EndingCopy copy(sandbox);
    ASSERT_TRUE(copy.held());
    const std::string run_time_lock =
        std::filesystem::weakly_canonical(sandbox.runtime_dir() + "/LexorbMutex.lock").string();

    const auto started = Clock::now();
    GameProcess later(server, sandbox, {});
    ASSERT_GT(later.pid(), 0);
    std::set<std::string> boxes;
    std::optional<Clock::time_point> seen_at, files_let_go_at, run_time_waited_at, run_time_let_go_at;
    double without_a_box = 0; // seconds the player saw no box between the first and the end of the wait
    auto looked = Clock::now();
    while (realdisplay::seconds_since(started) < 120 && !later.ended()) {
        const std::string box = realdisplay::box_on_screen(server, "Lexorb");
        const auto now = Clock::now();
        if (!box.empty()) {
            boxes.insert(box);
            if (!seen_at)
                seen_at = now;
        } else if (seen_at && copy.run_time) {
            without_a_box += realdisplay::seconds_between(looked, now);
        } else if (run_time_let_go_at) {
            break;
        }
        looked = now;
        if (seen_at && copy.player_files && realdisplay::seconds_between(*seen_at, now) >= 0.5) {
            copy.player_files.reset();
            files_let_go_at = now;
        }
        if (files_let_go_at && !run_time_waited_at && has_open(later.pid(), run_time_lock))
            run_time_waited_at = now;
        // Longer than a moment: a wait that told nothing would tell now.
        if (run_time_waited_at && copy.run_time && realdisplay::seconds_between(*run_time_waited_at, now) >= 2.5) {
            copy.run_time.reset();
            run_time_let_go_at = now;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    ASSERT_TRUE(seen_at) << "no box said that it waits\n" << later.own_output();
    ASSERT_TRUE(run_time_waited_at) << "the later start never waited for the run-time name\n" << later.own_output();
    ASSERT_TRUE(run_time_let_go_at) << later.own_output();
    EXPECT_EQ(boxes.size(), 1u) << "one box after the other";
    EXPECT_EQ(without_a_box, 0.0) << "no box for a while in the wait";
    const std::string waits = "Waiting for a copy of the game to end (process id ";
    EXPECT_EQ(count_of(later.own_output(), waits), 1u) << later.own_output();
    EXPECT_EQ(count_of(later.own_output(), waits + std::to_string(::getpid()) + ")"), 1u) << later.own_output();
    std::printf("[ figures  ] boxes %zu, %.2f s without one; told after %.2f s, the player files let go of %.2f s later, "
                "the run-time name waited for %.2f s after that and let go of %.2f s later\n",
                boxes.size(), without_a_box, realdisplay::seconds_between(started, *seen_at),
                realdisplay::seconds_between(*seen_at, *files_let_go_at),
                realdisplay::seconds_between(*files_let_go_at, *run_time_waited_at),
                realdisplay::seconds_between(*run_time_waited_at, *run_time_let_go_at));

    EXPECT_TRUE(realdisplay::wait_until(30, [&] { return realdisplay::box_on_screen(server, "Lexorb").empty(); }))
        << "the box stays after the wait";
    std::string window;
    ASSERT_TRUE(realdisplay::game_window_shown(server, later, window)) << later.own_output();
    EXPECT_TRUE(realdisplay::comes_to(server, window, later, Shows::NewPlayerDialog, 120)) << later.own_output();
}

// How a start that waits for a copy to end ends before it runs.
enum class StartEndedBy { sigterm, sigkill, crash };

const char* name_of(StartEndedBy by)
{
    return by == StartEndedBy::sigterm ? "sigterm" : by == StartEndedBy::sigkill ? "sigkill" : "crash";
}

void PrintTo(StartEndedBy by, std::ostream* out)
{
    *out << name_of(by);
}

class WaitingStartEnded : public realdisplay::ProgramOnItsOwnServer<::testing::TestWithParam<StartEndedBy>> {};

// A later start waits for a copy whose end takes long, saying so in its box, and is ended
// meanwhile (the system ending the session, the player killing it, a crash): its box goes
// with it rather than promise a start that never comes.
TEST_P(WaitingStartEnded, TakesItsBoxWithIt)
{
    XServer& server = *server_;
    const gametest::GameSandbox& sandbox = *sandbox_;
    EndingCopy copy(sandbox);
    ASSERT_TRUE(copy.held());

    GameProcess later(server, sandbox, {});
    ASSERT_GT(later.pid(), 0);
    std::string box;
    ASSERT_TRUE(realdisplay::wait_until(60, [&] {
        box = realdisplay::box_on_screen(server, "Lexorb");
        return !box.empty() || later.ended();
    })) << later.own_output();
    ASSERT_FALSE(box.empty()) << "no box said that it waits\n" << later.own_output();

    const int signal = GetParam() == StartEndedBy::sigterm ? SIGTERM : GetParam() == StartEndedBy::sigkill ? SIGKILL : SIGSEGV;
    const auto ended = Clock::now();
    ASSERT_EQ(::kill(later.pid(), signal), 0);
    const bool gone = realdisplay::wait_until(20, [&] { return realdisplay::box_on_screen(server, "Lexorb").empty(); }, 100);
    const double gone_after = realdisplay::seconds_since(ended);
    EXPECT_TRUE(gone) << "the box is still on the screen after 20 s; the start "
                      << (later.ended() ? "ended" : "runs (a crash waits for its report)") << "\n"
                      << later.own_output();
    std::printf("[ figures  ] %s: the box went %.2f s after the start was ended\n", name_of(GetParam()), gone_after);
    if (GetParam() != StartEndedBy::crash) {
        int status = 0;
        EXPECT_TRUE(realdisplay::wait_until(20, [&] { return later.ended(&status); })) << later.own_output();
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal) << "status " << status;
    }
}

INSTANTIATE_TEST_SUITE_P(RealX, WaitingStartEnded,
                         ::testing::Values(StartEndedBy::sigterm, StartEndedBy::sigkill, StartEndedBy::crash),
                         [](const ::testing::TestParamInfo<StartEndedBy>& info) { return name_of(info.param); });

} // namespace waiting_start
