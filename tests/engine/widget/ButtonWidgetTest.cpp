/*
 * Drives a ButtonWidget through a WidgetManager with synthetic mouse events and ticks, records
 * each listener callback as a string in ButtonLog, and checks the order of enter, move, press,
 * release, hold and leave. It also checks the over-face fade and when ticks fall due. A second
 * fixture paints buttons into a RecordingImage and compares the logged fill and blit calls for the
 * label bevel, image faces, sheet rectangles and DialogButton. Several tests set widget fields
 * such as mPressed or mFadeInSpeed directly to reach a state before ticking or painting.
 */
#include <gtest/gtest.h>

#include "WidgetTestSupport.h"
#include "engine/widget/ButtonListener.h"
#include "engine/widget/ButtonWidget.h"
#include "engine/widget/DialogButton.h"
#include "engine/widget/WidgetManager.h"

namespace widgettest {
namespace {

using Zesty::ButtonWidget;
using Zesty::WidgetManager;

struct ButtonLog : Zesty::ButtonListener {
    using ButtonListener::ButtonPressed;
    void ButtonPressed(int id, int count) override { log.push_back("pressed " + std::to_string(id) + " " + std::to_string(count)); }
    void ButtonReleased(int id) override { log.push_back("released " + std::to_string(id)); }
    void ButtonHeld(int id) override { log.push_back("held " + std::to_string(id)); }
    void ButtonEntered(int id) override { log.push_back("entered " + std::to_string(id)); }
    void ButtonLeft(int id) override { log.push_back("left " + std::to_string(id)); }
    void ButtonMouseMoved(int id, int x, int y) override
    {
        log.push_back("moved " + std::to_string(id) + " " + std::to_string(x) + "," + std::to_string(y));
    }
    Log log;
};

class ButtonTest : public ::testing::Test {
protected:
    // The point mapping is the identity over 200x200, so dispatched coordinates reach widgets
    // unchanged. The button covers x 10 to 69 and y 10 to 29.
    ButtonTest() : manager(nullptr), button(7, &listener)
    {
        manager.SetPointMapping(Zesty::Rect(0, 0, 200, 200), Zesty::Rect(0, 0, 200, 200));
        button.Resize(10, 10, 60, 20);
        manager.AddChild(&button);
    }
    // Detaches the button from the manager before members are destroyed in reverse of declaration.
    ~ButtonTest() override { manager.RemoveAllChildren(false, false); }

    ButtonLog listener;
    WidgetManager manager;
    ButtonWidget button;
};

TEST_F(ButtonTest, AClickIsAPressAndAReleaseOverTheButton)
{
    // Moves are reported relative to the button: (20,15) minus (10,10) gives 10,5.
    manager.DispatchMouseMoveOrDrag(20, 15);
    manager.DispatchMouseDown(20, 15, 1);
    // A move while pressed adds no "moved" entry.
    manager.DispatchMouseMoveOrDrag(21, 15);
    manager.DispatchMouseUp(21, 15, 1);
    EXPECT_EQ(listener.log, (Log{"entered 7", "moved 7 10,5", "pressed 7 1", "released 7"}));
}

TEST_F(ButtonTest, RightPressesCountLikeLeftOnesAndReleasingElsewhereIsNoClick)
{
    // A negative count is logged by its magnitude, so -1 gives count 1 and -2 gives count 2.
    manager.DispatchMouseDown(20, 15, -1);
    manager.DispatchMouseUp(20, 15, -1);
    manager.DispatchMouseDown(20, 15, -2);
    manager.DispatchMouseMoveOrDrag(150, 150);
    // The release happens off the button, so only "left" is logged and no "released" follows.
    manager.DispatchMouseUp(150, 150, -1);
    EXPECT_EQ(listener.log, (Log{"entered 7", "moved 7 10,5", "pressed 7 1", "released 7", "pressed 7 2", "left 7"}));
}

TEST_F(ButtonTest, NoClickWhileTheApplicationHasLostTheFocus)
{
    manager.DispatchMouseDown(20, 15, 1);
    // Focus is lost between press and release, so the release reports nothing.
    manager.mApplicationFocused = false;
    manager.DispatchMouseUp(20, 15, 1);
    EXPECT_EQ(listener.log.back(), "pressed 7 1");
}

TEST_F(ButtonTest, AButtonWithoutAListenerIgnoresEverything)
{
    ButtonWidget silent(3, nullptr);
    silent.Resize(100, 100, 20, 20);
    manager.AddChild(&silent);
    manager.DispatchMouseDown(105, 105, 1);
    // A tick while pressed has no listener to tell.
    silent.Tick();
    manager.DispatchMouseMoveOrDrag(150, 150);
    manager.DispatchMouseUp(150, 150, 1);
    manager.DispatchMouseDown(105, 105, 1);
    manager.DispatchMouseUp(105, 105, 1);
    // With no listener, even the press never sets mPressed.
    EXPECT_FALSE(silent.mPressed);
    manager.RemoveChild(&silent);
}

TEST_F(ButtonTest, HeldIsToldEveryTickWhileOverTheButton)
{
    manager.DispatchMouseDown(20, 15, 1);
    // Drops the enter, move and press entries so that only tick output is compared.
    listener.log.clear();
    manager.TickAll();
    manager.TickAll();
    manager.DispatchMouseMoveOrDrag(150, 150);
    // Once off the button, the tick sends "left" and no "held".
    manager.TickAll();
    EXPECT_EQ(listener.log, (Log{"held 7", "held 7", "left 7"}));
}

TEST_F(ButtonTest, TheOverFaceFadesInOverTenTicksAndVanishesAtOnceWithoutFadeOut)
{
    // At 0.1 per tick, nine ticks leave alpha just under 1, and the tenth reaches it.
    button.mFadeInSpeed = 0.1;
    manager.DispatchMouseMoveOrDrag(20, 15);
    for (int i = 0; i < 9; ++i)
        manager.TickAll();
    EXPECT_LT(button.mOverAlpha, 1.0);
    manager.TickAll();
    EXPECT_EQ(button.mOverAlpha, 1.0);
    manager.DispatchMouseMoveOrDrag(150, 150);
    // With no fade-out speed set, leaving clears the over face at once.
    EXPECT_EQ(button.mOverAlpha, 0.0);

    // With a fade-out speed, leaving starts the fade from full.
    button.mFadeOutSpeed = 0.5;
    manager.DispatchMouseMoveOrDrag(20, 15);
    manager.DispatchMouseMoveOrDrag(150, 150);
    EXPECT_EQ(button.mOverAlpha, 1.0);
    manager.TickAll();
    // Each tick lowers alpha by the fade-out speed: 1.0, then 0.5, then 0.0.
    EXPECT_EQ(button.mOverAlpha, 0.5);
    manager.TickAll();
    EXPECT_EQ(button.mOverAlpha, 0.0);
}

// The loop sleeps through ticks that have nothing to do: a button's ticks matter only while
// it is held over (its listener hears of it) or its over face fades, and the manager names
// the soonest tick of all its widgets.
TEST_F(ButtonTest, ItsTicksAreDueOnlyWhileHeldOrFading)
{
    const int never = ButtonWidget::kNeverDue;
    EXPECT_EQ(manager.TicksUntilDue(), never) << "at rest";
    manager.DispatchMouseDown(20, 15, 1);
    // While held over the button, a tick is due right away so that it can report "held".
    EXPECT_EQ(manager.TicksUntilDue(), 1) << "held over the button";
    manager.DispatchMouseUp(20, 15, 1);
    EXPECT_EQ(manager.TicksUntilDue(), never) << "the pointer over it, no fade";

    button.mFadeInSpeed = 0.25;
    button.mFadeOutSpeed = 0.5;
    // Leaving with fade-out speed 0.5 takes two ticks to reach 0.
    manager.DispatchMouseMoveOrDrag(150, 150);
    manager.TickAll();
    manager.TickAll();
    ASSERT_EQ(button.mOverAlpha, 0.0);
    EXPECT_EQ(manager.TicksUntilDue(), never) << "faded out";
    manager.DispatchMouseMoveOrDrag(20, 15);
    int ticks = 0;
    // Counts ticks while one is due, and the cap of 10 ends the loop if the button never settles.
    // At 0.25 per tick, alpha takes 4 ticks to rise from 0 to 1.
    while (manager.TicksUntilDue() == 1 && ticks < 10) {
        manager.TickAll();
        ++ticks;
    }
    EXPECT_EQ(ticks, 4) << "fading in";
    EXPECT_EQ(button.mOverAlpha, 1.0);
    manager.DispatchMouseMoveOrDrag(150, 150);
    ticks = 0;
    // At 0.5 per tick, alpha takes 2 ticks to fall back to 0.
    while (manager.TicksUntilDue() == 1 && ticks < 10) {
        manager.TickAll();
        ++ticks;
    }
    EXPECT_EQ(ticks, 2) << "fading out";
    EXPECT_EQ(button.mOverAlpha, 0.0);
}

class ButtonPaintTest : public ::testing::Test {
protected:
    // The button has no listener. Naming base and down in the screen lets each logged blit show
    // which image was drawn.
    ButtonPaintTest() : screen(200, 200), graphics(&screen), button(1, nullptr)
    {
        button.Resize(0, 0, 40, 20);
        screen.names[&base] = "base";
        screen.names[&down] = "down";
    }

    RecordingImage screen;
    Zesty::Graphics graphics;
    ButtonWidget button;
    SizedImage base{40, 20};
    SizedImage down{40, 20};
};

TEST_F(ButtonPaintTest, LabelModeDrawsABevelThatSinksWhilePressed)
{
    FixedFont font(6, 12, 14);
    button.SetLabelFont(&font);
    button.mLabel = "ok";
    button.Paint(&graphics);
    // The raised bevel is a grey face with white top and left edges, black bottom and right edges,
    // and a grey inner shadow one pixel inside the bottom and right.
    const Log raised = {"fill (0,0,40,20) 212/212/212/255",  "fill (0,0,39,1) 255/255/255/255",
                        "fill (0,0,1,19) 255/255/255/255",   "fill (0,19,40,1) 0/0/0/255",
                        "fill (39,0,1,20) 0/0/0/255",        "fill (1,18,38,1) 132/132/132/255",
                        "fill (38,1,1,18) 132/132/132/255"};
    EXPECT_EQ(screen.calls, raised);
    // x = (40 - 12) / 2, y = (20 - 12 / 6 + 12 - 1) / 2
    EXPECT_EQ(font.mDrawn->back().substr(0, 10), "'ok' 14,14");

    screen.Clear();
    button.mPressed = true;
    button.mPointerOver = true;
    button.Paint(&graphics);
    // Pressed, the edge colours swap and the inner shadow moves to the top and left. The label
    // below shifts by one pixel each way.
    EXPECT_EQ(screen.calls, (Log{"fill (0,0,40,20) 212/212/212/255", "fill (0,0,39,1) 0/0/0/255",
                                 "fill (0,0,1,19) 0/0/0/255", "fill (0,19,40,1) 255/255/255/255",
                                 "fill (39,0,1,20) 255/255/255/255", "fill (1,1,37,1) 132/132/132/255",
                                 "fill (1,1,1,17) 132/132/132/255"}));
    EXPECT_EQ(font.mDrawn->back().substr(0, 10), "'ok' 15,15");

    // Inverted: the pressed look at rest.
    screen.Clear();
    button.mPressed = false;
    button.mInverted = true;
    button.Paint(&graphics);
    // Only the top edge is checked, and it is black as in the pressed bevel.
    EXPECT_EQ(screen.calls[1], "fill (0,0,39,1) 0/0/0/255");
}

TEST_F(ButtonPaintTest, OnlyABaseImageIsDrawnInEveryStateAndShiftedWhilePressed)
{
    button.mBaseImage = &base;
    button.Paint(&graphics);
    button.mPointerOver = true;
    button.Paint(&graphics);
    button.mPressed = true;
    button.Paint(&graphics);
    // With only a base image, normal and over draw it alike, and pressed draws it at 1,1.
    EXPECT_EQ(screen.calls, (Log{"blit base 0,0 (0,0,40,20) 255/255/255/255", "blit base 0,0 (0,0,40,20) 255/255/255/255",
                                 "blit base 1,1 (0,0,40,20) 255/255/255/255"}));

    screen.Clear();
    // Once set, a down image replaces the base while pressed and is drawn without the shift.
    button.mDownImage = &down;
    button.Paint(&graphics);
    EXPECT_EQ(screen.calls, (Log{"blit down 0,0 (0,0,40,20) 255/255/255/255"}));
}

TEST_F(ButtonPaintTest, SheetRectanglesAndAPartialOverFace)
{
    SizedImage sheet(120, 20);
    screen.names[&sheet] = "sheet";
    button.mBaseImage = &sheet;
    button.mNormalRect = Zesty::Rect(0, 0, 40, 20);
    button.mOverRect = Zesty::Rect(40, 0, 40, 20);
    button.mDisabledRect = Zesty::Rect(80, 0, 40, 20);
    button.mOverAlpha = 0.5;
    button.Paint(&graphics);
    // The over face is blitted on top of the normal face at alpha 0.5, which appears as 127 of
    // 255.
    EXPECT_EQ(screen.calls, (Log{"blit sheet 0,0 (0,0,40,20) 255/255/255/255", "blit sheet 0,0 (40,0,40,20) 255/255/255/127"}));
    screen.Clear();
    button.mDisabled = true;
    button.Paint(&graphics);
    // Disabled draws only the disabled rectangle, with no over layer despite mOverAlpha 0.5.
    EXPECT_EQ(screen.calls, (Log{"blit sheet 0,0 (80,0,40,20) 255/255/255/255"}));
}

TEST_F(ButtonPaintTest, AnEmptyLabelMakesNoFontAndAHiddenFaceDrawsNothing)
{
    button.Paint(&graphics);
    // Painting with no label leaves mFont unset.
    EXPECT_EQ(button.mFont, nullptr);
    screen.Clear();
    button.mFaceHidden = true;
    button.Paint(&graphics);
    EXPECT_TRUE(screen.calls.empty());
}

TEST_F(ButtonPaintTest, ADialogButtonStretchesItsBoxAndMovesWhilePressed)
{
    SizedImage box(30, 30);
    screen.names[&box] = "box";
    // The box image, 30x30, is drawn over the button's 60x30 area.
    Zesty::DialogButton dialogButton(&box, 1000, nullptr);
    dialogButton.Resize(0, 0, 60, 30);
    EXPECT_TRUE(dialogButton.mHandCursor);
    EXPECT_EQ(dialogButton.GetColor(0), Zesty::Color(255, 255, 255));
    FixedFont font(6, 12, 14);
    dialogButton.SetLabelFont(&font);
    dialogButton.mLabel = "OK";
    dialogButton.Paint(&graphics);
    ASSERT_FALSE(screen.calls.empty());
    // Only the start of the call is compared, up to the source rectangle.
    EXPECT_EQ(screen.calls.front().substr(0, 14), "blit box 0,0 (");
    // x = (60 - 12) / 2, y = (30 + 12 - 2 - 0 - 1) / 2
    EXPECT_EQ(font.mDrawn->back().substr(0, 10), "'OK' 24,19");

    screen.Clear();
    dialogButton.mPressed = true;
    dialogButton.mPointerOver = true;
    dialogButton.Paint(&graphics);
    // Pressed and over, the box and the label both move by 1,1.
    EXPECT_EQ(screen.calls.front().substr(0, 14), "blit box 1,1 (");
    EXPECT_EQ(font.mDrawn->back().substr(0, 10), "'OK' 25,20");

    // Without a box image it draws as a push button.
    Zesty::DialogButton plain(nullptr, 1001, nullptr);
    plain.Resize(0, 0, 40, 20);
    screen.Clear();
    plain.Paint(&graphics);
    // A null box falls back to the same bevel face a plain ButtonWidget paints.
    EXPECT_EQ(screen.calls.front(), "fill (0,0,40,20) 212/212/212/255");
}

} // namespace
} // namespace widgettest
