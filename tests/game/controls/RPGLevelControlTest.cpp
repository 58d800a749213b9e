// The task rows: what each row draws and the callback as the cursor enters and leaves
// the rows.
#include "GameControlsFixture.h"

#include "engine/graphics/Graphics.h"
#include "game/controls/RPGLevelControl.h"
#include "game/tasks/RPGLevel.h"
#include "tinbox/gui/Event.h"

#include <gtest/gtest.h>

namespace {

using namespace controlstest;

// Icon colour, told apart from frames, progress pictures and the empty target.
constexpr Pixel icon_colour = 0xFFE84A5F;
constexpr int icon_size = 8;

// A minimal task with a solid icon whose width can be set, so shrinking can be tested; it reports
// no letters.
class IconTask : public lx::RPGTask {
public:
    explicit IconTask(int width = icon_size) : image_(picture(width, icon_size, icon_colour)) {}
    Zesty::Image* icon() override { return image_.get(); }
    int letter_count(char) const override { return 0; }
    std::string description() override { return "task"; }
    std::shared_ptr<lx::RPGTask> clone() const override { return std::make_shared<IconTask>(); }

private:
    // Owned by the task; icon() hands out only a raw pointer to it.
    std::unique_ptr<Zesty::MemoryImage> image_;
};

// "root/game/rpg_levels": 200 x 90 at (500, 100), rows 30 apart and 4 to the right, the
// first 10 from the left.
class RPGLevelControlTest : public ::testing::Test {
protected:
    RPGLevelControlTest()
    {
        // Tasks with counts 4, 1 and 3 fill rows 0 to 2 in that order.
        for (int count : {4, 1, 3}) {
            tasks.push_back(std::make_shared<IconTask>());
            level->add_task({tasks.back(), 10, count});
        }
        control.set_level(level);
        // Records each task the cursor enters and a null pointer when it leaves the rows.
        control.set_task_callback([this](lx::RPGTask* task) { calls.push_back(task); });
    }

    ControlsSkin skin;
    controls_test::ScreenHarness harness{&skin.skin.manager};
    std::vector<std::shared_ptr<IconTask>> tasks;
    // The level is shared with the control through set_level(), so tests can change its tasks in
    // place.
    std::shared_ptr<lx::RPGLevel> level = std::make_shared<lx::RPGLevel>();
    lx::RPGLevelControl control{harness.root(), "root/game/rpg_levels"};
    std::vector<lx::RPGTask*> calls;
};

TEST_F(RPGLevelControlTest, CallsBackOncePerRowEnteredAndWithNullOnLeaving)
{
    // Row 0 spans x 510 to 700 and y 100 to 130; the second move stays in it, so only one call is
    // made.
    harness.move(520, 110);
    harness.move(530, 125);
    EXPECT_EQ(calls, (std::vector<lx::RPGTask*>{tasks[0].get()}));
    harness.move(520, 140);
    EXPECT_EQ(control.hovered_task(), tasks[1].get());
    // Row 1 starts 4 pixels further right: left of it is no row.
    harness.move(512, 145);
    harness.move(600, 210);
    // (600, 210) is below the rows and repeats no null. Row 2 runs to x 700 exclusive, so (699,
    // 189) enters it and (700, 175) leaves.
    harness.move(699, 189);
    harness.move(700, 175);
    EXPECT_EQ(calls, (std::vector<lx::RPGTask*>{tasks[0].get(), tasks[1].get(), nullptr, tasks[2].get(), nullptr}));
    EXPECT_EQ(control.hovered_task(), nullptr);

    ASSERT_EQ(control.hit_rows().size(), 3u);
    const auto& row = control.hit_rows()[2];
    // Row 2 sits at 500 + 10 + 2 x 4 = 518 and 100 + 2 x 30 = 160, runs to the control's right
    // edge at 700 and is 30 high.
    EXPECT_EQ((std::vector<int>{row.left, row.top, row.right, row.bottom}), (std::vector<int>{518, 160, 700, 190}));
}

TEST_F(RPGLevelControlTest, NothingHappensWhileThePlayerIsInTheTutorial)
{
    mascottest::FakeProfile profile;
    profile.tutorial = true;
    // While the profile's tutorial flag is set, moves neither call back nor set a hovered task;
    // clearing the flag takes effect at the next move.
    mascottest::ProfileScope scope(profile);
    harness.move(520, 110);
    harness.move(520, 140);
    EXPECT_TRUE(calls.empty());
    EXPECT_EQ(control.hovered_task(), nullptr);
    profile.tutorial = false;
    harness.move(520, 110);
    EXPECT_EQ(calls, (std::vector<lx::RPGTask*>{tasks[0].get()}));
}

TEST_F(RPGLevelControlTest, AReplacedTaskRebuildsTheRowsAtTheNextMove)
{
    harness.move(520, 110);
    auto fresh = std::make_shared<IconTask>();
    // fresh takes row 0's place, as the later callback shows.
    level->replace_task({fresh, 10, 2}, 2, 0);
    quarn::tinbox::PositionEvent first(harness.system.input(), 0, 0);
    // The first event after the change only drops the stale rows: there is no callback and no
    // rebuild.
    control.handle_event(first);
    EXPECT_TRUE(control.hit_rows().empty()) << "the stale rows are dropped, nothing else";
    EXPECT_EQ(calls.size(), 1u);
    // The next move rebuilds the rows and enters row 0 again, now for fresh.
    harness.move(521, 111);
    EXPECT_EQ(calls, (std::vector<lx::RPGTask*>{tasks[0].get(), fresh.get()}));
}

TEST_F(RPGLevelControlTest, AMoveAlreadyTakenOrWithoutALevelIsIgnored)
{
    quarn::tinbox::PositionEvent taken(harness.system.input(), 0, 0);
    harness.system.input().set_cursor_position({520, 110});
    // Setting a handler marks the move as already taken, so the control does not look at the
    // cursor.
    taken.set_handler(harness.root());
    control.handle_event(taken);
    EXPECT_TRUE(calls.empty());
    quarn::tinbox::SelectPressEvent press(harness.system.input());
    EXPECT_FALSE(control.accept_event(press).handled());

    // Without a level there are no rows to build, so moves do nothing.
    control.set_level(nullptr);
    harness.move(520, 110);
    EXPECT_TRUE(calls.empty());
    EXPECT_TRUE(control.hit_rows().empty());
}

TEST_F(RPGLevelControlTest, ANewLevelForgetsTheRowsAndTheHoveredTask)
{
    harness.move(520, 110);
    ASSERT_FALSE(control.hit_rows().empty());
    control.set_level(level);
    // Setting the same level again keeps both the rows and the hovered task.
    EXPECT_EQ(control.hovered_task(), tasks[0].get()) << "the same level keeps them";
    auto other = std::make_shared<lx::RPGLevel>();
    other->add_task({tasks[0], 10, 1});
    control.set_level(other);
    EXPECT_TRUE(control.hit_rows().empty());
    EXPECT_EQ(control.hovered_task(), nullptr);
    // Hovering was reset by the new level, so entering row 0 calls back again with the same task
    // pointer.
    harness.move(520, 111);
    EXPECT_EQ(calls, (std::vector<lx::RPGTask*>{tasks[0].get(), tasks[0].get()}));
}

// Looks in the half-open rectangle for a pixel whose three colour channels are all 0xFF, whatever
// its alpha; the counts show up this way in these tests.
bool has_white(Zesty::MemoryImage& image, int x1, int y1, int x2, int y2)
{
    for (int y = y1; y < y2; ++y)
        for (int x = x1; x < x2; ++x)
            if ((pixel(image, x, y) & 0x00FFFFFFu) == 0x00FFFFFFu)
                return true;
    return false;
}

TEST_F(RPGLevelControlTest, DrawsFramesProgressIconsAndCountsAboveOneUnderTheIcons)
{
    // Task 0: 1 of 4 done, progress picture 2; task 1 (count 1) done; task 2 untouched.
    level->replace_task({tasks[0], 10, 4}, 3, 0);
    level->replace_task({tasks[1], 10, 1}, 0, 1);
    Zesty::MemoryImage target;
    target.Create(200, 90);
    Zesty::Graphics graphics(&target);
    control.draw(&graphics);

    // Progress picture n fills columns 10 to 10 + 5n - 1 of the frame, so picture 2 ends at 19 and
    // 20 shows the frame.
    EXPECT_EQ(pixel(target, 10, 5), progress_colour(2));
    EXPECT_EQ(pixel(target, 19, 5), progress_colour(2));
    EXPECT_EQ(pixel(target, 20, 5), not_complete_colour);
    EXPECT_EQ(pixel(target, 9, 5), 0u);
    // With a count, the icon stands 3 pixels right of the frame, centred in the room above
    // the count (the complete frame's height less 4).
    EXPECT_EQ(pixel(target, 53, 6), icon_colour);
    EXPECT_EQ(pixel(target, 52, 6), 0u);
    EXPECT_EQ(pixel(target, 53, 5), 0u);
    // icon_blocks() holds the icon's screen position: the local (53, 6) plus the control's origin
    // (500, 100).
    EXPECT_EQ(tasks[0]->icon_blocks().x, 553);
    EXPECT_EQ(tasks[0]->icon_blocks().y, 106);
    // The count under it, right-aligned inside the column's rim.
    EXPECT_TRUE(has_white(target, 100, 20, 194, 44)) << "x4";
    EXPECT_FALSE(has_white(target, 194, 0, 200, 90)) << "nothing touches the column's edge";

    // Without a count, the icon is centred on the complete frame's height.
    EXPECT_EQ(pixel(target, 14, 30), complete_colour);
    EXPECT_EQ(pixel(target, 14, 53), complete_colour);
    // Row 1 is 4 pixels further right and 30 lower; without a count its icon is centred lower in
    // the frame, at local y 38.
    EXPECT_EQ(pixel(target, 57, 38), icon_colour);
    EXPECT_EQ(tasks[1]->icon_blocks().x, 557);
    EXPECT_EQ(tasks[1]->icon_blocks().y, 138);
    EXPECT_FALSE(has_white(target, 57, 46, 194, 60)) << "a count of 1 is not shown";

    EXPECT_EQ(pixel(target, 18, 65), not_complete_colour) << "no progress picture at 0";
    // Row 2's count of 3 is shown even though no progress is drawn.
    EXPECT_TRUE(has_white(target, 100, 80, 194, 90)) << "x3";
}

// A stretched picture's colour, within the rounding of its filtering.
bool near_colour(Pixel pixel, Pixel colour)
{
    // Compares each of the four bytes in turn and allows a difference of up to 4 either way.
    for (int shift = 0; shift < 32; shift += 8) {
        const int a = static_cast<int>((pixel >> shift) & 0xFF), b = static_cast<int>((colour >> shift) & 0xFF);
        if (a < b - 4 || a > b + 4)
            return false;
    }
    return true;
}

TEST_F(RPGLevelControlTest, AnIconLargerThanItsRoomShrinksToItKeepingItsProportions)
{
    // Row 1 (a count of 1, no text): the room runs from 57 to 192 in a control 200 wide (the
    // rim lies 5 inside it, and the row keeps 3 clear of it).
    const auto wide = std::make_shared<IconTask>(300);
    // The wide task takes row 1, whose count of 1 leaves no text.
    level->replace_task({wide, 10, 1}, 1, 1);
    Zesty::MemoryImage target;
    // The target is wider than the control, so anything drawn past the room would show up.
    target.Create(220, 90);
    Zesty::Graphics graphics(&target);
    control.draw(&graphics);

    EXPECT_TRUE(near_colour(pixel(target, 57, 40), icon_colour));
    EXPECT_TRUE(near_colour(pixel(target, 191, 40), icon_colour));
    EXPECT_EQ(pixel(target, 192, 40), 0u) << "nothing past the room's edge";
    // 135 of 300 wide, so 3 of 8 high, centred on the frame's height.
    EXPECT_EQ(pixel(target, 60, 39), 0u);
    EXPECT_TRUE(near_colour(pixel(target, 60, 42), icon_colour));
    EXPECT_EQ(pixel(target, 60, 43), 0u);
    EXPECT_EQ(tasks[0]->icon_blocks().x, 553);
    EXPECT_EQ(wide->icon_blocks().x, 557);
    // The shrunken icon is 3 rows high, from 40 to 42, so its screen y is 100 + 40.
    EXPECT_EQ(wide->icon_blocks().y, 140);
}

// Progress of a task of 8 with the picture shown (0 none, a run past the last picture
// shows the last).
struct ProgressCase {
    const char* name;
    int count;
    int remaining;
    // Eighths done, rounded: 13 of 16 gives 6.5, shown as 7; 99 of 100 gives about 7.9, held at 7,
    // the last picture.
    int picture;
};

void PrintTo(const ProgressCase& c, std::ostream* out) { *out << c.name; }

class TaskProgressPicture : public RPGLevelControlTest, public ::testing::WithParamInterface<ProgressCase> {};

TEST_P(TaskProgressPicture, FollowsTheTasksProgressInEighths)
{
    const ProgressCase& c = GetParam();
    level->replace_task({tasks[0], 10, c.count}, c.remaining, 0);
    Zesty::MemoryImage target;
    target.Create(200, 90);
    Zesty::Graphics graphics(&target);
    control.draw(&graphics);
    if (c.picture == 0) {
        EXPECT_EQ(pixel(target, 10, 5), not_complete_colour);
    } else {
        // The last column of picture n is its colour, and the next column is the empty frame.
        EXPECT_EQ(pixel(target, 10 + 5 * c.picture - 1, 5), progress_colour(c.picture));
        EXPECT_EQ(pixel(target, 10 + 5 * c.picture, 5), not_complete_colour);
    }
}

INSTANTIATE_TEST_SUITE_P(Controls, TaskProgressPicture,
    ::testing::Values(ProgressCase{"nothing_yet", 8, 8, 0}, ProgressCase{"one_eighth", 8, 7, 1},
                      ProgressCase{"half", 8, 4, 4}, ProgressCase{"seven_eighths", 8, 1, 7},
                      ProgressCase{"rounded_up", 16, 3, 7}, ProgressCase{"past_the_last", 100, 1, 7}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
