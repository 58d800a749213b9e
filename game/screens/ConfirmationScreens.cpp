/*
 * Builds four confirmation dialogs from the skin: continuing a saved game, leaving from the menu,
 * confirming the window's close, and a notice before a level restart. Each constructor looks up
 * its controls and pictures under its own skin root and wires its buttons. Answers go to the
 * callback given at construction, while the exit dialog and the restart notice close screens
 * themselves. The factories hand each dialog out as a plain Screen pointer. pop_top_screen goes
 * through the application's screen system, whereas RestartWarningScreen pops through its own.
 */
#include "game/screens/ConfirmationScreens.h"

#include "engine/graphics/Graphics.h"
#include "engine/graphics/Image.h"
#include "game/app/App.h"
#include "tinbox/gui/ScreenControl.h"
#include "tinbox/gui/ScreenSystem.h"
#include "tinbox/gui/Skin.h"

#include <stdexcept>
#include <string>

namespace quarn::lexorb {

namespace {

// Every button of the four dialogs takes this one style.
const char* const button_style = "root/button/normal";
const std::string continue_root = "root/continue_game";
const std::string exit_root = "root/menu_exit";
const std::string close_root = "root/on_close_exit_screen";
const std::string restart_root = "root/restart_warning_screen";
// The game menu's panel, which the notice shares.
const char* const restart_panel = "root/game/menu_screen/back";

tinbox::Skin& skin()
{
    return tinbox::Skin::required("The dialogs");
}

// A null graphics target or picture draws nothing instead of dereferencing null.
void draw_picture(Zesty::Graphics* graphics, Zesty::Image* picture, const Zesty::Point& at)
{
    if (graphics && picture)
        graphics->DrawImage(picture, at.mX, at.mY);
}

} // namespace

ContinueGameScreen::ContinueGameScreen(AnswerCallback on_answer)
    : Screen(continue_root),
      callback_(std::move(on_answer)),
      new_game_(&control(), continue_root + "/new_game", button_style),
      continue_(&control(), continue_root + "/continue", button_style),
      message_(&control(), continue_root + "/text"),
      picture_(skin().image(continue_root + "/background")),
      picture_position_(skin().position(continue_root + "/background"))
{
    message_.fit_to_text();
    // Neither button closes the dialog: the callback gets start_new_game (1) or
    // continue_saved_game (0) and must pop it; with no callback, a click does nothing.
    new_game_.set_on_click([this] {
        if (callback_)
            callback_(start_new_game);
    });
    continue_.set_on_click([this] {
        if (callback_)
            callback_(continue_saved_game);
    });
    // The dialog picture alone, over the screen below as it is.
    control().set_background(nullptr);
    // Together with the null background, this keeps the screen below as it is.
    set_fade(0.0f);
}

ContinueGameScreen::~ContinueGameScreen() = default;

void ContinueGameScreen::on_draw(Zesty::Graphics* graphics)
{
    draw_picture(graphics, picture_, picture_position_);
}

MenuExitScreen::MenuExitScreen(std::function<void()> log_off)
    : Screen(exit_root),
      exit_(&control(), exit_root + "/exit", button_style),
      log_off_button_(&control(), exit_root + "/logoff", button_style),
      cancel_(&control(), exit_root + "/cancel", button_style),
      message_(&control(), exit_root + "/text"),
      log_off_(std::move(log_off)),
      picture_(skin().image(exit_root + "/bkg")),
      picture_position_(skin().position(exit_root + "/bkg"))
{
    message_.fit_to_text();
    set_fade(0.0f);
    exit_.set_on_click([this] {
        // Every screen goes and the program ends; the close confirmation is not asked.
        if (tinbox::ScreenSystem* system = screen_system())
            system->pop_all_screens();
    });
    // The dialog is popped before the log-off action runs; an empty action leaves only the pop.
    log_off_button_.set_on_click([this] {
        pop_top_screen();
        if (log_off_)
            log_off_();
    });
    // Cancel only closes the dialog; nothing else is run.
    cancel_.set_on_click([] { pop_top_screen(); });
}

MenuExitScreen::~MenuExitScreen() = default;

void MenuExitScreen::on_draw(Zesty::Graphics* graphics)
{
    draw_picture(graphics, picture_, picture_position_);
}

OnCloseExitScreen::OnCloseExitScreen(std::function<void(bool)> on_answer)
    : Screen(close_root),
      callback_(std::move(on_answer)),
      yes_(&control(), close_root + "/yes", button_style),
      no_(&control(), close_root + "/no", button_style)
{
    tinbox::Skin& s = skin();
    question_.set_font(s.font(close_root + "/text/font"));
    question_.set_text(s.text(close_root + "/text/@text"));
    question_.set_position(s.position(close_root + "/text"));
    // The spot is sized to its own text before centering, so the centering works on the text's
    // real extent.
    question_.set_size(question_.text_size());
    question_.set_centered();
    yes_.set_on_click([this] { answer(true); });
    no_.set_on_click([this] { answer(false); });
}

OnCloseExitScreen::~OnCloseExitScreen() = default;

// Without a callback, every answer does nothing and the dialog stays open.
void OnCloseExitScreen::answer(bool yes)
{
    if (callback_)
        callback_(yes);
}

// Escape answers as the no button does, and Enter as the yes button, so each key and its button
// share one path.
void OnCloseExitScreen::on_cancel()
{
    answer(false);
}

void OnCloseExitScreen::on_ok()
{
    answer(true);
}

void OnCloseExitScreen::on_draw(Zesty::Graphics* graphics)
{
    question_.draw(graphics);
}

RestartWarningScreen::RestartWarningScreen()
    : Screen(restart_root), ok_(&control(), restart_root + "/ok", button_style, "root/ok")
{
    tinbox::Skin& s = skin();
    notice_.set_position(s.position(restart_root + "/text"));
    notice_.set_size(s.dimensions(restart_root + "/text"));
    notice_.set_font(s.font(restart_root + "/font"));
    notice_.set_text(s.text(restart_root + "/@text"));
    notice_.fit_to_text();
    // The notice reuses the game menu's panel image, sized to that image and placed where the
    // menu's panel is.
    Zesty::Image* panel = s.image(restart_panel);
    panel_.set_image(panel);
    panel_.set_size(panel_.image_size());
    panel_.set_position(s.position(restart_panel));
    // OK, Enter and Escape all close through close_top_screen, which pops this screen's own system
    // rather than the application's.
    ok_.set_on_click([this] { close_top_screen(); });
}

RestartWarningScreen::~RestartWarningScreen() = default;

void RestartWarningScreen::close_top_screen()
{
    pop_top();
}

void RestartWarningScreen::on_cancel()
{
    close_top_screen();
}

void RestartWarningScreen::on_ok()
{
    close_top_screen();
}

void RestartWarningScreen::on_draw(Zesty::Graphics* graphics)
{
    // The panel is drawn first so that the notice's text lies over it.
    panel_.draw(graphics);
    notice_.draw(graphics);
}

std::unique_ptr<Screen> create_continue_game_screen(ContinueGameScreen::AnswerCallback on_answer)
{
    return std::make_unique<ContinueGameScreen>(std::move(on_answer));
}

std::unique_ptr<Screen> create_menu_exit_screen(std::function<void()> log_off)
{
    return std::make_unique<MenuExitScreen>(std::move(log_off));
}

std::unique_ptr<Screen> create_on_close_exit_screen(std::function<void(bool)> on_answer)
{
    return std::make_unique<OnCloseExitScreen>(std::move(on_answer));
}

std::unique_ptr<Screen> create_restart_warning_screen()
{
    return std::make_unique<RestartWarningScreen>();
}

void pop_top_screen()
{
    // With no application instance, nothing is popped.
    if (App* app = App::instance())
        app->screens().pop_screen();
}

} // namespace quarn::lexorb
