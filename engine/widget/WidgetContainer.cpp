/*
 * Keeps a container's children in paint order, grouped into ascending z-order bands, and walks
 * that list to tick, paint, invalidate, and attach or detach the widget manager. Walks go front to
 * back, so later children are drawn on top. Each walk applies the container's flag masks through
 * MaskScope and notes when the modal widget has been passed. Invalidation climbs to the root
 * container, which alone spreads it to overlapping siblings; InvalidationScope lets only the
 * outermost call of a chain report the area. A child removed during a tick walk moves mWalkCursor
 * through Unlink, so the walk continues with the next child.
 */
#include "engine/widget/WidgetContainer.h"

#include <algorithm>

#include "engine/graphics/Graphics.h"
#include "engine/widget/Widget.h"
#include "engine/widget/WidgetManager.h"

namespace Zesty {

WidgetContainer::~WidgetContainer() = default;

Rect WidgetContainer::Bounds() { return Rect(mX, mY, mWidth, mHeight); }

bool WidgetContainer::Overlaps(WidgetContainer* other)
{
    // Comparisons are strict, so rectangles that only touch, or have zero size, do not overlap.
    return mX < other->mX + other->mWidth && other->mX < mX + mWidth && mY < other->mY + other->mHeight &&
           other->mY < mY + mHeight;
}

// Starts at requested and skips children of lower z. Landing on an equal z, or at the front,
// inserts there; otherwise it backs up to just after the nearest child of at most this z. With
// z-orders [0, 0, 5], a z-0 widget requested at the end goes before the 5, and a z-5 widget
// requested at the front goes before the existing 5.
void WidgetContainer::InsertInBand(Widget* widget, ChildList::iterator requested)
{
    const int z = widget->mZOrder;
    auto n = requested;
    while (n != mChildren.end() && (*n)->mZOrder < z)
        ++n;
    if (n != mChildren.end() && (n == mChildren.begin() || (*n)->mZOrder == z)) {
        mChildren.insert(n, widget);
        return;
    }
    // Back from N (or the end) to the nearest child of at most this z-order.
    auto it = n;
    while (it != mChildren.begin()) {
        auto prev = std::prev(it);
        if ((*prev)->mZOrder <= z) {
            mChildren.insert(it, widget);
            return;
        }
        it = prev;
    }
    mChildren.push_front(widget);
}

void WidgetContainer::Unlink(ChildList::iterator it)
{
    // The walk is moved on here, and mCursorMoved stops TickTree from stepping a second time from
    // the erased position.
    if (it == mWalkCursor) {
        mWalkCursor = std::next(it);
        mCursorMoved = true;
    }
    mChildren.erase(it);
}

void WidgetContainer::AddChild(Widget* widget)
{
    // Null and duplicates are ignored; a new child goes to the top of its z band.
    if (!widget || HasChild(widget))
        return;
    InsertInBand(widget, mChildren.end());
    widget->mWidgetManager = mWidgetManager;
    widget->mParent = this;
    if (mWidgetManager) {
        // The whole subtree receives the manager before the area is invalidated and the pointer
        // rechecked.
        widget->AttachManager(mWidgetManager);
        widget->InvalidateWithBackdrop();
        mWidgetManager->RecheckPointer();
    }
    Invalidate();
}

void WidgetContainer::DetachWidgetTree(Widget* widget, WidgetManager* manager)
{
    // Children first; copy the list, since a notification may change it.
    const ChildList children = widget->mChildren;
    // Only descendants still tied to a manager are visited, and each is detached before its
    // parent.
    for (Widget* child : children)
        if (child->mWidgetManager)
            DetachWidgetTree(child, manager);
    manager->ForgetWidget(widget);
    // Saved modal-stack entries must not point at a widget that is leaving the manager.
    for (auto& entry : manager->mModalStack) {
        if (entry.mPrevModal == widget)
            entry.mPrevModal = nullptr;
        if (entry.mPrevFocus == widget)
            entry.mPrevFocus = nullptr;
    }
    widget->DetachManager(manager);
    widget->InvalidateChildWithBackdrop(widget);
    widget->mWidgetManager = nullptr;
}

void WidgetContainer::RemoveChild(Widget* widget)
{
    auto it = std::find(mChildren.begin(), mChildren.end(), widget);
    if (it == mChildren.end())
        return;
    if (widget->mWidgetManager)
        DetachWidgetTree(widget, widget->mWidgetManager);
    widget->mParent = nullptr;
    // The notifications may have moved the list; find the entry again.
    it = std::find(mChildren.begin(), mChildren.end(), widget);
    if (it != mChildren.end())
        Unlink(it);
}

bool WidgetContainer::HasChild(Widget* widget)
{
    return std::find(mChildren.begin(), mChildren.end(), widget) != mChildren.end();
}

void WidgetContainer::ForgetWidget(Widget*) {}

void WidgetContainer::RemoveAllChildren(bool deleteChildren, bool recursive)
{
    while (!mChildren.empty()) {
        Widget* child = mChildren.front();
        RemoveChild(child);
        if (!mChildren.empty() && mChildren.front() == child)
            mChildren.pop_front(); // never loop forever on a child that would not leave
        // The child is already out of the list when its own children are cleared, and is deleted
        // only afterwards.
        if (recursive)
            child->RemoveAllChildren(deleteChildren, recursive);
        if (deleteChildren)
            delete child;
    }
}

void WidgetContainer::SetFocusWidget(Widget*) {}

// Goes depth first, taking each child's subtree before its later siblings, as painting does.
// Whichever of a and b is met first decides, and meeting a first gives true. If neither is found,
// decided stays false and the answer is false.
bool WidgetContainer::DrawnBeforeWalk(Widget* a, Widget* b, bool& decided)
{
    for (Widget* child : mChildren) {
        if (child == a) {
            decided = true;
            return true;
        }
        if (child == b) {
            decided = true;
            return false;
        }
        const bool result = child->DrawnBeforeWalk(a, b, decided);
        if (decided)
            return result;
    }
    return false;
}

bool WidgetContainer::IsDrawnBefore(Widget* a, Widget* b)
{
    bool decided = false;
    return DrawnBeforeWalk(a, b, decided);
}

void WidgetContainer::InvalidateTree()
{
    Invalidate();
    for (Widget* child : mChildren) {
        // Setting the flag before recursing makes the child's own Invalidate stop early in
        // InvalidateChild, so no sibling cascade runs for each descendant.
        child->mInvalid = true;
        child->InvalidateTree();
    }
}

void WidgetContainer::RaiseChild(Widget* child)
{
    auto it = std::find(mChildren.begin(), mChildren.end(), child);
    if (it == mChildren.end())
        return;
    Unlink(it);
    // Raising puts the child at the top of its band; LowerChild starts from the front, so the
    // child lands at the bottom.
    InsertInBand(child, mChildren.end());
    child->OrderChanged();
}

void WidgetContainer::LowerChild(Widget* child)
{
    auto it = std::find(mChildren.begin(), mChildren.end(), child);
    if (it == mChildren.end())
        return;
    Unlink(it);
    InsertInBand(child, mChildren.begin());
    child->OrderChanged();
}

void WidgetContainer::PlaceBehind(Widget* child, Widget* reference)
{
    auto it = std::find(mChildren.begin(), mChildren.end(), child);
    if (it == mChildren.end())
        return;
    Unlink(it);
    // A reference that is not a child gives the end position, so the child is raised instead;
    // PlaceInFrontOf behaves the same way.
    InsertInBand(child, std::find(mChildren.begin(), mChildren.end(), reference));
    child->OrderChanged();
}

void WidgetContainer::PlaceInFrontOf(Widget* child, Widget* reference)
{
    auto it = std::find(mChildren.begin(), mChildren.end(), child);
    if (it == mChildren.end())
        return;
    Unlink(it);
    auto ref = std::find(mChildren.begin(), mChildren.end(), reference);
    InsertInBand(child, ref == mChildren.end() ? ref : std::next(ref));
    child->OrderChanged();
}

Point WidgetContainer::ScreenPosition()
{
    // Sums the offsets up the parent chain, including the root's own position.
    if (!mParent)
        return Point(mX, mY);
    const Point p = mParent->ScreenPosition();
    return Point(p.mX + mX, p.mY + mY);
}

namespace {

// The widget whose invalidation starts a chain of them tells the manager the area that
// changed; the containers and siblings the chain invalidates in turn repaint only inside it.
class InvalidationScope {
public:
    explicit InvalidationScope(Widget* widget) : mManager(widget->mWidgetManager)
    {
        if (mManager && mManager->mInvalidateDepth++ == 0)
            mManager->NoteInvalidArea(widget);
    }
    ~InvalidationScope()
    {
        if (mManager)
            --mManager->mInvalidateDepth;
    }
    InvalidationScope(const InvalidationScope&) = delete;
    InvalidationScope& operator=(const InvalidationScope&) = delete;

private:
    WidgetManager* mManager;
};

} // namespace

void WidgetContainer::InvalidateChild(Widget* child)
{
    const InvalidationScope scope(child);
    // An already invalid child stops here, which ends cascades among overlapping siblings.
    if (child->mInvalid)
        return;
    Invalidate();
    child->mInvalid = true;
    // Only a root container spreads invalidation to siblings; below the root it just climbs.
    if (mParent)
        return;
    // A translucent child shows what is beneath it, so the backdrop path also repaints lower
    // siblings.
    if (child->mTranslucent) {
        InvalidateChildWithBackdrop(child);
        return;
    }
    auto it = std::find(mChildren.begin(), mChildren.end(), child);
    if (it == mChildren.end())
        return;
    // Siblings above it that overlap it are drawn over it, so they repaint too.
    for (++it; it != mChildren.end(); ++it) {
        Widget* above = *it;
        if (above->mVisible && above->Overlaps(child))
            InvalidateChild(above);
    }
}

void WidgetContainer::Invalidate()
{
    if (mParent)
        mParent->InvalidateChild(static_cast<Widget*>(this));
    else
        mInvalid = true;
}

void WidgetContainer::InvalidateChildWithBackdrop(Widget* child)
{
    const InvalidationScope scope(child);
    InvalidateWithBackdrop();
    child->mInvalid = true;
    if (mParent)
        return;
    auto pos = std::find(mChildren.begin(), mChildren.end(), child);
    if (pos == mChildren.end())
        return;
    // The child's area is clipped to this container's extent, in the children's coordinates.
    const Rect r = child->Bounds().Intersection(Rect(0, 0, mWidth, mHeight));
    for (auto it = pos; it != mChildren.begin();) {
        --it;
        Widget* below = *it;
        if (!below->mVisible)
            continue;
        // A sibling counts as opaque when it is neither translucent nor has transparent parts;
        // both corners of r must fall inside it.
        if (!below->mTranslucent && !below->mHasTransparentParts && below->ContainsPoint(r.mX, r.mY) &&
            below->ContainsPoint(r.mX + r.mWidth - 1, r.mY + r.mHeight - 1)) {
            // An opaque sibling covering the whole area hides everything further down.
            below->Invalidate();
            break;
        }
        if (below->Overlaps(child))
            InvalidateChild(below);
    }
    // Starts with the child itself, which returns at once because it is already invalid, then
    // repaints overlapping siblings drawn above it.
    for (auto it = pos; it != mChildren.end(); ++it) {
        Widget* sibling = *it;
        if (sibling->mVisible && sibling->Overlaps(child))
            InvalidateChild(sibling);
    }
}

void WidgetContainer::InvalidateWithBackdrop()
{
    if (mParent)
        mParent->InvalidateChildWithBackdrop(static_cast<Widget*>(this));
    else
        mInvalid = true;
}

void WidgetContainer::AttachManager(WidgetManager* manager)
{
    // Invalidate runs once per child, so an empty container is not invalidated here.
    for (Widget* child : mChildren) {
        child->mWidgetManager = manager;
        child->AttachManager(manager);
        Invalidate();
    }
}

void WidgetContainer::DetachManager(WidgetManager* manager)
{
    const ChildList children = mChildren;
    for (Widget* child : children) {
        manager->ForgetWidget(child);
        child->DetachManager(manager);
        child->mWidgetManager = nullptr;
    }
    if (manager->mPopup == this)
        manager->mPopup = nullptr;
}

void WidgetContainer::Tick() { ++mTickCount; }

namespace {

// Applies a container's masks to the walk's flags and puts them back on leaving, also
// when a tick throws.
class MaskScope {
public:
    MaskScope(TreeFlags& flags, const FlagMasks& masks)
        : mFlags(flags), mAbove(flags.mAboveModal), mBelow(flags.mBelowModal)
    {
        flags.mAboveModal = masks.Apply(flags.mAboveModal);
        flags.mBelowModal = masks.Apply(flags.mBelowModal);
    }
    ~MaskScope()
    {
        mFlags.mAboveModal = mAbove;
        mFlags.mBelowModal = mBelow;
    }
    MaskScope(const MaskScope&) = delete;
    MaskScope& operator=(const MaskScope&) = delete;

private:
    TreeFlags& mFlags;
    int mAbove;
    int mBelow;
};

} // namespace

void WidgetContainer::TickTree(TreeFlags& treeFlags)
{
    MaskScope scope(treeFlags, mFlagMasks);
    const int flags = treeFlags.Effective();
    // This happens before the manager check, so it runs even without a manager.
    if (flags & BehaviourFlags::InvalidateEveryTick)
        Invalidate();
    if (!mWidgetManager)
        return;
    // The stamp limits Tick to once per manager tick, even if the tree is walked twice in that
    // tick.
    if ((flags & BehaviourFlags::Tick) && mWidgetManager->mTickCount != mTickStamp) {
        mTickStamp = mWidgetManager->mTickCount;
        Tick();
    }
    Widget* modal = mWidgetManager ? mWidgetManager->mModalWidget : nullptr;
    mWalkCursor = mChildren.begin();
    while (mWalkCursor != mChildren.end()) {
        mCursorMoved = false;
        Widget* child = *mWalkCursor;
        // Once set, mPassedModal stays set for the rest of the walk, so later siblings and their
        // subtrees see it.
        if (child == modal)
            treeFlags.mPassedModal = true;
        child->TickTree(treeFlags);
        if (!mCursorMoved)
            ++mWalkCursor;
    }
    mCursorMoved = true;
}

int WidgetContainer::TicksUntilDueTree(TreeFlags& treeFlags)
{
    MaskScope scope(treeFlags, mFlagMasks);
    const int flags = treeFlags.Effective();
    // A subtree invalidated every tick is due next tick, so 1 is returned at once.
    if (flags & BehaviourFlags::InvalidateEveryTick)
        return 1;
    if (!mWidgetManager)
        return kNeverDue;
    int due = (flags & BehaviourFlags::Tick) ? TicksUntilDue() : kNeverDue;
    Widget* modal = mWidgetManager->mModalWidget;
    for (Widget* child : mChildren) {
        // Once the answer is 1 or less, the remaining children are not asked.
        if (due <= 1)
            break;
        if (child == modal)
            treeFlags.mPassedModal = true;
        due = std::min(due, child->TicksUntilDueTree(treeFlags));
    }
    return due;
}

void WidgetContainer::TickFraction(double) {}

// Uses the same walk as TickTree but has no stamp check, so the fraction is passed on every call.
void WidgetContainer::TickFractionTree(TreeFlags& treeFlags, double fraction)
{
    MaskScope scope(treeFlags, mFlagMasks);
    if (treeFlags.Effective() & BehaviourFlags::Tick)
        TickFraction(fraction);
    Widget* modal = mWidgetManager ? mWidgetManager->mModalWidget : nullptr;
    mWalkCursor = mChildren.begin();
    while (mWalkCursor != mChildren.end()) {
        mCursorMoved = false;
        Widget* child = *mWalkCursor;
        if (child == modal)
            treeFlags.mPassedModal = true;
        child->TickFractionTree(treeFlags, fraction);
        if (!mCursorMoved)
            ++mWalkCursor;
    }
    mCursorMoved = true;
}

void WidgetContainer::Paint(Graphics*) {}

void WidgetContainer::PaintTree(TreeFlags& treeFlags, Graphics* graphics)
{
    MaskScope scope(treeFlags, mFlagMasks);
    const int flags = treeFlags.Effective();
    // The clip is applied before any painting, so it also bounds every child.
    if (mClipEnabled && (flags & BehaviourFlags::Clip))
        graphics->IntersectClip(0, 0, mWidth, mHeight);
    // A leaf paints directly. With children, Paint runs between PushState and PopState so its
    // state changes do not reach them.
    if (mChildren.empty()) {
        if (flags & BehaviourFlags::Paint)
            Paint(graphics);
        return;
    }
    if (flags & BehaviourFlags::Paint) {
        graphics->PushState();
        Paint(graphics);
        graphics->PopState();
    }
    Widget* modal = mWidgetManager ? mWidgetManager->mModalWidget : nullptr;
    for (Widget* child : mChildren) {
        if (!child->mVisible)
            continue;
        if (child == modal)
            treeFlags.mPassedModal = true;
        // Each child gets its own copy, moved to the child's origin, so it paints in its own
        // coordinates. Hidden children are skipped and keep their invalid flag.
        Graphics copy(*graphics);
        copy.Translate(child->mX, child->mY);
        child->PaintTree(treeFlags, &copy);
        child->mInvalid = false;
    }
}

void WidgetContainer::NotifySystemColorsTree()
{
    // Pre-order: the container is told first, then each subtree.
    SystemColorsChanged();
    for (Widget* child : mChildren)
        child->NotifySystemColorsTree();
}

void WidgetContainer::SystemColorsChanged() {}

} // namespace Zesty
