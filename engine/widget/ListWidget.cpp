/*
 * Draws a scrollable list of text lines and keeps lists linked through mPreviousList and mNextList
 * in step as the columns of one table. Line insertion and removal, colours, highlight and
 * selection are applied to every list that Chain() returns. Scroll positions arrive through
 * ScrollPositionChanged, which each list passes on along mNextList. AddLine puts a "-" filler line
 * into the other columns so row indices stay aligned, and SortLines builds one key per row across
 * the columns and reorders every column by the same permutation.
 */
#include "engine/widget/ListWidget.h"

#include <algorithm>
#include <cmath>
#include <numeric>

#include "engine/graphics/Font.h"
#include "engine/graphics/Graphics.h"
#include "engine/widget/ListListener.h"
#include "engine/widget/ScrollbarWidget.h"
#include "engine/widget/WidgetManager.h"

namespace Zesty {

// A font fixes mLineHeight at that font's height. With no font it stays -1, and RowHeight answers
// 0 until a font is present.
ListWidget::ListWidget(int id, Font* font, ListListener* listener)
    : mId(id), mFont(font), mListener(listener), mLineHeight(font ? font->GetHeight() : -1)
{
    static const int kColors[6][3] = {{255, 255, 255}, {255, 255, 255}, {0, 0, 0},
                                      {0, 192, 0},     {0, 0, 128},     {255, 255, 255}};
    SetColorsRgb(kColors, 6);
}

ListWidget::~ListWidget() = default;

// Walks back along mPreviousList to the first list, then forward along mNextList, collecting each
// list at most once. Example: A<->B<->C called on C walks back to A and returns A, B, C.
std::vector<ListWidget*> ListWidget::Chain()
{
    ListWidget* first = this;
    // A chain that loops back on itself is walked once.
    std::vector<ListWidget*> seen{this};
    while (first->mPreviousList && std::find(seen.begin(), seen.end(), first->mPreviousList) == seen.end()) {
        first = first->mPreviousList;
        seen.push_back(first);
    }
    std::vector<ListWidget*> chain;
    for (ListWidget* list = first; list && std::find(chain.begin(), chain.end(), list) == chain.end();
         list = list->mNextList)
        chain.push_back(list);
    return chain;
}

// A zero result, with no fixed height and no font, is guarded against by Resize and MouseMoved.
int ListWidget::RowHeight()
{
    if (mLineHeight != -1)
        return mLineHeight;
    return mFont ? mFont->GetHeight() : 0;
}

// The listener is told after the base class has finished its own detaching.
void ListWidget::DetachManager(WidgetManager* manager)
{
    Widget::DetachManager(manager);
    if (mListener)
        mListener->ListDetached(mId);
}

void ListWidget::Paint(Graphics* graphics)
{
    graphics->SetColor(GetColor(COLOR_BKG));
    graphics->FillRect(0, 0, mWidth, mHeight);
    const int count = static_cast<int>(mLines.size());
    const int rowHeight = RowHeight();
    if (mFont && count > 0) {
        // Text is clipped 4 pixels in from every edge. The selection bar below spans the full
        // width but keeps the same top and bottom inset.
        Graphics text(*graphics);
        text.IntersectClip(4, 4, mWidth - 8, mHeight - 8);
        text.SetFont(mFont);
        Graphics bar(*graphics);
        bar.IntersectClip(0, 4, mWidth, mHeight - 8);
        // Rows run from the truncated scroll position to one page plus one row further, so a
        // partly visible bottom row is drawn. Example: position 2.5 and page 4.0 give rows 2 to 7,
        // clamped to the last line.
        const int first = std::max(static_cast<int>(mScrollPosition), 0);
        const int last = std::min(count - 1, first + static_cast<int>(mPageSize) + 1);
        // With a fixed line height the text is centred in its row. The constructor sets that
        // height from the font, which makes this offset 0.
        const int textOffset = mLineHeight == -1 ? 0 : (mLineHeight - mFont->GetHeight()) / 2;
        const int ascent = mFont->GetAscent();
        for (int i = first; i <= last; ++i) {
            // The fractional scroll position shifts rows smoothly: at position 2.5, row 2 starts
            // half a row above the top inset.
            const int y = static_cast<int>((i - mScrollPosition) * rowHeight) + 4;
            // The selected row always gets a bar; the highlighted row gets one only when
            // mHighlightBar is set.
            if (i == mSelection || (i == mHighlight && mHighlightBar)) {
                bar.SetColor(GetColor(COLOR_SELECT));
                bar.FillRect(0, y, mWidth, rowHeight);
            }
            const std::string& line = mLines[static_cast<std::size_t>(i)];
            // Text colour priority: the highlighted row, then the selected row when all six colour
            // entries exist, then the row's own colour, then the default text colour.
            if (i == mHighlight)
                text.SetColor(GetColor(COLOR_HILITE));
            else if (i == mSelection && mColors.size() >= 6)
                text.SetColor(GetColor(COLOR_SELECT_TEXT));
            else
                text.SetColor(static_cast<std::size_t>(i) < mLineColors.size() ? mLineColors[static_cast<std::size_t>(i)]
                                                                               : GetColor(COLOR_TEXT));
            const int w = mFont->GetStringWidth(line);
            // mJustification 0 aligns left at 4 pixels and 1 centres. Any other value aligns right
            // with a 4-pixel margin.
            int x = mWidth - w - 4;
            if (mJustification == 0)
                x = 4;
            else if (mJustification == 1)
                x = (mWidth - w) / 2;
            text.DrawString(line, x, y + ascent + textOffset);
        }
    }
    // The outline is drawn last with the unclipped graphics, so it lies over the rows.
    if (mDrawOutline) {
        graphics->SetColor(GetColor(COLOR_OUTLINE));
        graphics->DrawRect(0, 0, mWidth - 1, mHeight - 1);
    }
}

// Asks the manager to place the next column and the scrollbar in front of this list. Without a
// manager nothing is reordered.
void ListWidget::OrderChanged()
{
    if (!mWidgetManager)
        return;
    if (mNextList)
        mWidgetManager->PlaceInFrontOf(mNextList, this);
    if (mScrollbar)
        mWidgetManager->PlaceInFrontOf(mScrollbar, this);
}

// The page is the number of rows that fit inside the 4-pixel top and bottom insets, kept
// fractional. Example: height 108 and row height 20 give (108 - 8) / 20 = 5.0. A height of 28 or
// less, or a zero row height, gives 1.0.
void ListWidget::Resize(int x, int y, int width, int height)
{
    Widget::Resize(x, y, width, height);
    const int rowHeight = RowHeight();
    if (rowHeight > 0 && height > rowHeight + 8)
        mPageSize = (height - 8.0) / rowHeight;
    else
        mPageSize = 1.0;
    if (mScrollbar)
        mScrollbar->SetPageSize(mPageSize);
}

// Clears the highlight in every column, calling a listener only if its column had a highlight,
// then sets the application cursor to 0.
void ListWidget::MouseLeft()
{
    for (ListWidget* list : Chain()) {
        const int old = list->mHighlight;
        list->mHighlight = -1;
        if (old != -1 && list->mListener)
            list->mListener->ListHighlightChanged(list->mId, old, -1);
        list->Invalidate();
    }
    SetAppCursor(0);
}

void ListWidget::MouseMoved(int, int y)
{
    const int rowHeight = RowHeight();
    int index = -1;
    if (rowHeight > 0) {
        // The row counts down from the top inset and adds the scroll position. Example: y 54, row
        // height 20 and position 1.5 give 2.5 + 1.5 = 4.0, row 4. A value between -1 and 0
        // truncates to row 0; anything non-finite, at or below -1, or past the last line gives -1.
        const double row = (y - 4.0) / rowHeight + mScrollPosition;
        if (std::isfinite(row) && row > -1.0 && row < static_cast<double>(mLines.size()))
            index = static_cast<int>(row);
        if (index >= static_cast<int>(mLines.size()))
            index = -1;
    }
    // The change is judged against this list's highlight only, and every column is then set to the
    // same index.
    if (index != mHighlight) {
        for (ListWidget* list : Chain()) {
            const int old = list->mHighlight;
            list->mHighlight = index;
            if (old != index && list->mListener)
                list->mListener->ListHighlightChanged(list->mId, old, index);
            list->Invalidate();
        }
    }
    SetAppCursor(mHighlight != -1 && mHandCursorOverLines ? 1 : 0);
}

// Reports the highlighted line, not the press position, and ignores the button. A press with no
// highlight reports nothing.
void ListWidget::MouseDownButton(int, int, int, int count)
{
    if (mHighlight != -1 && mListener)
        mListener->ListLineClicked(mId, mHighlight, count);
}

// Each wheel event moves the scrollbar by five rows, toward the start for a positive delta.
// SetValue clamps the value and tells the bar's listener.
void ListWidget::WheelTurned(int delta)
{
    if (!mScrollbar)
        return;
    if (delta > 0)
        mScrollbar->SetValue(mScrollbar->mValue - 5.0);
    else if (delta < 0)
        mScrollbar->SetValue(mScrollbar->mValue + 5.0);
}

// Forwards the position before taking it, so a position given to the first column scrolls every
// later column. The id is not used.
void ListWidget::ScrollPositionChanged(int id, double position)
{
    if (mNextList && mNextList != this)
        mNextList->ScrollPositionChanged(id, position);
    mScrollPosition = position;
    Invalidate();
}

// The key joins this column's text with the keys of the later columns, in the order
// mNextColumnFirst picks. Text shorter than mSortKeyDigits is left-padded with '0' so numbers
// compare by value: with 3 digits, "7" becomes "007" and sorts before "012". A missing row
// contributes only padding.
std::string ListWidget::SortText(int index)
{
    std::string own = IsValidIndex(index) ? mLines[static_cast<std::size_t>(index)] : std::string();
    if (static_cast<int>(own.size()) < mSortKeyDigits)
        own.insert(0, static_cast<std::size_t>(mSortKeyDigits) - own.size(), '0');
    if (!mNextList || mNextList == this)
        return own;
    const std::string next = mNextList->SortText(index);
    return mNextColumnFirst ? next + own : own + next;
}

void ListWidget::SortLines(bool descending)
{
    const int count = static_cast<int>(mLines.size());
    std::vector<std::string> keys;
    for (int i = 0; i < count; ++i)
        keys.push_back(SortText(i));
    std::vector<int> order(static_cast<std::size_t>(count));
    std::iota(order.begin(), order.end(), 0);
    // A stable bubble sort: equal keys keep their order. Keys compare byte by byte,
    // the shorter first on a tie.
    for (int pass = 0; pass < count; ++pass) {
        bool swapped = false;
        for (int i = 0; i + 1 < count - pass; ++i) {
            const int c = keys[static_cast<std::size_t>(i + 1)].compare(keys[static_cast<std::size_t>(i)]);
            // Descending order swaps when the later key is greater, so equal keys never swap in
            // either direction.
            if (descending ? c > 0 : c < 0) {
                std::swap(keys[static_cast<std::size_t>(i)], keys[static_cast<std::size_t>(i + 1)]);
                std::swap(order[static_cast<std::size_t>(i)], order[static_cast<std::size_t>(i + 1)]);
                swapped = true;
            }
        }
        if (!swapped)
            break;
    }
    // Every column of the chain is rebuilt in the same row order. Rows a column lacks are skipped,
    // and a colour is carried only for rows that had one.
    for (ListWidget* list : Chain()) {
        std::vector<std::string> lines;
        std::vector<Color> colors;
        for (int index : order) {
            if (!list->IsValidIndex(index))
                continue;
            lines.push_back(list->mLines[static_cast<std::size_t>(index)]);
            if (static_cast<std::size_t>(index) < list->mLineColors.size())
                colors.push_back(list->mLineColors[static_cast<std::size_t>(index)]);
        }
        list->mLines = std::move(lines);
        list->mLineColors = std::move(colors);
        list->Invalidate();
    }
}

// An out-of-range index yields an empty string.
std::string ListWidget::LineAt(int index)
{
    return IsValidIndex(index) ? mLines[static_cast<std::size_t>(index)] : std::string();
}

int ListWidget::AddLine(const std::string& text, bool sorted)
{
    const Color color = GetColor(COLOR_TEXT);
    int result = static_cast<int>(mLines.size());
    int at = -1;
    // A sorted insert goes before the first line that compares greater, so equal lines land after
    // their equals. If no line is greater, the text is appended.
    if (sorted && !mLines.empty()) {
        for (std::size_t i = 0; i < mLines.size(); ++i) {
            if (mLines[i].compare(text) > 0) {
                at = static_cast<int>(i);
                break;
            }
        }
    }
    for (ListWidget* list : Chain()) {
        // Other columns get a "-" placeholder in the same row, keeping row indices aligned across
        // the chain.
        const std::string& line = list == this ? text : std::string("-");
        if (at >= 0) {
            // The position is clamped to each column's own length, so a shorter column appends
            // instead.
            const auto pos = static_cast<std::size_t>(std::min(at, static_cast<int>(list->mLines.size())));
            list->mLines.insert(list->mLines.begin() + static_cast<std::ptrdiff_t>(pos), line);
            const auto colorPos = std::min(pos, list->mLineColors.size());
            list->mLineColors.insert(list->mLineColors.begin() + static_cast<std::ptrdiff_t>(colorPos), color);
        } else {
            list->mLines.push_back(line);
            list->mLineColors.push_back(color);
        }
        list->Invalidate();
    }
    // The return value is the new line's row in this list.
    if (at >= 0)
        result = at;
    // The scrollbar maximum is the line count, so its value runs from 0 to the count minus the
    // page size.
    if (mScrollbar)
        mScrollbar->SetMaxValue(static_cast<double>(mLines.size()));
    return result;
}

// Changes only this column's text; other columns and the line colours are untouched.
void ListWidget::SetLine(int index, const std::string& text)
{
    if (!IsValidIndex(index))
        return;
    mLines[static_cast<std::size_t>(index)] = text;
    Invalidate();
}

int ListWidget::LineCount() { return static_cast<int>(mLines.size()); }

// Returns the first exact match, or -1. SetLineColorByText passes that -1 on, and SetLineColor
// ignores it.
int ListWidget::FindLine(const std::string& text)
{
    for (std::size_t i = 0; i < mLines.size(); ++i)
        if (mLines[i] == text)
            return static_cast<int>(i);
    return -1;
}

void ListWidget::SetLineColorByText(const std::string& text, const Color& color)
{
    SetLineColor(FindLine(text), color);
}

// The index is checked against this list, but a column only gets the colour if it holds one at
// that index.
void ListWidget::SetLineColor(int index, const Color& color)
{
    if (!IsValidIndex(index))
        return;
    for (ListWidget* list : Chain()) {
        if (static_cast<std::size_t>(index) < list->mLineColors.size())
            list->mLineColors[static_cast<std::size_t>(index)] = color;
        list->Invalidate();
    }
}

void ListWidget::RemoveLine(int index)
{
    if (index != -1) {
        for (ListWidget* list : Chain()) {
            // Each column is checked on its own: a bad index removes nothing.
            if (list->IsValidIndex(index))
                list->mLines.erase(list->mLines.begin() + index);
            if (index >= 0 && static_cast<std::size_t>(index) < list->mLineColors.size())
                list->mLineColors.erase(list->mLineColors.begin() + index);
            list->Invalidate();
        }
    }
    // The maximum follows this list's line count, and it is reset even when the index was -1.
    if (mScrollbar)
        mScrollbar->SetMaxValue(static_cast<double>(mLines.size()));
}

// Clears lines, colours, highlight and selection in every column without calling
// ListHighlightChanged.
void ListWidget::RemoveAllLines()
{
    for (ListWidget* list : Chain()) {
        list->mLines.clear();
        list->mLineColors.clear();
        list->mHighlight = -1;
        list->mSelection = -1;
        list->Invalidate();
    }
    if (mScrollbar)
        mScrollbar->SetMaxValue(0.0);
}

// Adds 16 pixels of padding, so a list with no font or no lines gives 16.
int ListWidget::WidestLineWidth()
{
    int widest = 0;
    if (mFont)
        for (const std::string& line : mLines)
            widest = std::max(widest, mFont->GetStringWidth(line));
    return widest + 16;
}

// Adds the 8 pixels of top and bottom inset. With two or more lines, Resize to this height gives a
// page of exactly the line count.
int ListWidget::HeightForAllLines() { return RowHeight() * static_cast<int>(mLines.size()) + 8; }

// Sets the same index in every column without a range check or a listener call; -1 leaves no row
// selected.
void ListWidget::SetSelectedIndex(int index)
{
    for (ListWidget* list : Chain()) {
        list->mSelection = index;
        list->Invalidate();
    }
}

} // namespace Zesty
