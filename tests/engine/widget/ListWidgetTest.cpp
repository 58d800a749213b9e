/*
 * Exercises list widgets through a manager, both alone and as a chain of two columns linked by
 * Chain. In a chain, adding, removing, colouring, selecting, scrolling, highlighting and sorting
 * in one column are mirrored in the other. The listener log records clicks, highlight changes with
 * their old and new index, and detachment, each with the list's id. The fixture puts only the
 * first list in the manager, at 100 x 58 at (10, 10). With 10-pixel lines and 4 pixels of margin
 * above and below, five lines fit.
 */
#include <gtest/gtest.h>

#include "WidgetTestSupport.h"
#include "engine/widget/ListListener.h"
#include "engine/widget/ListWidget.h"
#include "engine/widget/ScrollbarWidget.h"
#include "engine/widget/WidgetManager.h"

namespace widgettest {
namespace {

using Zesty::ListWidget;

struct ListLog : Zesty::ListListener {
    void ListLineClicked(int id, int index, int count) override
    {
        log.push_back("clicked " + std::to_string(id) + " " + std::to_string(index) + " " + std::to_string(count));
    }
    void ListDetached(int id) override { log.push_back("detached " + std::to_string(id)); }
    void ListHighlightChanged(int id, int oldIndex, int newIndex) override
    {
        log.push_back("hilite " + std::to_string(id) + " " + std::to_string(oldIndex) + " " + std::to_string(newIndex));
    }
    Log log;
};

std::vector<std::string> Lines(ListWidget& list)
{
    std::vector<std::string> out;
    for (int i = 0; i < list.LineCount(); ++i)
        out.push_back(list.LineAt(i));
    return out;
}

// Lines 10 pixels high in a list of 100 x 58 at (10, 10): five lines fit.
class ListTest : public ::testing::Test {
protected:
    // Both lists share the font and the listener, so their log entries differ only in the id, 1 or
    // 2.
    ListTest() : manager(nullptr), list(1, &font, &listener), second(2, &font, &listener)
    {
        manager.SetPointMapping(Zesty::Rect(0, 0, 300, 300), Zesty::Rect(0, 0, 300, 300));
        list.Resize(10, 10, 100, 58);
        manager.AddChild(&list);
    }
    ~ListTest() override { manager.RemoveAllChildren(false, false); }

    // Links the two lists in both directions; some tests below then start an operation on the
    // second list and check the first.
    void Chain()
    {
        list.mNextList = &second;
        second.mPreviousList = &list;
    }

    FixedFont font{6, 8, 10};
    ListLog listener;
    Zesty::WidgetManager manager;
    ListWidget list;
    ListWidget second;
};

TEST_F(ListTest, SortedAddsFindTheirPlaceAndOthersAppend)
{
    // Unsorted adds append and return the new index. A sorted add returns where it landed in
    // order: "b" goes between "a" and "c", and "d" goes at the end.
    EXPECT_EQ(list.AddLine("a", false), 0);
    EXPECT_EQ(list.AddLine("c", false), 1);
    EXPECT_EQ(list.AddLine("b", true), 1);
    EXPECT_EQ(list.AddLine("d", true), 3);
    EXPECT_EQ(Lines(list), (std::vector<std::string>{"a", "b", "c", "d"}));
    EXPECT_EQ(list.FindLine("c"), 2);
    EXPECT_EQ(list.FindLine("x"), -1);
    // (58 - 8) / 10 gives a page of five lines.
    EXPECT_EQ(list.mPageSize, 5.0);
}

TEST_F(ListTest, ColumnsOfAChainMoveTogether)
{
    Chain();
    list.AddLine("b", false);
    second.AddLine("x", false);
    list.AddLine("a", true);
    // Each add puts "-" in the same row of the other column, so the rows stay aligned. "b" and "x"
    // each got a partner, and the sorted "a" at row 0 pushed a "-" into row 0 of the second list.
    EXPECT_EQ(Lines(list), (std::vector<std::string>{"a", "b", "-"}));
    EXPECT_EQ(Lines(second), (std::vector<std::string>{"-", "-", "x"}));

    list.SetLineColor(1, Zesty::Color(9, 9, 9));
    EXPECT_EQ(second.mLineColors[1], Zesty::Color(9, 9, 9));
    second.SetSelectedIndex(2);
    EXPECT_EQ(list.mSelection, 2);
    // Removing row 0 from the second list also removes row 0, "a", from the first.
    second.RemoveLine(0);
    EXPECT_EQ(Lines(list), (std::vector<std::string>{"b", "-"}));
    EXPECT_EQ(Lines(second), (std::vector<std::string>{"-", "x"}));

    list.ScrollPositionChanged(0, 1.5);
    EXPECT_EQ(second.mScrollPosition, 1.5);
    second.RemoveAllLines();
    EXPECT_EQ(list.LineCount(), 0);
    // Clearing either column clears both and drops the selection to -1.
    EXPECT_EQ(list.mSelection, -1);
}

TEST_F(ListTest, RemovingALineChecksItsIndexButStillUpdatesTheScrollbar)
{
    Zesty::ScrollbarWidget bar(0, &list);
    // The list passes its line count to the bar's maximum, so seven lines give a maximum of 7.
    list.mScrollbar = &bar;
    for (const char* line : {"a", "b", "c", "d", "e", "f", "g"})
        list.AddLine(line, false);
    EXPECT_EQ(bar.mMaxValue, 7);
    bar.mMaxValue = 0; // to see the update
    // An out-of-range index leaves the lines alone, yet the bar's maximum is still set back to the
    // line count of 7.
    list.RemoveLine(-1);
    EXPECT_EQ(list.LineCount(), 7);
    EXPECT_EQ(bar.mMaxValue, 7);
    list.RemoveLine(7);
    list.RemoveLine(-5);
    EXPECT_EQ(list.LineCount(), 7);
    list.RemoveLine(0);
    EXPECT_EQ(list.LineAt(0), "b");
    EXPECT_EQ(bar.mMaxValue, 6);
    // Out-of-range reads give an empty string, and out-of-range writes change nothing.
    EXPECT_EQ(list.LineAt(99), "");
    list.SetLine(99, "x");
    list.SetLineColor(99, Zesty::Color(1, 1, 1));
    EXPECT_EQ(list.LineCount(), 6);
    // Cleared before the local bar goes out of scope.
    list.mScrollbar = nullptr;
}

TEST_F(ListTest, ThePointerHighlightsTheLineUnderItAndAClickReportsIt)
{
    Chain();
    for (const char* line : {"a", "b", "c"})
        list.AddLine(line, false);
    manager.DispatchMouseMoveOrDrag(20, 12); // within the top 4 pixels
    EXPECT_EQ(list.mHighlight, 0);
    manager.DispatchMouseMoveOrDrag(20, 35); // (25 - 4) / 10 = 2.1
    EXPECT_EQ(list.mHighlight, 2);
    // The highlight reaches the chained second list too, and each column logs its own change.
    EXPECT_EQ(second.mHighlight, 2);
    manager.DispatchMouseDown(20, 35, 2);
    manager.DispatchMouseUp(20, 35, 1);
    manager.DispatchMouseDown(20, 35, -1);
    manager.DispatchMouseUp(20, 35, -1);
    // Three lines end 4 + 30 = 34 pixels down, at y = 44, so y = 60 clears the highlight in both
    // columns.
    manager.DispatchMouseMoveOrDrag(20, 60); // past the last line
    manager.DispatchMouseDown(20, 60, 1);    // nothing highlighted: no click
    manager.DispatchMouseUp(20, 60, 1);
    // The highlight is already clear, so this move logs nothing more.
    manager.DispatchMouseMoveOrDrag(200, 200);
    EXPECT_EQ(listener.log, (Log{"hilite 1 -1 0", "hilite 2 -1 0", "hilite 1 0 2", "hilite 2 0 2",
                                 "clicked 1 2 2", "clicked 1 2 1", "hilite 1 2 -1", "hilite 2 2 -1"}));
}

TEST_F(ListTest, TheMouseLeavingClearsTheHighlightOfTheChain)
{
    Chain();
    list.AddLine("a", false);
    manager.DispatchMouseMoveOrDrag(20, 15);
    listener.log.clear();
    // Leaving the widget clears the line-0 highlight in both chained lists.
    manager.DispatchMouseExit(0, 0);
    EXPECT_EQ(listener.log, (Log{"hilite 1 0 -1", "hilite 2 0 -1"}));
}

TEST_F(ListTest, TheWheelScrollsFiveLinesThroughTheScrollbar)
{
    Zesty::ScrollbarWidget bar(0, &list);
    list.mScrollbar = &bar;
    // Twenty lines with a page of five make 15 the last scroll position.
    for (int i = 0; i < 20; ++i)
        list.AddLine(std::to_string(i), false);
    list.Resize(10, 10, 100, 58);
    bar.SetPageSize(list.mPageSize);
    // A negative turn scrolls five lines down. Further turns stop at the last page, 20 - 5 = 15,
    // and a positive turn comes back five.
    list.WheelTurned(-1);
    EXPECT_EQ(list.mScrollPosition, 5.0);
    list.WheelTurned(-120);
    list.WheelTurned(-1);
    list.WheelTurned(-1);
    EXPECT_EQ(list.mScrollPosition, 15.0); // the last page
    list.WheelTurned(1);
    EXPECT_EQ(list.mScrollPosition, 10.0);
    list.mScrollbar = nullptr;
}

TEST_F(ListTest, SortingOrdersEveryColumnByTheJoinedKeys)
{
    Chain();
    // With three digits the keys are padded, so "9" sorts as 009, before 010.
    list.mSortKeyDigits = 3;
    for (const char* line : {"10", "9", "10"})
        list.AddLine(line, false);
    second.mLines = {"b", "z", "a"};
    // The rows are ("10","b"), ("9","z") and ("10","a"). The padded first column decides the
    // order, and the joined second column breaks the tie between the two 10s, giving z, a, b
    // beside 9, 10, 10.
    list.SortLines(false);
    EXPECT_EQ(Lines(list), (std::vector<std::string>{"9", "10", "10"}));
    EXPECT_EQ(Lines(second), (std::vector<std::string>{"z", "a", "b"}));
    list.SortLines(true);
    EXPECT_EQ(Lines(list), (std::vector<std::string>{"10", "10", "9"}));
    EXPECT_EQ(Lines(second), (std::vector<std::string>{"b", "a", "z"}));

    // The next column first: the second column decides.
    list.mNextColumnFirst = true;
    list.SortLines(false);
    EXPECT_EQ(Lines(second), (std::vector<std::string>{"a", "b", "z"}));
    // With the next column first, row 0's key is its second-column text followed by its padded
    // number.
    EXPECT_EQ(list.SortText(0), "a010");

    list.mSortKeyDigits = 0;
    list.mNextColumnFirst = false;
    list.mNextList = nullptr;
    list.SortLines(false);
    // With no padding and no chain, plain text order puts "10" before "9".
    EXPECT_EQ(Lines(list), (std::vector<std::string>{"10", "10", "9"}));
}

TEST_F(ListTest, Measures)
{
    // An empty list still measures 16, which is the horizontal margins alone.
    EXPECT_EQ(list.WidestLineWidth(), 16);
    list.AddLine("abc", false);
    list.AddLine("abcdef", false);
    // "abcdef" is 6 x 6 = 36 pixels, plus those margins.
    EXPECT_EQ(list.WidestLineWidth(), 36 + 16);
    // Two lines of 10 pixels plus 8 pixels of margin.
    EXPECT_EQ(list.HeightForAllLines(), 28);
}

TEST_F(ListTest, LeavingTheManagerTellsTheListener)
{
    // Removing the list from the manager reports its id 1 as detached.
    manager.RemoveChild(&list);
    EXPECT_EQ(listener.log, (Log{"detached 1"}));
}

TEST_F(ListTest, PaintDrawsTheVisibleLinesWithTheSelectionBar)
{
    RecordingImage screen(300, 300);
    Zesty::Graphics graphics(&screen);
    for (const char* line : {"a", "b", "c"})
        list.AddLine(line, false);
    // Justification 1 centres each line, putting 'a' at x = (100 - 6) / 2 = 47.
    list.mJustification = 1;
    list.SetSelectedIndex(1);
    list.Paint(&graphics);
    EXPECT_EQ(screen.calls, (Log{"fill (0,0,100,58) 255/255/255/255", "fill (0,14,100,10) 0/0/128/255",
                                 "rect (0,0,99,57) 255/255/255/255"}));
    Log drawn = *font.mDrawn;
    ASSERT_EQ(drawn.size(), 3u);
    EXPECT_EQ(drawn[0].substr(0, 19), "'a' 47,12 0/0/0/255");
    // The selected line is drawn in white, one line lower at y = 22.
    EXPECT_EQ(drawn[1].substr(0, 25), "'b' 47,22 255/255/255/255");
}

} // namespace
} // namespace widgettest
