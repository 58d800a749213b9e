// The program started as a player starts it: in a copy of a game folder, with user
// data and settings of its own, off screen.
#include "game/app/App.h"
#include "game/app/GameLog.h"
#include "game/app/GameMain.h"
#include "game/app/Options.h"
#include "game/app/Paths.h"
#include "game/app/SaveFailureNotice.h"

#include "core/Log.h"
#include "engine/graphics/MemoryImage.h"
#include "engine/misc/PathUtils.h"
#include "support/GameDoubles.h"
#include "support/GameHarness.h"
#include "support/ScopedEnvironment.h"
#include "support/TestSupport.h"
#include "tinbox/MusicPlayer.h"
#include "tinbox/ResourceManager.h"
#include "tinbox/gui/BasicScreen.h"
#include "tinbox/gui/ScreenSystem.h"
#include "tinbox/gui/Skin.h"
#include "platform/system/files.h"
#include "platform/system/folders.h"
#include "platform/system/single_instance.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using gametest::GameHarness;
using gametest::GameSandbox;
using testsupport::read_file;
using testsupport::write_file;
namespace fs = std::filesystem;

// The options file inside the game folder. Tests that write it see the start read it. The first
// test checks that a start neither needs nor creates it, because the options are written back to
// the account's file (user_config_file).
const char* const user_config = "config/config_user.cfg.xml";

// Wraps the attributes given, exactly as they would appear in the tag, in a whole options file. An
// attribute left out must be filled in by the game with its default.
void write_user_config(const GameSandbox& sandbox, const std::string& options)
{
    write_file(sandbox.file(user_config), "<?xml version=\"1.0\" encoding=\"windows-1251\"?>\n<root>\n  <options " +
                                              options + "/>\n</root>\n");
}

// Starts the fixture (or the given folder) in this process.
class GameStart : public ::testing::Test {
protected:
    // Each test prepares the sandbox (options, switches, removed files) before calling this,
    // because the harness starts the game as soon as it is built. Seams left empty keep the game's
    // own parts.
    void start(quarn::lexorb::GameSeams seams = {}) { harness = std::make_unique<GameHarness>(sandbox, seams); }

    // Declared first so that it is destroyed last, after the harness that runs the game inside it.
    GameSandbox sandbox{gametest::fixture_game_folder()};
    // What the start screens' double was asked (declared before the harness, which
    // calls it as it finishes).
    std::string calls;
    // How often the game cleared its cell image cache through the seam. Like calls, it outlives
    // the harness, whose finish is where the clear happens.
    int cache_clears = 0;
    // The last member, so it is destroyed first, while calls, cache_clears and the sandbox it uses
    // still exist.
    std::unique_ptr<GameHarness> harness;
};

TEST_F(GameStart, TitlesTheWindowLoadsBothGroupsAndWritesTheOptionsBack)
{
    // Neither options file exists before the start, so anything checked below is what the start
    // itself wrote.
    ASSERT_FALSE(fs::exists(sandbox.file(user_config)));
    ASSERT_FALSE(fs::exists(sandbox.user_config_file()));
    start();
    ASSERT_EQ(harness->start_code(), 0) << ::testing::PrintToString(harness->messages());
    quarn::lexorb::App& app = harness->app();
    EXPECT_EQ(harness->window_title(), "Lexorb");
    EXPECT_EQ(app.mTitle, "Lexorb");
    EXPECT_TRUE(app.resource_manager()->IsGroupLoaded("Common"));
    EXPECT_TRUE(app.resource_manager()->IsGroupLoaded("local_en"));
    // A step period of 33 ms gives about 30 steps a second (1000 / 33 ≈ 30).
    EXPECT_EQ(app.step_period_ms(), 33u);
    EXPECT_EQ(app.mWidth, 800);
    EXPECT_EQ(app.mHeight, 600);
    // The default options, applied: full screen, music at half and sounds at full volume.
    EXPECT_FALSE(app.mIsWindowed);
    EXPECT_DOUBLE_EQ(app.GetMusicVolume(), 0.5);
    EXPECT_DOUBLE_EQ(app.GetSfxVolume(), 1.0);
    EXPECT_FALSE(app.mCustomCursorsEnabled);
    // The icon picture of the game folder is on the window.
    EXPECT_EQ(app.mWindow->icon().size(), 32u * 32u);
    EXPECT_EQ(app.music_player().tracks(), std::vector<std::string>{"data/music/fixture_song.wav"});

    // Acceleration off: the display does not recommend its software 3D device.
    const std::string written = read_file(sandbox.user_config_file());
    // Each attribute is looked for as text anywhere in the written file, so the order in which the
    // game writes them does not matter.
    for (const char* expected : {"music_volume=\"50\"", "sound_volume=\"100\"", "acceleration=\"false\"",
                                 "custom_cursor=\"false\""})
        EXPECT_NE(written.find(expected), std::string::npos) << expected << " in " << written;
    // The account's file is read again after finish because the screen mode is written as the game
    // ends, not at its start.
    EXPECT_EQ(harness->finish(), 0);
    // The screen mode at the end is kept, in the account's file only.
    EXPECT_NE(read_file(sandbox.user_config_file()).find("full_screen=\"1\""), std::string::npos);
    // The options file inside the game folder is still absent, so the end wrote only into the
    // account's file.
    EXPECT_FALSE(fs::exists(sandbox.file(user_config)));
}

TEST_F(GameStart, AMissingMusicVolumeIsWrittenBackAs50AndOtherOptionsAreKept)
{
    // Sound is given as 30 and the window as not full screen, but music is left out. The start
    // must add music at 50, keep 30, and apply the sound as a volume of 0.3 (30 out of 100).
    write_user_config(sandbox, "sound_volume=\"30\" full_screen=\"false\"");
    start();
    ASSERT_EQ(harness->start_code(), 0);
    EXPECT_EQ(quarn::lexorb::music_volume_option(), 50);
    EXPECT_EQ(quarn::lexorb::sound_volume_option(), 30);
    EXPECT_TRUE(harness->app().mIsWindowed);
    EXPECT_DOUBLE_EQ(harness->app().GetSfxVolume(), 0.3);
    const std::string written = read_file(sandbox.user_config_file());
    EXPECT_NE(written.find("music_volume=\"50\""), std::string::npos) << written;
    EXPECT_NE(written.find("sound_volume=\"30\""), std::string::npos) << written;
}

TEST_F(GameStart, OptionsThatDoNotConvertFallBackToTheirDefaults)
{
    // None of the three values converts: "loud" and an empty string are not numbers, and "maybe"
    // is not a truth value. Each option therefore takes its default: music 50, sound 100, full
    // screen on.
    write_user_config(sandbox, "music_volume=\"loud\" sound_volume=\"\" full_screen=\"maybe\"");
    start();
    ASSERT_EQ(harness->start_code(), 0);
    EXPECT_EQ(quarn::lexorb::music_volume_option(), 50);
    EXPECT_EQ(quarn::lexorb::sound_volume_option(), 100);
    EXPECT_TRUE(quarn::lexorb::full_screen_option());
}

TEST_F(GameStart, CustomCursorsTakeTheSkinsPictures)
{
    write_user_config(sandbox, "custom_cursor=\"true\" full_screen=\"false\"");
    start();
    ASSERT_EQ(harness->start_code(), 0);
    quarn::lexorb::App& app = harness->app();
    // With custom cursors on, the skin's pictures fill the slots: the first is 16 wide, the second
    // and third share one picture, and the cursor kind starts at 0.
    EXPECT_TRUE(app.mCustomCursorsEnabled);
    ASSERT_NE(app.mCursorImages[0], nullptr);
    EXPECT_EQ(app.mCursorImages[0]->GetWidth(), 16);
    EXPECT_EQ(app.mCursorImages[1], app.mCursorImages[2]);
    EXPECT_EQ(app.GetCursorKind(), 0);
}

// Collects what the game logs.
struct LogSink {
    // Points the game log at this sink's own file for as long as the sink lives, then back to
    // none. The text therefore holds only what was logged during one test.
    LogSink() { quarn::lexorb::game_log().set_stream(&stream); }
    ~LogSink() { quarn::lexorb::game_log().set_stream(nullptr); }
    std::string text()
    {
        // Flushed before reading, so lines still in the stream's buffer are in the file.
        stream.flush();
        return read_file(path);
    }
    // Members are built in this order: the folder, then the path inside it, then the stream that
    // opens that path. Reordering them would open the stream before its path is set.
    testsupport::TempDir dir;
    std::string path = dir.file("log.txt");
    quarn::LogStream stream{path.c_str(), quarn::open_out | quarn::open_truncate};
};

// Each search starts one place past the last match, so overlapping matches count too: "aa" in
// "aaa" counts 2.
std::size_t count(const std::string& text, const std::string& part)
{
    std::size_t n = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++n;
    return n;
}

TEST_F(GameStart, AMissingCursorPictureLeavesTheCursorsAndIsLoggedOnce)
{
    LogSink log;
    write_user_config(sandbox, "custom_cursor=\"true\" full_screen=\"false\"");
    std::string manifest = read_file(sandbox.file("xml/resources.xml"));
    // Cuts the cursor/hand entry out of the manifest. The cut runs from the start of its line to
    // three characters past the start of its "/>": the two characters of "/>" and the one after
    // them.
    manifest.erase(manifest.find("    <Image id=\"cursor/hand\""), manifest.find("/>", manifest.find("cursor/hand")) + 3 -
                                                                         manifest.find("    <Image id=\"cursor/hand\""));
    write_file(sandbox.file("xml/resources.xml"), manifest);
    start();
    ASSERT_EQ(harness->start_code(), 0);
    quarn::lexorb::App& app = harness->app();
    // One missing picture leaves every custom cursor off, with the first slot still empty.
    EXPECT_FALSE(app.mCustomCursorsEnabled);
    EXPECT_EQ(app.mCursorImages[0], nullptr);
    // A second cursor setup after the start's own. The message must still appear only once, so the
    // repeat adds no second log line.
    app.setup_cursors();
    const std::string logged = log.text();
    EXPECT_EQ(count(logged, "Image resource not found: cursor/hand"), 1u) << logged;
}

TEST_F(GameStart, AMissingIconOrMusicIsLoggedAndTheGameStartsWithoutThem)
{
    LogSink log;
    // The music list still names the removed song. The track list must come out empty rather than
    // hold a file that is not there.
    fs::remove(sandbox.file("data/icon.png"));
    fs::remove(sandbox.file("data/music/fixture_song.wav"));
    start();
    ASSERT_EQ(harness->start_code(), 0);
    EXPECT_TRUE(harness->app().mWindow->icon().empty());
    EXPECT_TRUE(harness->app().music_player().tracks().empty());
    const std::string logged = log.text();
    EXPECT_NE(logged.find("data/icon.png"), std::string::npos) << logged;
    EXPECT_NE(logged.find("data/music/fixture_song.wav"), std::string::npos) << logged;
}

TEST_F(GameStart, AMissingMusicListLeavesTheMusicOff)
{
    LogSink log;
    // With no list at all, no tracks are taken and the list's own path is logged.
    fs::remove(sandbox.file("data/music/music_list.txt"));
    start();
    ASSERT_EQ(harness->start_code(), 0);
    EXPECT_TRUE(harness->app().music_player().tracks().empty());
    EXPECT_NE(log.text().find("data/music/music_list.txt"), std::string::npos);
}

// The start screens' seam: which of them game main asks for, and their release.
class RecordingStartScreens : public quarn::lexorb::StartScreens {
public:
    // The log string is the fixture's calls, which outlives the harness that releases these
    // screens as it finishes. Each call appends its name with a semicolon, so the order reads as
    // in "logo;release;".
    explicit RecordingStartScreens(std::string* log) : log_(log) {}
    void create_logo_screen() override { *log_ += "logo;"; }
    void show_main_menu() override { *log_ += "menu;"; }
    void release() override { *log_ += "release;"; }

private:
    std::string* log_;
};

TEST_F(GameStart, TheLogoScreenComesFirstAndCommonIsLeftToTheLoadingScreen)
{
    quarn::lexorb::GameSeams seams;
    seams.make_start_screens = [&] { return std::make_unique<RecordingStartScreens>(&calls); };
    seams.clear_cell_image_cache = [&] { ++cache_clears; };
    start(seams);
    ASSERT_EQ(harness->start_code(), 0);
    // Only the logo screen is asked for at the start. Common is still unloaded because the loading
    // screen loads it later.
    EXPECT_EQ(calls, "logo;");
    EXPECT_FALSE(harness->app().resource_manager()->IsGroupLoaded("Common"));
    EXPECT_TRUE(harness->app().resource_manager()->IsGroupLoaded("local_en"));
    // Finishing releases the screens, clears the cell image cache once, and leaves no application
    // instance behind.
    harness->finish();
    EXPECT_EQ(calls, "logo;release;");
    EXPECT_EQ(cache_clears, 1);
    EXPECT_EQ(quarn::lexorb::App::instance(), nullptr);
}

// The score tables save as they end: that happens while the copy still holds the player
// files, not at the process's exit, after a later copy may have taken them over.
TEST_F(GameStart, TheScoreTablesEndWhileThePlayerFilesAreStillHeld)
{
    quarn::lexorb::GameSeams seams;
    seams.make_start_screens = [&] { return std::make_unique<RecordingStartScreens>(&calls); };
    int closes = 0;
    bool held = false;
    seams.close_score_tables = [&] {
        ++closes;
        // A would-be later copy on the same profiles folder. If it is not first, the running game
        // still held the folder at the moment the score tables closed.
        const platform::SingleInstance later("lexorb", platform::native_path(quarn::lexorb::profiles_dir()));
        held = !later.is_first();
    };
    start(seams);
    ASSERT_EQ(harness->start_code(), 0);
    // Nothing is closed during the start; exactly one close comes at finish.
    EXPECT_EQ(closes, 0);
    harness->finish();
    EXPECT_EQ(closes, 1);
    EXPECT_TRUE(held) << "the player files were given up before the score tables' last save";
}

TEST_F(GameStart, WithoutLoadProgressTheMainMenuComesFirstAndCommonIsLoadedAtOnce)
{
    // With load progress off, the start goes straight to the main menu, so Common must already be
    // loaded.
    sandbox.set_switch("show_load_progress", "false");
    quarn::lexorb::GameSeams seams;
    seams.make_start_screens = [&] { return std::make_unique<RecordingStartScreens>(&calls); };
    start(seams);
    ASSERT_EQ(harness->start_code(), 0);
    EXPECT_EQ(calls, "menu;");
    EXPECT_TRUE(harness->app().resource_manager()->IsGroupLoaded("Common"));
}

TEST_F(GameStart, TheSwitchesOfTheApplicationFileAreRead)
{
    // Both switches are set opposite to the values the assertions below check for, so a switch
    // that was not read would fail its check.
    sandbox.set_switch("show_tutorial", "false");
    sandbox.set_switch("how_to_exist", "true");
    start();
    ASSERT_EQ(harness->start_code(), 0);
    EXPECT_FALSE(harness->app().show_tutorial());
    EXPECT_TRUE(harness->app().how_to_exists());
}

TEST_F(GameStart, StepsDrawFramesThatSaveAsPictures)
{
    start();
    ASSERT_EQ(harness->start_code(), 0);
    // A screen of the skin keeps the loop running and gives it something to draw.
    auto screen = std::make_unique<quarn::tinbox::BasicScreen>(harness->app().screens(), "root/app");
    harness->app().screens().push_screen(screen.get());
    harness->step(5);
    EXPECT_FALSE(harness->has_ended());
    const platform::Frame frame = harness->frame();
    EXPECT_EQ(frame.width, 800);
    EXPECT_EQ(frame.height, 600);
    testsupport::TempDir out;
    std::string error;
    ASSERT_TRUE(harness->save_frame_png(out.file("frame.png"), &error)) << error;
    // A PNG file begins with one byte followed by the letters "PNG", so bytes 1 to 3 show that a
    // picture was written.
    EXPECT_EQ(read_file(out.file("frame.png")).substr(1, 3), "PNG");
    // Screens go before the application, as the program releases them.
    screen.reset();
    harness.reset();
}

TEST_F(GameStart, WithoutScreensTheLoopEndsAtItsFirstStep)
{
    start();
    ASSERT_EQ(harness->start_code(), 0);
    // No screen was pushed, so a single step is enough to end the loop, and finishing still
    // returns 0.
    harness->step();
    EXPECT_TRUE(harness->has_ended());
    EXPECT_EQ(harness->finish(), 0);
}

// Process-wide values fixed at first use are checked in a fresh process of their own.
class FreshProcess : public ::testing::Test {
protected:
    // In the threadsafe style the child is a fresh run of the test program, so values the game
    // fixes once per process start from nothing there.
    void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};

TEST_F(FreshProcess, ProfilePathsAreInTheUsersDataFolderWithOneKindOfSeparator)
{
    GameSandbox sandbox(gametest::fixture_game_folder());
    // The child leaves through _Exit, which skips destructors and exit handlers. It flushes first
    // so that its message on standard error reaches the parent.
    EXPECT_EXIT(
        {
            GameHarness harness(sandbox);
            const std::string dir = sandbox.profiles_folder();
            const bool ok = harness.start_code() == 0 && quarn::lexorb::profiles_dir() == dir &&
                            quarn::lexorb::users_file_path() == dir + "/users.id" &&
                            quarn::lexorb::high_scores_file_path() == dir + "/highscores.dat" &&
                            quarn::lexorb::level_records_file_path() == dir + "/level_records.dat";
            if (!ok)
                std::fprintf(stderr, "profiles folder: %s\n", quarn::lexorb::profiles_dir().c_str());
            std::fflush(nullptr);
            std::_Exit(ok ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

// Where the fresh process below tells its test which profiles folder it took: a name the
// test process and its child both know.
std::string told_folder_file(long test_process, bool has_home)
{
    // The child passes getppid and the parent passes getpid, so both name the same file. The
    // suffix keeps the two cases apart: parent 4321 with a home gives
    // "lexorb-test-profiles-folder-4321-home" in the temporary folder.
    return (fs::temp_directory_path() / ("lexorb-test-profiles-folder-" + std::to_string(test_process) +
                                         (has_home ? "-home" : "-none")))
        .string();
}

// In a fresh process with neither HOME nor XDG_DATA_HOME, and the account's home as the
// user list names it (empty: none): the profiles folder it takes, told to the test, and a
// player file made there. Exits in order, so that what the run made for itself goes.
[[noreturn]] void take_profiles_folder_without_home(const std::string& account_home, const std::string& game_folder)
{
    const std::string told = told_folder_file(::getppid(), !account_home.empty());
    // HOME and XDG_DATA_HOME are unset for the child's run, and the account's home is replaced as
    // the user list names it; a null entry means no home at all.
    const testsupport::ScopedEnvironment no_variables{{"HOME", nullptr}, {"XDG_DATA_HOME", nullptr}};
    const testsupport::ScopedAccountHome entry(account_home.empty() ? nullptr : account_home.c_str());
    platform::set_current_folder(game_folder);
    Zesty::SetCommonDataSubfolder(quarn::lexorb::data_subfolder);
    Zesty::SetApplicationExistsCheck([] { return true; });
    const std::string dir = quarn::lexorb::profiles_dir();
    // The folder is written for the parent before any check, so the parent can read it even when a
    // check fails.
    write_file(told, dir);
    const std::optional<quarn::lexorb::SaveFailure> notice = quarn::lexorb::take_save_failure();
    bool ok = quarn::lexorb::users_file_path() == dir + "/users.id";
    if (!account_home.empty()) {
        // With a home, the folder sits under that home and no save failure is reported.
        ok = ok && dir == account_home + "/.local/share/Quarnworks/Lexorb/profiles" && !notice;
    } else {
        // Without a home, the folder must start with the temporary folder plus "/lexorb-unkept-"
        // (an rfind at 0 only matches at the start) and end in "/profiles". The notice must say
        // that nothing is kept and name the missing home folder.
        ok = ok && dir.rfind(platform::temp_folder() + "/lexorb-unkept-", 0) == 0 && dir.ends_with("/profiles") &&
             notice && notice->kind == quarn::lexorb::SaveFailure::Kind::nothing_kept &&
             notice->reason.find("no home folder") != std::string::npos;
    }
    if (!ok)
        std::fprintf(stderr, "profiles folder: %s, notice: %s\n", dir.c_str(), notice ? notice->reason.c_str() : "none");
    fs::create_directories(dir);
    write_file(dir + "/users.id", "a player");
    // A "profiles" folder inside the game folder would mean the run wrote there, which fails the
    // test.
    if (fs::exists(game_folder + "/profiles")) {
        std::fprintf(stderr, "the game folder was written\n");
        ok = false;
    }
    std::fflush(nullptr);
    // std::exit rather than _Exit, so that exit handlers run and can remove the run's own folder.
    // The parent then checks that it is gone.
    std::exit(ok ? 0 : 1);
}

// A program started with an empty environment keeps its player files in the account's
// home as the user list names it; an account without one plays from a folder of the
// run's own, gone as the program ends, is told that nothing is kept, and nothing goes
// into the game folder. One fresh process per test: a death test's child runs its test
// again up to its own statement.
void profiles_folder_without_home_variables(bool has_home)
{
    GameSandbox sandbox(gametest::fixture_game_folder());
    testsupport::TempDir account;
    const std::string told = told_folder_file(::getpid(), has_home);
    EXPECT_EXIT(take_profiles_folder_without_home(has_home ? account.path() : std::string(), sandbox.game_folder()),
                ::testing::ExitedWithCode(0), "");
    const std::string dir = read_file(told);
    fs::remove(told);
    ASSERT_FALSE(dir.empty());
    if (!has_home) {
        // The folder's parent is the run's own folder, so once the child has exited it must be
        // gone.
        EXPECT_FALSE(fs::exists(fs::path(dir).parent_path())) << "the run's own folder stayed: " << dir;
    }
}

TEST_F(FreshProcess, WithoutHomeVariablesTheProfilesAreInTheAccountsHome)
{
    profiles_folder_without_home_variables(true);
}

TEST_F(FreshProcess, WithNoHomeAtAllTheProfilesAreInAFolderOfTheRunAndNothingIsKept)
{
    profiles_folder_without_home_variables(false);
}

TEST_F(FreshProcess, AStartRemovesTheTemporaryFilesOfSavesCutShort)
{
    GameSandbox sandbox(gametest::fixture_game_folder());
    // Each stale name carries the id of a process that has ended, as "<name>.tmp<pid>" with or
    // without a "-N" counter.
    const std::string ended = std::to_string(testsupport::ended_process_id());
    const std::string profiles = sandbox.profiles_folder();
    const std::string registry = sandbox.config_home() + "/Quarnworks/Lexorb/registry/software/quarnworks";
    const std::string options = sandbox.config_home() + "/Quarnworks/Lexorb";
    const std::string sounds = sandbox.data_home() + "/Quarnworks/Lexorb/cached/sounds";
    for (const std::string& folder : {profiles, registry, sounds})
        fs::create_directories(folder);
    const std::vector<std::string> stale{profiles + "/0.dat.tmp" + ended + "-4", profiles + "/users.id.tmp" + ended + "-5",
                                         registry + "/lexorb.key.tmp" + ended,
                                         registry + "/lexorb.key.tmp" + ended + "-9",
                                         options + "/config_user.cfg.xml.tmp" + ended + "-7",
                                         sounds + "/click.wav.tmp" + ended + "-8"};
    // A save of a copy that only looks ended (another process namespace or machine) is
    // recent and stays for its rename.
    const std::vector<std::string> kept{profiles + "/0.dat", profiles + "/users.id.bad",
                                        profiles + "/1.dat.tmp" + ended + "-6"};
    // Sixty seconds older than the stale age, so every stale file counts as old, while the freshly
    // written kept files do not.
    const auto long_ago = fs::file_time_type::clock::now() - std::chrono::seconds(platform::stale_temporary_age + 60);
    for (const std::string& path : stale) {
        write_file(path, "cut short");
        fs::last_write_time(path, long_ago);
    }
    // The kept list holds a real save, a name without a temporary suffix, and a recent temporary
    // file of an ended id. All three must still read "kept" after the start.
    for (const std::string& path : kept)
        write_file(path, "kept");
    EXPECT_EXIT(
        {
            GameHarness harness(sandbox);
            bool ok = harness.start_code() == 0;
            for (const std::string& path : stale)
                if (fs::exists(path)) {
                    std::fprintf(stderr, "left: %s\n", path.c_str());
                    ok = false;
                }
            for (const std::string& path : kept)
                ok = ok && read_file(path) == "kept";
            std::fflush(nullptr);
            std::_Exit(ok ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST_F(FreshProcess, TheLanguageIsReadAgainWhileNoCodeHasBeenRead)
{
    testsupport::TempDir dir;
    // The language is read again on each call only while none has been found. Once "fr" is read,
    // writing "de" changes nothing, so the trace must be ";;fr;fr;".
    EXPECT_EXIT(
        {
            platform::set_current_folder(dir.path());
            std::string trace;
            trace += quarn::lexorb::language_id() + ";"; // no file
            fs::create_directories("xml");
            write_file("xml/language_id.xml", "<language/>");
            trace += quarn::lexorb::language_id() + ";"; // no attribute
            write_file("xml/language_id.xml", "<language lang=\"fr\"/>");
            trace += quarn::lexorb::language_id() + ";";
            write_file("xml/language_id.xml", "<language lang=\"de\"/>");
            trace += quarn::lexorb::language_id() + ";"; // kept from now on
            std::fprintf(stderr, "trace %s\n", trace.c_str());
            std::fflush(nullptr);
            std::_Exit(trace == ";;fr;fr;" ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST(GamePaths, DataFilesByTheSkinsLanguage)
{
    // The paths are built from the current skin language, so with "en" the localised files come
    // from xml/en with an en suffix.
    quarn::tinbox::set_skin_language("en");
    using namespace quarn::lexorb;
    const std::vector<std::pair<std::string, std::string>> table = {
        {resources_file_path(), "xml/resources.xml"},
        {levels_file_path(), "xml/levels.xml"},
        {tasks_file_path(), "xml/tasks.xml"},
        {medals_file_path(), "xml/medals.xml"},
        {music_list_file_path(), "data/music/music_list.txt"},
        {default_scores_file_path(), "xml/default_scores.xml"},
        {skin_file_path(), "xml/en/skin_en.xml"},
        {strings_file_path(), "xml/en/en.xml"},
        {tutorial_file_path(), "xml/en/tutorial_en.xml"},
        {local_settings_file_path(), "xml/en/local_en.xml"},
        {dictionary_file_path(), "data/diction.en.lx"},
    };
    for (const auto& [path, expected] : table)
        EXPECT_EQ(path, expected);
    quarn::tinbox::set_skin_language("fr");
    EXPECT_EQ(skin_file_path(), "xml/fr/skin_fr.xml");
    EXPECT_EQ(dictionary_file_path(), "data/diction.fr.lx");
    // Reset to empty so that no later test in this process sees "fr".
    quarn::tinbox::set_skin_language("");
}

} // namespace

// The game folder the build assembles, packed: everything but the configuration, the
// dictionary and the music comes out of "main.pak".
TEST(GameStartPacked, TheBuildsPackedFolderStartsWithItsTitleGroupsMusicAndOptions)
{
    // An empty path means this build assembles no packed folder, so the test is skipped instead of
    // failing.
    if (gametest::packed_game_folder().empty())
        GTEST_SKIP() << "this build assembles no packed game folder";
    GameSandbox sandbox{gametest::packed_game_folder()};
    // The manifest is absent as a loose file, so loading the groups below proves it came out of
    // the pack.
    ASSERT_FALSE(fs::exists(sandbox.file("xml/resources.xml")));
    GameHarness harness(sandbox);
    ASSERT_EQ(harness.start_code(), 0) << ::testing::PrintToString(harness.messages());
    quarn::lexorb::App& app = harness.app();
    EXPECT_EQ(harness.window_title(), "Lexorb");
    EXPECT_TRUE(app.resource_manager()->IsGroupLoaded("Common"));
    EXPECT_TRUE(app.resource_manager()->IsGroupLoaded("local_en"));
    EXPECT_EQ(app.music_player().tracks(),
              (std::vector<std::string>{"data/music/meadow.ogg", "data/music/lanterns.ogg"}));
    // The packed folder's icon is 64 by 64, unlike the fixture's 32 by 32, which shows it was
    // taken from this folder.
    EXPECT_EQ(app.mWindow->icon().size(), 64u * 64u);
    const std::string written = read_file(sandbox.user_config_file());
    EXPECT_NE(written.find("music_volume=\"50\""), std::string::npos) << written;
    EXPECT_EQ(harness.finish(), 0);
}
