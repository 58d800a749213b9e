/*
 * Exercises the demo playback dialogs through a TestApp with a real widget manager, feeding input
 * as injected events that DrainInput delivers. Typing "J" or "j" opens the jump-to-time dialog and
 * "L" the marker list; only one dialog may be open, and only while a demo plays. The jump time is
 * kept in the DemoJumpTime registry setting, read back through RegistryKeyPath, and a jump sets
 * mFastForwardToUpdateNum, which stays 0 when nothing is to happen. Further checks cover every way
 * of closing, keeping the setting out of the demo stream, and holding the run still while a dialog
 * is open.
 */
#include "engine/DemoPlaybackDialogs.h"

#include <functional>

#include "AppTestSupport.h"
#include "engine/resources/ImageLib.h"
#include "engine/widget/Dialog.h"
#include "engine/widget/DialogButton.h"
#include "engine/widget/EditWidget.h"
#include "engine/widget/ListWidget.h"
#include "platform/registry/registry.h"
#include "platform/system/files.h"

namespace apptest {
namespace {

using K = platform::InputEvent::Kind;
using Zesty::DemoPlaybackDialog;
using Zesty::Dialog;

constexpr int kEnter = 13;
constexpr int kEscape = 27;

// A Text event carries typed characters, apart from key down and key up; the dialogs' open keys
// and the entry both read it.
platform::InputEvent Typed(const std::string& text)
{
    platform::InputEvent e;
    e.kind = K::Text;
    e.text = text;
    return e;
}

// A playback at update 500 of 1000 (10 ms updates), with a real widget manager so typed
// characters reach the entry.
class PlaybackDialogTest : public AppTest {
protected:
    // The app's default widget manager is replaced with a real one before Init, so events reach
    // the widgets. With 1000 updates of 10 ms, one second is 100 updates; markers lie at 100, 600
    // and 900, and the run stands at 500, so the first is already passed.
    std::unique_ptr<TestApp> StartPlayback()
    {
        auto app = MakeApp();
        delete app->mWidgetManager;
        app->manager = nullptr;
        app->mWidgetManager = new Zesty::WidgetManager(app.get());
        app->Init();
        app->mLoaded = true;
        app->mRunning = true;
        app->mPlayingDemo = true;
        app->mDemoLoadingCompleted = true;
        app->mDemoLength = 1000;
        app->mUpdateCount = 500;
        app->mFrameTime = 10;
        app->mFastForwardToUpdateNum = 0;
        app->mDemoMarkers = {{"start", 100}, {"middle", 600}, {"late", 900}};
        return app;
    }

    // Down and up are both sent, then drained, so the key is handled before the caller checks.
    static void Press(TestApp& app, int key)
    {
        app.Inject(Key(K::KeyDown, static_cast<std::uint32_t>(key)));
        app.Inject(Key(K::KeyUp, static_cast<std::uint32_t>(key)));
        app.DrainInput();
    }

    static void Type(TestApp& app, const std::string& text)
    {
        app.Inject(Typed(text));
        app.DrainInput();
    }

    // Null when no playback dialog is open.
    static DemoPlaybackDialog* Open(TestApp& app) { return app.DemoDialogOpen() ? app.mDemoDialog.get() : nullptr; }

    std::string StoredJumpTime(TestApp& app)
    {
        std::string leaf;
        const std::string path = app.RegistryKeyPath("DemoJumpTime", leaf);
        std::string text;
        return app.mRegistry->read_string(path, leaf, text) ? text : "<none>";
    }

    void StoreJumpTime(TestApp& app, const std::string& text)
    {
        std::string leaf;
        const std::string path = app.RegistryKeyPath("DemoJumpTime", leaf);
        ASSERT_TRUE(app.mRegistry->write_string(path, leaf, text));
    }

    // The window as drawn now, beside the tests' data home (earlier sandboxes moved it).
    static void SaveFirstLook(TestApp& app, const std::string& name)
    {
        const std::string folder = platform::program_folder() + "/../first_look";
        platform::make_folder(folder);
        platform::make_folder(folder + "/demo");
        // Marking everything dirty makes the frame draw the whole window, not only changed parts.
        app.mWidgetManager->MarkAllDirty();
        app.DrawFrame();
        Zesty::MemoryImage* screen = app.mDisplay ? app.mDisplay->GetScreenImage() : nullptr;
        ASSERT_NE(screen, nullptr);
        ASSERT_NE(screen->GetPixels(), nullptr);
        Zesty::ImageLib::Image picture(screen->GetWidth(), screen->GetHeight(), screen->GetPixels());
        EXPECT_TRUE(Zesty::ImageLib::WritePNG(folder + "/demo/" + name + ".png", picture));
    }
};

// The uppercase letter opens the dialog as well.
TEST_F(PlaybackDialogTest, JumpToTimeOpensWithTheStoredTimeSelected)
{
    auto app = StartPlayback();
    StoreJumpTime(*app, "1:30");
    Type(*app, "J");
    DemoPlaybackDialog* open = Open(*app);
    ASSERT_NE(open, nullptr);
    EXPECT_EQ(open->GetKind(), DemoPlaybackDialog::Kind::JumpToTime);
    Dialog* dialog = open->GetDialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->mHeader, "Jump To Time");
    EXPECT_TRUE(dialog->mIsModal);
    ASSERT_TRUE(dialog->mYesButton && dialog->mNoButton);
    EXPECT_EQ(dialog->mYesButton->mLabel, "Ok");
    EXPECT_EQ(dialog->mNoButton->mLabel, "Cancel");
    ASSERT_NE(open->mEdit, nullptr);
    EXPECT_EQ(open->mEdit->mText, "1:30");
    EXPECT_EQ(open->mEdit->mAnchor, 0);
    // Anchor 0 and cursor 4 select all four characters of "1:30", so the first key typed replaces
    // them.
    EXPECT_EQ(open->mEdit->mCursor, 4);
    EXPECT_EQ(app->mWidgetManager->mFocusWidget, open->mEdit);
    SaveFirstLook(*app, "jump_to_time");
}

// Typing goes to the entry, not to the playback keys; Return is the "Ok" button.
TEST_F(PlaybackDialogTest, OkStoresTheTextAndJumpsThatLongBeforeTheEnd)
{
    auto app = StartPlayback();
    StoreJumpTime(*app, "1:30");
    // The lowercase letter opens the same dialog.
    Type(*app, "j");
    ASSERT_NE(Open(*app), nullptr);
    // "pm" replaces the selected text, and neither letter reaches the playback, so pause and
    // fast-forward stay off.
    Type(*app, "pm");
    EXPECT_FALSE(app->mPaused);
    EXPECT_FALSE(app->mFastForwardToEnd);
    ASSERT_EQ(Open(*app)->mEdit->mText, "pm");
    // After the two presses of key 8, the typed "0:03" is all the entry holds, as the stored value
    // shows.
    Press(*app, 8);
    Press(*app, 8);
    Type(*app, "0:03");
    // Return takes the place of "Ok": it stores the text and sets the target.
    Press(*app, kEnter);
    EXPECT_EQ(Open(*app), nullptr);
    EXPECT_EQ(app->DialogCount(), 0);
    EXPECT_EQ(StoredJumpTime(*app), "0:03");
    // Three seconds before the end, rounded up a second: 400 updates back.
    EXPECT_EQ(app->mFastForwardToUpdateNum, 1000 - 4 * 100);
}

// name becomes the suffix of each test's name; close shuts the open dialog one way.
struct CloseCase {
    const char* name;
    std::function<void(TestApp&, DemoPlaybackDialog&)> close;
};

class JumpCloseTest : public PlaybackDialogTest, public ::testing::WithParamInterface<CloseCase> {};

// "0:20" is typed over the stored "0:10"; leaving without "Ok" must keep the old setting and set
// no target.
TEST_P(JumpCloseTest, AnyOtherWayOutChangesNothing)
{
    auto app = StartPlayback();
    StoreJumpTime(*app, "0:10");
    app->ShowJumpToTimeDialog();
    DemoPlaybackDialog* open = Open(*app);
    ASSERT_NE(open, nullptr);
    Type(*app, "0:20");
    GetParam().close(*app, *open);
    EXPECT_EQ(Open(*app), nullptr);
    EXPECT_EQ(app->DialogCount(), 0);
    EXPECT_EQ(StoredJumpTime(*app), "0:10");
    EXPECT_EQ(app->mFastForwardToUpdateNum, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Ways, JumpCloseTest,
    ::testing::Values(CloseCase{"CancelButton",
                                [](TestApp&, DemoPlaybackDialog& d) { d.GetDialog()->ButtonReleased(Dialog::ID_CANCEL); }},
                      CloseCase{"EscapeKey", [](TestApp& app, DemoPlaybackDialog&) {
                                    // Only the key down is sent; that alone must close the dialog.
                                    app.Inject(Key(K::KeyDown, kEscape));
                                    app.DrainInput();
                                }}),
    [](const ::testing::TestParamInfo<CloseCase>& info) { return std::string(info.param.name); });

TEST_F(PlaybackDialogTest, AHugeTimeJumpsNowhere)
{
    auto app = StartPlayback();
    app->ShowJumpToTimeDialog();
    ASSERT_NE(Open(*app), nullptr);
    // Far more than the demo holds, so the target lands before update 0.
    Type(*app, "999999999:99999:99999:99999");
    Press(*app, kEnter);
    EXPECT_EQ(Open(*app), nullptr);
    // Before the start of the run: no fast-forward at all.
    EXPECT_LE(app->mFastForwardToUpdateNum, 0);
    // A part that is no number counts as 0.
    EXPECT_EQ(app->DemoJumpTarget("abc"), 1000 - 100);
    // "0:x" counts as 0 seconds, rounded up to 1 second, which is 100 updates back: target 900.
    EXPECT_EQ(app->DemoJumpTarget("0:x"), 1000 - 100);
}

// The stream holds a registry read due now; the dialog must not take it.
TEST_F(PlaybackDialogTest, TheSettingIsKeptOutOfTheDemoStream)
{
    auto app = StartPlayback();
    StoreJumpTime(*app, "0:30");
    Zesty::Buffer stream;
    stream.PutBits(0, 4);
    stream.PutBits(0, 1);
    stream.PutBits(11, 5);
    stream.PutBits(1, 1);
    stream.PutInt32(static_cast<std::int32_t>(platform::RegistryType::String));
    stream.PutInt32(4);
    for (const char c : std::string("9:99"))
        stream.PutByte(static_cast<std::uint8_t>(c));
    // The buffer holds a registry string record, "9:99", due at update 500, the current update; a
    // dialog reading its setting from the stream would show 9:99 and move the read position.
    app->mDemoBuffer = stream;
    app->mDemoNextRecordUpdate = 500;
    app->mDemoNeedHeader = true;
    app->ShowJumpToTimeDialog();
    DemoPlaybackDialog* open = Open(*app);
    ASSERT_NE(open, nullptr);
    EXPECT_EQ(open->mEdit->mText, "0:30");
    open->mEdit->SetText("0:40", true);
    // Accept is called directly, with the same effect as "Ok".
    open->Accept();
    EXPECT_EQ(app->mDemoBuffer.ReadPos(), 0);
    EXPECT_EQ(StoredJumpTime(*app), "0:40");
    // "0:40" is 40 seconds, rounded up to 41, which is 4100 updates back: a target of -3100,
    // before the start.
    EXPECT_EQ(app->mFastForwardToUpdateNum, 1000 - 41 * 100);
}

// While a dialog is open the run does not move; closing it lets the playback go on
// without a burst of owed updates.
TEST_F(PlaybackDialogTest, AnOpenDialogHoldsThePlayback)
{
    auto app = StartPlayback();
    // Each step advances the clock by 2 and runs one update step, as the main loop would.
    auto steps = [&app](int count) {
        for (int i = 0; i < count; ++i) {
            app->clock += 2;
            bool updated = false;
            app->UpdateStep(updated);
        }
    };
    app->ShowMarkerListDialog();
    ASSERT_NE(Open(*app), nullptr);
    steps(200);
    // 200 steps with the dialog open leave the count at 500.
    EXPECT_EQ(app->mUpdateCount, 500);
    app->Inject(Key(K::KeyDown, kEscape));
    app->DrainInput();
    ASSERT_EQ(Open(*app), nullptr);
    EXPECT_EQ(app->mUpdateCount, 500);
    // The time spent in the dialog is not owed afterwards: the accumulator stays under one update
    // of 10.
    EXPECT_LT(app->mUpdateFTimeAcc, 10.0) << "no updates owed for the time in the dialog";
    steps(40);
    EXPECT_GT(app->mUpdateCount, 500);
    // 40 steps add 80 to the clock, about eight updates at a frame time of 10, so the count lands
    // above 500 and below 520.
    EXPECT_LT(app->mUpdateCount, 520);
}

TEST_F(PlaybackDialogTest, MarkerListShowsTheMarkersAhead)
{
    auto app = StartPlayback();
    Type(*app, "L");
    DemoPlaybackDialog* open = Open(*app);
    ASSERT_NE(open, nullptr);
    EXPECT_EQ(open->GetKind(), DemoPlaybackDialog::Kind::MarkerList);
    Dialog* dialog = open->GetDialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->mHeader, "Marker List");
    ASSERT_NE(open->mList, nullptr);
    // Times count back from the end of the demo: (1000 - 600) × 10 ms is 4 s, and (1000 - 900) ×
    // 10 ms is 1 s. The marker at 100 is already passed and left out.
    EXPECT_EQ(open->mList->mLines, (std::vector<std::string>{"middle (00:00:04)", "late (00:00:01)"}));
    // Each line keeps the update number it jumps to.
    EXPECT_EQ(open->mUpdates, (std::vector<std::int32_t>{600, 900}));
    SaveFirstLook(*app, "marker_list");
}

// A double click on a line, through the window as a user gives it.
TEST_F(PlaybackDialogTest, DoubleClickJumpsToTheMarker)
{
    auto app = StartPlayback();
    app->ShowMarkerListDialog();
    DemoPlaybackDialog* open = Open(*app);
    ASSERT_NE(open, nullptr);
    Zesty::ListWidget* list = open->mList;
    const int row = list->mFont->GetHeight();
    const int x = list->mX + 20;
    // Half a row into the second line, which is "late", at update 900.
    const int y = list->mY + row + row / 2; // the second line
    app->Inject(Mouse(K::MouseMove, x, y));
    app->Inject(Mouse(K::ButtonDown, x, y));
    app->Inject(Mouse(K::ButtonUp, x, y));
    app->DrainInput();
    ASSERT_NE(Open(*app), nullptr) << "a single click only highlights";
    EXPECT_EQ(app->mFastForwardToUpdateNum, 0);
    // A click count of 2 makes this press the double click.
    app->Inject(Mouse(K::ButtonDown, x, y, platform::MouseButton::Left, 2));
    app->Inject(Mouse(K::ButtonUp, x, y));
    app->DrainInput();
    EXPECT_EQ(Open(*app), nullptr);
    EXPECT_EQ(app->mFastForwardToUpdateNum, 900);
}

TEST_F(PlaybackDialogTest, AMarkerThePlaybackPassedIsNoTarget)
{
    auto app = StartPlayback();
    app->ShowMarkerListDialog();
    DemoPlaybackDialog* open = Open(*app);
    ASSERT_NE(open, nullptr);
    app->mUpdateCount = 700;
    open->ListLineClicked(DemoPlaybackDialog::kFieldId, 0, 2);
    EXPECT_NE(Open(*app), nullptr);
    EXPECT_EQ(app->mFastForwardToUpdateNum, 0);
    // A line past the end of the list is ignored the same way.
    open->ListLineClicked(DemoPlaybackDialog::kFieldId, 5, 2);
    EXPECT_NE(Open(*app), nullptr);
    open->GetDialog()->ButtonReleased(Dialog::ID_OK); // "Close"
    EXPECT_EQ(Open(*app), nullptr);
    EXPECT_EQ(app->mFastForwardToUpdateNum, 0);
}

TEST_F(PlaybackDialogTest, NoDialogOutsidePlaybackOrTwiceAtOnce)
{
    auto app = StartPlayback();
    app->mPlayingDemo = false;
    // No playback is running, so no dialog opens.
    app->ShowJumpToTimeDialog();
    EXPECT_EQ(Open(*app), nullptr);
    app->mPlayingDemo = true;
    app->ShowJumpToTimeDialog();
    DemoPlaybackDialog* first = Open(*app);
    ASSERT_NE(first, nullptr);
    // A second request while one dialog is open keeps the first.
    app->ShowMarkerListDialog();
    EXPECT_EQ(Open(*app), first);
    EXPECT_EQ(app->DialogCount(), 1);
    // Closed and opened again at once, as Escape then 'L' in one batch of input.
    app->Inject(Key(K::KeyDown, kEscape));
    app->Inject(Typed("L"));
    // Escape closes the jump dialog, and the "L" in the same drain then opens the marker list.
    app->DrainInput();
    ASSERT_NE(Open(*app), nullptr);
    EXPECT_EQ(Open(*app)->GetKind(), DemoPlaybackDialog::Kind::MarkerList);
    app->mPlayingDemo = false; // the application closes with the dialog open
}

} // namespace
} // namespace apptest
