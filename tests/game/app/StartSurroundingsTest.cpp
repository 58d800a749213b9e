// The built program in a real X window, started as the system or a shell may start it:
// with a pipe where the account's file of options belongs, with an empty environment
// (its display and a temporary folder alone: no HOME, no XDG variables), with a home
// folder that does not exist, and as a background job of a shell, which starts it with
// the terminal's interrupt ignored.
#include "support/FirstScreens.h"
#include "support/RealDisplay.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <grp.h>
#include <optional>
#include <pwd.h>
#include <sched.h>
#include <string>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;
using realdisplay::Clock;
using realdisplay::GameProcess;
using realdisplay::Shows;
using realdisplay::XServer;

class StartSurroundings : public realdisplay::ProgramOnItsOwnServer<> {};

TEST_F(StartSurroundings, APipeWhereTheOptionsBelongIsRefusedAndTheGameStartsOnItsDefaults)
{
    const std::string options = sandbox_->user_config_file();
    fs::create_directories(fs::path(options).parent_path());
    ASSERT_EQ(::mkfifo(options.c_str(), 0600), 0);

    const auto started = Clock::now();
    GameProcess game(*server_, *sandbox_, {});
    ASSERT_GT(game.pid(), 0);
    std::string window;
    ASSERT_TRUE(realdisplay::game_window_shown(*server_, game, window, 60));
    const double shown_after = realdisplay::seconds_since(started);
    ASSERT_TRUE(realdisplay::comes_to(*server_, window, game, Shows::NewPlayerDialog, 60)) << game.own_output();
    std::printf("[ figures  ] options file a pipe: window after %.2f s, new-player dialog after %.2f s\n", shown_after,
                realdisplay::seconds_since(started));

    ASSERT_EQ(::kill(game.pid(), SIGTERM), 0);
    int status = 0;
    ASSERT_TRUE(realdisplay::wait_until(30, [&] { return game.ended(&status); })) << game.own_output();
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status << "\n" << game.own_output();
    // The pipe was never read; the options the start used (the defaults) took its place.
    EXPECT_TRUE(fs::is_regular_file(options));
    EXPECT_NE(testsupport::read_file(options).find("music_volume=\"50\""), std::string::npos)
        << testsupport::read_file(options);
}

// A program started with its display alone in its environment, and a temporary folder of
// the test's own (TMPDIR): what it makes there, its folder of the run's own and its lock
// against a second copy, is this run's, whatever else runs on the machine. In its own
// process group, with a step of the test's own in the child before it runs (the account it
// runs as, say). Ended with everything it started.
class EmptyEnvironmentRun {
public:
    EmptyEnvironmentRun(const XServer& server, const std::string& program, const std::string& game_folder,
                        const std::string& temp, const std::string& output, const std::function<bool()>& in_child)
    {
        // The sanitizers' and the sound driver's variables decide nothing about folders.
        pid_ = realdisplay::spawn({program},
                                  {"DISPLAY=" + server.display(), "TMPDIR=" + temp, "SDL_AUDIODRIVER=dummy",
                                   "ASAN_OPTIONS=detect_leaks=0"},
                                  game_folder, output, -1, in_child);
    }
    ~EmptyEnvironmentRun()
    {
        if (pid_ > 0)
            ::kill(-pid_, SIGKILL);
        realdisplay::end_group(pid_);
    }
    EmptyEnvironmentRun(const EmptyEnvironmentRun&) = delete;
    EmptyEnvironmentRun& operator=(const EmptyEnvironmentRun&) = delete;

    pid_t pid() const { return pid_; }
    bool ended(int* status = nullptr)
    {
        if (!ended_ && pid_ > 0 && ::waitpid(pid_, &status_, WNOHANG) == pid_) {
            ended_ = true;
            pid_ = -1;
        }
        if (ended_ && status)
            *status = status_;
        return ended_;
    }

private:
    pid_t pid_ = -1;
    bool ended_ = false;
    int status_ = 0;
};

// The notice that nothing is kept, told first once the loading is over: its cream panel
// over the player list.
bool nothing_kept_notice_shown(const XServer& server, const std::string& window)
{
    realdisplay::Picture screen;
    if (!server.screenshot(screen))
        return false;
    const realdisplay::Rect text = realdisplay::placement(server, window).on_screen(250, 250, 300, 60);
    return realdisplay::pixel_share(screen, text, [](int r, int g, int b) {
               return r >= 230 && g >= 214 && b >= 168;
           }) >= 0.5;
}

// A player made, as a first start asks: "Ann" typed in the new-player dialog, then the
// main menu.
template <class Game>
::testing::AssertionResult makes_a_player(const XServer& server, const std::string& window, Game& game)
{
    if (!realdisplay::comes_to(server, window, game, Shows::NewPlayerDialog, 60))
        return ::testing::AssertionFailure() << "no new-player dialog";
    server.tool({XServer::kXdotool, "type", "--window", window, "--delay", "100", "Ann"});
    server.tool({XServer::kXdotool, "key", "--window", window, "Return"});
    if (!realdisplay::comes_to(server, window, game, Shows::MainMenu, 60))
        return ::testing::AssertionFailure() << "no player was made";
    return ::testing::AssertionSuccess();
}

// A first start with nowhere to keep anything, as a player goes through it: told that
// nothing is kept (the notice goes with Enter), then a player made, and the main menu.
template <class Game>
::testing::AssertionResult plays_keeping_nothing(const XServer& server, const std::string& window, Game& game)
{
    if (!realdisplay::wait_until(120, [&] { return nothing_kept_notice_shown(server, window) || game.ended(); }, 300) ||
        game.ended())
        return ::testing::AssertionFailure() << "no notice that nothing is kept";
    server.tool({XServer::kXdotool, "key", "--window", window, "Return"});
    return makes_a_player(server, window, game);
}

// Every file and folder under the folder, by its path there.
std::vector<std::string> tree_of(const std::string& folder)
{
    std::vector<std::string> paths;
    for (const auto& entry : fs::recursive_directory_iterator(folder))
        paths.push_back(fs::relative(entry.path(), folder).string());
    std::sort(paths.begin(), paths.end());
    return paths;
}

// The folders of their own that the run with the process id made, in the temporary folder
// given, found by the id in their names: no other run's count.
std::vector<std::string> run_folders(const std::string& temp, pid_t pid)
{
    std::vector<std::string> found;
    const std::string named = "lexorb-unkept-" + std::to_string(pid) + "-";
    for (const auto& entry : fs::directory_iterator(temp))
        if (entry.path().filename().string().rfind(named, 0) == 0)
            found.push_back(entry.path().string());
    return found;
}

// The calling process made the account's, with no other group.
bool become(uid_t uid, gid_t gid)
{
    return ::setgroups(0, nullptr) == 0 && ::setgid(gid) == 0 && ::setuid(uid) == 0;
}

// Whether the account reaches the path for the access asked (access(2)'s modes), judged
// by a process of that account.
bool account_reaches(uid_t uid, gid_t gid, const std::string& path, int mode)
{
    const pid_t child = ::fork();
    if (child == 0) {
        if (!become(uid, gid))
            ::_exit(2);
        ::_exit(::access(path.c_str(), mode) == 0 ? 0 : 1);
    }
    int status = 0;
    while (child > 0 && ::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    return child > 0 && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// The first folder on the way down to the folder, itself included, that the account cannot
// enter; empty where it enters them all.
std::string folder_not_entered(uid_t uid, gid_t gid, const fs::path& folder)
{
    fs::path way;
    for (const fs::path& part : folder) {
        way /= part;
        if (!account_reaches(uid, gid, way.string(), X_OK))
            return way.string();
    }
    return {};
}

// A copy of the user list written to the path given, in which the account's home is the
// folder given.
::testing::AssertionResult write_user_list_with_home(uid_t uid, const std::string& home, const std::string& path)
{
    std::FILE* from = std::fopen("/etc/passwd", "r");
    std::FILE* to = std::fopen(path.c_str(), "w");
    bool written = from && to;
    for (passwd* entry; written && (entry = ::fgetpwent(from));) {
        if (entry->pw_uid == uid)
            entry->pw_dir = const_cast<char*>(home.c_str());
        written = ::putpwent(entry, to) == 0;
    }
    for (std::FILE* file : {from, to})
        if (file && std::fclose(file) != 0)
            written = false;
    if (!written)
        return ::testing::AssertionFailure() << "no copy of the user list at " << path << ": " << std::strerror(errno);
    return ::testing::AssertionSuccess();
}

// The game started with an empty environment, as root: its player files go to the home
// the user list names for the account (here a folder of the test's own, named in a copy of
// the list mounted over it for the program alone, so that every other folder stays in
// sight, a checkout in root's own home included), nothing into the game folder. With an
// account the user list does not name, or one whose home there does not exist (Debian's
// "nobody" names "/nonexistent"), the game is played all the same, from a folder of its
// own that goes with it, and nothing is written into the game folder, which that account
// cannot write. Such an account runs the build's program where it reaches it, else a copy
// of the sandbox's own.
enum class Account { listed_with_its_home, unlisted, home_missing };

struct EmptyEnvironmentCase {
    const char* name;
    Account account;
};

class EmptyEnvironment : public StartSurroundings, public ::testing::WithParamInterface<EmptyEnvironmentCase> {};

TEST_P(EmptyEnvironment, TheGameIsPlayedAndNothingGoesIntoTheGameFolder)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root: an account's home replaced for the program, or an account with no entry";
    const Account account = GetParam().account;
    const bool listed = account == Account::listed_with_its_home;
    testsupport::TempDir home;
    uid_t uid = 0;
    gid_t gid = 0;
    if (listed) {
        if (!::getpwuid(0))
            GTEST_SKIP() << "the user list names no root here";
    } else if (account == Account::unlisted) {
        for (uid = 61000; uid < 62000 && ::getpwuid(uid); ++uid) {
        }
        ASSERT_EQ(::getpwuid(uid), nullptr);
        gid = uid;
    } else {
        const passwd* entry = ::getpwnam("nobody");
        if (!entry || entry->pw_uid == 0 || !entry->pw_dir || fs::exists(entry->pw_dir))
            GTEST_SKIP() << "no account \"nobody\" whose home folder is missing here";
        uid = entry->pw_uid;
        gid = entry->pw_gid;
    }
    if (!listed) {
        // The test's folders are made in the temporary folder.
        if (const std::string closed = folder_not_entered(uid, gid, fs::temp_directory_path()); !closed.empty())
            GTEST_SKIP() << "the account " << uid << " cannot enter " << closed
                         << ", on the way to the temporary folder (TMPDIR) that holds the test's folders";
        // The build's program where that account reaches it, else the sandbox's own copy.
        for (const auto& entry : fs::directory_iterator(sandbox_->game_folder()))
            if (entry.is_symlink() && !account_reaches(uid, gid, entry.path().string(), R_OK)) {
                sandbox_->own_program_files();
                break;
            }
        // The game folder readable by that account, and nothing it may write. A link's
        // target is the build's, which that account reaches as it is.
        fs::permissions(fs::path(sandbox_->game_folder()).parent_path(), fs::perms::others_read | fs::perms::others_exec,
                        fs::perm_options::add);
        for (const auto& entry : fs::recursive_directory_iterator(sandbox_->game_folder()))
            if (!entry.is_symlink())
                fs::permissions(entry.path(),
                                entry.is_directory() ? fs::perms::others_read | fs::perms::others_exec
                                                     : fs::perms::others_read,
                                fs::perm_options::add);
    }
    const std::string home_path = home.file("home");
    const std::string user_list = home.file("passwd");
    if (listed) {
        fs::create_directory(home_path);
        ASSERT_TRUE(write_user_list_with_home(0, home_path, user_list));
    }
    const auto in_child = [&]() -> bool {
        if (listed) {
            // The account's home is the test's folder, for this process alone.
            return ::unshare(CLONE_NEWNS) == 0 && ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
                   ::mount(user_list.c_str(), "/etc/passwd", nullptr, MS_BIND, nullptr) == 0;
        }
        return become(uid, gid);
    };
    const std::vector<std::string> game_folder_before = tree_of(sandbox_->game_folder());
    const std::string output = home.file("output.txt");
    // Any account may make its own there, as in /tmp.
    testsupport::TempDir temp;
    fs::permissions(temp.path(), fs::perms::all | fs::perms::sticky_bit, fs::perm_options::replace);

    EmptyEnvironmentRun game(*server_, sandbox_->file("lexorb"), sandbox_->game_folder(), temp.path(), output,
                             in_child);
    const pid_t pid = game.pid();
    ASSERT_GT(pid, 0);
    const std::string window = server_->wait_for_window("^Lexorb$", 60, [&] { return game.ended(); });
    int status = 0;
    if (game.ended(&status) && WIFEXITED(status) && WEXITSTATUS(status) == 126)
        GTEST_SKIP() << "the program cannot be started that way here (no mount namespace or account change)";
    ASSERT_FALSE(window.empty()) << testsupport::read_file(output);
    if (listed)
        ASSERT_TRUE(makes_a_player(*server_, window, game)) << testsupport::read_file(output);
    else
        ASSERT_TRUE(plays_keeping_nothing(*server_, window, game)) << testsupport::read_file(output);
    const std::size_t folders_during = run_folders(temp.path(), pid).size();

    ASSERT_EQ(::kill(pid, SIGTERM), 0);
    ASSERT_TRUE(realdisplay::wait_until(30, [&] { return game.ended(&status); })) << testsupport::read_file(output);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status << "\n"
                                                               << testsupport::read_file(output);

    EXPECT_EQ(tree_of(sandbox_->game_folder()), game_folder_before) << "the game folder was written";
    EXPECT_TRUE(run_folders(temp.path(), pid).empty());
    if (listed) {
        const std::string kept = home_path + "/.local/share/Quarnworks/Lexorb/profiles/";
        EXPECT_TRUE(fs::is_regular_file(kept + "users.id"));
        EXPECT_TRUE(fs::is_regular_file(kept + "0.dat"));
        EXPECT_TRUE(fs::is_regular_file(home_path + "/.config/Quarnworks/Lexorb/config_user.cfg.xml"));
        EXPECT_EQ(folders_during, 0u);
        std::printf("[ figures  ] empty environment, the account's home: %s\n",
                    ::testing::PrintToString(tree_of(home_path)).c_str());
    } else {
        // Played from a folder of the run's own, which went with it.
        EXPECT_EQ(folders_during, 1u);
        std::printf("[ figures  ] empty environment, %s: the game folder unchanged, %zu folder of the run's own while "
                    "it ran, %zu after\n",
                    GetParam().name, folders_during, run_folders(temp.path(), pid).size());
    }
}

INSTANTIATE_TEST_SUITE_P(RealX, EmptyEnvironment,
                         ::testing::Values(EmptyEnvironmentCase{"TheAccountsHome", Account::listed_with_its_home},
                                           EmptyEnvironmentCase{"NoHomeAtAll", Account::unlisted},
                                           EmptyEnvironmentCase{"TheAccountsHomeMissing", Account::home_missing}),
                         [](const ::testing::TestParamInfo<EmptyEnvironmentCase>& info) {
                             return std::string(info.param.name);
                         });

// Runs of an account whose HOME names a folder that does not exist, and no XDG variables:
// each with the temporary folder of the test's own (TMPDIR), which holds nothing but what
// these runs make.
class MissingHome : public StartSurroundings {
protected:
    std::vector<std::pair<std::string, std::string>> variables() const
    {
        return {{"HOME", missing_home()}, {"XDG_DATA_HOME", ""}, {"XDG_CONFIG_HOME", ""}, {"TMPDIR", temp_.path()}};
    }
    std::string missing_home() const { return elsewhere_.file("home"); }
    std::vector<std::string> temp_entries() const
    {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(temp_.path()))
            names.push_back(entry.path().filename().string());
        return names;
    }
    static bool ends_in_order(GameProcess& game)
    {
        int status = 0;
        return ::kill(game.pid(), SIGTERM) == 0 && realdisplay::wait_until(30, [&] { return game.ended(&status); }) &&
               WIFEXITED(status) && WEXITSTATUS(status) == 0;
    }

    testsupport::TempDir temp_;
    testsupport::TempDir elsewhere_;
};

TEST_F(MissingHome, ThePlayerIsToldNothingIsKeptPlaysAndNothingIsLeft)
{
    const std::vector<std::string> game_folder_before = tree_of(sandbox_->game_folder());
    GameProcess game(*server_, *sandbox_, {}, variables());
    const pid_t pid = game.pid();
    std::string window;
    ASSERT_TRUE(realdisplay::game_window_shown(*server_, game, window));
    ASSERT_TRUE(plays_keeping_nothing(*server_, window, game)) << game.own_output();
    const std::vector<std::string> during = temp_entries();
    EXPECT_EQ(during.size(), 1u);
    EXPECT_EQ(run_folders(temp_.path(), pid).size(), 1u);

    EXPECT_TRUE(ends_in_order(game)) << game.own_output();
    EXPECT_TRUE(temp_entries().empty());
    EXPECT_FALSE(fs::exists(missing_home())) << "the missing home was made";
    EXPECT_EQ(tree_of(sandbox_->game_folder()), game_folder_before) << "the game folder was written";
    std::printf("[ figures  ] HOME missing: a player made, %zu folder of the run's own while it ran, %zu after; the "
                "home %s\n",
                during.size(), temp_entries().size(), fs::exists(missing_home()) ? "made" : "still missing");
}

TEST_F(MissingHome, AStartThatHandsOverLeavesNoFolderOfItsOwn)
{
    GameProcess first(*server_, *sandbox_, {}, variables());
    std::string window;
    ASSERT_TRUE(realdisplay::game_window_shown(*server_, first, window));
    // Its loop runs: the later start hands over to it.
    ASSERT_TRUE(realdisplay::wait_until(120, [&] { return nothing_kept_notice_shown(*server_, window) || first.ended(); },
                                        300));
    ASSERT_FALSE(first.ended()) << first.own_output();

    GameProcess later(*server_, *sandbox_, {}, variables());
    const pid_t later_pid = later.pid();
    int status = 0;
    ASSERT_TRUE(realdisplay::wait_until(60, [&] { return later.ended(&status); })) << later.own_output();
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status << "\n" << later.own_output();
    const std::size_t later_left = run_folders(temp_.path(), later_pid).size();
    EXPECT_EQ(later_left, 0u);
    // The first run's own, and nothing else.
    EXPECT_EQ(run_folders(temp_.path(), first.pid()).size(), 1u);
    EXPECT_EQ(temp_entries().size(), 1u);

    EXPECT_TRUE(ends_in_order(first)) << first.own_output();
    EXPECT_TRUE(temp_entries().empty());
    std::printf("[ figures  ] a start that handed over: %zu folder of its own left; %zu folders after the first "
                "ended\n",
                later_left, temp_entries().size());
}

TEST_F(MissingHome, AKilledRunsFolderGoesAtTheNextStart)
{
    GameProcess killed(*server_, *sandbox_, {}, variables());
    const pid_t killed_pid = killed.pid();
    std::string window;
    ASSERT_TRUE(realdisplay::game_window_shown(*server_, killed, window));
    ASSERT_EQ(run_folders(temp_.path(), killed_pid).size(), 1u);
    ASSERT_EQ(::kill(killed_pid, SIGKILL), 0);
    ASSERT_TRUE(realdisplay::wait_until(30, [&] { return killed.ended(); }));
    ASSERT_EQ(run_folders(temp_.path(), killed_pid).size(), 1u) << "the kill left nothing to remove";

    GameProcess next(*server_, *sandbox_, {}, variables());
    const pid_t next_pid = next.pid();
    ASSERT_TRUE(realdisplay::game_window_shown(*server_, next, window));
    EXPECT_TRUE(run_folders(temp_.path(), killed_pid).empty());
    EXPECT_EQ(run_folders(temp_.path(), next_pid).size(), 1u);
    EXPECT_EQ(temp_entries().size(), 1u);
    const std::size_t killed_left = run_folders(temp_.path(), killed_pid).size();

    EXPECT_TRUE(ends_in_order(next)) << next.own_output();
    EXPECT_TRUE(temp_entries().empty());
    std::printf("[ figures  ] a killed run's folder: 1 after SIGKILL, %zu once the next start ran; %zu after it "
                "ended\n",
                killed_left, temp_entries().size());
}

// A shell that runs the game as a background job, without job control, starts it with the
// terminal's interrupt ignored: a Ctrl+C meant for the shell's foreground leaves the game
// running. A SIGTERM still ends it in order.
TEST_F(StartSurroundings, ABackgroundJobOfAShellKeepsRunningThroughAnInterrupt)
{
    const std::string folder = fs::path(sandbox_->game_folder()).parent_path().string();
    const std::string pid_file = folder + "/game.pid";
    const std::string status_file = folder + "/game.status";
    const std::string command = "'" + gametest::program_path() + "' & echo $! > '" + pid_file + "'; wait $!; echo $? > '" +
                                status_file + "'";
    for (const std::string& each : {sandbox_->data_home(), sandbox_->config_home(), sandbox_->runtime_dir()})
        fs::create_directories(each);
    ::chmod(sandbox_->runtime_dir().c_str(), 0700);
    pid_t shell = realdisplay::spawn(
        {"/bin/sh", "-c", command},
        realdisplay::environment_with({{"DISPLAY", server_->display()}, {"HOME", sandbox_->data_home()},
                                       {"XDG_DATA_HOME", sandbox_->data_home()},
                                       {"XDG_CONFIG_HOME", sandbox_->config_home()},
                                       {"XDG_RUNTIME_DIR", sandbox_->runtime_dir()}, {"SDL_AUDIODRIVER", "dummy"},
                                       {"SDL_VIDEODRIVER", "x11"}, {"ASAN_OPTIONS", "detect_leaks=0"}}),
        sandbox_->game_folder(), folder + "/program-output.txt");
    struct EndShell {
        pid_t& pid;
        ~EndShell() { realdisplay::end_group(pid); }
    } end_shell{shell};
    ASSERT_GT(shell, 0);
    pid_t game = 0;
    ASSERT_TRUE(realdisplay::wait_until(30, [&] {
        game = std::atoi(testsupport::read_file(pid_file).c_str());
        return game > 0;
    }));
    const std::string window =
        server_->wait_for_window("^Lexorb$", 60, [&] { return realdisplay::process_gone(game); });
    ASSERT_FALSE(window.empty()) << testsupport::read_file(folder + "/program-output.txt");
    // Running: its handlers are installed by now.
    std::this_thread::sleep_for(std::chrono::seconds(2));

    ASSERT_EQ(::kill(game, SIGINT), 0);
    std::this_thread::sleep_for(std::chrono::seconds(3));
    const std::string state = testsupport::read_file("/proc/" + std::to_string(game) + "/status");
    const std::size_t ignored_at = state.find("SigIgn:");
    EXPECT_FALSE(realdisplay::process_gone(game)) << "the interrupt ended the game";
    std::printf("[ figures  ] background job: %s after SIGINT; %s\n",
                realdisplay::process_gone(game) ? "ended" : "still running 3 s",
                ignored_at == std::string::npos ? "gone"
                                                : state.substr(ignored_at, state.find('\n', ignored_at) - ignored_at).c_str());

    ::kill(game, SIGTERM);
    ASSERT_TRUE(realdisplay::wait_until(30, [&] { return realdisplay::process_gone(shell); }));
    EXPECT_EQ(testsupport::read_file(status_file), "0\n") << testsupport::read_file(folder + "/program-output.txt");
}

} // namespace
