/*
 * Exercises how the WidgetManager routes pointer, wheel and key events among Probe widgets, and
 * its modal, popup, focus and walk rules. Each test calls the manager's Dispatch methods or other
 * entry points, then compares the log that every Probe writes to. Take reads and empties that log
 * in one step. Coordinates in the log are local to the receiving widget, so A at (10, 10) logs a
 * press at (20, 20) as 10,10. The fixture clears the log after setup and detaches its widgets
 * before they are destroyed.
 */
#include <gtest/gtest.h>

#include "WidgetTestSupport.h"
#include "engine/widget/WidgetManager.h"

namespace widgettest {
namespace {

using Zesty::WidgetManager;

// A 200 x 200 widget area with two widgets side by side: A at (10, 10) and B at
// (100, 10), both 50 x 50.
class ManagerTest : public ::testing::Test {
protected:
    // The identity point mapping makes window points equal manager points.
    ManagerTest() : manager(nullptr), a("A", &log, 10, 10, 50, 50), b("B", &log, 100, 10, 50, 50)
    {
        manager.SetPointMapping(Zesty::Rect(0, 0, 200, 200), Zesty::Rect(0, 0, 200, 200));
        manager.AddChild(&a);
        manager.AddChild(&b);
        log.clear();
    }
    ~ManagerTest() override
    {
        // Children added to A inside a test are detached first, then A and B from the manager, so
        // no container is left pointing at destroyed members.
        a.RemoveAllChildren(false, false);
        manager.RemoveAllChildren(false, false);
    }

    // Returns everything logged since the last call and leaves the log empty, by swapping it with
    // a fresh vector.
    Log Take()
    {
        Log out;
        out.swap(log);
        return out;
    }

    Log log;
    WidgetManager manager;
    Probe a;
    Probe b;
};

TEST_F(ManagerTest, PressDragOutsideAndReleaseKeepTheEventsWithThePressedWidget)
{
    manager.DispatchMouseMoveOrDrag(20, 20);
    EXPECT_EQ(Take(), (Log{"A enter", "A move 10,10"}));
    manager.DispatchMouseDown(20, 20, 1);
    EXPECT_EQ(Take(), (Log{"A down 10,10 b0 n1"}));
    EXPECT_TRUE(a.mPressed);

    manager.DispatchMouseMoveOrDrag(120, 20);
    // While the button is held, a drag stays with A and keeps A-relative coordinates even outside
    // it (120 - 10 = 110). Crossing A's edge still sends A a leave, and later an enter.
    EXPECT_EQ(Take(), (Log{"A drag 110,10", "A leave"}));
    manager.DispatchMouseMoveOrDrag(30, 20);
    EXPECT_EQ(Take(), (Log{"A drag 20,10", "A enter"}));
    manager.DispatchMouseMoveOrDrag(125, 25);
    manager.DispatchMouseMoveOrDrag(130, 25);
    // Over B with the button held: only A hears of it.
    EXPECT_EQ(Take(), (Log{"A drag 115,15", "A leave", "A drag 120,15"}));

    manager.DispatchMouseUp(130, 25, 1);
    // On release the held widget gets the up first. Only then is the widget under the pointer, B,
    // entered at 130 - 100, 25 - 10.
    EXPECT_EQ(Take(), (Log{"A up 120,15 b0 n1", "B enter", "B move 30,15"}));
    EXPECT_FALSE(a.mPressed);
    EXPECT_EQ(manager.mLastDownWidget, nullptr);
    EXPECT_EQ(manager.mOverWidget, &b);
}

TEST_F(ManagerTest, DoubleClicksRightClicksAndTheMiddleButtonCarryTheirCodes)
{
    // Codes 1 and 2 are a single and a double left click, -1 and -2 the same for the right button,
    // and 3 the middle button. They arrive as button 0, 1 or 2 with a click count; every release
    // here is sent with count 1.
    manager.DispatchMouseDown(20, 20, 2);
    manager.DispatchMouseUp(20, 20, 1);
    manager.DispatchMouseDown(20, 20, -2);
    manager.DispatchMouseUp(20, 20, -1);
    manager.DispatchMouseDown(20, 20, 3);
    manager.DispatchMouseUp(20, 20, 3);
    EXPECT_EQ(Take(), (Log{"A enter", "A move 10,10", "A down 10,10 b0 n2", "A up 10,10 b0 n1",
                           "A down 10,10 b1 n2", "A up 10,10 b1 n1", "A down 10,10 b2 n1", "A up 10,10 b2 n1"}));
}

TEST_F(ManagerTest, ASecondButtonPressedElsewhereGoesToTheWidgetAlreadyHoldingOne)
{
    manager.DispatchMouseDown(20, 20, 1);
    manager.DispatchMouseDown(120, 30, -1);
    manager.DispatchMouseUp(120, 30, 1);
    // Releasing the first button clears A's pressed state, yet A stays the down widget while the
    // right button is held. Only the last release clears it.
    EXPECT_EQ(manager.mLastDownWidget, &a);
    EXPECT_FALSE(a.mPressed);
    manager.DispatchMouseUp(120, 30, -1);
    EXPECT_EQ(manager.mLastDownWidget, nullptr);
    // The second press puts the pointer over B, so B is entered. The press and both releases still
    // go to A, in A's coordinates (120 - 10, 30 - 10).
    EXPECT_EQ(Take(), (Log{"A enter", "A move 10,10", "A down 10,10 b0 n1", "A leave", "B enter", "B move 20,20",
                           "A down 110,20 b1 n1", "A up 110,20 b0 n1", "A up 110,20 b1 n1"}));
}

TEST_F(ManagerTest, MovesWithinAWidgetAreReportedButAStillPointerIsNot)
{
    manager.DispatchMouseMoveOrDrag(20, 20);
    manager.DispatchMouseMoveOrDrag(21, 20);
    // The same point again: no move is logged.
    manager.DispatchMouseMoveOrDrag(21, 20);
    manager.DispatchMouseMoveOrDrag(80, 20); // between the widgets
    // Moves over no widget log nothing beyond A's leave.
    manager.DispatchMouseMoveOrDrag(81, 20);
    // The exit reaches no widget, since the pointer was already off every one, but the manager
    // notes that the pointer left the window.
    manager.DispatchMouseExit(0, 0);
    EXPECT_EQ(Take(), (Log{"A enter", "A move 10,10", "A move 11,10", "A leave"}));
    EXPECT_FALSE(manager.mPointerInWindow);
}

TEST_F(ManagerTest, TheWheelAndTheKeysGoToTheFocusWidget)
{
    // No widget has the focus yet, so all three calls reach nobody. The manager still records key
    // 65 as down.
    manager.DispatchWheel(3);
    manager.DispatchKeyDown(65);
    manager.DispatchChar('a');
    EXPECT_TRUE(Take().empty());
    EXPECT_TRUE(manager.mKeyDown[65]);

    // A takes the focus when clicked, so after this press and release it gets the wheel and every
    // key call.
    a.mTakesFocus = true;
    manager.DispatchMouseDown(20, 20, 1);
    manager.DispatchMouseUp(20, 20, 1);
    Take();
    manager.DispatchWheel(-2);
    manager.DispatchKeyDown(66);
    manager.DispatchChar('b');
    manager.DispatchKeyUp(66);
    EXPECT_EQ(Take(), (Log{"A wheel -2", "A keydown 66", "A char 98", "A keyup 66"}));
}

TEST_F(ManagerTest, TabMovesTheFocusThroughTheNeighboursAndCtrlTabOnlyReachesTheKeyPress)
{
    a.mTabNext = &b;
    b.mTabPrevious = &a;
    manager.SetFocusWidget(&a);
    // 9 is Tab. The press reaches A before the focus moves to A's mTabNext, so the release lands
    // on B.
    manager.DispatchKeyDown(9);
    manager.DispatchKeyUp(9);
    EXPECT_EQ(Take(), (Log{"A focus+", "A keydown 9", "A focus-", "B focus+", "B keyup 9"}));

    // With 16 held, Tab follows mTabPrevious back to A.
    manager.DispatchKeyDown(16);
    manager.DispatchKeyDown(9);
    EXPECT_EQ(Take(), (Log{"B keydown 16", "B keydown 9", "B focus-", "A focus+"}));
    manager.DispatchKeyUp(9);
    manager.DispatchKeyUp(16);
    // Discards the releases so that the next check starts clean.
    Take();

    // No neighbour: Tab changes nothing.
    a.mTabNext = nullptr;
    // With 17 held and no next neighbour, only the two presses are logged. The Tab character and
    // the Tab release are not delivered, and A keeps the focus.
    manager.DispatchKeyDown(17);
    manager.DispatchKeyDown(9);
    manager.DispatchChar(9);
    manager.DispatchKeyUp(9);
    EXPECT_EQ(Take(), (Log{"A keydown 17", "A keydown 9"}));
    EXPECT_EQ(manager.mFocusWidget, &a);
}

TEST_F(ManagerTest, AModalWidgetTakesPointerAndFocusFromTheWidgetsBelowIt)
{
    // The modal widget spans y 100..150 and holds M1. C is added after it, so it is drawn above
    // it.
    Probe modal("M", &log, 0, 100, 200, 50);
    Probe above("C", &log, 150, 150, 40, 40);
    Probe inside("M1", &log, 10, 10, 20, 20);
    modal.AddChild(&inside);
    manager.AddChild(&modal);
    manager.AddChild(&above);
    a.mTakesFocus = true;
    // A is left pressed and focused so that pushing the modal widget has state to take away.
    manager.DispatchMouseDown(20, 20, 1);
    Take();

    manager.PushModal(&modal);
    // PushModal clears A's state in this order: the pointer leaves A, its held button gets an up,
    // then its focus goes.
    EXPECT_EQ(Take(), (Log{"A leave", "A up 10,10 b0 n1", "A focus-"}));
    EXPECT_EQ(manager.mLastDownWidget, nullptr);
    EXPECT_EQ(manager.mHeldButtons, 0);

    // Below the modal widget nothing is hit; the modal's children and the widgets drawn
    // after it are.
    manager.DispatchMouseDown(20, 20, 1);
    manager.DispatchMouseUp(20, 20, 1);
    // 15,115 falls in M1: subtracting the modal's (0, 100) and M1's (10, 10) offsets gives 5,5.
    manager.DispatchMouseDown(15, 115, 1);
    manager.DispatchMouseUp(15, 115, 1);
    // C at (150, 150) is drawn after the modal widget, so it still gets the press.
    manager.DispatchMouseDown(160, 160, 1);
    manager.DispatchMouseUp(160, 160, 1);
    EXPECT_EQ(Take(), (Log{"M1 enter", "M1 move 5,5", "M1 down 5,5 b0 n1", "M1 up 5,5 b0 n1", "M1 leave",
                           "C enter", "C move 10,10", "C down 10,10 b0 n1", "C up 10,10 b0 n1"}));

    // Popping with another widget changes nothing; popping the modal one restores the focus.
    manager.PopModal(&above);
    EXPECT_EQ(manager.mModalWidget, &modal);
    manager.PopModal(&modal);
    EXPECT_EQ(manager.mModalWidget, nullptr);
    EXPECT_EQ(manager.mFocusWidget, &a);
    EXPECT_EQ(Take(), (Log{"A focus+"}));
    manager.DispatchMouseMoveOrDrag(20, 20);
    // The pointer was last over C. With the modal gone, A can be hit again.
    EXPECT_EQ(Take(), (Log{"C leave", "A enter", "A move 10,10"}));
    // Detaches the local widgets before they go out of scope.
    modal.RemoveAllChildren(false, false);
    manager.RemoveChild(&modal);
    manager.RemoveChild(&above);
}

TEST_F(ManagerTest, NestedModalsPopBackPastOnesThatLeftTheTree)
{
    Probe first("M", &log, 0, 100, 50, 50);
    Probe second("N", &log, 60, 100, 50, 50);
    manager.AddChild(&first);
    manager.AddChild(&second);
    manager.PushModal(&first);
    // Each push stacks the previous modal widget beneath the new one.
    manager.PushModal(&second);
    EXPECT_EQ(manager.mModalWidget, &second);
    manager.RemoveChild(&first); // its entry's saved modal becomes null
    // Popping the second would bring back the first, but the first has left the tree. The manager
    // therefore ends with no modal widget and an empty stack.
    manager.PopModal(&second);
    EXPECT_EQ(manager.mModalWidget, nullptr);
    EXPECT_TRUE(manager.mModalStack.empty());
    manager.RemoveChild(&second);
}

TEST_F(ManagerTest, APressOutsideAnOpenPopupClosesItBeforeThePressIsDelivered)
{
    Probe popup("P", &log, 90, 0, 80, 80); // over B's corner
    // The popup is added over B's top-left corner and becomes mPopup.
    manager.OpenPopup(&popup);
    EXPECT_EQ(manager.mPopup, &popup);
    manager.DispatchMouseDown(110, 30, 1); // inside the popup: it stays
    manager.DispatchMouseUp(110, 30, 1);
    EXPECT_EQ(Take(), (Log{"P enter", "P move 20,30", "P down 20,30 b0 n1", "P up 20,30 b0 n1"}));

    // The log shows the order: the popup's leave comes before A is entered and pressed.
    manager.DispatchMouseDown(20, 20, 1);
    EXPECT_EQ(manager.mPopup, nullptr);
    EXPECT_FALSE(manager.HasChild(&popup));
    EXPECT_EQ(Take(), (Log{"P leave", "A enter", "A move 10,10", "A down 10,10 b0 n1"}));
}

TEST_F(ManagerTest, HitTestingHonoursDisabledShapedAndPointerInvisibleWidgets)
{
    Probe cover("D", &log, 0, 0, 40, 40);
    manager.AddChild(&cover);
    cover.mDisabled = true;
    // Out-parameters that receive the hit widget's local point.
    int lx = 0;
    int ly = 0;
    // A disabled widget blocks the point; the widget below is not searched.
    EXPECT_EQ(manager.FindWidgetAt(20, 20, lx, ly), nullptr);
    // 45 is past the cover's right edge, so A is found.
    EXPECT_EQ(manager.FindWidgetAt(45, 20, lx, ly), &a);

    cover.mDisabled = false;
    cover.hits = [](int x, int) { return x < 10; };
    // HitsPoint gets local coordinates, which equal window ones here because the cover sits at the
    // origin. Points where it answers false fall through to the widget below.
    EXPECT_EQ(manager.FindWidgetAt(5, 20, lx, ly), &cover);
    EXPECT_EQ(manager.FindWidgetAt(20, 20, lx, ly), &a); // the shape lets it through
    // lx and ly are A-local: 20 - 10 and 20 - 10.
    EXPECT_EQ(lx, 10);
    EXPECT_EQ(ly, 10);

    Probe child("A1", &log, 20, 20, 10, 10);
    a.AddChild(&child);
    a.mPointerVisible = false;
    // A1 sits at (30, 30) on screen, so 35 - 30 = 5. With mPointerVisible off, A's children are
    // still hit.
    EXPECT_EQ(manager.FindWidgetAt(35, 35, lx, ly), &child);
    EXPECT_EQ(lx, 5);
    // A itself is no longer hit, so a point in A outside A1 finds nothing.
    EXPECT_EQ(manager.FindWidgetAt(50, 50, lx, ly), nullptr);

    // Insets shrink the hit area.
    a.mPointerVisible = true;
    a.mInsetLeft = 30;
    // With a 30-pixel left inset, A answers only from screen x 40: 45 is in, 15 is not.
    EXPECT_EQ(manager.FindWidgetAt(45, 50, lx, ly), &a);
    EXPECT_EQ(manager.FindWidgetAt(15, 50, lx, ly), nullptr);
    a.RemoveChild(&child);
    manager.RemoveChild(&cover);
}

TEST_F(ManagerTest, LosingTheApplicationFocusReleasesKeysInOrderThenTheFocus)
{
    manager.SetFocusWidget(&a);
    // Keys go down in the order 65, 17, 9.
    manager.DispatchKeyDown(65);
    manager.DispatchKeyDown(17);
    manager.DispatchKeyDown(9);
    Take();
    manager.ApplicationFocusLost();
    // Tab comes first, while Ctrl is still down: it goes nowhere.
    EXPECT_EQ(Take(), (Log{"A keyup 17", "A keyup 65", "A focus-"}));
    // Nothing is held or focused any more, so a second loss sends nothing.
    manager.ApplicationFocusLost();
    EXPECT_TRUE(Take().empty());
    // The focus widget is remembered across the loss and gets its focus back.
    manager.ApplicationFocusGained();
    EXPECT_EQ(Take(), (Log{"A focus+"}));
    EXPECT_EQ(manager.mFocusWidget, &a);
}

TEST_F(ManagerTest, ReleasingHeldButtonsSendsTheirReleasesInButtonOrder)
{
    // Middle button first, then left, both over A.
    manager.DispatchMouseDown(20, 20, 3);
    manager.DispatchMouseDown(20, 20, 1);
    Take();
    manager.ReleaseHeldButtons();
    // Releases follow button number, b0 before b2, not the press order.
    EXPECT_EQ(Take(), (Log{"A up 10,10 b0 n1", "A up 10,10 b2 n1"}));
    EXPECT_EQ(manager.mHeldButtons, 0);
    EXPECT_EQ(manager.mLastDownWidget, nullptr);
}

TEST_F(ManagerTest, TreeChangesUnderAStillPointerMoveTheOverState)
{
    manager.DispatchMouseMoveOrDrag(20, 20);
    Take();
    Probe late("L", &log, 0, 0, 40, 40);
    // Adding a widget under the still pointer updates the over state at once, with no move event.
    manager.AddChild(&late);
    EXPECT_EQ(Take(), (Log{"A leave", "L enter", "L move 20,20"}));
    // Hiding L, disabling A, and moving A to 100..110 away from (20, 20) each rerun the same
    // check.
    late.SetVisible(false);
    EXPECT_EQ(Take(), (Log{"L leave", "A enter", "A move 10,10"}));
    a.SetDisabled(true);
    EXPECT_EQ(Take(), (Log{"A leave"}));
    a.SetDisabled(false);
    EXPECT_EQ(Take(), (Log{"A enter", "A move 10,10"}));
    a.Resize(100, 100, 10, 10);
    EXPECT_EQ(Take(), (Log{"A leave"}));
    manager.RemoveChild(&late);
}

TEST_F(ManagerTest, PointerMappingScalesAndCentres)
{
    // A 640 x 480 area at x 80 inside a 1280 x 960 window. The manager's size becomes 800 x 480,
    // the area plus 80 on each side.
    manager.SetPointMapping(Zesty::Rect(80, 0, 640, 480), Zesty::Rect(0, 0, 1280, 960));
    EXPECT_EQ(manager.mWidth, 800);
    EXPECT_EQ(manager.mHeight, 480);
    int x = 641;
    int y = 3;
    // Consistent with halving window coordinates (1280 / 640) and adding the 80 offset: 641 / 2
    // truncates to 320, and 320 + 80 = 400; 3 / 2 gives 1.
    manager.MapWindowPoint(x, y);
    EXPECT_EQ(x, 400);
    EXPECT_EQ(y, 1);
}

TEST_F(ManagerTest, TickingAndFractionsReachEveryWidgetAndReportInvalidation)
{
    // With no screen image set, PaintScreen paints nothing. The flag is then cleared by hand so
    // TickAll starts from a valid state.
    manager.PaintScreen(); // no screen image: nothing painted
    manager.mInvalid = false;
    // TickAll returns whether anything became invalid, and the probes' ticks leave everything
    // valid.
    EXPECT_FALSE(manager.TickAll());
    EXPECT_EQ(Take(), (Log{"A tick", "B tick"}));
    // InvalidateEveryTick, added through A's masks, makes each tick invalidate A, so TickAll
    // reports true.
    a.mFlagMasks.mAddFlags = Zesty::BehaviourFlags::InvalidateEveryTick;
    a.mInvalid = false;
    EXPECT_TRUE(manager.TickAll());
    EXPECT_TRUE(a.mInvalid);
}

TEST_F(ManagerTest, ModalMasksApplyToWhatIsDrawnBeforeTheModalWidgetInEveryWalk)
{
    RecordingImage screen(200, 200);
    manager.mScreenImage = &screen;
    Probe modal("M", &log, 0, 100, 50, 50);
    Probe inside("M1", &log, 5, 5, 10, 10);
    Probe after("C", &log, 100, 100, 50, 50);
    modal.AddChild(&inside);
    manager.AddChild(&modal);
    manager.AddChild(&after);
    const int off = Zesty::BehaviourFlags::Tick | Zesty::BehaviourFlags::Paint;
    // The masks take away Tick and Paint. The log shows that A and B, drawn before the modal
    // widget, are skipped by the tick, fraction and paint walks, while M, M1 and C are not.
    manager.PushModal(&modal, Zesty::FlagMasks{0, off});
    // Marks everything invalid so the paint walk visits every widget.
    manager.MarkAllDirty();
    Take();
    manager.TickAll();
    manager.TickAllFraction(0.5f);
    EXPECT_TRUE(manager.PaintScreen());
    EXPECT_EQ(Take(), (Log{"M tick", "M1 tick", "C tick", "M fraction", "M1 fraction", "C fraction", "M paint",
                           "M1 paint", "C paint"}));
    // After the pop, A and B are walked again, ahead of the rest.
    manager.PopModal(&modal);
    manager.MarkAllDirty();
    manager.TickAll();
    manager.PaintScreen();
    EXPECT_EQ(Take(), (Log{"A tick", "B tick", "M tick", "M1 tick", "C tick", "A paint", "B paint", "M paint",
                           "M1 paint", "C paint"}));
    modal.RemoveAllChildren(false, false);
    manager.RemoveChild(&modal);
    manager.RemoveChild(&after);
}

} // namespace
} // namespace widgettest
