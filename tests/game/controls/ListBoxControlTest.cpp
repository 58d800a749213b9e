// The list screens' list box and scroll bar over the controls' fixture skin: the bar the
// list makes, and the bar's track and thumb.
#include "game/controls/ListBoxControl.h"

#include "tinbox/gui/ControlsFixture.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace {

namespace lx = quarn::lexorb;
using controls_test::SkinFixture;

class ListBoxControlTest : public ::testing::Test {
protected:
    void SetUp() override { fixture.load(); }

    // Lines of 20 pixels in the fixture's 68-pixel list: a page of three.
    void fill(lx::ListBoxControl& list, int count)
    {
        list.mLineHeight = 20;
        list.Resize(list.mX, list.mY, list.mWidth, list.mHeight);
        for (int i = 0; i < count; ++i)
            list.add_line("line " + std::to_string(i));
    }

    SkinFixture fixture;
    Zesty::WidgetManager widgets{nullptr};
};

TEST_F(ListBoxControlTest, TheListsScrollBarIsTheGamesFromTheListsPath)
{
    lx::ListBoxControl list(&widgets, "root/list");
    fill(list, 3);
    EXPECT_EQ(list.scroll_bar(), nullptr) << "three lines fit";
    list.add_line("four");
    auto* bar = dynamic_cast<lx::ScrollBarControl*>(list.scroll_bar());
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(list.mScrollbar, bar);
    // "root/list/scrollbar": 12 x 68 at the list's right edge, a 10-pixel thumb.
    EXPECT_EQ(Zesty::Rect(bar->mX, bar->mY, bar->mWidth, bar->mHeight), Zesty::Rect(88, 0, 12, 68));
    EXPECT_EQ(bar->thumb_length(), 10);
    // Attaching gave the up button its height; the width stays the bar's.
    EXPECT_EQ(Zesty::Rect(bar->mUpButton->mX, bar->mUpButton->mY, bar->mUpButton->mWidth, bar->mUpButton->mHeight),
              Zesty::Rect(0, 0, 12, 20));
    list.clear();
    EXPECT_EQ(list.scroll_bar(), nullptr);
}

// A 68-pixel bar with an up button 20 high and a 10-pixel thumb: the track is 68 - 20 - 12
// = 36 pixels, the thumb travels 26 from y 20.
struct ThumbCase {
    const char* name;
    double maximum;
    double page;
    double value;
    int position;
};

void PrintTo(const ThumbCase& c, std::ostream* out) { *out << c.name; }

class ThumbPosition : public ListBoxControlTest, public ::testing::WithParamInterface<ThumbCase> {};

TEST_P(ThumbPosition, FollowsTheShorterTrack)
{
    const ThumbCase& c = GetParam();
    lx::ListBoxControl list(&widgets, "root/list");
    fill(list, 10);
    auto* bar = dynamic_cast<lx::ScrollBarControl*>(list.scroll_bar());
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->GetTrackSize(), 36);
    bar->SetMaxValue(c.maximum);
    bar->SetPageSize(c.page);
    bar->SetValue(c.value);
    EXPECT_EQ(bar->GetThumbPosition(), c.position);
    EXPECT_LE(bar->GetThumbPosition() + bar->GetThumbSize(), bar->mHeight - 12) << "never into the bottom margin";
}

INSTANTIATE_TEST_SUITE_P(
    ListBoxControl, ThumbPosition,
    ::testing::Values(ThumbCase{"Top", 10, 3, 0, 20},
                      // 26 x 3 / 7 = 11.14, rounded to 11.
                      ThumbCase{"ThreeOfSeven", 10, 3, 3, 31},
                      // 26 x 4 / 7 = 14.86, rounded to 15.
                      ThumbCase{"FourOfSeven", 10, 3, 4, 35}, ThumbCase{"End", 10, 3, 7, 46},
                      ThumbCase{"PageLargerThanTheLines", 2, 3, 0, 20},
                      // Nothing to scroll: the top, not a division by zero.
                      ThumbCase{"PageEqualToTheLines", 3, 3, 0, 20}),
    [](const ::testing::TestParamInfo<ThumbCase>& info) { return std::string(info.param.name); });

TEST_F(ListBoxControlTest, AThumbWithoutASkinLengthIsSizedToTheShorterTrack)
{
    // "root/bar_partial": 12 x 60 and no thumb length. Before attaching, the up button is
    // as high as the bar is wide: a track of 60 - 12 - 12 = 36.
    lx::ScrollBarControl bar("root/bar_partial");
    EXPECT_EQ(bar.GetTrackSize(), 36);
    bar.SetMaxValue(10);
    bar.SetPageSize(4);
    // 36 / 10 x 4 = 14.4, rounded to 14.
    EXPECT_EQ(bar.GetThumbSize(), 14);
    bar.SetValue(6);
    EXPECT_EQ(bar.GetThumbPosition(), 12 + 36 - 14);
}

TEST_F(ListBoxControlTest, ADraggedThumbMovesTheListWithIt)
{
    lx::ListBoxControl list(&widgets, "root/list");
    fill(list, 10);
    auto* bar = dynamic_cast<lx::ScrollBarControl*>(list.scroll_bar());
    ASSERT_NE(bar, nullptr);
    // From the top (y 20) down its whole travel of 26 pixels: the last page.
    bar->MouseDownButton(5, 21, 0, 1);
    ASSERT_TRUE(bar->mThumbDragging);
    bar->MouseDragged(5, 21 + 26);
    EXPECT_EQ(bar->mValue, 7.0);
    EXPECT_EQ(list.mScrollPosition, 7.0);
    EXPECT_EQ(bar->GetThumbPosition(), 46);
    // Half way back up: 13 pixels are 3.5 lines.
    bar->MouseDragged(5, 21 + 13);
    EXPECT_DOUBLE_EQ(bar->mValue, 3.5);
    bar->MouseUpButton(5, 21 + 13, 0, 1);
    EXPECT_FALSE(bar->mThumbDragging);
}

} // namespace
