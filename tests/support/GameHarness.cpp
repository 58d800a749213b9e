/*
 * Sets up and drives the real game for tests in two ways: a sandbox copy of a game folder, with
 * its own data, config and runtime homes, in which the built program runs as a child process whose
 * output is collected through a pipe, and an in-process App started as the program starts it. The
 * harness constructor saves and then replaces process-wide state: the XDG variables, the current
 * folder, the global pak interface, the message box handler and the off-screen mode. The
 * destructor calls finish first and restores that state afterwards. The App runs on the harness's
 * own millisecond clock, which only UpdateOnce's sleeps and the harness's one-millisecond nudges
 * advance.
 */
#include "GameHarness.h"

#include "engine/AppDisplay.h"
#include "engine/DDAppDisplay.h"
#include "engine/misc/PathUtils.h"
#include "engine/widget/WidgetManager.h"
#include "engine/resources/PakInterface.h"
#include "game/app/App.h"
#include "game/app/GameMain.h"
#include "platform/system/folders.h"
#include "platform/system/message_box.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <poll.h>
#include <stdexcept>
#include <string_view>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace gametest {

namespace fs = std::filesystem;

namespace {

constexpr const char* sandbox_variables[] = {"XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_RUNTIME_DIR"};

// Any name other than the first two maps to the runtime folder, so callers pass only names from
// sandbox_variables.
std::string sandbox_value(const GameSandbox& sandbox, const std::string& name)
{
    if (name == "XDG_DATA_HOME")
        return sandbox.data_home();
    if (name == "XDG_CONFIG_HOME")
        return sandbox.config_home();
    return sandbox.runtime_dir();
}

// The display of a test that asks for 3D: it recommends 3D whenever the capability test
// passed, however much a 3D frame costs on this machine, so that 3D switched on asks
// nothing at the end, as for a player whose display recommends 3D. (The start's own
// choice, and the acceleration option's default, follow the display's real rule.)
class Recommending3DDisplay : public Zesty::DDAppDisplay {
public:
    using DDAppDisplay::DDAppDisplay;
    bool Is3DRecommended() const override { return Has3DTester() && Get3DFailureReason().empty(); }
};

} // namespace

std::string fixture_game_folder()
{
    return testsupport::data_dir() + "/game";
}

std::string packed_game_folder()
{
#ifdef LEXORB_GAME_PACKED_DIR
    return LEXORB_GAME_PACKED_DIR;
#else
    return {};
#endif
}

std::string program_path()
{
    return LEXORB_PROGRAM;
}

// game_folder_ is initialised from dir_, which works because dir_ is declared before it in the
// class.
GameSandbox::GameSandbox(const std::string& source_folder) : game_folder_(dir_.file("game"))
{
    // The build's program and what it loads beside it are most of a built game folder's
    // bytes, the same in every sandbox, and no test writes them: linked, not copied.
    constexpr std::string_view program_files[] = {"lexorb", "lexorb.map", "bass.so", "fmod.so", "j2kdecode"};
    fs::create_directory(game_folder_);
    // Only the top level of the source is walked: listed program files that are regular files
    // become links, and every other entry, folders included, is copied recursively.
    for (const fs::directory_entry& entry : fs::directory_iterator(source_folder)) {
        const fs::path to = game_folder_ / entry.path().filename();
        const bool program = std::ranges::count(program_files, entry.path().filename().string()) > 0;
        if (program && entry.is_regular_file())
            fs::create_symlink(fs::absolute(entry.path()), to);
        else
            fs::copy(entry.path(), to, fs::copy_options::recursive);
    }
    // When the data home is shared with another sandbox, its folder may already exist;
    // create_directories accepts that.
    for (const std::string& folder : {data_home(), config_home(), runtime_dir()})
        fs::create_directories(folder);
    // Mode 0700 replaces whatever the umask gave, as the XDG base directory rules ask of a runtime
    // folder.
    fs::permissions(runtime_dir(), fs::perms::owner_all, fs::perm_options::replace);
}

void GameSandbox::own_program_files() const
{
    for (const fs::directory_entry& entry : fs::directory_iterator(game_folder_)) {
        // Only the links made by the constructor are symlinks here; copied entries are left as
        // they are.
        if (!entry.is_symlink())
            continue;
        const fs::path target = fs::read_symlink(entry.path());
        // The link is removed before the copy because copy_file, with its default options, refuses
        // to overwrite an existing entry.
        fs::remove(entry.path());
        fs::copy_file(target, entry.path());
    }
}

// Rewrites the first occurrence of name=" in the file. For example, in a fullscreen="0" b the key
// (12 characters) is found at 2, the value spans 14 up to the quote at 15, and the 1 character
// there is replaced.
void GameSandbox::set_switch(const std::string& name, const std::string& value) const
{
    const std::string path = file("config/config.cfg.xml");
    std::string text = testsupport::read_file(path);
    const std::string key = name + "=\"";
    const std::size_t at = text.find(key);
    ASSERT_NE(at, std::string::npos) << name;
    const std::size_t end = text.find('"', at + key.size());
    text.replace(at + key.size(), end - at - key.size(), value);
    testsupport::write_file(path, text);
}

RunningProgram::RunningProgram(const GameSandbox& sandbox, const std::vector<std::string>& arguments)
{
    int pipe_ends[2];
    if (pipe(pipe_ends) != 0)
        throw std::runtime_error("pipe failed");

    std::vector<std::string> environment;
    // Inherited XDG and SDL driver variables are dropped here and appended below, so each appears
    // once with the sandbox's value.
    for (char** entry = environ; *entry; ++entry) {
        const std::string text = *entry;
        const std::string name = text.substr(0, text.find('='));
        bool replaced = name == "SDL_VIDEODRIVER" || name == "SDL_AUDIODRIVER";
        for (const char* variable : sandbox_variables)
            replaced = replaced || name == variable;
        if (!replaced)
            environment.push_back(text);
    }
    for (const char* variable : sandbox_variables)
        environment.push_back(std::string(variable) + "=" + sandbox_value(sandbox, variable));
    environment.push_back("SDL_VIDEODRIVER=dummy");
    environment.push_back("SDL_AUDIODRIVER=dummy");

    std::vector<std::string> argv_text{LEXORB_PROGRAM};
    argv_text.insert(argv_text.end(), arguments.begin(), arguments.end());
    // The argument and environment arrays are built before fork, so the child only calls dup2,
    // close, chdir, execve and _exit.
    std::vector<char*> argv = testsupport::exec_array(argv_text);
    std::vector<char*> envp = testsupport::exec_array(environment);

    const pid_t child = fork();
    if (child < 0)
        throw std::runtime_error("fork failed");
    if (child == 0) {
        // The program's standard output and standard error share the pipe, which is why
        // ProgramRun::output interleaves them.
        dup2(pipe_ends[1], STDOUT_FILENO);
        dup2(pipe_ends[1], STDERR_FILENO);
        close(pipe_ends[0]);
        close(pipe_ends[1]);
        // The program runs from its game folder; a failed chdir or exec ends the child with 127,
        // which wait reports as the exit code.
        if (chdir(sandbox.game_folder().c_str()) != 0)
            _exit(127);
        execve(argv[0], argv.data(), envp.data());
        _exit(127);
    }
    // The parent's write end is closed so that read returns 0 once the child's copies close;
    // otherwise wait would never see the end of output.
    close(pipe_ends[1]);
    pid_ = child;
    output_fd_ = pipe_ends[0];
}

RunningProgram::~RunningProgram()
{
    // wait(0) finds its deadline already passed, so a program that was never waited for is killed
    // with SIGKILL and reaped.
    if (pid_ > 0)
        wait(0);
}

ProgramRun RunningProgram::wait(int timeout_seconds)
{
    ProgramRun result;
    if (pid_ <= 0)
        return result;
    const pid_t child = pid_;
    // pid_ is cleared first, so a second wait, or the destructor after a wait, returns an empty
    // result at once.
    pid_ = -1;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(timeout_seconds);
    bool timed_out = false;
    char buffer[4096];
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            timed_out = true;
            kill(child, SIGKILL);
            break;
        }
        pollfd descriptor{output_fd_, POLLIN, 0};
        // Polls for at most the time left, so the deadline is checked again after each quiet
        // interval or signal interruption.
        const int ready = poll(&descriptor, 1, static_cast<int>(left.count()));
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready <= 0)
            continue;
        const ssize_t n = read(output_fd_, buffer, sizeof buffer);
        // End of output (0) or a read error ends collection; the exit status is then taken from
        // waitpid below.
        if (n <= 0)
            break;
        result.output.append(buffer, static_cast<std::size_t>(n));
    }
    close(output_fd_);
    output_fd_ = -1;
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    // A program killed on timeout or ended by any signal keeps exit_code -1; one that called
    // exit(3) gives 3.
    if (!timed_out && WIFEXITED(status))
        result.exit_code = WEXITSTATUS(status);
    return result;
}

ProgramRun run_program(const GameSandbox& sandbox, const std::vector<std::string>& arguments, int timeout_seconds)
{
    RunningProgram program(sandbox, arguments);
    return program.wait(timeout_seconds);
}

GameHarness::GameHarness(const GameSandbox& sandbox, quarn::lexorb::GameSeams seams, DisplayMode mode,
                         const std::vector<std::string>& arguments)
{
    saved_folder_ = platform::current_folder();
    for (const char* variable : sandbox_variables) {
        const char* value = std::getenv(variable);
        // An unset variable is saved as empty, and the destructor unsets any variable saved empty.
        saved_environment_.emplace_back(variable, value ? value : "");
        setenv(variable, sandbox_value(sandbox, variable).c_str(), 1);
    }
    platform::set_offscreen(true, platform::Desktop{});
    // Every message box is recorded and answered OK at once, so a modal box never blocks a test.
    platform::set_message_box_handler([this](const platform::MessageBoxRequest& request) {
        messages_.push_back(request.caption + "|" + request.text);
        return platform::message_ok;
    });

    // A pak interface of its own: archives mounted by an earlier run stay out of this one.
    saved_pak_ = Zesty::gPakInterface;
    pak_ = std::make_unique<Zesty::PakInterface>();
    // Both the global pointer and the setter's copy are pointed at the new interface; the
    // destructor restores both before releasing it.
    Zesty::gPakInterface = pak_.get();
    Zesty::SetPakInterface(pak_.get());

    platform::set_current_folder(sandbox.game_folder());
    Zesty::SetCommonDataSubfolder(quarn::lexorb::data_subfolder);

    app_ = std::make_unique<quarn::lexorb::App>(seams);
    quarn::lexorb::App::set_instance(app_.get());
    // Time is the harness clock: a sleep of ms advances it by ms without waiting, and both draw
    // ticks start at its value (1000 at first).
    app_->mGetTime = [this] { return clock_; };
    app_->mSleep = [this](std::uint32_t ms) { clock_ += ms; };
    app_->mLastDrawTick = clock_;
    app_->mNextDrawTick = clock_;
    if (mode == DisplayMode::Surfaces) {
        // The program switches the automatic test on before it makes the display; the
        // display is made with it off, so the start never tests or picks 3D.
        app_->mMakeDisplay = [make = app_->mMakeDisplay](Zesty::ZestyAppBase* app) {
            app->mAutoEnable3D = false;
            return make(app);
        };
    } else {
        app_->mMakeDisplay = [](Zesty::ZestyAppBase* app) -> std::unique_ptr<Zesty::AppDisplay> {
            return std::make_unique<Recommending3DDisplay>(app);
        };
    }
    std::vector<const char*> argv{LEXORB_PROGRAM};
    for (const std::string& argument : arguments)
        argv.push_back(argument.c_str());
    app_->SetCommandLine(static_cast<int>(argv.size()), argv.data());

    // start_ is set whatever the outcome, so start_code and finish can always read its exit code.
    start_ = std::make_unique<quarn::lexorb::GameStart>(quarn::lexorb::start_game(*app_));
    // Another copy holds this process's profiles folder: the start went no further.
    if (start_->handed_over)
        ADD_FAILURE() << "the start handed over to another copy of the game on its profiles folder";
    // Only a start that succeeded, was not handed over and produced a window gets the running
    // state that step and finish rely on.
    if (start_->exit_code == 0 && !start_->handed_over && app_->mWindow) {
        // What the engine's Run does before its loop, without the cursor thread: the
        // loading thread has nothing to do, so the first update completes the loading
        // (which a demo records or waits for).
        app_->mWindow->show(true);
        app_->mLoadingThreadStarted = true;
        app_->mLoadingThreadCompleted = true;
        app_->mRunning = true;
    }
}

GameHarness::~GameHarness()
{
    // finish runs while the sandbox's folder and pak interface are still in place; the saved state
    // is restored only after it.
    finish();
    Zesty::SetPakInterface(saved_pak_);
    Zesty::gPakInterface = saved_pak_;
    pak_.reset();
    platform::set_current_folder(saved_folder_);
    platform::set_message_box_handler({});
    platform::set_offscreen(false);
    for (const auto& [name, value] : saved_environment_) {
        if (value.empty())
            unsetenv(name.c_str());
        else
            setenv(name.c_str(), value.c_str(), 1);
    }
}

int GameHarness::start_code() const
{
    return start_->exit_code;
}

void GameHarness::step(int count)
{
    for (int i = 0; i < count && !has_ended(); ++i) {
        // The engine's updates run the application's steps; one more step is the aim.
        const std::uint64_t target = app_->steps_run() + 1;
        // The guard caps a step at 100000 updates, so a loop that never reaches the next step
        // cannot hang the test.
        for (int guard = 0; app_->steps_run() < target && !has_ended() && guard < 100000; ++guard) {
            const std::uint32_t before = clock_;
            app_->UpdateOnce();
            // The loop may run without waiting; time goes on all the same.
            if (clock_ == before)
                ++clock_;
        }
        // Every step draws its frame, whatever changed, so that it can be saved.
        if (!has_ended())
            draw_everything();
    }
}

void GameHarness::draw_everything()
{
    // Presented at once, however recently the loop presented.
    app_->mPaceToRefresh = false;
    app_->mWidgetManager->MarkAllDirty();
    app_->DrawFrame();
    // Pacing is turned back on after the forced draw, so run_for again presents only what the loop
    // decides.
    app_->mPaceToRefresh = true;
}

void GameHarness::run_for(std::uint32_t ms)
{
    const std::uint32_t end = clock_ + ms;
    // The signed difference survives clock wraparound. For example, clock 4294967000 plus 500
    // wraps the end to 204, and 204 - 4294967000 still gives 500.
    while (static_cast<std::int32_t>(end - clock_) > 0 && !has_ended()) {
        const std::uint32_t before = clock_;
        app_->UpdateOnce();
        if (clock_ == before)
            ++clock_;
    }
}

::testing::AssertionResult GameHarness::frame_is_current()
{
    const platform::Frame shown = frame();
    // The repaint is presented, so after this call the last frame is the fresh one whatever the
    // result.
    draw_everything();
    const platform::Frame fresh = frame();
    if (shown.width != fresh.width || shown.height != fresh.height)
        return ::testing::AssertionFailure() << "the frame was " << shown.width << "x" << shown.height;
    std::size_t differing = 0, first = 0;
    for (std::size_t i = 0; i < fresh.argb.size(); ++i)
        if (shown.argb[i] != fresh.argb[i] && differing++ == 0)
            first = i;
    if (differing == 0)
        return ::testing::AssertionSuccess();
    // The first differing index becomes x and y by the frame width: index 1605 at width 800 is (5,
    // 2).
    return ::testing::AssertionFailure() << differing << " pixels were stale, the first at ("
                                         << first % static_cast<std::size_t>(fresh.width) << ", "
                                         << first / static_cast<std::size_t>(fresh.width) << ")";
}

void GameHarness::inject(const platform::InputEvent& event)
{
    // Input is dropped when the start made no window.
    if (app_->mWindow)
        app_->mWindow->inject(event);
}

void GameHarness::move_mouse(int x, int y)
{
    platform::InputEvent e;
    e.kind = platform::InputEvent::Kind::MouseMove;
    e.x = x;
    e.y = y;
    inject(e);
}

void GameHarness::click(int x, int y, platform::MouseButton button)
{
    // The pointer is moved first so that the press lands where hover state expects it; down and up
    // share the position.
    move_mouse(x, y);
    platform::InputEvent e;
    e.kind = platform::InputEvent::Kind::ButtonDown;
    e.x = x;
    e.y = y;
    e.button = button;
    inject(e);
    e.kind = platform::InputEvent::Kind::ButtonUp;
    inject(e);
}

void GameHarness::press_key(std::uint32_t virtual_key)
{
    platform::InputEvent e;
    e.kind = platform::InputEvent::Kind::KeyDown;
    e.key = virtual_key;
    inject(e);
    e.kind = platform::InputEvent::Kind::KeyUp;
    inject(e);
}

void GameHarness::type_text(const std::string& text)
{
    platform::InputEvent e;
    e.kind = platform::InputEvent::Kind::Text;
    e.text = text;
    inject(e);
}

void GameHarness::request_close()
{
    platform::InputEvent e;
    e.kind = platform::InputEvent::Kind::CloseRequested;
    inject(e);
}

bool GameHarness::is_3d() const
{
    return app_->IsDisplay3D();
}

std::string GameHarness::window_title() const
{
    return app_->mWindow ? app_->mWindow->title() : std::string();
}

platform::Frame GameHarness::frame() const
{
    // A surface display yields its platform display's last presented frame; a software display's
    // pixels are copied; any other display gives a default Frame.
    if (auto* surface = dynamic_cast<Zesty::DDAppDisplay*>(app_->mDisplay.get())) {
        if (platform::Display* display = surface->Interface().GetPlatformDisplay())
            return display->last_frame();
    }
    platform::Frame frame;
    if (auto* memory = dynamic_cast<Zesty::SoftwareAppDisplay*>(app_->mDisplay.get())) {
        frame.width = memory->GetWidth();
        frame.height = memory->GetHeight();
        frame.argb = memory->mLastFrame;
    }
    return frame;
}

bool save_pixels_png(const std::string& path, const std::uint32_t* pixels, int width, int height,
                     std::string* error)
{
    std::error_code ignored;
    // A folder that cannot be made is not reported here; save_png then fails and fills error.
    std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ignored);
    platform::Frame frame;
    frame.width = width;
    frame.height = height;
    // Both sizes are widened before multiplying, so large frames do not overflow int; pixels must
    // hold width * height values.
    frame.argb.assign(pixels, pixels + static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
    return platform::save_png(path, frame, error);
}

bool GameHarness::save_frame_png(const std::string& path, std::string* error) const
{
    const platform::Frame shown = frame();
    return save_pixels_png(path, shown.argb.data(), shown.width, shown.height, error);
}

bool GameHarness::has_ended() const
{
    return app_->mShutdown;
}

int GameHarness::finish()
{
    // Repeated calls, including the destructor's, return the saved code without touching the
    // released application.
    if (finished_)
        return exit_code_;
    finished_ = true;
    // The after-loop steps run only when the constructor set mRunning, that is, when the start
    // succeeded with a window.
    if (start_->exit_code == 0 && app_->mRunning) {
        // What the engine's Run does after its loop.
        app_->DeleteDeferred();
        app_->mRunning = false;
        app_->MainLoopEnded();
        app_->SaveSettings();
    }
    quarn::lexorb::finish_game(*app_, *start_);
    exit_code_ = start_->exit_code;
    // The App is destroyed here, after finish_game, so the exit code is copied out of start_
    // first.
    app_.reset();
    return exit_code_;
}

} // namespace gametest
