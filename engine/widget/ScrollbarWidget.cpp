/*
 * Keeps a scroll value between 0 and the maximum minus the page size in LimitValue, which also
 * disables the bar and its two arrow buttons when the page covers the whole range, and hides them
 * if mHideWhenUseless is set. PartAt splits the bar along its axis into the area before the thumb,
 * the thumb, and the area after it. Presses on the page areas step by a page, and Tick repeats the
 * step while the press is held. Thumb drags go through MoveThumbTo, and the arrow buttons step by
 * 1 through ButtonPressed and ButtonHeld. All geometry is read through the overridable
 * GetTrackSize, GetThumbSize and GetThumbPosition.
 */
#include "engine/widget/ScrollbarWidget.h"

#include <algorithm>
#include <cmath>

#include "engine/graphics/Graphics.h"
#include "engine/widget/ScrollListener.h"
#include "engine/widget/ScrollbuttonWidget.h"

namespace Zesty {

// Everything starts disabled because maximum and page are both 0 until SetMaxValue and SetPageSize
// are called.
ScrollbarWidget::ScrollbarWidget(int id, ScrollListener* listener) : mId(id), mListener(listener)
{
    mUpButton = new ScrollbuttonWidget(0, this, ScrollbuttonWidget::ARROW_BY_ID);
    mDownButton = new ScrollbuttonWidget(1, this, ScrollbuttonWidget::ARROW_BY_ID);
    mDisabled = true;
    mUpButton->mDisabled = true;
    mDownButton->mDisabled = true;
    AddChild(mUpButton);
    AddChild(mDownButton);
}

ScrollbarWidget::~ScrollbarWidget()
{
    // A button taken out of the bar is still the bar's to delete.
    if (!HasChild(mUpButton))
        delete mUpButton;
    if (!HasChild(mDownButton))
        delete mDownButton;
    RemoveAllChildren(true, false);
}

bool ScrollbarWidget::IsScrollable() const { return mPageSize < mMaxValue; }

// Asks for a tick on every update only while a page area is held.
int ScrollbarWidget::TicksUntilDue() const
{
    // A pressed page area repeats its page step.
    return mPressedPart == 1 || mPressedPart == 2 ? 1 : kNeverDue;
}

void ScrollbarWidget::Tick()
{
    ++mTickCount;
    if (mPressedPart != 1 && mPressedPart != 2)
        return;
    // The page step repeats only while the pointer stays on the pressed side of the thumb. Once
    // the thumb has moved under it, the press ends.
    const int part = PartAt(mLastX, mLastY);
    if ((mPressedPart == 1 && part == -1) || (mPressedPart == 2 && part == 1)) {
        // The first repeat comes 25 ticks after the press, and resetting the counter to 20 brings
        // each later one 5 ticks apart.
        if (++mPageRepeatCounter >= 25) {
            SetValue(mPressedPart == 1 ? mValue - mPageSize : mValue + mPageSize);
            mPageRepeatCounter = 20;
        }
    } else {
        mPressedPart = 0;
        Invalidate();
    }
}

// The held page area is drawn dark and the other light. No thumb is drawn when its length is 0.
void ScrollbarWidget::Paint(Graphics* graphics)
{
    const int t = GetThumbSize();
    const int p = GetThumbPosition();
    const Color light(232, 232, 232);
    const Color dark(48, 48, 48);
    if (!mHorizontal) {
        graphics->SetColor(mPressedPart == 1 ? dark : light);
        graphics->FillRect(0, 0, mWidth, p);
        if (t > 0)
            PaintThumb(graphics, 0, p, mWidth, t);
        graphics->SetColor(mPressedPart == 2 ? dark : light);
        graphics->FillRect(0, p + t, mWidth, mHeight - p - t);
    } else {
        graphics->SetColor(mPressedPart == 1 ? dark : light);
        graphics->FillRect(0, 0, p, mHeight);
        if (t > 0)
            PaintThumb(graphics, p, 0, t, mHeight);
        graphics->SetColor(mPressedPart == 2 ? dark : light);
        graphics->FillRect(p + t, 0, mWidth - p - t, mHeight);
    }
}

// Draws a raised bevel: a one-pixel light edge inside the top and left, and two darker lines along
// the bottom and right.
void ScrollbarWidget::PaintThumb(Graphics* graphics, int x, int y, int w, int h)
{
    graphics->SetColor(Color(212, 212, 212));
    graphics->FillRect(x, y, w, h);
    graphics->SetColor(Color(255, 255, 255));
    graphics->FillRect(x + 1, y + 1, w - 2, 1);
    graphics->FillRect(x + 1, y + 1, 1, h - 2);
    graphics->SetColor(Color(0, 0, 0));
    graphics->FillRect(x, y + h - 1, w, 1);
    graphics->FillRect(x + w - 1, y, 1, h);
    graphics->SetColor(Color(132, 132, 132));
    graphics->FillRect(x + 1, y + h - 2, w - 2, 1);
    graphics->FillRect(x + w - 2, y + 1, 1, h - 2);
}

// A press on the thumb starts a drag from the thumb's current position and returns early. The page
// areas step once at once and set mPressedPart for Tick to repeat.
void ScrollbarWidget::MouseDownButton(int x, int y, int, int)
{
    if (mDisabled)
        return;
    switch (PartAt(x, y)) {
    case -1:
        SetValue(mValue - mPageSize);
        mPressedPart = 1;
        mPageRepeatCounter = 0;
        break;
    case 0:
        mThumbDragging = true;
        mDragThumbStart = GetThumbPosition();
        mDragStartX = x;
        mDragStartY = y;
        mLastX = x;
        mLastY = y;
        return;
    default:
        SetValue(mValue + mPageSize);
        mPressedPart = 2;
        mPageRepeatCounter = 0;
        break;
    }
    mLastX = x;
    mLastY = y;
}

void ScrollbarWidget::MouseUpButton(int, int, int, int)
{
    mPressedPart = 0;
    mThumbDragging = false;
    Invalidate();
}

// The thumb follows the pointer's offset from the press point along the bar's axis. Example: thumb
// at 40, press at y 50 and drag to y 65 move it to 55. mLastX and mLastY feed Tick's hit test.
void ScrollbarWidget::MouseDragged(int x, int y)
{
    if (mThumbDragging)
        MoveThumbTo(mDragThumbStart + (mHorizontal ? x - mDragStartX : y - mDragStartY));
    mLastX = x;
    mLastY = y;
}

// Turning this on hides the bar at once; the next LimitValue shows it again if there is something
// to scroll. Turning it off leaves visibility as it is.
void ScrollbarWidget::SetHideWhenUseless(bool on)
{
    mHideWhenUseless = on;
    if (on) {
        SetVisible(false);
        mUpButton->SetVisible(false);
        mDownButton->SetVisible(false);
    }
}

// Re-clamps the current value, which may notify the listener if the clamp moves it.
void ScrollbarWidget::SetMaxValue(double max)
{
    mMaxValue = max;
    LimitValue();
    Invalidate();
}

void ScrollbarWidget::SetPageSize(double page)
{
    mPageSize = page;
    LimitValue();
    Invalidate();
}

// The listener is told even when nothing changed. If LimitValue moved the value, it is told twice,
// first from LimitValue.
void ScrollbarWidget::SetValue(double value)
{
    mValue = value;
    LimitValue();
    if (mListener)
        mListener->ScrollPositionChanged(mId, mValue);
    Invalidate();
}

void ScrollbarWidget::SetHorizontal(bool on)
{
    mHorizontal = on;
    mUpButton->mHorizontal = on;
    mDownButton->mHorizontal = on;
}

// The arrow buttons are squares as thick as the bar, one at each end. The orientation must be set
// first so the right axis is used.
void ScrollbarWidget::ResizeBar(int x, int y, int width, int height)
{
    Resize(x, y, width, height);
    if (!mHorizontal) {
        mUpButton->Resize(0, 0, width, width);
        mDownButton->Resize(0, height - width, width, width);
    } else {
        mUpButton->Resize(0, 0, height, height);
        mDownButton->Resize(width - height, 0, height, height);
    }
}

bool ScrollbarWidget::IsAtEnd() { return mMaxValue - mPageSize - mValue <= 1.0; }

void ScrollbarWidget::GoToEnd()
{
    mValue = mMaxValue - mPageSize;
    LimitValue();
    SetValue(mValue);
}

// Both buttons are taken to be as long as the up button's width.
int ScrollbarWidget::TrackLength() { return (mHorizontal ? mWidth : mHeight) - 2 * mUpButton->mWidth; }

int ScrollbarWidget::ThumbLength()
{
    // An empty range has no thumb rather than a division by zero.
    if (mPageSize > mMaxValue || mMaxValue <= 0.0)
        return 0;
    // The track is scaled by the share of the range that one page covers, rounded, with a floor of
    // 8 pixels. Example: track 200, max 50 and page 10 give 40.5, so 40.
    const double length = GetTrackSize() / mMaxValue * mPageSize + 0.5;
    if (!std::isfinite(length))
        return 0;
    return std::max(static_cast<int>(length), 8);
}

int ScrollbarWidget::ThumbPosition()
{
    const double range = mMaxValue - mPageSize;
    // Nothing to scroll (including a page equal to the maximum): the thumb stays at the start.
    if (mPageSize > mMaxValue || range <= 0.0)
        return mUpButton->mWidth;
    // The thumb's free travel is scaled by the value's share of the range, then offset past the up
    // button. Example: track 200, thumb 40, value 20 and range 40 give 80.5, so 80 plus the button
    // width.
    const double position = (GetTrackSize() - GetThumbSize()) * mValue / range + 0.5;
    if (!std::isfinite(position))
        return mUpButton->mWidth;
    return static_cast<int>(position) + mUpButton->mWidth;
}

void ScrollbarWidget::LimitValue()
{
    const double old = mValue;
    // NaN becomes 0 and so always counts as a change. The upper clamp runs before the lower one,
    // so a page larger than the maximum gives 0.
    if (std::isnan(mValue))
        mValue = 0.0;
    mValue = std::min(mValue, mMaxValue - mPageSize);
    mValue = std::max(mValue, 0.0);
    const bool useless = !IsScrollable();
    SetDisabled(useless);
    mUpButton->SetDisabled(useless);
    mDownButton->SetDisabled(useless);
    if (mHideWhenUseless) {
        SetVisible(!useless);
        mUpButton->SetVisible(!useless);
        mDownButton->SetVisible(!useless);
    }
    if (mValue != old && mListener)
        mListener->ScrollPositionChanged(mId, mValue);
}

// The inverse of ThumbPosition without its rounding: the up button's end gives 0 and the far end
// the full range. Example: travel 160, range 40 and a thumb 80 past the button give 20.
void ScrollbarWidget::MoveThumbTo(int position)
{
    const int travel = GetTrackSize() - GetThumbSize();
    const double range = mMaxValue - mPageSize;
    // A thumb that fills its track, or nothing to scroll: no movement.
    if (travel <= 0 || range <= 0.0)
        return;
    SetValue(range * (position - mUpButton->mWidth) / travel);
}

// Returns -1 before the thumb, 0 on it and 1 after it. Points over the up arrow also give -1.
int ScrollbarWidget::PartAt(int x, int y)
{
    const int c = mHorizontal ? x : y;
    const int position = GetThumbPosition();
    if (c < position)
        return -1;
    if (c >= position + GetThumbSize())
        return 1;
    return 0;
}

// Arrow id 0 steps down by 1 and any other id steps up. Each press restarts the repeat count.
void ScrollbarWidget::ButtonPressed(int id)
{
    mArrowRepeatCounter = 0;
    SetValue(id == 0 ? mValue - 1.0 : mValue + 1.0);
}

// A held arrow repeats from the 25th call onward, then on every call, because the counter stays at
// 24.
void ScrollbarWidget::ButtonHeld(int id)
{
    if (++mArrowRepeatCounter > 24) {
        SetValue(id == 0 ? mValue - 1.0 : mValue + 1.0);
        mArrowRepeatCounter = 24;
    }
}

} // namespace Zesty
