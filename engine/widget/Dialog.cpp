/*
 * Builds and runs the engine's message box. The constructor makes the buttons from the button mode
 * and sets a seven-entry colour table. AttachManager and DetachManager add and remove those
 * buttons as top-level widgets of the same manager, OrderChanged keeps them in front of the
 * dialog, and Resize places them along the bottom edge in manager coordinates. Paint and
 * PreferredHeight lay out the same stack (header, wrapped lines, footer, button row), and both
 * create the fonts on first use. A button release sets mResult, which ends RunUntilAnswered's
 * update loop and is passed to the DialogListener.
 */
#include "engine/widget/Dialog.h"

#include <algorithm>

#include "engine/ZestyAppBase.h"
#include "engine/graphics/Font.h"
#include "engine/graphics/Graphics.h"
#include "engine/graphics/Image.h"
#include "engine/misc/StringUtils.h"
#include "engine/widget/DialogButton.h"
#include "engine/widget/DialogListener.h"
#include "engine/widget/WidgetManager.h"

namespace Zesty {

Dialog::Dialog(Image* faceImage, Image* buttonImage, int id, bool modal, const std::wstring& header,
               const std::wstring& lines, const std::wstring& footer, int buttonMode)
    : mFaceImage(faceImage), mHeader(StringFromWide(header)), mFooter(StringFromWide(footer)),
      mLines(StringFromWide(lines)), mButtonMode(buttonMode), mId(id), mIsModal(modal)
{
    // Every dialog reports to the application object until a caller replaces the listener.
    mDialogListener = gZestyApp;
    mTranslucent = true;
    mHasTransparentParts = true;
    // This row height feeds both LayoutButtons and PreferredHeight.
    mButtonHeight = buttonImage ? buttonImage->GetHeight() : 24;

    auto make = [&](int buttonId, const std::string& label) {
        auto button = std::make_unique<DialogButton>(buttonImage, buttonId, this);
        button->mLabel = label;
        return button;
    };
    // BUTTONS_NONE and any other mode leave both button pointers null; every later use checks each
    // pointer first.
    if (buttonMode == BUTTONS_YES_NO) {
        mYesButton = make(ID_YES, "YES");
        mNoButton = make(ID_NO, "NO");
    } else if (buttonMode == BUTTONS_OK_CANCEL) {
        mYesButton = make(ID_OK, "OK");
        mNoButton = make(ID_CANCEL, "CANCEL");
    } else if (buttonMode == BUTTONS_FOOTER) {
        // In footer mode the footer text becomes the label of the single button, and Paint no
        // longer draws it as a line.
        mYesButton = make(ID_OK, mFooter);
    }

    // Entries 3 and 4 become the buttons' label colours through SetColor: white over a button
    // image, black over a plainly drawn button. Entry 0 colours the header, 1 the lines, 2 the
    // footer, 5 the plain panel fill and 6 its outline.
    const int label = buttonImage ? 255 : 0;
    const int colors[7][3] = {{255, 255, 255}, {255, 255, 0},  {255, 255, 255}, {label, label, label},
                              {label, label, label}, {80, 80, 80}, {255, 255, 255}};
    SetColorsRgb(colors, 7);
}

Dialog::~Dialog() = default;

void Dialog::EnsureFonts()
{
    // Fonts are made lazily, so SetHeaderFont or SetLinesFont may be called first; a null font
    // passed there falls back to these system fonts on the next paint or measure.
    if (!mHeaderFont)
        mHeaderFont.reset(MakeSystemFont(14, 0));
    if (!mLinesFont)
        mLinesFont.reset(MakeSystemFont(12, 0));
}

void Dialog::AttachManager(WidgetManager* manager)
{
    // The buttons are siblings of the dialog in the manager, not its children, which is why
    // LayoutButtons adds mX and mY to their positions.
    Widget::AttachManager(manager);
    if (mYesButton)
        manager->AddChild(mYesButton.get());
    if (mNoButton)
        manager->AddChild(mNoButton.get());
}

void Dialog::DetachManager(WidgetManager* manager)
{
    Widget::DetachManager(manager);
    if (mYesButton)
        manager->RemoveChild(mYesButton.get());
    if (mNoButton)
        manager->RemoveChild(mNoButton.get());
}

void Dialog::Paint(Graphics* graphics)
{
    EnsureFonts();
    // With a face image, the panel is that image stretched as a nine-slice box inside the four
    // face insets.
    if (mFaceImage) {
        graphics->DrawNineSliceBoxWhole(Rect(mFaceInsetLeft, mFaceInsetTop, mWidth - mFaceInsetRight - mFaceInsetLeft,
                                             mHeight - mFaceInsetBottom - mFaceInsetTop),
                                        mFaceImage);
    } else {
        // Without one, a plain box is drawn 12 pixels inside the widget, with half-transparent
        // black strips along its right and bottom edges as a shadow; the rest of that 12-pixel
        // border stays unpainted.
        graphics->SetColor(GetColor(6));
        graphics->DrawRect(12, 12, mWidth - 25, mHeight - 25);
        graphics->SetColor(GetColor(5));
        graphics->FillRect(13, 13, mWidth - 26, mHeight - 26);
        graphics->SetColor(Color(0, 0, 0, 128));
        graphics->FillRect(mWidth - 12, 24, 12, mHeight - 36);
        graphics->FillRect(24, mHeight - 12, mWidth - 24, 12);
    }
    int y = mTextMarginTop + mFaceInsetTop;
    if (!mHeader.empty()) {
        graphics->SetFont(mHeaderFont.get());
        graphics->SetColor(GetColor(0));
        const int ascent = mHeaderFont->GetAscent();
        const int margin = mHeaderFont->GetAscentPadding();
        // The header is placed by its baseline: ascent minus the font's ascent padding below the
        // top of the text area. The same padding is taken off the height when advancing.
        DrawCenteredLine(graphics, y + ascent - margin, mHeader);
        y += mHeaderFont->GetHeight() - margin + mHeaderGap;
    }
    graphics->SetFont(mLinesFont.get());
    graphics->SetColor(GetColor(1));
    // The wrap area starts 2 pixels inside the left margin and is 4 pixels narrower than the inner
    // width; DrawWrappedText's return value advances y.
    const Rect area(mTextMarginLeft + mFaceInsetLeft + 2, y,
                    mWidth - mTextMarginRight - mFaceInsetLeft - mTextMarginLeft - mFaceInsetRight - 4, 0);
    y += DrawWrappedText(graphics, area, mLines, mLinesFont->GetLineSpacing() + mExtraLineSpacing,
                         mLinesJustification);
    if (!mFooter.empty() && mButtonMode != BUTTONS_FOOTER) {
        // The footer baseline sits one header line spacing plus 8 pixels below the wrapped text,
        // matching the 8-pixel gap that PreferredHeight adds.
        y += mHeaderFont->GetLineSpacing() + 8;
        graphics->SetFont(mHeaderFont.get());
        graphics->SetColor(GetColor(2));
        DrawCenteredLine(graphics, y, mFooter);
    }
}

// Sums the stack that Paint draws, for a given width, adding mHeaderGap or 8-pixel gaps only
// between parts that are present. Example with default margins, no insets, a header font of height
// 18 and padding 2, two wrapped lines taking 30 pixels, and Yes/No buttons 24 high: 48 + 16 + 10 +
// 30 + 8 + 24 + 8 = 144.
int Dialog::PreferredHeight(int width)
{
    EnsureFonts();
    int h = mTextMarginTop + mTextMarginBottom + mFaceInsetBottom + mFaceInsetTop;
    bool any = false;
    if (!mHeader.empty()) {
        h += mHeaderFont->GetHeight() - mHeaderFont->GetAscentPadding();
        any = true;
    }
    if (!mLines.empty()) {
        if (any)
            h += mHeaderGap;
        // A bare Graphics serves only to measure with the lines font, at the same wrap width that
        // Paint uses.
        Graphics measure;
        measure.SetFont(mLinesFont.get());
        h += WrappedTextHeight(&measure, width - mTextMarginRight - mTextMarginLeft - mFaceInsetRight - mFaceInsetLeft - 4,
                               mLines, mLinesFont->GetLineSpacing() + mExtraLineSpacing);
        any = true;
    }
    if (!mFooter.empty() && mButtonMode != BUTTONS_FOOTER) {
        h += (any ? 8 : 0) + mHeaderFont->GetLineSpacing();
        any = true;
    }
    if (mYesButton)
        h += (any ? 8 : 0) + mButtonHeight + 8;
    return h;
}

void Dialog::OrderChanged()
{
    // Called when the manager reorders widgets; before attachment there is nothing to reorder.
    if (!mWidgetManager)
        return;
    if (mYesButton)
        mWidgetManager->PlaceInFrontOf(mYesButton.get(), this);
    if (mNoButton)
        mWidgetManager->PlaceInFrontOf(mNoButton.get(), this);
}

void Dialog::SetColor(int index, const Color& color)
{
    Widget::SetColor(index, color);
    // Entries 3 and 4 are forwarded to both buttons as their entries 0 and 1, the label and
    // highlighted label colours.
    if (index == 3 || index == 4) {
        if (mYesButton)
            mYesButton->SetColor(index - 3, color);
        if (mNoButton)
            mNoButton->SetColor(index - 3, color);
    }
}

// Two buttons split evenly the inner width minus the side margins and the gap, and an odd
// remainder is dropped; a lone button spans the whole inner width. Example: width 400, default
// margins, no insets or side margin: each button is (400 - 48 - 8) / 2 = 172 wide, placed at mX +
// 24 and mX + 204.
void Dialog::LayoutButtons()
{
    const int buttonY = mY + mHeight - mTextMarginBottom - mFaceInsetBottom - mButtonHeight;
    if (mYesButton && mNoButton) {
        const int w = (mWidth - 2 * mButtonSideMargin - mTextMarginRight - mFaceInsetRight - mFaceInsetLeft -
                       mTextMarginLeft - mButtonGap) /
                      2;
        const int x = mX + mFaceInsetLeft + mTextMarginLeft + mButtonSideMargin;
        mYesButton->Resize(x, buttonY, w, mButtonHeight);
        mNoButton->Resize(x + w + mButtonGap, buttonY, w, mButtonHeight);
    } else if (mYesButton) {
        mYesButton->Resize(mX + mFaceInsetLeft + mTextMarginLeft, buttonY,
                           mWidth - mTextMarginRight - mFaceInsetRight - mFaceInsetLeft - mTextMarginLeft,
                           mButtonHeight);
    }
}

void Dialog::Resize(int x, int y, int width, int height)
{
    Widget::Resize(x, y, width, height);
    LayoutButtons();
}

// Only a single click starts a drag; the press point in dialog coordinates is kept as the grab
// point.
void Dialog::MouseDownButton(int x, int y, int, int count)
{
    if (count != 1)
        return;
    SetAppCursor(2);
    mDragging = true;
    mDragX = x;
    mDragY = y;
}

void Dialog::MouseUpButton(int, int, int, int)
{
    if (!mDragging)
        return;
    SetAppCursor(0);
    mDragging = false;
}

void Dialog::MouseDragged(int x, int y)
{
    if (!mDragging)
        return;
    const int managerWidth = mWidgetManager ? mWidgetManager->mWidth : 0;
    const int managerHeight = mWidgetManager ? mWidgetManager->mHeight : 0;
    // The lower limit wins when the dialog is wider than the area allows.
    const int newX = std::max(std::min(mX + x - mDragX, managerWidth - mWidth + 8), -8);
    const int newY = std::max(std::min(mY + y - mDragY, managerHeight - mHeight + 8), -8);
    // An unclamped move leaves the grab point as it was. A clamped move shifts the grab point to
    // where the pointer now lies in the dialog. Example: manager width 800, dialog width 300, mX
    // 500, x 50, mDragX 20: the wanted 530 is clamped to 508, and mDragX becomes 42.
    mDragX = x + (mX - newX);
    mDragY = y + (mY - newY);
    // The grab point is kept at least 8 pixels inside each edge.
    mDragX = std::max(std::min(mDragX, mWidth - 9), 8);
    mDragY = std::max(std::min(mDragY, mHeight - 9), 8);
    MoveTo(newX, newY);
}

void Dialog::SetButtonFont(Font* font)
{
    if (mYesButton)
        mYesButton->SetLabelFont(font);
    if (mNoButton)
        mNoButton->SetLabelFont(font);
}

// The dialog keeps its own clone, so the caller still owns the font passed in; null clears the
// font until EnsureFonts makes the default again.
void Dialog::SetHeaderFont(Font* font) { mHeaderFont.reset(font ? font->Clone() : nullptr); }

void Dialog::SetLinesFont(Font* font) { mLinesFont.reset(font ? font->Clone() : nullptr); }

bool Dialog::IsModal() { return mIsModal; }

int Dialog::RunUntilAnswered(bool removeWhenDone)
{
    ZestyAppBase* app = App();
    // Pumps application updates until a button is released, the dialog leaves its manager, or
    // UpdateStep returns false.
    while (app && mWidgetManager && mResult == NO_RESULT) {
        bool updated = false;
        if (!app->UpdateStep(updated))
            break;
    }
    // The answer as the loop ended: removing the dialog marks it answered.
    const int result = mResult;
    if (removeWhenDone && app)
        app->RemoveDialog(mId);
    return result;
}

void Dialog::ButtonPressed(int id)
{
    // ID_OK and ID_CANCEL share these values, so all four labels report; any other id is ignored.
    if ((id == ID_YES || id == ID_NO) && mDialogListener)
        mDialogListener->DialogButtonPressed(mId, id);
}

void Dialog::ButtonReleased(int id)
{
    if (id != ID_YES && id != ID_NO)
        return;
    // Setting mResult is what ends RunUntilAnswered's loop.
    mResult = id;
    if (mDialogListener)
        mDialogListener->DialogButtonReleased(mId, id);
}

} // namespace Zesty
