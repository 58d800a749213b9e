#pragma once
#include <list>

#include "engine/graphics/Point.h"
#include "engine/graphics/Rect.h"

namespace Zesty {

class Graphics;
class Widget;
class WidgetManager;

// Bits that decide what the tick and paint walks do with a widget.
struct BehaviourFlags {
    static constexpr int Tick = 1;
    static constexpr int InvalidateEveryTick = 2;
    static constexpr int Paint = 4;
    static constexpr int Clip = 8;
    static constexpr int AcceptPointer = 16;
    static constexpr int AcceptFocus = 32;
};

// (add, remove) pair applied to behaviour flags as (flags OR add) AND NOT remove.
struct FlagMasks {
    int mAddFlags = 0;
    int mRemoveFlags = 0;

    int Apply(int flags) const { return (flags | mAddFlags) & ~mRemoveFlags; }
};

// What the walks hand down the tree: the flags above the modal widget, those below it,
// and whether the walk has passed the modal widget yet.
struct TreeFlags {
    int mAboveModal = 0;
    int mBelowModal = 0;
    bool mPassedModal = true;

    int Effective() const { return mPassedModal ? mAboveModal : mBelowModal; }
};

// A node of the widget tree: an ordered list of children (back to front, in
// non-decreasing z-order), invalidation, and the tick and paint walks. Main thread only.
class WidgetContainer {
public:
    using ChildList = std::list<Widget*>;

    WidgetContainer() = default;
    WidgetContainer(const WidgetContainer&) = delete;
    WidgetContainer& operator=(const WidgetContainer&) = delete;
    virtual ~WidgetContainer();

    virtual Rect Bounds();
    virtual bool Overlaps(WidgetContainer* other);
    virtual void AddChild(Widget* widget);
    virtual void RemoveChild(Widget* widget);
    virtual bool HasChild(Widget* widget);
    virtual void ForgetWidget(Widget* widget);
    virtual void RemoveAllChildren(bool deleteChildren, bool recursive);
    virtual void SetFocusWidget(Widget* widget);
    virtual bool IsDrawnBefore(Widget* a, Widget* b);
    virtual void InvalidateTree();
    virtual void RaiseChild(Widget* child);
    virtual void LowerChild(Widget* child);
    virtual void PlaceBehind(Widget* child, Widget* reference);
    virtual void PlaceInFrontOf(Widget* child, Widget* reference);
    virtual Point ScreenPosition();
    virtual void InvalidateChild(Widget* child);
    virtual void Invalidate();
    virtual void InvalidateChildWithBackdrop(Widget* child);
    virtual void InvalidateWithBackdrop();
    virtual void AttachManager(WidgetManager* manager);
    virtual void DetachManager(WidgetManager* manager);
    virtual void Tick();
    virtual void TickTree(TreeFlags& treeFlags);
    // Ticks from now until the next one whose Tick changes what the widget shows or does
    // (1: the very next); kNeverDue while its ticks have nothing to do. The loop sleeps
    // through the ticks before it, and runs them late: a widget whose Tick does something
    // says when here.
    static constexpr int kNeverDue = 1 << 30;
    virtual int TicksUntilDue() const { return kNeverDue; }
    // The same over the widget and its children, as TickTree ticks them.
    virtual int TicksUntilDueTree(TreeFlags& treeFlags);
    virtual void TickFraction(double fraction);
    virtual void TickFractionTree(TreeFlags& treeFlags, double fraction);
    virtual void Paint(Graphics* graphics);
    virtual void PaintTree(TreeFlags& treeFlags, Graphics* graphics);
    virtual void NotifySystemColorsTree();
    virtual void SystemColorsChanged();

    const ChildList& Children() const { return mChildren; }

    ChildList mChildren;
    WidgetManager* mWidgetManager = nullptr;
    WidgetContainer* mParent = nullptr;
    bool mCursorMoved = false;
    ChildList::iterator mWalkCursor = mChildren.end();
    int mTickStamp = 0;
    int mTickCount = 0;
    bool mInvalid = false;
    int mX = 0;
    int mY = 0;
    int mWidth = 0;
    int mHeight = 0;
    bool mTranslucent = false;
    bool mClipEnabled = true;
    FlagMasks mFlagMasks;
    int mZOrder = 0;

protected:
    // Inserts the widget at the requested position, kept in its z-order band.
    void InsertInBand(Widget* widget, ChildList::iterator requested);
    // Unlinks a child, moving the walk cursor past it when it stands on it.
    void Unlink(ChildList::iterator it);
    // The removal notifications of a widget leaving a managed tree.
    static void DetachWidgetTree(Widget* widget, WidgetManager* manager);
    bool DrawnBeforeWalk(Widget* a, Widget* b, bool& decided);
};

} // namespace Zesty
