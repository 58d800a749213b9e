/*
 * Checks that a BoardGame written to a binary stream and read into a fresh BoardGame comes back as
 * one linked board. The lines are shared with the fall pass, the word's cells are tied to board
 * cells, a fall resumes from mid-way, and bonuses, locks, the input switch and hints survive. The
 * SavedBoard fixture builds a three-by-three level and writes a header then the game into an
 * in-memory buffer. It then reads a header then the game back from the start of that same buffer,
 * so a test must save before it loads. The DamagedSave tests write records by hand whose counts
 * disagree and expect the read to be refused.
 */
#include "game/board/Controller.h"

#include "game/board/LevelDataBoardBuilder.h"
#include "game/board/Strafe.h"
#include "support/BoardDoubles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>

namespace {

using namespace boardtest;
using lx::CellRef;

using testsupport::step_seconds;

// Linear search with ==: true when some element of cells compares equal to cell.
bool holds(const lx::CellList& cells, const CellRef& cell)
{
    return std::find(cells.begin(), cells.end(), cell) != cells.end();
}

class SavedBoard : public ::testing::Test {
protected:
    // Opened for both reading and writing, in binary, because save writes into this buffer and
    // load reads the same bytes back.
    SavedBoard() : buffer(std::ios_base::in | std::ios_base::out | std::ios_base::binary) {}

    void build(BoardGame& game)
    {
        auto level = std::make_shared<FixedLevel>();
        // Three lines of three cells each.
        level->rows = {{3, 0}, {3, 0}, {3, 0}};
        lx::LevelDataBoardBuilder(level, game.stats, game.skin, game.generator, game.link(), game.controllers, {},
                                  game.fall_pass)
            .build(game.grid);
    }
    // A failed ASSERT inside this void helper ends only the helper, so the calling test carries on
    // after a failed save.
    void save(const BoardGame& game)
    {
        io::OStream out(&buffer);
        // The header goes in before the game, the same order load reads them in.
        out.write_header();
        game.save(out);
        ASSERT_FALSE(out.failed());
    }
    // Reads from the start of the buffer the last save filled, so each test saves once before it
    // loads.
    void load(BoardGame& game)
    {
        io::IStream in(&buffer);
        in.read_header();
        game.load(in);
        ASSERT_FALSE(in.failed());
    }

    BoardServicesProbe probe;
    std::stringbuf buffer;
};

TEST_F(SavedBoard, ABoardMidFallWithAStarWordReadsBackSharedAndTheFallResumes)
{
    // The nine letters fill the three lines in order: c * t, then b a t, then x y z.
    BoardGame game({"cat"}, "c*tbatxyz");
    build(game);
    lx::SimpleGameBoard& board = *game.grid;
    // Selecting cells 0, 1 and 2 types c, *, t, and the star reads as 'a', so letters() gives
    // "cat".
    for (int i : {0, 1, 2}) {
        board.set_hovered(board.cells()[i]);
        board.select_hovered();
    }
    ASSERT_EQ(board.word()->letters(), "cat");
    // Hiding the bottom line's x leaves a gap, and the two steps start the middle line's b falling
    // into it.
    board.lines()[2]->cells()[0]->hide();
    game.step(step_seconds);
    game.step(step_seconds);
    const CellRef falling = board.lines()[2]->cells()[0];
    ASSERT_EQ(falling->letter(), 'b');
    const int mid_y = falling->position().mY;
    // The save is caught strictly between the middle line's resting y of 109 and the bottom line's
    // 168, as the later checks show.
    ASSERT_GT(mid_y, 109);
    ASSERT_LT(mid_y, 168);
    save(game);

    // Empty vocabulary and letters, so everything the checks below find must come from the stream.
    BoardGame loaded({}, "");
    load(loaded);
    ASSERT_TRUE(loaded.grid);
    lx::SimpleGameBoard& copy = *loaded.grid;
    ASSERT_EQ(copy.cells().size(), 9u);
    ASSERT_EQ(copy.lines().size(), 3u);
    // The fall pass must come back holding this loaded board's lines rather than a set of its own.
    EXPECT_EQ(loaded.fall_pass.lines(), copy.lines());
    for (const auto& line : copy.lines())
        for (const CellRef& cell : line->cells()) {
            EXPECT_TRUE(holds(copy.cells(), cell));
            EXPECT_TRUE(copy.cell_view()->contains(cell));
        }

    // The word: its cells are the board's selection, linked both ways, drawn in the row.
    const lx::CellList& word_cells = copy.word()->cells();
    ASSERT_EQ(word_cells.size(), 3u);
    EXPECT_EQ(word_cells, copy.selected_cells());
    for (std::size_t i = 0; i < 3; ++i) {
        const CellRef board_cell = word_cells[i]->linked();
        ASSERT_TRUE(board_cell);
        EXPECT_TRUE(holds(copy.cells(), board_cell));
        EXPECT_EQ(board_cell->linked(), word_cells[i]);
        EXPECT_TRUE(board_cell->has_flags(lx::cell_selected));
        EXPECT_TRUE(copy.cell_view()->contains(word_cells[i]));
    }
    EXPECT_EQ(word_cells[1]->letter(), 'a');
    EXPECT_TRUE(word_cells[1]->has_flags(lx::cell_from_star));
    EXPECT_EQ(copy.word()->typed_letters(), "c*t");
    EXPECT_TRUE(copy.word()->validate());
    EXPECT_EQ(copy.word()->letters(), "cat");
    // The word's effect row is found among the controllers by its type; if several match, the last
    // one wins.
    std::shared_ptr<lx::WordEffectController> word_row;
    for (const auto& controller : loaded.controllers->controllers())
        if (auto found = std::dynamic_pointer_cast<lx::WordEffectController>(controller))
            word_row = found;
    ASSERT_TRUE(word_row);
    EXPECT_EQ(word_row->word_group().cells, word_cells);

    // The fall goes on from where it was and lands once.
    const CellRef resumed = copy.lines()[2]->cells()[0];
    EXPECT_EQ(resumed->position().mY, mid_y);
    EXPECT_EQ(probe.puffs, 0);
    // Twenty steps here are enough for both cells to come to rest.
    for (int i = 0; i < 20; ++i)
        loaded.step(step_seconds);
    EXPECT_EQ(resumed->position().mY, 168);
    // The selected c had followed it into the gap it left in the middle line.
    const CellRef c = word_cells[0]->linked();
    EXPECT_EQ(c, copy.lines()[1]->cells()[0]);
    EXPECT_EQ(c->position().mY, 109);
    // The count was 0 through save and load and reaches 2 only after the loaded board has stepped.
    EXPECT_EQ(probe.puffs, 2);
    EXPECT_EQ(copy.cell_view()->fall_count(), 2u); // on the loaded board's view
    // The saved board's view counts none, so the loaded board has its own view.
    EXPECT_EQ(game.grid->cell_view()->fall_count(), 0u);

    // Still one board: deselecting through it changes the loaded word.
    EXPECT_TRUE(copy.deselect(word_cells[0]->linked()));
    EXPECT_EQ(copy.word()->typed_letters(), "*t");
}

TEST_F(SavedBoard, BonusesLockedCellsAndTheInputSwitchReadBack)
{
    BoardGame game;
    build(game);
    lx::SimpleGameBoard& board = *game.grid;
    // Cell 4 gets its bonus before cell 1, and the loaded entries must keep that order rather than
    // cell order.
    game.bonuses->attach(board.cells()[4], std::make_shared<CountingBonus>());
    game.bonuses->attach(board.cells()[1], std::make_shared<CountingBonus>());
    board.lock_cell(board.cells()[5]);
    board.set_input_enabled(false);
    board.hints()->add(board.cells()[2]);
    save(game);

    BoardGame loaded;
    load(loaded);
    lx::SimpleGameBoard& copy = *loaded.grid;
    ASSERT_EQ(loaded.bonuses->size(), 2u);
    // In the order the cells got their bonuses, each on its own loaded cell.
    EXPECT_EQ(loaded.bonuses->entries()[0].first, copy.cells()[4]);
    EXPECT_EQ(loaded.bonuses->entries()[1].first, copy.cells()[1]);
    EXPECT_EQ(loaded.bonuses->entries()[0].second->cell(), copy.cells()[4]);
    EXPECT_FALSE(copy.is_selectable(copy.cells()[5]));
    EXPECT_TRUE(copy.is_selectable(copy.cells()[4]));
    EXPECT_FALSE(copy.input_enabled());
    ASSERT_EQ(copy.hints()->entries().size(), 1u);
    EXPECT_EQ(copy.hints()->entries()[0].cell, copy.cells()[2]);
    EXPECT_EQ(copy.max_word_length(), 5);
}

// Two cells but only one slot. Exceptions are left on here, so the mismatch surfaces as
// io::Failure.
TEST(DamagedSave, ALineWhoseCellsAndSlotsDisagreeIsRefused)
{
    std::stringbuf buffer(std::ios_base::in | std::ios_base::out | std::ios_base::binary);
    {
        auto line = std::make_shared<lx::CellLine>();
        line->add_cell(std::make_shared<lx::Cell>());
        line->add_cell(std::make_shared<lx::Cell>());
        line->slots().push_back({5.0f, 5.0f});
        io::OStream out(&buffer);
        out.write_header();
        io::write_shared(out, line);
    }
    io::IStream in(&buffer);
    in.read_header();
    std::shared_ptr<lx::CellLine> line;
    EXPECT_THROW(io::read_shared(in, line), io::Failure);
}

TEST(DamagedSave, AWordWhoseCellsAndLettersDisagreeIsRefused)
{
    std::stringbuf buffer(std::ios_base::in | std::ios_base::out | std::ios_base::binary);
    {
        io::OStream out(&buffer);
        out.write_header();
        // A SimpleWord record written by hand: a zero, no vocabulary, no letter statistics, one
        // cell, then the two-letter typed and plain letters and a flag. One cell against two
        // letters is the disagreement.
        out.write_u32(0);
        io::write_shared(out, std::shared_ptr<lx::Vocabulary>());
        io::write_shared(out, std::shared_ptr<lx::VocabularySymbolStat>());
        io::write_vector(out, lx::CellList{std::make_shared<lx::Cell>()});
        out.write_string(std::string("ab"));
        out.write_string(std::string("ab"));
        out.write(true);
    }
    io::IStream in(&buffer);
    in.read_header();
    // With exceptions off, the failure shows only through failed().
    in.exceptions(0);
    lx::SimpleWord word;
    word.load(in);
    EXPECT_TRUE(in.failed());
    // The refused load leaves the word empty rather than half filled.
    EXPECT_TRUE(word.cells().empty());
    EXPECT_TRUE(word.typed_letters().empty());
}

} // namespace
