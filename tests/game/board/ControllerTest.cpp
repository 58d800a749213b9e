/*
 * Exercises the board controllers: a single cell's accelerating fall, the controller manager's
 * update walk, the fall pass that drops cells into hidden gaps in the line below, new top rows
 * arriving, level building, line strafing and the word row effect. The helpers build a BoardGame
 * from a FixedLevel through LevelDataBoardBuilder, make 60 by 60 cells at chosen points, and count
 * new-row events with a listener. Time advances in fixed step_seconds steps. Some tests update one
 * controller directly; others go through the manager or game.step. Results are checked through
 * positions, flags, the drawn cell list and the sounds and puffs that BoardServicesProbe records.
 */
#include "game/board/Controller.h"

#include "game/board/LevelDataBoardBuilder.h"
#include "game/board/Strafe.h"
#include "support/BoardDoubles.h"

#include <gtest/gtest.h>
#include <ostream>

namespace {

using namespace boardtest;
using lx::CellRef;

using testsupport::step_seconds;

std::shared_ptr<FixedLevel> level_of(FixedLevel::Lines rows)
{
    auto level = std::make_shared<FixedLevel>();
    level->rows = std::move(rows);
    return level;
}

// Hands the game's stats, skin, generator, link, controllers and fall pass to the builder and
// fills game.grid. The LevelBuild test shows that a second build replaces the first build's cells,
// controllers and fall-pass lines rather than adding to them.
void build(BoardGame& game, const std::shared_ptr<FixedLevel>& level)
{
    lx::LevelDataBoardBuilder(level, game.stats, game.skin, game.generator, game.link(), game.controllers, {},
                              game.fall_pass)
        .build(game.grid);
}

// Every cell is 60 wide, so the 61-pixel spacings used below are one cell plus a one-pixel gap.
CellRef cell_at(int x, int y, bool hidden = false)
{
    auto cell = std::make_shared<lx::Cell>();
    cell->set_size(60, 60);
    cell->set_position({x, y});
    if (hidden)
        cell->hide();
    return cell;
}

// Registered by address through add_listener, so each user removes it again before the counter
// goes out of scope.
struct RowCounter : lx::GameEventListener {
    int rows = 0;
    void on_new_row() override { ++rows; }
};

// The per-step drop grows from 3 to 7 to 10 pixels (y reads 3, 10, 20), x stays put, and the
// target of 200 is still far away, so the fall is not done.
TEST(CellFall, TheFallSpeedsUpThreeSevenTenPixels)
{
    BoardGame game;
    const CellRef cell = cell_at(10, 0);
    lx::CellFallController fall(game.link(), cell, 200);
    std::vector<int> ys;
    for (int i = 0; i < 3; ++i) {
        fall.update(step_seconds);
        ys.push_back(cell->position().mY);
    }
    EXPECT_EQ(ys, (std::vector<int>{3, 10, 20}));
    EXPECT_EQ(cell->position().mX, 10);
    EXPECT_FALSE(fall.is_done());
}

// Judging by the previous test's 3, 10, 20 steps, a later step would pass y 25. The fall is
// clamped to exactly 25 in both integer and float position and finishes, so the manager drops it
// from its list.
TEST(CellFall, AFallThatWouldPassItsTargetLandsOnItWithOneSoundAndOnePuff)
{
    BoardServicesProbe probe;
    BoardGame game;
    const CellRef cell = cell_at(10, 0);
    game.controllers->add(std::make_shared<lx::CellFallController>(game.link(), cell, 25));
    for (int i = 0; i < 10; ++i)
        game.controllers->update(step_seconds);
    EXPECT_EQ(cell->position().mY, 25);
    EXPECT_EQ(cell->exact_position().y, 25.0f);
    EXPECT_EQ(probe.sounds, std::vector<std::string>{"root/sounds/cell_fall"});
    EXPECT_EQ(probe.puffs, 1);
    EXPECT_TRUE(game.controllers->controllers().empty());
    // The puff plays out over its cell and then leaves the view.
    EXPECT_EQ(game.grid->cell_view()->fall_count(), 1u);
    for (int i = 0; i < 3; ++i)
        game.grid->cell_view()->update(step_seconds);
    EXPECT_EQ(game.grid->cell_view()->fall_count(), 0u);
}

// Checks two things: a controller that finishes during an update is removed only at the next
// update, and a controller added mid-walk is run in that same walk.
TEST(ControllerManager, ADoneControllerLeavesAtTheNextUpdateAndNewOnesRunInTheSameWalk)
{
    struct Counting : lx::Controller {
        int runs = 0;
        int finish_after = 1000;
        std::function<void()> on_run;
        void save(io::OStream&) const override {}
        void load(io::IStream&) override {}
        void update(float) override
        {
            ++runs;
            if (on_run)
                on_run();
            if (runs >= finish_after)
                finish();
        }
    };
    lx::ControllerManager manager;
    auto first = std::make_shared<Counting>();
    auto added = std::make_shared<Counting>();
    first->finish_after = 1;
    // Adds to the manager from inside first's update, so manager.add must cope with being called
    // while the manager walks its list.
    first->on_run = [&] { manager.add(added); };
    manager.add(first);
    manager.update(0.1f);
    // Already run once in the update that added it, while first, though finished, is still listed
    // until the next update.
    EXPECT_EQ(added->runs, 1);
    EXPECT_EQ(manager.controllers().size(), 2u);
    manager.update(0.1f);
    EXPECT_EQ(first->runs, 1);
    ASSERT_EQ(manager.controllers().size(), 1u);
    EXPECT_EQ(manager.controllers()[0], added);
}

// Two lines, the upper at row 0 and the lower at row 59; each cell is (x, hidden).
struct GapCase {
    // Shown as the generated test's name through PrintTo and the INSTANTIATE name generator.
    const char* name;
    std::vector<std::pair<int, bool>> upper;
    std::vector<std::pair<int, bool>> lower;
    std::vector<std::pair<int, int>> drops; // (upper index, lower index)
    // Moves every upper cell to this y after creation; the negative value in the table puts the
    // cell above its row, so it counts as still falling.
    int upper_y = 0;
};

void PrintTo(const GapCase& c, std::ostream* os) { *os << c.name; }

class CellFallPassGaps : public ::testing::TestWithParam<GapCase> {};

// A drop is detected when an old upper cell now sits in the lower line. The hidden lower cell it
// replaced must then sit in the upper line at the same index, at the dropped cell's old point.
// Each drop adds exactly one fall controller aimed at the lower row, y 59.
TEST_P(CellFallPassGaps, CellsDropIntoWideEnoughGapsOnly)
{
    const GapCase& c = GetParam();
    BoardGame game;
    auto upper = std::make_shared<lx::CellLine>();
    auto lower = std::make_shared<lx::CellLine>();
    for (const auto& [x, hidden] : c.upper)
        upper->add_cell(cell_at(x, 0, hidden));
    for (const auto& [x, hidden] : c.lower)
        lower->add_cell(cell_at(x, 59, hidden));
    for (const CellRef& cell : upper->cells())
        cell->set_position({cell->position().mX, c.upper_y});
    const lx::CellList before_upper = upper->cells();
    const lx::CellList before_lower = lower->cells();
    game.fall_pass.add_line(upper);
    game.fall_pass.add_line(lower);
    game.fall_pass.run();

    std::vector<std::pair<int, int>> drops;
    for (std::size_t i = 0; i < before_upper.size(); ++i)
        for (std::size_t j = 0; j < before_lower.size(); ++j)
            if (lower->cells()[j] == before_upper[i]) {
                drops.emplace_back(static_cast<int>(i), static_cast<int>(j));
                EXPECT_EQ(upper->cells()[i], before_lower[j]);
                // The hidden cell takes the dropping cell's place above.
                EXPECT_EQ(before_lower[j]->position(), Zesty::Point(c.upper[i].first, c.upper_y));
            }
    EXPECT_EQ(drops, c.drops);
    ASSERT_EQ(game.controllers->controllers().size(), c.drops.size());
    for (const auto& controller : game.controllers->controllers())
        EXPECT_EQ(static_cast<lx::CellFallController&>(*controller).target_y(), 59);
}

// With 60-wide cells, a visible cell 50 to the right of the hidden one leaves too small a gap and
// blocks the drop, while one at 51 allows it. A hidden neighbour never blocks.
INSTANTIATE_TEST_SUITE_P(
    Table, CellFallPassGaps,
    ::testing::Values(
        GapCase{"IntoTheLastCellBelow", {{0, false}}, {{0, true}}, {{0, 0}}},
        GapCase{"NotWhenTheNextCellBelowIsTooClose", {{0, false}}, {{0, true}, {50, false}}, {}},
        GapCase{"WhenTheNextCellBelowLeavesWidthLessTen", {{0, false}}, {{0, true}, {51, false}}, {{0, 0}}},
        GapCase{"WhenTheNextCellBelowIsHiddenToo", {{0, false}}, {{0, true}, {30, true}}, {{0, 0}}},
        GapCase{"NotAHiddenCell", {{0, true}}, {{0, true}}, {}},
        GapCase{"NotAVisibleCellBelow", {{0, false}}, {{0, false}}, {}},
        GapCase{"NotACellStillFalling", {{0, false}}, {{0, true}}, {}, -5},
        GapCase{"NotIntoALastCellStartingLeftOfIt", {{20, false}}, {{15, true}}, {}},
        GapCase{"NotWhenTheUpperCellMissesTheLowerOne", {{0, false}}, {{11, true}}, {}},
        GapCase{"PairsCellsByOverlapWalkingLeftToRight", {{0, false}, {61, false}, {122, false}},
                {{20, false}, {81, true}, {142, true}}, {{2, 1}}},
        GapCase{"StopsAtCellsStartingTogetherThatDoNotOverlap", {{0, false}, {61, false}}, {{0, false}, {61, true}},
                {{1, 1}}}),
    [](const ::testing::TestParamInfo<GapCase>& info) { return std::string(info.param.name); });

// Builds a single top line of three cells and keeps it in top. The game's letter source is
// "abcdefghijkl", and the refill test expects the next three letters, "def".
class RowArrival : public ::testing::Test {
protected:
    void SetUp() override
    {
        game.events()->add_listener(&counter);
        build(game, level_of({{3, 0}}));
        top = game.grid->lines()[0];
    }
    void TearDown() override { game.events()->remove_listener(&counter); }

    void hide_top()
    {
        for (const CellRef& cell : top->cells())
            cell->hide();
    }
    void steps(int n)
    {
        for (int i = 0; i < n; ++i)
            game.step(step_seconds);
    }

    BoardServicesProbe probe;
    // Holds the word list and the letter sequence the builder and the refill draw from.
    BoardGame game{{"cat"}, "abcdefghijkl"};
    RowCounter counter;
    std::shared_ptr<lx::CellLine> top;
};

// The full line gives no event for three steps. Once every cell is hidden, one step refills the
// line, counts one row and stacks the cells above row_y, higher further right, so the leftmost
// lands first.
TEST_F(RowArrival, AUsedTopLineRefillsAndFallsInLeftFirstWithOneEventPerRow)
{
    game.progress.set_rows_needed(5);
    steps(3);
    EXPECT_EQ(counter.rows, 0);
    hide_top();
    top->cells()[1]->set_position({0, 0}); // moved off its slot while hidden
    game.step(step_seconds);
    EXPECT_EQ(counter.rows, 1);
    EXPECT_EQ(game.progress.rows_done(), 1);
    std::string letters;
    for (const CellRef& cell : top->cells()) {
        EXPECT_FALSE(cell->is_hidden());
        EXPECT_LT(cell->position().mY, top->row_y());
        letters += cell->letter();
    }
    EXPECT_EQ(letters, "def");
    // The refill puts each cell back over its slot's x, even the one moved away while hidden.
    EXPECT_EQ(top->cells()[1]->position().mX, static_cast<int>(top->slots()[1].x));
    // Higher the further right: 60, 90 and 120 pixels above the row.
    EXPECT_LT(top->cells()[2]->position().mY, top->cells()[1]->position().mY);
    EXPECT_LT(top->cells()[1]->position().mY, top->cells()[0]->position().mY);

    int first_landed = -1;
    // Capped at 60 steps so the test ends even if the three landings, one puff each, never come.
    for (int i = 0; i < 60 && probe.puffs < 3; ++i) {
        game.step(step_seconds);
        if (first_landed < 0 && top->cells()[0]->position().mY == top->row_y()) {
            first_landed = i;
            EXPECT_NE(top->cells()[2]->position().mY, top->row_y());
        }
    }
    EXPECT_GE(first_landed, 0);
    for (const CellRef& cell : top->cells())
        EXPECT_EQ(cell->position().mY, top->row_y());
    EXPECT_EQ(probe.puffs, 3);
    EXPECT_EQ(probe.sounds.size(), 3u);
    EXPECT_EQ(counter.rows, 1);
}

TEST_F(RowArrival, TheLastRowOfTheLevelIsNotRefilledNorAnnouncedAgainWithinTheLevel)
{
    // With one row needed, clearing the top line completes the level's rows.
    game.progress.set_rows_needed(1);
    hide_top();
    steps(5);
    EXPECT_EQ(counter.rows, 1);
    EXPECT_TRUE(top->cells()[0]->is_hidden());
    // No falls were added: the new-row and word controllers remain (the still top
    // line's strafer finished).
    EXPECT_EQ(game.controllers->controllers().size(), 2u);

    // The next level brings the announcements back.
    game.stat.next_level();
    game.progress.set_rows(0);
    // Resetting the row count after next_level makes a single step announce a row again.
    game.step(step_seconds);
    EXPECT_EQ(counter.rows, 2);
}

TEST_F(RowArrival, NothingArrivesWhileTheTargetIsShown)
{
    game.progress.set_rows_needed(2);
    // finish() puts the progress into its target-shown state, in which hidden top cells bring
    // neither refills nor events.
    game.progress.finish();
    hide_top();
    steps(3);
    EXPECT_EQ(counter.rows, 0);
}

TEST(RowArrivalEmptyLine, ATopLineWithoutCellsAnnouncesARowEveryStepUntilTheLevelsRowsAreDone)
{
    BoardGame game;
    RowCounter counter;
    game.events()->add_listener(&counter);
    // The top line holds no cells at all, so it counts as used on every step. Six steps stop at
    // three events because three rows are needed.
    build(game, level_of({{0, 40}}));
    game.progress.set_rows_needed(3);
    for (int i = 0; i < 6; ++i)
        game.step(step_seconds);
    EXPECT_EQ(counter.rows, 3);
    game.events()->remove_listener(&counter);
}

TEST(LevelBuild, LinesAreCentredOnePixelApartAndOverlapOneRow)
{
    BoardGame game{{"cat"}, "abc"};
    // The third row makes an empty line: it adds no cells but still gets a strafer.
    auto level = level_of({{8, 30}, {8, 40}, {0, 50}});
    build(game, level);
    const lx::LineList& lines = game.grid->lines();
    ASSERT_EQ(lines.size(), 3u);
    ASSERT_EQ(lines[0]->cells().size(), 8u);
    for (std::size_t i = 0; i < 8; ++i) {
        // The 8 cells start at x 106 with a 61-pixel stride, so the row is 487 wide. The next line
        // sits at 50 + 59 = 109, overlapping the first by one pixel row of the 60-tall cells.
        EXPECT_EQ(lines[0]->cells()[i]->position(), Zesty::Point(106 + 61 * static_cast<int>(i), 50));
        EXPECT_EQ(lines[1]->cells()[i]->position().mY, 109);
        EXPECT_EQ(lines[0]->cells()[i]->size(), Zesty::Point(60, 60));
    }
    EXPECT_EQ(lines[0]->row_y(), 50);
    EXPECT_EQ(lines[1]->row_y(), 109);
    EXPECT_EQ(lines[0]->cells()[3]->letter(), 'a');
    // 8 + 8 + 0 cells, and the cell view draws the same 16.
    EXPECT_EQ(game.grid->cells().size(), 16u);
    EXPECT_EQ(game.grid->cell_view()->cells().size(), 16u);
    EXPECT_EQ(game.fall_pass.lines(), lines);

    const auto& controllers = game.controllers->controllers();
    // In order: the row-arrival controller, the top line's StrafeFirstLine, one
    // StrafeLineController for each remaining line including the empty one, and the word effect.
    ASSERT_EQ(controllers.size(), 5u);
    EXPECT_TRUE(dynamic_cast<lx::ArriveNewRowController*>(controllers[0].get()));
    EXPECT_TRUE(dynamic_cast<lx::StrafeFirstLine*>(controllers[1].get()));
    EXPECT_TRUE(dynamic_cast<lx::StrafeLineController*>(controllers[2].get()));
    EXPECT_TRUE(dynamic_cast<lx::StrafeLineController*>(controllers[3].get()));
    EXPECT_TRUE(dynamic_cast<lx::WordEffectController*>(controllers[4].get()));

    // A rebuild starts from nothing.
    build(game, level_of({{2, 0}}));
    EXPECT_EQ(game.grid->cells().size(), 2u);
    // One line leaves only the arrival, first-line and word controllers.
    EXPECT_EQ(game.controllers->controllers().size(), 3u);
    EXPECT_EQ(game.fall_pass.lines().size(), 1u);
}

// A line of three cells 60 wide standing on their slots at x = 100, 161, 222.
std::shared_ptr<lx::CellLine> line_of_three(int y = 200)
{
    auto line = std::make_shared<lx::CellLine>();
    for (int x : {100, 161, 222})
        line->add_cell(cell_at(x, y));
    return line;
}

// Reads each cell's integer x in line order.
std::vector<int> xs(const lx::CellLine& line)
{
    std::vector<int> result;
    for (const CellRef& cell : line.cells())
        result.push_back(cell->position().mX);
    return result;
}

TEST(StrafeLine, AWholeLineSwaysBetweenItsBoundsTurningAtEachEnd)
{
    auto line = line_of_three();
    lx::StrafeLineController strafe(line, 90, 300, 100);
    strafe.update(0.1f);
    EXPECT_EQ(xs(*line), (std::vector<int>{110, 171, 232}));
    EXPECT_EQ(line->direction(), lx::CellLine::moving_right);
    int turned_at = -1;
    // moving_left() changes at the turn, but the line's own direction only follows on the next
    // update, as the checks after the loop show.
    for (int i = 0; i < 20 && turned_at < 0; ++i) {
        strafe.update(0.1f);
        if (strafe.moving_left())
            turned_at = line->cells().back()->position().mX + 60;
    }
    // The last cell reached x 242, so its right edge at 302 went 2 past the bound of 300 before
    // the turn was seen.
    EXPECT_EQ(turned_at, 302); // the right edge passed the bound before the turn
    EXPECT_EQ(line->direction(), lx::CellLine::moving_right);
    strafe.update(0.1f);
    EXPECT_EQ(line->direction(), lx::CellLine::moving_left);
    // A turn at the right bound carries nothing into the first step left.
    EXPECT_EQ(xs(*line), (std::vector<int>{110, 171, 232}));
    for (int i = 0; i < 30 && strafe.moving_left(); ++i)
        strafe.update(0.1f);
    EXPECT_FALSE(strafe.moving_left());
    EXPECT_LE(line->cells().front()->position().mX, 90);
    // The cells kept their spacing throughout.
    const std::vector<int> at = xs(*line);
    EXPECT_EQ(at[1] - at[0], 61);
    EXPECT_EQ(at[2] - at[1], 61);
}

TEST(StrafeLine, ALineWithoutCellsOrSpeedFinishes)
{
    auto empty = std::make_shared<lx::CellLine>();
    // The line has no cells, so there is nothing to move and the first update finishes the
    // controller.
    lx::StrafeLineController no_cells(empty, 0, 100, 40);
    no_cells.update(0.1f);
    EXPECT_TRUE(no_cells.is_done());
    // A speed of zero likewise finishes on the first update.
    lx::StrafeLineController no_speed(line_of_three(), 0, 400, 0);
    no_speed.update(0.1f);
    EXPECT_TRUE(no_speed.is_done());
}

TEST(StrafeLine, AFallingCellIsNudgedAwayFromItsNeighbourUntilItLands)
{
    auto line = line_of_three();
    const CellRef falling = line->cells()[0];
    // Above its row at y 170, with its right edge at 172 overlapping the neighbour at 161.
    falling->set_position({112, 170});
    lx::StrafeLineController strafe(line, 0, 800, 100);
    strafe.update(0.01f);
    EXPECT_EQ(falling->exact_position().x, 110.0f); // pushed 2 left of its overlap
    strafe.update(0.01f);
    EXPECT_EQ(falling->exact_position().x, 108.0f);
    // Put on its row's y of 200, the cell counts as landed, and the next update no longer gives
    // the 2-pixel push that would reach 106.
    falling->set_exact_position({falling->exact_position().x, 200.0f});
    strafe.update(0.01f);
    EXPECT_NE(falling->exact_position().x, 106.0f);
}

TEST(StrafeLine, AGapOfAHiddenCellClosesFromOneSide)
{
    auto line = line_of_three();
    line->cells()[1]->hide();
    // Off its slot, the last cell follows the moving slots and keeps a pixel from the
    // hidden cell's slot.
    line->cells()[2]->set_position({200, 200});
    lx::StrafeLineController strafe(line, 0, 800, 100);
    strafe.update(0.1f);
    // After 0.1 seconds the slots have moved 10, putting the hidden cell's slot at 171. The last
    // cell goes to 171 + 60 + 1 = 232.
    EXPECT_EQ(line->cells()[2]->position().mX, 161 + 10 + 60 + 1);
}

TEST(StrafeFirstLine, AMissingEndSetsTheLineSwayingAndARefilledLineRests)
{
    auto line = line_of_three();
    // A speed of 100 with no bounds given. The line stays still while both end cells are visible
    // and starts moving once one end is hidden.
    lx::StrafeFirstLine strafe(line, 100);
    strafe.update(0.1f);
    EXPECT_EQ(line->direction(), lx::CellLine::still);
    EXPECT_EQ(xs(*line), (std::vector<int>{100, 161, 222}));

    line->cells()[2]->hide();
    strafe.update(0.1f);
    EXPECT_EQ(line->direction(), lx::CellLine::moving_right);
    // One 0.1-second update moves every cell 10 pixels right, hidden cell included.
    EXPECT_EQ(xs(*line), (std::vector<int>{110, 171, 232}));
    // The middle cell, the last visible one, travels past the last slot before the turn.
    int steps = 1;
    while (line->direction() == lx::CellLine::moving_right && steps < 30) {
        strafe.update(0.1f);
        ++steps;
    }
    EXPECT_EQ(line->direction(), lx::CellLine::moving_left);
    // The turn comes only after the middle cell, now the rightmost visible one, has gone past the
    // last slot's x.
    EXPECT_GT(line->cells()[1]->exact_position().x, line->slots()[2].x);

    // Back on the slots with every cell shown, the line rests.
    for (std::size_t i = 0; i < 3; ++i) {
        line->cells()[i]->set_exact_position(line->slots()[i]);
        line->cells()[i]->show();
    }
    strafe.update(0.1f);
    EXPECT_EQ(line->direction(), lx::CellLine::still);
    EXPECT_EQ(xs(*line), (std::vector<int>{100, 161, 222}));
}

// Builds one line of eight cells from "catbatca" with "cat" and "act" as words, and takes the word
// effect from the back of the manager's list, where the builder puts it.
class WordRow : public ::testing::Test {
protected:
    void SetUp() override
    {
        build(game, level_of({{8, 0}}));
        word = std::dynamic_pointer_cast<lx::WordEffectController>(game.controllers->controllers().back());
        ASSERT_TRUE(word);
    }
    // Hovers and then selects each board cell by index, in the given order.
    void select(std::initializer_list<int> cells)
    {
        for (int i : cells) {
            game.grid->set_hovered(game.grid->cells()[i]);
            game.grid->select_hovered();
        }
    }
    // What the game's submit does to the board: the board cells leave, the word empties.
    void submit()
    {
        for (const CellRef& cell : game.grid->selected_cells())
            cell->linked()->hide();
        game.grid->clear_word();
    }
    void steps(int n)
    {
        // Updates only the word controller, leaving the board's other controllers still.
        for (int i = 0; i < n; ++i)
            word->update(step_seconds);
    }
    bool drawn(const CellRef& cell) { return game.grid->cell_view()->contains(cell); }

    BoardServicesProbe probe;
    BoardGame game{{"cat", "act"}, "catbatca"};
    std::shared_ptr<lx::WordEffectController> word;
};

TEST_F(WordRow, WordCellsArriveAtTheEntryPointAndFlyToTheirPlacesCentredOnTheWordPoint)
{
    // The first update moves the selection into the word group. The cells enter at (700, 500)
    // spaced 60 apart and lose cell_active.
    select({0, 1, 2});
    word->update(step_seconds);
    const lx::CellList cells = game.grid->selected_cells();
    ASSERT_EQ(word->word_group().cells, cells);
    EXPECT_EQ(cells[0]->position(), Zesty::Point(700, 500));
    EXPECT_EQ(cells[1]->position(), Zesty::Point(760, 500));
    EXPECT_EQ(cells[2]->position(), Zesty::Point(820, 500));
    // Centred on x 400: three 60-wide cells span 180, so the row starts at 400 - 90 = 310, where
    // the cells end up after 200 steps.
    EXPECT_EQ(word->word_group().base_x, 400 - 90);
    for (const CellRef& cell : cells) {
        EXPECT_TRUE(drawn(cell));
        EXPECT_FALSE(cell->has_flags(lx::cell_active));
    }
    // Drawn after every board cell, so the word flies over the board.
    EXPECT_EQ(game.grid->cell_view()->cells().back(), cells[2]);
    steps(200);
    EXPECT_EQ(cells[0]->position().mX, 310);
    EXPECT_EQ(cells[1]->position().mX, 370);
    EXPECT_EQ(cells[2]->position().mX, 430);
    EXPECT_EQ(word->word_group().speed, 100);
}

TEST_F(WordRow, ASubmittedWordLeavesValidToTheLeftEdgeAndIsThenDropped)
{
    // Indices 3 to 5 spell "bat", which is not in the word list, yet once submitted the cells
    // still leave flagged valid.
    select({3, 4, 5}); // b a t: no word
    steps(2);
    const lx::CellList cells = game.grid->selected_cells();
    select({});
    submit();
    word->update(step_seconds);
    EXPECT_TRUE(word->word_group().cells.empty());
    ASSERT_EQ(word->leaving_group().cells, cells);
    for (std::size_t k = 0; k < cells.size(); ++k) {
        EXPECT_TRUE(cells[k]->has_flags(lx::cell_valid));
        EXPECT_FALSE(cells[k]->has_flags(lx::cell_invalid));
        EXPECT_EQ(cells[k]->letter(), "bat"[k]);
        EXPECT_TRUE(drawn(cells[k]));
    }
    // 300 steps are enough for the leaving cells to pass the left edge, after which they leave the
    // group and the cell view.
    steps(300);
    EXPECT_TRUE(word->leaving_group().cells.empty());
    for (const CellRef& cell : cells)
        EXPECT_FALSE(drawn(cell));
}

TEST_F(WordRow, ACancelledWordIsDroppedAtOnce)
{
    select({0, 1, 2});
    steps(2);
    const lx::CellList cells = game.grid->selected_cells();
    // Cancelling, unlike submitting, leaves the board cells alone and empties both the word and
    // leaving groups in the next update.
    game.grid->clear_word_marked();
    word->update(step_seconds);
    EXPECT_TRUE(word->word_group().cells.empty());
    EXPECT_TRUE(word->leaving_group().cells.empty());
    for (const CellRef& cell : cells)
        EXPECT_FALSE(drawn(cell));
}

// A cancelled one-cell word must not carry anything into the next selection, so the following
// three-cell submit still yields three leaving cells.
TEST_F(WordRow, AOneCellCancelLeavesNoFlagForTheNextSubmit)
{
    select({0});
    word->update(step_seconds);
    game.grid->clear_word_marked();
    word->update(step_seconds);
    EXPECT_TRUE(word->word_group().cells.empty());

    select({0, 1, 2});
    word->update(step_seconds);
    submit();
    word->update(step_seconds);
    EXPECT_EQ(word->leaving_group().cells.size(), 3u);
}

TEST_F(WordRow, ACancelFollowedByNewCellsInOneStepIsForgotten)
{
    select({0, 1});
    word->update(step_seconds);
    // The cancel and the new selection land in the same update, so the word group ends up holding
    // only the three new cells.
    game.grid->clear_word_marked();
    select({3, 4, 5});
    word->update(step_seconds);
    EXPECT_EQ(word->word_group().cells.size(), 3u);
    submit();
    word->update(step_seconds);
    EXPECT_EQ(word->leaving_group().cells.size(), 3u);
}

TEST_F(WordRow, ADeselectedCellLeavesTheRowAndTheOthersCloseUp)
{
    select({0, 1, 2});
    steps(200);
    const CellRef middle = game.grid->selected_cells()[1];
    game.grid->deselect(middle);
    word->update(step_seconds);
    EXPECT_FALSE(drawn(middle));
    EXPECT_EQ(word->word_group().cells.size(), 2u);
    // Two cells remain, so the row now starts 60 left of 400, and after 200 steps the second cell
    // sits at 400.
    EXPECT_EQ(word->word_group().base_x, 400 - 60);
    steps(200);
    EXPECT_EQ(game.grid->selected_cells()[1]->position().mX, 400);
}

} // namespace
