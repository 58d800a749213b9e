#include "engine/CrashReportDialogs.h"

#include <gtest/gtest.h>

#include "AppTestSupport.h"
#include "LoopbackServer.h"
#include "engine/widget/Dialog.h"
#include "engine/widget/DialogButton.h"
#include "engine/widget/EditWidget.h"
#include "engine/resources/ImageLib.h"
#include "platform/system/files.h"
#include "platform/system/folders.h"

namespace Zesty {
namespace {

using apptest::AppTest;
using Screen = CrashReportFlow::Screen;

CrashHandover Handover(const std::string& host)
{
    CrashHandover handover;
    handover.host = host;
    handover.appPresent = true;
    handover.product = "Lexorb";
    handover.title = "Exception at 0001:00000010";
    handover.report = "Exception: Access Violation (code 0xc0000005)\r\nModule: lexorb\r\n";
    return handover;
}

Dialog* Shown(CrashReportDialogs& dialogs)
{
    return dialogs.FindDialog(CrashReportDialogs::kDialogId);
}

// The window as drawn now, for a first look at the dialogs.
void SaveFirstLook(CrashReportDialogs& dialogs, const std::string& folder, const std::string& name)
{
    dialogs.DrawFrame();
    AppImage* screen = dialogs.mDisplay ? dialogs.mDisplay->GetScreenImage() : nullptr;
    ASSERT_NE(screen, nullptr);
    std::uint32_t* pixels = screen->GetPixels();
    ASSERT_NE(pixels, nullptr);
    platform::make_folder(folder);
    ImageLib::Image picture(screen->GetWidth(), screen->GetHeight(), pixels);
    EXPECT_TRUE(ImageLib::WritePNG(folder + "/" + name + ".png", picture));
}

// First looks go beside the tests' data home, found from the test program's folder:
// the sandboxes of earlier tests have moved the data home itself.
class CrashDialogsTest : public AppTest {
protected:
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
    EXPECT_EQ(dialog->mLines, "An unexpected error has occured!\n\nException: Access Violation (code 0xc0000005)\n"
                              "Module: lexorb\n");
    ASSERT_TRUE(dialog->mYesButton);
    EXPECT_EQ(dialog->mYesButton->mLabel, "Close Now");
    EXPECT_FALSE(dialog->mNoButton);
    dialogs.ButtonReleased(CrashReportDialogs::kDialogId + 2000);
    EXPECT_EQ(flow.GetScreen(), Screen::Done);
    EXPECT_EQ(Shown(dialogs), nullptr);
}

TEST_F(CrashDialogsTest, FollowTheChainToTheUpload)
{
    testsupport::LoopbackServer server("HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n");
    HTTPTransfer transfer;
    CrashReportFlow flow(Handover("127.0.0.1:" + std::to_string(server.port())), transfer);
    CrashReportDialogs dialogs(flow);
    dialogs.Init();
    dialogs.ShowScreen();
    Dialog* dialog = Shown(dialogs);
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->mYesButton->mLabel, "Send Report");
    EXPECT_EQ(dialog->mNoButton->mLabel, "Close Now");
    SaveFirstLook(dialogs, firstLook, "error_window");

    dialogs.ButtonReleased(CrashReportDialogs::kDialogId + 2000);
    dialog = Shown(dialogs);
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->mHeader, "Error Details");
    EXPECT_EQ(dialog->mYesButton->mLabel, "Continue");
    EXPECT_EQ(dialog->mNoButton->mLabel, "Abort");
    ASSERT_NE(dialogs.mDetails, nullptr);
    dialogs.mDetails->SetText("clicked a tile", true);
    SaveFirstLook(dialogs, firstLook, "submit_window");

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
    for (int i = 0; i < 3000 && flow.GetScreen() == Screen::Progress; ++i) {
        bool updated = false;
        dialogs.UpdateStep(updated);
    }
    EXPECT_EQ(flow.GetScreen(), Screen::Done);
    EXPECT_EQ(Shown(dialogs), nullptr);
    EXPECT_NE(server.request().find("clicked a tile"), std::string::npos);
}

} // namespace
} // namespace Zesty
