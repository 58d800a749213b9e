// The medals row: shrinking to the row's height, overlapping to end at the right edge,
// the hover areas of medals in flight and the medal tooltips that open the trophy room.
#include "GameControlsFixture.h"

#include "engine/graphics/Graphics.h"
#include "game/controls/MedalsControl.h"
#include "game/medals/Medal.h"
#include "tinbox/gui/BasicScreen.h"
#include "tinbox/gui/Event.h"
#include "tinbox/gui/ScreenSystem.h"

#include <gtest/gtest.h>

namespace {

using namespace controlstest;

// Default colour of a medal's picture; drawing tests pass their own colours so the medals can be
// told apart.
constexpr Pixel gold = 0xFFFFD166;

// "root/medals_control": 100 x 20 at (100, 550).
class MedalsRowTest : public ::testing::Test {
protected:
    // Builds a solid picture, keeps it in images and returns a Medal that only points at it, so
    // the picture must outlive every use of the medal.
    lx::Medal medal(const std::string& phrase, int width = 40, int height = 40, Pixel colour = gold)
    {
        images.push_back(picture(width, height, colour));
        return lx::Medal{images.back().get(), phrase};
    }

    ControlsSkin skin;
    // The harness is built on the skin's manager, so skin must be declared before it.
    controls_test::ScreenHarness harness{&skin.skin.manager};
    std::vector<std::unique_ptr<Zesty::MemoryImage>> images;
    // Declared after images, so the row is destroyed before the pictures its medals point at; it
    // sits under the harness root at the skin's path.
    lx::MedalsControl row{harness.root(), "root/medals_control"};
};

TEST_F(MedalsRowTest, MedalsShrinkToTheRowsHeightAndLineUpFromTheLeft)
{
    EXPECT_EQ(row.next_medal_position(), Zesty::Point(100, 550));
    row.add_medal(medal("First"));
    row.add_medal(medal("Tall", 30, 60));
    ASSERT_EQ(row.entries().size(), 2u);
    // Medals are scaled to the row's height of 20, keeping their proportions: 40 x 40 shows as 20
    // x 20 and 30 x 60 as 10 x 20, so the row is 30 wide.
    EXPECT_EQ(row.row_width(), 20 + 10);
    EXPECT_EQ(row.entries()[0].x, 0);
    EXPECT_EQ(row.entries()[1].x, 20);
    // Entry x and tooltip areas are in the control's own coordinates, sized as the shrunken medal.
    EXPECT_EQ(row.entries()[1].tooltip->position(), Zesty::Point(20, 0));
    EXPECT_EQ(row.entries()[1].tooltip->size(), Zesty::Point(10, 20));
    EXPECT_EQ(tooltip_text(row.entries()[0].tooltip->tooltip()), "First");
    EXPECT_EQ(row.entries()[1].phrase, "Tall");
    // The next position is in screen coordinates: the control's x of 100 plus the row width of 30.
    EXPECT_EQ(row.next_medal_position(), Zesty::Point(130, 550));
    EXPECT_EQ(row.size(), Zesty::Point(100, 20)) << "the height a medal shrinks to on its way";
}

// Medals 40 x 40 shown 20 x 20 in a row 100 wide.
struct OverlapCase {
    const char* name;
    int count;
    int step;       // distance between medals
    // Six medals at full width would need 120 pixels, so the step shrinks to 16 and the last one
    // starts at 80 and ends at 100.
    int last_right; // where the last medal ends
};

void PrintTo(const OverlapCase& c, std::ostream* out) { *out << c.name; }

class MedalsOverlap : public MedalsRowTest, public ::testing::WithParamInterface<OverlapCase> {};

TEST_P(MedalsOverlap, ARowWiderThanTheControlEndsAtItsRightEdge)
{
    const OverlapCase& c = GetParam();
    for (int i = 0; i < c.count; ++i)
        row.add_medal(medal("m" + std::to_string(i)));
    ASSERT_EQ(static_cast<int>(row.entries().size()), c.count);
    for (int i = 0; i < c.count; ++i) {
        EXPECT_EQ(row.entries()[static_cast<std::size_t>(i)].x, i * c.step) << "medal " << i;
        EXPECT_EQ(row.entries()[static_cast<std::size_t>(i)].tooltip->position().mX, i * c.step);
    }
    const auto& last = row.entries().back();
    EXPECT_EQ(last.x + 20, c.last_right);
    // A step below the shown width of 20 means neighbouring medals overlap.
    const bool overlapping = c.step < 20;
    // With overlap the next medal lands on the last one; without, right of it.
    EXPECT_EQ(row.next_medal_position(), Zesty::Point(100 + last.x + (overlapping ? 0 : 20), 550));
}

INSTANTIATE_TEST_SUITE_P(Controls, MedalsOverlap,
    ::testing::Values(OverlapCase{"one", 1, 20, 20}, OverlapCase{"five_fill_it", 5, 20, 100},
                      OverlapCase{"six", 6, 16, 100}, OverlapCase{"eleven", 11, 8, 100},
                      // 40 / 6 rounds to 7 pixels of overlap: the rounding leaves the
                      // row two pixels short.
                      OverlapCase{"seven_rounded", 7, 13, 98}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(MedalsRowTest, DrawsEachMedalShrunkAtItsPlace)
{
    // The target is the control's size, so the pixels show the row drawn from the control's origin
    // and not at (100, 550).
    row.add_medal(medal("a", 40, 40, 0xFF112233));
    row.add_medal(medal("b", 40, 40, 0xFF445566));
    Zesty::MemoryImage target;
    target.Create(100, 20);
    Zesty::Graphics graphics(&target);
    row.draw(&graphics);
    EXPECT_EQ(pixel(target, 0, 0), 0xFF112233u);
    EXPECT_EQ(pixel(target, 19, 19), 0xFF112233u);
    EXPECT_EQ(pixel(target, 20, 0), 0xFF445566u);
    EXPECT_EQ(pixel(target, 39, 19), 0xFF445566u);
    EXPECT_EQ(pixel(target, 40, 10), 0u);
}

TEST_F(MedalsRowTest, AMedalWithoutAPictureIsNotShown)
{
    // A medal without a picture adds no entry and leaves the next position where it was.
    row.add_medal(lx::Medal{nullptr, "Unseen"});
    EXPECT_TRUE(row.entries().empty());
    EXPECT_EQ(row.next_medal_position(), Zesty::Point(100, 550));
}

TEST_F(MedalsRowTest, AMedalInFlightHasAHoverAreaOfItsOwn)
{
    const lx::Medal flying = medal("On its way");
    // The hover area is made under the harness root at the given screen position and size,
    // carrying the medal's phrase as its tooltip.
    row.show_flying_medal_tooltip(flying, {300, 200}, {64, 64});
    const quarn::tinbox::Control* area = row.hover_area();
    ASSERT_NE(area, nullptr);
    EXPECT_EQ(area->parent(), harness.root());
    EXPECT_EQ(area->position(), Zesty::Point(300, 200));
    EXPECT_EQ(area->size(), Zesty::Point(64, 64));
    EXPECT_EQ(tooltip_text(const_cast<quarn::tinbox::Control*>(area)->tooltip()), "On its way");
    // The screen shows it while the cursor rests there.
    harness.move(320, 220);
    // The screen system opens the tooltip of whatever lies under the hover point; (320, 220) falls
    // inside the 64 x 64 area at (300, 200).
    harness.system.dispatch_message(quarn::tinbox::screen_msg::MouseHover, 0, controls_test::point_param(320, 220));
    EXPECT_EQ(tooltip_text(harness.system.current_tooltip()), "On its way");

    // A second flying medal moves the one hover area to its place instead of adding another.
    row.show_flying_medal_tooltip(medal("Next"), {10, 10}, {32, 32});
    ASSERT_NE(row.hover_area(), nullptr);
    EXPECT_EQ(row.hover_area()->position(), Zesty::Point(10, 10));
    row.remove_flying_medal_tooltip();
    EXPECT_EQ(row.hover_area(), nullptr);
    // The tooltip shown through the screen system is closed before the fixture goes away.
    harness.system.hide_tooltip();
}

TEST_F(MedalsRowTest, ClearEmptiesTheRowAndDropsTheHoverArea)
{
    row.add_medal(medal("a"));
    row.add_medal(medal("b"));
    row.show_flying_medal_tooltip(medal("c"), {0, 0}, {10, 10});
    // clear() also removes the hover area, and the next medal starts again at x 0.
    row.clear();
    EXPECT_TRUE(row.entries().empty());
    EXPECT_EQ(row.row_width(), 0);
    EXPECT_EQ(row.hover_area(), nullptr);
    EXPECT_EQ(row.next_medal_position(), Zesty::Point(100, 550));
    row.add_medal(medal("again"));
    EXPECT_EQ(row.entries()[0].x, 0);
}

// The trophy room the medals open, counted.
class CountedRoom : public quarn::tinbox::BasicScreen {
public:
    CountedRoom(quarn::tinbox::ScreenSystem& system, int& alive) : BasicScreen(system, ""), alive_(alive) { ++alive_; }
    ~CountedRoom() override { --alive_; }

private:
    // Refers to the fixture's counter, so a room must be gone before the fixture is.
    int& alive_;
};

class MedalTooltipTest : public MedalsRowTest {
protected:
    MedalTooltipTest()
    {
        // MedalTooltip keeps its screen system and factory statically; they are set here and reset
        // in the destructor so no other test sees them.
        lx::MedalTooltip::set_screen_system(&harness.system);
        // The factory counts rooms made and hands each one the live counter; the lambda captures
        // this, so it must be cleared before the fixture ends.
        lx::MedalTooltip::set_trophy_room_factory([this] {
            ++made;
            return std::make_unique<CountedRoom>(harness.system, alive);
        });
        // The two medals cover screen columns 100 to 119 and 120 to 139, rows 550 to 569.
        row.add_medal(medal("First"));
        row.add_medal(medal("Second"));
    }
    ~MedalTooltipTest() override
    {
        // Clearing the row before update() lets the room go while the screen system and factory
        // are still set.
        row.clear();
        harness.system.update();
        lx::MedalTooltip::set_trophy_room_factory({});
        lx::MedalTooltip::set_screen_system(nullptr);
    }

    int made = 0;
    int alive = 0;
};

TEST_F(MedalTooltipTest, TheHandShowsOverAMedal)
{
    harness.move(105, 555);
    EXPECT_TRUE(row.entries()[0].tooltip->is_hovered());
    // Over a medal the application's cursor kind is 1; it goes back to 0 once no medal is hovered.
    EXPECT_EQ(skin.skin.app.GetCursorKind(), 1);
    harness.move(125, 555);
    EXPECT_FALSE(row.entries()[0].tooltip->is_hovered());
    EXPECT_TRUE(row.entries()[1].tooltip->is_hovered());
    harness.move(300, 300);
    EXPECT_FALSE(row.entries()[1].tooltip->is_hovered());
    EXPECT_EQ(skin.skin.app.GetCursorKind(), 0);
}

TEST_F(MedalTooltipTest, AClickOpensTheTrophyRoomOnceWhileItIsOnTop)
{
    harness.click_at(105, 555);
    // The room is counted only after update(), so each click here is followed by one.
    harness.system.update();
    EXPECT_EQ(made, 1);
    ASSERT_NE(lx::MedalTooltip::trophy_room(), nullptr);
    EXPECT_EQ(harness.system.top_screen(), lx::MedalTooltip::trophy_room());
    // The room is on top: the medals beneath get nothing, and a release sent anyway
    // makes no second room.
    quarn::tinbox::SelectReleaseEvent release(harness.system.input());
    EXPECT_TRUE(row.entries()[0].tooltip->handle_event(release).handled());
    EXPECT_EQ(made, 1);

    harness.system.pop_screen();
    harness.system.update();
    harness.click_at(125, 555);
    harness.system.update();
    EXPECT_EQ(made, 2);
    // Two rooms were made but only one is alive, so opening the second destroyed the first.
    EXPECT_EQ(alive, 1) << "the new room replaced the old";
    EXPECT_EQ(harness.system.top_screen(), lx::MedalTooltip::trophy_room());
    harness.system.pop_screen();
    harness.system.update();
}

TEST_F(MedalTooltipTest, AClickBesideTheMedalsOrAlreadyTakenOpensNothing)
{
    // (300, 555) is right of the medals at 139, so the click opens nothing.
    harness.click_at(300, 555);
    quarn::tinbox::SelectReleaseEvent taken(harness.system.input());
    harness.move(105, 555);
    // A release that already has a handler is left unhandled by the medal.
    taken.set_handler(harness.root());
    EXPECT_FALSE(row.entries()[0].tooltip->handle_event(taken).handled());
    harness.system.update();
    EXPECT_EQ(made, 0);
}

TEST_F(MedalTooltipTest, TheRoomGoesWithTheMedals)
{
    harness.click_at(105, 555);
    harness.system.update();
    ASSERT_EQ(alive, 1);
    harness.system.pop_screen();
    harness.system.update();
    // Clearing the medals destroys the room even after it was popped, and trophy_room() then
    // returns null.
    row.clear();
    EXPECT_EQ(alive, 0);
    EXPECT_EQ(lx::MedalTooltip::trophy_room(), nullptr);
}

} // namespace
