#pragma once
#include <list>

#include "engine/graphics/Rect.h"
#include "engine/widget/Widget.h"

namespace Zesty {

class Image;
class ZestyAppBase;

// (add, remove) pair applied to behaviour flags as (flags OR add) AND NOT remove.
struct FlagMasks {
    int mAddFlags = 0;
    int mRemoveFlags = 0;
};

// The root of the widget tree as far as the application object uses it: the screen
// image, the window-to-widget point mapping, key and held-button state, the children
// and the modal stack, and the entry points the input queue and the main loop call.
// The widget tree work (hit testing, focus, painting of widgets) is completed with the
// widgets; the entry points are virtual so that it can.
class WidgetManager : public Widget {
public:
    explicit WidgetManager(ZestyAppBase* app);
    ~WidgetManager() override;

    void SetPointMapping(const Rect& dest, const Rect& source);
    void MapWindowPoint(int& x, int& y) const;

    void AddWidget(Widget* widget);
    void RemoveWidget(Widget* widget);
    bool HasWidget(const Widget* widget) const;

    virtual void PushModal(Widget* widget, const FlagMasks& masks);
    void PushModal(Widget* widget) { PushModal(widget, mDefaultModalMasks); }
    virtual void PopModal(Widget* widget);

    // Asks for a repaint of the whole tree.
    virtual void MarkAllDirty();
    virtual bool TickAll();
    virtual bool TickAllFraction(float fraction);
    // Paints what is invalid; whether anything was painted.
    virtual bool PaintScreen();
    virtual void SysColorChanged();

    virtual void DispatchKeyDown(int key);
    virtual void DispatchKeyUp(int key);
    virtual void DispatchChar(int character);
    virtual bool DispatchMouseDown(int x, int y, int clickCode);
    virtual bool DispatchMouseUp(int x, int y, int clickCode);
    virtual bool DispatchMouseMoveOrDrag(int x, int y);
    virtual void DispatchMouseExit(int x, int y);
    virtual void DispatchWheel(int delta);
    virtual void ApplicationFocusGained();
    virtual void ApplicationFocusLost();
    virtual void ReleaseHeldButtons();

    // 1 left, 2 right, 4 middle: the button bit of a click code.
    static int ButtonBit(int clickCode);

    ZestyAppBase* mApp = nullptr;
    Image* mScreenImage = nullptr;
    Rect mMappingDest;
    Rect mMappingSource;
    bool mKeyDown[255] = {};
    int mHeldButtons = 0;
    bool mApplicationFocused = true;
    bool mPointerInWindow = false;
    int mLastX = 0;
    int mLastY = 0;
    bool mInvalid = true;
    Widget* mModalWidget = nullptr;
    FlagMasks mDefaultModalMasks{0, 48};
    std::list<Widget*> mChildren;
    std::list<Widget*> mModalStack;
};

} // namespace Zesty
