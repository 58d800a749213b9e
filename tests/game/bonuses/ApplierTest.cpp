// The chain of one submit: which cells leave the board, which bonuses fire and in what
// order, and what each kind takes.
#include "BonusFixture.h"

#include "game/core/GameStat.h"
#include "tinbox/gui/AnimationSpot.h"

#include <gtest/gtest.h>

#include <ostream>

namespace {

using namespace bonustest;
using Log = std::vector<std::string>;

// One BonusGame per test. link() and applier() are handed to bonus constructors, and the bonuses
// that take further cells do so through the applier.
class Applier : public ::testing::Test {
protected:
    BonusSkin skin;
    BonusGame game;
    lx::GameLink link() { return game.link(); }
    lx::ApplierLink applier() { return game.applier; }
};

TEST_F(Applier, AWordWithoutBonusesRemovesItsCellsInOrderAndRaisesNothing)
{
    game.build({"abcd", "efgh"});
    // submit returns the indices of the removed cells in removal order: word order is kept, not
    // sorted.
    EXPECT_EQ(game.submit({5, 1, 2}), (std::vector<int>{5, 1, 2}));
    EXPECT_TRUE(game.log.empty());
    // After a word with no bonuses, the applier keeps no pending or processed cells.
    EXPECT_TRUE(game.applier->pending().empty());
    EXPECT_TRUE(game.applier->processed().empty());
}

TEST_F(Applier, ABombChainsIntoTheBonusOfACellItTakesEachFiredRemovedUsedThenApplied)
{
    // Cells: 0 a, 1 b, 2 c, 3 a / 4 x, 5 a, 6 y, 7 z.
    game.build({"abca", "xayz"});
    game.put(0, std::make_shared<lx::BombBonus>(link(), applier()));
    game.put(5, std::make_shared<lx::X2Bonus>(game.calculator));
    game.put(7, std::make_shared<lx::FreezeTimeBonus>(link()));
    game.log.clear();

    // The word is b a c with a bomb on the a. The bomb takes the other visible a's, 3 and 5,
    // appended after the word's cells. The x2 on 5 fires because its cell was taken; the freeze on
    // 7, a z, does not.
    EXPECT_EQ(game.submit({1, 0, 2}), (std::vector<int>{1, 0, 2, 3, 5}));
    // Each bonus logs its removal, its use and its sound, and finishes before the next bonus
    // starts.
    EXPECT_EQ(game.log, (Log{"removed bomb@0", "used bomb@0", "sound root/sounds/bomb", "removed x2@5", "used x2@5",
                             "sound root/sounds/x2"}));
    // A single x2 doubles the multiplier from 1 to 2.
    EXPECT_FLOAT_EQ(game.calculator->multiplier(), 2.0f);
    // The freeze was not reached and stays on its cell.
    EXPECT_TRUE(game.bonuses->bonus_at(game.cell(7)));
    EXPECT_EQ(game.bonuses->size(), 1u);
}

TEST_F(Applier, ACellTakenByTheWordAndByTwoEffectsIsHandledOnceAndItsBonusFiresOnce)
{
    // A bomb on an a and a lightning ball on the same line: both take cell 3, the
    // lightning ball takes the bomb's line, the bomb takes the other a on line two.
    game.build({"abxa", "cadc"});
    game.put(0, std::make_shared<lx::BombBonus>(link(), applier()));
    game.put(3, std::make_shared<lx::LightningBallBonus>(link(), applier()));
    game.put(5, std::make_shared<lx::BombBonus>(link(), applier()));
    game.log.clear();

    // The lightning ball on 3 fires first, as the first word cell, and takes 1 and 2 of its line.
    // The bomb on 0 takes 5, since 3 is already gone. The bomb on 5 then finds every a taken, so
    // each index appears once.
    EXPECT_EQ(game.submit({3, 0}), (std::vector<int>{3, 0, 1, 2, 5}));
    EXPECT_EQ(game.log, (Log{"removed lightning_bolt@3", "used lightning_bolt@3", "sound root/sounds/lightning",
                             "removed bomb@0", "used bomb@0", "sound root/sounds/bomb", "removed bomb@5",
                             "used bomb@5", "sound root/sounds/bomb"}));
    EXPECT_EQ(game.bonuses->size(), 0u);
    // The applier starts the next submit afresh.
    EXPECT_EQ(game.submit({6}), (std::vector<int>{6}));
}

TEST_F(Applier, AddingAPendingCellAgainKeepsOneEntryInItsFirstPlace)
{
    game.build({"abc"});
    game.applier->add_cell(game.cell(2));
    game.applier->add_cell(game.cell(0));
    game.applier->add_cell(game.cell(2));
    // The second add of cell 2 neither moves it nor repeats it.
    EXPECT_EQ(game.applier->pending(), (lx::CellList{game.cell(2), game.cell(0)}));
}

// What one bonus takes on this board (cells 0..11, 60 x 60, 61 apart):
//   line 1:  a b c d      (0 1 2 3)
//   line 2:  e a g h      (4 5 6 7)
//   line 3:  i j a l      (8 9 10 11), cell 11 hidden
struct TakeCase {
    // Test name, also used for printing and for the generated test name.
    const char* name;
    // Passed to make(); any name it does not recognise becomes a jewel.
    std::string kind;
    // Index of the cell that gets the bonus and that forms the one-letter word.
    std::size_t at;
    // Expected removed indices, in removal order.
    std::vector<int> removed;
};

// gtest prints a parameter through PrintTo, so failures show just the case name.
void PrintTo(const TakeCase& c, std::ostream* os) { *os << c.name; }

class TakenCells : public Applier, public ::testing::WithParamInterface<TakeCase> {
protected:
    // Kinds that fire further removals get the applier, freeze and x2 do not, and any other kind
    // falls through to a jewel with the skin path "root/bonuses/" + kind.
    lx::BonusRef make(const std::string& kind)
    {
        if (kind == "bomb")
            return std::make_shared<lx::BombBonus>(link(), applier());
        if (kind == "lightning_ball")
            return std::make_shared<lx::LightningBallBonus>(link(), applier());
        if (kind == "new_row")
            return std::make_shared<lx::NewRowArriveBonus>(link(), applier());
        if (kind == "sota")
            return std::make_shared<lx::SotaBonus>(link(), applier());
        if (kind == "freeze")
            return std::make_shared<lx::FreezeTimeBonus>(link());
        if (kind == "x2")
            return std::make_shared<lx::X2Bonus>(game.calculator);
        return std::make_shared<lx::JewelBonus>(link(), "root/bonuses/" + kind);
    }
};

TEST_P(TakenCells, TheBonusTakesItsCellsAndNoHiddenOne)
{
    const TakeCase& c = GetParam();
    game.build({"abcd", "eagh", "ijal"});
    // Cell 11 is hidden in every case, so no bonus may take it.
    game.cell(11)->hide();
    game.put(c.at, make(c.kind));
    EXPECT_EQ(game.submit({c.at}), c.removed);
}

// Test names come from the case names, which hold only letters and underscores, as gtest requires.
INSTANTIATE_TEST_SUITE_P(
    Kinds, TakenCells,
    ::testing::Values(TakeCase{"bomb_takes_every_visible_a", "bomb", 5, {5, 0, 10}},
                      TakeCase{"bomb_on_a_lone_letter_takes_nothing_more", "bomb", 6, {6}},
                      TakeCase{"lightning_ball_takes_its_line", "lightning_ball", 6, {6, 4, 5, 7}},
                      TakeCase{"lightning_ball_skips_hidden_cells", "lightning_ball", 9, {9, 8, 10}},
                      TakeCase{"new_row_takes_the_first_line_from_below", "new_row", 9, {9, 0, 1, 2, 3}},
                      TakeCase{"sota_takes_orthogonal_neighbours", "sota", 5, {5, 1, 4, 6, 9}},
                      TakeCase{"sota_in_a_corner", "sota", 0, {0, 1, 4}},
                      TakeCase{"freeze_takes_only_its_cell", "freeze", 5, {5}},
                      TakeCase{"x2_takes_only_its_cell", "x2", 5, {5}},
                      TakeCase{"jewel_takes_only_its_cell", "jewel_1", 5, {5}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Applier, TwoX2InOneSubmitMultiplyByFourAndTheResetGivesOne)
{
    game.build({"abcd"});
    game.put(0, std::make_shared<lx::X2Bonus>(game.calculator));
    game.put(1, std::make_shared<lx::X2Bonus>(game.calculator));
    game.submit({0, 1, 2});
    // Two x2 bonuses give 2 × 2 = 4.
    EXPECT_FLOAT_EQ(game.calculator->multiplier(), 4.0f);
    game.calculator->reset_multiplier();
    EXPECT_FLOAT_EQ(game.calculator->multiplier(), 1.0f);
}

TEST_F(Applier, AFreezeAddsTheGamesFreezeSecondsEachTime)
{
    game.build({"abcd"});
    game.put(0, std::make_shared<lx::FreezeTimeBonus>(link()));
    game.submit({0});
    game.freeze_setting()->set_seconds(4.0f);
    game.put(1, std::make_shared<lx::FreezeTimeBonus>(link()));
    game.submit({1});
    // The first freeze takes 10.5 seconds from the fixture's setting, the second takes 4 after
    // set_seconds; frozen sums them, 10.5 + 4 = 14.5.
    EXPECT_EQ(game.clock.freezes, (std::vector<float>{10.5f, 4.0f}));
    EXPECT_FLOAT_EQ(game.clock.frozen, 14.5f);
}

TEST_F(Applier, ALightningBallFlashesOnceAcrossItsLineFromTheLevelsLeftEdge)
{
    game.build({"abcd", "efgh"});
    game.put(5, std::make_shared<lx::LightningBallBonus>(link(), applier()));
    game.submit({5});
    ASSERT_EQ(game.grid->effects().size(), 1u);
    const auto& flash = game.grid->effects().front();
    // The level's x 100 and the second line's row 111, moved by the offset -7;-8.
    EXPECT_EQ(flash->position(), Zesty::Point(93, 103));
    EXPECT_TRUE(flash->is_playing());
    EXPECT_EQ(flash->frame_size(), Zesty::Point(40, 10));
}

TEST_F(Applier, ALightningBallOnACellOfNoLineTakesNothingAndShowsNoFlash)
{
    game.build({"abcd"});
    auto stray = std::make_shared<lx::Cell>(game.skin);
    // The stray cell is added to the board but belongs to no line.
    game.grid->add_cell(stray);
    auto ball = std::make_shared<lx::LightningBallBonus>(link(), applier());
    game.bonuses->attach(stray, ball);
    game.applier->add_cell(stray);
    game.applier->apply_all();
    lx::CellList removed;
    game.applier->take_removed(removed);
    // Only the stray cell itself is removed.
    EXPECT_EQ(removed, lx::CellList{stray});
    EXPECT_TRUE(game.grid->effects().empty());
}

// Square cells of a side, their centres a step apart: the radius (2s * 2/3, rounded)
// reaches the four neighbours in line and none on the diagonal.
struct SotaCase {
    // Width and height of each square cell.
    int side;
    // Distance between neighbouring cell centres.
    int step;
};

void PrintTo(const SotaCase& c, std::ostream* os) { *os << "side " << c.side << " step " << c.step; }

class SotaReach : public Applier, public ::testing::WithParamInterface<SotaCase> {};

TEST_P(SotaReach, OrthogonalNeighboursAreTakenAndDiagonalOnesNot)
{
    const SotaCase& c = GetParam();
    // For side 60 the radius is int(80 + 0.5) = 80. Neighbours at 60 or 61 are within it, while a
    // diagonal at 61 × 1.414 ≈ 86 is not. For side 3 and step 4 the radius is int(4.5) = 4, equal
    // to the step, and the neighbours are still taken.
    EXPECT_EQ(lx::SotaBonus::radius({c.side, c.side}), static_cast<int>(4.0f * c.side / 3.0f + 0.5f));
    game.build({"abc", "def", "ghi"}, c.side, c.step);
    game.put(4, std::make_shared<lx::SotaBonus>(link(), applier()));
    // The centre cell 4 takes 1, 3, 5 and 7, in that order, after itself.
    EXPECT_EQ(game.submit({4}), (std::vector<int>{4, 1, 3, 5, 7}));
}

INSTANTIATE_TEST_SUITE_P(Sizes, SotaReach,
                         ::testing::Values(SotaCase{60, 60}, SotaCase{60, 61}, SotaCase{68, 69}, SotaCase{50, 50},
                                           SotaCase{3, 4}),
                         [](const auto& info) {
                             // Built from digits, letters and underscores only, as gtest needs for
                             // test names.
                             return "side" + std::to_string(info.param.side) + "_step" +
                                    std::to_string(info.param.step);
                         });

TEST(SotaRadius, IsTwoThirdsOfWidthPlusHeightRounded)
{
    // 68 + 68 = 136, two thirds is 90.67, which rounds to 91. 60 + 30 = 90 gives 60. 1 + 0 gives
    // 0.67, which rounds to 1. 0 gives 0.
    EXPECT_EQ(lx::SotaBonus::radius({68, 68}), 91);
    EXPECT_EQ(lx::SotaBonus::radius({60, 30}), 60);
    EXPECT_EQ(lx::SotaBonus::radius({1, 0}), 1);
    EXPECT_EQ(lx::SotaBonus::radius({0, 0}), 0);
}

} // namespace
