/*
 * Implements the root of the widget tree: it maps window points into widget space, hit-tests the
 * tree from front to back, and delivers pointer, key and focus events to widgets in their own
 * coordinates. The dispatch methods share mOverWidget, mLastDownWidget, mHeldButtons and
 * mFocusWidget. Each one updates that state before it calls a widget's hook, and checks it again
 * afterwards, because a hook may re-enter the manager. The modal widget and mModalMasks weaken the
 * flags of everything drawn behind it, in both hit-testing and painting. NoteInvalidArea collects
 * the area to repaint in mInvalidArea, and PaintScreen consumes that area and clears it.
 */
#include "engine/widget/WidgetManager.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#include "engine/ZestyAppBase.h"
#include "engine/graphics/DDImage.h"
#include "engine/graphics/Graphics.h"

namespace Zesty {

// The manager counts as its own manager, so the check `widget->mWidgetManager == this` in
// SetFocusWidget sees the tree's widgets as managed.
WidgetManager::WidgetManager(ZestyAppBase* app) : mApp(app) { mWidgetManager = this; }

WidgetManager::~WidgetManager() = default;

void WidgetManager::SetPointMapping(const Rect& dest, const Rect& source)
{
    mMappingDest = dest;
    mMappingSource = source;
    // The extent covers the destination with an equal margin on each side: dest (80,0,640,480)
    // gives width 800 and height 480.
    mWidth = dest.mWidth + 2 * dest.mX;
    mHeight = dest.mHeight + 2 * dest.mY;
}

// Scales from the source rectangle to the destination one, multiplying in 64 bits so large
// coordinates cannot overflow. Example: source (0,0,400,300), dest (80,0,640,480), x 200 becomes
// 200*640/400+80 = 400.
void WidgetManager::MapWindowPoint(int& x, int& y) const
{
    // An unset mapping leaves the point as it is rather than divide by zero.
    if (mMappingSource.mWidth != 0)
        x = static_cast<int>(static_cast<std::int64_t>(x - mMappingSource.mX) * mMappingDest.mWidth /
                             mMappingSource.mWidth) + mMappingDest.mX;
    if (mMappingSource.mHeight != 0)
        y = static_cast<int>(static_cast<std::int64_t>(y - mMappingSource.mY) * mMappingDest.mHeight /
                             mMappingSource.mHeight) + mMappingDest.mY;
}

// With no modal widget mPassedModal starts true, so Effective yields the unmasked defaults
// everywhere. With a modal widget, the walk starts with the masked flags until it reaches that
// widget.
TreeFlags WidgetManager::PassFlags() const
{
    TreeFlags flags;
    flags.mAboveModal = mDefaultFlags;
    flags.mBelowModal = mModalMasks.Apply(mDefaultFlags);
    flags.mPassedModal = mModalWidget == nullptr;
    return flags;
}

// Walks the children front to back (the list runs back to front) and returns the first hit,
// writing localX/localY only then. A child that is hidden or lacks AcceptPointer is skipped
// together with its whole subtree.
Widget* WidgetManager::FindIn(WidgetContainer* container, int flags, int x, int y, int& localX, int& localY)
{
    const int own = container->mFlagMasks.Apply(flags);
    bool belowModal = false;
    const auto& children = container->mChildren;
    for (auto it = children.rbegin(); it != children.rend(); ++it) {
        Widget* child = *it;
        // The child's masks refine the container's flags, so a container that turns off
        // AcceptPointer also hides its children from the pointer.
        int g = child->mFlagMasks.Apply(own);
        if (belowModal)
            g = mModalMasks.Apply(g);
        // Set after the modal widget's own flags are computed: the modal widget keeps full flags,
        // and only the siblings behind it get the modal masks.
        if (child == mModalWidget)
            belowModal = true;
        if (!(g & BehaviourFlags::AcceptPointer) || !child->mVisible)
            continue;
        // The child's own children first; they lie above it.
        Widget* found = FindIn(child, g, x - child->mX, y - child->mY, localX, localY);
        if (found)
            return found;
        if (child->mPointerVisible) {
            // A cheap half-open rectangle test in container coordinates runs first; HitsPoint then
            // decides in the child's own coordinates.
            const Rect hit = child->HitRect();
            if (x >= hit.mX && x < hit.mX + hit.mWidth && y >= hit.mY && y < hit.mY + hit.mHeight &&
                child->HitsPoint(x - child->mX, y - child->mY)) {
                localX = x - child->mX;
                localY = y - child->mY;
                return child;
            }
        }
    }
    return nullptr;
}

Widget* WidgetManager::FindWidgetAt(int x, int y, int& localX, int& localY)
{
    // The manager's own masks are applied by the search at its level.
    Widget* found = FindIn(this, mDefaultFlags, x, y, localX, localY);
    // A disabled widget still blocks the point: the search does not go on to the widget beneath
    // it.
    if (found && found->mDisabled)
        return nullptr;
    return found;
}

void WidgetManager::EnterWidget(Widget* widget)
{
    widget->mPointerOver = true;
    widget->MouseEntered();
    if (widget->mHandCursor)
        widget->ShowHandCursor(true);
}

void WidgetManager::LeaveWidget(Widget* widget)
{
    widget->mPointerOver = false;
    widget->MouseLeft();
    if (widget->mHandCursor)
        widget->ShowHandCursor(false);
}

bool WidgetManager::DispatchMouseMove(int x, int y)
{
    const int oldX = mLastX;
    const int oldY = mLastY;
    mLastX = x;
    mLastY = y;
    int localX = 0;
    int localY = 0;
    Widget* w = FindWidgetAt(x, y, localX, localY);
    // Same widget: nothing is sent if the point has not moved or if nothing is under the pointer.
    if (w == mOverWidget) {
        if ((x == oldX && y == oldY) || !w)
            return false;
    } else {
        Widget* old = mOverWidget;
        // Cleared before LeaveWidget, so a re-entrant dispatch from MouseLeft sees no over widget.
        mOverWidget = nullptr;
        if (old)
            LeaveWidget(old);
        mOverWidget = w;
        if (!w)
            return false;
        EnterWidget(w);
    }
    w->MouseMoved(localX, localY);
    return false;
}

bool WidgetManager::DispatchMouseDown(int x, int y, int clickCode)
{
    // Runs the move first, so enter and leave notices come before the press.
    DispatchMouseMove(x, y);
    if (mPopup && !mPopup->ContainsPoint(x, y))
        ClosePopup();
    int localX = 0;
    int localY = 0;
    Widget* target = FindWidgetAt(x, y, localX, localY);
    // While any button is held, further presses go to the widget that took the first one. Example:
    // left held on A, then right pressed anywhere goes to A, and mHeldButtons becomes 3.
    if (mLastDownWidget) {
        target = mLastDownWidget;
        const Point p = target->ScreenPosition();
        localX = x - p.mX;
        localY = y - p.mY;
    }
    // A press on empty space still sets its bit, with mLastDownWidget left null.
    mHeldButtons |= ButtonBit(clickCode);
    mLastDownWidget = target;
    if (target) {
        if (target->TakesFocusOnPress())
            SetFocusWidget(target);
        // Giving the focus may have taken the widget out of the tree.
        if (mLastDownWidget == target) {
            target->mPressed = true;
            target->MouseDownCode(localX, localY, clickCode);
        }
    }
    return true;
}

bool WidgetManager::DispatchMouseUp(int x, int y, int clickCode)
{
    const int bit = ButtonBit(clickCode);
    // A release reaches the holding widget only if its bit was held. The capture ends only when
    // the last held button is released: with 3 held, a left release leaves 2 and A stays.
    if (mLastDownWidget && (mHeldButtons & bit)) {
        Widget* widget = mLastDownWidget;
        mHeldButtons &= ~bit;
        if (mHeldButtons == 0)
            mLastDownWidget = nullptr;
        widget->mPressed = false;
        const Point p = widget->ScreenPosition();
        widget->MouseUpCode(x - p.mX, y - p.mY, clickCode);
    } else {
        mHeldButtons &= ~bit;
    }
    // Re-evaluates the widget under the pointer, since over changes were held back while a button
    // was down.
    DispatchMouseMove(x, y);
    return true;
}

bool WidgetManager::DispatchMouseDrag(int x, int y)
{
    mPointerInWindow = true;
    mLastX = x;
    mLastY = y;
    // During a drag the only widget the pointer can be over is the one holding the button.
    if (mOverWidget && mOverWidget != mLastDownWidget) {
        Widget* old = mOverWidget;
        mOverWidget = nullptr;
        LeaveWidget(old);
    }
    if (!mLastDownWidget)
        return true;
    const Point p = mLastDownWidget->ScreenPosition();
    mLastDownWidget->MouseDragged(x - p.mX, y - p.mY);
    if (!mLastDownWidget) // the drag may have released it
        return true;
    int localX = 0;
    int localY = 0;
    Widget* w = FindWidgetAt(x, y, localX, localY);
    // Re-enters the holding widget when the pointer comes back over it, and leaves it when the
    // pointer drifts off; no other widget is entered.
    if (w == mLastDownWidget) {
        if (!mOverWidget) {
            mOverWidget = mLastDownWidget;
            EnterWidget(mOverWidget);
        }
    } else if (mOverWidget) {
        Widget* old = mOverWidget;
        mOverWidget = nullptr;
        LeaveWidget(old);
    }
    return true;
}

bool WidgetManager::DispatchMouseMoveOrDrag(int x, int y)
{
    // Any held button turns motion into a drag.
    if (mHeldButtons != 0)
        return DispatchMouseDrag(x, y);
    mPointerInWindow = true;
    DispatchMouseMove(x, y);
    return true;
}

void WidgetManager::DispatchMouseExit(int, int)
{
    mPointerInWindow = false;
    if (mOverWidget) {
        Widget* old = mOverWidget;
        mOverWidget = nullptr;
        LeaveWidget(old);
    }
}

void WidgetManager::DispatchWheel(int delta)
{
    // The wheel goes to the focus widget, not to the widget under the pointer.
    if (mFocusWidget)
        mFocusWidget->WheelTurned(delta);
}

void WidgetManager::DispatchKeyDown(int key)
{
    // Keys outside 0..254 are still delivered but are not recorded.
    if (key >= 0 && key < 255)
        mKeyDown[key] = true;
    if (mFocusWidget)
        mFocusWidget->KeyPressed(key);
}

void WidgetManager::DispatchKeyUp(int key)
{
    if (key >= 0 && key < 255)
        mKeyDown[key] = false;
    // A release of key 9 is swallowed while key 17 is recorded down. DispatchChar and
    // ApplicationFocusLost make the same exception.
    if (key == 9 && mKeyDown[17])
        return;
    if (mFocusWidget)
        mFocusWidget->KeyReleased(key);
}

void WidgetManager::DispatchChar(int character)
{
    if (character == 9 && mKeyDown[17])
        return;
    if (mFocusWidget)
        mFocusWidget->CharTyped(static_cast<char>(character));
}

int WidgetManager::ButtonBit(int clickCode)
{
    // Example: -1 gives 2, 3 gives 4, and 0, 1 or 2 give 1. SendPendingReleases maps the bits back
    // to the codes 1, -1 and 3.
    if (clickCode < 0)
        return 2;
    if (clickCode == 3)
        return 4;
    return 1;
}

void WidgetManager::RecheckPointer()
{
    // While a button is held, this can only end the over state of the holding widget, never start
    // a new one. Otherwise it replays a move at the last point, which sends enter and leave if a
    // different widget is now there.
    if (mLastDownWidget) {
        if (mOverWidget) {
            int localX = 0;
            int localY = 0;
            if (FindWidgetAt(mLastX, mLastY, localX, localY) != mLastDownWidget) {
                Widget* old = mOverWidget;
                mOverWidget = nullptr;
                LeaveWidget(old);
            }
        }
    } else if (mPointerInWindow) {
        DispatchMouseMove(mLastX, mLastY);
    }
}

void WidgetManager::SendPendingReleases(Widget* widget, int buttons)
{
    static const int kBits[3] = {1, 2, 4};
    static const int kCodes[3] = {1, -1, 3};
    // Each held bit gets its own MouseUpCode at the last pointer position, in the widget's
    // coordinates.
    for (int i = 0; i < 3; ++i) {
        if (!(buttons & kBits[i]))
            continue;
        widget->mPressed = false;
        const Point p = widget->ScreenPosition();
        widget->MouseUpCode(mLastX - p.mX, mLastY - p.mY, kCodes[i]);
    }
}

void WidgetManager::ReleaseHeldButtons()
{
    if (mLastDownWidget && mHeldButtons != 0) {
        Widget* widget = mLastDownWidget;
        const int buttons = mHeldButtons;
        // Cleared before the releases are sent, so a re-entrant dispatch from MouseUpCode sees
        // nothing held.
        mHeldButtons = 0;
        mLastDownWidget = nullptr;
        SendPendingReleases(widget, buttons);
    }
    mHeldButtons = 0;
}

void WidgetManager::SetFocusWidget(Widget* widget)
{
    if (widget == mFocusWidget)
        return;
    Widget* old = mFocusWidget;
    // Cleared first, so a widget that asks for the focus in FocusLost is not undone.
    mFocusWidget = nullptr;
    if (old)
        old->FocusLost();
    // Only a widget in this manager's tree takes the focus; any other leaves the focus empty.
    // FocusGained waits while the application is unfocused, and ApplicationFocusGained sends it
    // later.
    if (widget && widget->mWidgetManager == this) {
        mFocusWidget = widget;
        if (mApplicationFocused)
            widget->FocusGained();
    }
}

void WidgetManager::ApplicationFocusGained()
{
    if (mApplicationFocused)
        return;
    mApplicationFocused = true;
    if (mFocusWidget)
        mFocusWidget->FocusGained();
}

void WidgetManager::ApplicationFocusLost()
{
    if (!mApplicationFocused)
        return;
    // Each recorded key is released to the focus widget, so it is not left believing a key is
    // still down. Key 9 comes before 17 in the loop, so key 17 is still recorded when key 9 is
    // checked.
    for (int key = 0; key < 255; ++key) {
        if (!mKeyDown[key])
            continue;
        mKeyDown[key] = false;
        if (key == 9 && mKeyDown[17])
            continue;
        if (mFocusWidget)
            mFocusWidget->KeyReleased(key);
    }
    mApplicationFocused = false;
    if (mFocusWidget)
        mFocusWidget->FocusLost();
}

void WidgetManager::ForgetWidget(Widget* widget)
{
    if (!widget)
        return;
    // Drops every reference the manager holds to the widget and sends the matching leave, release
    // and focus-lost notices. Each reference is cleared before its notice is sent.
    if (widget == mOverWidget) {
        mOverWidget = nullptr;
        LeaveWidget(widget);
    }
    if (widget == mLastDownWidget) {
        mLastDownWidget = nullptr;
        const int buttons = mHeldButtons;
        mHeldButtons = 0;
        SendPendingReleases(widget, buttons);
    }
    if (widget == mFocusWidget) {
        mFocusWidget = nullptr;
        widget->FocusLost();
    }
    if (widget == mModalWidget)
        mModalWidget = nullptr;
}

void WidgetManager::OpenPopup(Widget* widget)
{
    mPopup = widget;
    AddChild(widget);
}

void WidgetManager::ClosePopup()
{
    if (!mPopup)
        return;
    Widget* popup = mPopup;
    // Cleared before RemoveChild, so a close that re-enters during the removal finds no popup.
    mPopup = nullptr;
    RemoveChild(popup);
}

void WidgetManager::SetModalState(Widget* widget, const FlagMasks& masks)
{
    mModalWidget = widget;
    mModalMasks = masks;
    // Only the pointer and focus states of widgets drawn behind the new modal widget are ended,
    // and only when the masks remove the matching flag. Widgets drawn in front keep theirs.
    const bool offPointer = (masks.mRemoveFlags & BehaviourFlags::AcceptPointer) != 0;
    const bool offFocus = (masks.mRemoveFlags & BehaviourFlags::AcceptFocus) != 0;
    if (mOverWidget && offPointer && IsDrawnBefore(mOverWidget, widget)) {
        Widget* old = mOverWidget;
        mOverWidget = nullptr;
        LeaveWidget(old);
    }
    if (mLastDownWidget && offPointer && IsDrawnBefore(mLastDownWidget, widget)) {
        Widget* old = mLastDownWidget;
        const int buttons = mHeldButtons;
        mHeldButtons = 0;
        mLastDownWidget = nullptr;
        SendPendingReleases(old, buttons);
    }
    if (mFocusWidget && offFocus && IsDrawnBefore(mFocusWidget, widget)) {
        Widget* old = mFocusWidget;
        mFocusWidget = nullptr;
        old->FocusLost();
    }
}

void WidgetManager::PushModal(Widget* widget, const FlagMasks& masks)
{
    // Records the modal widget, focus and masks that PopModal restores.
    ModalEntry entry;
    entry.mWidget = widget;
    entry.mPrevModal = mModalWidget;
    entry.mPrevFocus = mFocusWidget;
    entry.mPrevMasks = mModalMasks;
    mModalStack.push_back(entry);
    SetModalState(widget, masks);
}

void WidgetManager::PopModal(Widget* widget)
{
    // Only the top entry can be popped, and only by its own widget.
    if (mModalStack.empty() || mModalStack.back().mWidget != widget)
        return;
    for (;;) {
        const ModalEntry entry = mModalStack.back();
        SetModalState(entry.mPrevModal, entry.mPrevMasks);
        // The earlier focus returns only if restoring the state left no focus at all.
        if (!mFocusWidget) {
            mFocusWidget = entry.mPrevFocus;
            if (mFocusWidget)
                mFocusWidget->FocusGained();
        }
        mModalStack.pop_back();
        // An entry that restored no modal widget lets the pop continue down the stack, until an
        // entry restores one or the stack is empty.
        if (entry.mPrevModal || mModalStack.empty())
            break;
    }
}

void WidgetManager::MarkAllDirty()
{
    // The whole extent, so the next PaintScreen clips nothing away.
    mInvalidArea = Rect(0, 0, mWidth, mHeight);
    InvalidateTree();
}

Rect WidgetManager::PaintExtent(Widget* widget)
{
    const Rect whole(0, 0, mWidth, mHeight);
    // The path from the top-level widget down to the widget: the paint walk applies each
    // container's masks on its way down, above and below a modal widget alike, and clips
    // to the rectangle of every container that clips.
    std::vector<WidgetContainer*> path;
    for (WidgetContainer* c = widget; c && c != this; c = c->mParent)
        path.push_back(c);
    // A widget whose parent chain does not reach this manager gets the whole screen.
    if (path.empty() || path.back()->mParent != this)
        return whole;
    int above = mDefaultFlags;
    int below = mModalMasks.Apply(mDefaultFlags);
    bool clipped = false;
    Rect area = whole;
    Point at(0, 0);
    for (auto it = path.rbegin(); it != path.rend(); ++it) {
        WidgetContainer* c = *it;
        above = c->mFlagMasks.Apply(above);
        below = c->mFlagMasks.Apply(below);
        at = Point(at.mX + c->mX, at.mY + c->mY);
        // A container clips only when its flags have Clip both above and below the modal widget,
        // since the extent must hold on either path. Example: a clipping top-level widget at
        // (10,20) sized 100x50 with a clipping child at (90,40) sized 30x30 gives (100,60,10,10).
        if (c->mClipEnabled && (above & BehaviourFlags::Clip) && (below & BehaviourFlags::Clip)) {
            area = area.Intersection(Rect(at.mX, at.mY, c->mWidth, c->mHeight));
            clipped = true;
        }
    }
    return clipped ? area : whole;
}

void WidgetManager::NoteInvalidArea(Widget* widget)
{
    const Rect area = PaintExtent(widget);
    // An extent clipped to nothing adds no area.
    if (area.mWidth > 0 && area.mHeight > 0)
        mInvalidArea = mInvalidArea.Union(area);
}

bool WidgetManager::TickAll()
{
    TreeFlags flags = PassFlags();
    ++mTickCount;
    // Stamps the walk with this tick's number. The returned mInvalid stays set until PaintScreen
    // clears it.
    mTickStamp = mTickCount;
    TickTree(flags);
    return mInvalid;
}

int WidgetManager::TicksUntilDue()
{
    TreeFlags flags = PassFlags();
    return TicksUntilDueTree(flags);
}

bool WidgetManager::HasInvalid() const
{
    // What PaintScreen paints: a hidden widget stays invalid until it is shown.
    return std::any_of(mChildren.begin(), mChildren.end(),
                       [](const Widget* child) { return child->mInvalid && child->mVisible; });
}

bool WidgetManager::TickAllFraction(float fraction)
{
    TreeFlags flags = PassFlags();
    TickFractionTree(flags, fraction);
    return mInvalid;
}

bool WidgetManager::PaintScreen()
{
    TreeFlags flags = PassFlags();
    int invalidCount = 0;
    for (Widget* child : mChildren)
        if (child->mInvalid)
            ++invalidCount;
    // Without a screen image it returns before the invalid area and flags are cleared, so they
    // carry over to a later paint.
    if (!mScreenImage)
        return false;
    bool painted = false;
    mPaintedArea = Rect();
    // Screen image coordinates of what changed.
    const Rect changed(mInvalidArea.mX - mMappingDest.mX, mInvalidArea.mY - mMappingDest.mY, mInvalidArea.mWidth,
                       mInvalidArea.mHeight);
    mInvalidArea = Rect();
    // Nothing invalid: the screen image is not even locked.
    if (invalidCount > 0) {
        Graphics graphics(mScreenImage);
        // Invalid widgets that named no area (none of their invalidations went through
        // the tree) repaint whole, as they always did.
        if (changed.mWidth > 0 && changed.mHeight > 0)
            graphics.IntersectClip(changed.mX, changed.mY, changed.mWidth, changed.mHeight);
        const Rect clip = graphics.mClipRect;
        DDImage* surface = dynamic_cast<DDImage*>(mScreenImage);
        // Only a DDImage surface is locked, and it is unlocked only if the lock succeeded.
        const bool locked = surface && surface->OpenSurfaceLock();
        Graphics base(graphics);
        // Undoes the destination offset, so widget coordinates land on the screen image.
        base.Translate(-mMappingDest.mX, -mMappingDest.mY);
        const bool is3D = mApp && mApp->IsDisplay3D();
        // The walk may not change the list, but a paint could; copy it.
        const ChildList children = mChildren;
        for (Widget* child : children) {
            // Set before the modal widget is painted, so it and everything in front of it paint
            // with the full flags.
            if (child == mModalWidget)
                flags.mPassedModal = true;
            if (!child->mInvalid || !child->mVisible)
                continue;
            Graphics copy(base);
            copy.SetFastStretch(!is3D);
            copy.SetLinearFilter(is3D);
            copy.Translate(child->mX, child->mY);
            child->PaintTree(flags, &copy);
            painted = true;
            // Cleared only for painted widgets: a hidden invalid widget keeps its flag and is
            // painted once it is shown.
            child->mInvalid = false;
            // Each top-level widget is clipped to its own rectangle and to what changed.
            mPaintedArea = mPaintedArea.Union(
                Rect(child->mX - mMappingDest.mX, child->mY - mMappingDest.mY, child->mWidth, child->mHeight)
                    .Intersection(clip));
        }
        if (locked)
            surface->CloseSurfaceLock();
    }
    // The manager's flag is cleared even when nothing was painted.
    mInvalid = false;
    return painted;
}

void WidgetManager::SysColorChanged() { NotifySystemColorsTree(); }

} // namespace Zesty
