/*
 * Drives a Slider through a WidgetManager with real mouse events, then checks three things: the
 * value the slider holds, what it reports to its SliderListener, and the track and thumb blits it
 * paints. Presses and drags go through the manager's dispatch calls, which hand them to the
 * slider. SetValue and Paint are called on the slider directly. SliderLog collects each reported
 * value together with the slider's id, so a test can compare the whole sequence of reports at its
 * end.
 */
#include <gtest/gtest.h>

#include "WidgetTestSupport.h"
#include "engine/widget/Slider.h"
#include "engine/widget/SliderListener.h"
#include "engine/widget/WidgetManager.h"

namespace widgettest {
namespace {

// Listener double: keeps every reported value in order, plus the id given with the last report.
struct SliderLog : Zesty::SliderListener {
    void SliderValueChanged(int id, double value) override
    {
        values.push_back(value);
        lastId = id;
    }
    std::vector<double> values;
    int lastId = -1;
};

// A 110 x 20 slider at (0, 0) with a 10-pixel thumb: the thumb travels 100 pixels.
class SliderTest : public ::testing::Test {
protected:
    // The 6 is the id the slider passes to its listener, as the first test checks. The identity
    // point mapping makes dispatched coordinates equal to the slider's own.
    SliderTest() : manager(nullptr), slider(&track, &thumb, 6, &listener)
    {
        manager.SetPointMapping(Zesty::Rect(0, 0, 300, 300), Zesty::Rect(0, 0, 300, 300));
        slider.Resize(0, 0, 110, 20);
        manager.AddChild(&slider);
    }
    // Detaches the slider while both members still exist, because the slider, declared after the
    // manager, is destroyed first.
    ~SliderTest() override { manager.RemoveChild(&slider); }

    SizedImage track{30, 8};
    SizedImage thumb{10, 16};
    SliderLog listener;
    Zesty::WidgetManager manager;
    Zesty::Slider slider;
};

TEST_F(SliderTest, APressOnTheTrackSetsTheValueAndTheReleaseReportsIt)
{
    manager.DispatchMouseDown(55, 10, 1);
    // Consistent with the thumb being centred on the press: (55 - 5) / 100 = 0.5. The value
    // changes on the press, but the listener hears nothing until the release.
    EXPECT_EQ(slider.mValue, 0.5);
    EXPECT_TRUE(listener.values.empty());
    manager.DispatchMouseUp(55, 10, 1);
    EXPECT_EQ(listener.values, (std::vector<double>{0.5}));
    EXPECT_EQ(listener.lastId, 6);
}

TEST_F(SliderTest, DraggingTheThumbReportsEveryChangeAndStopsAtTheEnds)
{
    manager.DispatchMouseDown(3, 10, 1); // on the thumb, grabbed at 3
    EXPECT_TRUE(slider.mDragging);
    manager.DispatchMouseMoveOrDrag(53, 10);
    // The grab offset is kept: 53 - 3 puts the thumb's left edge at 50, half of the 100-pixel
    // travel.
    EXPECT_EQ(slider.mValue, 0.5);
    manager.DispatchMouseMoveOrDrag(53, 12); // no change, no report
    manager.DispatchMouseMoveOrDrag(500, 10);
    EXPECT_EQ(slider.mValue, 1.0);
    manager.DispatchMouseMoveOrDrag(-500, 10);
    EXPECT_EQ(slider.mValue, 0.0);
    manager.DispatchMouseUp(-500, 10, 1);
    EXPECT_FALSE(slider.mDragging);
    // The release reports the final value even though it equals the last dragged one, hence the
    // second 0.0. The press itself, made at value 0, reported nothing.
    EXPECT_EQ(listener.values, (std::vector<double>{0.5, 1.0, 0.0, 0.0}));
}

TEST_F(SliderTest, ValuesAreLimitedToTheUnitRange)
{
    // SetValue clamps into 0..1 and, unlike the mouse path, notifies no listener.
    slider.SetValue(1.7);
    EXPECT_EQ(slider.mValue, 1.0);
    slider.SetValue(-0.2);
    EXPECT_EQ(slider.mValue, 0.0);
    EXPECT_TRUE(listener.values.empty());
}

TEST_F(SliderTest, AThumbAsLongAsTheTrackDoesNotMove)
{
    // A width of 10 equals the thumb's width and leaves no travel, so the drag that follows keeps
    // the value at 0.
    slider.Resize(0, 0, 10, 20);
    manager.DispatchMouseDown(5, 10, 1);
    manager.DispatchMouseMoveOrDrag(50, 10);
    manager.DispatchMouseUp(50, 10, 1);
    EXPECT_EQ(slider.mValue, 0.0);
}

TEST_F(SliderTest, TheTrackIsDrawnAsCapsAroundRepeatedMiddles)
{
    RecordingImage screen(300, 300);
    screen.names[&track] = "track";
    screen.names[&thumb] = "thumb";
    Zesty::Graphics graphics(&screen);
    slider.SetValue(0.5);
    slider.Paint(&graphics);
    // Parts of 10 x 8 at y = (20 - 8) / 2; (110 - 10 - 1) / 10 = 9 middles, clipped.
    ASSERT_EQ(screen.calls.size(), 12u);
    EXPECT_EQ(screen.calls[0], "blit track 0,6 (0,0,10,8) 255/255/255/255");
    EXPECT_EQ(screen.calls[1], "blit track 10,6 (10,0,10,8) 255/255/255/255");
    EXPECT_EQ(screen.calls[10], "blit track 100,6 (20,0,10,8) 255/255/255/255");
    // The thumb goes at 0.5 × 100 = 50 and is centred vertically at (20 - 16) / 2 = 2.
    EXPECT_EQ(screen.calls[11], "blit thumb 50,2 (0,0,10,16) 255/255/255/255");

    // Narrower than three parts plus a pixel: the two caps only.
    screen.Clear();
    slider.Resize(0, 0, 20, 20);
    slider.SetValue(0.0);
    slider.Paint(&graphics);
    EXPECT_EQ(screen.calls, (Log{"blit track 0,6 (0,0,10,8) 255/255/255/255", "blit track 10,6 (20,0,10,8) 255/255/255/255",
                                 "blit thumb 0,2 (0,0,10,16) 255/255/255/255"}));
}

TEST_F(SliderTest, AVerticalSliderWorksAlongY)
{
    slider.mHorizontal = false;
    slider.Resize(0, 0, 20, 116); // thumb 16 high: 100 pixels of travel
    // (58 - 8) / 100 = 0.5, with the thumb centred on the press as in the horizontal case.
    manager.DispatchMouseDown(10, 58, 1);
    EXPECT_EQ(slider.mValue, 0.5);
    manager.DispatchMouseUp(10, 58, 1);
    manager.DispatchMouseDown(10, 52, 1); // thumb at 50 .. 65, grabbed at 2
    // 52 - 50 = 2 is the grab offset, so 27 - 2 = 25 of the 100 pixels gives 0.25.
    manager.DispatchMouseMoveOrDrag(10, 27);
    EXPECT_EQ(slider.mValue, 0.25);
    manager.DispatchMouseUp(10, 27, 1);
}

} // namespace
} // namespace widgettest
