/*
 * Draws a dialog's button from a single image stretched as a nine-slice box. When mNormalRect is
 * set, the image is a sheet, and the disabled, down, over or normal rectangle is chosen from it;
 * otherwise the whole image is the face. The label is centred in the button and moves by the press
 * offset while the button is pressed.
 */
#include "engine/widget/DialogButton.h"

#include "engine/graphics/Font.h"
#include "engine/graphics/Graphics.h"
#include "engine/graphics/Image.h"

namespace Zesty {

DialogButton::DialogButton(Image* boxImage, int id, ButtonListener* listener)
    : ButtonWidget(id, listener), mBoxImage(boxImage)
{
    mHandCursor = true;
    static const int kColors[6][3] = {{255, 255, 255}, {255, 255, 255}, {0, 0, 0},
                                      {255, 255, 255}, {132, 132, 132}, {212, 212, 212}};
    // Entries 0 and 1 are the label and highlighted label colours, which Dialog::SetColor can
    // override.
    SetColorsRgb(kColors, 6);
}

void DialogButton::Paint(Graphics* graphics)
{
    if (mFaceHidden)
        return;
    if (!mBoxImage) {
        ButtonWidget::Paint(graphics);
        return;
    }
    EnsureFont(12, 1);
    const bool pressed = IsPressed();
    const Rect whole(0, 0, mWidth, mHeight);
    bool shiftAfterBox = false;
    if (mNormalRect.mWidth != 0) {
        const Rect* source = nullptr;
        // A disabled rectangle is used only if it has area; otherwise a disabled button falls
        // through to the pressed, over or normal face.
        if (mDisabled && mDisabledRect.mWidth > 0 && mDisabledRect.mHeight > 0) {
            source = &mDisabledRect;
        } else if (pressed) {
            source = &mDownRect;
        } else if (mOverAlpha > 0.0) {
            // While the over face fades, the normal face is drawn beneath it, and the over face is
            // tinted with alpha mOverAlpha * 255; for example, 0.5 gives 127.
            if (mOverAlpha < 1.0)
                graphics->DrawNineSliceBox(mNormalRect, whole, mBoxImage);
            graphics->SetTintImages(true);
            graphics->SetColor(Color(255, 255, 255, static_cast<int>(mOverAlpha * 255)));
            graphics->DrawNineSliceBox(mOverRect, whole, mBoxImage);
            graphics->SetTintImages(false);
        } else {
            source = mPointerOver ? &mOverRect : &mNormalRect;
        }
        if (source)
            graphics->DrawNineSliceBox(*source, whole, mBoxImage);
        // In sheet mode only the label moves when pressed; in whole-image mode the box moves too.
        // The matching reverse translate comes at the end.
        shiftAfterBox = pressed;
        if (shiftAfterBox)
            graphics->Translate(mPressOffsetX, mPressOffsetY);
    } else {
        if (pressed)
            graphics->Translate(mPressOffsetX, mPressOffsetY);
        graphics->DrawNineSliceBoxWhole(whole, mBoxImage);
    }
    if (mFont && !mLabel.empty()) {
        graphics->SetFont(mFont.get());
        graphics->SetColor(GetColor(mPointerOver ? 1 : 0));
        const int ascent = mFont->GetAscent();
        const int margin = mFont->GetAscentPadding();
        const int x = (mWidth - mFont->GetStringWidth(mLabel)) / 2 + mLabelOffsetX;
        // Example: height 24, ascent 12, ascent padding 2: (24 + 12 - 2 - 2 - 1) / 2 = 15 for the
        // baseline.
        const int y = mLabelOffsetY + (mHeight + ascent - ascent / 6 - margin - 1) / 2;
        graphics->DrawString(mLabel, x, y);
    }
    if (pressed)
        graphics->Translate(-mPressOffsetX, -mPressOffsetY);
}

} // namespace Zesty
