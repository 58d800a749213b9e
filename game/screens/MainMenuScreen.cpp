/*
 * Runs the main menu. The constructor wires each button's click to a handler, reads images and
 * positions from the skin under "root/main_menu", and loads optional logo links from an XML file.
 * Every screen the menu opens goes through open_child, which keeps a single owned child and pushes
 * it; on_activate deletes that child once the menu is on top again. Starting a game spans several
 * calls: on_game or the continue dialog set start_pending_ and how_to_pending_, and later
 * activations show the how-to screen or start the game. The game screen comes from a factory that
 * can be replaced.
 */
#include "game/screens/MainMenuScreen.h"
#include "game/screens/GameScreen.h"

#include "core/Log.h"
#include "core/TextArguments.h"
#include "engine/graphics/Graphics.h"
#include "game/app/App.h"
#include "game/app/GameLog.h"
#include "game/core/Game.h"
#include "game/core/GameStat.h"
#include "game/play/SimpleGame.h"
#include "game/profiles/User.h"
#include "game/records/HighScores.h"
#include "game/screens/HighScoresScreen.h"
#include "game/screens/OptionsScreens.h"
#include "game/screens/ProfileScreens.h"
#include "game/screens/TrophyRoomScreen.h"
#include "tinbox/FlatXmlDocument.h"
#include "tinbox/MusicPlayer.h"
#include "tinbox/gui/ScreenControl.h"
#include "tinbox/gui/ScreenSystem.h"
#include "tinbox/gui/Skin.h"

#include <stdexcept>
#include <utility>
#include <vector>

namespace quarn::lexorb {

namespace {

const std::string menu_root = "root/main_menu";
const char* const menu_button_style = "root/button/main_menu";
// If this file fails to load, read_logos returns before setting any image, centre or link on the
// logo buttons.
const char* const logo_url_file = "xml/logo_url.xml";

tinbox::Skin& skin()
{
    return tinbox::Skin::required("The main menu");
}

App& application()
{
    // Throws std::logic_error when there is no application, instead of returning a null reference.
    App* app = App::instance();
    if (!app)
        throw std::logic_error("The main menu needs the game's application");
    return *app;
}

UserManager& users()
{
    UserManager* manager = app_user_manager();
    if (!manager)
        throw std::logic_error("The main menu needs the profile manager");
    return *manager;
}

// A new game; null, after the player has been told why, when the game's data cannot make
// one (such as "Can't load level"): the program goes on at the menu.
std::shared_ptr<Game> make_new_game()
{
    // Any std::exception from building the game is logged and shown in an error box, and null is
    // returned, so the menu stays usable.
    try {
        return SimpleGame::create();
    } catch (const std::exception& error) {
        log_text(game_log(), "No new game: ") << error.what() << '\n';
        App& app = application();
        app.ShowMessage(error.what(), app.mTitle, Zesty::ZestyAppBase::kBoxOk | Zesty::ZestyAppBase::kBoxIconError);
        return nullptr;
    }
}

int game_total(const Game& game)
{
    // A game without statistics counts as 0 points.
    const GameStat* stat = game.game_stat();
    return stat ? stat->total() : 0;
}

GameScreenFactory& game_screen_factory()
{
    // A function-local static, so the factory exists on first use; set_game_screen_factory and
    // create_game_screen share it.
    static GameScreenFactory factory;
    return factory;
}

void draw_at(Zesty::Graphics* graphics, Zesty::Image* image, const Zesty::Point& at)
{
    // A null image is skipped rather than drawn.
    if (image)
        graphics->DrawImage(image, at.mX, at.mY);
}

} // namespace

MainMenuScreen::MainMenuScreen()
    : Screen(menu_root),
      game_(&control(), menu_root + "/game", menu_button_style),
      highscores_(&control(), menu_root + "/highscores", menu_button_style),
      options_(&control(), menu_root + "/options", menu_button_style),
      exit_(&control(), menu_root + "/exit", menu_button_style),
      trophy_room_(&control(), menu_root + "/trophy_room", menu_button_style),
      publisher_logo_(&control()),
      developer_logo_(&control()),
      greeting_(&control(), menu_root + "/logoff")
{
    // Each handler captures this, so the buttons must not outlive the menu that owns them.
    game_.set_on_click([this] { on_game(); });
    highscores_.set_on_click([this] { on_highscores(); });
    options_.set_on_click([this] { on_options(); });
    exit_.set_on_click([this] { on_exit(); });
    trophy_room_.set_on_click([this] { on_trophy_room(); });
    greeting_.set_on_click([this] { on_logoff(); });

    tinbox::Skin& s = skin();
    // The background, foreground and decor come from the game screen's "root/game" keys rather
    // than from the menu's keys.
    control().set_background(s.image("root/game/background"));
    foreground_ = s.image("root/game/foreground");
    decor_ = s.image("root/game/decor");
    background_up_ = s.image(menu_root + "/background_up");
    background_down_ = s.image(menu_root + "/background_down");
    cover_ = s.image(menu_root + "/gag");
    background_up_position_ = s.position(menu_root + "/background_up");
    background_down_position_ = s.position(menu_root + "/background_down");
    cover_position_ = s.position(menu_root + "/gag");
    // Runs after the skin reads, since it also takes the logo images from the skin.
    read_logos();
}

MainMenuScreen::~MainMenuScreen() = default;

void MainMenuScreen::read_logos()
{
    tinbox::FlatXmlDocument file;
    if (!file.load(logo_url_file))
        return;
    const std::pair<tinbox::LogoButton*, const char*> logos[] = {{&publisher_logo_, "publisher_small"},
                                                                 {&developer_logo_, "developer_small"}};
    for (const auto& [button, name] : logos) {
        const std::string key = std::string("logo/") + name;
        std::string center;
        // Only a centre of exactly two integers is applied; any other list leaves the button's
        // centre as it was.
        file.get(center, key + "/@center");
        std::vector<int> values;
        read_int_list(values, center);
        // The image is set whether or not the XML has an entry for this logo.
        button->set_image(skin().image("root/logo/" + std::string(name)));
        if (values.size() == 2)
            button->set_center(Zesty::Point(values[0], values[1]));
        std::string url;
        file.get(url, key + "/@url");
        button->set_url(url);
    }
}

void MainMenuScreen::on_activate()
{
    Screen::on_activate();
    App& app = application();
    app.enable_close_confirmation();
    // The player is started only when it is not running, so returning to the menu does not restart
    // the music.
    if (!app.music_player().is_started())
        app.music_player().start();
    trophy_room_.set_visible(true);
    // By now the previous child has been popped; reset deletes it.
    child_.reset();

    // With nobody logged in, a modal select-user screen opens. auto_select_ stays true until the
    // first log off.
    if (!app_current_user()) {
        // A game start asked for by a player who has left is dropped with them.
        start_pending_ = false;
        how_to_pending_ = false;
        open_child(create_select_user_screen(auto_select_), true);
    }

    // A pending start runs in two steps. If the how-to screen is still wanted and exists, it opens
    // first and start_pending_ stays set. On the next activation the game starts. For example,
    // after "new game" with the how-to option on, one activation shows the how-to screen and the
    // next one starts the game.
    if (start_pending_) {
        if (how_to_pending_ && !app.how_to_exists())
            how_to_pending_ = false;
        if (how_to_pending_) {
            how_to_pending_ = false;
            open_child(create_how_to_screen(), false);
        } else {
            start_pending_ = false;
            start_game();
        }
    }
    // The greeting is rebuilt on every activation, so a newly chosen player is greeted by name.
    show_greeting();
}

void MainMenuScreen::show_greeting()
{
    const std::shared_ptr<User> user = app_current_user();
    if (!user) {
        greeting_.hide();
        return;
    }
    const std::string path = menu_root + "/logoff";
    TextArguments arguments;
    arguments.add("%name%", user->name.c_str());
    greeting_.set_label(skin().text_with_args(path, arguments));
    const Zesty::Point at = skin().position(path);
    // Centres the button on the skin's x and keeps its current y. For example, with x 400 and a
    // width of 120, the left edge is 340.
    greeting_.set_position(Zesty::Point(at.mX - greeting_.size().mX / 2, greeting_.position().mY));
    greeting_.set_visible(true);
}

void MainMenuScreen::on_deactivate()
{
    Screen::on_deactivate();
    // The button is hidden while another screen covers the menu; on_activate shows it again.
    trophy_room_.hide();
}

void MainMenuScreen::on_draw(Zesty::Graphics* graphics)
{
    if (!graphics)
        return;
    // Each later image is drawn over the earlier ones.
    draw_at(graphics, foreground_, Zesty::Point(0, 0));
    draw_at(graphics, decor_, Zesty::Point(0, 0));
    draw_at(graphics, background_up_, background_up_position_);
    draw_at(graphics, background_down_, background_down_position_);
    draw_at(graphics, cover_, cover_position_);
}

void MainMenuScreen::open_child(std::unique_ptr<screens::Screen> screen, bool modal)
{
    // Replacing child_ deletes the previous child before the new one is pushed.
    child_ = std::move(screen);
    push(child_.get(), modal);
}

void MainMenuScreen::on_game()
{
    const std::shared_ptr<User> user = app_current_user();
    if (!user)
        return;
    App& app = application();
    // The tutorial always starts in a new game.
    if (user->in_tutorial())
        user->game = nullptr;
    // When the player already has a game, start_pending_ is set before the dialog opens. Unless
    // the answer clears it, the activation after the dialog continues or starts the game.
    if (user->game) {
        start_pending_ = true;
        open_child(create_continue_game_screen(
                       [this](const ContinueGameDialogResult& result) { on_continue_answer(result); }),
                   true);
        return;
    }
    user->game = make_new_game();
    // If no game could be made, nothing opens and user->game stays null.
    if (!user->game)
        return;
    // how_to_pending_ is cleared because the how-to screen is shown now; the start then waits for
    // the menu's next activation.
    if (user->options.show_how_to_screen && app.how_to_exists()) {
        how_to_pending_ = false;
        start_pending_ = true;
        open_child(create_how_to_screen(), false);
    } else {
        start_game();
    }
}

void MainMenuScreen::on_continue_answer(const ContinueGameDialogResult& result)
{
    // Any other answer keeps the current game, and start_pending_ stays set, so the pop below
    // leads on_activate to continue that game.
    if (result == start_new_game) {
        if (const std::shared_ptr<User> user = app_current_user()) {
            std::shared_ptr<Game> fresh = make_new_game();
            if (!fresh) {
                // The unfinished game stays, and nothing starts.
                start_pending_ = false;
            } else {
                // The abandoned game's points enter the real table as a finished entry before the
                // game is replaced.
                if (user->game)
                    HighScores::instance().insert({user->name, game_total(*user->game), false});
                user->game = std::move(fresh);
                // The how-to screen is shown again for the new game if the profile asks for it;
                // on_activate still checks that it exists.
                how_to_pending_ = user->options.show_how_to_screen;
            }
        }
    }
    // The dialog is popped for every answer, which hands control back to the menu's activation.
    application().screens().pop_screen();
}

void MainMenuScreen::start_game()
{
    App& app = application();
    app.music_player().start();
    const std::shared_ptr<User> user = app_current_user();
    // game_in_play_ holds its own share of the game; game() returns it.
    game_in_play_ = user ? user->game : nullptr;
    if (!game_in_play_)
        return;
    // Without a game screen nothing is pushed and the menu stays on top.
    open_child(create_game_screen(game_in_play_), false);
}

void MainMenuScreen::on_highscores()
{
    // The running game's line goes into a copy for display only: the copy has no file, so
    // viewing the table never writes it or pushes another player's score out of it.
    HighScores shown(HighScores::instance());
    const std::shared_ptr<User> user = app_current_user();
    if (user && user->game)
        shown.insert({user->name, game_total(*user->game), true});
    // -1 and -1 mean no highlighted line and no extra line.
    open_child(create_high_scores_screen(shown, -1, -1), true);
}

void MainMenuScreen::on_options()
{
    open_child(create_options_screen(), true);
}

void MainMenuScreen::on_exit()
{
    // The exit dialog is handed log_off to call.
    open_child(create_menu_exit_screen([this] { log_off(); }), true);
}

void MainMenuScreen::on_trophy_room()
{
    const std::shared_ptr<User> user = app_current_user();
    if (!user)
        return;
    // Unlike most children, the trophy room opens non-modal.
    open_child(create_trophy_room_screen(user->medals), false);
}

void MainMenuScreen::on_logoff()
{
    log_off();
    // The select-user screen opened here does not auto-select, matching the auto_select_ that
    // log_off has just cleared.
    open_child(create_select_user_screen(false), true);
}

void MainMenuScreen::log_off()
{
    UserManager& manager = users();
    // Saving before clearing writes out the profile that is about to be dropped.
    manager.save();
    manager.set(nullptr);
    // From now on, select-user screens opened by on_activate wait for the player's choice.
    auto_select_ = false;
}

std::unique_ptr<Screen> create_main_menu_screen()
{
    return std::make_unique<MainMenuScreen>();
}

void set_game_screen_factory(GameScreenFactory factory)
{
    // Moving in an empty function restores the default game screen.
    game_screen_factory() = std::move(factory);
}

std::unique_ptr<Screen> create_game_screen(const std::shared_ptr<Game>& game)
{
    const GameScreenFactory& factory = game_screen_factory();
    // An installed factory is called even with a null game; the default returns null in that case.
    if (factory)
        return factory(game);
    return game ? std::make_unique<GameScreen>(game.get(), "root/game") : nullptr;
}

} // namespace quarn::lexorb
