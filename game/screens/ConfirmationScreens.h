#pragma once
#include "engine/graphics/Point.h"
#include "game/screens/Screen.h"
#include "tinbox/gui/ImageSpot.h"
#include "tinbox/gui/StaticText.h"
#include "tinbox/gui/StringPushButton.h"
#include "tinbox/gui/StringSpot.h"
#include "tinbox/gui/TextSpot.h"

#include <functional>
#include <memory>

namespace Zesty {
class Image;
}

namespace quarn::lexorb {

// The answer to the question whether to continue the saved game.
enum ContinueGameDialogResult : int {
    continue_saved_game = 0,
    start_new_game = 1,
};

// The player has a saved game: continue it or start a new one. The answer goes to the
// callback, which closes the dialog; the screen below stays visible, not darkened.
class ContinueGameScreen : public Screen {
public:
    using AnswerCallback = std::function<void(const ContinueGameDialogResult&)>;

    explicit ContinueGameScreen(AnswerCallback on_answer);
    ~ContinueGameScreen() override;

    void on_draw(Zesty::Graphics* graphics) override;

    tinbox::StringPushButton& new_game_button() { return new_game_; }
    tinbox::StringPushButton& continue_button() { return continue_; }
    tinbox::StaticText& message() { return message_; }

private:
    AnswerCallback callback_;
    tinbox::StringPushButton new_game_;
    tinbox::StringPushButton continue_;
    tinbox::StaticText message_;
    Zesty::Image* picture_;
    Zesty::Point picture_position_;
};

// Leave the game, log off or stay. Leaving pops every screen, which ends the program
// without asking again; logging off closes the dialog and runs the log-off action.
class MenuExitScreen : public Screen {
public:
    explicit MenuExitScreen(std::function<void()> log_off);
    ~MenuExitScreen() override;

    void on_draw(Zesty::Graphics* graphics) override;

    tinbox::StringPushButton& exit_button() { return exit_; }
    tinbox::StringPushButton& log_off_button() { return log_off_button_; }
    tinbox::StringPushButton& cancel_button() { return cancel_; }
    tinbox::StaticText& message() { return message_; }

private:
    tinbox::StringPushButton exit_;
    tinbox::StringPushButton log_off_button_;
    tinbox::StringPushButton cancel_;
    tinbox::StaticText message_;
    std::function<void()> log_off_;
    Zesty::Image* picture_;
    Zesty::Point picture_position_;
};

// The window was closed: really quit? Yes (or Enter) answers true, no (or Escape) false;
// the callback closes the dialog or ends the program.
class OnCloseExitScreen : public Screen {
public:
    explicit OnCloseExitScreen(std::function<void(bool)> on_answer);
    ~OnCloseExitScreen() override;

    void on_cancel() override;
    void on_ok() override;
    void on_draw(Zesty::Graphics* graphics) override;

    tinbox::StringPushButton& yes_button() { return yes_; }
    tinbox::StringPushButton& no_button() { return no_; }
    const tinbox::StringSpot& question() const { return question_; }

private:
    void answer(bool yes);

    std::function<void(bool)> callback_;
    tinbox::StringPushButton yes_;
    tinbox::StringPushButton no_;
    tinbox::StringSpot question_;
};

// A notice before the first restart of a level, closed with OK, Enter or Escape.
class RestartWarningScreen : public Screen {
public:
    RestartWarningScreen();
    ~RestartWarningScreen() override;

    void on_cancel() override;
    void on_ok() override;
    void on_draw(Zesty::Graphics* graphics) override;

    // Pops the top screen of this screen's own screen system.
    void close_top_screen();

    tinbox::StringPushButton& ok_button() { return ok_; }
    const tinbox::TextSpot& notice() const { return notice_; }
    const tinbox::ImageSpot& panel() const { return panel_; }

private:
    tinbox::StringPushButton ok_;
    tinbox::TextSpot notice_;
    tinbox::ImageSpot panel_;
};

std::unique_ptr<Screen> create_continue_game_screen(ContinueGameScreen::AnswerCallback on_answer);
std::unique_ptr<Screen> create_menu_exit_screen(std::function<void()> log_off);
std::unique_ptr<Screen> create_on_close_exit_screen(std::function<void(bool)> on_answer);
std::unique_ptr<Screen> create_restart_warning_screen();

// Pops the top screen of the application's screen system (at its next update).
void pop_top_screen();

} // namespace quarn::lexorb
