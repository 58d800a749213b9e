/*
 * Tests the widget tree itself: child order by z-order band, draw-order queries, the tick and
 * paint walks, invalidation spreading to siblings, and the drawing helpers on Widget. Most widgets
 * are Probes made by the fixture's Make, which owns them and sets their z-order. Because of that,
 * they outlive every container a test builds on the stack. Tests that attach them to a manager or
 * a local root detach everything at the end. Names reads a container's children back as Probe
 * names so their order can be checked.
 */
#include <gtest/gtest.h>

#include "WidgetTestSupport.h"
#include "engine/widget/WidgetManager.h"

namespace widgettest {
namespace {

using Zesty::Widget;
using Zesty::WidgetContainer;
using Zesty::WidgetManager;

// Casts every child to Probe, so it may only be used on containers holding Probes.
std::vector<std::string> Names(const WidgetContainer& container)
{
    std::vector<std::string> out;
    for (Widget* child : container.Children())
        out.push_back(static_cast<Probe*>(child)->mName);
    return out;
}

class TreeTest : public ::testing::Test {
protected:
    // The fixture keeps ownership, and the returned pointer stays valid for the whole test. The
    // default is 10 x 10 at the origin.
    Probe* Make(const std::string& name, int z = 0, int x = 0, int y = 0, int w = 10, int h = 10)
    {
        widgets.push_back(std::make_unique<Probe>(name, &log, x, y, w, h));
        widgets.back()->mZOrder = z;
        return widgets.back().get();
    }

    Log log;
    std::vector<std::unique_ptr<Probe>> widgets;
};

TEST_F(TreeTest, ChildrenStayInTheirZOrderBands)
{
    Probe root("root", &log);
    root.AddChild(Make("a", 0));
    root.AddChild(Make("b", 0));
    root.AddChild(Make("top", 5));
    Probe* c = Make("c", 0);
    root.AddChild(c);
    // Children in the same band keep insertion order. The z-order 5 child stays last even though c
    // was added after it.
    EXPECT_EQ(Names(root), (std::vector<std::string>{"a", "b", "c", "top"}));

    // Lowering and raising move c only to the start or the end of its own band.
    root.LowerChild(c);
    EXPECT_EQ(Names(root), (std::vector<std::string>{"c", "a", "b", "top"}));
    root.RaiseChild(c);
    EXPECT_EQ(Names(root), (std::vector<std::string>{"a", "b", "c", "top"}));

    Probe* low = Make("low", -3);
    root.AddChild(low);
    // A negative z-order sorts ahead of every zero.
    EXPECT_EQ(Names(root).front(), "low");

    // Placing keeps the band: a zero cannot go behind the -3 or in front of the 5.
    root.PlaceBehind(c, low);
    EXPECT_EQ(Names(root), (std::vector<std::string>{"low", "c", "a", "b", "top"}));
    // widgets[0] and widgets[1] are a and b, the first two made.
    root.PlaceInFrontOf(c, widgets[1].get()); // after b
    EXPECT_EQ(Names(root), (std::vector<std::string>{"low", "a", "b", "c", "top"}));
    root.PlaceBehind(c, widgets[0].get()); // before a
    EXPECT_EQ(Names(root), (std::vector<std::string>{"low", "c", "a", "b", "top"}));

    // A reference that is not a child works like raising.
    Probe stranger("stranger", &log);
    root.PlaceInFrontOf(c, &stranger);
    EXPECT_EQ(Names(root), (std::vector<std::string>{"low", "a", "b", "c", "top"}));
    // Detaches without deleting, since the fixture owns the children.
    root.RemoveAllChildren(false, false);
}

TEST_F(TreeTest, AddingTwiceOrRemovingAStrangerChangesNothing)
{
    Probe root("root", &log);
    Probe* a = Make("a");
    root.AddChild(a);
    // The second add of the same widget is ignored.
    root.AddChild(a);
    EXPECT_EQ(root.Children().size(), 1u);
    Probe stranger("s", &log);
    root.RemoveChild(&stranger);
    EXPECT_EQ(root.Children().size(), 1u);
    // Removing a stranger leaves a's parent link untouched.
    EXPECT_EQ(a->mParent, &root);
    root.RemoveChild(a);
    EXPECT_EQ(a->mParent, nullptr);
    EXPECT_TRUE(root.Children().empty());
}

TEST_F(TreeTest, DrawOrderWalksEachChildBeforeItsChildren)
{
    Probe root("root", &log);
    Probe* a = Make("a");
    Probe* a1 = Make("a1");
    Probe* b = Make("b");
    root.AddChild(a);
    a->AddChild(a1);
    root.AddChild(b);
    // Pre-order: a parent is drawn before its children, and a's whole subtree before its later
    // sibling b.
    EXPECT_TRUE(root.IsDrawnBefore(a, a1));
    EXPECT_TRUE(root.IsDrawnBefore(a1, b));
    EXPECT_FALSE(root.IsDrawnBefore(b, a1));
    Probe stranger("s", &log);
    // A widget outside the tree is never reported as drawn before another.
    EXPECT_FALSE(root.IsDrawnBefore(&stranger, a));
    a->RemoveAllChildren(false, false);
    root.RemoveAllChildren(false, false);
}

TEST_F(TreeTest, TickWalkSurvivesAWidgetRemovingItselfAndTicksEachWidgetOncePerPass)
{
    WidgetManager manager(nullptr);
    Probe* a = Make("a");
    Probe* b = Make("b");
    Probe* c = Make("c");
    manager.AddChild(a);
    manager.AddChild(b);
    manager.AddChild(c);
    // b removes itself from the manager during its own tick, and the walk must still reach c.
    b->onTick = [&] { manager.RemoveChild(b); };
    log.clear();
    manager.TickAll();
    EXPECT_EQ(log, (Log{"a tick", "b tick", "c tick"}));

    // a raises itself during its tick: the walk reaches it again but it ticks once.
    manager.AddChild(b); // a, c, b
    b->onTick = nullptr;
    // a moves itself to the end of the child list during its tick.
    a->onTick = [&] { manager.RaiseChild(a); };
    log.clear();
    manager.TickAll();
    EXPECT_EQ(log, (Log{"a tick", "c tick", "b tick"}));
    manager.RemoveAllChildren(false, false);
}

TEST_F(TreeTest, FlagMasksSwitchSubtreesOffForTheWalks)
{
    WidgetManager manager(nullptr);
    Probe* parent = Make("parent");
    Probe* child = Make("child");
    manager.AddChild(parent);
    parent->AddChild(child);
    // Removing Tick at the parent switches ticking off for the parent and its whole subtree.
    parent->mFlagMasks.mRemoveFlags = Zesty::BehaviourFlags::Tick;
    log.clear();
    manager.TickAll();
    EXPECT_TRUE(log.empty());
    // Adding Tick back at the child turns the child on again, while the parent stays off.
    child->mFlagMasks.mAddFlags = Zesty::BehaviourFlags::Tick;
    manager.TickAll();
    EXPECT_EQ(log, (Log{"child tick"}));
    parent->RemoveAllChildren(false, false);
    manager.RemoveAllChildren(false, false);
}

TEST_F(TreeTest, InvalidatingAChildRepaintsTheOverlappingSiblingsAboveIt)
{
    WidgetManager manager(nullptr);
    manager.mWidth = 100;
    manager.mHeight = 100;
    Probe* below = Make("below", 0, 0, 0, 50, 50);
    Probe* middle = Make("middle", 0, 10, 10, 20, 20);
    Probe* above = Make("above", 0, 20, 20, 20, 20);
    Probe* apart = Make("apart", 0, 80, 80, 10, 10);
    for (Probe* p : {below, middle, above, apart})
        manager.AddChild(p);
    for (Probe* p : {below, middle, above, apart})
        p->mInvalid = false;
    manager.mInvalid = false;

    // middle spans 10..30. above, at 20..40, overlaps it and comes later, so it is invalidated
    // too. below comes earlier and apart does not overlap, so neither is touched; the manager is
    // marked invalid as well.
    middle->Invalidate();
    EXPECT_TRUE(manager.mInvalid);
    EXPECT_TRUE(middle->mInvalid);
    EXPECT_TRUE(above->mInvalid);
    EXPECT_FALSE(below->mInvalid);
    EXPECT_FALSE(apart->mInvalid);

    // Already invalid: nothing above is touched again.
    above->mInvalid = false;
    // An already invalid widget returns early, so the sibling walk does not run again.
    middle->Invalidate();
    EXPECT_FALSE(above->mInvalid);
    manager.RemoveAllChildren(false, false);
}

TEST_F(TreeTest, AnOpaqueCoveringSiblingStopsTheBackdropWalk)
{
    WidgetManager manager(nullptr);
    manager.mWidth = 100;
    manager.mHeight = 100;
    Probe* bottom = Make("bottom", 0, 0, 0, 100, 100);
    Probe* cover = Make("cover", 0, 0, 0, 60, 60);
    Probe* seeThrough = Make("glass", 0, 5, 5, 30, 30);
    Probe* child = Make("child", 0, 10, 10, 20, 20);
    seeThrough->mTranslucent = true;
    for (Probe* p : {bottom, cover, seeThrough, child})
        manager.AddChild(p);
    for (Probe* p : {bottom, cover, seeThrough, child})
        p->mInvalid = false;

    // The walk goes down through the siblings under child. glass is translucent, so the walk goes
    // on past it. cover is opaque and covers child's 10..30 span, so cover is invalidated and the
    // walk stops before bottom.
    child->InvalidateWithBackdrop();
    EXPECT_TRUE(child->mInvalid);
    EXPECT_TRUE(seeThrough->mInvalid);
    EXPECT_TRUE(cover->mInvalid);
    EXPECT_FALSE(bottom->mInvalid);
    manager.RemoveAllChildren(false, false);
}

TEST_F(TreeTest, ColourTableGrowsWithBlackAndAnswersBlackPastItsEnd)
{
    Probe w("w", &log);
    const int rows[6][3] = {{1, 2, 3}, {4, 5, 6}, {7, 8, 9}, {1, 1, 1}, {2, 2, 2}, {3, 3, 3}};
    // Six rows fill indices 0..5.
    w.SetColorsRgb(rows, 6);
    EXPECT_EQ(w.GetColor(7), Zesty::Color(0, 0, 0, 255));
    // Past the end, GetColorOr gives the fallback while GetColor gives opaque black.
    EXPECT_EQ(w.GetColorOr(7, Zesty::Color(9, 9, 9)), Zesty::Color(9, 9, 9));
    // Setting index 7 grows the table to 8 entries and fills the gap at 6 with opaque black.
    w.SetColor(7, Zesty::Color(10, 20, 30));
    ASSERT_EQ(w.mColors.size(), 8u);
    EXPECT_EQ(w.mColors[6], Zesty::Color(0, 0, 0, 255));
    EXPECT_EQ(w.GetColor(7), Zesty::Color(10, 20, 30));
    // A negative index also answers black.
    EXPECT_EQ(w.GetColor(-1), Zesty::Color(0, 0, 0, 255));
}

TEST_F(TreeTest, ClickCodesSplitIntoButtonAndCount)
{
    struct Case {
        int code, button, count;
    };
    // The up call keeps the count of its code, so code 2 gives n2 on both the down and the up.
    for (const Case& c : {Case{1, 0, 1}, Case{2, 0, 2}, Case{-1, 1, 1}, Case{-2, 1, 2}, Case{3, 2, 1}}) {
        Probe w("w", &log);
        log.clear();
        w.MouseDownCode(4, 5, c.code);
        w.MouseUpCode(4, 5, c.code);
        const std::string tail = " b" + std::to_string(c.button) + " n" + std::to_string(c.count);
        EXPECT_EQ(log, (Log{"w down 4,5" + tail, "w up 4,5" + tail})) << c.code;
    }
}

TEST_F(TreeTest, DigitCounts)
{
    Probe w("w", &log);
    // Zero counts as one digit, and the largest int has ten.
    EXPECT_EQ(w.DigitCount(0), 1);
    EXPECT_EQ(w.DigitCount(9), 1);
    EXPECT_EQ(w.DigitCount(10), 2);
    EXPECT_EQ(w.DigitCount(999), 3);
    EXPECT_EQ(w.DigitCount(2147483647), 10);
}

TEST_F(TreeTest, DigitStripShowsOneDigitPerClippedCopy)
{
    RecordingImage screen(200, 100);
    SizedImage digits(100, 12);
    screen.names[&digits] = "digits";
    Zesty::Graphics g(&screen);
    Probe w("w", &log);
    // The 100-wide strip holds ten 10-wide digits, so value 0 shows the cell at source x 0, drawn
    // at (10, 20).
    w.DrawNumberFromDigitStrip(&g, 0, 10, 20, &digits, 2);
    EXPECT_EQ(screen.calls, (Log{"blit digits 10,20 (0,0,10,12) 255/255/255/255"}));
    screen.Clear();
    // For 47, digit 4 from source x 40 goes at x 10, and digit 7 from source x 70 at 10 + 10 + 2 =
    // 22. This shows the last argument, 2, is the gap between digits.
    w.DrawNumberFromDigitStrip(&g, 47, 10, 20, &digits, 2);
    // The strip is placed so that only the digit shows through the clip.
    EXPECT_EQ(screen.calls, (Log{"blit digits 10,20 (40,0,10,12) 255/255/255/255",
                                 "blit digits 22,20 (70,0,10,12) 255/255/255/255"}));
}

TEST_F(TreeTest, CentredLinesReportTheirArea)
{
    RecordingImage screen(200, 100);
    Zesty::Graphics g(&screen);
    FixedFont font(6, 8, 10);
    g.SetFont(&font);
    Probe w("w", &log, 0, 0, 100, 40);
    // 4 characters × 6 = 24 wide, centred in 100 at (100 - 24) / 2 = 38. The top 12 is the
    // baseline 20 minus the ascent 8, and the height is 10.
    EXPECT_EQ(w.DrawCenteredLine(&g, 20, "abcd"), Zesty::Rect(38, 12, 24, 10));
    // The shadow offset (-2, 3) widens the area by 2 to the left and 3 downwards, giving x 36 and
    // 26 x 13.
    EXPECT_EQ(w.DrawCenteredLineShadowed(&g, 20, "abcd", Zesty::Color(1, 1, 1), Zesty::Color(2, 2, 2),
                                         Zesty::Point(-2, 3)),
              Zesty::Rect(36, 12, 26, 13));
    ASSERT_EQ(font.mDrawn->size(), 3u);
    // Entry 1 is the shadowed call's first draw: the second colour at 38 - 2, 20 + 3. The
    // substring drops the clip text.
    EXPECT_EQ((*font.mDrawn)[1].substr(0, 22), "'abcd' 36,23 2/2/2/255");
}

TEST_F(TreeTest, PaintWalkClipsTranslatesAndClearsInvalidFlags)
{
    WidgetManager manager(nullptr);
    RecordingImage screen(100, 100);
    manager.mScreenImage = &screen;
    manager.SetPointMapping(Zesty::Rect(0, 0, 100, 100), Zesty::Rect(0, 0, 100, 100));
    // Fills far past its own bounds, so the logged rectangles show the clip.
    struct Filler : Probe {
        using Probe::Probe;
        void Paint(Zesty::Graphics* g) override
        {
            Probe::Paint(g);
            g->SetColor(Zesty::Color(1, 2, 3));
            g->FillRect(-5, -5, 100, 100);
        }
    };
    Filler parent("parent", &log, 10, 10, 30, 30);
    Filler child("child", &log, 5, 5, 50, 50);
    manager.AddChild(&parent);
    parent.AddChild(&child);
    log.clear();
    // Nothing has been painted yet, so both widgets paint. The child fill starts at 10 + 5 = 15,
    // and its 50 x 50 is cut at the parent's edge 40, leaving 25 x 25.
    EXPECT_TRUE(manager.PaintScreen());
    EXPECT_EQ(log, (Log{"parent paint", "child paint"}));
    // The child is clipped to itself and to its parent.
    EXPECT_EQ(screen.calls, (Log{"fill (10,10,30,30) 1/2/3/255", "fill (15,15,25,25) 1/2/3/255"}));
    // Painting clears the invalid flags, so a repeated PaintScreen has nothing to do and returns
    // false.
    EXPECT_FALSE(parent.mInvalid);
    EXPECT_FALSE(child.mInvalid);
    EXPECT_FALSE(manager.PaintScreen());

    child.Invalidate();
    log.clear();
    EXPECT_TRUE(manager.PaintScreen());
    EXPECT_EQ(log, (Log{"parent paint", "child paint"})); // the whole top-level subtree

    // A hidden widget is skipped with its subtree even while marked invalid, so nothing paints and
    // the call returns false.
    parent.mVisible = false;
    parent.mInvalid = true;
    log.clear();
    EXPECT_FALSE(manager.PaintScreen());
    EXPECT_TRUE(log.empty());
    parent.RemoveAllChildren(false, false);
    manager.RemoveAllChildren(false, false);
}

TEST_F(TreeTest, RepaintIsClippedToWhatTheInvalidationsNamed)
{
    WidgetManager manager(nullptr);
    RecordingImage screen(100, 100);
    manager.mScreenImage = &screen;
    manager.SetPointMapping(Zesty::Rect(0, 0, 100, 100), Zesty::Rect(0, 0, 100, 100));
    struct Filler : Probe {
        using Probe::Probe;
        void Paint(Zesty::Graphics* g) override
        {
            g->SetColor(Zesty::Color(1, 2, 3));
            g->FillRect(-5, -5, 100, 100);
        }
    };
    Filler parent("parent", &log, 10, 10, 30, 30);
    Filler child("child", &log, 5, 5, 10, 10);
    Filler other("other", &log, 60, 60, 20, 20);
    manager.AddChild(&parent);
    manager.AddChild(&other);
    parent.AddChild(&child);
    // The first paint draws everything and clears the flags.
    manager.PaintScreen();

    // The child changed: its parent and it repaint inside the child only.
    child.Invalidate();
    screen.calls.clear();
    EXPECT_TRUE(manager.PaintScreen());
    // Both fills are cut to the child's screen area (15, 15, 10, 10), which also becomes
    // mPaintedArea.
    EXPECT_EQ(screen.calls, (Log{"fill (15,15,10,10) 1/2/3/255", "fill (15,15,10,10) 1/2/3/255"}));
    EXPECT_EQ(manager.mPaintedArea, Zesty::Rect(15, 15, 10, 10));

    // A child that does not clip its painting may paint anywhere inside its parent.
    child.mClipEnabled = false;
    child.Invalidate();
    screen.calls.clear();
    EXPECT_TRUE(manager.PaintScreen());
    // The child's fill is now cut only by its parent, so the repaint area is the parent's (10, 10,
    // 30, 30).
    EXPECT_EQ(screen.calls, (Log{"fill (10,10,30,30) 1/2/3/255", "fill (10,10,30,30) 1/2/3/255"}));
    EXPECT_EQ(manager.mPaintedArea, Zesty::Rect(10, 10, 30, 30));

    // Two changes far apart: both repaint, within what holds both.
    child.mClipEnabled = true;
    child.Invalidate();
    other.Invalidate();
    screen.calls.clear();
    EXPECT_TRUE(manager.PaintScreen());
    // The area holding both changes spans 15..80. The parent cuts it to 15..40, giving 25 x 25,
    // while child and other each stay within themselves.
    EXPECT_EQ(screen.calls, (Log{"fill (15,15,25,25) 1/2/3/255", "fill (15,15,10,10) 1/2/3/255",
                                 "fill (60,60,20,20) 1/2/3/255"}));

    // Everything invalid repaints everything.
    manager.MarkAllDirty();
    screen.calls.clear();
    EXPECT_TRUE(manager.PaintScreen());
    // The parent now repaints in full.
    EXPECT_EQ(screen.calls, (Log{"fill (10,10,30,30) 1/2/3/255", "fill (15,15,10,10) 1/2/3/255",
                                 "fill (60,60,20,20) 1/2/3/255"}));
    parent.RemoveAllChildren(false, false);
    manager.RemoveAllChildren(false, false);
}

TEST_F(TreeTest, RemovingAWidgetClearsItsManagerLinksDownTheTree)
{
    WidgetManager manager(nullptr);
    Probe* a = Make("a", 0, 0, 0, 10, 10);
    Probe* a1 = Make("a1", 0, 0, 0, 5, 5);
    a->AddChild(a1);
    // A child joined to a tree that has no manager has none itself.
    EXPECT_EQ(a1->mWidgetManager, nullptr);
    manager.AddChild(a);
    // Adding to the manager links the whole subtree, the grandchild included.
    EXPECT_EQ(a->mWidgetManager, &manager);
    EXPECT_EQ(a1->mWidgetManager, &manager);
    manager.SetFocusWidget(a1);
    EXPECT_EQ(manager.mFocusWidget, a1);
    // Removing a clears the links down the tree and also takes the focus away from a1.
    manager.RemoveChild(a);
    EXPECT_EQ(a->mWidgetManager, nullptr);
    EXPECT_EQ(a1->mWidgetManager, nullptr);
    EXPECT_EQ(manager.mFocusWidget, nullptr);
    EXPECT_FALSE(a1->mFocused);
    // a still holds a1 after leaving the manager, so a1 is detached here.
    a->RemoveAllChildren(false, false);
}

TEST_F(TreeTest, RemoveAllChildrenCanDeleteTheWholeSubtree)
{
    // Counts its own destruction, so the test can see how many widgets were deleted.
    struct Counted : Widget {
        explicit Counted(int& n) : count(n) {}
        ~Counted() override { ++count; }
        int& count;
    };
    int deleted = 0;
    Probe root("root", &log);
    auto* a = new Counted(deleted);
    a->AddChild(new Counted(deleted));
    root.AddChild(a);
    root.AddChild(new Counted(deleted));
    // With both arguments true, children and grandchildren are deleted: two children and one
    // grandchild make 3.
    root.RemoveAllChildren(true, true);
    EXPECT_EQ(deleted, 3);
    EXPECT_TRUE(root.Children().empty());
}

} // namespace
} // namespace widgettest
