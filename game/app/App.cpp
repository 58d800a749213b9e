#include "game/app/App.h"

#include "core/Log.h"
#include "engine/graphics/MemoryImage.h"
#include "game/app/GameLog.h"
#include "game/app/Options.h"
#include "game/app/SaveFailureNotice.h"
#include "game/core/EventsManager.h"
#include "game/core/Game.h"
#include "platform/system/files.h"
#include "platform/system/single_instance.h"
#include "platform/window/window.h"
#include "tinbox/ResourceManager.h"
#include "tinbox/gui/LoadingScreen.h"
#include "tinbox/MusicPlayer.h"
#include "tinbox/gui/ScreenSystem.h"
#include "tinbox/gui/Skin.h"

#include <exception>
#include <optional>

namespace quarn::lexorb {

namespace {

App* current_app = nullptr;

// "lexorb.lock" and the notification pipe "lexorb.notify" in the profiles folder.
const char* const profiles_lock_name = "lexorb";

Zesty::MemoryImage* cursor_picture(const tinbox::Skin& skin, const char* id)
{
    auto* picture = dynamic_cast<Zesty::MemoryImage*>(skin.image(id));
    if (!picture)
        throw std::runtime_error(std::string("Cursor picture is not a memory image: ") + id);
    return picture;
}

} // namespace

LogChannel& game_log()
{
    static LogChannel channel("Lexorb", log_warning, 0);
    return channel;
}

GameSeams& installed_game_seams()
{
    static GameSeams seams;
    return seams;
}

App::App(const GameSeams& seams) : seams_(seams)
{
    // The engine's settings and data folder: Quarnworks/Lexorb.
    mCompanyName = "Quarnworks";
    mProductName = "Lexorb";
    mRegKey = "Quarnworks\\Lexorb";
    screen_system_ = std::make_unique<tinbox::ScreenSystem>(mWidgetManager, resource_manager());
    music_player_ = std::make_unique<tinbox::MusicPlayer>();
    if (seams_.make_letter_images)
        letter_images_ = seams_.make_letter_images();
}

App::~App()
{
    // In this order: the exit screen and the save notice, the shutdown handler, the letter
    // images, the music player, the profile manager (which saves the active profile unless
    // the end began with its save), the screen system, the score tables.
    exit_screen_.reset();
    save_failed_screen_.reset();
    shutdown_handler_ = nullptr;
    letter_images_.reset();
    music_player_.reset();
    user_manager_.reset();
    screen_system_.reset();
    if (seams_.close_score_tables)
        seams_.close_score_tables();
    // The lock on the player files stays until the options and the engine's settings are
    // saved too (ProfilesLockHolder).
    if (current_app == this)
        current_app = nullptr;
}

void App::make_user_manager()
{
    if (!user_manager_ && seams_.make_user_manager)
        user_manager_ = seams_.make_user_manager();
}

App* App::instance()
{
    return current_app;
}

void App::set_instance(App* app)
{
    current_app = app;
}

void App::ShutdownStarted()
{
    mark_ending();
    run_shutdown_handler();
    if (user_manager_)
        tell_end_save_failure(user_manager_->save_at_end());
}

void App::MainLoopEnded()
{
    // A quit ends the loop without the engine's Shutdown.
    mark_ending();
    tinbox::App::MainLoopEnded();
    if (user_manager_)
        tell_end_save_failure(user_manager_->save_at_end());
}

void App::tell_end_save_failure(const std::string& reason)
{
    if (reason.empty())
        return;
    log_text(game_log(), "The player's game could not be saved as the run ended: ") << reason << '\n';
    // A box does not wrap its lines. After the player's own quit it waits for the player
    // before the game goes; at an end the system asks for nobody answers it, and the words
    // go to standard error.
    ShowMessage("Your progress could not be saved as the game ended:\n" + reason +
                    ".\nThe game as it was saved before is kept; what was played since is lost.\n"
                    "Free some space on the disk, or make the profiles folder writable.",
                "Lexorb", kBoxOk | kBoxIconError);
}

void App::mark_ending()
{
    // A later start waits for this end, its exit save included, rather than take this copy
    // for stuck.
    if (profiles_lock_)
        profiles_lock_->mark_ending();
}

void App::run_shutdown_handler()
{
    // Cleared before it runs: a handler runs once, even when the engine's shutdown
    // follows a confirmed close, and it may set or clear the handler itself.
    std::function<void()> handler = std::move(shutdown_handler_);
    shutdown_handler_ = nullptr;
    if (handler)
        handler();
}

void App::AppLostFocus()
{
    paused_ = true;
}

bool App::UpdateOnce()
{
    if (close_deferred_) {
        // Asked again once the game lets the program close; a game that has gone
        // meanwhile holds nothing back.
        Game* game = active_game();
        if (!game || game->can_close()) {
            close_deferred_ = false;
            on_close_request();
        }
    }
    show_save_failure();
    music_player_->update();
    return tinbox::App::UpdateOnce();
}

void App::AfterMessagePump()
{
    tinbox::App::AfterMessagePump();
    // A later copy on the same profiles folder hands over here, whatever its run-time folder.
    std::uint32_t wparam = 0, lparam = 0;
    while (profiles_lock_ && profiles_lock_->poll(wparam, lparam))
        NotifyMessage(wparam, lparam);
}

void App::show_save_failure()
{
    // The notice waits for a screen to show it over, with the skin and its common group
    // (fonts, button styles) loaded; one told as the game starts waits until the loading
    // screen has made way for the menu (it pops the top screen as it goes). The game
    // under it goes on once the player closes it; the next one waits until then.
    const bool showing = save_failed_screen_ && screen_system_->contains(save_failed_screen_.get());
    if (showing || !screen_system_->queued_requests().empty() || !seams_.create_save_failed_screen ||
        screen_system_->is_empty() || !tinbox::Skin::instance() || !resource_manager()->IsGroupLoaded("Common") ||
        dynamic_cast<tinbox::LoadingScreen*>(screen_system_->top_screen()))
        return;
    const std::optional<SaveFailure> failure = take_save_failure();
    if (!failure)
        return;
    const bool kept = failure->kind == SaveFailure::Kind::damaged && !failure->kept_as.empty();
    const char* const told = failure->kind == SaveFailure::Kind::not_read ? " cannot be read: "
                             : kept                                       ? " were damaged and are kept as "
                             : failure->kind == SaveFailure::Kind::damaged
                                 ? " were damaged and are left in place, no copy kept: "
                                 : " could not be saved: ";
    log_text(game_log(), "The player is told that ")
        << failure->what << told << (kept ? failure->kept_as : failure->reason) << '\n';
    save_failed_screen_.reset();
    save_failed_screen_ = seams_.create_save_failed_screen(*failure);
    if (save_failed_screen_)
        screen_system_->push_modal_screen(save_failed_screen_.get());
}

platform::HandOver App::lock_profiles(const std::string& folder, long* holder)
{
    platform::make_folders(folder);
    auto lock = std::make_unique<platform::SingleInstance>(profiles_lock_name, folder);
    const platform::HandOver verdict = HandOverTo(*lock);
    if (verdict == platform::HandOver::first)
        profiles_lock_ = std::move(lock);
    else if (holder)
        *holder = lock->holder();
    return verdict;
}

void App::CloseRequested()
{
    // The engine leaves a close request to the application; without this the window
    // would stay open although nothing asked the player.
    Shutdown();
}

void App::CreateAppWindow()
{
    tinbox::App::CreateAppWindow();
    if (mWindow && !icon_.empty())
        mWindow->set_icon(icon_.data(), icon_width_, icon_height_);
}

bool App::is_screen_stack_empty()
{
    // A screen whose push is still queued counts: the program must not end before its
    // first screen is shown. Once the player has said yes to quitting it does not: the
    // main menu, uncovered on the way out with no player chosen, asks for one again.
    return screen_system_->is_empty() && (quitting_ || screen_system_->queued_requests().empty());
}

screens::ScreenSystem* App::screen_system()
{
    return screen_system_.get();
}

Game* App::active_game()
{
    return user_manager_ ? user_manager_->active_game() : nullptr;
}

bool App::on_close_request()
{
    if (!close_confirmation_)
        return true;
    if (Game* game = active_game(); game && !game->can_close()) {
        close_deferred_ = true;
        return false;
    }
    if (exit_screen_ && screen_system_->top_screen() == exit_screen_.get())
        return false;
    if (!seams_.create_on_close_exit_screen)
        return true;
    std::unique_ptr<screens::Screen> screen =
        seams_.create_on_close_exit_screen([this](bool yes) { on_exit_answer(yes); });
    if (!screen)
        return true;
    exit_dialog_shown_ = true;
    exit_screen_ = std::move(screen);
    screen_system_->push_modal_screen(exit_screen_.get());
    return false;
}

void App::on_exit_answer(bool yes)
{
    if (!yes) {
        screen_system_->pop_screen();
        exit_dialog_shown_ = false;
        return;
    }
    if (Game* game = active_game())
        game->events()->clear();
    quitting_ = true;
    screen_system_->pop_all_screens();
    run_shutdown_handler();
    exit_dialog_shown_ = false;
}

void App::set_paused(bool paused)
{
    paused_ = paused;
    if (paused)
        music_player_->pause();
    else
        music_player_->resume();
}

void App::setup_cursors()
{
    const bool custom = custom_cursor_option();
    try {
        if (custom) {
            const tinbox::Skin* skin = tinbox::Skin::instance();
            if (!skin)
                throw std::runtime_error("No skin to take the cursor pictures from");
            // Both are looked up before either is set, so that a missing one changes nothing.
            Zesty::MemoryImage* pointer = cursor_picture(*skin, "cursor/pointer");
            Zesty::MemoryImage* hand = cursor_picture(*skin, "cursor/hand");
            SetCursorKindImage(CURSOR_POINTER, pointer);
            SetCursorKindImage(CURSOR_HAND, hand);
            SetCursorKindImage(CURSOR_DRAGGING, hand);
            SetCursorKind(CURSOR_POINTER);
        }
        SetCustomCursorsEnabled(custom);
    } catch (const std::exception& error) {
        if (!cursor_problem_logged_) {
            cursor_problem_logged_ = true;
            log_text(game_log(), "The custom cursors stay unchanged: ") << error.what() << '\n';
        }
    }
}

bool App::show_tutorial() const
{
    return show_tutorial_switch();
}

bool App::how_to_exists() const
{
    return how_to_exist_switch();
}

void App::set_window_icon(std::vector<std::uint32_t> argb, int width, int height)
{
    icon_ = std::move(argb);
    icon_width_ = width;
    icon_height_ = height;
    if (mWindow && !icon_.empty())
        mWindow->set_icon(icon_.data(), icon_width_, icon_height_);
}

void App::clear_music()
{
    music_player_ = std::make_unique<tinbox::MusicPlayer>();
}

} // namespace quarn::lexorb
