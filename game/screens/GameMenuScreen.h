#pragma once
#include "game/screens/Screen.h"
#include "tinbox/gui/ImageSpot.h"
#include "tinbox/gui/StringPushButton.h"

#include <functional>
#include <memory>
#include <string>

namespace quarn::lexorb {

class Game;
class RestartWarningScreen;

// The in-game menu's answers, as its opener receives them.
enum GameMenuDialogResult {
    GameMenuExit = 1,
    GameMenuOptions = 2,
    GameMenuResume = 3,
    GameMenuHowTo = 4,
    GameMenuRestart = 5,
};

using GameMenuResultCallback = std::function<void(GameMenuDialogResult)>;

// The in-game menu: resume, options, how to play, restart the level, back to the main
// menu. It only reports the choice; the opener pops it. Restarting costs a life, so the
// restart is offered only with a life to spare, never in the tutorial and never once the
// level's rows are in; a player's first restart shows a notice first, and the restart
// follows when the notice closes.
class GameMenuScreen : public Screen {
public:
    // Opened from the global map, the menu has no restart and stands alone, centred on
    // the screen, without the pieces it shows over the game.
    GameMenuScreen(const std::string& root_path, GameMenuResultCallback on_result, Game* game,
                   bool from_global_map);
    ~GameMenuScreen() override;

    // A restart notice that has just closed gives the restart.
    void on_activate() override;
    // Escape resumes, as the return button does.
    void on_cancel() override;
    void on_draw(Zesty::Graphics* graphics) override;

    void on_restart();

    tinbox::StringPushButton& return_button() { return return_; }
    tinbox::StringPushButton& options_button() { return options_; }
    tinbox::StringPushButton& how_to_button() { return how_to_; }
    tinbox::StringPushButton& restart_button() { return restart_; }
    tinbox::StringPushButton& exit_button() { return exit_; }
    const tinbox::ImageSpot& back() const { return back_; }
    const tinbox::ImageSpot& down_back() const { return down_back_; }
    const tinbox::ImageSpot& cover() const { return cover_; }
    // The notice on show before a first restart, or null.
    RestartWarningScreen* restart_warning() const { return restart_warning_.get(); }

private:
    void give(GameMenuDialogResult result);

    Game* game_;
    GameMenuResultCallback callback_;
    tinbox::ImageSpot back_;
    tinbox::ImageSpot down_back_;
    tinbox::ImageSpot cover_;
    tinbox::StringPushButton return_;
    tinbox::StringPushButton options_;
    tinbox::StringPushButton how_to_;
    tinbox::StringPushButton restart_;
    tinbox::StringPushButton exit_;
    std::unique_ptr<RestartWarningScreen> restart_warning_;
};

// The in-game menu over the running game; the opener pushes it modal and pops it when it
// answers. Opened from the global map, it has no restart and stands centred.
std::unique_ptr<Screen> create_game_menu_screen(GameMenuResultCallback on_result, Game* game, bool from_global_map);

} // namespace quarn::lexorb
