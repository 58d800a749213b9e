/*
 * Tests the board's input handler by building a one-line board of eight cells, pointing the shared
 * input services at fields of a fixture and feeding it tinbox events with the cursor placed first.
 * A table of scripts sends moves, updates, presses and keys, then checks the word, one handled
 * flag per event, the sounds, the pause callbacks, the submitted words and the progress rows.
 * Separate tests cover the cheat key with Ctrl, dragging letters within the word, hovering on
 * update, and which events the handler accepts. The services are process-wide, so each fixture
 * resets them when it is destroyed.
 */
#include "game/play/BoardInputEventHandler.h"

#include "game/app/Options.h"
#include "game/board/LevelDataBoardBuilder.h"
#include "support/BoardDoubles.h"
#include "tinbox/gui/Event.h"
#include "tinbox/gui/Input.h"

#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace {

using namespace boardtest;
using lx::BoardInputEventHandler;
using lx::CellRef;

// The fixture's board: one line of eight cells (60 x 60) from 100;50, letters "catbatca",
// the words of BoardGame's list. The word row, where the game's controllers put the
// word's cells, is laid out by the script at y 400.
constexpr lx::BoardRect board_rect{100, 50, 600, 600};
// The word row sits at y 400, well below the board line's cells, so after lay_out_word a word
// cell's centre never falls on a board cell.
constexpr int word_row_y = 400;
// x 50 is left of board_rect's x 100, so this point lies outside the board.
const Zesty::Point off_board{50, 300};

// Owns the game, the handler and everything its callbacks record; each test builds a fresh one.
class BoardInput {
public:
    BoardInput()
    {
        auto level = std::make_shared<FixedLevel>();
        // The single row gives the eight-cell line that the tests index as 0 to 7.
        level->rows = {{8, 0}};
        lx::LevelDataBoardBuilder(level, game.stats, game.skin, game.generator, game.link(), game.controllers, {},
                                  game.fall_pass)
            .build(game.grid);
        // The services are global, so they are redirected to this fixture's fields. A script can
        // then flip paused or cheat between steps, and the handler sees the change on its next
        // call.
        lx::BoardInputServices& services = lx::board_input_services();
        services.play_sound = [this](const std::string& key) { sounds.push_back(key); };
        services.is_paused = [this] { return paused; };
        services.cheat_enabled = [this] { return cheat; };
        // root becomes the handler's parent; the last test checks this. The first callback is the
        // pause action, and the second records the word's letters at the moment the handler
        // submits.
        handler = std::make_unique<BoardInputEventHandler>(
            &root, &game, nullptr, board_rect,
            [this] {
                // As the game screen does: the application's pause flag flips.
                ++pause_actions;
                paused = !paused;
            },
            [this] { submitted.push_back(game.grid->word()->letters()); });
    }
    // The handler goes first, while the services still point here. The services are then reset so
    // that no later test calls lambdas bound to a destroyed fixture.
    ~BoardInput()
    {
        handler.reset();
        lx::reset_board_input_services();
    }
    // Copying is barred because the lambdas capture this; a copy would report into the original.
    BoardInput(const BoardInput&) = delete;
    BoardInput& operator=(const BoardInput&) = delete;

    // Integer centre of the cell: a 60-wide cell at x 100 gives x 130.
    static Zesty::Point centre(const CellRef& cell)
    {
        return {cell->position().mX + cell->width() / 2, cell->position().mY + cell->height() / 2};
    }
    // at() throws on an index outside the eight cells rather than reading past them.
    Zesty::Point board_cell(int i) const { return centre(game.grid->cells().at(static_cast<std::size_t>(i))); }
    // Indexes the selected cells, which follow the order of the word.
    Zesty::Point word_cell(int i) const { return centre(game.grid->selected_cells().at(static_cast<std::size_t>(i))); }

    // Delivers the event with the cursor at the point; true when the handler handled it.
    template <class E, class... Args>
    bool send(Zesty::Point at, bool taken, Args... args)
    {
        // The event is built from the Input, so the cursor must be set before it is constructed.
        input.set_cursor_position(at);
        E event(input, args...);
        // Marks the event as already handled by root, as if another control had taken it first.
        if (taken)
            event.set_handler(&root);
        return handler->handle_event(event).handled();
    }
    bool move(Zesty::Point at, bool taken = false) { return send<quarn::tinbox::PositionEvent>(at, taken, 0, 0); }
    // Keys go out at the last cursor the script set; a repeat of 1 stands for the auto-repeat of a
    // held key.
    bool key(int code, bool taken = false, int repeat = 0)
    {
        return send<quarn::tinbox::KeyPressEvent>(cursor, taken, code, repeat);
    }

    // Where the game's controllers put the word: a row below the board's line.
    void lay_out_word()
    {
        // Starts at the board's left edge, so with 60-wide cells word cell i is centred at x 130 +
        // 60·i, y 430.
        int x = 100;
        for (const CellRef& cell : game.grid->selected_cells()) {
            cell->set_position({x, word_row_y});
            x += cell->width();
        }
    }

    std::string word() const { return game.grid->word_ref()->typed_letters(); }

    BoardGame game;
    quarn::tinbox::Control root;
    quarn::tinbox::Input input;
    std::unique_ptr<BoardInputEventHandler> handler;
    // The last position the script moved to; presses and keys are delivered there.
    Zesty::Point cursor{0, 0};
    // Read by the is_paused service and toggled by the pause callback.
    bool paused = false;
    bool cheat = false;
    // Counts only pause callbacks from the handler; the script's P step sets paused without them.
    int pause_actions = 0;
    std::vector<std::string> sounds;
    std::vector<std::string> submitted;
};

// One step of a script: m<i> move over board cell i, w<i> move over word cell i, o move
// off the board, u the per-step update, p left press, r left release, c right press, d
// left double click, k<code> key press, K<code> its auto-repeat while held, ^ hold Ctrl,
// L lay out the word row, P pause (the application's flag), C cheat switch on. A step
// prefixed with '!' is an event that another control already handled.
struct InputCase {
    const char* name;
    std::vector<std::string> script;
    // Typed letters expected at the end of the script.
    std::string word;
    std::string handled; // '1'/'0' per event delivered
    std::vector<std::string> sounds;
    // Expected number of pause callbacks.
    int pause_actions = 0;
    // Words the submit callback should have seen, in order.
    std::vector<std::string> submitted;
    // Rows the game's progress should report at the end.
    int rows_done = 0;
};

// gtest prints a parameter with this, so failures show the case's name instead of its bytes.
void PrintTo(const InputCase& c, std::ostream* os)
{
    *os << c.name;
}

class BoardInputTable : public ::testing::TestWithParam<InputCase> {};

const std::string select_sound = "root/sounds/select";
const std::string deselect_sound = "root/sounds/deselect";

TEST_P(BoardInputTable, ScriptGivesWordSoundsAndActions)
{
    const InputCase& c = GetParam();
    BoardInput t;
    // Every board-cell move in a script must land inside the board's rect, or its results would
    // say nothing about on-board input.
    for (int i = 0; i < 8; ++i)
        ASSERT_TRUE(board_rect.contains(t.board_cell(i))) << i;
    std::string handled;
    for (std::string op : c.script) {
        // A leading '!' only marks the event as taken; it is stripped before the step is read.
        const bool taken = op[0] == '!';
        if (taken)
            op.erase(0, 1);
        const char kind = op[0];
        // The digits after the letter: "k122" gives 122, "m3" gives 3, and a lone letter gives 0.
        const int index = op.size() > 1 ? std::stoi(op.substr(1)) : 0;
        // Adds one character per delivered event. u, ^, L, P and C deliver none, so {"m0","u","p"}
        // yields "00".
        auto result = [&handled](bool h) { handled += h ? '1' : '0'; };
        switch (kind) {
        case 'm':
            t.cursor = t.board_cell(index);
            result(t.move(t.cursor, taken));
            break;
        case 'w':
            t.cursor = t.word_cell(index);
            result(t.move(t.cursor, taken));
            break;
        case 'o':
            t.cursor = off_board;
            result(t.move(t.cursor, taken));
            break;
        // The update turns the cursor into a hovered cell, which is why presses in the table
        // follow a u.
        case 'u': t.handler->update(); break;
        case 'p': result(t.send<quarn::tinbox::SelectPressEvent>(t.cursor, taken)); break;
        case 'r': result(t.send<quarn::tinbox::SelectReleaseEvent>(t.cursor, taken)); break;
        case 'c': result(t.send<quarn::tinbox::ContextPressEvent>(t.cursor, taken)); break;
        case 'd': result(t.send<quarn::tinbox::OpenEvent_>(t.cursor, taken)); break;
        case 'k': result(t.key(index, taken)); break;
        case 'K': result(t.key(index, taken, 1)); break;
        // Ctrl stays down for the rest of the script.
        case '^': t.input.set_key_down(BoardInputEventHandler::key_control, true); break;
        case 'L': t.lay_out_word(); break;
        case 'P': t.paused = true; break;
        case 'C': t.cheat = true; break;
        // FAIL returns from the test, so no checks run on an unknown step.
        default: FAIL() << "unknown step " << op;
        }
    }
    EXPECT_EQ(t.word(), c.word);
    EXPECT_EQ(handled, c.handled);
    EXPECT_EQ(t.sounds, c.sounds);
    EXPECT_EQ(t.pause_actions, c.pause_actions);
    EXPECT_EQ(t.submitted, c.submitted);
    EXPECT_EQ(t.game.progress.rows_done(), c.rows_done);
}

// Expected sound lists. select_deselect holds two selections and then one removal.
const std::vector<std::string> none;
const std::vector<std::string> one_select = {select_sound};
const std::vector<std::string> two_selects = {select_sound, select_sound};
const std::vector<std::string> three_selects = {select_sound, select_sound, select_sound};
const std::vector<std::string> select_deselect = {select_sound, select_sound, deselect_sound};

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Table, BoardInputTable,
    ::testing::Values(
        InputCase{"PressSelectsTheHoveredCellWithItsSound",
            {"m0", "u", "p"}, "c", "00", one_select, 0, {}, 0},
        InputCase{"MovingOverTheBoardAloneSelectsNothing",
            {"m0", "u", "m1", "u"}, "", "00", none, 0, {}, 0},
        InputCase{"HoldingTheButtonSpellsCellByCellUntilTheRelease",
            {"m0", "u", "p", "m1", "u", "m2", "u", "r", "m3", "u"}, "cat", "000000", three_selects, 0, {}, 0},
        InputCase{"APressOffTheBoardSelectsNothingYetHoldsTheButton",
            {"o", "u", "p", "m0", "u"}, "c", "000", one_select, 0, {}, 0},
        InputCase{"RightPressOnTheBoardCellOfALetterRemovesIt",
            {"m0", "u", "p", "r", "m1", "u", "p", "r", "m0", "c"}, "a", "00000000", select_deselect, 0, {}, 0},
        InputCase{"RightPressOnALetterOfTheWordRowRemovesIt",
            {"m0", "u", "p", "r", "m1", "u", "p", "r", "L", "w1", "c"}, "c", "00000000", select_deselect, 0, {}, 0},
        InputCase{"LeftPressOnTheBoardCellOfALetterTakesNothingBack",
            {"m0", "u", "p", "r", "m1", "u", "p", "r", "L", "m0", "u", "p", "r"}, "ca", "000000000", two_selects, 0, {}, 0},
        InputCase{"RightPressOffTheWordDoesNothing",
            {"m0", "u", "p", "r", "m5", "c", "o", "c"}, "c", "0000000", one_select, 0, {}, 0},
        InputCase{"RightPressEndsTheHeldSpelling",
            {"m0", "u", "p", "m1", "u", "c", "m2", "u"}, "c", "00000", select_deselect, 0, {}, 0},
        InputCase{"DoubleClickOnTheWordRowSubmitsAValidWord",
            {"m0", "u", "p", "m1", "u", "m2", "u", "r", "L", "w0", "d"}, "cat", "0000000", three_selects, 0, {"cat"}, 0},
        InputCase{"DoubleClickOnABoardCellOfTheWordSubmitsAValidWord",
            {"m0", "u", "p", "m1", "u", "m2", "u", "r", "L", "m1", "d"}, "cat", "0000000", three_selects, 0, {"cat"}, 0},
        InputCase{"DoubleClickOnAnInvalidWordDoesNothing",
            {"m0", "u", "p", "m2", "u", "r", "L", "w0", "d"}, "ct", "000000", two_selects, 0, {}, 0},
        InputCase{"DoubleClickOnACellOutsideTheWordDoesNothing",
            {"m0", "u", "p", "m1", "u", "m2", "u", "r", "L", "m5", "d"}, "cat", "0000000", three_selects, 0, {}, 0},
        InputCase{"DoubleClickOffTheBoardDoesNothing",
            {"m0", "u", "p", "m1", "u", "m2", "u", "r", "L", "o", "d"}, "cat", "0000000", three_selects, 0, {}, 0},
        InputCase{"WhilePausedEveryEventIsHandledAndTheFirstClickOnlyResumes",
            {"m0", "u", "P", "m0", "r", "c", "d", "!m1", "p", "p"}, "c", "01111010", one_select, 1, {}, 0},
        InputCase{"WhilePausedARightPressRemovesNothing",
            {"m0", "u", "p", "r", "P", "m0", "c"}, "c", "00011", one_select, 0, {}, 0},
        InputCase{"WhilePausedAnyKeyResumes",
            {"P", "k65", "k65"}, "", "10", none, 1, {}, 0},
        InputCase{"WhilePausedAClickAnotherControlTookResumesNothing",
            {"m0", "u", "P", "!p"}, "", "00", none, 0, {}, 0},
        InputCase{"SpacePausesEvenOffTheBoard",
            {"o", "k32"}, "", "00", none, 1, {}, 0},
        InputCase{"HoldingSpacePausesOnceAndHoldingAKeyResumesOnce",
            {"k32", "K32", "K32", "k65", "K65"}, "", "01110", none, 2, {}, 0},
        InputCase{"AnAutoRepeatedCheatKeyDoesNothing",
            {"C", "K122"}, "", "0", none, 0, {}, 0},
        InputCase{"OtherKeysDoNothing",
            {"m0", "u", "k65", "k13", "k122"}, "", "0000", none, 0, {}, 0},
        InputCase{"TheCheatKeyDoesNothingWhileTheSwitchIsOff",
            {"^", "k122"}, "", "0", none, 0, {}, 0},
        InputCase{"TheCheatKeyRaisesTheProgressToTheTarget",
            {"C", "k122"}, "", "0", none, 0, {}, 100},
        InputCase{"TheCheatKeyWithCtrlFinishesTheProgress",
            {"C", "^", "k122"}, "", "0", none, 0, {}, 100},
        InputCase{"APressAButtonHandledIsIgnored",
            {"m0", "u", "!p", "m1", "u"}, "", "000", none, 0, {}, 0},
        InputCase{"AKeyAButtonHandledIsIgnored",
            {"!k32"}, "", "0", none, 0, {}, 0}),
    [](const ::testing::TestParamInfo<InputCase>& info) { return std::string(info.param.name); });
// clang-format on

TEST(BoardInput, TheCheatKeyWithCtrlShowsTheTargetAtOnceWithoutItOnlyStartsTheRise)
{
    // A fresh fixture for each Ctrl state, so the first run's progress cannot carry into the
    // second.
    for (const bool ctrl : {false, true}) {
        BoardInput t;
        t.cheat = true;
        t.input.set_key_down(BoardInputEventHandler::key_control, ctrl);
        t.key(BoardInputEventHandler::key_f11);
        EXPECT_EQ(t.game.progress.rows_done(), 100) << ctrl;
        // With Ctrl the target shows at once; without it, only the rows are set and the target is
        // not yet shown.
        EXPECT_EQ(t.game.progress.is_target_shown(), ctrl) << ctrl;
    }
}

TEST(BoardInput, TheShippedCheatSwitchIsOff)
{
    // The cheat key only works in tests that force the cheat service on.
    EXPECT_FALSE(lx::cheat_enable_switch());
}

// Spells the word of the board cells in order, then lays the word row out.
void spell(BoardInput& t, const std::vector<int>& cells)
{
    // For each cell: move, update to hover it, then press and release, which adds one letter and
    // plays one select sound.
    for (int i : cells) {
        t.cursor = t.board_cell(i);
        t.move(t.cursor);
        t.handler->update();
        t.send<quarn::tinbox::SelectPressEvent>(t.cursor, false);
        t.send<quarn::tinbox::SelectReleaseEvent>(t.cursor, false);
    }
    // Spreads the word row out so that word_cell points are distinct and off the board line.
    t.lay_out_word();
}

TEST(BoardInput, DraggingAWordLetterSwapsLettersBonusesAndLinksAndRecoloursTheWord)
{
    BoardInput t;
    // c(0) t(2) a(1): "cta", no word; a bonus on the board's t.
    auto bonus = std::make_shared<CountingBonus>();
    // The bonus sits on board cell 2, the t. After spelling, the word's t cell holds the bonus, as
    // lent is checked to show.
    t.game.bonuses->attach(t.game.grid->cells()[2], bonus);
    spell(t, {0, 2, 1});
    ASSERT_EQ(t.word(), "cta");
    const lx::CellList cells = t.game.grid->selected_cells();
    const CellRef t_cell = cells[1];
    const CellRef a_cell = cells[2];
    const lx::BonusRef lent = t.game.bonuses->bonus_at(t_cell);
    ASSERT_TRUE(lent);
    // "cta" is not in the word list, so every word cell is flagged invalid.
    for (const CellRef& cell : cells)
        ASSERT_TRUE(cell->has_flags(lx::cell_invalid));

    // A press on a word cell starts a drag with that cell as its source.
    t.cursor = t.word_cell(1);
    t.move(t.cursor);
    t.send<quarn::tinbox::SelectPressEvent>(t.cursor, false);
    EXPECT_EQ(t.handler->drag_source(), t_cell);
    // Moving onto word cell 2 swaps the letters of cells 1 and 2, so "cta" becomes "cat".
    t.move(t.word_cell(2));

    EXPECT_EQ(t.word(), "cat");
    EXPECT_EQ(t_cell->letter(), 'a');
    EXPECT_EQ(a_cell->letter(), 't');
    // The links follow the letters: the board's t now belongs to the last word cell.
    EXPECT_EQ(a_cell->linked(), t.game.grid->cells()[2]);
    EXPECT_EQ(t.game.grid->cells()[2]->linked(), a_cell);
    // The bonus went with its letter.
    EXPECT_FALSE(t.game.bonuses->bonus_at(t_cell));
    EXPECT_EQ(t.game.bonuses->bonus_at(a_cell), lent);
    EXPECT_EQ(lent->cell(), a_cell);
    // "cat" is a listed word, so the whole word turns valid and loses its other flags.
    for (const CellRef& cell : cells) {
        EXPECT_TRUE(cell->has_flags(lx::cell_valid));
        EXPECT_FALSE(cell->has_flags(lx::cell_invalid));
        EXPECT_FALSE(cell->has_flags(lx::cell_normal));
    }
    // The dragged letter is carried on: the drag continues from where it went.
    EXPECT_EQ(t.handler->drag_source(), a_cell);
    // The source is now cell 2, holding t; swapping it with cell 0 (c) turns "cat" into "tac".
    t.move(t.word_cell(0));
    EXPECT_EQ(t.word(), "tac");
    for (const CellRef& cell : cells)
        EXPECT_TRUE(cell->has_flags(lx::cell_invalid));
    // The release ends the drag; moving on changes nothing.
    t.send<quarn::tinbox::SelectReleaseEvent>(t.word_cell(0), false);
    EXPECT_FALSE(t.handler->drag_source());
    t.move(t.word_cell(2));
    EXPECT_EQ(t.word(), "tac");
    // Only the three selections from spelling sound; the swaps make none.
    EXPECT_EQ(t.sounds, three_selects);
}

TEST(BoardInput, BonusesOnBothDraggedLettersChangePlaces)
{
    BoardInput t;
    auto on_c = std::make_shared<CountingBonus>();
    auto on_a = std::make_shared<CountingBonus>();
    t.game.bonuses->attach(t.game.grid->cells()[0], on_c);
    t.game.bonuses->attach(t.game.grid->cells()[1], on_a);
    spell(t, {0, 1});
    const CellRef first = t.game.grid->selected_cells()[0];
    const CellRef second = t.game.grid->selected_cells()[1];
    // The bonuses now on the word cells, taken over from board cells 0 and 1.
    const lx::BonusRef first_bonus = t.game.bonuses->bonus_at(first);
    const lx::BonusRef second_bonus = t.game.bonuses->bonus_at(second);
    t.cursor = t.word_cell(0);
    t.move(t.cursor);
    t.send<quarn::tinbox::SelectPressEvent>(t.cursor, false);
    // The swap turns "ca" into "ac", and the word cells' bonuses trade places with the letters.
    t.move(t.word_cell(1));
    EXPECT_EQ(t.word(), "ac");
    EXPECT_EQ(t.game.bonuses->bonus_at(first), second_bonus);
    EXPECT_EQ(t.game.bonuses->bonus_at(second), first_bonus);
    // The board's own bonuses stay where they are.
    EXPECT_EQ(t.game.bonuses->bonus_at(t.game.grid->cells()[0]), on_c);
    EXPECT_EQ(t.game.bonuses->bonus_at(t.game.grid->cells()[1]), on_a);
}

TEST(BoardInput, NoDragFromAPressOutsideTheWordNorWhilePaused)
{
    BoardInput t;
    // Cells 1, 0, 2 spell a, c, t.
    spell(t, {1, 0, 2});
    ASSERT_EQ(t.word(), "act");
    // A press on a board cell already in the word selects nothing and starts no drag.
    t.cursor = t.board_cell(0);
    t.move(t.cursor);
    t.handler->update();
    t.send<quarn::tinbox::SelectPressEvent>(t.cursor, false);
    // A press on a board cell already in the word neither starts a drag nor selects again.
    EXPECT_FALSE(t.handler->drag_source());
    t.move(t.word_cell(1));
    EXPECT_EQ(t.word(), "act");
    t.send<quarn::tinbox::SelectReleaseEvent>(t.cursor, false);

    // A press on a word cell does start a drag; the pause below must then stop it from swapping.
    t.cursor = t.word_cell(0);
    t.move(t.cursor);
    t.send<quarn::tinbox::SelectPressEvent>(t.cursor, false);
    ASSERT_EQ(t.handler->drag_source(), t.game.grid->selected_cells()[0]);
    t.paused = true;
    t.move(t.word_cell(1));
    EXPECT_EQ(t.word(), "act");
    // Only spelling sounds; the blocked press and the paused drag add nothing.
    EXPECT_EQ(t.sounds, three_selects);
}

TEST(BoardInput, TheUpdateHoversTheCellsUnderTheCursorAndTheCursorResetsOffTheBoard)
{
    BoardInput t;
    spell(t, {0});
    const CellRef word_cell = t.game.grid->selected_cells()[0];
    t.move(t.board_cell(3));
    t.handler->update();
    // The handler keeps the cursor that the update saw.
    EXPECT_EQ(t.handler->cursor(), t.board_cell(3));
    EXPECT_EQ(t.game.grid->hovered(), t.game.grid->cells()[3]);
    EXPECT_FALSE(t.game.grid->word_ref()->hovered());

    t.move(t.word_cell(0));
    t.handler->update();
    // A word cell under the cursor is hovered in the word, and board hover is cleared.
    EXPECT_EQ(t.game.grid->word_ref()->hovered(), word_cell);
    EXPECT_FALSE(t.game.grid->hovered());

    t.move(off_board);
    t.handler->update();
    // Off the board, the update resets the cursor to 0;0 and clears both hovers.
    EXPECT_EQ(t.handler->cursor(), Zesty::Point(0, 0));
    EXPECT_FALSE(t.game.grid->hovered());
    EXPECT_FALSE(t.game.grid->word_ref()->hovered());
}

TEST(BoardInput, TakesEveryCursorAndKeyboardEventAndNothingElseAndCoversTheGameArea)
{
    BoardInput t;
    quarn::tinbox::Input input;
    quarn::tinbox::PositionEvent position(input, 0, 0);
    quarn::tinbox::WheelEvent wheel(input, 1);
    quarn::tinbox::MiddlePressEvent middle(input);
    quarn::tinbox::KeyReleaseEvent release(input, 32);
    quarn::tinbox::CharEvent character(input, 'a', 0);
    // A bare event of no input kind; the handler must not accept it.
    quarn::events::Event other;
    EXPECT_TRUE(t.handler->accept_event(position).handled());
    EXPECT_TRUE(t.handler->accept_event(wheel).handled());
    EXPECT_TRUE(t.handler->accept_event(middle).handled());
    EXPECT_TRUE(t.handler->accept_event(release).handled());
    EXPECT_TRUE(t.handler->accept_event(character).handled());
    EXPECT_FALSE(t.handler->accept_event(other).handled());
    // Accepted events it has no use for do nothing.
    EXPECT_FALSE(t.handler->handle_event(release).handled());
    EXPECT_EQ(t.pause_actions, 0);
    EXPECT_EQ(t.handler->position(), Zesty::Point(0, 0));
    // The handler covers 800 by 600, wider than the 600-wide board rect it was given.
    EXPECT_EQ(t.handler->size(), Zesty::Point(800, 600));
    EXPECT_EQ(t.handler->parent(), &t.root);
}

} // namespace
