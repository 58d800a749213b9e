/*
 * Turns the player's cursor and keyboard events into board actions and draws the layer above the
 * board. A position event stores the cursor, or (0,0) when it is off the board, and carries any
 * drag one step. A left press selects the hovered cell and starts a drag, a right press deselects
 * a letter, the open event submits a valid word, space calls the pause action, and F11 with the
 * cheat switch on fills the level progress. update() runs each step to re-hover cells under the
 * stored cursor and keep spelling while the left button is held. Sounds, the pause flag and the
 * cheat switch come from one process-wide BoardInputServices that tests can replace.
 */
#include "game/play/BoardInputEventHandler.h"

#include "game/app/App.h"
#include "game/app/Options.h"
#include "game/app/Utilities.h"
#include "game/board/BonusManager.h"
#include "game/board/GameBoard.h"
#include "game/board/Word.h"
#include "game/core/Game.h"
#include "game/core/LevelProgress.h"
#include "game/effects/FloatingPoints.h"
#include "game/effects/InterfaceHints.h"
#include "game/mascot/Chameleon.h"
#include "game/medals/MedalsVisualizer.h"
#include "tinbox/gui/Event.h"
#include "tinbox/gui/Skin.h"

#include <utility>

namespace quarn::lexorb {

namespace {

constexpr const char* select_sound = "root/sounds/select";
constexpr const char* deselect_sound = "root/sounds/deselect";

// Each lambda looks up the skin or the application only when it is called, so services made before
// the App exists still answer; is_paused gives false while there is no App.
BoardInputServices default_services()
{
    BoardInputServices services;
    services.play_sound = [](const std::string& skin_key) { play_skin_sound(tinbox::Skin::instance(), skin_key); };
    services.is_paused = [] {
        const App* app = App::instance();
        return app && app->is_paused();
    };
    services.cheat_enabled = [] { return cheat_enable_switch(); };
    return services;
}

template <class T>
bool is(events::Event& event)
{
    return dynamic_cast<T*>(&event) != nullptr;
}

// Events that carry no cursor give (0,0).
Zesty::Point event_position(events::Event& event)
{
    const auto* cursor = dynamic_cast<tinbox::CursorEvent*>(&event);
    return cursor ? cursor->cursor_position() : Zesty::Point();
}

} // namespace

BoardInputServices& board_input_services()
{
    // Built on first use; reset_board_input_services assigns over this same object, so references
    // taken earlier see the new services.
    static BoardInputServices services = default_services();
    return services;
}

void reset_board_input_services()
{
    // Assigning in place, rather than making a new object, keeps every reference from
    // board_input_services() valid.
    board_input_services() = default_services();
}

BoardInputEventHandler::BoardInputEventHandler(tinbox::Control* root, Game* game, Chameleon* chameleon, BoardRect board,
                                               std::function<void()> pause_action,
                                               std::function<void()> submit_action)
    : Control(root, std::string()),
      game_(game),
      root_(root),
      chameleon_(chameleon),
      submit_action_(std::move(submit_action)),
      pause_action_(std::move(pause_action)),
      board_(board)
{
    // Over the whole game area, so that it hears the keys and the cursor everywhere. Its
    // events come from the screen system; the engine's pointer and redrawing look
    // through it to the controls below.
    set_position({0, 0});
    set_size({800, 600});
    widget()->mPointerVisible = false;
    widget()->mHasTransparentParts = true;
}

BoardInputEventHandler::~BoardInputEventHandler() = default;

tinbox::EventResult BoardInputEventHandler::accept_event(events::Event& event)
{
    // The result is true only for cursor and keyboard events.
    return tinbox::EventResult(is<events::CursorEvent>(event) || is<events::KeyboardEvent>(event));
}

tinbox::EventResult BoardInputEventHandler::handle_event(events::Event& event)
{
    // A control above the board (a button) took it.
    if (event.handler())
        return tinbox::EventResult(false);
    // The pause state is read once, so every branch below and the returned result agree on it; the
    // result depends on that flag alone, whichever branch runs.
    const bool paused = is_paused();
    const tinbox::EventResult result(paused);

    if (is<tinbox::PositionEvent>(event)) {
        const Zesty::Point position = event_position(event);
        // An off-board cursor is stored as (0,0), so later hover and drag lookups use that point,
        // not the last on-board position.
        cursor_ = board_.contains(position) ? position : Zesty::Point(0, 0);
        drag_step();
    } else if (is<tinbox::SelectPressEvent>(event)) {
        if (paused) {
            // The click only resumes the game.
            if (pause_action_)
                pause_action_();
        } else {
            on_select_press(event_position(event));
        }
    } else if (is<tinbox::SelectReleaseEvent>(event)) {
        // Releasing ends both the drag and the held-button spelling that update() carries on.
        drag_source_.reset();
        select_held_ = false;
    } else if (is<tinbox::ContextPressEvent>(event)) {
        // A right press stops held spelling even while paused.
        select_held_ = false;
        // The board is hidden behind the pause picture: no letter leaves unseen.
        if (!paused)
            on_context_press(event_position(event));
    } else if (is<tinbox::OpenEvent_>(event)) {
        on_open(event_position(event));
    } else if (auto* key = dynamic_cast<tinbox::KeyPressEvent*>(&event); key && key->repeat() == 0) {
        // A held key repeats its press, which must not pause and resume over and over.
        if (paused) {
            if (pause_action_)
                pause_action_();
        } else {
            // The Control key state lets on_key choose between finishing the level and filling its
            // rows.
            on_key(key->key(), key->is_key_down(key_control));
        }
    }
    return result;
}

void BoardInputEventHandler::on_select_press(Zesty::Point position)
{
    // Without a game or a board, nothing is selected, but select_held_ is still set below.
    GameBoard* board = game_ ? game_->board() : nullptr;
    if (board && board_.contains(position)) {
        // The cursor may have moved onto the cell in this same step, after the last
        // per-step hover: the press takes the cell under it now, not the one hovered before.
        follow_cursor(*board);
        if (board->select_hovered())
            play(select_sound);
        // The drag starts from the word cell under the cursor; a press that lands on no selected
        // cell leaves it empty, and drag_step then does nothing.
        drag_source_ = cell_at_point(board->selected_cells(), cursor_);
        mark_root_dirty();
    }
    // It is set even for a press outside the board, so moving onto cells with the button held
    // spells through update().
    select_held_ = true;
}

void BoardInputEventHandler::on_context_press(Zesty::Point position)
{
    GameBoard* board = game_ ? game_->board() : nullptr;
    if (!board || !board_.contains(position))
        return;
    // A board cell counts only while it is selected; otherwise the word's cells are searched at
    // the same point. This way, right-clicking either the board letter or its copy in the word
    // removes it.
    CellRef target = cell_at_point(board->cells(), position);
    if (!target || !target->has_flags(cell_selected))
        target = cell_at_point(board->selected_cells(), position);
    if (!target)
        return;
    play(deselect_sound);
    board->deselect(target);
}

void BoardInputEventHandler::on_open(Zesty::Point position)
{
    GameBoard* board = game_ ? game_->board() : nullptr;
    SimpleWord* word = board ? board->word() : nullptr;
    if (!word || !board_.contains(position))
        return;
    // The lookup uses the stored cursor; the event's own position only decides whether the event
    // lies on the board.
    CellRef target = cell_at_point(board->selected_cells(), cursor_);
    if (!target) {
        // When the cursor is over a board letter instead, the word cell linked to it is the
        // target, so double-clicking the letter on the board also submits.
        if (const CellRef board_cell = cell_at_point(board->cells(), cursor_)) {
            for (const CellRef& cell : board->selected_cells()) {
                if (cell->linked() == board_cell) {
                    target = cell;
                    break;
                }
            }
        }
    }
    // The word is submitted only when it validates and a submit action was given.
    if (target && word->validate() && submit_action_)
        submit_action_();
}

void BoardInputEventHandler::on_key(int key, bool control_down)
{
    // Pausing goes through the same pause action that handle_event calls to resume.
    if (key == key_space) {
        if (pause_action_)
            pause_action_();
        return;
    }
    if (key != key_f11)
        return;
    const BoardInputServices& services = board_input_services();
    // A missing cheat service counts as switched off.
    if (!services.cheat_enabled || !services.cheat_enabled())
        return;
    LevelProgress* progress = game_ ? game_->level_progress() : nullptr;
    if (!progress)
        return;
    // Control+F11 finishes the progress outright; F11 alone sets the done rows to the number
    // needed.
    if (control_down)
        progress->finish();
    else
        progress->set_rows(progress->rows_needed());
}

void BoardInputEventHandler::drag_step()
{
    if (is_paused() || !drag_source_)
        return;
    GameBoard* board = game_ ? game_->board() : nullptr;
    SimpleWord* word = board ? board->word() : nullptr;
    if (!word)
        return;
    // The target is the word cell under the cursor; when it is the drag source itself, the cursor
    // has not left that cell yet.
    const CellRef target = cell_at_point(board->selected_cells(), cursor_);
    if (!target || target == drag_source_)
        return;
    word->swap(drag_source_, target);

    // Both bonuses are detached before either is reattached, so each bonus ends on the cell its
    // letter moved to.
    if (BonusManager* bonuses = game_->bonus_manager()) {
        const BonusRef source_bonus = bonuses->detach(drag_source_);
        const BonusRef target_bonus = bonuses->detach(target);
        bonuses->attach(target, source_bonus);
        bonuses->attach(drag_source_, target_bonus);
    }

    // Each word cell drops the other two states and keeps only valid or invalid, matching the
    // reordered word.
    const bool valid = word->validate();
    for (const CellRef& cell : word->cells()) {
        if (valid) {
            cell->clear_flags(cell_normal | cell_invalid);
            cell->set_flags(cell_valid);
        } else {
            cell->clear_flags(cell_normal | cell_valid);
            cell->set_flags(cell_invalid);
        }
    }
    // A continued drag carries the same letter further.
    drag_source_ = target;
}

void BoardInputEventHandler::update()
{
    GameBoard* board = game_ ? game_->board() : nullptr;
    if (!board)
        return;
    follow_cursor(*board);
    // The select sound plays only when select_hovered reports that a cell was actually selected
    // this step.
    if (select_held_ && board->select_hovered())
        play(select_sound);
    mark_root_dirty();
}

void BoardInputEventHandler::follow_cursor(GameBoard& board)
{
    // When the cursor is off the board, (0,0) is looked up.
    board.set_hovered(cell_at_point(board.cells(), cursor_));
    if (SimpleWord* word = board.word())
        word->set_hovered(cell_at_point(board.selected_cells(), cursor_));
}

void BoardInputEventHandler::draw(Zesty::Graphics* graphics)
{
    if (!graphics)
        return;
    // Paused, or with the game menu or another dialog of the screen open, the curtain hides
    // the board and the game stands still: nothing of the game that lies over the board (the
    // balloon, the hints and their hand, the flying numbers, the progress's overlay) shows
    // over it.
    const bool curtain = is_board_hidden();
    // The chameleon is drawn in every state; it is only told whether the board is visible.
    if (chameleon_)
        chameleon_->draw(*graphics, !curtain);
    if (!game_)
        return;
    if (!curtain) {
        if (InterfaceHintList* hints = game_->interface_hints())
            hints->draw(*graphics);
        if (FloatingPointsList* points = game_->floating_points())
            points->draw(*graphics);
    }
    // Medals in flight are drawn even under the curtain.
    if (MedalsVisualizer* medals = game_->medals_visualizer())
        medals->draw(*graphics);
    if (!curtain)
        if (LevelProgress* progress = game_->level_progress())
            progress->draw_top(*graphics);
}

bool BoardInputEventHandler::is_board_hidden() const
{
    // A callback set by the screen replaces the default rule.
    if (board_hidden_)
        return board_hidden_();
    const BoardInputServices& services = board_input_services();
    // With the cheat switch on, a pause does not hide the board.
    return is_paused() && !(services.cheat_enabled && services.cheat_enabled());
}

bool BoardInputEventHandler::is_paused() const
{
    const BoardInputServices& services = board_input_services();
    // A missing pause service means never paused.
    return services.is_paused && services.is_paused();
}

void BoardInputEventHandler::play(const std::string& skin_key) const
{
    const BoardInputServices& services = board_input_services();
    if (services.play_sound)
        services.play_sound(skin_key);
}

void BoardInputEventHandler::mark_root_dirty()
{
    // Marking the root dirty asks for a redraw of the whole screen after hover or selection
    // changes.
    if (root_)
        root_->mark_dirty();
}

} // namespace quarn::lexorb
