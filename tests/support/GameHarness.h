#pragma once
// Drives the real game off screen, for the tests of every part of the game: a game
// folder copied into a temporary sandbox with its own user data and settings homes, the
// program run as a child process (for exit codes and fatal start-up errors), and the
// application run in this process (for stepping, input, frames and the window title).
#include "game/app/AppSeams.h"
#include "platform/display/display.h"
#include "platform/window/window.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Zesty {
class PakInterface;
}

namespace quarn::lexorb {
class App;
struct GameStart;
} // namespace quarn::lexorb

namespace gametest {

// The built program.
std::string program_path();

// The small hand-written game folder under tests/data/game.
std::string fixture_game_folder();
// The packed game folder the build assembles ("main.pak", the configuration and the
// dictionary); empty when this build makes none.
std::string packed_game_folder();

// A copy of a game folder that the program may write to (the build's program and the
// libraries beside it are links to the source's), and user data, settings and run-time
// folders of its own.
class GameSandbox {
public:
    explicit GameSandbox(const std::string& source_folder);

    const std::string& game_folder() const { return game_folder_; }
    std::string file(const std::string& relative) const { return game_folder_ + "/" + relative; }
    std::string data_home() const { return shared_data_home_.empty() ? dir_.file("data") : shared_data_home_; }
    // The user data folder of another sandbox instead of this one's own: two copies of the
    // game on one player's data.
    void share_data_home(const GameSandbox& other) { shared_data_home_ = other.data_home(); }
    std::string config_home() const { return dir_.file("config"); }
    // The player files' folder, as the program makes it in the user data folder.
    std::string profiles_folder() const { return data_home() + "/Quarnworks/Lexorb/profiles"; }
    // The player's options, as the program writes them in this account's settings.
    std::string user_config_file() const { return config_home() + "/Quarnworks/Lexorb/config_user.cfg.xml"; }
    // The game folder of another sandbox instead of this one's own: two accounts on one
    // installed copy.
    void share_game_folder(const GameSandbox& other) { game_folder_ = other.game_folder(); }
    std::string runtime_dir() const { return dir_.file("run"); }
    // Sets an attribute of the application file "config/config.cfg.xml"; the attribute
    // must be there (a test failure otherwise).
    void set_switch(const std::string& name, const std::string& value) const;
    // The links to the build's program files replaced by copies of their own, for a run as
    // an account that cannot reach the build's folder (a checkout only its owner enters).
    void own_program_files() const;

private:
    testsupport::TempDir dir_;
    std::string game_folder_;
    std::string shared_data_home_;
};

struct ProgramRun {
    int exit_code = -1; // -1 when the program did not end by itself within the time
    std::string output; // standard output and standard error, interleaved
};

// Writes the ARGB pixels (width x height, rows top down) as a PNG file, creating the
// folders of the path; false with the reason when it cannot.
bool save_pixels_png(const std::string& path, const std::uint32_t* pixels, int width, int height,
                     std::string* error = nullptr);

// The built program started in the sandbox's game folder, with SDL's dummy video and
// audio drivers and the sandbox's homes, running beside the test until wait().
class RunningProgram {
public:
    explicit RunningProgram(const GameSandbox& sandbox, const std::vector<std::string>& arguments = {});
    // Ends it (killed) when it was not waited for.
    ~RunningProgram();
    RunningProgram(const RunningProgram&) = delete;
    RunningProgram& operator=(const RunningProgram&) = delete;

    // Collects its output until it ends by itself, or kills it after timeout_seconds.
    ProgramRun wait(int timeout_seconds);

private:
    int pid_ = -1;
    int output_fd_ = -1;
};

// Runs the built program (see RunningProgram); waits at most timeout_seconds.
ProgramRun run_program(const GameSandbox& sandbox, const std::vector<std::string>& arguments = {},
                       int timeout_seconds = 120);

// The display the harness lets the program draw on. Surfaces pins the 2D surfaces: the
// automatic 3D test is switched off, so nothing recommends 3D whatever the acceleration
// option says, and every picture is drawn as the 2D display draws it. Direct3D leaves
// the choice to the program as a player's first start does: the automatic test runs on
// the platform's 3D device, and the game draws in 3D when the test passed and the
// acceleration option is on (the options screen can switch it later). The display then
// recommends 3D on the test's verdict alone: what a 3D frame costs on this machine,
// which may keep a player's display from recommending it, is left out.
enum class DisplayMode { Surfaces, Direct3D };

// The game's application in this process, started as the program starts it, in the
// sandbox's game folder with the off-screen window system and a clock of its own. The
// process's working folder, pak interface, message boxes and environment are restored
// afterwards.
//
// The profiles folder is fixed for the whole process at its first use, as in the
// program: tests that look at profile files run in a process of their own (ctest runs
// every test so).
class GameHarness {
public:
    // The arguments are the program's command line (after its name), such as "-record".
    explicit GameHarness(const GameSandbox& sandbox, quarn::lexorb::GameSeams seams = {},
                         DisplayMode mode = DisplayMode::Surfaces, const std::vector<std::string>& arguments = {});
    ~GameHarness();
    GameHarness(const GameHarness&) = delete;
    GameHarness& operator=(const GameHarness&) = delete;

    // 0 when the start-up succeeded, 1 when it failed.
    int start_code() const;
    quarn::lexorb::App& app() { return *app_; }
    // Whether the display draws through the 3D device now.
    bool is_3d() const;
    // Message boxes shown so far, as "caption|text".
    const std::vector<std::string>& messages() const { return messages_; }

    // Runs the main loop for count fixed update steps of the application layer; every
    // step draws and presents a frame.
    void step(int count = 1);
    // Runs the main loop as it runs by itself for ms milliseconds of its clock: it draws
    // and presents only what it decides to.
    void run_for(std::uint32_t ms);
    // Whether the last presented frame is the picture a repaint of everything gives now
    // (it repaints and presents everything).
    ::testing::AssertionResult frame_is_current();
    // Window input: the messages are taken at the next step.
    void inject(const platform::InputEvent& event);
    void move_mouse(int x, int y);
    void click(int x, int y, platform::MouseButton button = platform::MouseButton::Left);
    void press_key(std::uint32_t virtual_key);
    void type_text(const std::string& text);
    // The window's close box.
    void request_close();

    std::string window_title() const;
    // The last presented frame; empty before the first.
    platform::Frame frame() const;
    // Writes the last presented frame as a PNG file, creating the folders of the path.
    bool save_frame_png(const std::string& path, std::string* error = nullptr) const;

    // Whether the main loop has been told to end.
    bool has_ended() const;
    // What the program does after its main loop; returns its exit code. The destructor
    // calls it when the test has not.
    int finish();

private:
    void draw_everything();

    std::string saved_folder_;
    std::vector<std::pair<std::string, std::string>> saved_environment_;
    std::vector<std::string> messages_;
    Zesty::PakInterface* saved_pak_ = nullptr;
    std::unique_ptr<Zesty::PakInterface> pak_;
    std::unique_ptr<quarn::lexorb::App> app_;
    std::unique_ptr<quarn::lexorb::GameStart> start_;
    std::uint32_t clock_ = 1000;
    bool finished_ = false;
    int exit_code_ = 0;
};

} // namespace gametest
