// The tooltips over the bonuses: one per bonus, kept on its cell, shown under the cursor.
#include "GameControlsFixture.h"

#include "game/board/BonusManager.h"
#include "game/controls/BonusTooltipsControl.h"
#include "game/effects/BonusTooltipControl.h"

#include <gtest/gtest.h>

namespace {

using namespace controlstest;

// A bonus whose tooltip, 30 x 30, says its name; its icon sits (2, 3) into its cell.
class NamedBonus : public lx::Bonus {
public:
    explicit NamedBonus(std::string name) : Bonus("bomb"), name_(std::move(name)) {}
    void save(quarn::io::OStream&) const override {}
    void load(quarn::io::IStream&) override {}
    void apply() override {}
    quarn::tinbox::AnimationSpot* icon() override { return nullptr; }
    void update(float) override {}
    // The cell given here is what cell() hands back, so the tooltips control finds each bonus's
    // cell through the bonus itself.
    void attach(const lx::CellRef& cell) override { cell_ = cell; }
    void detach() override { cell_.reset(); }
    std::shared_ptr<lx::Bonus> clone() override { return std::make_shared<NamedBonus>(name_); }
    // Each call builds a new 30 x 30 tooltip whose text is the bonus's name, so a bonus on a cell
    // at (100, 100) with the icon offset below covers (102, 103) to (131, 132).
    std::shared_ptr<quarn::tinbox::Control> tooltip() override
    {
        auto text = quarn::tinbox::TextTooltip::create("root/tooltip");
        text->set_text(name_);
        auto control = std::make_shared<lx::BonusTooltipControl>(text);
        control->set_size({30, 30});
        return control;
    }
    lx::CellRef cell() override { return cell_; }
    Zesty::Point icon_offset() override { return {2, 3}; }

private:
    std::string name_;
    lx::CellRef cell_;
};

lx::CellRef cell_at(int x, int y)
{
    auto cell = std::make_shared<lx::Cell>();
    cell->set_position({x, y});
    return cell;
}

// "root/game/bonus_tooltip" lies at (50, 40).
class BonusTooltipsTest : public ::testing::Test {
protected:
    // The tooltip control's static screen system is set before any test runs and cleared in the
    // destructor, so it never points at a harness that has gone with its fixture.
    BonusTooltipsTest() { lx::BonusTooltipControl::set_screen_system(&harness.system); }
    ~BonusTooltipsTest() override
    {
        // The cursor goes to (790, 590), away from every cell these tests use, before the tooltip
        // is hidden, so no tooltip stays shown into the next test.
        harness.move(790, 590);
        harness.system.hide_tooltip();
        lx::BonusTooltipControl::set_screen_system(nullptr);
    }
    std::shared_ptr<NamedBonus> place(const std::string& name, const lx::CellRef& cell)
    {
        auto bonus = std::make_shared<NamedBonus>(name);
        bonuses.attach(cell, bonus);
        return bonus;
    }
    // Gives "(not a text tooltip)" when nothing is shown, since the cast in tooltip_text fails on
    // an empty pointer.
    std::string shown() { return tooltip_text(harness.system.current_tooltip()); }

    // The skin is declared before the harness because the harness takes a pointer to the skin's
    // manager, and members are built in declaration order.
    ControlsSkin skin;
    controls_test::ScreenHarness harness{&skin.skin.manager};
    lx::BonusManager bonuses;
};

TEST_F(BonusTooltipsTest, MovingFromOneBonusCellOntoAnotherShowsTheSecond)
{
    place("Bomb", cell_at(100, 100));
    place("Freeze", cell_at(130, 100));
    // The bonuses are placed before the control is built, so it has to make tooltips for the
    // bonuses already on the board.
    lx::BonusTooltipsControl control(bonuses, harness.root(), "root/game/bonus_tooltip");
    ASSERT_EQ(control.tooltips().size(), 2u);
    // One tick puts each tooltip on its cell before the cursor moves.
    control.on_tick(0.03f);

    // (110, 110) falls in Bomb's area from (102, 103); (140, 110) falls in Freeze's area, which
    // starts at (132, 103).
    harness.move(110, 110);
    EXPECT_EQ(shown(), "Bomb");
    EXPECT_TRUE(lx::BonusTooltipControl::is_tooltip_shown());
    harness.move(140, 110);
    EXPECT_EQ(shown(), "Freeze");
    harness.move(400, 400);
    EXPECT_EQ(harness.system.current_tooltip(), nullptr);
    EXPECT_FALSE(lx::BonusTooltipControl::is_tooltip_shown());
}

TEST_F(BonusTooltipsTest, EachTickKeepsTheTooltipsOnTheirCellsIcons)
{
    const lx::CellRef cell = cell_at(100, 100);
    const auto bonus = place("Bomb", cell);
    lx::BonusTooltipsControl control(bonuses, harness.root(), "root/game/bonus_tooltip");
    control.on_tick(0.03f);
    // at() throws if there is no tooltip for this bonus; the map is keyed by the bonus's raw
    // address.
    const auto& tooltip = control.tooltips().at(bonus.get());
    EXPECT_EQ(tooltip->parent(), &control);
    // The position is relative to the control at (50, 40): 100 + 2 - 50 = 52 and 100 + 3 - 40 =
    // 63.
    EXPECT_EQ(tooltip->position(), Zesty::Point(100 + 2 - 50, 100 + 3 - 40));
    EXPECT_EQ(tooltip->absolute_position(), Zesty::Point(102, 103));
    // Only the cell moves; the next tick has to carry the tooltip to (202, 163).
    cell->set_position({200, 160});
    control.on_tick(0.03f);
    EXPECT_EQ(tooltip->absolute_position(), Zesty::Point(202, 163));
    harness.move(210, 170);
    EXPECT_EQ(shown(), "Bomb");
}

TEST_F(BonusTooltipsTest, BonusesComeAndGoWithTheirEvents)
{
    // The manager is empty here, so the tooltips come only from the events below.
    lx::BonusTooltipsControl control(bonuses, harness.root(), "root/game/bonus_tooltip");
    EXPECT_TRUE(control.tooltips().empty());
    const lx::CellRef first_cell = cell_at(100, 100), second_cell = cell_at(200, 100);
    const auto first = place("Bomb", first_cell);
    control.on_bonus_appeared(first.get());
    const auto second = place("Jewel", second_cell);
    control.on_bonus_appeared(second.get());
    EXPECT_EQ(control.tooltips().size(), 2u);

    control.on_bonus_used(first.get());
    EXPECT_EQ(control.tooltips().count(first.get()), 0u);
    // The second bonus is detached from its cell before its removal event, while the first stays
    // attached in the manager.
    bonuses.detach(second_cell);
    control.on_bonus_removed(second.get());
    EXPECT_TRUE(control.tooltips().empty());
    control.on_tick(0.03f);
    harness.move(110, 110);
    // The first bonus is still on its cell in the manager, yet the tick must not bring its tooltip
    // back.
    EXPECT_EQ(harness.system.current_tooltip(), nullptr) << "a used bonus shows nothing";
}

TEST_F(BonusTooltipsTest, ABonusReplacedOnItsCellLeavesAtTheNextTick)
{
    const lx::CellRef cell = cell_at(100, 100);
    auto old = place("Bomb", cell);
    lx::BonusTooltipsControl control(bonuses, harness.root(), "root/game/bonus_tooltip");
    // The address is only compared, never dereferenced.
    const lx::Bonus* old_address = old.get();
    // The manager replaces the bonus without an event for the old one, which may go.
    const auto replacement = place("Freeze", cell);
    // The old bonus may be freed here, and the allocator can then give its address to the
    // replacement, which is why the check below is conditional.
    old.reset();
    control.on_bonus_appeared(replacement.get());
    control.on_tick(0.03f);
    EXPECT_EQ(control.tooltips().size(), 1u);
    EXPECT_EQ(control.tooltips().count(replacement.get()), 1u);
    if (old_address != replacement.get()) {
        EXPECT_EQ(control.tooltips().count(old_address), 0u);
    }
    harness.move(110, 110);
    EXPECT_EQ(shown(), "Freeze");
}

TEST_F(BonusTooltipsTest, OtherEventsChangeNothing)
{
    place("Bomb", cell_at(100, 100));
    lx::BonusTooltipsControl control(bonuses, harness.root(), "root/game/bonus_tooltip");
    control.on_tick(0.03f);
    const Zesty::Point before = control.tooltips().begin()->second->position();
    control.on_level_start();
    control.on_new_row();
    control.on_points(10, true);
    control.on_letters_removed("abc");
    EXPECT_EQ(control.tooltips().size(), 1u);
    EXPECT_EQ(control.tooltips().begin()->second->position(), before);
}

} // namespace
