/*
 * Carries out the three modes that follow a level. Each start pushes its own screen modal on the
 * application's screen system, and the game polls is_active until the screen is gone or an answer
 * came. finish then applies the consequence, guarded by a finished_ flag so it runs once. The
 * level-failed mode also installs a shutdown handler, so that quitting with its screen up still
 * restarts the level and records a final score; finishing or destroying the mode removes that
 * handler again.
 */
#include "game/flow/LevelEndModes.h"

#include "game/app/App.h"
#include "game/board/GameBoard.h"
#include "game/core/ActiveProfile.h"
#include "game/core/Game.h"
#include "game/core/GameStat.h"
#include "game/core/Lives.h"
#include "game/flow/LevelFailedScreen.h"
#include "game/screens/HighScoresScreen.h"
#include "game/screens/SkillUpScreen.h"
#include "tinbox/gui/ScreenSystem.h"

namespace quarn::lexorb {

namespace {

// Null when no App exists, so every helper below skips its work.
tinbox::ScreenSystem* application_screens()
{
    App* app = App::instance();
    return app ? &app->screens() : nullptr;
}

// False for a null screen or a missing screen system, so a mode whose screen never got pushed
// reports itself inactive.
bool is_top(const screens::Screen* screen)
{
    tinbox::ScreenSystem* system = application_screens();
    return screen && system && system->top_screen() == screen;
}

void push_modal(screens::Screen* screen)
{
    if (tinbox::ScreenSystem* system = application_screens(); system && screen)
        system->push_modal_screen(screen);
}

void pop_top()
{
    if (tinbox::ScreenSystem* system = application_screens())
        system->pop_screen();
}

void clear_board(Game* game)
{
    if (game)
        if (GameBoard* board = game->board())
            board->clear();
}

} // namespace

void level_failed_shutdown(Game& game)
{
    // Lives and points are read before restart_level, so the entry reflects how the failed level
    // ended; the insert waits until after the restart.
    const Lives* lives = game.lives();
    const bool game_over = lives && lives->count() == 0;
    HighScoreEntry entry;
    if (game_over) {
        const GameStat* stat = game.game_stat();
        entry.points = stat ? stat->total() : 0;
        if (const ActiveProfile* profile = active_profile())
            entry.name = profile->name();
    }
    game.restart_level();
    if (game_over)
        HighScores::instance().insert(entry);
}

LevelFailedGameInactiveMode::~LevelFailedGameInactiveMode()
{
    // The handler captures this, so it must not outlive the mode.
    if (handler_set_)
        if (App* app = App::instance())
            app->set_shutdown_handler({});
}

void LevelFailedGameInactiveMode::start()
{
    if (App* app = App::instance()) {
        app->set_shutdown_handler([this] {
            // The shutdown carries the consequence out; no finish repeats it.
            if (finished_)
                return;
            finished_ = true;
            // Cleared so the destructor does not reset the handler that is already running.
            handler_set_ = false;
            if (game_)
                level_failed_shutdown(*game_);
        });
        handler_set_ = true;
    }
    clear_board(game_);
    screen_.reset();
    screen_ = std::make_unique<LevelFailedScreen>();
    push_modal(screen_.get());
}

void LevelFailedGameInactiveMode::finish()
{
    if (finished_)
        return;
    finished_ = true;
    if (game_)
        game_->restart_level();
    if (App* app = App::instance())
        app->set_shutdown_handler({});
    handler_set_ = false;
}

bool LevelFailedGameInactiveMode::is_active(float)
{
    return is_top(screen_.get());
}

SkillUpGameInactiveMode::~SkillUpGameInactiveMode() = default;

void SkillUpGameInactiveMode::start()
{
    clear_board(game_);
    if (skills_) {
        // choose_level_up fills offered_, and each skill is levelled up now as a preview;
        // on_chosen levels all of them down again before keeping one.
        skills_->choose_level_up(offered_);
        for (const SkillRef& skill : offered_)
            skill->level_up();
        if (offered_.empty())
            return;
    }
    screen_.reset();
    const auto chosen = [this](int index) { on_chosen(index); };
    if (skills_)
        screen_ = create_skill_choice_screen(offered_, chosen);
    else if (game_)
        screen_ = create_level_result_screen(*game_, chosen, new_record_, old_record_);
    push_modal(screen_.get());
}

void SkillUpGameInactiveMode::on_chosen(int index)
{
    if (done_)
        return;
    if (skills_) {
        for (const SkillRef& skill : offered_)
            skill->level_down();
        // Example: with three offered, index 1 leaves only offered_[1] one level up, and an index
        // outside 0..2 leaves all three at their old level.
        if (index >= 0 && index < static_cast<int>(offered_.size()))
            offered_[static_cast<std::size_t>(index)]->level_up();
    }
    // Set before finish and the pop, so is_active is false from this call on.
    done_ = true;
    if (App* app = App::instance(); app && app->is_exit_dialog_shown())
        finish();
    pop_top();
}

void SkillUpGameInactiveMode::finish()
{
    if (finished_)
        return;
    finished_ = true;
    if (game_)
        game_->next_level();
}

bool SkillUpGameInactiveMode::is_active(float)
{
    return !done_;
}

GameCompleteInactiveMode::~GameCompleteInactiveMode() = default;

void GameCompleteInactiveMode::start()
{
    screen_.reset();
    // A fresh screen is made from the copied table, place and points; is_active then follows
    // whether it is still the top screen.
    screen_ = create_high_scores_screen(scores_, place_, points_);
    push_modal(screen_.get());
}

void GameCompleteInactiveMode::finish()
{
    if (finished_)
        return;
    finished_ = true;
    pop_top();
}

bool GameCompleteInactiveMode::is_active(float)
{
    return is_top(screen_.get());
}

} // namespace quarn::lexorb
