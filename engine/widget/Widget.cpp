/*
 * Default widget behaviour: colour-table storage, visibility, disabled and geometry changes that
 * invalidate the right areas and recheck the pointer, no-op input hooks, click-code splitting, and
 * text and digit-strip drawing helpers. Changes that can uncover what lay beneath, such as hiding
 * or moving, go through InvalidateWithBackdrop. Changes that only redraw the widget use
 * Invalidate. Mouse-up dispatch calls MouseUpAt before MouseUpButton.
 */
#include "engine/widget/Widget.h"

#include <cstdlib>

#include "engine/ZestyAppBase.h"
#include "engine/graphics/Font.h"
#include "engine/graphics/Graphics.h"
#include "engine/graphics/Image.h"
#include "engine/graphics/SysFont.h"
#include "engine/widget/WidgetManager.h"

namespace Zesty {

namespace {
// Used as padding when colour tables grow and as the out-of-range answer of GetColor. It lives for
// the whole program, so GetColor can return a reference to it.
const Color kBlack(0, 0, 0, 255);

// Turns the colour codes of the text drawing on for one call.
class ColorCodesOn {
public:
    // Saves the graphics flag and sets it; the destructor restores the saved value when the scope
    // ends, even by exception.
    explicit ColorCodesOn(Graphics* graphics) : mGraphics(graphics), mOld(graphics->mWriteColoredString)
    {
        graphics->mWriteColoredString = true;
    }
    ~ColorCodesOn() { mGraphics->mWriteColoredString = mOld; }
    ColorCodesOn(const ColorCodesOn&) = delete;
    ColorCodesOn& operator=(const ColorCodesOn&) = delete;

private:
    Graphics* mGraphics;
    bool mOld;
};
} // namespace

Widget::~Widget() = default;

ZestyAppBase* Widget::App() const
{
    if (mWidgetManager && mWidgetManager->mApp)
        return mWidgetManager->mApp;
    return gZestyApp;
}

void Widget::SetAppCursor(int kind) const
{
    if (ZestyAppBase* app = App())
        app->SetCursorKind(kind);
}

Font* Widget::MakeSystemFont(int pointSize, int charSet)
{
    if (gZestyApp)
        return new SysFont(gZestyApp, "Arial Unicode MS", pointSize, charSet, false, false, false);
    return new SysFont("Arial Unicode MS", pointSize, false, false, false);
}

void Widget::OrderChanged() {}

void Widget::SetVisible(bool visible)
{
    if (mVisible == visible)
        return;
    mVisible = visible;
    // Showing repaints only the widget, but hiding must also repaint what it covered. The pointer
    // is rechecked afterwards because the widget under it may have changed.
    if (visible)
        Invalidate();
    else
        InvalidateWithBackdrop();
    if (mWidgetManager)
        mWidgetManager->RecheckPointer();
}

void Widget::SetColorsRgba(const int (*rows)[4], int count)
{
    // Old entries are dropped first, so indices from count upward fall back to defaults; each
    // SetColor also invalidates.
    mColors.clear();
    for (int i = 0; i < count; ++i)
        SetColor(i, Color(rows[i][0], rows[i][1], rows[i][2], rows[i][3]));
    Invalidate();
}

void Widget::SetColorsRgb(const int (*rows)[3], int count)
{
    mColors.clear();
    for (int i = 0; i < count; ++i)
        SetColor(i, Color(rows[i][0], rows[i][1], rows[i][2], 255));
    Invalidate();
}

void Widget::SetColor(int index, const Color& color)
{
    if (index < 0)
        return;
    // Grows with black: a table of size 2 given index 4 becomes size 5, with indices 2 and 3
    // black.
    if (static_cast<int>(mColors.size()) < index + 1)
        mColors.resize(static_cast<std::size_t>(index) + 1, kBlack);
    mColors[static_cast<std::size_t>(index)] = color;
    Invalidate();
}

Color Widget::GetColorOr(int index, const Color& fallback)
{
    if (index < 0 || index >= static_cast<int>(mColors.size()))
        return fallback;
    return mColors[static_cast<std::size_t>(index)];
}

const Color& Widget::GetColor(int index)
{
    if (index < 0 || index >= static_cast<int>(mColors.size()))
        return kBlack;
    return mColors[static_cast<std::size_t>(index)];
}

void Widget::SetDisabled(bool disabled)
{
    if (mDisabled == disabled)
        return;
    mDisabled = disabled;
    // A disabled widget is dropped from the manager's tracking. When it is re-enabled under the
    // last pointer position, a mouse move at that position is replayed.
    if (disabled && mWidgetManager)
        mWidgetManager->ForgetWidget(this);
    Invalidate();
    if (!disabled && mWidgetManager && ContainsPoint(mWidgetManager->mLastX, mWidgetManager->mLastY))
        mWidgetManager->DispatchMouseMove(mWidgetManager->mLastX, mWidgetManager->mLastY);
}

void Widget::ShowHandCursor(bool on)
{
    // Unlike SetAppCursor, does nothing without a manager that has an application.
    if (mWidgetManager && mWidgetManager->mApp)
        mWidgetManager->mApp->SetCursorKind(on ? 1 : 0);
}

void Widget::ResizeRect(const Rect& rect) { Resize(rect.mX, rect.mY, rect.mWidth, rect.mHeight); }

void Widget::Resize(int x, int y, int width, int height)
{
    // The old area is invalidated with its backdrop before the move, so what was beneath it
    // repaints; the new area is invalidated afterwards.
    if (x == mX && y == mY && width == mWidth && height == mHeight)
        return;
    InvalidateWithBackdrop();
    mX = x;
    mY = y;
    mWidth = width;
    mHeight = height;
    Invalidate();
    if (mWidgetManager)
        mWidgetManager->RecheckPointer();
}

void Widget::MoveTo(int x, int y) { Resize(x, y, mWidth, mHeight); }

bool Widget::TakesFocusOnPress() { return mTakesFocus; }

void Widget::PaintOverlayAt(Graphics* graphics, int) { PaintOverlay(graphics); }

void Widget::PaintOverlay(Graphics*) {}

void Widget::FocusGained() { mFocused = true; }

void Widget::FocusLost() { mFocused = false; }

void Widget::CharTyped(char) {}

void Widget::KeyPressed(int key)
{
    // Only key code 9 acts. Focus moves to mTabNext, or to mTabPrevious while mKeyDown[16] is set;
    // a null neighbour leaves focus where it is.
    if (key != 9 || !mWidgetManager)
        return;
    Widget* target = mWidgetManager->mKeyDown[16] ? mTabPrevious : mTabNext;
    if (target)
        mWidgetManager->SetFocusWidget(target);
}

void Widget::KeyReleased(int) {}
void Widget::MouseEntered() {}
void Widget::MouseLeft() {}
void Widget::MouseMoved(int, int) {}
void Widget::MouseDownButton(int, int, int, int) {}

void Widget::SplitClickCode(int clickCode, int& button, int& count)
{
    // Code 3 gives button 2, count 1. A negative code gives button 1 with count -code, so -2 gives
    // button 1, count 2. Zero and other positive codes give button 0 with that count.
    if (clickCode == 3) {
        button = 2;
        count = 1;
    } else if (clickCode < 0) {
        button = 1;
        count = -clickCode;
    } else {
        button = 0;
        count = clickCode;
    }
}

void Widget::MouseDownCode(int x, int y, int clickCode)
{
    int button = 0;
    int count = 0;
    SplitClickCode(clickCode, button, count);
    MouseDownButton(x, y, button, count);
}

void Widget::MouseUpButton(int, int, int, int) {}

void Widget::MouseUpCode(int x, int y, int clickCode)
{
    MouseUpAt(x, y);
    int button = 0;
    int count = 0;
    SplitClickCode(clickCode, button, count);
    MouseUpButton(x, y, button, count);
}

void Widget::MouseUpAt(int, int) {}
void Widget::MouseDragged(int, int) {}
void Widget::WheelTurned(int) {}

bool Widget::HitsPoint(int, int) { return true; }

Rect Widget::DrawCenteredLineShadowed(Graphics* graphics, int y, const std::string& text, const Color& color,
                                      const Color& shadowColor, const Point& offset)
{
    Font* font = graphics->GetFont();
    // Without a font nothing is drawn and an empty Rect is returned.
    if (!font)
        return Rect();
    const int w = font->GetStringWidth(text);
    const int x = (mWidth - w) / 2;
    graphics->SetColor(shadowColor);
    graphics->DrawString(text, x + offset.mX, y + offset.mY);
    graphics->SetColor(color);
    graphics->DrawString(text, x, y);
    // The returned bounds cover both text and shadow, and y is the baseline. With offset (2, -1):
    // left x, top y - 1 - ascent, width w + 2, height font height + 1.
    return Rect(x + std::min(offset.mX, 0), y + std::min(offset.mY, 0) - font->GetAscent(), w + std::abs(offset.mX),
                font->GetHeight() + std::abs(offset.mY));
}

Rect Widget::DrawCenteredLine(Graphics* graphics, int y, const std::string& text)
{
    Font* font = graphics->GetFont();
    if (!font)
        return Rect();
    const int w = font->GetStringWidth(text);
    const int x = (mWidth - w) / 2;
    graphics->DrawString(text, x, y);
    return Rect(x, y - font->GetAscent(), w, font->GetHeight());
}

int Widget::DrawTextLine(Graphics* graphics, const std::string& text, int x, int y, int width, int justification,
                         bool draw, int first, int count)
{
    ColorCodesOn codes(graphics);
    return graphics->DrawTextLine(text, x, y, width, justification, draw, first, count, -1);
}

int Widget::DrawWrappedText(Graphics* graphics, const Rect& rect, const std::string& text, int lineSpacing,
                            int justification)
{
    ColorCodesOn codes(graphics);
    return graphics->DrawWrappedText(rect, text, lineSpacing, justification, nullptr, -1, nullptr);
}

int Widget::WrappedTextHeight(Graphics* graphics, int width, const std::string& text, int lineSpacing)
{
    return graphics->MeasureWrappedText(width, text, lineSpacing, nullptr);
}

int Widget::DigitCount(int n)
{
    int count = 1;
    // long long keeps power from overflowing, since for n of 10^9 or more it reaches 10^10. n =
    // 100 gives 3; zero and negative n give 1.
    long long power = 10;
    while (power <= n) {
        ++count;
        power *= 10;
    }
    return count;
}

void Widget::DrawNumberFromDigitStrip(Graphics* graphics, int number, int x, int y, Image* digits, int spacing)
{
    if (!digits || number < 0)
        return;
    // The strip holds ten equal cells, with digit k at x = k * d. Each digit is drawn by shifting
    // the whole strip left by d * digit and clipping to one cell. For 305 with d = 8 and spacing
    // 1, cells go at x, x + 9 and x + 18, and the 3 is drawn with the strip at x - 24.
    const int d = digits->GetWidth() / 10;
    const int count = DigitCount(number);
    int divisor = 1;
    for (int i = 1; i < count; ++i)
        divisor *= 10;
    int offset = 0;
    for (int i = 0; i < count; ++i) {
        const int digit = (number / divisor) % 10;
        divisor /= 10;
        Graphics copy(*graphics);
        copy.IntersectClip(x + offset, y, d, digits->GetHeight());
        copy.DrawImage(digits, x + offset - d * digit, y);
        offset += d + spacing;
    }
}

bool Widget::ContainsPoint(int x, int y)
{
    // Half-open in parent coordinates: x = mX + mWidth is outside.
    return x >= mX && x < mX + mWidth && y >= mY && y < mY + mHeight;
}

Rect Widget::HitRect()
{
    return Rect(mX + mInsetLeft, mY + mInsetTop, mWidth - mInsetLeft - mInsetRight,
                mHeight - mInsetTop - mInsetBottom);
}

} // namespace Zesty
