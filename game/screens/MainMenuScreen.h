#pragma once
#include "engine/graphics/Point.h"
#include "game/screens/ConfirmationScreens.h"
#include "game/screens/Screen.h"
#include "tinbox/gui/LogoFaderScreen.h"
#include "tinbox/gui/StringPushButton.h"

#include <functional>
#include <memory>
#include <string>

namespace Zesty {
class Graphics;
class Image;
} // namespace Zesty

namespace quarn::lexorb {

class Game;

// The hub of the game, at the bottom of the screen stack for the whole run: it greets the
// current player (or asks for one), starts or continues the player's game and opens the
// scores, the options, the trophy room and the exit dialog. Every screen it opens is its
// only child, deleted when the menu is on top again.
class MainMenuScreen : public Screen {
public:
    MainMenuScreen();
    ~MainMenuScreen() override;

    void on_activate() override;
    void on_deactivate() override;
    void on_draw(Zesty::Graphics* graphics) override;

    void on_game();
    void on_highscores();
    void on_options();
    void on_exit();
    void on_trophy_room();
    void on_logoff();
    void on_continue_answer(const ContinueGameDialogResult& result);
    // Saves the active profile and leaves nobody logged in; later selections opened by
    // the menu wait for the player's choice.
    void log_off();
    // Pushes the game screen for the current player's game.
    void start_game();

    tinbox::StringPushButton& game_button() { return game_; }
    tinbox::StringPushButton& highscores_button() { return highscores_; }
    tinbox::StringPushButton& options_button() { return options_; }
    tinbox::StringPushButton& exit_button() { return exit_; }
    tinbox::StringPushButton& trophy_room_button() { return trophy_room_; }
    tinbox::StringPushButton& greeting_button() { return greeting_; }
    tinbox::LogoButton& publisher_logo() { return publisher_logo_; }
    tinbox::LogoButton& developer_logo() { return developer_logo_; }
    screens::Screen* child() const { return child_.get(); }
    const std::shared_ptr<Game>& game() const { return game_in_play_; }
    bool start_pending() const { return start_pending_; }
    bool how_to_pending() const { return how_to_pending_; }
    bool auto_select() const { return auto_select_; }

private:
    // Stores the screen as the only child (deleting the previous one) and pushes it; a
    // null screen only deletes the previous child.
    void open_child(std::unique_ptr<screens::Screen> screen, bool modal);
    void read_logos();
    void show_greeting();

    tinbox::StringPushButton game_;
    tinbox::StringPushButton highscores_;
    tinbox::StringPushButton options_;
    tinbox::StringPushButton exit_;
    tinbox::StringPushButton trophy_room_;
    std::unique_ptr<screens::Screen> child_;
    std::shared_ptr<Game> game_in_play_;
    bool start_pending_ = false;
    bool how_to_pending_ = false;
    Zesty::Image* foreground_ = nullptr;
    Zesty::Image* decor_ = nullptr;
    Zesty::Image* background_up_ = nullptr;
    Zesty::Image* background_down_ = nullptr;
    Zesty::Image* cover_ = nullptr;
    Zesty::Point background_up_position_;
    Zesty::Point background_down_position_;
    Zesty::Point cover_position_;
    bool auto_select_ = true;
    tinbox::LogoButton publisher_logo_;
    tinbox::LogoButton developer_logo_;
    tinbox::StringPushButton greeting_;
};

// A new main menu under "root/main_menu".
std::unique_ptr<Screen> create_main_menu_screen();

// The screen that plays a game: the game screen unless tests install their own.
using GameScreenFactory = std::function<std::unique_ptr<Screen>(const std::shared_ptr<Game>& game)>;
// Installs the factory (an empty one removes it).
void set_game_screen_factory(GameScreenFactory factory);
// The installed factory's screen, else a game screen under "root/game"; null without a game.
std::unique_ptr<Screen> create_game_screen(const std::shared_ptr<Game>& game);

} // namespace quarn::lexorb
