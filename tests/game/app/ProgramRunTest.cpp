// The built program run as a child process in a copy of a game folder: its output and
// exit code, for a good folder and for broken ones.
#include "game/app/GameMain.h"

#include "support/GameHarness.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <ostream>
#include <string>

namespace {

using gametest::GameSandbox;
using gametest::ProgramRun;
using gametest::run_program;
namespace fs = std::filesystem;

// The start-up's lasting effects: the defaults of the player's options are written on the
// first start, and the profiles folder is under the user's data folder, never in the game
// folder.
void expect_first_start_files(const GameSandbox& sandbox)
{
    const std::string written = testsupport::read_file(sandbox.file("config/config_user.cfg.xml"));
    EXPECT_NE(written.find("music_volume=\"50\""), std::string::npos) << written;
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
