#pragma once
#include <list>

#include "engine/graphics/Rect.h"
#include "engine/widget/Widget.h"
#include "engine/widget/WidgetContainer.h"

namespace Zesty {

class Image;
class ZestyAppBase;

// The root of the one widget tree. It maps window points into widget space, finds the
// widget under the pointer, tracks the widget the pointer is over, the one holding a
// pressed button and the one with the keyboard focus, delivers events to them in their
// own coordinates, keeps a stack of modal widgets, and ticks and paints the tree.
class WidgetManager : public WidgetContainer {
public:
    // One entry of the modal stack: the pushed widget and the state before it.
    struct ModalEntry {
        Widget* mWidget = nullptr;
        Widget* mPrevModal = nullptr;
        Widget* mPrevFocus = nullptr;
        FlagMasks mPrevMasks;
    };

    explicit WidgetManager(ZestyAppBase* app);
    ~WidgetManager() override;

    void SetPointMapping(const Rect& dest, const Rect& source);
    void MapWindowPoint(int& x, int& y) const;

    // The application's names for adding, removing and finding top-level widgets.
    void AddWidget(Widget* widget) { AddChild(widget); }
    void RemoveWidget(Widget* widget) { RemoveChild(widget); }
    bool HasWidget(Widget* widget) { return HasChild(widget); }

    Widget* FindWidgetAt(int x, int y, int& localX, int& localY);
    void SetFocusWidget(Widget* widget) override;
    void ForgetWidget(Widget* widget) override;
    void RecheckPointer();
    void OpenPopup(Widget* widget);
    void ClosePopup();

    virtual void PushModal(Widget* widget, const FlagMasks& masks);
    void PushModal(Widget* widget) { PushModal(widget, mDefaultModalMasks); }
    virtual void PopModal(Widget* widget);

    // Invalidates the whole tree (display changes, restoring the window).
    virtual void MarkAllDirty();
    // One fixed step; whether anything asked to be repainted since the last paint.
    virtual bool TickAll();
    // Ticks until the next one that changes something (WidgetContainer::TicksUntilDue).
    int TicksUntilDue();
    // Something waits to be painted (a shown top-level widget is invalid).
    bool HasInvalid() const;
    virtual bool TickAllFraction(float fraction);
    // Paints the invalid top-level widgets, clipped to the area that the invalidations
    // since the last paint named; whether anything was painted. The area of the screen
    // image it painted is left in mPaintedArea (empty when nothing).
    virtual bool PaintScreen();
    // The widget that starts an invalidation names the area to repaint: its own rectangle
    // where it clips its painting to it, else that of the nearest container that clips
    // (the whole screen at the top).
    void NoteInvalidArea(Widget* widget);
    Rect PaintExtent(Widget* widget);
    // The system colours or the display mode changed.
    virtual void SysColorChanged();

    virtual void DispatchKeyDown(int key);
    virtual void DispatchKeyUp(int key);
    virtual void DispatchChar(int character);
    virtual bool DispatchMouseDown(int x, int y, int clickCode);
    virtual bool DispatchMouseUp(int x, int y, int clickCode);
    virtual bool DispatchMouseMoveOrDrag(int x, int y);
    bool DispatchMouseMove(int x, int y);
    bool DispatchMouseDrag(int x, int y);
    // The pointer left the window; the point is not used.
    virtual void DispatchMouseExit(int x, int y);
    virtual void DispatchWheel(int delta);
    virtual void ApplicationFocusGained();
    virtual void ApplicationFocusLost();
    virtual void ReleaseHeldButtons();

    // 1 left, 2 right, 4 middle: the button bit of a click code.
    static int ButtonBit(int clickCode);

    ZestyAppBase* mApp = nullptr;
    Image* mScreenImage = nullptr;
    Widget* mPopup = nullptr;
    bool mApplicationFocused = true;
    Widget* mFocusWidget = nullptr;
    Widget* mLastDownWidget = nullptr;
    Widget* mOverWidget = nullptr;
    Widget* mModalWidget = nullptr;
    FlagMasks mModalMasks;
    FlagMasks mDefaultModalMasks{0, BehaviourFlags::AcceptPointer | BehaviourFlags::AcceptFocus};
    std::list<ModalEntry> mModalStack;
    Rect mMappingDest;
    Rect mMappingSource;
    Rect mPaintedArea;
    // What the invalidations since the last paint cover, in widget space.
    Rect mInvalidArea;
    int mInvalidateDepth = 0;
    bool mPointerInWindow = false;
    int mLastX = 0;
    int mLastY = 0;
    int mHeldButtons = 0;
    bool mKeyDown[255] = {};
    int mDefaultFlags = 61;

protected:
    TreeFlags PassFlags() const;
    void SetModalState(Widget* widget, const FlagMasks& masks);
    void EnterWidget(Widget* widget);
    void LeaveWidget(Widget* widget);
    void SendPendingReleases(Widget* widget, int buttons);
    Widget* FindIn(WidgetContainer* container, int flags, int x, int y, int& localX, int& localY);
};

} // namespace Zesty
