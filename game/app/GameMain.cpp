#include "game/app/GameMain.h"

#include "core/Log.h"
#include "engine/CrashCatcher.h"
#include "engine/graphics/MemoryImage.h"
#include "engine/misc/PathUtils.h"
#include "engine/resources/PakInterface.h"
#include "engine/resources/XMLParser.h"
#include "game/app/App.h"
#include "game/app/GameLog.h"
#include "game/app/Options.h"
#include "game/app/Paths.h"
#include "platform/system/files.h"
#include "platform/system/folders.h"
#include "platform/system/single_instance.h"
#include "platform/window/window.h"
#include "tinbox/ConfigFile.h"
#include "tinbox/MusicPlayer.h"
#include "tinbox/ResourceManager.h"
#include "tinbox/gui/Skin.h"

#include <climits>
#include <cstdio>
#include <exception>
#include <memory>
#include <stdexcept>

namespace quarn::lexorb {

namespace {

// A start-up failure: the file it concerns and what went wrong with it.
class StartFailure : public std::runtime_error {
public:
    StartFailure(const std::string& file, const std::string& error) : std::runtime_error(file + ": " + error) {}
};

// Reads the whole file with the XML reader; throws with the reader's error.
void check_xml_file(const std::string& file)
{
    Zesty::XMLParser reader;
    if (reader.OpenFile(file)) {
        Zesty::XMLElement element;
        while (reader.NextElement(&element)) {
        }
    }
    if (reader.HasFailed()) {
        std::string error = reader.GetErrorText();
        if (reader.GetCurrentLine() > 0)
            error = "line " + std::to_string(reader.GetCurrentLine()) + ": " + error;
        throw StartFailure(file, error);
    }
}

void load_window_icon(App& app)
{
    std::unique_ptr<Zesty::AppImage> icon(app.GetImage(window_icon_file, true));
    const std::uint32_t* pixels = icon ? icon->GetPixels() : nullptr;
    if (!pixels || icon->GetWidth() <= 0 || icon->GetHeight() <= 0) {
        log_text(game_log(), "The window icon cannot be read: ") << window_icon_file << '\n';
        return;
    }
    const std::size_t count = static_cast<std::size_t>(icon->GetWidth()) * static_cast<std::size_t>(icon->GetHeight());
    app.set_window_icon(std::vector<std::uint32_t>(pixels, pixels + count), icon->GetWidth(), icon->GetHeight());
}

void load_resource_group(tinbox::Skin& skin, const std::string& group)
{
    try {
        skin.load_resources(group);
    } catch (const std::exception& error) {
        throw std::runtime_error(resource_group_failure(group, error.what()));
    }
}

void load_music(App& app)
{
    const std::string list = music_list_file_path();
    tinbox::MusicPlayer& player = app.music_player();
    if (!player.load(list)) {
        log_text(game_log(), "The music list cannot be read, the music stays off: ") << list << '\n';
        return;
    }
    for (const std::string& song : player.tracks()) {
        Zesty::PFILE* file = Zesty::PakFOpen(song, "rb");
        if (!file) {
            log_text(game_log(), "A song of the music list is missing, the music stays off: ") << song << '\n';
            app.clear_music();
            return;
        }
        Zesty::PakFClose(file);
    }
}

void run_start(App& app, GameStart& start)
{
    app.mWidth = 800;
    app.mHeight = 600;
    app.mAutoEnable3D = true;

    // The game folder is the folder the program starts in: the data, the pak archive
    // and the configuration files are read from there, wherever the program lives.
    // The player's options belong to the account, beside the engine's settings: every
    // account on one installed copy has its own, and the game folder's file is only
    // the default that an account without one starts from.
    const std::string folder = platform::current_folder();
    app.mChangeDirTo = folder;
    app.set_configuration_paths(tinbox::ConfigPaths::for_account(folder, app.mCompanyName + "/" + app.mProductName));

    // Two copies never write one profiles folder at once, whatever run-time folder each
    // has: a later copy hands over to the first (after waiting for one that is ending),
    // or says so and writes nothing.
    // Before the engine's settings are read: reading them marks a run as in progress,
    // and a copy that ends here must not have written them.
    const std::string profiles = platform::native_path(profiles_dir());
    long holder = 0;
    switch (const platform::HandOver verdict = app.lock_profiles(profiles, &holder)) {
    case platform::HandOver::first:
        break;
    case platform::HandOver::handed_over:
        start.handed_over = true;
        return;
    case platform::HandOver::unreachable:
        // Lines of their own: a message box does not wrap them.
        throw StartFailure(profiles, "\nthe player files are in use by another copy of the game,\n"
                                     "which cannot be brought forward (on another machine, say).\n"
                                     "Close it, then start the game again.");
    case platform::HandOver::not_answering:
    case platform::HandOver::still_starting: {
        const std::string told = Zesty::ZestyAppBase::HandOverFailureText(verdict, holder);
        // Also for the one who started it from a terminal: the box may be behind the stuck copy.
        std::fprintf(stderr, "Lexorb: %s\n", told.c_str());
        throw StartFailure(profiles, "\n" + told);
    }
    }

    // Then the engine's own lock, first thing in Init: nothing shared (the options, the
    // engine's settings, the players list) is read before both are held.
    app.Init();
    if (!app.init_succeeded())
        log_text(game_log(), "The developer property file could not be read") << '\n';

    // Saves of player files that an earlier run left cut short, before anything is saved.
    platform::remove_stale_save_temporaries(profiles, false);
    app.make_user_manager();

    load_window_icon(app);
    app.CreateAppWindow();

    check_xml_file(language_id_file);
    const std::string lang = language_id();
    if (lang.empty())
        throw StartFailure(language_id_file, "no language code in language/@lang");
    tinbox::set_skin_language(lang.c_str());
    tinbox::set_skin_file(skin_file_path().c_str());
    tinbox::set_strings_file(strings_file_path().c_str());
    tinbox::set_resources_file(resources_file_path());
    tinbox::set_skin_base_size(800, 600);
    check_xml_file(tinbox::skin_file());
    check_xml_file(tinbox::strings_file());
    check_xml_file(tinbox::resources_file());

    tinbox::ResourceManager* resources = app.resource_manager();
    tinbox::create_skin(resources);
    if (resources->HadError())
        throw StartFailure(resources_file_path(), resources->GetErrorText());
    tinbox::Skin& skin = *tinbox::Skin::instance();
    if (app.seams().make_start_screens)
        start.screens = app.seams().make_start_screens();
    // With the load progress shown, the loading screen loads "Common"; without start
    // screens nothing would, so it is loaded here.
    if (!show_load_progress_switch() || !start.screens)
        load_resource_group(skin, "Common");
    load_resource_group(skin, "local_" + lang);

    apply_options_at_start();

    app.mTitle = skin.text("root/app/@title");
    if (app.mWindow)
        app.mWindow->set_title(app.mTitle);

    if (start.screens) {
        if (show_load_progress_switch())
            start.screens->create_logo_screen();
        else
            start.screens->show_main_menu();
    }

    load_music(app);
}

} // namespace

void report_start_failure(App& app, const std::string& text)
{
    const std::string message = "The game cannot start: " + text;
    log_text(default_error_log, message.c_str()) << '\n';
    app.ShowMessage(message, "Lexorb", Zesty::ZestyAppBase::kBoxOk | Zesty::ZestyAppBase::kBoxIconError);
}

std::string resource_group_failure(const std::string& group, const std::string& error)
{
    return resources_file_path() + ": resource group " + group + ": " + error;
}

GameStart start_game(App& app)
{
    GameStart start;
    try {
        run_start(app, start);
    } catch (const std::exception& error) {
        report_start_failure(app, error.what());
        start.exit_code = 1;
    }
    return start;
}

void finish_game(App& app, GameStart& start)
{
    // A start that failed on its loading screen had applied the options, so the screen
    // mode is kept all the same.
    const bool failed_late = start.screens && start.screens->has_failed();
    if (start.screens)
        start.screens->release();
    // A start-up that failed never applied the options; the player's choice stays.
    if (start.exit_code == 0 && !start.handed_over)
        set_full_screen_option(!app.mIsWindowed);
    if (failed_late)
        start.exit_code = 1;
    App::set_instance(nullptr);
    if (app.seams().clear_cell_image_cache)
        app.seams().clear_cell_image_cache();
}

int game_main(int argc, const char* const* argv)
{
    // Nothing is logged unless the log settings file turns channels on.
    restrict_log_levels(log_all, INT_MIN + 1);
    Zesty::SetCommonDataSubfolder(data_subfolder);

    // Started again as the crash reporter, the program shows the report and ends.
    int exit_code = 0;
    if (Zesty::CrashCatcher::Install(argc, argv, exit_code))
        return exit_code;
    {
        App app;
        App::set_instance(&app);
        app.SetCommandLine(argc, argv);
        GameStart start = start_game(app);
        // As a later copy on the same run-time folder does: it ends at once, writing nothing.
        if (start.handed_over)
            app.Terminate(0);
        if (start.exit_code == 0 && !start.handed_over) {
            if (start.screens)
                app.Run();
            else
                std::puts(no_screens_message);
        }
        finish_game(app, start);
        exit_code = start.exit_code;
    }
    return exit_code;
}

} // namespace quarn::lexorb
