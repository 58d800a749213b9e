// A game recorded as a demo and replayed: the real program off screen on the packed game
// folder, recorded with "-record" while a new player is typed in, a level is played with
// several words, the options are changed and the window is closed; then the demo alone,
// with "-play" in fresh folders and no input, plays the same run. The frames at the
// checkpoints of the recording and the player files must come out the same, and the
// replay ends by itself with exit code 0. Each run is a process of its own, as the
// profiles folder is fixed for a process at its first use. The demo is made here, never
// kept: its version text ties it to this build.
#include "game/app/App.h"
#include "game/app/AppSeams.h"
#include "game/app/Paths.h"
#include "game/core/Game.h"
#include "game/core/LevelProgress.h"
#include "game/profiles/User.h"
#include "game/screens/GameScreen.h"
#include "game/screens/MainMenuScreen.h"
#include "game/screens/SkillUpScreen.h"
#include "support/BoardWords.h"
#include "support/GameHarness.h"
#include "support/ScreenPlay.h"
#include "support/ScreenStackPlay.h"
#include "support/TestSupport.h"
#include "tinbox/gui/ImagePushButton.h"
#include "tinbox/gui/Slidebar.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace {

namespace lx = quarn::lexorb;
namespace fs = std::filesystem;

// Runs the body in a child process; its exit code is 0 when the body added no failure
// (the failures print from the child).
int run_in_child(const std::function<void()>& body)
{
    std::fflush(nullptr);
    const pid_t child = fork();
    if (child == 0) {
        body();
        std::fflush(nullptr);
        std::_Exit(::testing::Test::HasFailure() ? 2 : 0);
    }
    int status = 0;
    while (waitpid(child, &status, 0) < 0) {
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// Every regular file below the folder, by its relative path.
std::map<std::string, std::string> files_below(const std::string& folder, const std::set<std::string>& skip_extensions)
{
    std::map<std::string, std::string> files;
    std::error_code error;
    for (fs::recursive_directory_iterator it(folder, error), end; !error && it != end; it.increment(error))
        if (it->is_regular_file() && !skip_extensions.count(it->path().extension().string()))
            files[fs::relative(it->path(), folder).string()] = testsupport::read_file(it->path().string());
    return files;
}

class DemoReplay : public gametest::ScreenStackPlay {
protected:
    void SetUp() override
    {
        if (gametest::packed_game_folder().empty())
            GTEST_SKIP() << "this build assembles no packed game folder";
        recorded = std::make_unique<gametest::GameSandbox>(gametest::packed_game_folder());
        replayed = std::make_unique<gametest::GameSandbox>(gametest::packed_game_folder());
        for (const gametest::GameSandbox* sandbox : {recorded.get(), replayed.get()}) {
            sandbox->set_switch("show_load_progress", "false");
            sandbox->set_switch("show_tutorial", "false");
        }
    }

    void start(const gametest::GameSandbox& sandbox, const std::string& argument)
    {
        harness = std::make_unique<gametest::GameHarness>(sandbox, lx::installed_game_seams(),
                                                          gametest::DisplayMode::Surfaces,
                                                          std::vector<std::string>{argument});
        ASSERT_EQ(harness->start_code(), 0) << ::testing::PrintToString(harness->messages());
    }
    // The frame after the last step, named by the update it was drawn at.
    void checkpoint(const std::string& folder)
    {
        fs::create_directories(folder);
        std::string error;
        const std::string name = folder + "/" + std::to_string(harness->app().mUpdateCount) + ".png";
        EXPECT_TRUE(harness->save_frame_png(name, &error)) << error;
    }

    lx::GameScreen* game_screen() { return top_as<lx::GameScreen>(); }
    lx::GameBoard& board() { return *lx::app_user_manager()->current_user()->game->board(); }
    // The screens between the menu and the board answered as a player does.
    void to_the_board()
    {
        for (int round = 0; round < 12; ++round) {
            ASSERT_TRUE(step_until([&] { return screens().queued_requests().empty(); }, 30));
            harness->step(2);
            if (game_screen() && !game_screen()->child_screen())
                return;
            const std::string root = top_root();
            if (root == "root/how_to") {
                ASSERT_NO_FATAL_FAILURE(click("root/how_to/ok"));
            } else if (auto* skills = top_as<lx::SkillUpScreen>()) {
                if (skills->is_choice() && !skills->skill_controls().empty()) {
                    const lx::SkillControl& entry = *skills->skill_controls().front();
                    const Zesty::Point at = entry.absolute_position();
                    click_point({at.mX + entry.icon_size().mX / 2, at.mY + entry.icon_size().mY / 2});
                }
                ASSERT_NO_FATAL_FAILURE(click_control(skills->ok_button()));
            } else if (root == "root/global_map") {
                ASSERT_NO_FATAL_FAILURE(click("root/global_map/play"));
            } else {
                FAIL() << "unexpected screen on the way to the board: " << root;
            }
        }
        FAIL() << "the board did not come up; the top is " << top_root();
    }
    // A word of the dictionary spelt by clicks and submitted; false when none is left.
    bool play_word()
    {
        harness->step(30); // the board settles
        const gametest::Spelling found = gametest::find_word(board(), 5, {.gentle = true, .priced = false, .among = {}});
        if (found.word.empty())
            return false;
        for (const lx::CellRef& cell : found.cells)
            click_point(gametest::cell_centre(cell));
        click_control(game_screen()->submit_button());
        return true;
    }

    // The recorded run, in its own process.
    void record(const std::string& frames)
    {
        ASSERT_NO_FATAL_FAILURE(start(*recorded, "-record"));
        // A demo always plays in a window: the recording runs in one too, or the frames
        // would differ in their colour depth.
        harness->app().SetWindowed(true);
        platform::InputEvent focus;
        focus.kind = platform::InputEvent::Kind::FocusGained;
        harness->inject(focus);

        ASSERT_TRUE(comes_up("root/new_user", 3000)) << "the top is " << top_root();
        harness->step();
        harness->type_text("Ada");
        harness->step(2);
        checkpoint(frames);
        ASSERT_NO_FATAL_FAILURE(click("root/new_user/ok"));
        ASSERT_TRUE(comes_up("root/main_menu", 300));
        harness->step(10);
        checkpoint(frames);

        ASSERT_NO_FATAL_FAILURE(click("root/main_menu/game"));
        ASSERT_NO_FATAL_FAILURE(to_the_board());
        int words = 0;
        for (int i = 0; i < 6 && words < 3 && game_screen(); ++i)
            words += play_word() ? 1 : 0;
        EXPECT_EQ(words, 3) << "three words on the board";
        harness->step(5);
        checkpoint(frames);
        ASSERT_NO_FATAL_FAILURE(click_control(game_screen()->menu_button()));
        ASSERT_TRUE(comes_up("root/game/menu_screen", 300));
        harness->step(2);
        ASSERT_NO_FATAL_FAILURE(click("root/game/menu_screen/exit"));
        ASSERT_TRUE(comes_up("root/main_menu", 300));

        ASSERT_NO_FATAL_FAILURE(click("root/main_menu/options"));
        ASSERT_TRUE(comes_up("root/options", 300));
        harness->step();
        auto* slider = dynamic_cast<quarn::tinbox::Slidebar*>(widget("root/options/music_volume"));
        ASSERT_NE(slider, nullptr);
        ASSERT_NO_FATAL_FAILURE(click_at("root/options/music_volume", slider->mWidth / 5, slider->mHeight / 2));
        checkpoint(frames);
        ASSERT_NO_FATAL_FAILURE(click("root/options/ok"));
        ASSERT_TRUE(comes_up("root/main_menu", 300));

        harness->request_close();
        ASSERT_TRUE(comes_up("root/on_close_exit_screen", 300));
        harness->step(2);
        ASSERT_NO_FATAL_FAILURE(click("root/on_close_exit_screen/yes"));
        ASSERT_TRUE(step_until([&] { return harness->has_ended(); }, 60)) << "the top is " << top_root();
        EXPECT_EQ(harness->finish(), 0);
        harness.reset();
    }

    // The replay, in its own process: no input, frames kept at the recording's
    // checkpoints.
    void replay(const std::set<int>& updates, const std::string& frames)
    {
        ASSERT_NO_FATAL_FAILURE(start(*replayed, "-play"));
        for (int i = 0; i < 40000 && !harness->has_ended(); ++i) {
            harness->step();
            if (updates.count(harness->app().mUpdateCount))
                checkpoint(frames);
        }
        ASSERT_TRUE(harness->has_ended()) << "the replay did not end; the top is " << top_root();
        EXPECT_EQ(harness->finish(), 0);
        for (const std::string& message : harness->messages())
            EXPECT_EQ(message.find("demo"), std::string::npos) << message;
        harness.reset();
    }

    std::unique_ptr<gametest::GameSandbox> recorded;
    std::unique_ptr<gametest::GameSandbox> replayed;
    testsupport::TempDir frames;
};

TEST_F(DemoReplay, ARecordedGameReplaysWithTheSameFramesAndPlayerFiles)
{
    const std::string recorded_frames = frames.file("recorded");
    const std::string replayed_frames = frames.file("replayed");
    ASSERT_EQ(run_in_child([&] { record(recorded_frames); }), 0) << "the recording failed";

    // The demo goes to the same place in the fresh folders.
    std::string demo;
    for (const auto& [path, bytes] : files_below(recorded->data_home(), {}))
        if (fs::path(path).extension() == ".dmo")
            demo = path;
    ASSERT_FALSE(demo.empty()) << "no demo was saved";
    fs::create_directories(fs::path(replayed->data_home() + "/" + demo).parent_path());
    fs::copy_file(recorded->data_home() + "/" + demo, replayed->data_home() + "/" + demo);

    std::set<int> updates;
    for (const auto& [name, bytes] : files_below(recorded_frames, {}))
        updates.insert(std::stoi(fs::path(name).stem().string()));
    ASSERT_EQ(updates.size(), 4u);
    ASSERT_EQ(run_in_child([&] { replay(updates, replayed_frames); }), 0) << "the replay failed";

    const auto recorded_pictures = files_below(recorded_frames, {});
    const auto replayed_pictures = files_below(replayed_frames, {});
    ASSERT_EQ(replayed_pictures.size(), recorded_pictures.size());
    for (const auto& [name, bytes] : recorded_pictures) {
        const bool same = replayed_pictures.count(name) && replayed_pictures.at(name) == bytes;
        EXPECT_TRUE(same) << "frame " << name;
        if (!same) {
            // Both kept for a look at the difference.
            const std::string look = testsupport::first_look_folder() + "/demo_replay";
            fs::create_directories(look);
            fs::copy_file(recorded_frames + "/" + name, look + "/recorded_" + name, fs::copy_options::overwrite_existing);
            if (replayed_pictures.count(name))
                fs::copy_file(replayed_frames + "/" + name, look + "/replayed_" + name,
                              fs::copy_options::overwrite_existing);
        }
    }

    // The player files: the profiles and everything else the runs wrote for the player,
    // apart from the demo itself.
    const auto recorded_files = files_below(recorded->data_home(), {".dmo"});
    const auto replayed_files = files_below(replayed->data_home(), {".dmo"});
    ASSERT_FALSE(recorded_files.empty());
    std::set<std::string> names, replayed_names;
    for (const auto& entry : recorded_files)
        names.insert(entry.first);
    for (const auto& entry : replayed_files)
        replayed_names.insert(entry.first);
    EXPECT_EQ(replayed_names, names);
    for (const auto& [name, bytes] : recorded_files)
        EXPECT_TRUE(replayed_files.count(name) && replayed_files.at(name) == bytes) << name << " differs";
}

} // namespace
