#pragma once
#include "game/app/AppSeams.h"
#include "tinbox/App.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace platform {
class SingleInstance;
}

namespace quarn::tinbox {
class MusicPlayer;
class ScreenSystem;
} // namespace quarn::tinbox

namespace quarn::lexorb {

class LetterImageCache;

// The lock on the player files, in a base of its own before the application layer's:
// bases go after the members, the last-named first, so the lock is the last thing a run
// lets go, after the options and the engine's settings are saved.
struct ProfilesLockHolder {
    std::unique_ptr<platform::SingleInstance> profiles_lock_;
};

// The game's application: the application layer's application with the game's screen
// system, the profile manager, the music player, the letter images, the pause flag and
// the question asked before the window closes. One exists per process, on the stack of
// game_main.
class App : private ProfilesLockHolder, public tinbox::App {
public:
    explicit App(const GameSeams& seams = installed_game_seams());
    ~App() override;

    static App* instance();
    static void set_instance(App* app);

    // Runs the shutdown handler, which is cleared first, then saves the player's game:
    // first in the end, so that an end cut short keeps it. A save that fails is told.
    void ShutdownStarted() override;
    // A loop ended by the application layer (quit from the menu) saves the player's game
    // the same way, before the settings.
    void MainLoopEnded() override;
    // Sets the pause flag; the music keeps playing.
    void AppLostFocus() override;
    // A close held back while the game could not close is asked now if it can; a save
    // that failed is told; then the music and the application layer's update.
    bool UpdateOnce() override;
    // A later copy on the same profiles folder hands over here: its notification is taken
    // with the window's messages, also while no update runs (the clock paused).
    void AfterMessagePump() override;
    // A close request that on_close_request let through ends the program.
    void CloseRequested() override;
    // Every window made gets the program's icon.
    void CreateAppWindow() override;
    bool is_screen_stack_empty() override;
    screens::ScreenSystem* screen_system() override;
    bool on_close_request() override;

    tinbox::ScreenSystem& screens() { return *screen_system_; }
    // Makes the profile manager (with the seams' make_user_manager), which reads the
    // players list: only once this copy holds the player files. Null until then.
    void make_user_manager();
    ProfileGameSource* user_manager() { return user_manager_.get(); }
    tinbox::MusicPlayer& music_player() { return *music_player_; }
    // Empty until the letter images are built.
    LetterImageCache* letter_images() { return letter_images_.get(); }
    const GameSeams& seams() const { return seams_; }

    void set_paused(bool paused);
    bool is_paused() const { return paused_; }
    // From the first showing of the main menu on, closing the window asks first.
    void enable_close_confirmation() { close_confirmation_ = true; }
    bool is_exit_dialog_shown() const { return exit_dialog_shown_; }
    bool is_close_deferred() const { return close_deferred_; }
    // The exit screen on show or last shown, null when none.
    screens::Screen* exit_screen() const { return exit_screen_.get(); }
    // The notice of a failed save once it was shown (once per run), null before.
    screens::Screen* save_failed_screen() const { return save_failed_screen_.get(); }
    // An empty function clears the handler.
    void set_shutdown_handler(std::function<void()> handler) { shutdown_handler_ = std::move(handler); }
    // The answer of the exit screen.
    void on_exit_answer(bool yes);

    // The custom cursor pictures of the skin when the option is on. A missing picture
    // leaves the cursors as they were and is logged once.
    void setup_cursors();
    bool show_tutorial() const;
    bool how_to_exists() const;

    // The window icon, as 32-bit ARGB pixels; set on every window made from now on.
    void set_window_icon(std::vector<std::uint32_t> argb, int width, int height);

    // Empties the music play list, so that the music stays off.
    void clear_music();

    // Takes the lock that keeps two copies of the game from writing one profiles folder
    // at once: a lock file in the folder itself (made when missing), whatever run-time
    // folder each copy has. Held until the application goes; a later copy's
    // notification then reaches this one as the single-instance one does. Beside another
    // copy, it hands over as HandOverTo does: first when this copy holds it now (also
    // where the folder takes no lock, and nothing can be told), after waiting for an
    // ending copy to go; unreachable for a copy that cannot be told (on another machine
    // sharing the folder, say). Whatever the verdict but first, this copy must not write
    // there. The process id of the copy holding it goes to holder (0 when unknown).
    platform::HandOver lock_profiles(const std::string& folder, long* holder = nullptr);

private:
    Game* active_game();
    void run_shutdown_handler();
    void mark_ending();
    void show_save_failure();
    // Tells the player that the end's save of their game failed (`reason`); nothing when
    // it is empty.
    void tell_end_save_failure(const std::string& reason);

    GameSeams seams_;
    std::unique_ptr<tinbox::ScreenSystem> screen_system_;
    std::unique_ptr<ProfileGameSource> user_manager_;
    std::unique_ptr<tinbox::MusicPlayer> music_player_;
    std::shared_ptr<LetterImageCache> letter_images_;
    bool paused_ = false;
    std::function<void()> shutdown_handler_;
    std::unique_ptr<screens::Screen> exit_screen_;
    std::unique_ptr<screens::Screen> save_failed_screen_;
    bool close_confirmation_ = false;
    bool exit_dialog_shown_ = false;
    bool close_deferred_ = false;
    bool quitting_ = false; // the exit screen was answered yes
    bool cursor_problem_logged_ = false;

    std::vector<std::uint32_t> icon_;
    int icon_width_ = 0;
    int icon_height_ = 0;
};

} // namespace quarn::lexorb
