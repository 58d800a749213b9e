/*
 * Tests the game board, its word, single cells and the bonus manager on a BoardGame double whose
 * generator deals the given letters in order. build_line builds one line of cells into game.grid
 * through LevelDataBoardBuilder, so board cell i carries letter i of the dealt string. A scripted,
 * table-driven test drives hover, select, deselect, lock, input and clear calls. It then checks
 * that every word cell links both ways to a board cell carrying cell_selected and that no other
 * board cell carries it. The remaining tests each cover one rule: hover flags, validity flags,
 * star letters, bonus clones, clearing, swapping, validation caching, price groups, picture
 * caching, hit testing and bonus events.
 */
#include "game/board/GameBoard.h"

#include "game/board/LevelDataBoardBuilder.h"
#include "support/BoardDoubles.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <ostream>

namespace {

using namespace boardtest;
using lx::CellRef;

// Builds one line of cells whose letters the generator deals in turn.
void build_line(BoardGame& game, int length)
{
    auto level = std::make_shared<FixedLevel>();
    level->rows = {{length, 0}};
    // The empty braces and fall_pass are passed as the builder takes them; build fills game.grid
    // with the row's cells.
    lx::LevelDataBoardBuilder(level, game.stats, game.skin, game.generator, game.link(), game.controllers,
                              {}, game.fall_pass)
        .build(game.grid);
}

std::string typed(const BoardGame& game)
{
    // typed_letters shows a star as '*', unlike letters(), which shows the letter the star was
    // resolved to.
    return game.grid->word_ref()->typed_letters();
}

// One step of a script: h<i> hover board cell i, s select the hovered cell, d<i>
// deselect board cell i, w<i> deselect word cell i, l<i>/u<i> lock/unlock cell i,
// i<0|1> input off/on, c clear the word.
struct OpsCase {
    const char* name;
    const char* letters;
    std::vector<std::string> script;
    std::string results; // '1'/'0' per select, deselect and clear
    std::string word;
};

void PrintTo(const OpsCase& c, std::ostream* os) { *os << c.name; }

class BoardOperations : public ::testing::TestWithParam<OpsCase> {};

TEST_P(BoardOperations, ScriptGivesResultsAndWord)
{
    const OpsCase& c = GetParam();
    BoardGame game({"cat"}, c.letters);
    build_line(game, 8);
    lx::SimpleGameBoard& board = *game.grid;
    std::string results;
    for (const std::string& op : c.script) {
        const char kind = op[0];
        // Ops with no number, such as "s" and "c", get index 0.
        const int index = op.size() > 1 ? std::stoi(op.substr(1)) : 0;
        switch (kind) {
        // at() throws out_of_range on a bad index, so a wrong script fails the test instead of
        // reading past the list.
        case 'h': board.set_hovered(board.cells().at(index)); break;
        case 's': results += board.select_hovered() ? '1' : '0'; break;
        case 'd': results += board.deselect(board.cells().at(index)) ? '1' : '0'; break;
        // Here the index counts word positions, not board cells.
        case 'w': results += board.deselect(board.selected_cells().at(index)) ? '1' : '0'; break;
        case 'l': board.lock_cell(board.cells().at(index)); break;
        case 'u': board.unlock_cell(board.cells().at(index)); break;
        case 'i': board.set_input_enabled(index != 0); break;
        case 'c': results += board.clear_word() ? '1' : '0'; break;
        // FAIL() returns from the test body, so no later checks run on a broken script.
        default: FAIL() << "unknown op " << op;
        }
    }
    EXPECT_EQ(results, c.results);
    EXPECT_EQ(typed(game), c.word);
    // ASSERT, because the loops below would pass or fail wrongly if the word had the wrong length.
    ASSERT_EQ(board.selected_cells().size(), c.word.size());
    // Every word cell links to its board cell, which carries the selected bit.
    for (const CellRef& cell : board.selected_cells()) {
        ASSERT_TRUE(cell->linked());
        EXPECT_TRUE(cell->linked()->has_flags(lx::cell_selected));
        EXPECT_EQ(cell->linked()->linked(), cell);
    }
    // Counting the selected bits over all board cells catches a bit left behind by a deselect or
    // clear.
    std::size_t marked = 0;
    for (const CellRef& cell : board.cells())
        marked += cell->has_flags(lx::cell_selected) ? 1 : 0;
    EXPECT_EQ(marked, c.word.size());
}

// Traces: in MaximumLength the sixth select is refused (word length 5), d4 drops 'e', and the next
// select of cell 5 is accepted, giving "11111011" and "abcdf". In InputOff the select before and
// after i0 pass, while d0 and c are refused. In LockedCell the hover stays on cell 0 across u0, so
// the second s selects it.
INSTANTIATE_TEST_SUITE_P(
    Table, BoardOperations,
    ::testing::Values(
        OpsCase{"SelectsTheHoveredCell", "catbatca", {"h0", "s", "h1", "s"}, "11", "ca"},
        OpsCase{"NothingHoveredIsRefused", "catbatca", {"s"}, "0", ""},
        OpsCase{"ACellIsSelectedOnce", "catbatca", {"h2", "s", "s"}, "10", "t"},
        OpsCase{"LockedCellIsRefusedUntilUnlocked", "catbatca", {"l0", "h0", "s", "u0", "s"}, "01", "c"},
        OpsCase{"MaximumLengthRefusesThenAcceptsAfterADeselect", "abcdefgh",
                {"h0", "s", "h1", "s", "h2", "s", "h3", "s", "h4", "s", "h5", "s", "d4", "h5", "s"}, "1111101" "1",
                "abcdf"},
        OpsCase{"DeselectGivenTheBoardCellRemovesThatLetter", "catbatca", {"h0", "s", "h1", "s", "h2", "s", "d1"},
                "1111", "ct"},
        OpsCase{"DeselectGivenTheWordCellRemovesThatLetter", "catbatca", {"h0", "s", "h1", "s", "h2", "s", "w0"},
                "1111", "at"},
        OpsCase{"InputOffRefusesDeselectAndClearButNotSelect", "catbatca",
                {"h0", "s", "i0", "d0", "c", "h1", "s"}, "1001", "ca"},
        OpsCase{"ClearWordEmptiesTheWord", "catbatca", {"h0", "s", "h1", "s", "c"}, "111", ""},
        OpsCase{"ALockedCellAlreadyInTheWordCanLeaveIt", "catbatca", {"h3", "s", "l3", "d3"}, "11", ""}),
    [](const ::testing::TestParamInfo<OpsCase>& info) { return std::string(info.param.name); });

TEST(Board, HoverMovesTheActiveBitAndReportsNoChangeForTheSameCell)
{
    BoardGame game;
    build_line(game, 3);
    lx::SimpleGameBoard& board = *game.grid;
    // Input is off to show that hovering does not depend on it; set_hovered returns whether the
    // hovered cell changed.
    board.set_input_enabled(false);
    const CellRef a = board.cells()[0];
    const CellRef b = board.cells()[1];
    EXPECT_TRUE(board.set_hovered(a));
    EXPECT_FALSE(board.set_hovered(a));
    EXPECT_TRUE(a->has_flags(lx::cell_active));
    EXPECT_TRUE(board.set_hovered(b));
    EXPECT_FALSE(a->has_flags(lx::cell_active));
    EXPECT_TRUE(b->has_flags(lx::cell_active));
    // Hovering nothing also counts as a change and clears the last cell's active bit.
    EXPECT_TRUE(board.set_hovered(nullptr));
    EXPECT_FALSE(b->has_flags(lx::cell_active));
}

TEST(Board, WordCellsAreMarkedValidOrInvalidAfterEveryChange)
{
    BoardGame game({"cat"}, "catbatca");
    build_line(game, 8);
    lx::SimpleGameBoard& board = *game.grid;
    for (int i : {0, 1}) {
        board.set_hovered(board.cells()[i]);
        board.select_hovered();
    }
    for (const CellRef& cell : board.selected_cells()) {
        EXPECT_FALSE(cell->has_flags(lx::cell_normal));
        EXPECT_TRUE(cell->has_flags(lx::cell_invalid));
        EXPECT_FALSE(cell->has_flags(lx::cell_valid));
    }
    board.set_hovered(board.cells()[2]);
    board.select_hovered();
    EXPECT_TRUE(board.word()->validate());
    for (const CellRef& cell : board.selected_cells()) {
        EXPECT_TRUE(cell->has_flags(lx::cell_valid));
        EXPECT_FALSE(cell->has_flags(lx::cell_invalid));
    }
    // The board cells keep their own state.
    EXPECT_TRUE(board.cells()[0]->has_flags(lx::cell_normal));
    EXPECT_FALSE(board.cells()[0]->has_flags(lx::cell_valid));
}

TEST(Board, AStarCellShowsTheFoundLetterWhileTheBoardCellKeepsTheStar)
{
    BoardGame game({"cat", "cot"}, "c*tbatca");
    build_line(game, 8);
    *game.stats = *letter_stats({"c", "aaaaaaaa", "o"});
    const PriceBounds bounds("0.2", "0.5");
    lx::SimpleGameBoard& board = *game.grid;
    for (int i : {0, 1, 2}) {
        board.set_hovered(board.cells()[i]);
        board.select_hovered();
    }
    // The word cell for the star takes the resolved letter and the from-star bit, while board cell
    // 1 keeps '*'.
    const CellRef star = board.selected_cells()[1];
    EXPECT_EQ(board.word()->letters(), "cat");
    EXPECT_EQ(star->letter(), 'a');
    EXPECT_TRUE(star->has_flags(lx::cell_from_star));
    EXPECT_EQ(star->price_group(), 0); // 'a' is common
    EXPECT_EQ(board.cells()[1]->letter(), '*');
    EXPECT_FALSE(board.cells()[1]->has_flags(lx::cell_from_star));

    // Taking the first letter away leaves "*t", which is no word: the star comes back.
    board.deselect(board.cells()[0]);
    // The failed validation turns the word cell back to '*' and drops its from-star bit; group 0
    // is also the group of '*'.
    EXPECT_FALSE(board.word()->validate());
    EXPECT_EQ(star->letter(), '*');
    EXPECT_FALSE(star->has_flags(lx::cell_from_star));
    EXPECT_EQ(star->price_group(), 0);
    EXPECT_EQ(board.word()->letters(), "*t");
}

TEST(Board, ABonusCellLendsACloneToItsWordCellAndTakesItBackOnDeselect)
{
    BoardGame game;
    build_line(game, 4);
    lx::SimpleGameBoard& board = *game.grid;
    auto bonus = std::make_shared<CountingBonus>();
    game.bonuses->attach(board.cells()[2], bonus);
    board.set_hovered(board.cells()[2]);
    ASSERT_TRUE(board.select_hovered());
    const CellRef word_cell = board.selected_cells()[0];
    // The word cell gets its own bonus object, bound to it, while the original stays on the board
    // cell.
    const lx::BonusRef copy = game.bonuses->bonus_at(word_cell);
    ASSERT_TRUE(copy);
    EXPECT_NE(copy, bonus);
    EXPECT_EQ(copy->cell(), word_cell);
    EXPECT_EQ(game.bonuses->bonus_at(board.cells()[2]), bonus);

    // Deselecting detaches only the copy; the board cell's bonus is neither detached nor moved.
    board.deselect(word_cell);
    EXPECT_FALSE(game.bonuses->bonus_at(word_cell));
    EXPECT_EQ(static_cast<CountingBonus&>(*copy).detaches, 1);
    EXPECT_EQ(game.bonuses->bonus_at(board.cells()[2]), bonus);
    EXPECT_EQ(bonus->detaches, 0);
}

TEST(Board, ClearEmptiesEverythingButTheHintsAndForgetsTheLockedCells)
{
    BoardGame game;
    build_line(game, 4);
    lx::SimpleGameBoard& board = *game.grid;
    board.lock_cells(board.cells());
    board.hints()->add(board.cells()[0]);
    board.set_input_enabled(false);
    board.set_hovered(board.cells()[1]);
    // All four cells are locked, cell 1 is unlocked and then selected with input off, so 3 stay
    // locked.
    board.unlock_cell(board.cells()[1]);
    board.select_hovered();
    ASSERT_EQ(board.locked_count(), 3u);

    // clear empties cells, the word, lines, the view and the hover, and forgets locks, yet keeps
    // the one hint entry.
    board.clear();
    EXPECT_TRUE(board.cells().empty());
    EXPECT_TRUE(board.selected_cells().empty());
    EXPECT_TRUE(board.word()->cells().empty());
    EXPECT_TRUE(board.lines().empty());
    EXPECT_TRUE(board.cell_view()->cells().empty());
    EXPECT_FALSE(board.hovered());
    EXPECT_EQ(board.locked_count(), 0u);
    EXPECT_EQ(board.hints()->entries().size(), 1u);

    // A rebuilt level is selectable again, even with the same cells.
    build_line(game, 4);
    board.set_input_enabled(true);
    board.set_hovered(board.cells()[0]);
    EXPECT_TRUE(board.select_hovered());
}

TEST(Board, ClearWordMarkedSetsTheFlagThatIsTakenOnce)
{
    BoardGame game;
    build_line(game, 3);
    // take_word_cleared returns the flag and resets it, so only the first take after
    // clear_word_marked sees true.
    EXPECT_FALSE(game.grid->take_word_cleared());
    game.grid->clear_word_marked();
    EXPECT_TRUE(game.grid->take_word_cleared());
    EXPECT_FALSE(game.grid->take_word_cleared());
}

TEST(Word, SwapExchangesLettersGroupsAndBoardCellsNotPlaces)
{
    BoardGame game({"bat"}, "tab");
    build_line(game, 3);
    lx::SimpleGameBoard& board = *game.grid;
    // Group 2 goes on the 't' that will become the last word cell after the swap.
    board.cells()[0]->set_price_group(2);
    for (int i : {0, 1, 2}) {
        board.set_hovered(board.cells()[i]);
        board.select_hovered();
    }
    lx::SimpleWord& word = *board.word();
    const CellRef first = word.cells()[0];
    const CellRef last = word.cells()[2];
    ASSERT_FALSE(word.validate());

    // Swap exchanges the letters, groups and board-cell links of the two word cells, while each
    // cell object keeps its place in the word: "tab" becomes "bat".
    word.swap(first, last);
    EXPECT_EQ(word.typed_letters(), "bat");
    EXPECT_EQ(word.cells()[0], first);
    EXPECT_EQ(first->letter(), 'b');
    EXPECT_EQ(last->letter(), 't');
    EXPECT_EQ(last->price_group(), 2);
    EXPECT_EQ(first->linked(), board.cells()[2]);
    EXPECT_EQ(board.cells()[2]->linked(), first);
    EXPECT_EQ(last->linked(), board.cells()[0]);
    EXPECT_EQ(board.cells()[0]->linked(), last);
    EXPECT_TRUE(word.validate());
    EXPECT_EQ(word.letters(), "bat");

    // With swapping off, swap leaves the word as it is.
    word.set_swap_enabled(false);
    word.swap(first, last);
    EXPECT_EQ(word.typed_letters(), "bat");
    EXPECT_EQ(first->letter(), 'b');
}

TEST(Word, SwappingAStarMovesTheFromStarBit)
{
    BoardGame game({"cat"}, "*ct");
    build_line(game, 3);
    lx::SimpleGameBoard& board = *game.grid;
    for (int i : {0, 1, 2}) {
        board.set_hovered(board.cells()[i]);
        board.select_hovered();
    }
    lx::SimpleWord& word = *board.word();
    ASSERT_FALSE(word.validate()); // "*ct"
    // The from-star bit moves with the star, and validation then resolves the star at position 1
    // to 'a'.
    word.swap(word.cells()[0], word.cells()[1]);
    EXPECT_EQ(word.typed_letters(), "c*t");
    EXPECT_FALSE(word.cells()[0]->has_flags(lx::cell_from_star));
    EXPECT_TRUE(word.cells()[1]->has_flags(lx::cell_from_star));
    EXPECT_TRUE(word.validate());
    EXPECT_EQ(word.cells()[1]->letter(), 'a');
}

TEST(Word, ValidationIsCachedUntilTheWordChangesAndClearKeepsTheResolvedLetters)
{
    auto vocabulary = std::make_shared<ListVocabulary>(std::vector<std::string>{"at"});
    lx::SimpleWord word(vocabulary, {});
    auto a = std::make_shared<lx::Cell>();
    a->set_letter('a');
    auto t = std::make_shared<lx::Cell>();
    t->set_letter('t');
    word.append(a);
    word.append(t);
    EXPECT_TRUE(word.validate());
    EXPECT_TRUE(word.validate());
    // The second validate of an unchanged word uses the cached result, so the vocabulary is asked
    // once.
    EXPECT_EQ(vocabulary->lookups, 1);
    EXPECT_TRUE(word.equals("at"));
    EXPECT_FALSE(word.equals("a"));

    // Removing a cell that is not in the word removes nothing, yet the next validate asks the
    // vocabulary again.
    word.remove(std::make_shared<lx::Cell>()); // not in the word: only marks it
    EXPECT_EQ(word.cells().size(), 2u);
    EXPECT_TRUE(word.validate());
    EXPECT_EQ(vocabulary->lookups, 2);

    // After clear, letters() still gives "at" until the next validate, which fails and empties
    // them.
    word.clear();
    EXPECT_EQ(word.letters(), "at");
    EXPECT_FALSE(word.validate());
    EXPECT_EQ(word.letters(), "");
}

TEST(Cells, PriceGroupBoundsAreStrict)
{
    // Of 10 letters, 'a' makes 5 (share 0.5), 'b' 3 (0.3) and 'c' 2 (0.2), so a share exactly on a
    // bound falls into the cheaper group: at least 0.5 gives 0, at least 0.2 gives 1, less gives
    // 2.
    const auto stats = letter_stats({"aaaaa", "bbb", "cc"});
    const PriceBounds bounds("0.2", "0.5");
    const lx::PointsSettings& settings = bounds.settings;
    EXPECT_EQ(lx::letter_price_group(stats.get(), 'c', settings), 1); // exactly on the high bound
    EXPECT_EQ(lx::letter_price_group(stats.get(), 'b', settings), 1);
    EXPECT_EQ(lx::letter_price_group(stats.get(), 'a', settings), 0); // exactly on the normal bound
    EXPECT_EQ(lx::letter_price_group(stats.get(), 'z', settings), 2); // absent: share 0
    EXPECT_EQ(lx::letter_price_group(stats.get(), '*', settings), 0);
    EXPECT_EQ(lx::letter_price_group(nullptr, 'a', settings), 2); // no statistics: share 0
}

TEST(Cells, AChangedLetterGroupOrStateComposesThePictureAgainAndNothingElseDoes)
{
    // The probe counts how many times a cell picture is composed; the second image() reuses the
    // first.
    BoardServicesProbe probe;
    lx::Cell cell;
    cell.image();
    cell.image();
    EXPECT_EQ(probe.composed, 1);
    // These three calls leave the count at 1: moving never recomposes, and letter 0 and
    // cell_normal here change nothing the picture depends on.
    cell.set_letter(0);
    cell.set_flags(lx::cell_normal);
    cell.set_position({5, 5});
    cell.image();
    EXPECT_EQ(probe.composed, 1);
    cell.set_flags(lx::cell_active);
    cell.image();
    cell.set_price_group(2);
    cell.image();
    cell.set_letter('q');
    cell.image();
    // Each of the state, group and letter changes composes once more: 1 + 3 = 4.
    EXPECT_EQ(probe.composed, 4);
}

TEST(Cells, CellAtPointSkipsHiddenCellsAndPrefersTheLaterOfTwo)
{
    auto make = [](int x, int y) {
        auto cell = std::make_shared<lx::Cell>();
        cell->set_size(60, 60);
        cell->set_position({x, y});
        return cell;
    };
    // The cells are 60 wide at x 0, 30 and 200, so x 40 lies in the first two; the later one wins.
    const lx::CellList cells{make(0, 0), make(30, 0), make(200, 0)};
    EXPECT_EQ(lx::cell_at_point(cells, {40, 10}), cells[1]);
    EXPECT_EQ(lx::cell_at_point(cells, {10, 10}), cells[0]);
    // x 90 is the second cell's right edge (30 + 60), which is outside; the third cell starts at
    // 200.
    EXPECT_EQ(lx::cell_at_point(cells, {90, 10}), nullptr); // right edge excluded
    cells[1]->hide();
    // Hidden cells are skipped, so the overlap falls back to the first cell.
    EXPECT_EQ(lx::cell_at_point(cells, {40, 10}), cells[0]);
    EXPECT_EQ(lx::cell_at_point({}, {40, 10}), nullptr);
}

TEST(Cells, RandomCellInRectFindsOnlyCellsInsideTheHalfOpenRectangle)
{
    lx::CellList cells;
    for (int i = 0; i < 10; ++i) {
        auto cell = std::make_shared<lx::Cell>();
        cell->set_position({i * 10, 0});
        cells.push_back(cell);
    }
    for (int round = 0; round < 50; ++round) {
        // Cells sit at x 0, 10, …, 90 and y 0; only the one at x 90 is inside this rectangle, so
        // all 50 random picks must be it.
        const CellRef found = lx::random_cell_in_rect(cells, 90, 0, 100, 1);
        EXPECT_EQ(found, cells[9]);
    }
    // A rectangle starting at x 100 or at y 1 contains none of the cells.
    EXPECT_EQ(lx::random_cell_in_rect(cells, 100, 0, 200, 1), nullptr);
    EXPECT_EQ(lx::random_cell_in_rect(cells, 0, 1, 100, 2), nullptr);
    EXPECT_EQ(lx::random_cell_in_rect({}, 0, 0, 100, 100), nullptr);
}

TEST(Cells, SetCellOutsideTheLineThrowsVector)
{
    lx::CellLine line;
    line.add_cell(std::make_shared<lx::Cell>());
    try {
        line.set_cell(std::make_shared<lx::Cell>(), 1);
        FAIL();
    } catch (const std::out_of_range& error) {
        // The test fixes the exception text exactly, not only its type.
        EXPECT_STREQ(error.what(), "vector");
    }
}

TEST(BonusManager, AttachReplacesSilentlyDetachAndClearRaiseRemovedEvents)
{
    // The listener counts the appear and remove events the manager raises.
    struct Counter : lx::GameEventListener {
        int appeared = 0;
        int removed = 0;
        void on_bonus_appeared(lx::Bonus*) override { ++appeared; }
        void on_bonus_removed(lx::Bonus*) override { ++removed; }
    } counter;
    BoardGame game;
    build_line(game, 3);
    game.events()->add_listener(&counter);
    const lx::CellList& cells = game.grid->cells();
    auto first = std::make_shared<CountingBonus>();
    auto second = std::make_shared<CountingBonus>();
    game.bonuses->attach(cells[0], first);
    // Attaching over a bonus replaces it without detaching it or raising a removed event, yet
    // still counts as an appearance; attaching nullptr adds nothing.
    game.bonuses->attach(cells[0], second);
    game.bonuses->attach(cells[1], nullptr);
    EXPECT_EQ(counter.appeared, 2);
    EXPECT_EQ(first->detaches, 0);
    EXPECT_EQ(game.bonuses->size(), 1u);
    // Detaching from a cell with no bonus returns false.
    EXPECT_FALSE(game.bonuses->detach(cells[1]));
    game.bonuses->attach(cells[2], std::make_shared<CountingBonus>());
    game.bonuses->update(0.1f);
    EXPECT_EQ(second->updates, 1);
    game.bonuses->clear();
    // clear raises one removed event per held bonus (the second one and the one on cells[2]) and
    // detaches each of them.
    EXPECT_EQ(counter.removed, 2);
    EXPECT_EQ(second->detaches, 1);
    EXPECT_EQ(game.bonuses->size(), 0u);
    game.events()->remove_listener(&counter);
}

} // namespace
