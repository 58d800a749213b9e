/*
 * Adjusts the vertical list scroll bar so that its track stops a fixed margin above the bottom and
 * its up button has a set height. The thumb position and the drag mapping are computed against
 * that shorter track. Horizontal bars, or bars without an up button, use the base behaviour in the
 * three geometry overrides.
 */
#include "game/controls/ListBoxControl.h"

#include "engine/widget/ListWidget.h"
#include "engine/widget/ScrollbuttonWidget.h"

namespace quarn::lexorb {

ScrollBarControl::ScrollBarControl(const std::string& skin_path) : tinbox::ScrollBar(skin_path) {}

ScrollBarControl::~ScrollBarControl() = default;

int ScrollBarControl::GetTrackSize()
{
    if (mHorizontal || !mUpButton)
        return ScrollBar::GetTrackSize();
    // A 200-pixel bar with a 20-pixel up button gives a 168-pixel track.
    return mHeight - mUpButton->mHeight - bottom_margin;
}

int ScrollBarControl::GetThumbPosition()
{
    if (mHorizontal || !mUpButton)
        return ScrollBar::GetThumbPosition();
    const int top = mUpButton->mHeight;
    const double range = mMaxValue - mPageSize;
    // A page that shows every line (equal to the maximum included) leaves nothing to
    // scroll: the thumb stays at the top rather than dividing by zero.
    if (mPageSize > mMaxValue || range <= 0.0)
        return top;
    // Track 168, thumb 30, value 50 and range 100 give 138 × 50 / 100 + 0.5, which rounds to 69,
    // so the thumb's top is at 89.
    const double position = (GetTrackSize() - GetThumbSize()) * mValue / range + 0.5;
    return top + static_cast<int>(position);
}

void ScrollBarControl::MoveThumbTo(int position)
{
    if (mHorizontal || !mUpButton) {
        ScrollBar::MoveThumbTo(position);
        return;
    }
    const int travel = GetTrackSize() - GetThumbSize();
    const double range = mMaxValue - mPageSize;
    if (travel <= 0 || range <= 0.0)
        return;
    // This is the inverse of GetThumbPosition: position 89 from that example gives back 100 × 69 /
    // 138 = 50.
    SetValue(range * (position - mUpButton->mHeight) / travel);
}

void ScrollBarControl::attach(Zesty::ListWidget* list)
{
    ScrollBar::attach(list);
    if (mUpButton)
        mUpButton->Resize(mUpButton->mX, mUpButton->mY, mUpButton->mWidth, up_button_height);
}

ListBoxControl::ListBoxControl(Zesty::WidgetContainer* parent, const std::string& skin_path)
    : tinbox::ListBox(parent, skin_path)
{
}

ListBoxControl::~ListBoxControl() = default;

tinbox::ScrollBar* ListBoxControl::create_scroll_bar()
{
    return new ScrollBarControl(skin_path() + "/scrollbar");
}

} // namespace quarn::lexorb
