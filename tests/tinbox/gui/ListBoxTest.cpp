/*
 * Tests ListBox and ScrollBar on a bare WidgetManager, with the fixture skin loaded in SetUp.
 * ListBox reads place, font and colours from its skin path and grows a ScrollBar child when its
 * lines outnumber a page. It drops that bar when they fit again, keeps its selection within its
 * lines and routes listener clicks by id. ScrollBar takes its size, thumb and button pictures from
 * the skin, swaps pictures with the mouse, and once attached to a list moves it one line per arrow
 * press.
 */
#include "tinbox/gui/ListBox.h"

#include "ControlsFixture.h"
#include "engine/widget/ListListener.h"
#include "tinbox/gui/ScrollBar.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using namespace quarn::tinbox;
using namespace controls_test;

class ListBoxTest : public ::testing::Test {
protected:
    void SetUp() override { fixture.load(); }

    // Lines of 20 pixels: a 68-pixel list holds three (3 x 20 + 8).
    void twenty_pixel_lines(ListBox& list)
    {
        // Resize is called with the unchanged rectangle so the list works out its page from the
        // new line height.
        list.mLineHeight = 20;
        list.Resize(list.mX, list.mY, list.mWidth, list.mHeight);
    }

    SkinFixture fixture;
    Zesty::WidgetManager widgets{nullptr};
};

TEST_F(ListBoxTest, IsPlacedAndColouredFromTheSkinAndAddsItself)
{
    ListBox list(&widgets, "root/list");
    EXPECT_EQ(Zesty::Rect(list.mX, list.mY, list.mWidth, list.mHeight), Zesty::Rect(10, 10, 100, 68));
    EXPECT_TRUE(widgets.HasWidget(&list));
    EXPECT_EQ(list.mFont, fixture.skin().font("root/list/font"));
    EXPECT_EQ(list.GetColor(ListBox::COLOR_TEXT).ToInt(), Zesty::Color(1, 2, 3).ToInt());
    EXPECT_EQ(list.GetColor(ListBox::COLOR_OUTLINE).ToInt(), Zesty::Color(9, 9, 9).ToInt());
    EXPECT_EQ(list.GetColor(ListBox::COLOR_BKG).ToInt(), Zesty::Color(0, 0, 0, 0).ToInt());
    EXPECT_EQ(list.skin_path(), "root/list");
}

TEST_F(ListBoxTest, WithoutAFontNoListIsMade)
{
    try {
        ListBox list(&widgets, "root/other");
        FAIL() << "no error";
    } catch (const std::runtime_error& e) {
        // The constructor throws when the skin path has no font, naming the missing id, and leaves
        // nothing in the manager.
        EXPECT_STREQ(e.what(), "Font resource not found: root/other/font");
    }
    EXPECT_TRUE(widgets.Children().empty());
}

TEST_F(ListBoxTest, AScrollBarComesWhenTheLinesDoNotFitAndGoesWhenTheyDo)
{
    ListBox list(&widgets, "root/list");
    twenty_pixel_lines(list);
    for (const char* line : {"one", "two", "three"})
        list.add_line(line);
    EXPECT_EQ(list.scroll_bar(), nullptr);
    // A fourth line exceeds the page of three, so a bar appears.
    list.add_line("four");
    ASSERT_NE(list.scroll_bar(), nullptr);
    ScrollBar* bar = list.scroll_bar();
    EXPECT_EQ(list.mScrollbar, bar);
    EXPECT_TRUE(list.HasChild(bar));
    // The bar sits at the list's right edge, 100 - 12 = 88, over the full 68-pixel height. Its
    // maximum is the line count and its page the visible lines.
    EXPECT_EQ(Zesty::Rect(bar->mX, bar->mY, bar->mWidth, bar->mHeight), Zesty::Rect(88, 0, 12, 68));
    EXPECT_EQ(bar->mMaxValue, 4.0);
    EXPECT_EQ(bar->mPageSize, 3.0);
    list.remove_line(3);
    EXPECT_EQ(list.scroll_bar(), nullptr);
    EXPECT_EQ(list.mScrollbar, nullptr);
    EXPECT_TRUE(list.Children().empty());
    list.add_line("four");
    list.clear();
    EXPECT_EQ(list.scroll_bar(), nullptr);
}

TEST_F(ListBoxTest, RemovingLinesKeepsTheSelectionInside)
{
    ListBox list(&widgets, "root/list");
    list.add_line("one");
    list.add_line("two");
    list.set_selection(1);
    // Removing the selected last line moves the selection to the new last line, from 1 to 0.
    // Removing the only line leaves -1, and line() past the end answers an empty string.
    list.remove_line(1);
    EXPECT_EQ(list.selection(), 0);
    list.remove_line(0);
    EXPECT_EQ(list.selection(), -1);
    EXPECT_EQ(list.line(0), "");
}

TEST_F(ListBoxTest, ClicksSelectAndDoubleClicksCallBack)
{
    ListBox list(&widgets, "root/list");
    list.add_line("one");
    list.add_line("two");
    std::vector<int> doubled;
    list.set_on_double_click([&](int index) { doubled.push_back(index); });
    // The last argument is the click count: 1 selects, 2 calls the double-click callback with the
    // line, and -1, a right click, changes neither.
    list.mListener->ListLineClicked(list.mId, 1, 1);
    EXPECT_EQ(list.selection(), 1);
    EXPECT_TRUE(doubled.empty());
    list.mListener->ListLineClicked(list.mId, 1, 2);
    list.mListener->ListLineClicked(list.mId, 0, -1); // a right click
    EXPECT_EQ(doubled, std::vector<int>{1});
    EXPECT_EQ(list.selection(), 1);
    // An id that is no longer registered is ignored.
    Zesty::ListListener* listener = list.mListener;
    const int id = list.mId;
    {
        ListBox gone(&widgets, "root/list");
        EXPECT_EQ(gone.mId, id + 1);
    }
    // gone took id + 1 and was destroyed, so this call names a removed id and must be ignored.
    listener->ListLineClicked(id + 1, 0, 1);
}

class ScrollBarTest : public ::testing::Test {
protected:
    void SetUp() override { fixture.load(); }

    SkinFixture fixture;
    Zesty::WidgetManager widgets{nullptr};
};

TEST_F(ScrollBarTest, TakesItsSizeThumbAndPicturesFromTheSkin)
{
    ScrollBar bar("root/bar");
    // The height of 60 comes from the background picture and the thumb length of 10 from the thumb
    // picture's height, and both thumb accessors agree.
    EXPECT_EQ(Zesty::Point(bar.mWidth, bar.mHeight), Zesty::Point(12, 60));
    EXPECT_EQ(bar.thumb_length(), 10);
    EXPECT_EQ(bar.ThumbLength(), 10);
    EXPECT_EQ(bar.current_thumb(), fixture.skin().image("root/bar/thumb_normal"));
    EXPECT_EQ(bar.background(), fixture.skin().image("root/bar/background"));
    auto* up = dynamic_cast<ScrollBarButton*>(bar.mUpButton);
    auto* down = dynamic_cast<ScrollBarButton*>(bar.mDownButton);
    ASSERT_NE(up, nullptr);
    ASSERT_NE(down, nullptr);
    EXPECT_EQ(up->current_picture(), fixture.skin().image("root/bar/buttons/up/normal"));
    EXPECT_EQ(down->current_picture(), nullptr); // no pictures: the engine's arrow
    // Without pictures, the down button still gets 12x12 at the bar's foot, since 60 - 12 = 48.
    EXPECT_EQ(Zesty::Rect(down->mX, down->mY, down->mWidth, down->mHeight), Zesty::Rect(0, 48, 12, 12));
}

TEST_F(ScrollBarTest, ButtonPicturesFollowTheMouse)
{
    ScrollBar bar("root/bar");
    auto* up = dynamic_cast<ScrollBarButton*>(bar.mUpButton);
    up->MouseEntered();
    EXPECT_EQ(up->current_picture(), fixture.skin().image("root/bar/buttons/up/active"));
    up->MouseDownButton(1, 1, 0, 1);
    EXPECT_EQ(up->current_picture(), fixture.skin().image("root/bar/buttons/up/selected"));
    up->MouseUpButton(1, 1, 0, 1);
    EXPECT_EQ(up->current_picture(), fixture.skin().image("root/bar/buttons/up/active"));
    up->MouseLeft();
    EXPECT_EQ(up->current_picture(), fixture.skin().image("root/bar/buttons/up/normal"));
}

TEST_F(ScrollBarTest, APartialSetOfThumbPicturesStartsWithTheEnginesThumb)
{
    ScrollBar bar("root/bar_partial");
    // With only thumb_normal present, the bar starts on the engine thumb (null, length -1) and
    // takes the picture after the first mouse leave.
    EXPECT_EQ(bar.current_thumb(), nullptr);
    EXPECT_EQ(bar.thumb_length(), -1);
    bar.MouseLeft();
    EXPECT_EQ(bar.current_thumb(), fixture.skin().image("root/bar_partial/thumb_normal"));
}

TEST_F(ScrollBarTest, TheThumbLightsUpUnderTheMouse)
{
    ScrollBar bar("root/bar");
    bar.SetMaxValue(10);
    bar.SetPageSize(4);
    // t + 1 is inside the 10-pixel thumb, and t + 10 is just past it.
    const int t = bar.ThumbPosition();
    bar.MouseMoved(5, t + 1);
    EXPECT_EQ(bar.current_thumb(), fixture.skin().image("root/bar/thumb_active"));
    bar.MouseMoved(5, t + 10);
    EXPECT_EQ(bar.current_thumb(), fixture.skin().image("root/bar/thumb_normal"));
}

TEST_F(ScrollBarTest, ArrowsMoveTheAttachedListByOneLine)
{
    ListBox list(&widgets, "root/list");
    list.mLineHeight = 20;
    ScrollBar bar("root/bar");
    auto* up = dynamic_cast<ScrollBarButton*>(bar.mUpButton);
    auto* down = dynamic_cast<ScrollBarButton*>(bar.mDownButton);
    up->mListener->ButtonPressed(1);
    EXPECT_EQ(bar.mValue, 0.0); // detached: nothing

    for (int i = 0; i < 10; ++i)
        list.mLines.push_back("line");
    // 88 = 4 x 20 + 8, giving a page of 4 lines out of 10.
    list.Resize(0, 0, 100, 88); // a page of 4
    bar.attach(&list);
    EXPECT_EQ(bar.mMaxValue, 10.0);
    EXPECT_EQ(bar.mPageSize, 4.0);
    up->mListener->ButtonPressed(1);
    // At 0 the up arrow cannot go lower. The down arrow moves one line, and the list's scroll
    // position follows.
    EXPECT_EQ(bar.mValue, 0.0);
    down->mListener->ButtonPressed(2);
    EXPECT_EQ(bar.mValue, 1.0);
    EXPECT_EQ(list.mScrollPosition, 1.0);

    // Attached elsewhere: it leaves the first list.
    ListBox other(&widgets, "root/list");
    bar.attach(&other);
    EXPECT_FALSE(list.HasChild(&bar));
    EXPECT_EQ(list.mScrollbar, nullptr);
    EXPECT_TRUE(other.HasChild(&bar));
    bar.attach(nullptr);
    EXPECT_EQ(other.mScrollbar, nullptr);
}

} // namespace
