#pragma once
#include <functional>
#include <memory>
#include <string>

namespace quarn::screens {
class Screen;
}

namespace quarn::lexorb {

class Game;
class LetterImageCache;
struct SaveFailure;

// What the application asks of the profile manager: the unfinished game of the active
// profile, or null without an active profile or game; and the save of the active profile
// as the program's end begins, after which the manager does not save it again: why that
// save failed, in the system's words, or empty when it was kept (or there was none).
class ProfileGameSource {
public:
    virtual ~ProfileGameSource() = default;
    virtual Game* active_game() = 0;
    virtual std::string save_at_end() { return {}; }
};

// The screens the program starts with: the logo screen (which gives way to the loading
// screen and the main menu) or the main menu at once; release drops the holders of all
// three after the main loop.
class StartScreens {
public:
    virtual ~StartScreens() = default;
    virtual void create_logo_screen() = 0;
    virtual void show_main_menu() = 0;
    virtual void release() = 0;
    // True when the start could not be completed after the main loop began (the loading
    // screen's resource group did not load); the program then ends with 1.
    virtual bool has_failed() const { return false; }
};

// The parts of the program that the application reaches but does not build itself.
// Each may be empty: without a profile manager there is no active game, without an exit
// screen a confirmed close asks nothing and closes, without start screens the program
// has nothing to show, without letter images the cells and task icons have no letters,
// and without a cell image cache or score tables nothing is cleared or closed.
struct GameSeams {
    // Made when the application is constructed; it reads the profile list.
    std::function<std::unique_ptr<ProfileGameSource>()> make_user_manager;
    // The close-confirmation dialog; its answer (true for yes) goes to the callback.
    std::function<std::unique_ptr<screens::Screen>(std::function<void(bool)> on_answer)> create_on_close_exit_screen;
    std::function<std::unique_ptr<StartScreens>()> make_start_screens;
    // The main menu, made each time the start screens show it; while empty, the start
    // screens end the program after loading.
    std::function<std::unique_ptr<screens::Screen>()> create_main_menu_screen;
    // Made when the application is constructed; the letters are drawn on demand.
    std::function<std::shared_ptr<LetterImageCache>()> make_letter_images;
    std::function<void()> clear_cell_image_cache;
    // Ends the score tables (their last save) while this copy still holds the player
    // files: a table left to the process's exit would be written after a later copy took
    // them over.
    std::function<void()> close_score_tables;
    // The notice that a save failed, closed by the player; without it the failure is
    // only logged.
    std::function<std::unique_ptr<screens::Screen>(const SaveFailure& failure)> create_save_failed_screen;
};

// The seams the program's own subsystems install; the application takes a copy when it
// is constructed.
GameSeams& installed_game_seams();

} // namespace quarn::lexorb
