/*
 * Holds a value from 0.0 to 1.0 and maps it linearly to the thumb's position in the track's free
 * room. A press on the thumb starts a drag that keeps the grab offset, and a press elsewhere jumps
 * to the pointer's fraction of the length. Dragging reports each change and repaints, and release
 * reports the value again.
 */
#include "engine/widget/Slider.h"

#include <algorithm>
#include <cmath>

#include "engine/graphics/Graphics.h"
#include "engine/graphics/Image.h"
#include "engine/widget/SliderListener.h"

namespace Zesty {

namespace {
// Limits a value to 0.0 .. 1.0; a value that is not a number stays where it was.
double LimitUnit(double value, double fallback)
{
    // std::clamp would pass NaN through unchanged, so the previous value is kept instead.
    if (std::isnan(value))
        return fallback;
    return std::clamp(value, 0.0, 1.0);
}
} // namespace

Slider::Slider(Image* trackImage, Image* thumbImage, int id, SliderListener* listener)
    : mListener(listener), mId(id), mTrackImage(trackImage), mThumbImage(thumbImage)
{
}

int Slider::ThumbWidth() const { return mThumbImage ? mThumbImage->GetWidth() : 0; }
int Slider::ThumbHeight() const { return mThumbImage ? mThumbImage->GetHeight() : 0; }
// With width 200, a 20-wide thumb and value 0.5, the left edge is (200 - 20) * 0.5 = 90.
int Slider::ThumbX() const { return static_cast<int>((mWidth - ThumbWidth()) * mValue); }
int Slider::ThumbY() const { return static_cast<int>((mHeight - ThumbHeight()) * mValue); }

// Only the coordinate along the track is tested, so a point beside the thumb still counts.
bool Slider::OnThumb(int x, int y) const
{
    if (mHorizontal)
        return x >= ThumbX() && x < ThumbX() + ThumbWidth();
    return y >= ThumbY() && y < ThumbY() + ThumbHeight();
}

void Slider::Paint(Graphics* graphics)
{
    if (mTrackImage) {
        if (mHorizontal) {
            // The image width splits into three cells: start cap, middle and end cap. With a
            // 30-wide image and mWidth 45, a = 10, the middle tiles at 10, 20 and 30, clipped to x
            // 10..34, and the end cap goes at 35.
            const int a = mTrackImage->GetWidth() / 3;
            const int b = mTrackImage->GetHeight();
            const int y0 = (mHeight - b) / 2;
            graphics->DrawImageRegion(mTrackImage, 0, y0, Rect(0, 0, a, b));
            // A zero cell width would divide by zero below.
            if (a > 0) {
                Graphics middle(*graphics);
                middle.IntersectClip(a, y0, mWidth - 2 * a, b);
                const int times = (mWidth - a - 1) / a;
                for (int i = 1; i <= times; ++i)
                    middle.DrawImageRegion(mTrackImage, a * i, y0, Rect(a, 0, a, b));
            }
            graphics->DrawImageRegion(mTrackImage, mWidth - a, y0, Rect(2 * a, 0, a, b));
        } else {
            const int a = mTrackImage->GetWidth();
            const int b = mTrackImage->GetHeight() / 3;
            graphics->DrawImageRegion(mTrackImage, 0, 0, Rect(0, 0, a, b));
            if (b > 0) {
                Graphics middle(*graphics);
                middle.IntersectClip(0, b, a, mHeight - 2 * b);
                const int times = (mHeight - b - 1) / b;
                for (int i = 1; i <= times; ++i)
                    middle.DrawImageRegion(mTrackImage, 0, b * i, Rect(0, b, a, b));
            }
            graphics->DrawImageRegion(mTrackImage, 0, mHeight - b, Rect(0, 2 * b, a, b));
        }
    }
    if (mThumbImage) {
        if (mHorizontal)
            graphics->DrawImage(mThumbImage, ThumbX(), (mHeight - ThumbHeight()) / 2);
        else
            graphics->DrawImage(mThumbImage, (mWidth - ThumbWidth()) / 2, ThumbY());
    }
}

void Slider::MouseLeft()
{
    if (!mDragging)
        SetAppCursor(0);
}

void Slider::MouseMoved(int x, int y) { SetAppCursor(OnThumb(x, y) ? 2 : 0); }

// Empty because presses arrive through MouseDownCode, which this class overrides without
// forwarding.
void Slider::MouseDownButton(int, int, int, int) {}

void Slider::MouseDownCode(int x, int y, int)
{
    if (OnThumb(x, y)) {
        SetAppCursor(2);
        if (mHorizontal)
            mGrabX = x - ThumbX();
        else
            mGrabY = y - ThumbY();
        mDragging = true;
    } else if (mHorizontal) {
        if (mWidth > 0)
            SetValue(static_cast<double>(x) / mWidth);
    } else if (mHeight > 0) {
        SetValue(static_cast<double>(y) / mHeight);
    }
}

void Slider::MouseUpButton(int, int, int, int) {}

// Reports even when no drag took place; this is how a jump made by pressing the track reaches the
// listener, since SetValue does not notify.
void Slider::MouseUpAt(int, int)
{
    mDragging = false;
    SetAppCursor(0);
    if (mListener)
        mListener->SliderValueChanged(mId, mValue);
}

void Slider::MouseDragged(int x, int y)
{
    if (!mDragging)
        return;
    // A thumb as long as the track leaves no room to move: the value stays.
    const int room = mHorizontal ? mWidth - ThumbWidth() : mHeight - ThumbHeight();
    if (room <= 0)
        return;
    const double position = mHorizontal ? x - mGrabX : y - mGrabY;
    // With room 180, grab offset 10 and x = 100, the value is (100 - 10) / 180 = 0.5.
    const double value = LimitUnit(position / room, mValue);
    // An unchanged value neither notifies nor repaints.
    if (value == mValue)
        return;
    mValue = value;
    if (mListener)
        mListener->SliderValueChanged(mId, mValue);
    InvalidateWithBackdrop();
}

void Slider::SetValue(double value)
{
    mValue = LimitUnit(value, mValue);
    InvalidateWithBackdrop();
}

bool Slider::AnswersTrue() { return true; }

} // namespace Zesty
