#pragma once
// The game's application run in this process over a copy of the packed game folder, off
// screen, as the program starts it: the sandbox with user data, settings and run-time
// folders of its own, and the start and end around the main loop. SDL's dummy audio
// driver stands in for a sound device, as in the tests' program runs.
#include "engine/misc/PathUtils.h"
#include "engine/resources/PakInterface.h"
#include "game/app/App.h"
#include "game/app/GameMain.h"
#include "platform/display/display.h"
#include "platform/system/folders.h"
#include "platform/system/message_box.h"
#include "platform/window/window.h"

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace benchsupport {

// A copy of the packed game folder made the working folder, with the homes pointed into
// the copy and the program's message boxes answered; everything is put back and removed
// at the end.
class PackedGameSandbox {
public:
    PackedGameSandbox()
    {
        namespace fs = std::filesystem;
        char pattern[] = "/tmp/lexorb-bench-XXXXXX";
        if (!mkdtemp(pattern))
            return;
        root_ = pattern;
        game_ = root_ + "/game";
        fs::copy(LEXORB_GAME_PACKED_DIR, game_, fs::copy_options::recursive);
        for (const char* name : {"data", "config", "run"})
            fs::create_directories(root_ + "/" + name);
        fs::permissions(root_ + "/run", fs::perms::owner_all, fs::perm_options::replace);
        set("XDG_DATA_HOME", root_ + "/data");
        set("XDG_CONFIG_HOME", root_ + "/config");
        set("XDG_RUNTIME_DIR", root_ + "/run");
        // As the tests run the program: no sound device to open.
        set("SDL_AUDIODRIVER", "dummy");

        folder_ = platform::current_folder();
        platform::set_offscreen(true, platform::Desktop{});
        platform::set_message_box_handler([](const platform::MessageBoxRequest&) { return platform::message_ok; });
        platform::set_current_folder(game_);
    }
    ~PackedGameSandbox()
    {
        if (root_.empty())
            return;
        platform::set_current_folder(folder_);
        platform::set_message_box_handler({});
        platform::set_offscreen(false);
        for (const auto& [name, value] : saved_)
            if (value.empty())
                unsetenv(name.c_str());
            else
                setenv(name.c_str(), value.c_str(), 1);
        std::error_code ignored;
        std::filesystem::remove_all(root_, ignored);
    }
    PackedGameSandbox(const PackedGameSandbox&) = delete;
    PackedGameSandbox& operator=(const PackedGameSandbox&) = delete;

    bool ok() const { return !root_.empty(); }
    const std::string& game_folder() const { return game_; }

private:
    void set(const char* name, const std::string& value)
    {
        const char* old = std::getenv(name);
        saved_.emplace_back(name, old ? old : "");
        setenv(name, value.c_str(), 1);
    }

    std::string root_;
    std::string game_;
    std::string folder_;
    std::vector<std::pair<std::string, std::string>> saved_;
};

// A pak interface of its own for one run, the previous one put back at the end.
class ScopedPakInterface {
public:
    ScopedPakInterface() : saved_(Zesty::gPakInterface)
    {
        Zesty::gPakInterface = &pak_;
        Zesty::SetPakInterface(&pak_);
        Zesty::SetCommonDataSubfolder(quarn::lexorb::data_subfolder);
    }
    ~ScopedPakInterface()
    {
        Zesty::SetPakInterface(saved_);
        Zesty::gPakInterface = saved_;
    }
    ScopedPakInterface(const ScopedPakInterface&) = delete;
    ScopedPakInterface& operator=(const ScopedPakInterface&) = delete;

private:
    Zesty::PakInterface* saved_;
    Zesty::PakInterface pak_;
};

// What the program does from the application's construction to its main loop; the
// application runs (mRunning) when the start succeeded and made a window.
inline quarn::lexorb::GameStart begin_game_run(quarn::lexorb::App& app)
{
    quarn::lexorb::App::set_instance(&app);
    quarn::lexorb::GameStart game = quarn::lexorb::start_game(app);
    // A start that handed over to another copy on the same profiles folder went no further.
    if (game.exit_code == 0 && !game.handed_over && app.mWindow) {
        // What the engine's Run does before its loop, without the cursor thread.
        app.mWindow->show(true);
        app.mLoaded = true;
        app.mRunning = true;
    }
    return game;
}

// What the program does after its main loop.
inline void end_game_run(quarn::lexorb::App& app, quarn::lexorb::GameStart& game)
{
    if (app.mRunning) {
        app.DeleteDeferred();
        app.mRunning = false;
        app.MainLoopEnded();
        app.SaveSettings();
    }
    quarn::lexorb::finish_game(app, game);
}

} // namespace benchsupport
