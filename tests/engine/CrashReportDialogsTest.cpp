/*
 * Drives a CrashReportFlow through CrashReportDialogs and checks what the user sees at each
 * screen. Each test builds a CrashHandover, wraps it in a flow with an HTTPTransfer, and gives the
 * flow to the dialogs, which must outlive neither of them; Init comes before ShowScreen, which
 * builds the dialog for the flow's current screen. Releasing kDialogId + 2000 takes the yes
 * button's action and moves the flow on: from Error straight to Done without a server, or Error,
 * Submit, Progress, Done with one. The tests cover the scrolling report list, the removal of its
 * widgets on a screen change, the clipboard copy, the single-instance name and a real upload to a
 * loopback server.
 */
#include "engine/CrashReportDialogs.h"

#include <gtest/gtest.h>

#include "AppTestSupport.h"
#include "LoopbackServer.h"
#include "engine/widget/Dialog.h"
#include "engine/widget/DialogButton.h"
#include "engine/widget/EditWidget.h"
#include "engine/widget/ListWidget.h"
#include "engine/widget/ScrollbarWidget.h"
#include "engine/widget/WidgetManager.h"
#include "engine/resources/ImageLib.h"
#include "platform/system/clipboard.h"
#include "platform/system/files.h"
#include "platform/system/folders.h"
#include "platform/system/single_instance.h"

namespace Zesty {
namespace {

using apptest::AppTest;
using Screen = CrashReportFlow::Screen;

// An empty host gives a handover with no server, so the error screen offers only "Close Now".
// rawReport equals report unless a test sets it apart.
CrashHandover Handover(const std::string& host)
{
    CrashHandover handover;
    handover.host = host;
    handover.appPresent = true;
    handover.product = "Lexorb";
    handover.title = "Exception at 0001:00000010";
    handover.report = "Exception: Access Violation (code 0xc0000005)\r\nModule: lexorb\r\n";
    handover.rawReport = handover.report;
    return handover;
}

// A report longer than the box: a stack of 40 numbered lines, one with a tab.
std::string LongReport()
{
    // Forty lines in all: this first line, the lines for i = 2 to 39 (38 lines), and the Flags
    // line, whose tab the list expands to "Flags:  00010246".
    std::string report = "Exception: Access Violation (code 0xc0000005) at address 0040A1F3 in thread 1A2B\r\n";
    for (int i = 2; i < 40; ++i)
        report += "0012FF" + std::to_string(10 + i) + "  0040A1F3  0001:000001F3 lexorb line " + std::to_string(i) + "\r\n";
    report += "Flags:\t00010246\r\n";
    return report;
}

// Null once the flow has left the dialogs' screens, as after Done.
Dialog* Shown(CrashReportDialogs& dialogs)
{
    return dialogs.FindDialog(CrashReportDialogs::kDialogId);
}

// The window as drawn now, for a first look at the dialogs.
void SaveFirstLook(CrashReportDialogs& dialogs, const std::string& folder, const std::string& name)
{
    dialogs.DrawFrame();
    // The ASSERTs return from this helper early when no screen image or pixels exist, so no PNG is
    // written then.
    AppImage* screen = dialogs.mDisplay ? dialogs.mDisplay->GetScreenImage() : nullptr;
    ASSERT_NE(screen, nullptr);
    std::uint32_t* pixels = screen->GetPixels();
    ASSERT_NE(pixels, nullptr);
    platform::make_folder(folder);
    // The PNG takes the screen's size and its current pixel buffer, so it shows the frame just
    // drawn.
    ImageLib::Image picture(screen->GetWidth(), screen->GetHeight(), pixels);
    EXPECT_TRUE(ImageLib::WritePNG(folder + "/" + name + ".png", picture));
}

// First looks go beside the tests' data home, found from the test program's folder:
// the sandboxes of earlier tests have moved the data home itself.
class CrashDialogsTest : public AppTest {
protected:
    // The folder is made at construction, so every test can write its PNGs beneath it.
    CrashDialogsTest() : firstLook(platform::program_folder() + "/../first_look/crash")
    {
        platform::make_folder(platform::program_folder() + "/../first_look");
    }

    std::string firstLook;
};

TEST_F(CrashDialogsTest, WithoutAServerOfferOnlyCloseNow)
{
    HTTPTransfer transfer;
    CrashReportFlow flow(Handover(""), transfer);
    CrashReportDialogs dialogs(flow);
    dialogs.Init();
    dialogs.ShowScreen();
    Dialog* dialog = Shown(dialogs);
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->mHeader, "Fatal Error!");
    EXPECT_EQ(dialog->mLines, "An unexpected error has occured!");
    ASSERT_NE(dialogs.mReport, nullptr);
    EXPECT_EQ(dialogs.mReport->mLines,
              (std::vector<std::string>{"Exception: Access Violation (code 0xc0000005)", "Module: lexorb"}));
    ASSERT_TRUE(dialog->mYesButton);
    EXPECT_EQ(dialog->mYesButton->mLabel, "Close Now");
    EXPECT_FALSE(dialog->mNoButton);
    // With only one button, the yes id is "Close Now" and ends the flow at once.
    dialogs.ButtonReleased(CrashReportDialogs::kDialogId + 2000);
    EXPECT_EQ(flow.GetScreen(), Screen::Done);
    EXPECT_EQ(Shown(dialogs), nullptr);
    // The report list is freed along with its dialog, and the pointer to it is cleared.
    EXPECT_EQ(dialogs.mReport, nullptr);
}

// The report may stay up beside a later start of the game: it takes the game's run-time
// name neither when it is free nor from a game that runs (it hands nothing over).
TEST_F(CrashDialogsTest, HoldNoNameOfTheGame)
{
    HTTPTransfer transfer;
    CrashReportFlow flow(Handover(""), transfer);
    {
        CrashReportDialogs dialogs(flow);
        dialogs.Init();
        ASSERT_TRUE(dialogs.mWindow);
        // Made while the dialogs are up, this instance still counts as first, so the dialogs have
        // not taken the name.
        const platform::SingleInstance later("LexorbMutex");
        EXPECT_TRUE(later.is_first()) << "the report holds the game's name";
    }
    // The inner scope has already destroyed the first dialogs and the instance named "later", so
    // only this one holds the name now.
    platform::SingleInstance game("LexorbMutex");
    ASSERT_TRUE(game.is_first());
    CrashReportDialogs dialogs(flow);
    dialogs.Init();
    EXPECT_TRUE(dialogs.mWindow) << "the report did not come up beside a running game";
    std::uint32_t w = 0, l = 0;
    // A false poll means no message reached the running instance.
    EXPECT_FALSE(game.poll(w, l)) << "the report handed over to the game";
}

// Both CRLF and a lone LF end a line; a final line end adds no empty line, and empty input gives
// no lines. A tab pads to the next multiple of eight: "Flags:" is six characters, so two spaces
// follow, and a leading tab becomes eight spaces.
TEST(CrashReportLines, SplitsLinesAndExpandsTabs)
{
    using Lines = std::vector<std::string>;
    EXPECT_EQ(CrashReportDialogs::ReportLines("a\r\nb\r\n"), (Lines{"a", "b"}));
    EXPECT_EQ(CrashReportDialogs::ReportLines("a\n\r\n\nb"), (Lines{"a", "", "", "b"}));
    EXPECT_EQ(CrashReportDialogs::ReportLines("Flags:\t1\r\n\tx"), (Lines{"Flags:  1", "        x"}));
    EXPECT_EQ(CrashReportDialogs::ReportLines(""), Lines{});
}

// The error screen of a long report, with a server to send it to.
struct LongReportScreen {
    // Members are built in declaration order, so transfer exists before flow uses it, and flow
    // exists before dialogs take it; reordering the fields would hand each a member not yet built.
    LongReportScreen() : flow(WithLongReport(), transfer), dialogs(flow)
    {
        dialogs.Init();
        dialogs.ShowScreen();
    }
    static CrashHandover WithLongReport()
    {
        // A non-empty host gives the error screen a server to send to.
        CrashHandover handover = Handover("reports.example.org");
        handover.report = LongReport();
        return handover;
    }

    HTTPTransfer transfer;
    CrashReportFlow flow;
    CrashReportDialogs dialogs;
};

TEST_F(CrashDialogsTest, ErrorScreenScrollsThroughTheWholeReport)
{
    LongReportScreen screen;
    CrashReportDialogs& dialogs = screen.dialogs;
    const CrashReportFlow& flow = screen.flow;
    Dialog* dialog = Shown(dialogs);
    ASSERT_NE(dialog, nullptr);
    ListWidget* list = dialogs.mReport;
    ScrollbarWidget* bar = dialogs.mReportBar;
    ASSERT_NE(list, nullptr);
    ASSERT_NE(bar, nullptr);
    SaveFirstLook(dialogs, firstLook, "error_window");

    // Each line of LongReport is one list line, with the line ends dropped.
    ASSERT_EQ(list->LineCount(), 40);
    EXPECT_EQ(list->LineAt(0), "Exception: Access Violation (code 0xc0000005) at address 0040A1F3 in thread 1A2B");
    EXPECT_EQ(list->LineAt(39), "Flags:  00010246");

    // Inside the dialog, below its text and above its buttons, the bar at the list's right.
    EXPECT_GT(list->mY, dialog->mY + dialog->mTextMarginTop);
    EXPECT_LE(list->mY + list->mHeight, dialog->mYesButton->mY);
    EXPECT_GE(list->mX, dialog->mX);
    EXPECT_EQ(bar->mX, list->mX + list->mWidth);
    EXPECT_EQ(bar->mY, list->mY);
    EXPECT_EQ(bar->mHeight, list->mHeight);
    EXPECT_LE(bar->mX + bar->mWidth, dialog->mX + dialog->mWidth);

    // The bar spans the report and pages by what fits; there is something to scroll.
    EXPECT_EQ(bar->mMaxValue, 40.0);
    // The bar and the list share one page size, so the thumb shows exactly what the box holds.
    EXPECT_EQ(bar->mPageSize, list->mPageSize);
    EXPECT_GE(bar->mPageSize, 5.0);
    EXPECT_LT(bar->mPageSize, 40.0);
    EXPECT_FALSE(bar->mDisabled);

    // The wheel reaches the list and scrolls it.
    dialogs.mWidgetManager->DispatchWheel(-1);
    // One wheel step down moves the list by five lines.
    EXPECT_EQ(list->mScrollPosition, 5.0);
    bar->GoToEnd();
    EXPECT_TRUE(bar->IsAtEnd());
    EXPECT_DOUBLE_EQ(list->mScrollPosition, 40.0 - bar->mPageSize);
    // The last line lies inside the box at the end.
    EXPECT_LE((39 - list->mScrollPosition + 1) * list->mFont->GetHeight() + 4, list->mHeight);

    // A click on a line selects nothing and changes neither the report nor the screen.
    const int x = list->mX + 20;
    // Halfway down the box lies over a report line, not over the bar.
    const int y = list->mY + list->mHeight / 2;
    dialogs.mWidgetManager->DispatchMouseDown(x, y, 1);
    dialogs.mWidgetManager->DispatchMouseUp(x, y, 1);
    // -1 means no line is selected.
    EXPECT_EQ(list->mSelection, -1);
    EXPECT_EQ(list->LineCount(), 40);
    EXPECT_EQ(flow.GetScreen(), Screen::Error);
}

TEST_F(CrashDialogsTest, TheReportLeavesWithItsScreen)
{
    LongReportScreen screen;
    CrashReportDialogs& dialogs = screen.dialogs;
    const CrashReportFlow& flow = screen.flow;
    ListWidget* list = dialogs.mReport;
    ScrollbarWidget* bar = dialogs.mReportBar;
    ASSERT_NE(list, nullptr);
    ASSERT_NE(bar, nullptr);
    WidgetManager* manager = dialogs.mWidgetManager;
    // The pointer rests on the bar, the button held, when the screen changes.
    manager->DispatchMouseMove(list->mX + 10, list->mY + 10);
    // The press lands low on the bar, so the bar is the widget holding the mouse when its screen
    // goes.
    manager->DispatchMouseDown(bar->mX + 4, bar->mY + bar->mHeight - 30, 1);

    // On the error screen with a server, the yes button is "Send Report", which leads to Submit.
    dialogs.ButtonReleased(CrashReportDialogs::kDialogId + 2000);
    EXPECT_EQ(flow.GetScreen(), Screen::Submit);
    EXPECT_EQ(dialogs.mReport, nullptr);
    EXPECT_EQ(dialogs.mReportBar, nullptr);
    EXPECT_FALSE(manager->HasChild(list));
    EXPECT_FALSE(manager->HasChild(bar));
    // Focus must not stay on a widget the manager no longer has.
    EXPECT_NE(manager->mFocusWidget, list);

    // The manager goes on without them: input, ticks and drawing touch nothing freed.
    manager->DispatchMouseUp(bar->mX + 4, bar->mY + 10, 1);
    // These events come after the list and bar are gone; the manager must not route them to
    // either.
    manager->DispatchMouseMove(list->mX + 12, list->mY + 12);
    manager->DispatchWheel(-1);
    // Both flags are set before UpdateStep, as in the upload test below.
    dialogs.mLoaded = true;
    dialogs.mRunning = true;
    for (int i = 0; i < 3; ++i) {
        bool updated = false;
        dialogs.UpdateStep(updated);
    }
    dialogs.DrawFrame();
    // The details box of the Submit screen still exists after this input, ticks and drawing.
    ASSERT_NE(dialogs.mDetails, nullptr);
}

// Closes the error window at its first update, as a user would.
class ClosingDialogs : public CrashReportDialogs {
public:
    using CrashReportDialogs::CrashReportDialogs;
    // The base tick runs first, so the clipboard read shows the state after the dialogs' first
    // update; the yes button then closes them, ending RunChain.
    void UpdateTick() override
    {
        CrashReportDialogs::UpdateTick();
        clipboardSeen = platform::clipboard_text();
        ButtonReleased(kDialogId + 2000);
    }
    std::string clipboardSeen;
};

// The raw report keeps plain addresses, while the shown report has a resolved name in their place;
// the clipboard must get the raw one.
TEST_F(CrashDialogsTest, TheUnresolvedReportGoesToTheClipboard)
{
    CrashHandover handover = Handover("");
    handover.rawReport = "Exception: Access Violation\r\n0012FF70  0040A1F3  0001:000001F3 lexorb\r\n";
    handover.report = "Exception: Access Violation\r\n0012FF70  0040A1F3  Board::Drop+0x13 lexorb\r\n";
    // Seeding other text shows the report replaced it rather than matching by chance.
    platform::set_clipboard_text("before");
    HTTPTransfer transfer;
    CrashReportFlow flow(handover, transfer);
    ClosingDialogs dialogs(flow);
    // RunChain returns true and runs until the close made in the first tick.
    ASSERT_TRUE(dialogs.RunChain());
    EXPECT_EQ(flow.GetScreen(), Screen::Done);
    EXPECT_EQ(dialogs.clipboardSeen, handover.rawReport);
    EXPECT_EQ(platform::clipboard_text(), handover.rawReport);
}

TEST_F(CrashDialogsTest, FollowTheChainToTheUpload)
{
    // The server answers any request with 200 and an empty body, and keeps the request for the
    // check at the end.
    testsupport::LoopbackServer server("HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n");
    HTTPTransfer transfer;
    // The host names the loopback address and the server's own port.
    CrashReportFlow flow(Handover("127.0.0.1:" + std::to_string(server.port())), transfer);
    CrashReportDialogs dialogs(flow);
    dialogs.Init();
    dialogs.ShowScreen();
    Dialog* dialog = Shown(dialogs);
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->mYesButton->mLabel, "Send Report");
    EXPECT_EQ(dialog->mNoButton->mLabel, "Close Now");

    // "Send Report" opens the details screen, where the user may add text.
    dialogs.ButtonReleased(CrashReportDialogs::kDialogId + 2000);
    dialog = Shown(dialogs);
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->mHeader, "Error Details");
    EXPECT_EQ(dialog->mYesButton->mLabel, "Continue");
    EXPECT_EQ(dialog->mNoButton->mLabel, "Abort");
    ASSERT_NE(dialogs.mDetails, nullptr);
    dialogs.mDetails->SetText("clicked a tile", true);
    SaveFirstLook(dialogs, firstLook, "submit_window");

    // "Continue" frees the details box but keeps its text in the flow, for the upload.
    dialogs.ButtonReleased(CrashReportDialogs::kDialogId + 2000);
    dialog = Shown(dialogs);
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->mHeader, "Submitting Report");
    EXPECT_EQ(dialog->mYesButton->mLabel, "Abort");
    EXPECT_EQ(dialogs.mDetails, nullptr);
    EXPECT_EQ(flow.UserText(), "clicked a tile");
    SaveFirstLook(dialogs, firstLook, "progress_window");

    dialogs.mLoaded = true;
    dialogs.mRunning = true;
    // The 3000 steps bound the test if the upload never finishes; the loop stops as soon as the
    // flow leaves Progress.
    for (int i = 0; i < 3000 && flow.GetScreen() == Screen::Progress; ++i) {
        bool updated = false;
        dialogs.UpdateStep(updated);
    }
    EXPECT_EQ(flow.GetScreen(), Screen::Done);
    EXPECT_EQ(Shown(dialogs), nullptr);
    // The user's text reaches the server inside the request.
    EXPECT_NE(server.request().find("clicked a tile"), std::string::npos);
}

} // namespace
} // namespace Zesty
