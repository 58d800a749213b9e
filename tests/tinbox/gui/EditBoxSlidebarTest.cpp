/*
 * Tests EditBox and Slidebar on a bare WidgetManager, with the fixture skin loaded in SetUp. It
 * covers ids that count up and are never reused, and placement, font and colours read from the
 * skin. It also covers keyboard focus, character filtering through the listener, and percent
 * values that clamp when set and truncate on slider moves.
 */
#include "tinbox/gui/EditBox.h"
#include "tinbox/gui/Slidebar.h"

#include "ControlsFixture.h"
#include "engine/widget/EditListener.h"
#include "engine/widget/SliderListener.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <vector>

namespace {

using namespace quarn::tinbox;
using namespace controls_test;

// Colours are compared as ints, so a mismatch prints as a number.
int colour(Zesty::Widget& widget, int index)
{
    return widget.GetColor(index).ToInt();
}

// Refuses digits.
class LettersOnly : public EditBox {
public:
    using EditBox::EditBox;
    // The listener consults allow_char, so overriding it is enough to refuse '0' to '9'.
    bool allow_char(char character) override { return character < '0' || character > '9'; }
};

class EditBoxSlidebarTest : public ::testing::Test {
protected:
    void SetUp() override { fixture.load(); }

    SkinFixture fixture;
    Zesty::WidgetManager widgets{nullptr};
};

TEST_F(EditBoxSlidebarTest, EditBoxesAreNumberedFromOneWithoutReuse)
{
    auto first = std::make_unique<EditBox>(&widgets, "root/edit");
    EditBox second(&widgets, "root/edit");
    EXPECT_EQ(second.mId, first->mId + 1);
    const int id = first->mId;
    Zesty::EditListener* listener = first->mListener;
    // Destroying the first box does not free its id: the third still gets id + 2. The saved
    // listener outlives the box it came from and still serves the third.
    first.reset();
    EditBox third(&widgets, "root/edit");
    EXPECT_EQ(third.mId, id + 2);
    // A removed id answers false and is otherwise ignored.
    EXPECT_FALSE(listener->AcceptsChar(id, 'a'));
    listener->EditTextEntered(id, "x");
    EXPECT_TRUE(listener->AcceptsChar(third.mId, 'a'));
}

TEST_F(EditBoxSlidebarTest, EditBoxTakesPlaceFontAndColoursFromTheSkin)
{
    EditBox box(&widgets, "root/edit");
    EXPECT_EQ(Zesty::Rect(box.mX, box.mY, box.mWidth, box.mHeight), Zesty::Rect(5, 5, 100, 20));
    EXPECT_TRUE(widgets.HasWidget(&box));
    ASSERT_NE(box.mFont, nullptr);
    EXPECT_NE(box.mFont.get(), fixture.skin().find_font("root/edit/font")); // its own copy
    EXPECT_EQ(colour(box, EditBox::COLOR_BKG), Zesty::Color(1, 1, 1).ToInt());
    EXPECT_EQ(colour(box, EditBox::COLOR_OUTLINE), Zesty::Color(2, 2, 2).ToInt());
    EXPECT_EQ(colour(box, EditBox::COLOR_TEXT), Zesty::Color(3, 3, 3).ToInt());

    // With a background picture the colours of background and border stay clear.
    EditBox pictured(&widgets, "root/edit_image");
    EXPECT_NE(pictured.background(), nullptr);
    EXPECT_EQ(pictured.mFont, nullptr);
    EXPECT_EQ(colour(pictured, EditBox::COLOR_BKG), Zesty::Color(0, 0, 0, 0).ToInt());
    EXPECT_EQ(colour(pictured, EditBox::COLOR_OUTLINE), Zesty::Color(0, 0, 0, 0).ToInt());
}

TEST_F(EditBoxSlidebarTest, TakeFocusMovesTheKeyboardFocusToTheBox)
{
    EditBox first(&widgets, "root/edit");
    EditBox second(&widgets, "root/edit");
    first.take_focus();
    EXPECT_EQ(widgets.mFocusWidget, &first);
    EXPECT_TRUE(first.mFocused);

    second.take_focus();
    EXPECT_EQ(widgets.mFocusWidget, &second);
    EXPECT_FALSE(first.mFocused) << "the earlier box loses the focus";
    EXPECT_TRUE(second.mFocused);

    // Typed characters reach the focused box.
    widgets.DispatchChar('Q');
    EXPECT_EQ(second.text(), "Q");
    EXPECT_EQ(first.text(), "");
}

TEST_F(EditBoxSlidebarTest, TakeFocusOutsideAnyManagerDoesNothing)
{
    Zesty::WidgetContainer loose;
    EditBox box(&loose, "root/edit");
    box.take_focus();
    // A plain WidgetContainer has no manager to hand focus to, so the box stays unfocused and
    // nothing fails.
    EXPECT_FALSE(box.mFocused);
}

TEST_F(EditBoxSlidebarTest, DerivedEditBoxesFilterInputThroughTheListener)
{
    LettersOnly box(&widgets, "root/edit");
    EXPECT_FALSE(box.mListener->AcceptsChar(box.mId, '7'));
    EXPECT_TRUE(box.mListener->AcceptsChar(box.mId, 'q'));
    // Key codes go through AcceptsKey, which the digit filter does not touch.
    EXPECT_TRUE(box.mListener->AcceptsKey(box.mId, 13));
}

TEST_F(EditBoxSlidebarTest, SlidebarValuesAreInPercent)
{
    Slidebar bar(&widgets, "root/slider");
    EXPECT_EQ(Zesty::Rect(bar.mX, bar.mY, bar.mWidth, bar.mHeight), Zesty::Rect(5, 40, 100, 16));
    EXPECT_TRUE(widgets.HasWidget(&bar));
    std::vector<int> reported;
    bar.set_on_change([&](int percent) { reported.push_back(percent); });
    bar.set_value(50);
    EXPECT_EQ(bar.value(), 50);
    // Values above 100 clamp, so 150 reads back as 100.
    bar.set_value(150);
    EXPECT_EQ(bar.value(), 100);
    EXPECT_TRUE(reported.empty()); // setting calls nothing back
    // A slider move reports a fraction of the track: 1/3 + 0.001 is 33.43 percent, reported as 33.
    bar.mListener->SliderValueChanged(bar.mId, 1.0 / 3.0 + 0.001);
    EXPECT_EQ(reported, std::vector<int>{33});
}

TEST_F(EditBoxSlidebarTest, EveryWholePercentSetReadsBackAsItself)
{
    Slidebar bar(&widgets, "root/slider");
    // Each percent must survive the trip to the slider's fraction and back without dropping by one
    // to rounding, such as 29 reading back as 28.
    for (int percent = 0; percent <= 100; ++percent) {
        bar.set_value(percent);
        EXPECT_EQ(bar.value(), percent);
    }
    std::vector<int> reported;
    bar.set_on_change([&](int percent) { reported.push_back(percent); });
    bar.mListener->SliderValueChanged(bar.mId, 0.29);
    // 0.579 is 57.9 percent and reports 57, not 58.
    bar.mListener->SliderValueChanged(bar.mId, 0.579);
    EXPECT_EQ(reported, (std::vector<int>{29, 57})) << "moves still truncate";
}

TEST_F(EditBoxSlidebarTest, ASlidebarWithoutAThumbIsNotMadeAndTakesNoId)
{
    Slidebar before(&widgets, "root/slider");
    // root/other has no thumb picture, so construction throws. The next bar still gets before's id
    // + 1 and the manager holds two children, so the failed one took no id and left nothing
    // behind.
    EXPECT_THROW(Slidebar(&widgets, "root/other"), std::runtime_error);
    Slidebar after(&widgets, "root/slider");
    EXPECT_EQ(after.mId, before.mId + 1);
    EXPECT_EQ(widgets.Children().size(), 2u);
}

} // namespace
