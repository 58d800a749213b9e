// The built program run as a child process in a copy of a game folder: its output and
// exit code, for a good folder and for broken ones.
#include "game/app/GameMain.h"

#include "platform/registry/registry.h"
#include "support/GameHarness.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <map>
#include <ostream>
#include <string>
#include <sys/file.h>
#include <thread>
#include <unistd.h>
#include <utility>

namespace {

using gametest::GameSandbox;
using gametest::ProgramRun;
using gametest::run_program;
namespace fs = std::filesystem;

// The start-up's lasting effects: the defaults of the player's options are written on the
// first start, in the account's settings, and the profiles folder is under the user's data
// folder, never in the game folder.
void expect_first_start_files(const GameSandbox& sandbox)
{
    const std::string written = testsupport::read_file(sandbox.user_config_file());
    EXPECT_NE(written.find("music_volume=\"50\""), std::string::npos) << written;
    EXPECT_FALSE(fs::exists(sandbox.file("config/config_user.cfg.xml")));
    EXPECT_FALSE(fs::exists(sandbox.file("profiles")));
}

// The fixture folder has no resources of the main menu: the start loads everything, then
// reports the missing resource instead of showing the menu, and ends with 1.
TEST(ProgramRun, TheFixtureFolderLoadsEverythingAndReportsTheMenusMissingResource)
{
    GameSandbox sandbox(gametest::fixture_game_folder());
    const ProgramRun run = run_program(sandbox);
    EXPECT_EQ(run.exit_code, 1) << run.output;
    // The menu's buttons are made first: their font is the first resource found missing.
    EXPECT_NE(run.output.find("The game cannot start: Font resource not found: root/button/main_menu/font"),
              std::string::npos)
        << run.output;
    EXPECT_EQ(run.output.find(quarn::lexorb::no_screens_message), std::string::npos) << run.output;
    expect_first_start_files(sandbox);
}

// The packed game shows its main menu and waits for the player: it does not end by itself.
TEST(ProgramRun, ThePackedGameFolderOfTheBuildShowsTheMenuAndKeepsRunning)
{
    if (gametest::packed_game_folder().empty())
        GTEST_SKIP() << "this build assembles no packed game folder";
    GameSandbox sandbox(gametest::packed_game_folder());
    const ProgramRun run = run_program(sandbox, {}, 15);
    EXPECT_EQ(run.exit_code, -1) << run.output;
    EXPECT_EQ(run.output.find(quarn::lexorb::no_screens_message), std::string::npos) << run.output;
    EXPECT_EQ(run.output.find("The game cannot start"), std::string::npos) << run.output;
    expect_first_start_files(sandbox);
}

// Two copies of the game on one player's data, each with a run-time folder of its own,
// so that the single-instance lock of the run-time folder does not see the other.
class SharedPlayerFiles : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (gametest::packed_game_folder().empty())
            GTEST_SKIP() << "this build assembles no packed game folder";
    }

    // What a copy that must not write could touch: the cut-short save of a process that
    // has ended long ago, which a start removes, and a damaged list of players, which
    // a start sets aside.
    static void put_player_files(const std::string& profiles)
    {
        fs::create_directories(profiles);
        const std::string stale = profiles + "/0.dat.tmp" + std::to_string(testsupport::ended_process_id()) + "-1";
        testsupport::write_file(stale, "cut short");
        fs::last_write_time(stale, fs::file_time_type::clock::now() - std::chrono::hours(1));
        testsupport::write_file(profiles + "/users.id", "damaged");
    }
    // The engine's settings as a running copy leaves them (marked in progress), and the
    // cut-short save of one of them, which a start removes.
    static void put_settings(const GameSandbox& sandbox)
    {
        const std::string registry = sandbox.config_home() + "/Quarnworks/Lexorb/registry";
        platform::RegistryStore store(registry);
        ASSERT_TRUE(store.write_dword("SOFTWARE\\Quarnworks\\Lexorb", "InProgress", 1));
        const std::string stale = registry + "/software/quarnworks/lexorb.key.tmp" +
                                  std::to_string(testsupport::ended_process_id());
        testsupport::write_file(stale, "cut short");
        fs::last_write_time(stale, fs::file_time_type::clock::now() - std::chrono::hours(1));
    }
    // Every file under the folder with its bytes and time.
    static std::map<std::string, std::pair<std::string, fs::file_time_type>> files_of(const std::string& folder)
    {
        std::map<std::string, std::pair<std::string, fs::file_time_type>> files;
        for (const auto& entry : fs::recursive_directory_iterator(folder))
            if (entry.is_regular_file())
                files[fs::relative(entry.path(), folder).string()] = {testsupport::read_file(entry.path().string()),
                                                                      entry.last_write_time()};
        return files;
    }
};

TEST_F(SharedPlayerFiles, ASecondCopyHandsOverToTheFirstAndWritesNothing)
{
    GameSandbox first_sandbox(gametest::packed_game_folder());
    GameSandbox second_sandbox(gametest::packed_game_folder());
    second_sandbox.share_data_home(first_sandbox);
    ASSERT_NE(first_sandbox.runtime_dir(), second_sandbox.runtime_dir());
    const std::string profiles = first_sandbox.profiles_folder();

    gametest::RunningProgram first(first_sandbox);
    // The first copy holds the folder once its notification pipe is there, and has cleared
    // what an earlier run left in it once its run is marked as in progress too.
    platform::RegistryStore first_settings(first_sandbox.config_home() + "/Quarnworks/Lexorb/registry");
    const auto running = [&] {
        std::uint32_t in_progress = 0;
        return fs::exists(profiles + "/lexorb.notify") &&
               first_settings.read_dword("SOFTWARE\\Quarnworks\\Lexorb", "InProgress", in_progress) &&
               in_progress == 1;
    };
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!running() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    ASSERT_TRUE(running()) << first.wait(0).output;
    put_player_files(profiles);
    ASSERT_NO_FATAL_FAILURE(put_settings(second_sandbox));
    const auto before = files_of(profiles);
    const auto settings_before = files_of(second_sandbox.config_home());

    const ProgramRun second = run_program(second_sandbox, {}, 60);
    EXPECT_EQ(second.exit_code, 0) << second.output;
    EXPECT_EQ(second.output.find("The game cannot start"), std::string::npos) << second.output;
    EXPECT_EQ(files_of(profiles), before) << "the second copy wrote to the player files";
    EXPECT_EQ(files_of(second_sandbox.config_home()), settings_before) << "the second copy wrote its settings";
    const ProgramRun first_run = first.wait(1);
    EXPECT_EQ(first_run.exit_code, -1) << "the first copy keeps running: " << first_run.output;
}

// The folder's lock is held by a copy that no notification reaches, as a copy on another
// machine sharing the folder: the start says so and ends without writing, neither the
// player files nor its settings.
TEST_F(SharedPlayerFiles, ACopyThatCannotHandOverSaysSoAndWritesNothing)
{
    GameSandbox sandbox(gametest::packed_game_folder());
    const std::string profiles = sandbox.profiles_folder();
    put_player_files(profiles);
    ASSERT_NO_FATAL_FAILURE(put_settings(sandbox));
    const int held = ::open((profiles + "/lexorb.lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    ASSERT_GE(held, 0);
    ASSERT_EQ(::flock(held, LOCK_EX | LOCK_NB), 0);
    const auto before = files_of(profiles);
    const auto settings_before = files_of(sandbox.config_home());

    const ProgramRun run = run_program(sandbox, {}, 60);
    ::close(held);
    EXPECT_EQ(run.exit_code, 1) << run.output;
    EXPECT_NE(run.output.find("The game cannot start: " + profiles + ":"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("the player files are in use by another copy of the game"), std::string::npos)
        << run.output;
    EXPECT_EQ(files_of(profiles), before) << "the copy wrote to the player files";
    // The other copy's run stays marked as in progress.
    EXPECT_EQ(files_of(sandbox.config_home()), settings_before) << "the copy wrote its settings";
}

struct BrokenFolder {
    const char* name;
    std::function<void(const GameSandbox&)> damage;
    const char* file;   // named in the message
    const char* reason; // part of the reader's error
};

void remove_file(const GameSandbox& s, const char* path)
{
    fs::remove(s.file(path));
}

void replace_file(const GameSandbox& s, const char* path, const char* text)
{
    testsupport::write_file(s.file(path), text);
}

void PrintTo(const BrokenFolder& folder, std::ostream* os) { *os << folder.name; }

class BrokenStart : public ::testing::TestWithParam<BrokenFolder> {};

TEST_P(BrokenStart, EndsWithOneAndAMessageNamingTheFileAndTheError)
{
    GameSandbox sandbox(gametest::fixture_game_folder());
    GetParam().damage(sandbox);
    const ProgramRun run = run_program(sandbox);
    EXPECT_EQ(run.exit_code, 1) << run.output;
    EXPECT_NE(run.output.find("The game cannot start: "), std::string::npos) << run.output;
    EXPECT_NE(run.output.find(GetParam().file), std::string::npos) << run.output;
    EXPECT_NE(run.output.find(GetParam().reason), std::string::npos) << run.output;
    EXPECT_EQ(run.output.find(quarn::lexorb::no_screens_message), std::string::npos) << run.output;
}

INSTANTIATE_TEST_SUITE_P(
    Files, BrokenStart,
    ::testing::Values(
        BrokenFolder{"language_file_missing", [](const auto& s) { remove_file(s, "xml/language_id.xml"); },
                     "xml/language_id.xml", "Unable to open file"},
        BrokenFolder{"language_file_malformed",
                     [](const auto& s) { replace_file(s, "xml/language_id.xml", "<language lang=\"en\""); },
                     "xml/language_id.xml", "line "},
        BrokenFolder{"language_code_missing",
                     [](const auto& s) { replace_file(s, "xml/language_id.xml", "<language/>"); },
                     "xml/language_id.xml", "language/@lang"},
        BrokenFolder{"skin_missing", [](const auto& s) { remove_file(s, "xml/en/skin_en.xml"); },
                     "xml/en/skin_en.xml", "Unable to open file"},
        BrokenFolder{"texts_malformed",
                     [](const auto& s) { replace_file(s, "xml/en/en.xml", "<root><app title=\"Lexorb\"></root"); },
                     "xml/en/en.xml", "line "},
        BrokenFolder{"resources_missing", [](const auto& s) { remove_file(s, "xml/resources.xml"); },
                     "xml/resources.xml", "Unable to open file"},
        BrokenFolder{"resources_not_a_manifest",
                     [](const auto& s) { replace_file(s, "xml/resources.xml", "<Manifest/>"); },
                     "xml/resources.xml", "Expecting ResourceManifest tag"},
        BrokenFolder{"resource_picture_missing", [](const auto& s) { remove_file(s, "data/cursor/hand.png"); },
                     "xml/resources.xml", "resource group Common"}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
