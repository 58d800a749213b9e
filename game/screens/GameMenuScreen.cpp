/*
 * The in-game menu, built from skin entries under a root path: three image spots form the panel,
 * and five push buttons each turn a click into a result code for the opener's callback. The
 * constructor decides whether restart is allowed from the lives, the level progress and the
 * tutorial. For the global-map variant it moves the buttons into panel-relative places and centres
 * the panel on the application. A player's first restart pushes a notice screen, and on_activate,
 * run when the menu is back on top, drops the notice and gives the restart.
 */
#include "game/screens/GameMenuScreen.h"

#include "engine/graphics/Image.h"
#include "game/app/App.h"
#include "game/core/Game.h"
#include "game/core/LevelProgress.h"
#include "game/core/Lives.h"
#include "game/profiles/User.h"
#include "game/screens/ConfirmationScreens.h"
#include "tinbox/gui/ScreenControl.h"
#include "tinbox/gui/ScreenSystem.h"
#include "tinbox/gui/Skin.h"

namespace quarn::lexorb {

namespace {

// The one skin style that all five buttons share.
const char* const button_style = "root/button/normal";
const char* const menu_root = "root/game/menu_screen";
// The how-to pages' background; a picture 1 pixel wide stands in when the build has none.
const char* const how_to_background = "root/how_to/background";

// Opened from the map, the buttons close the gap the restart leaves.
constexpr int return_shift = 5;
// Each is added to a button's y after the panel's position has been subtracted: options goes 10
// down, how-to 15 down, exit 10 up, and restart does not move.
constexpr int options_shift = 10;
constexpr int how_to_shift = 15;
constexpr int exit_shift = -10;

tinbox::Skin& skin()
{
    return tinbox::Skin::required("The game menu");
}

// The size is taken from the image just set, so the image must come first; the position is the
// skin's position for the same path.
void place_spot(tinbox::ImageSpot& spot, const std::string& path)
{
    tinbox::Skin& s = skin();
    spot.set_image(s.image(path));
    spot.set_size(spot.image_size());
    spot.set_position(s.position(path));
}

// Relative move, so it adds to any earlier move: the global-map shift and the centring below both
// build on the skin's position.
void move_by(tinbox::Control& control, int dx, int dy)
{
    const Zesty::Point at = control.position();
    control.set_position({at.mX + dx, at.mY + dy});
}

// The skin gives the button's centre.
void centre_on_position(tinbox::Control& control)
{
    // A 120x40 button the skin puts at (400,300) ends with its top-left at (340,280).
    const Zesty::Point size = control.size();
    move_by(control, -(size.mX / 2), -(size.mY / 2));
}

// A null game skips the lives and progress checks. Example: one life left gives false; 12 rows
// done of 12 needed gives false.
bool restart_allowed(Game* game)
{
    // Restarting costs a life: the last one cannot be spent on it.
    const Lives* lives = game ? game->lives() : nullptr;
    if (lives && lives->count() <= 1)
        return false;
    // A level whose rows are in is won: its end goes on to the next level, restarted or not.
    const LevelProgress* progress = game ? game->level_progress() : nullptr;
    if (progress && progress->rows_done() >= progress->rows_needed())
        return false;
    // No current user counts as not being in the tutorial.
    const User* user = app_current_user().get();
    return !(user && user->in_tutorial());
}

} // namespace

// Each button is a child of this screen's root control, styled from the skin path root_path plus
// its own name.
GameMenuScreen::GameMenuScreen(const std::string& root_path, GameMenuResultCallback on_result, Game* game,
                               bool from_global_map)
    : Screen(root_path),
      game_(game),
      callback_(std::move(on_result)),
      return_(&control(), root_path + "/return", button_style),
      options_(&control(), root_path + "/options", button_style),
      how_to_(&control(), root_path + "/how_to", button_style),
      restart_(&control(), root_path + "/restart", button_style),
      exit_(&control(), root_path + "/exit", button_style)
{
    place_spot(back_, root_path + "/back");
    place_spot(down_back_, root_path + "/down_back");
    place_spot(cover_, root_path + "/gag");

    // Return goes through on_cancel, so Escape and the button give the same answer.
    exit_.set_on_click([this] { give(GameMenuExit); });
    options_.set_on_click([this] { give(GameMenuOptions); });
    return_.set_on_click([this] { on_cancel(); });
    how_to_.set_on_click([this] { give(GameMenuHowTo); });
    restart_.set_on_click([this] { on_restart(); });

    // In the normal layout the restart stays visible but disabled; only the global-map layout
    // hides it.
    if (!restart_allowed(game_))
        restart_.disable();

    if (from_global_map) {
        // With the panel at (200,100) and return at (400,180), return moves to (200,85): the root
        // control is then resized to the panel and moved, so button positions become relative to
        // it.
        const Zesty::Point panel = skin().position(root_path + "/back");
        move_by(return_, -panel.mX, -panel.mY + return_shift);
        move_by(options_, -panel.mX, -panel.mY + options_shift);
        move_by(how_to_, -panel.mX, -panel.mY + how_to_shift);
        move_by(exit_, -panel.mX, -panel.mY + exit_shift);
        move_by(restart_, -panel.mX, -panel.mY);
        restart_.hide();
        back_.set_position({0, 0});
        down_back_.hide();
        cover_.hide();
        // Without an application the fallback size equals the panel's size, which puts the panel
        // at (0,0). An 800x600 application with a 400x300 panel puts it at (200,150).
        const Zesty::Point size = back_.size();
        int width = size.mX;
        int height = size.mY;
        if (App* app = App::instance()) {
            width = app->mWidth;
            height = app->mHeight;
        }
        control().set_size(size);
        control().set_position({(width - size.mX) / 2, (height - size.mY) / 2});
    }

    // Centring comes after the layout shifts; both are relative moves, so the skin's point ends up
    // as the button's centre.
    for (tinbox::StringPushButton* button : {&exit_, &options_, &return_, &how_to_, &restart_})
        centre_on_position(*button);

    // A background that is missing from the skin leaves the button shown; only a 1-pixel-wide
    // picture hides it.
    if (Zesty::Image* pages = skin().find_image(how_to_background); pages && pages->GetWidth() == 1)
        how_to_.hide();
}

GameMenuScreen::~GameMenuScreen() = default;

// With no callback a choice is dropped.
void GameMenuScreen::give(GameMenuDialogResult result)
{
    if (callback_)
        callback_(result);
}

void GameMenuScreen::on_cancel()
{
    give(GameMenuResume);
}

// The seen flag is set before the notice is pushed, so each user sees it once. Without a current
// user the notice is shown on every restart.
void GameMenuScreen::on_restart()
{
    User* user = app_current_user().get();
    if (user && user->restart_warning_seen) {
        give(GameMenuRestart);
        return;
    }
    if (user)
        user->restart_warning_seen = true;
    restart_warning_ = std::make_unique<RestartWarningScreen>();
    // Without a screen system the notice is still held, so the next on_activate gives the restart.
    if (tinbox::ScreenSystem* system = screen_system())
        system->push_screen(restart_warning_.get());
}

void GameMenuScreen::on_activate()
{
    Screen::on_activate();
    // Back from the restart notice: it only informs, the restart follows.
    if (restart_warning_) {
        restart_warning_.reset();
        give(GameMenuRestart);
    }
}

void GameMenuScreen::on_draw(Zesty::Graphics* graphics)
{
    // Back to front: the panel, its lower part, then the cover.
    back_.draw(graphics);
    down_back_.draw(graphics);
    cover_.draw(graphics);
}

std::unique_ptr<Screen> create_game_menu_screen(GameMenuResultCallback on_result, Game* game, bool from_global_map)
{
    // The fixed root under menu_root is the only skin root this factory uses.
    return std::make_unique<GameMenuScreen>(menu_root, std::move(on_result), game, from_global_map);
}

} // namespace quarn::lexorb
