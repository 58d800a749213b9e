/*
 * Carries out the tutorial's operations on the running game and its mascot. Speech goes straight
 * to the mascot, and word, cell and lock operations go through the game's board. The helpers below
 * find the board, a cell and the skin, and throw when any of them is missing. Interface hints are
 * built from skin entries and sent to the game's hint list. They are also kept here, so that
 * clear_hints can finish them even when the game has no such list.
 */
#include "game/play/Tutorial.h"

#include "game/board/Cell.h"
#include "game/board/GameBoard.h"
#include "game/board/Word.h"
#include "game/cells/StrokeHint.h"
#include "game/core/Game.h"
#include "game/effects/InterfaceHints.h"
#include "game/mascot/Chameleon.h"
#include "tinbox/gui/AnimationSpot.h"
#include "tinbox/gui/Skin.h"

#include <stdexcept>

namespace quarn::lexorb {

namespace {

// Skin entries for the hint animations; the two stroke hints also read their screen position from
// their entry.
const std::string submit_hint_path = "root/tutorial/submit_hint";
const std::string bottle_hint_path = "root/tutorial/bottle_hint";
const std::string task_hint_path = "root/tutorial/task_hint";

// Every board operation goes through this check, so a game without a board fails with a
// logic_error instead of a null dereference.
GameBoard& board_of(Game& game)
{
    GameBoard* board = game.board();
    if (!board)
        throw std::logic_error("The tutorial needs a game with a board");
    return *board;
}

const CellRef& cell_at(Game& game, const CellCoordinate& where)
{
    const LineList& lines = board_of(game).lines();
    if (where.line < 0 || static_cast<std::size_t>(where.line) >= lines.size() || !lines[where.line])
        throw std::out_of_range("vector");
    const CellList& cells = lines[where.line]->cells();
    if (where.index < 0 || static_cast<std::size_t>(where.index) >= cells.size() || !cells[where.index])
        throw std::out_of_range("vector");
    return cells[where.index];
}

// Fails loudly instead of building a hint with no skin.
tinbox::Skin& process_skin()
{
    tinbox::Skin* skin = tinbox::Skin::instance();
    if (!skin)
        throw std::runtime_error("The tutorial's hints need the skin, and there is none");
    return *skin;
}

} // namespace

SimpleTutorial::SimpleTutorial(Chameleon& chameleon, Game& game, VocabularySymbolStat* symbol_stat)
    : chameleon_(chameleon), game_(game), symbol_stat_(symbol_stat)
{
}

SimpleTutorial::~SimpleTutorial() = default;

void SimpleTutorial::say(const std::string& text, float seconds)
{
    chameleon_.say(text, seconds);
}

bool SimpleTutorial::is_talking()
{
    return chameleon_.is_talking();
}

void SimpleTutorial::stop_phrase()
{
    chameleon_.stop_phrase();
}

bool SimpleTutorial::is_cell_in_word(const CellCoordinate& where)
{
    // Resolving the cell first means a bad coordinate throws even when there is no word.
    const CellRef& cell = cell_at(game_, where);
    const SimpleWord* word = board_of(game_).word();
    if (!word)
        return false;
    // The board cell keeps its link after leaving the word, so ask the word's copies.
    for (const CellRef& copy : word->cells())
        if (copy && copy->linked() == cell)
            return true;
    return false;
}

std::string SimpleTutorial::word_letters()
{
    const SimpleWord* word = board_of(game_).word();
    // An empty string when no word exists, so callers read its length as 0.
    return word ? word->letters() : std::string();
}

bool SimpleTutorial::word_has_priced_cell()
{
    const SimpleWord* word = board_of(game_).word();
    if (!word)
        return false;
    for (const CellRef& cell : word->cells())
        if (cell && cell->price_group() != 0)
            return true;
    return false;
}

void SimpleTutorial::set_cell_letter(const CellCoordinate& where, char letter)
{
    const CellRef& cell = cell_at(game_, where);
    cell->set_letter(letter);
    // The price group is recomputed from the new letter, so the cell's price follows the letter
    // the script placed.
    cell->update_price_group(symbol_stat_);
}

void SimpleTutorial::hint_cell(const CellCoordinate& where)
{
    const CellRef& cell = cell_at(game_, where);
    // Skipped without a hint list, but a bad coordinate still throws in cell_at.
    if (CellHint* hints = board_of(game_).hints())
        hints->add(cell);
}

void SimpleTutorial::show_submit_hint()
{
    // The spot is skinned from the submit hint entry and started before it is wrapped in the hint.
    auto spot = std::make_shared<tinbox::AnimationSpot>();
    tinbox::apply_animation_skin(*spot, submit_hint_path, process_skin());
    spot->play();
    add_hint(std::make_shared<InterfaceHint>(std::move(spot)));
}

void SimpleTutorial::show_bottle_hint()
{
    show_stroke_hint(bottle_hint_path);
}

void SimpleTutorial::show_task_hint()
{
    show_stroke_hint(task_hint_path);
}

void SimpleTutorial::show_stroke_hint(const std::string& name)
{
    tinbox::Skin& skin = process_skin();
    auto stroke = std::make_shared<StrokeHint>(name, skin);
    stroke->set_position(skin.position(name));
    add_hint(std::make_shared<InterfaceHint>(std::move(stroke)));
}

// The game's list shows the hint, and the copy kept here lets clear_hints finish it later.
void SimpleTutorial::add_hint(std::shared_ptr<InterfaceHint> hint)
{
    if (InterfaceHintList* list = game_.interface_hints())
        list->add(hint);
    hints_.push_back(std::move(hint));
}

void SimpleTutorial::clear_hints()
{
    // Both kinds of hint are removed: cell hints are cleared, and interface hints are finished and
    // then dropped, so shown_hints() is empty afterwards.
    if (CellHint* hints = board_of(game_).hints())
        hints->clear();
    for (const auto& hint : hints_)
        hint->finish();
    hints_.clear();
}

void SimpleTutorial::lock_cell(const CellCoordinate& where)
{
    board_of(game_).lock_cell(cell_at(game_, where));
}

void SimpleTutorial::unlock_cell(const CellCoordinate& where)
{
    board_of(game_).unlock_cell(cell_at(game_, where));
}

void SimpleTutorial::lock_all_cells()
{
    GameBoard& board = board_of(game_);
    board.lock_cells(board.cells());
}

void SimpleTutorial::unlock_all_cells()
{
    GameBoard& board = board_of(game_);
    board.unlock_cells(board.cells());
}

bool SimpleTutorial::is_cell_selectable(const CellCoordinate& where)
{
    return board_of(game_).is_selectable(cell_at(game_, where));
}

void SimpleTutorial::set_board_input_enabled(bool enabled)
{
    board_of(game_).set_input_enabled(enabled);
}

void SimpleTutorial::set_word_swap_enabled(bool enabled)
{
    // Does nothing while there is no word.
    if (SimpleWord* word = board_of(game_).word())
        word->set_swap_enabled(enabled);
}

void SimpleTutorial::reserved()
{
    throw std::runtime_error("NOT IMPLEMENTED");
}

} // namespace quarn::lexorb
