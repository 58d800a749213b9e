/*
 * A push button that draws either image faces or a bevelled frame with a label, and forwards
 * pointer events to its ButtonListener by id. mPressed, mPointerOver, mDisabled and mInverted
 * choose the look. mOverAlpha fades the over face in while the pointer is over and out after it
 * leaves. TicksUntilDue reports 1 when Tick has work: sending held notices or stepping the fade.
 */
#include "engine/widget/ButtonWidget.h"

#include <algorithm>

#include "engine/graphics/Font.h"
#include "engine/graphics/Graphics.h"
#include "engine/graphics/Image.h"
#include "engine/widget/ButtonListener.h"
#include "engine/widget/WidgetManager.h"

namespace Zesty {

ButtonWidget::ButtonWidget(int id, ButtonListener* listener) : mId(id), mListener(listener)
{
    mTranslucent = true;
    // Colour indices: 0 is the label, 1 the label under the pointer, 2 to 4 the frame edges and
    // inner line, and 5 the face fill.
    static const int kColors[6][3] = {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {255, 255, 255}, {132, 132, 132}, {212, 212, 212}};
    SetColorsRgb(kColors, 6);
}

ButtonWidget::~ButtonWidget() = default;

// The font is made only when there is a label and none was set; Paint asks for 10 points and
// charset 0.
void ButtonWidget::EnsureFont(int pointSize, int charSet)
{
    if (!mFont && !mLabel.empty())
        mFont.reset(MakeSystemFont(pointSize, charSet));
}

int ButtonWidget::TicksUntilDue() const
{
    // Held, it tells its listener on every tick; otherwise only a fade changes it.
    if (mPressed && mPointerOver && mListener)
        return 1;
    // While pressed with the pointer outside, the look is frozen, so no tick is needed.
    if (mPressed && !mPointerOver)
        return kNeverDue;
    if (!mPointerOver)
        return mOverAlpha > 0.0 ? 1 : kNeverDue;
    return mFadeInSpeed > 0.0 && mOverAlpha < 1.0 ? 1 : kNeverDue;
}

void ButtonWidget::Tick()
{
    ++mTickCount;
    if (mPressed && mPointerOver && mListener)
        mListener->ButtonHeld(mId);
    if (mPressed && !mPointerOver)
        return;
    if (!mPointerOver) {
        if (mOverAlpha > 0.0) {
            // Each tick removes mFadeOutSpeed, and anything below 1e-9 snaps to 0 so the fade
            // ends. With no fade-out speed the over face drops at once.
            if (mFadeOutSpeed > 0.0)
                mOverAlpha = mOverAlpha - mFadeOutSpeed < 1e-9 ? 0.0 : mOverAlpha - mFadeOutSpeed;
            else
                mOverAlpha = 0.0;
            Invalidate();
        }
        return;
    }
    if (mFadeInSpeed > 0.0 && mOverAlpha < 1.0) {
        mOverAlpha = std::min(mOverAlpha + mFadeInSpeed, 1.0);
        // Steps like 0.1 add up to just below 1.0; that is full strength.
        if (mOverAlpha > 1.0 - 1e-9)
            mOverAlpha = 1.0;
        Invalidate();
    }
}

// A non-zero rect width means a region cut from mBaseImage; otherwise the state's own image is
// drawn whole.
void ButtonWidget::PaintStateFace(Graphics* graphics, Image* image, const Rect& rect, int x, int y)
{
    if (rect.mWidth != 0) {
        if (mBaseImage)
            graphics->DrawImageRegion(mBaseImage, x, y, rect);
    } else if (image) {
        graphics->DrawImage(image, x, y);
    }
}

void ButtonWidget::Paint(Graphics* graphics)
{
    if (mFaceHidden)
        return;
    EnsureFont(10, 0);
    int labelX = 0;
    int labelY = 0;
    if (mFont) {
        const int ascent = mFont->GetAscent();
        const int w = mFont->GetStringWidth(mLabel);
        // Justification 0 centres the label, 1 right-aligns it, and any other value keeps it at x
        // 0.
        if (mJustification == 0)
            labelX = (mWidth - w) / 2;
        else if (mJustification == 1)
            labelX = mWidth - w;
        // Height 20 with ascent 12 gives (20 - 2 + 12 - 1) / 2 = 14.
        labelY = (mHeight - ascent / 6 + ascent - 1) / 2;
        graphics->SetFont(mFont.get());
    }
    // mInverted flips the look, so an idle inverted button is drawn pressed.
    const bool pressedLook = (mPressed && mPointerOver && !mDisabled) != mInverted;
    auto drawLabel = [&](int color, int dx) {
        if (!mFont || mLabel.empty())
            return;
        graphics->SetColor(GetColor(color));
        graphics->DrawString(mLabel, labelX + dx, labelY + dx);
    };

    if (mBaseImage || mDownImage) {
        if (!pressedLook) {
            if (mDisabled && HasDisabledFace()) {
                PaintStateFace(graphics, mDisabledImage, mDisabledRect, 0, 0);
            } else if (mOverAlpha > 0.0 && HasOverFace()) {
                // While the fade is partial, the normal face is drawn under the over face, and the
                // over face is tinted with alpha mOverAlpha * 255 (0.5 gives 127).
                if (HasNormalFace() && mOverAlpha < 1.0)
                    PaintStateFace(graphics, mBaseImage, mNormalRect, 0, 0);
                graphics->SetTintImages(true);
                graphics->SetColor(Color(255, 255, 255, static_cast<int>(mOverAlpha * 255)));
                PaintStateFace(graphics, mOverImage, mOverRect, 0, 0);
                graphics->SetTintImages(false);
            } else if ((mPointerOver || mPressed) && HasOverFace()) {
                PaintStateFace(graphics, mOverImage, mOverRect, 0, 0);
            } else if (HasNormalFace()) {
                PaintStateFace(graphics, mBaseImage, mNormalRect, 0, 0);
            }
            drawLabel(mPointerOver ? 1 : 0, 0);
        } else {
            // Without a down face, the over face or normal face is drawn shifted by one pixel to
            // look pushed in.
            if (HasDownFace())
                PaintStateFace(graphics, mDownImage, mDownRect, 0, 0);
            else if (HasOverFace())
                PaintStateFace(graphics, mOverImage, mOverRect, 1, 1);
            else
                PaintStateFace(graphics, mBaseImage, mNormalRect, 1, 1);
            drawLabel(1, 1);
        }
        return;
    }

    const int w = mWidth;
    const int h = mHeight;
    if (!mFrameless) {
        graphics->SetColor(GetColor(5));
        graphics->FillRect(0, 0, w, h);
    }
    // Raised frame: light top and left edges, dark bottom and right edges, with an inner line just
    // inside the dark edges.
    if (!pressedLook) {
        if (!mFrameless) {
            graphics->SetColor(GetColor(3));
            graphics->FillRect(0, 0, w - 1, 1);
            graphics->FillRect(0, 0, 1, h - 1);
            graphics->SetColor(GetColor(2));
            graphics->FillRect(0, h - 1, w, 1);
            graphics->FillRect(w - 1, 0, 1, h);
            graphics->SetColor(GetColor(4));
            graphics->FillRect(1, h - 2, w - 2, 1);
            graphics->FillRect(w - 2, 1, 1, h - 2);
        }
        drawLabel(mPointerOver ? 1 : 0, 0);
    } else {
        // Sunken frame: the edge colours swap, and the inner line runs along the top and left.
        if (!mFrameless) {
            graphics->SetColor(GetColor(2));
            graphics->FillRect(0, 0, w - 1, 1);
            graphics->FillRect(0, 0, 1, h - 1);
            graphics->SetColor(GetColor(3));
            graphics->FillRect(0, h - 1, w, 1);
            graphics->FillRect(w - 1, 0, 1, h);
            graphics->SetColor(GetColor(4));
            graphics->FillRect(1, 1, w - 3, 1);
            graphics->FillRect(1, 1, 1, h - 3);
        }
        drawLabel(mPointerOver ? 1 : 0, 1);
    }
}

void ButtonWidget::SetDisabled(bool disabled)
{
    Widget::SetDisabled(disabled);
    // Only a button with a disabled face looks different, so only then is it repainted.
    if (mDisabledImage || mDisabledRect.mWidth != 0)
        Invalidate();
}

void ButtonWidget::RepaintOnPointerChange()
{
    // Repaints only when the pointer changes the look: while pressed, with an over face, or when
    // the two label colours differ.
    if (mPressed || mOverImage || mOverRect.mWidth != 0 || GetColor(1) != GetColor(0))
        Invalidate();
}

void ButtonWidget::MouseEntered()
{
    // With no fade-in the over face snaps in later, so any leftover alpha is cleared.
    if (mFadeInSpeed == 0.0 && mOverAlpha > 0.0)
        mOverAlpha = 0.0;
    RepaintOnPointerChange();
    if (mListener)
        mListener->ButtonEntered(mId);
}

void ButtonWidget::MouseLeft()
{
    if (mFadeOutSpeed == 0.0 && mOverAlpha > 0.0)
        mOverAlpha = 0.0;
    else if (mFadeOutSpeed > 0.0 && mOverAlpha == 0.0)
        mOverAlpha = 1.0;
    RepaintOnPointerChange();
    if (mListener)
        mListener->ButtonLeft(mId);
}

void ButtonWidget::MouseMoved(int x, int y)
{
    if (mListener)
        mListener->ButtonMouseMoved(mId, x, y);
}

void ButtonWidget::MouseDownButton(int, int, int, int count)
{
    if (mListener)
        mListener->ButtonPressed(mId, count);
    Invalidate();
}

void ButtonWidget::MouseUpButton(int, int, int, int)
{
    // The release is reported only when the pointer is still over the button and the application
    // has focus.
    if (mListener && mPointerOver && mWidgetManager && mWidgetManager->mApplicationFocused)
        mListener->ButtonReleased(mId);
    Invalidate();
}

// Stores a clone of the given font, or clears the font on null.
void ButtonWidget::SetLabelFont(Font* font) { mFont.reset(font ? font->Clone() : nullptr); }

// Same test as Paint's pressed look, but without mInverted.
bool ButtonWidget::IsPressed() { return mPressed && mPointerOver && !mDisabled; }

} // namespace Zesty
