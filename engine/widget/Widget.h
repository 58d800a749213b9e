#pragma once
#include <string>
#include <vector>

#include "engine/graphics/Color.h"
#include "engine/graphics/Point.h"
#include "engine/graphics/Rect.h"
#include "engine/widget/WidgetContainer.h"

namespace Zesty {

class Font;
class Image;
class ZestyAppBase;

// An interactive element of the tree: visibility, disabled, focus, pressed and
// pointer-over state, a colour table, hit insets and tab neighbours. Pointer operations
// take coordinates in the widget's own space; ContainsPoint, HitRect, Bounds and
// Overlaps work in the parent's.
class Widget : public WidgetContainer {
public:
    Widget() = default;
    ~Widget() override;

    virtual void OrderChanged();
    virtual void SetVisible(bool visible);
    virtual void SetColorsRgba(const int (*rows)[4], int count);
    virtual void SetColorsRgb(const int (*rows)[3], int count);
    virtual void SetColor(int index, const Color& color);
    virtual Color GetColorOr(int index, const Color& fallback);
    virtual const Color& GetColor(int index);
    virtual void SetDisabled(bool disabled);
    virtual void ShowHandCursor(bool on);
    virtual void ResizeRect(const Rect& rect);
    virtual void Resize(int x, int y, int width, int height);
    virtual void MoveTo(int x, int y);
    virtual bool TakesFocusOnPress();
    virtual void PaintOverlayAt(Graphics* graphics, int priority);
    virtual void PaintOverlay(Graphics* graphics);
    virtual void FocusGained();
    virtual void FocusLost();
    virtual void CharTyped(char character);
    virtual void KeyPressed(int key);
    virtual void KeyReleased(int key);
    virtual void MouseEntered();
    virtual void MouseLeft();
    virtual void MouseMoved(int x, int y);
    virtual void MouseDownButton(int x, int y, int button, int count);
    virtual void MouseDownCode(int x, int y, int clickCode);
    virtual void MouseUpButton(int x, int y, int button, int count);
    virtual void MouseUpCode(int x, int y, int clickCode);
    virtual void MouseUpAt(int x, int y);
    virtual void MouseDragged(int x, int y);
    virtual void WheelTurned(int delta);
    virtual bool HitsPoint(int x, int y);
    virtual Rect DrawCenteredLineShadowed(Graphics* graphics, int y, const std::string& text, const Color& color,
                                          const Color& shadowColor, const Point& shadowOffset);
    virtual Rect DrawCenteredLine(Graphics* graphics, int y, const std::string& text);
    virtual int DrawTextLine(Graphics* graphics, const std::string& text, int x, int y, int width,
                             int justification, bool draw, int first, int count);
    virtual int DrawWrappedText(Graphics* graphics, const Rect& rect, const std::string& text, int lineSpacing,
                                int justification);
    virtual int WrappedTextHeight(Graphics* graphics, int width, const std::string& text, int lineSpacing);
    virtual int DigitCount(int n);
    virtual void DrawNumberFromDigitStrip(Graphics* graphics, int number, int x, int y, Image* digits,
                                          int spacing);
    virtual bool ContainsPoint(int x, int y);
    virtual Rect HitRect();

    // Splits a click code into a button (0 left, 1 right, 2 middle) and a count.
    static void SplitClickCode(int clickCode, int& button, int& count);

    bool mVisible = true;
    bool mPointerVisible = true;
    bool mDisabled = false;
    bool mFocused = false;
    bool mPressed = false;
    bool mPointerOver = false;
    bool mHasTransparentParts = false;
    std::vector<Color> mColors;
    int mInsetLeft = 0;
    int mInsetTop = 0;
    int mInsetRight = 0;
    int mInsetBottom = 0;
    bool mHandCursor = false;
    bool mTakesFocus = false;
    Widget* mTabPrevious = nullptr;
    Widget* mTabNext = nullptr;

protected:
    // The application: the manager's when the widget is in a managed tree, else the
    // process-wide one (may be null in tools and tests).
    ZestyAppBase* App() const;
    // Sets the application's cursor kind, when there is an application.
    void SetAppCursor(int kind) const;
    // A system font of the widgets' face; the caller owns it.
    static Font* MakeSystemFont(int pointSize, int charSet);
};

} // namespace Zesty
