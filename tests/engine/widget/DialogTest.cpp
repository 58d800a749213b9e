/*
 * Exercises the dialog widget through a window manager whose point mapping uses the same 400 x 300
 * rectangle on both sides. Each test builds its dialog with MakeDialog, which fixes the dialog id
 * at 5 and gives every text part the same fixed-width font, so sizes and positions can be worked
 * out by hand. Button ids 1000 and 1001 stand for the first and second button. After mouse events
 * go through the manager, the listener log and mResult are compared against those ids. Each test
 * that adds a dialog to the manager removes it again before the dialog goes out of scope.
 */
#include <gtest/gtest.h>

#include "WidgetTestSupport.h"
#include "engine/widget/Dialog.h"
#include "engine/widget/DialogButton.h"
#include "engine/widget/DialogListener.h"
#include "engine/widget/WidgetManager.h"

namespace widgettest {
namespace {

using Zesty::Dialog;
using Zesty::WidgetManager;

// Records each listener callback as a string, so a test can compare the whole sequence of presses
// and releases in one check.
struct DialogLog : Zesty::DialogListener {
    void DialogButtonPressed(int dialog, int button) override
    {
        log.push_back("pressed " + std::to_string(dialog) + " " + std::to_string(button));
    }
    void DialogButtonReleased(int dialog, int button) override
    {
        log.push_back("released " + std::to_string(dialog) + " " + std::to_string(button));
    }
    Log log;
};

// Builds a dialog with id 5 and the given button mode. The footer matters most for mode 3, where
// it becomes the single button's label. The font has 6-pixel characters, an ascent of 8 and a line
// height of 10, which are the numbers the layout arithmetic below assumes.
std::unique_ptr<Dialog> MakeDialog(int mode, const std::wstring& footer = L"Foot", Zesty::Image* buttonImage = nullptr)
{
    auto dialog = std::make_unique<Dialog>(nullptr, buttonImage, 5, false, L"Head", L"Some lines", footer, mode);
    FixedFont font(6, 8, 10);
    dialog->SetHeaderFont(&font);
    dialog->SetLinesFont(&font);
    dialog->SetButtonFont(&font);
    return dialog;
}

class DialogTest : public ::testing::Test {
protected:
    // Both sides of the mapping are the same rectangle, so dispatched coordinates reach widgets
    // unchanged. The 400 x 300 area is also the edge that dragging is clamped against.
    DialogTest() : manager(nullptr)
    {
        manager.SetPointMapping(Zesty::Rect(0, 0, 400, 300), Zesty::Rect(0, 0, 400, 300));
    }

    DialogLog listener;
    WidgetManager manager;
};

TEST_F(DialogTest, ButtonModesMakeTheirButtonsAndLabels)
{
    struct Case {
        int mode;
        const char* yes;
        const char* no;
    };
    // Mode 0 makes no buttons and modes 1 and 2 make two with fixed labels. Mode 3 makes only the
    // first button, labelled with the footer text.
    for (const Case& c : {Case{0, nullptr, nullptr}, Case{1, "YES", "NO"}, Case{2, "OK", "CANCEL"},
                          Case{3, "Foot", nullptr}}) {
        auto dialog = MakeDialog(c.mode);
        EXPECT_EQ(dialog->mYesButton != nullptr, c.yes != nullptr) << c.mode;
        EXPECT_EQ(dialog->mNoButton != nullptr, c.no != nullptr) << c.mode;
        if (c.yes) {
            EXPECT_EQ(dialog->mYesButton->mLabel, c.yes);
            // In every mode that has them, the first button has id 1000 and the second 1001,
            // whatever their labels; these are the values mResult later takes.
            EXPECT_EQ(dialog->mYesButton->mId, 1000);
        }
        if (c.no) {
            EXPECT_EQ(dialog->mNoButton->mLabel, c.no);
            EXPECT_EQ(dialog->mNoButton->mId, 1001);
        }
        // A fresh dialog has no answer yet.
        EXPECT_EQ(dialog->mResult, Dialog::NO_RESULT);
    }
}

TEST_F(DialogTest, ButtonsAreLaidOutAlongTheBottomEdge)
{
    auto two = MakeDialog(Dialog::BUTTONS_OK_CANCEL);
    two->Resize(100, 50, 300, 200);
    // w = (300 - 24 - 24 - 8) / 2 = 122 at y = 50 + 200 - 24 - 24
    EXPECT_EQ(two->mYesButton->Bounds(), Zesty::Rect(124, 202, 122, 24));
    // Both buttons are 122 wide with an 8-pixel gap between them, so the second starts at 124 +
    // 122 + 8 = 254.
    EXPECT_EQ(two->mNoButton->Bounds(), Zesty::Rect(254, 202, 122, 24));

    auto one = MakeDialog(Dialog::BUTTONS_FOOTER, L"Continue");
    one->Resize(100, 50, 300, 200);
    EXPECT_EQ(one->mYesButton->mLabel, "Continue");
    // A lone button spans both halves and the gap: 300 - 24 - 24 = 252 wide, from the same x of
    // 100 + 24.
    EXPECT_EQ(one->mYesButton->Bounds(), Zesty::Rect(124, 202, 252, 24));
}

TEST_F(DialogTest, PreferredHeightAddsButtonSpaceOnlyWithButtons)
{
    auto none = MakeDialog(Dialog::BUTTONS_NONE);
    auto two = MakeDialog(Dialog::BUTTONS_YES_NO);
    // Buttons add one button height of 24 with 8 pixels above and 8 below it.
    EXPECT_EQ(two->PreferredHeight(300) - none->PreferredHeight(300), 8 + 24 + 8);
    // The footer of mode 3 is the button's label, not a line.
    auto footerButton = MakeDialog(Dialog::BUTTONS_FOOTER);
    // Mode 3 loses the footer line, which is 8 pixels of spacing plus the 10-pixel line, and gains
    // the same 40-pixel button band.
    EXPECT_EQ(footerButton->PreferredHeight(300), none->PreferredHeight(300) - (8 + 10) + (8 + 24 + 8));
}

TEST_F(DialogTest, LabelColoursFollowTheButtonImageAndColourThree)
{
    auto plain = MakeDialog(Dialog::BUTTONS_YES_NO);
    // Without a button image, the labels are black in both colour slots.
    EXPECT_EQ(plain->mYesButton->GetColor(0), Zesty::Color(0, 0, 0));
    EXPECT_EQ(plain->mNoButton->GetColor(1), Zesty::Color(0, 0, 0));
    SizedImage buttonImage(30, 30);
    auto imaged = MakeDialog(Dialog::BUTTONS_YES_NO, L"", &buttonImage);
    // With an image, the label turns white and the button height comes from the image's 30 pixels
    // instead of the 24 used in the layout test.
    EXPECT_EQ(imaged->mYesButton->GetColor(0), Zesty::Color(255, 255, 255));
    EXPECT_EQ(imaged->mButtonHeight, 30);

    // Dialog colour 3 goes to colour 0 of both buttons, and colour 4 goes to colour 1 of the
    // second button, as the checks below show.
    plain->SetColor(3, Zesty::Color(1, 2, 3));
    plain->SetColor(4, Zesty::Color(4, 5, 6));
    EXPECT_EQ(plain->mYesButton->GetColor(0), Zesty::Color(1, 2, 3));
    EXPECT_EQ(plain->mNoButton->GetColor(0), Zesty::Color(1, 2, 3));
    EXPECT_EQ(plain->mNoButton->GetColor(1), Zesty::Color(4, 5, 6));
}

TEST_F(DialogTest, ItsButtonsJoinAndLeaveTheManagerWithItAndStayAboveIt)
{
    auto dialog = MakeDialog(Dialog::BUTTONS_YES_NO);
    Log otherLog;
    Probe other("other", &otherLog);
    dialog->Resize(50, 50, 300, 200);
    // Adding the dialog also adds its two buttons, which with the probe makes four children.
    manager.AddChild(dialog.get());
    manager.AddChild(&other);
    ASSERT_EQ(manager.Children().size(), 4u);
    EXPECT_EQ(manager.Children().front(), dialog.get());
    // Raising the dialog lifts its buttons with it and keeps them above it, with the second button
    // placed below the first in the order.
    manager.RaiseChild(dialog.get());
    std::vector<Zesty::Widget*> order(manager.Children().begin(), manager.Children().end());
    EXPECT_EQ(order, (std::vector<Zesty::Widget*>{&other, dialog.get(), dialog->mNoButton.get(),
                                                  dialog->mYesButton.get()}));
    // Removing the dialog takes its buttons out too, leaving only the probe.
    manager.RemoveChild(dialog.get());
    EXPECT_EQ(manager.Children().size(), 1u);
    manager.RemoveChild(&other);
}

TEST_F(DialogTest, ReleasingAButtonAnswersAndTellsTheListener)
{
    auto dialog = MakeDialog(Dialog::BUTTONS_OK_CANCEL);
    dialog->mDialogListener = &listener;
    dialog->Resize(50, 50, 300, 200);
    manager.AddChild(dialog.get());
    const Zesty::Rect cancel = dialog->mNoButton->Bounds();
    // A full press and release on the cancel button reports dialog id 5 and button id 1001 to the
    // listener and stores 1001 as the answer.
    manager.DispatchMouseDown(cancel.mX + 5, cancel.mY + 5, 1);
    manager.DispatchMouseUp(cancel.mX + 5, cancel.mY + 5, 1);
    EXPECT_EQ(listener.log, (Log{"pressed 5 1001", "released 5 1001"}));
    EXPECT_EQ(dialog->mResult, 1001);
    // An id that is neither 1000 nor 1001 is ignored, so the stored answer stays at 1001.
    dialog->ButtonReleased(3); // not a dialog button
    EXPECT_EQ(dialog->mResult, 1001);
    manager.RemoveChild(dialog.get());
}

TEST_F(DialogTest, DraggingStopsEightPixelsPastTheEdgeAndKeepsTheGripInside)
{
    auto dialog = MakeDialog(Dialog::BUTTONS_NONE);
    dialog->Resize(100, 100, 200, 100);
    manager.AddChild(dialog.get());
    // The press is 10 pixels inside the dialog's top-left corner, and that offset becomes the
    // grip.
    manager.DispatchMouseDown(110, 110, 1); // grip at (10, 10)
    EXPECT_TRUE(dialog->mDragging);
    manager.DispatchMouseMoveOrDrag(0, 0);
    // Dragging to the origin would put the dialog at -10; instead it stops 8 pixels past the left
    // and top edges.
    EXPECT_EQ(dialog->mX, -8);
    EXPECT_EQ(dialog->mY, -8);
    EXPECT_EQ(dialog->mDragX, 8); // 0 + (100 - -8) - ... clamped to at least 8
    EXPECT_EQ(dialog->mDragY, 8);
    manager.DispatchMouseMoveOrDrag(399, 299);
    // At the far corner the dialog may hang 8 pixels past the right and bottom edges of the 400 x
    // 300 area: 400 - 200 + 8 = 208.
    EXPECT_EQ(dialog->mX, 400 - 200 + 8);
    EXPECT_EQ(dialog->mY, 300 - 100 + 8);
    manager.DispatchMouseUp(399, 299, 1);
    EXPECT_FALSE(dialog->mDragging);

    // A double click does not start a drag.
    manager.DispatchMouseDown(300, 250, 2);
    // The press at (300, 250) lands on the dialog, now at (208, 208), so only the click count of 2
    // keeps the drag from starting.
    EXPECT_FALSE(dialog->mDragging);
    manager.DispatchMouseUp(300, 250, 1);
    manager.RemoveChild(dialog.get());
}

TEST_F(DialogTest, RunningADialogThatLeftTheManagerReturnsNoAnswer)
{
    auto dialog = MakeDialog(Dialog::BUTTONS_OK_CANCEL);
    // The dialog was never added to a manager, and the run returns NO_RESULT instead of an answer.
    EXPECT_EQ(dialog->RunUntilAnswered(false), Dialog::NO_RESULT);
}

TEST_F(DialogTest, APlainPanelWithHeaderLinesAndFooter)
{
    RecordingImage screen(400, 300);
    Zesty::Graphics graphics(&screen);
    // With mode 0 and no button font, the panel shows only the header, the lines and the footer.
    auto dialog = std::make_unique<Dialog>(nullptr, nullptr, 5, false, L"Head", L"Body", L"Foot", 0);
    FixedFont font(6, 8, 10);
    dialog->SetHeaderFont(&font);
    dialog->SetLinesFont(&font);
    dialog->Resize(0, 0, 200, 150);
    dialog->Paint(&graphics);
    // The outline is inset 12 pixels on each side of the 200 x 150 bounds, and the fill sits one
    // pixel inside it. Two half-transparent black strips, 12 pixels wide, form a shadow along the
    // right and bottom edges.
    EXPECT_EQ(screen.calls, (Log{"rect (12,12,175,125) 255/255/255/255", "fill (13,13,174,124) 80/80/80/255",
                                 "fill (188,24,12,114) 0/0/0/128", "fill (24,138,176,12) 0/0/0/128"}));
    // The header and footer are centred; the footer sits a header line spacing + 8
    // below the end of the lines.
    const Log& drawn = *font.mDrawn; // the dialog's copies share the log
    ASSERT_GE(drawn.size(), 3u);
    // 'Head' is 4 x 6 = 24 pixels wide, so centring it in 200 pixels puts it at x = (200 - 24) / 2
    // = 88.
    EXPECT_EQ(drawn.front().substr(0, 27), "'Head' 88,32 255/255/255/25");
    EXPECT_EQ(drawn.back().substr(0, 7), "'Foot' ");
}

} // namespace
} // namespace widgettest
