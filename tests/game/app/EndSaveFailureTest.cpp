// The player's game saved as the run ends, and that save failing (a full disk): the player
// is told why before the game goes, in a box after a quit of the player's, on standard
// error at an end the system asks for; the run still ends with 0, and the files saved
// before stay as they were.
#include "game/app/App.h"
#include "platform/system/single_instance.h"
#include "support/FirstScreens.h"
#include "support/GameHarness.h"
#include "support/RealDisplay.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <map>
#include <memory>
#include <ostream>
#include <string>
#include <sys/mount.h>
#include <thread>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

// The profile manager as the application sees it, whose end save fails once with the
// reason given (empty: it is kept).
class FailingEndSave : public quarn::lexorb::ProfileGameSource {
public:
    explicit FailingEndSave(std::string reason) : reason_(std::move(reason)) {}
    quarn::lexorb::Game* active_game() override { return nullptr; }
    std::string save_at_end() override { return std::exchange(reason_, std::string()); }

private:
    std::string reason_;
};

struct EndCase {
    const char* name;
    // The window's close box before any question is asked (the engine's own end), else
    // the main loop ended by the game (a quit from the menu).
    bool window_closed;
    std::string reason;
};

void PrintTo(const EndCase& c, std::ostream* out)
{
    *out << c.name;
}

class EndSaveTold : public ::testing::TestWithParam<EndCase> {};

TEST_P(EndSaveTold, InOneBoxWithTheReasonOnlyWhenItFailed)
{
    const EndCase& param = GetParam();
    gametest::GameSandbox sandbox(gametest::fixture_game_folder());
    quarn::lexorb::GameSeams seams;
    seams.make_user_manager = [&] { return std::make_unique<FailingEndSave>(param.reason); };
    gametest::GameHarness harness(sandbox, seams);
    ASSERT_EQ(harness.start_code(), 0);
    harness.step();
    if (param.window_closed) {
        harness.request_close();
        harness.step();
        ASSERT_TRUE(harness.has_ended());
    }
    EXPECT_EQ(harness.finish(), 0);
    // The game's own boxes (the engine's about its sound libraries aside).
    std::vector<std::string> told;
    for (const std::string& message : harness.messages())
        if (message.starts_with("Lexorb|"))
            told.push_back(message);
    if (param.reason.empty()) {
        EXPECT_EQ(told, std::vector<std::string>{});
        return;
    }
    ASSERT_EQ(told.size(), 1u) << ::testing::PrintToString(told);
    EXPECT_NE(told.front().find(":\n" + param.reason + ".\n"), std::string::npos) << told.front();
}

INSTANTIATE_TEST_SUITE_P(Ends, EndSaveTold,
                         ::testing::Values(EndCase{"quit_failed", false, "No space left on device"},
                                           EndCase{"window_closed_failed", true, "Permission denied"},
                                           EndCase{"quit_kept", false, ""}, EndCase{"window_closed_kept", true, ""}),
                         testsupport::ByNameField{});

} // namespace

namespace full_disk {

using realdisplay::GameProcess;
using realdisplay::Shows;
using realdisplay::XServer;

// A small file system of its own (tmpfs) on a folder while it lives, as a disk of its own
// that can be filled up without touching any other. Mounting needs root: where it is not
// permitted, error() says so.
class SmallFileSystem {
public:
    explicit SmallFileSystem(std::string folder) : folder_(std::move(folder))
    {
        std::filesystem::create_directories(folder_);
        if (::mount("tmpfs", folder_.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, "size=1m,mode=0755") != 0)
            error_ = std::strerror(errno);
        else
            mounted_ = true;
    }
    ~SmallFileSystem()
    {
        if (mounted_)
            ::umount2(folder_.c_str(), MNT_DETACH);
    }
    SmallFileSystem(const SmallFileSystem&) = delete;
    SmallFileSystem& operator=(const SmallFileSystem&) = delete;

    const std::string& error() const { return error_; }
    // Writes a filler file until the file system has no room left; whether it got there.
    bool fill() const
    {
        const int fd = ::open((folder_ + "/" + kFiller).c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        if (fd < 0)
            return false;
        const std::vector<char> block(4096, 'x');
        ssize_t written = 0;
        while ((written = ::write(fd, block.data(), block.size())) > 0) {
        }
        const bool full = written < 0 && errno == ENOSPC;
        ::close(fd);
        return full;
    }

    static constexpr const char* kFiller = "filler";

private:
    std::string folder_;
    std::string error_;
    bool mounted_ = false;
};

// The player files by name, less the lock, its pipe and the filler.
std::map<std::string, std::string> player_files(const gametest::GameSandbox& sandbox)
{
    std::map<std::string, std::string> files = realdisplay::player_files(sandbox);
    files.erase(SmallFileSystem::kFiller);
    return files;
}

struct FullDiskCase {
    const char* name;
    // How the run ends: the player's quit from the menu, or SIGTERM at the menu.
    bool quit;
};

void PrintTo(const FullDiskCase& c, std::ostream* out)
{
    *out << c.name;
}

class EndSaveOnAFullDisk : public realdisplay::ProgramOnItsOwnServer<::testing::TestWithParam<FullDiskCase>> {};

TEST_P(EndSaveOnAFullDisk, IsToldWithTheReasonAndTheLastGoodFilesStay)
{
    const FullDiskCase& param = GetParam();
    const XServer& server = *server_;
    const gametest::GameSandbox& sandbox = *sandbox_;
    SmallFileSystem disk(sandbox.profiles_folder());
    if (!disk.error().empty())
        GTEST_SKIP() << "a small file system cannot be mounted here for the player files (" << disk.error()
                     << "): the test needs root";

    ASSERT_TRUE(realdisplay::make_player(server, sandbox));

    // The next run plays with Ann, and the disk fills up meanwhile.
    GameProcess game(server, sandbox, {});
    std::string window;
    ASSERT_TRUE(realdisplay::game_window_shown(server, game, window));
    ASSERT_TRUE(realdisplay::comes_to(server, window, game, Shows::MainMenu, 120)) << game.own_output();
    const std::map<std::string, std::string> saved = player_files(sandbox);
    ASSERT_TRUE(saved.count("users.id") && saved.count("0.dat")) << "Ann's files are not there";
    ASSERT_TRUE(disk.fill()) << "the small file system did not fill up";

    if (param.quit) {
        ASSERT_TRUE(realdisplay::quit_from_the_menu(server, window, game)) << game.own_output();
        std::string box;
        ASSERT_TRUE(realdisplay::wait_until(60, [&] {
            box = realdisplay::box_on_screen(server, "Lexorb");
            return !box.empty() || game.ended();
        })) << "no box came up";
        ASSERT_FALSE(game.ended()) << "the game went without a word\n" << game.own_output();
        // The time it waits is the player's: a later start waits for this copy meanwhile.
        {
            platform::SingleInstance later("lexorb", sandbox.profiles_folder());
            EXPECT_FALSE(later.is_first());
            EXPECT_EQ(later.first_state(), platform::FirstState::ending);
            EXPECT_TRUE(later.first_asks_player()) << "the copy is not counted as waiting for its player";
        }
        realdisplay::Picture screen;
        const std::string shot = testsupport::first_look_folder() + "/end_save_failed_box.png";
        EXPECT_TRUE(server.screenshot(screen, shot));
        std::printf("[ figures  ] the box that tells it: %s\n", shot.c_str());
        std::this_thread::sleep_for(std::chrono::seconds(1));
        EXPECT_FALSE(game.ended()) << "the game went while the box waited";
        realdisplay::answer_box(server, box);
    } else {
        ASSERT_EQ(::kill(game.pid(), SIGTERM), 0);
    }
    int status = 0;
    ASSERT_TRUE(realdisplay::wait_until(60, [&] { return game.ended(&status); }, 20))
        << "still running 60 s after the end began\n" << game.own_output();
    ASSERT_TRUE(WIFEXITED(status)) << "status " << status << "\n" << game.own_output();
    EXPECT_EQ(WEXITSTATUS(status), 0) << game.own_output();

    const std::string said = game.own_output();
    std::printf("[ figures  ] %s: standard error said: %s\n", param.name, said.empty() ? "(nothing)" : said.c_str());
    if (param.quit) {
        // Told in the box; nothing else to say.
        EXPECT_EQ(said.find("No space left on device"), std::string::npos) << said;
    } else {
        EXPECT_NE(said.find("Lexorb: Your progress could not be saved as the game ended:\nNo space left on device.\n"),
                  std::string::npos)
            << said;
    }
    EXPECT_EQ(player_files(sandbox), saved) << "the files saved before did not stay as they were";
}

INSTANTIATE_TEST_SUITE_P(RealX, EndSaveOnAFullDisk,
                         ::testing::Values(FullDiskCase{"quit", true}, FullDiskCase{"sigterm", false}),
                         testsupport::ByNameField{});

} // namespace full_disk
