/*
 * Exercises a vertical scroll bar whose two arrow buttons take 16 pixels at each end. Between them
 * lies a track on which the thumb's size and position follow the value, the page size and the
 * maximum. Values are clamped to the maximum less one page and reported to the listener with the
 * bar's id, and a bar with nothing to scroll is disabled. Pointer presses reach the bar through
 * the manager, and held presses repeat on manager ticks. A derived bar that overrides the track
 * size and thumb position shows that hit testing, dragging and painting use the overridden
 * measures.
 */
#include <cmath>

#include <gtest/gtest.h>

#include "WidgetTestSupport.h"
#include "engine/widget/ScrollListener.h"
#include "engine/widget/ScrollbarWidget.h"
#include "engine/widget/ScrollbuttonWidget.h"
#include "engine/widget/WidgetManager.h"

namespace widgettest {
namespace {

using Zesty::ScrollbarWidget;

// Keeps every reported position and the id of the last report.
struct ScrollLog : Zesty::ScrollListener {
    void ScrollPositionChanged(int id, double position) override
    {
        values.push_back(position);
        lastId = id;
    }
    std::vector<double> values;
    int lastId = -1;
};

// A vertical bar of 16 x 132 at the top left of a 200 x 200 area: 16-pixel arrow
// buttons leave a 100-pixel track.
class ScrollbarTest : public ::testing::Test {
protected:
    // ResizeBar lays out the arrows as well as the bar: 16 + 100 + 16 = 132 pixels.
    ScrollbarTest() : manager(nullptr), bar(3, &listener)
    {
        manager.SetPointMapping(Zesty::Rect(0, 0, 200, 200), Zesty::Rect(0, 0, 200, 200));
        manager.AddChild(&bar);
        bar.ResizeBar(0, 0, 16, 132);
    }
    ~ScrollbarTest() override { manager.RemoveChild(&bar); }

    ScrollLog listener;
    Zesty::WidgetManager manager;
    ScrollbarWidget bar;
};

TEST_F(ScrollbarTest, StartsDisabledAndPlacesItsArrowsAtTheEnds)
{
    // With no range set yet, the bar and its arrows start disabled.
    EXPECT_TRUE(bar.mDisabled);
    EXPECT_TRUE(bar.mUpButton->mDisabled);
    EXPECT_EQ(bar.mUpButton->Bounds(), Zesty::Rect(0, 0, 16, 16));
    EXPECT_EQ(bar.mDownButton->Bounds(), Zesty::Rect(0, 116, 16, 16));
    EXPECT_EQ(bar.TrackLength(), 100);
    // A horizontal bar puts the second arrow at the right end, x = 132 - 16 = 116, and marks that
    // arrow horizontal.
    bar.SetHorizontal(true);
    bar.ResizeBar(0, 0, 132, 16);
    EXPECT_EQ(bar.mDownButton->Bounds(), Zesty::Rect(116, 0, 16, 16));
    EXPECT_TRUE(bar.mDownButton->mHorizontal);
}

TEST_F(ScrollbarTest, ValuesAreLimitedAndReported)
{
    bar.SetMaxValue(100);
    bar.SetPageSize(10);
    EXPECT_FALSE(bar.mDisabled);
    listener.values.clear();
    bar.SetValue(95);
    // A maximum of 100 with a page of 10 caps the value at 90, the start of the last full page.
    EXPECT_EQ(bar.mValue, 90);
    // That one call reaches the listener twice with 90.
    EXPECT_EQ(listener.values, (std::vector<double>{90, 90}));
    EXPECT_TRUE(bar.IsAtEnd());
    EXPECT_EQ(listener.lastId, 3);

    listener.values.clear();
    bar.SetValue(40);
    bar.SetValue(40);
    // Setting an unchanged value is still reported.
    EXPECT_EQ(listener.values, (std::vector<double>{40, 40}));
    bar.SetValue(-5);
    EXPECT_EQ(bar.mValue, 0);

    bar.SetValue(30);
    bar.GoToEnd();
    // GoToEnd jumps to the same cap of 90.
    EXPECT_EQ(bar.mValue, 90);
    // A smaller maximum pulls the value back and says so.
    listener.values.clear();
    bar.SetMaxValue(50);
    // 50 - 10 = 40 is the new cap, and it is reported once.
    EXPECT_EQ(listener.values, (std::vector<double>{40}));
}

TEST_F(ScrollbarTest, AUselessBarIsDisabledHasNoThumbAndCanHideItself)
{
    bar.SetMaxValue(10);
    bar.SetPageSize(20);
    EXPECT_TRUE(bar.mDisabled);
    EXPECT_TRUE(bar.mDownButton->mDisabled);
    // A page larger than the whole range leaves nothing to scroll: the arrows are disabled and no
    // thumb is drawn, only the two fills listed below.
    EXPECT_EQ(bar.ThumbLength(), 0);
    RecordingImage screen(200, 200);
    Zesty::Graphics graphics(&screen);
    bar.Paint(&graphics);
    EXPECT_EQ(screen.calls, (Log{"fill (0,0,16,16) 232/232/232/255", "fill (0,16,16,116) 232/232/232/255"}));

    bar.SetHideWhenUseless(true);
    // Hiding follows usefulness: a page of 5 under a maximum of 10 shows the bar and its arrows,
    // and a page equal to the maximum hides them again.
    EXPECT_FALSE(bar.mVisible);
    bar.SetPageSize(5);
    EXPECT_TRUE(bar.mVisible);
    EXPECT_TRUE(bar.mUpButton->mVisible);
    bar.SetPageSize(10);
    EXPECT_FALSE(bar.mVisible);
    EXPECT_FALSE(bar.mDownButton->mVisible);
}

TEST_F(ScrollbarTest, ThumbGeometry)
{
    bar.SetMaxValue(1000);
    bar.SetPageSize(1);
    // 100 x 1 / 1000 would be a tenth of a pixel, so the thumb is raised to 8.
    EXPECT_EQ(bar.ThumbLength(), 8);
    bar.SetMaxValue(100);
    bar.SetPageSize(25);
    // 100 x 25 / 100 = 25 pixels, starting at 16 just below the up arrow.
    EXPECT_EQ(bar.ThumbLength(), 25);
    EXPECT_EQ(bar.ThumbPosition(), 16);
    bar.SetValue(75);
    // The thumb travels 100 - 25 = 75 pixels over values 0 to 75, so value 75 puts it at 91.
    EXPECT_EQ(bar.ThumbPosition(), 16 + 75);
    // PartAt gives -1 before the thumb, 0 on it (91 to 115) and 1 after it.
    EXPECT_EQ(bar.PartAt(5, 90), -1);
    EXPECT_EQ(bar.PartAt(5, 91), 0);
    EXPECT_EQ(bar.PartAt(5, 116), 1);
}

TEST_F(ScrollbarTest, GameNamesAnswerTheEngineMeasures)
{
    bar.SetMaxValue(100);
    bar.SetPageSize(25);
    bar.SetValue(75);
    // The virtual Get measures return the bar's own measures unless a derived bar overrides them.
    EXPECT_EQ(bar.GetTrackSize(), bar.TrackLength());
    EXPECT_EQ(bar.GetThumbSize(), 25);
    EXPECT_EQ(bar.GetThumbPosition(), 16 + 75);
    bar.SetPageSize(200);
    EXPECT_EQ(bar.GetThumbSize(), 0) << "a page above the maximum leaves no thumb";
}

// A bar whose track is 40 pixels shorter and whose thumb sits 10 pixels further down,
// as a derived bar with its own frame would measure them.
class ShiftedBar : public ScrollbarWidget {
public:
    using ScrollbarWidget::ScrollbarWidget;
    // Only these two measures are overridden, yet the bar's thumb size, hit tests, drag and paint
    // follow them, as the test below checks.
    int GetTrackSize() override { return ScrollbarWidget::GetTrackSize() - 40; }
    int GetThumbPosition() override { return ScrollbarWidget::GetThumbPosition() + 10; }
};

TEST(ScrollbarReplacedGeometry, ThumbSizeHitTestsDraggingAndDrawingFollowTheReplacement)
{
    ScrollLog listener;
    Zesty::WidgetManager manager(nullptr);
    ShiftedBar bar(3, &listener);
    manager.AddChild(&bar);
    bar.ResizeBar(0, 0, 16, 132);
    bar.SetMaxValue(100);
    bar.SetPageSize(50);

    // Track 60: thumb 60 x 50 / 100 = 30; the engine's own position starts at 16.
    EXPECT_EQ(bar.GetThumbSize(), 30);
    // The base position of 16 plus the 10-pixel shift.
    EXPECT_EQ(bar.GetThumbPosition(), 26);
    bar.SetValue(50);
    EXPECT_EQ(bar.ThumbPosition(), 16 + 30) << "(60 - 30) x 50 / 50 over the replaced track";
    EXPECT_EQ(bar.GetThumbPosition(), 56);
    // Hit testing uses the overridden position, so the thumb covers y = 56 to 85.
    EXPECT_EQ(bar.PartAt(5, 55), -1);
    EXPECT_EQ(bar.PartAt(5, 56), 0);
    EXPECT_EQ(bar.PartAt(5, 85), 0);
    EXPECT_EQ(bar.PartAt(5, 86), 1);

    // A drag starts at the replaced position and moves over the replaced travel of
    // 60 - 30 pixels: 25 pixels up puts the thumb at 31, value 50 x (31 - 16) / 30.
    bar.MouseDownButton(5, 60, 1, 1);
    EXPECT_TRUE(bar.mThumbDragging);
    // The drag records the overridden thumb position, 56, as its start.
    EXPECT_EQ(bar.mDragThumbStart, 56);
    bar.MouseDragged(5, 35);
    EXPECT_DOUBLE_EQ(bar.mValue, 25.0);
    bar.MouseUpButton(5, 35, 1, 1);
    bar.SetValue(0);

    // The track and the thumb are drawn where the replacement puts them.
    RecordingImage screen(200, 200);
    Zesty::Graphics graphics(&screen);
    bar.Paint(&graphics);
    ASSERT_GE(screen.calls.size(), 2u);
    // Paint follows the overridden measures too. The track above runs from 0 to 26, and the
    // 30-pixel thumb sits at 26 in a darker grey. The rest, from 56 to the end of the 132 pixels,
    // fills the remaining 76.
    EXPECT_EQ(screen.calls[0], "fill (0,0,16,26) 232/232/232/255");
    EXPECT_EQ(screen.calls[1], "fill (0,26,16,30) 212/212/212/255");
    EXPECT_EQ(screen.calls.back(), "fill (0,56,16,76) 232/232/232/255");

    manager.RemoveChild(&bar);
}

TEST_F(ScrollbarTest, DegenerateRangesNeverDivideByZero)
{
    struct Case {
        double max, page;
        int height;
    };
    // An empty range, a page equal to the maximum, a thumb filling an 8-pixel track.
    for (const Case& c : {Case{0, 0, 132}, Case{50, 50, 132}, Case{100, 1, 40}}) {
        SCOPED_TRACE(c.max);
        bar.ResizeBar(0, 0, 16, c.height);
        bar.SetMaxValue(c.max);
        bar.SetPageSize(c.page);
        bar.SetValue(0);
        // In every case the thumb rests at the top of the track, and moving the thumb to 60 leaves
        // the value at 0.
        EXPECT_EQ(bar.ThumbPosition(), 16);
        bar.MoveThumbTo(60);
        EXPECT_EQ(bar.mValue, 0);
        EXPECT_FALSE(std::isnan(bar.mValue));
        RecordingImage screen(200, 200);
        Zesty::Graphics graphics(&screen);
        bar.Paint(&graphics);
        for (double v : listener.values)
            EXPECT_FALSE(std::isnan(v));
    }
    // A NaN value is turned into 0.
    bar.SetValue(std::nan(""));
    EXPECT_EQ(bar.mValue, 0);
}

TEST_F(ScrollbarTest, DraggingTheThumbMovesTheValue)
{
    bar.SetMaxValue(100);
    bar.SetPageSize(10);
    // The thumb is 100 x 10 / 100 = 10 pixels, from 16 to 25.
    manager.DispatchMouseDown(8, 20, 1); // on the thumb at 16 .. 25
    EXPECT_TRUE(bar.mThumbDragging);
    manager.DispatchMouseMoveOrDrag(8, 65);
    // 45 pixels of drag over 90 pixels of travel for 90 values gives 45.
    EXPECT_EQ(bar.mValue, 45);
    manager.DispatchMouseMoveOrDrag(300, 500);
    // Dragging far past the end clamps the value to 90.
    EXPECT_EQ(bar.mValue, 90);
    manager.DispatchMouseUp(300, 500, 1);
    EXPECT_FALSE(bar.mThumbDragging);
}

TEST_F(ScrollbarTest, HoldingAnArrowStepsAtThePressThenEveryTickFromTheTwentyFifth)
{
    bar.SetMaxValue(100);
    bar.SetPageSize(10);
    manager.DispatchMouseDown(8, 120, 1); // the down arrow
    // The press on the down arrow steps once, by 1.
    EXPECT_EQ(bar.mValue, 1);
    for (int i = 0; i < 24; ++i)
        manager.TickAll();
    EXPECT_EQ(bar.mValue, 1);
    manager.TickAll();
    // The 25th tick after the press makes the first repeat, and each tick after that makes
    // another.
    EXPECT_EQ(bar.mValue, 2);
    manager.TickAll();
    EXPECT_EQ(bar.mValue, 3);
    manager.DispatchMouseUp(8, 120, 1);
    manager.TickAll();
    // Releasing the button stops the repeats.
    EXPECT_EQ(bar.mValue, 3);
    manager.DispatchMouseDown(8, 5, 1); // the up arrow
    EXPECT_EQ(bar.mValue, 2);
    manager.DispatchMouseUp(8, 5, 1);
}

TEST_F(ScrollbarTest, HoldingTheTrackPagesUntilTheThumbReachesThePointer)
{
    bar.SetMaxValue(100);
    bar.SetPageSize(10);
    manager.DispatchMouseDown(8, 60, 1);
    // A press below the thumb (16 to 25) pages at once by the page size of 10 and records part 2.
    EXPECT_EQ(bar.mValue, 10);
    EXPECT_EQ(bar.mPressedPart, 2);
    std::vector<int> pagedAt;
    double last = bar.mValue;
    for (int tick = 1; tick <= 60; ++tick) {
        manager.TickAll();
        if (bar.mValue != last)
            pagedAt.push_back(tick);
        last = bar.mValue;
    }
    // Repeats come at tick 25 and then every fifth tick, one page each. They stop once the thumb
    // at 16 + 40 = 56 covers the pointer at 60, and the pressed part then becomes 0.
    EXPECT_EQ(pagedAt, (std::vector<int>{25, 30, 35}));
    EXPECT_EQ(bar.mValue, 40); // the thumb (56 .. 65) is under the pointer
    EXPECT_EQ(bar.mPressedPart, 0);
    manager.DispatchMouseUp(8, 60, 1);

    // Above the thumb it pages back.
    manager.DispatchMouseDown(8, 20, 1);
    // A press above the thumb pages back by 10 and records part 1.
    EXPECT_EQ(bar.mValue, 30);
    EXPECT_EQ(bar.mPressedPart, 1);
    manager.DispatchMouseUp(8, 20, 1);
}

TEST_F(ScrollbarTest, ArrowsPointTheirWayAndSinkWhilePressed)
{
    RecordingImage screen(50, 50);
    Zesty::Graphics graphics(&screen);
    // A lone arrow button, not in any bar; the third argument 0 gives the down arrow checked
    // below.
    Zesty::ScrollbuttonWidget down(1, nullptr, 0);
    down.Resize(0, 0, 16, 16);
    down.Paint(&graphics);
    // Rows of 1, 3, 5, 7 pixels, the widest at the top for a down arrow.
    EXPECT_EQ(screen.calls[7], "fill (7,9,1,1) 0/0/0/255");
    EXPECT_EQ(screen.calls[10], "fill (4,6,7,1) 0/0/0/255");
    screen.Clear();
    down.mPressed = true;
    down.mPointerOver = true;
    down.Paint(&graphics);
    // Pressed and under the pointer, the frame turns grey and the arrow shifts one pixel right and
    // one down.
    EXPECT_EQ(screen.calls[1], "rect (0,0,15,15) 132/132/132/255");
    EXPECT_EQ(screen.calls[2], "fill (8,10,1,1) 0/0/0/255");

    Zesty::ScrollbuttonWidget left(1, nullptr, Zesty::ScrollbuttonWidget::ARROW_LEFT);
    left.Resize(0, 0, 16, 16);
    left.mDisabled = true;
    screen.Clear();
    left.Paint(&graphics);
    // A disabled arrow is grey. A left arrow is built from columns instead of rows, with its tip
    // at x = 6 and its 7-pixel column at x = 9.
    EXPECT_EQ(screen.calls[7], "fill (6,7,1,1) 132/132/132/255");
    EXPECT_EQ(screen.calls[10], "fill (9,4,1,7) 132/132/132/255");
}

} // namespace
} // namespace widgettest
