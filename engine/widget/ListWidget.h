#pragma once
#include <string>
#include <vector>

#include "engine/graphics/Color.h"
#include "engine/widget/ScrollListener.h"
#include "engine/widget/Widget.h"

namespace Zesty {

class Font;
class ListListener;
class ScrollbarWidget;

// A vertical list of text lines with a highlighted line under the pointer and a selected
// line, scrolled by an attached ScrollbarWidget and the wheel. Lists chained through
// previousList and nextList are the columns of one table: they share highlight,
// selection, scrolling, line colours and line removal, and sort together.
class ListWidget : public Widget, public ScrollListener {
public:
    // Colour table entries.
    static constexpr int COLOR_BKG = 0;
    static constexpr int COLOR_OUTLINE = 1;
    static constexpr int COLOR_TEXT = 2;
    static constexpr int COLOR_HILITE = 3;
    static constexpr int COLOR_SELECT = 4;
    static constexpr int COLOR_SELECT_TEXT = 5;

    ListWidget(int id, Font* font, ListListener* listener);
    ~ListWidget() override;

    void DetachManager(WidgetManager* manager) override;
    void Paint(Graphics* graphics) override;
    void OrderChanged() override;
    void Resize(int x, int y, int width, int height) override;
    void MouseLeft() override;
    void MouseMoved(int x, int y) override;
    void MouseDownButton(int x, int y, int button, int count) override;
    void WheelTurned(int delta) override;
    void ScrollPositionChanged(int id, double position) override;

    virtual std::string SortText(int index);
    virtual void SortLines(bool descending);
    virtual std::string LineAt(int index);
    virtual int AddLine(const std::string& text, bool sorted);
    virtual void SetLine(int index, const std::string& text);
    virtual int LineCount();
    virtual int FindLine(const std::string& text);
    virtual void SetLineColorByText(const std::string& text, const Color& color);
    virtual void SetLineColor(int index, const Color& color);
    virtual void RemoveLine(int index);
    virtual void RemoveAllLines();
    virtual int WidestLineWidth();
    virtual int HeightForAllLines();
    virtual void SetSelectedIndex(int index);

    int mId = 0;
    Font* mFont = nullptr;
    ScrollbarWidget* mScrollbar = nullptr;
    int mJustification = 0;
    std::vector<std::string> mLines;
    std::vector<Color> mLineColors;
    double mScrollPosition = 0.0;
    double mPageSize = 0.0;
    int mHighlight = -1;
    int mSelection = -1;
    ListListener* mListener = nullptr;
    ListWidget* mPreviousList = nullptr;
    ListWidget* mNextList = nullptr;
    bool mNextColumnFirst = false;
    bool mDrawOutline = true;
    int mSortKeyDigits = 0;
    int mLineHeight = -1;
    bool mHighlightBar = false;
    bool mHandCursorOverLines = true;

protected:
    // The lists of the chain, from the first.
    std::vector<ListWidget*> Chain();
    // The line height in use: the fixed one, else the font's.
    int RowHeight();
    bool IsValidIndex(int index) const { return index >= 0 && index < static_cast<int>(mLines.size()); }
};

} // namespace Zesty
