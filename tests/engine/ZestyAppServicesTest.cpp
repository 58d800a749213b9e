/*
 * Tests the application services a game sees through the test fixture's app: the settings store,
 * dialogs and their ids, modal hooks, message and error boxes, the string table, the clipboard,
 * link opening, run information, screenshots and the data folder. Each test builds an app with
 * MakeApp, which is not initialised, or StartApp, which is. It then reads the results from the
 * app's fields or from what the fixture captured. The fixture captures message boxes into `boxes`
 * as "caption|text" and answers them with `answer`. The url opener is a process-wide setting, so
 * tests that change it set it back to "" at their end.
 */
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "AppTestSupport.h"
#include "engine/misc/PathUtils.h"
#include "support/ScopedEnvironment.h"
#include "engine/resources/ImageLib.h"
#include "engine/widget/Dialog.h"
#include "platform/system/clipboard.h"
#include "platform/system/open_url.h"

namespace apptest {
namespace {

// Records each modal hook call in order as words in `hooks`, so a test can check both that the
// calls happened and their order.
struct HookedApp : TestApp {
    using TestApp::TestApp;
    void ModalOpened() override { hooks += "open "; }
    void ModalClosed() override { hooks += "close "; }
    std::string hooks;
};

// An account without a configuration folder (no variables, and no home folder in the
// system's user list) keeps no settings: nothing is written under the file system's root.
TEST_F(AppTest, WithoutAConfigurationFolderTheSettingsStoreWritesNothing)
{
    // The app is built inside the inner scope, while the environment and the account home are
    // cleared. When the scope ends they are restored, so the store's root must already be fixed at
    // construction.
    std::unique_ptr<TestApp> app;
    {
        testsupport::ScopedEnvironment no_folders{{"XDG_CONFIG_HOME", nullptr}, {"HOME", nullptr}};
        testsupport::ScopedAccountHome no_home(nullptr);
        app = MakeApp();
    }
    ASSERT_EQ(app->mRegistry->root(), "") << "a write would go under the root";
    // With an empty root the write fails, rather than creating a key under the file system's root.
    EXPECT_FALSE(app->mRegistry->write_string("Software\\Quarnworks\\LexorbTest", "Probe", "x"));
}

TEST_F(AppTest, DialogOfWidthZeroIsPlacedInTheUpperMiddle)
{
    // With width 0 the dialog takes a default width: 400 on the 800-pixel-wide screen gives x =
    // (800 - 400) / 2 = 200.
    auto app = StartApp();
    Zesty::Dialog* dialog = app->ShowDialog(7, false, L"Head", L"Lines", L"Foot", Zesty::Dialog::BUTTONS_OK_CANCEL);
    EXPECT_EQ(dialog->mX, 200);
    EXPECT_EQ(dialog->mY, 120);
    EXPECT_EQ(dialog->mWidth, 400);
    EXPECT_EQ(app->FindDialog(7), dialog);
    EXPECT_EQ(app->DialogCount(), 1);
    EXPECT_TRUE(app->manager->HasWidget(dialog));
}

TEST_F(AppTest, ShowingADialogWithAnIdInUseReplacesTheOldOneAfterTheUpdate)
{
    auto app = StartApp();
    // Sets the caller's flag in its destructor, so the test can see the moment the old dialog is
    // actually freed.
    struct Tracked : Zesty::Dialog {
        Tracked(bool& flag) : Dialog(nullptr, nullptr, 3, false, L"", L"", L"", 0), deleted(flag) {}
        ~Tracked() override { deleted = true; }
        bool& deleted;
    };
    bool deleted = false;
    auto* old = new Tracked(deleted);
    app->AddDialog(old);
    Zesty::Dialog* replacement = app->ShowDialog(3, false, L"", L"", L"", 0);
    EXPECT_FALSE(deleted); // deferred
    // The replaced dialog is closed unanswered, so its result is 0.
    EXPECT_EQ(old->mResult, 0);
    EXPECT_EQ(app->FindDialog(3), replacement);
    EXPECT_FALSE(app->manager->HasWidget(old));
    // Freeing happens only here, in the deferred step, after which one dialog remains: the
    // replacement.
    app->DeleteDeferred();
    EXPECT_TRUE(deleted);
    EXPECT_EQ(app->DialogCount(), 1);
}

TEST_F(AppTest, RemovingAnUnansweredDialogGivesItResultZero)
{
    auto app = StartApp();
    Zesty::Dialog* dialog = app->ShowDialog(4, false, L"", L"", L"", 0);
    // The two false arguments keep the widget in the manager and leave it undeleted. The next
    // comment checks this.
    EXPECT_TRUE(app->RemoveDialog(4, false, false));
    EXPECT_EQ(dialog->mResult, 0);
    EXPECT_TRUE(app->manager->HasWidget(dialog)); // neither removed nor deleted
    // The id was dropped by the first removal, so a second removal finds nothing.
    EXPECT_FALSE(app->RemoveDialog(4));
    // This test owns the cleanup, because RemoveDialog was told neither to detach nor to delete
    // the widget.
    app->manager->RemoveWidget(dialog);
    delete dialog;
}

TEST_F(AppTest, ModalDialogsArePushedAndPoppedWithTheirHooks)
{
    // Built directly instead of through StartApp so that the overridden hooks are the ones called.
    // Init must then be called by hand.
    HookedApp app(dir.path());
    app.Init();
    Zesty::Dialog* dialog = app.ShowDialog(9, true, L"", L"", L"", 0);
    EXPECT_EQ(app.manager->mModalWidget, dialog);
    EXPECT_EQ(app.hooks, "open ");
    app.RemoveDialog(dialog);
    EXPECT_EQ(app.manager->mModalWidget, nullptr);
    EXPECT_EQ(app.hooks, "open close ");
}

TEST_F(AppTest, DialogButtonsArriveAsButtonIds)
{
    auto app = MakeApp();
    // Button id 1000 arrives as 2000 plus the dialog id, and 1001 as 3000 plus it. Id 1002 adds
    // nothing to `pressed`.
    app->DialogButtonPressed(5, 1000);
    app->DialogButtonPressed(5, 1001);
    app->DialogButtonPressed(5, 1002);
    app->DialogButtonReleased(5, 1001);
    EXPECT_EQ(app->pressed, (std::vector<int>{2005, 3005}));
    EXPECT_EQ(app->released, (std::vector<int>{3005}));
    app->pressed.clear();
    app->ButtonPressed(42, 2); // the click count form reaches the one-argument form
    EXPECT_EQ(app->pressed, (std::vector<int>{42}));
}

TEST_F(AppTest, ErrorPopupIsCaptionedAndSilentOnceShutdownBegan)
{
    auto app = StartApp();
    app->ShowErrorPopup("Something broke");
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0], "FATAL ERROR|Something broke");
    // Replacing the FATAL_ERROR string changes the caption of later error popups.
    app->SetString("FATAL_ERROR", L"Fehler");
    app->ShowErrorPopupW(L"Wide");
    EXPECT_EQ(boxes.back(), "Fehler|Wide");
    app->Shutdown();
    // Once Shutdown has run, popups are dropped, so the count stays at 2.
    app->ShowErrorPopup("late");
    EXPECT_EQ(boxes.size(), 2u);
}

TEST_F(AppTest, MessageBoxAnswersAndClearsKeysAndHeldButtons)
{
    auto app = StartApp();
    // Simulates a held key and a held mouse button. After the box returns, neither stays marked as
    // held.
    app->manager->mKeyDown[17] = true;
    app->manager->mHeldButtons = 1;
    answer = platform::message_no;
    EXPECT_EQ(app->ShowMessage("Keep it?", "Question", Zesty::ZestyAppBase::kBoxYesNo), platform::message_no);
    EXPECT_EQ(boxes.back(), "Question|Keep it?");
    EXPECT_FALSE(app->manager->mKeyDown[17]);
    EXPECT_EQ(app->manager->mHeldButtons, 0);
}

TEST_F(AppTest, ScreenSaverModeLogsMessagesInsteadOfShowingThem)
{
    auto app = StartApp();
    // In screen saver mode, ShowMessage returns 1 without showing anything. Both texts are
    // appended to ScrError.txt in the data folder, each on its own line.
    app->mIsScreenSaver = true;
    EXPECT_EQ(app->ShowMessage("first", "c", 0), 1);
    app->ShowErrorPopup("second");
    EXPECT_TRUE(boxes.empty()) << boxes.front();
    const std::string log = testsupport::read_file(dir.file("ScrError.txt"));
    // rfind at position 0 tests whether the log starts with "first ".
    EXPECT_EQ(log.rfind("first ", 0), 0u);
    EXPECT_NE(log.find("\nsecond "), std::string::npos);
    EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 2);
}

TEST_F(AppTest, StringTableHasBuiltInTextsAndTakesReplacements)
{
    auto app = MakeApp();
    EXPECT_EQ(app->LookupString("DIALOG_BUTTON_OK", "x"), "OK");
    EXPECT_EQ(app->LookupString("UP_TO_DATE_TITLE", "x"), "Up to Date");
    EXPECT_EQ(app->LookupString("NO_SUCH_ID", "fallback"), "fallback");
    app->SetString("DIALOG_BUTTON_OK", L"\x0414\x0430"); // Cyrillic, kept in Windows-1251
    EXPECT_EQ(app->LookupString("DIALOG_BUTTON_OK", "x"), "\xC4\xE0");
}

TEST_F(AppTest, ClipboardTextGoesOutAndComesBack)
{
    auto app = StartApp();
    app->CopyToClipboard("copied text");
    EXPECT_EQ(app->GetClipboardText(), "copied text");
}

TEST_F(AppTest, LinkOpensOnceWhilePendingAndRefusedLinksFailAtOnce)
{
    // The recording opener appends each url it is given as a line to a file named "opened" in the
    // test folder.
    platform::set_url_opener(testsupport::write_recording_opener(dir));
    auto app = StartApp();
    EXPECT_TRUE(app->OpenLink("https://example.org/a", false));
    EXPECT_TRUE(app->mIsOpeningURL);
    // While a link is still pending, the same request reports success but starts no second opener.
    EXPECT_TRUE(app->OpenLink("https://example.org/a", false));
    EXPECT_EQ(testsupport::wait_for_opened(dir), "https://example.org/a\n");
    // A second opener, had the pending call started one, would add its line soon after.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_EQ(testsupport::read_file(dir.file("opened")), "https://example.org/a\n");

    // A reported failure clears the pending state, so a later link can be opened again.
    app->OnLinkOpenFailed("https://example.org/a");
    EXPECT_FALSE(app->mIsOpeningURL);
    // Links whose scheme is refused fail at once and never become pending.
    EXPECT_FALSE(app->OpenLink("ftp://example.org/file", false));
    EXPECT_FALSE(app->mIsOpeningURL);
    platform::set_url_opener("");
}

TEST_F(AppTest, LosingFocusAfterOpeningALinkCountsAsOpenedAndCanShutDown)
{
    // The opener script exits 0 at once, so opening succeeds.
    const std::string opener = dir.file("opener.sh");
    testsupport::write_file(opener, "#!/bin/sh\nexit 0\n");
    std::filesystem::permissions(opener, std::filesystem::perms::owner_all);
    platform::set_url_opener(opener);
    auto app = StartApp();
    // The true argument asks the app to shut down once the link counts as opened. Losing focus,
    // below, is what makes it count.
    ASSERT_TRUE(app->OpenLink("http://example.org/", true));
    platform::InputEvent lost;
    lost.kind = platform::InputEvent::Kind::FocusLost;
    app->Inject(lost);
    app->DrainInput();
    EXPECT_FALSE(app->mIsOpeningURL);
    EXPECT_TRUE(app->mShutdown);
    platform::set_url_opener("");
}

TEST_F(AppTest, RunInformationLines)
{
    auto app = StartApp();
    const std::string text = app->GetRunInfoText();
    // Every line ends in CR LF. The text begins with the product, the version and the load time.
    EXPECT_EQ(text.rfind("Product: LexorbTest\r\nVersion: " + app->mProductVersion + "\r\nTime Loaded: 00:00:", 0), 0u);
    EXPECT_NE(text.find("\r\nFullscreen: No\r\nPrimary ThreadId: "), std::string::npos);
    EXPECT_EQ(text.substr(text.size() - 2), "\r\n");
    EXPECT_FALSE(app->mProductVersion.empty());
}

TEST_F(AppTest, ScreenshotsAreNumberedAfterTheHighestPresent)
{
    auto app = StartApp();
    // The screenshot folder sits beside the data folder's own contents, named after it with
    // "_screenshots" added.
    const std::string folder = Zesty::GetDataFolder() + "_screenshots";
    std::filesystem::create_directories(folder);
    for (int n = 1; n <= 5; ++n)
        testsupport::write_file(folder + "/image" + std::to_string(n) + ".png", "x");
    // Only the .png files count toward the numbering, so image99.txt is ignored and the next
    // number after image5 is 6.
    testsupport::write_file(folder + "/image99.txt", "x");
    std::uint32_t* pixels = app->Display()->GetScreenImage()->GetPixels();
    // The pixel is written with a zero top byte. It reads back as 0xFFABCDEF, so the saved
    // screenshot is fully opaque.
    pixels[0] = 0x00ABCDEF;
    app->TakeScreenshot();
    const std::string path = folder + "/image6.png";
    ASSERT_TRUE(std::filesystem::exists(path));
    auto picture = Zesty::ImageLib::LoadImage(path, false);
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(picture->GetWidth(), 800);
    EXPECT_EQ(picture->GetBits()[0], 0xFFABCDEFu);
}

TEST_F(AppTest, DataFolderIsUnderTheUsersApplicationData)
{
    auto app = MakeApp();
    // The company name must be set before Init, because the data folder is built from it and the
    // product name.
    app->mCompanyName = "Quarnworks";
    app->Init();
    EXPECT_EQ(Zesty::GetDataFolder(), dir.path() + "/data/Quarnworks/LexorbTest/");
    EXPECT_EQ(app->mDemoFileName, Zesty::GetDataFolder() + "zestyapp.dmo");
}

} // namespace
} // namespace apptest
