/*
 * The play screen of a level. The constructor builds the controls from the skin under root_path,
 * hooks callbacks into the game (lives, medals, RPG tasks), registers listeners on the game's
 * event manager, and starts the decor animations. Each step, on_calculate refreshes the word
 * buttons and then advances the tutorial, board, effects, game, decor and chameleon, unless a
 * child screen, the pause or the exit dialog holds play. on_draw paints the layers back to front.
 * Child screens (menu, options, how-to, user info, global map) are held one at a time in
 * child_screen_. The menu's answer is kept in menu_result_ and acted on when this screen is
 * activated again. The destructor unhooks everything that points into the screen.
 */
#include "game/screens/GameScreen.h"

#include "engine/graphics/Font.h"
#include "engine/graphics/Graphics.h"
#include "engine/graphics/Image.h"
#include "engine/graphics/Rect.h"
#include "game/board/Cell.h"
#include "game/app/App.h"
#include "game/app/Options.h"
#include "game/board/BoardCells.h"
#include "game/board/BonusManager.h"
#include "game/board/GameBoard.h"
#include "game/board/Word.h"
#include "game/controls/BonusTooltipsControl.h"
#include "game/controls/GameControls.h"
#include "game/controls/MedalsControl.h"
#include "game/controls/RPGLevelControl.h"
#include "game/controls/ScoreCounter.h"
#include "game/core/Bottle.h"
#include "game/core/EventsManager.h"
#include "game/core/Game.h"
#include "game/core/GameStat.h"
#include "game/core/LevelProgress.h"
#include "game/core/LevelTime.h"
#include "game/core/Lives.h"
#include "game/decor/DecorAnimations.h"
#include "game/decor/SnowfallControl.h"
#include "game/effects/InterfaceHints.h"
#include "game/mascot/Chameleon.h"
#include "game/mascot/ChameleonBonusDesc.h"
#include "game/mascot/ChameleonPhraseManager.h"
#include "game/medals/Medal.h"
#include "game/medals/MedalsManager.h"
#include "game/medals/MedalsVisualizer.h"
#include "game/play/BoardInputEventHandler.h"
#include "game/play/Tutorial.h"
#include "game/play/TutorialScript.h"
#include "game/profiles/User.h"
#include "game/screens/GlobalMapScreen.h"
#include "game/screens/OptionsScreens.h"
#include "game/screens/UserInfoScreen.h"
#include "game/skills/Skill.h"
#include "game/tasks/RPGLevel.h"
#include "game/tasks/RPGTask.h"
#include "game/words/LevelData.h"
#include "tinbox/App.h"
#include "tinbox/ConfigFile.h"
#include "tinbox/MusicPlayer.h"
#include "tinbox/gui/AnimationSpot.h"
#include "tinbox/gui/ImagePushButton.h"
#include "tinbox/gui/ScreenControl.h"
#include "tinbox/gui/ScreenSystem.h"
#include "tinbox/gui/Skin.h"
#include "tinbox/gui/StringPushButton.h"

#include <algorithm>

namespace quarn::lexorb {

namespace {

// A read-only config switch, true by default, that decides whether the global map opens on level
// start and restart.
tinbox::ConfigValueReadOnly<bool> show_global_map("debug/@show_global_map_screen", true);

// Used as the board rectangle's bottom edge, an absolute coordinate, whatever the level.
constexpr int game_area_height = 600;
// How long the chameleon speaks a medal's phrase or a task's description; a task's text stays
// longer.
constexpr float medal_phrase_seconds = 3.0f;
constexpr float task_phrase_seconds = 7.0f;
const char* const button_style = "root/button/normal";

tinbox::Skin& skin()
{
    return tinbox::Skin::required("The game screen");
}

// Level at (120,40), 480 wide, gives {120,40,600,600}; with no level data the result is
// {0,0,0,600}.
BoardRect board_rect_of(Game& game)
{
    const LevelData* level = game.level_data();
    const Zesty::Point at = level ? level->position() : Zesty::Point(0, 0);
    const int width = level ? level->width() : 0;
    return BoardRect{at.mX, at.mY, at.mX + width, game_area_height};
}

} // namespace

bool show_global_map_screen_switch()
{
    return show_global_map.value();
}

// A level start offers the map with the game's skills; a restart passes none.
void GameScreen::GameScreenEventListener::on_level_start()
{
    if (show_global_map_screen_switch())
        screen_->open_global_map(true);
}

void GameScreen::GameScreenEventListener::on_level_restart()
{
    // The rebuilt board has lost the prepared letters: the tutorial starts over on it.
    if (screen_->tutorial_script_)
        screen_->tutorial_script_->restart();
    if (show_global_map_screen_switch())
        screen_->open_global_map(false);
}

// The chameleon is made in the initializer list because the click phrase, phrase manager, board
// input and tutorial all take it.
GameScreen::GameScreen(Game* game, const std::string& root_path)
    : Screen(root_path),
      game_(game),
      chameleon_(std::make_unique<Chameleon>()),
      step_seconds_(app_step_seconds()),
      event_listener_(this)
{
    tinbox::Skin& s = skin();
    tinbox::Control* root = &control();

    click_phrase_ = std::make_unique<ChameleonClickPhraseControl>(root, "root/chameleon_click_phrase", *chameleon_,
                                                                  *game_->level_progress());
    phrase_manager_ = std::make_unique<ChameleonPhraseManager>(chameleon_.get(), game_->level_time());

    score_counter_ = std::make_unique<ScoreCounter>(*game_->game_stat(), root_path + "/stat");
    score_position_ = s.position(root_path + "/stat");
    medals_control_ = std::make_unique<MedalsControl>(root, "root/medals_control");
    lives_control_ = std::make_unique<LivesControl>(*game_->lives(), root, root_path + "/lives");
    rpg_level_control_ = std::make_shared<RPGLevelControl>(root, root_path + "/rpg_levels");
    submit_ = std::make_unique<tinbox::ImagePushButton>(root, root_path + "/submit");
    menu_ = std::make_unique<tinbox::StringPushButton>(root, root_path + "/menu", button_style);
    cancel_word_ = std::make_unique<tinbox::ImagePushButton>(root, root_path + "/cancel_word");
    menu_sign_.set_image(s.image(root_path + "/menu_sign"));
    menu_sign_.set_position(s.position(root_path + "/menu_sign"));
    menu_sign_.set_size(menu_sign_.image_size());
    user_info_ = std::make_unique<tinbox::StringPushButton>(root, root_path + "/user_info", button_style,
                                                            "root/user_info");

    // The board input calls back into this screen for pause and submit, and asks is_board_hidden
    // before acting on the board.
    board_input_ = std::make_unique<BoardInputEventHandler>(
        root, game_, chameleon_.get(), board_rect_of(*game_), [this] { toggle_pause(); }, [this] { submit_word(); });
    board_input_->set_board_hidden([this] { return is_board_hidden(); });

    time_position_ = s.position(root_path + "/time");
    snowfall_ = std::make_unique<SnowfallControl>(root, game_);
    level_progress_tooltip_ = std::make_unique<LevelProgressTooltipControl>(*game_->level_progress());
    bonus_tooltips_ = std::make_unique<BonusTooltipsControl>(*game_->bonus_manager(), root, root_path + "/bonus_tooltip");

    submit_->set_on_click([this] { submit_word(); });
    menu_->set_on_click([this] { open_menu(); });
    cancel_word_->set_on_click([this] { cancel_word(); });
    // Cleared in the destructor, because the lives outlive this screen.
    game_->lives()->set_on_change([this] { lives_control_->mark_dirty(); });

    foreground_ = s.image(root_path + "/foreground");
    decor_image_ = s.image(root_path + "/decor");
    letter_shadow_ = s.image(root_path + "/shadow_over_letters");
    shadow_up_position_ = s.position(root_path + "/shadow_over_letters_up");
    shadow_down_position_ = s.position(root_path + "/shadow_over_letters_down");
    user_info_->set_on_click([this] { show_user_info(); });

    drops_.push_back(std::make_shared<Drops>("root/drops/left"));
    drops_.push_back(std::make_shared<Drops>("root/drops/right"));
    // draw_decor and the loops below index this list by DecorPiece values, so its order is the
    // order of those values.
    decor_spots_ = {create_center_gear(),     create_right_gear(),        create_golden_wheel(),
                    create_jewel_wheel(),     create_top_two_stones(),    create_left_rope_wheel(),
                    create_right_two_gears(), create_left_rope_wheel_shadow(), create_right_gear_shadow(),
                    create_right_two_gears_shadow()};
    // Five pieces are started with the backward flag set; the rest are started with it clear.
    for (int piece = 0; piece < decor_piece_count; ++piece) {
        const bool backward = piece == center_gear || piece == jewel_wheel || piece == left_rope_wheel ||
                              piece == left_rope_wheel_shadow || piece == golden_wheel;
        start_decor_piece(*decor_spots_[piece], backward);
    }
    // Each inner list becomes one Gear bound to the board, and its index in groups (0, 1 or 2) is
    // the gear's line.
    const std::vector<std::vector<DecorPiece>> groups = {
        {top_two_stones, left_rope_wheel, left_rope_wheel_shadow},
        {right_two_gears, right_two_gears_shadow},
        {center_gear, right_gear, jewel_wheel, right_gear_shadow, golden_wheel}};
    for (std::size_t line = 0; line < groups.size(); ++line) {
        auto gear = std::make_shared<Gear>(game_->board());
        for (DecorPiece piece : groups[line])
            gear->add_spot(decor_spots_[piece]);
        gear->set_line(static_cast<int>(line));
        gears_.push_back(std::move(gear));
    }
    chameleon_->show();

    pause_image_ = s.image(root_path + "/pause");
    pause_image_down_ = s.image(root_path + "/pause/image_down");
    pause_cover_ = s.image(root_path + "/pause/gag");
    pause_font_ = s.font(root_path + "/pause/font");
    pause_text_ = s.text(root_path + "/pause/@pause");
    resume_text_ = s.text(root_path + "/pause/@unpause");
    pause_position_ = s.position(root_path + "/pause/image");
    pause_down_position_ = s.position(root_path + "/pause/image_down");
    pause_cover_position_ = s.position(root_path + "/pause/gag");
    pause_text_position_ = s.position(root_path + "/pause/pause_text");
    resume_text_position_ = s.position(root_path + "/pause/unpause_text");

    // A task reported by the RPG level control is spoken by the chameleon.
    rpg_level_control_->set_task_callback([this](RPGTask* task) { say_task(task); });
    if (RPGLevelManager* levels = game_->rpg_level_manager())
        rpg_level_control_->set_level(levels->level());
    // Both hooks point into this screen and are cleared in the destructor.
    if (MedalsVisualizer* visualizer = game_->medals_visualizer()) {
        visualizer->set_on_medal_started([this](const Medal& medal) { say_medal(medal); });
        visualizer->set_medals_control(medals_control_.get());
    }

    const std::shared_ptr<User> user = app_current_user();
    if (user)
        user->medals.set_game(game_);
    // Kept in a list so that remove_listeners takes off exactly what was added; the user's
    // listeners are only added when there is a current user.
    listeners_.push_back(phrase_manager_.get());
    if (user)
        listeners_.push_back(&user->medals);
    listeners_.push_back(snowfall_.get());
    listeners_.push_back(&event_listener_);
    if (user)
        listeners_.push_back(&user->bonus_desc);
    listeners_.push_back(bonus_tooltips_.get());
    for (GameEventListener* listener : listeners_)
        game_->events()->add_listener(listener);

    // A new level starts unpaused, whatever the application's pause state was.
    if (App* app = App::instance())
        app->set_paused(false);

    // The tutorial and its script exist only for a user in the tutorial; elsewhere
    // tutorial_script_ stays null and every use checks it.
    if (user && user->in_tutorial()) {
        tutorial_ = std::make_unique<SimpleTutorial>(*chameleon_, *game_, game_->symbol_stat());
        tutorial_script_ = std::make_unique<TutorialScript>(*tutorial_);
    }

    // The tooltip covers the progress bar exactly and is added as a child of the root control.
    const LevelProgress* progress = game_->level_progress();
    level_progress_tooltip_->set_position(progress->bar_position());
    level_progress_tooltip_->set_size(progress->bar_size());
    root->add_child(level_progress_tooltip_.get());
    if (user)
        user->bonus_desc.set_chameleon(chameleon_.get());

    // A snowfall time of zero or less leaves the snowfall idle.
    if (game_->snowfall_seconds() > 0.0f)
        snowfall_->start(game_->snowfall_seconds());
}

GameScreen::~GameScreen()
{
    // Listeners come off first, so that no event reaches the parts being torn down.
    remove_listeners();
    // The player outlives the screen: nothing of theirs may point into it afterwards.
    if (const std::shared_ptr<User> user = app_current_user()) {
        user->bonus_desc.set_chameleon(nullptr);
    }
    if (MedalsVisualizer* visualizer = game_->medals_visualizer()) {
        visualizer->set_on_medal_started({});
        visualizer->set_medals_control(nullptr);
    }
    game_->lives()->set_on_change({});
    // The child screen goes before the controls it may lie over.
    child_screen_.reset();
}

// Listeners are removed only while the current user's game is this screen's game; otherwise the
// list is kept as it is.
void GameScreen::remove_listeners()
{
    const std::shared_ptr<User> user = app_current_user();
    if (!user || !user->game || user->game.get() != game_)
        return;
    for (GameEventListener* listener : listeners_)
        game_->events()->remove_listener(listener);
    listeners_.clear();
}

bool GameScreen::is_top_screen() const
{
    const tinbox::ScreenSystem* system = screen_system();
    return system && system->top_screen() == this;
}

// Assigning deletes any previous child before the new one is pushed; modal decides how it is
// pushed.
void GameScreen::open_child(std::unique_ptr<Screen> screen, bool modal)
{
    child_screen_ = std::move(screen);
    push(child_screen_.get(), modal);
}

void GameScreen::open_global_map(bool with_skills)
{
    const int level = game_->game_stat()->level_number();
    // The map is opened non-modal, with the level number from the game's statistics.
    open_child(create_global_map_screen(level, with_skills ? game_->skills() : nullptr), false);
}

void GameScreen::on_calculate()
{
    // The buttons are refreshed before the early return, so they turn disabled during a pause or
    // under a child screen too.
    const bool word_valid = game_->board()->word()->validate();
    submit_->set_enabled(!paused_ && word_valid);
    cancel_word_->set_enabled(!paused_ && !game_->board()->word()->cells().empty() &&
                              game_->board()->input_enabled());

    App* app = App::instance();
    if (child_screen_ || paused_ || (app && app->is_exit_dialog_shown()))
        return;
    // An application paused from outside gets the screen's own pause: with this screen on top,
    // paused_ becomes true, and the next step returns early above.
    if (app && app->is_paused()) {
        toggle_pause();
        return;
    }

    // Every part advances by the same fixed step taken at construction, not by measured time.
    const float seconds = step_seconds_;
    if (tutorial_script_)
        tutorial_script_->update(seconds);
    game_->level_progress()->update(seconds);
    GameBoard* board = game_->board();
    board->cell_view()->update(seconds);
    if (MedalsVisualizer* visualizer = game_->medals_visualizer())
        visualizer->update(seconds);
    game_->interface_hints()->update(seconds);
    board_input_->update();
    board->hints()->update(seconds);
    SpotList& effects = board->effects();
    for (const auto& effect : effects)
        effect->update(seconds);
    // A finished effect that hid itself has nothing more to show.
    std::erase_if(effects, [](const auto& effect) { return !effect || !effect->is_visible(); });
    game_->update(seconds);
    score_counter_->update(seconds);
    for (const auto& drops : drops_)
        drops->update(seconds);
    for (const auto& piece : decor_spots_)
        piece->update(seconds);
    for (const auto& gear : gears_)
        gear->update(seconds);
    // The chameleon is told which board lines the hints point at, before its own update.
    chameleon_->keep_clear(pointed_lines());
    chameleon_->update(seconds);
    // A running level changes every step.
    control().mark_dirty();
}

// Board left 120 and right 600 with a hinted cell at y 200 and 48 high give the rectangle
// (120,200,480,48). Hint entries without a cell add nothing.
std::vector<Zesty::Rect> GameScreen::pointed_lines() const
{
    // Lines move sideways: each hinted cell's whole line across the board stays in view.
    std::vector<Zesty::Rect> lines;
    const BoardRect& board = board_input_->board_rect();
    for (const CellHint::Data& entry : game_->board()->hints()->entries())
        if (entry.cell)
            lines.emplace_back(board.left, entry.cell->position().mY, board.right - board.left, entry.cell->height());
    return lines;
}

void GameScreen::draw_decor(Zesty::Graphics* graphics, DecorPiece piece) const
{
    decor_spots_[piece]->draw(graphics);
}

// With the cheat switch on, pause does not hide the board; a child screen or the exit dialog hides
// it in every case.
bool GameScreen::is_board_hidden() const
{
    if (paused_ && !cheat_enable_switch())
        return true;
    const App* app = App::instance();
    return child_screen_ || (app && app->is_exit_dialog_shown());
}

void GameScreen::on_draw(Zesty::Graphics* graphics)
{
    if (!graphics)
        return;
    const bool cheat = cheat_enable_switch();
    // In pause, the pause panel with its two texts takes the board's place; the texts are drawn
    // one ascent lower, so the skin position is the top of the text.
    if (paused_ && !cheat) {
        graphics->DrawImage(pause_image_, pause_position_.mX, pause_position_.mY);
        const Zesty::Color black(0, 0, 0, 255);
        const int ascent = pause_font_->GetAscent();
        pause_font_->DrawString(graphics, pause_text_position_.mX, pause_text_position_.mY + ascent, pause_text_, black,
                                Zesty::Rect());
        pause_font_->DrawString(graphics, resume_text_position_.mX, resume_text_position_.mY + ascent, resume_text_,
                                black, Zesty::Rect());
        graphics->DrawImage(pause_image_down_, pause_down_position_.mX, pause_down_position_.mY);
        graphics->DrawImage(pause_cover_, pause_cover_position_.mX, pause_cover_position_.mY);
    } else if (!is_board_hidden()) {
        GameBoard* board = game_->board();
        board->cell_view()->draw(*graphics);
        for (const auto& [cell, bonus] : game_->bonus_manager()->entries()) {
            if (bonus && bonus->icon())
                bonus->icon()->draw(graphics);
        }
        for (const auto& effect : board->effects())
            effect->draw(graphics);
    }

    // From here on, the layers are drawn in both states. Their order sets what covers what: the
    // foreground over the progress bar, the rope wheels over the stones, the decor picture over
    // the gears.
    score_counter_->draw(*graphics, score_position_.mX, score_position_.mY);
    draw_decor(graphics, center_gear);
    draw_decor(graphics, jewel_wheel);
    draw_decor(graphics, golden_wheel);

    // The shadows over the letters are left out while the pause panel shows.
    if (!paused_ || cheat) {
        graphics->DrawImage(letter_shadow_, shadow_up_position_.mX, shadow_up_position_.mY);
        graphics->DrawImage(letter_shadow_, shadow_down_position_.mX, shadow_down_position_.mY);
    }

    Bottle* bottle = game_->bottle();
    bottle->draw_marks(*graphics);
    game_->level_progress()->draw(*graphics);
    graphics->DrawImage(foreground_, 0, 0);
    game_->level_time()->draw(*graphics, time_position_.mX, time_position_.mY);
    draw_decor(graphics, top_two_stones);
    draw_decor(graphics, left_rope_wheel_shadow);
    draw_decor(graphics, left_rope_wheel);
    draw_decor(graphics, right_two_gears_shadow);
    draw_decor(graphics, right_two_gears);
    bottle->draw(*graphics);
    draw_decor(graphics, right_gear_shadow);
    draw_decor(graphics, right_gear);
    graphics->DrawImage(decor_image_, 0, 0);
    menu_sign_.draw(graphics);
    for (const auto& drops : drops_)
        drops->draw(graphics);
    game_->level_time()->draw_frost(*graphics, time_position_.mX, time_position_.mY);
    // The hands pointing at cells stand above their cells: over the top line they reach up
    // onto the cabinet's frame, so they are drawn over it, to show whole.
    if (!is_board_hidden())
        game_->board()->hints()->draw(*graphics);
}

// Only the top screen flips its pause. Under a child screen, the application is unpaused and
// paused_ is left as it is.
void GameScreen::toggle_pause()
{
    App* app = App::instance();
    if (is_top_screen()) {
        paused_ = !paused_;
        if (app)
            app->set_paused(paused_);
    } else if (app) {
        app->set_paused(false);
    }
    control().mark_dirty();
}

void GameScreen::submit_word()
{
    // The enabled state set in on_calculate guards both the button and the board input's submit
    // path.
    if (!submit_->is_enabled())
        return;
    if (tutorial_script_)
        tutorial_script_->on_word_submitted();
    game_->submit_word();
}

void GameScreen::cancel_word()
{
    game_->board()->clear_word_marked();
}

void GameScreen::on_cancel()
{
    open_menu();
}

void GameScreen::open_menu()
{
    // Opened modal, with its answer routed to on_menu_result.
    open_child(std::make_unique<GameMenuScreen>(
                   "root/game/menu_screen", [this](GameMenuDialogResult result) { on_menu_result(result); }, game_,
                   false),
               true);
}

void GameScreen::on_menu_result(GameMenuDialogResult result)
{
    // The menu is popped first. On exit, a second pop_top takes off the screen under the menu, and
    // menu_result_ is zeroed so that no later activation acts on the exit.
    pop_top();
    menu_result_ = result;
    if (result == GameMenuExit) {
        pop_top();
        menu_result_ = 0;
    }
}

void GameScreen::on_activate()
{
    Screen::on_activate();
    if (App* app = App::instance()) {
        if (!app->music_player().is_started())
            app->music_player().start();
    }
    game_->on_screen_activated();
    // Any child, such as the menu just popped, is deleted here, before the stored answer may open
    // the next child.
    child_screen_.reset();

    switch (menu_result_) {
    case GameMenuOptions:
        open_child(create_options_screen(), true);
        break;
    case GameMenuHowTo:
        open_child(create_how_to_screen(), true);
        break;
    // A restart clears the cell view, spends a life and rebuilds the level; the menu only offers
    // it with a spare life.
    case GameMenuRestart:
        game_->board()->cell_view()->clear();
        game_->lives()->lose_life();
        game_->restart_level();
        break;
    default:
        break;
    }
    // Each answer is acted on once.
    menu_result_ = 0;
}

void GameScreen::on_deactivate()
{
    game_->on_screen_deactivated();
}

void GameScreen::show_user_info()
{
    const std::shared_ptr<User> user = app_current_user();
    // Needs both a current user and the game's skills; otherwise nothing opens.
    if (!user || !game_->skills())
        return;
    open_child(create_user_info_screen(*user, *game_->skills()), true);
}

void GameScreen::say_medal(const Medal& medal)
{
    // Any running phrase is stopped, so the medal's phrase replaces it.
    chameleon_->stop_phrase();
    chameleon_->say(medal.phrase, medal_phrase_seconds);
}

void GameScreen::say_task(RPGTask* task)
{
    chameleon_->stop_phrase();
    // A null task only stops the current phrase.
    if (task)
        chameleon_->say(task->description(), task_phrase_seconds);
}

} // namespace quarn::lexorb
