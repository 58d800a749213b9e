/*
 * Checks how the application turns window messages and injected input into widget-manager calls.
 * Inject queues events as deferred messages. DrainInput handles all of them, and UpdateStep
 * handles one per message phase. The widget manager's InputLog records what arrived. Other tests
 * call WindowProc directly to see what it queues, swallows, or turns into close requests, key
 * hooks, screen-mode switches, mute counts and mouse capture. The screen-saver scripts run with
 * mIsScreenSaver set and count the Close messages left in the window's own queue.
 */
#include <algorithm>

#include "AppTestSupport.h"

namespace apptest {
namespace {

using K = platform::InputEvent::Kind;
namespace msg = platform::msg;

// The expected log shows that every button press and release is preceded by a move to its point,
// even when the cursor is already there. Buttons are logged as 1 for left, -1 for right and 3 for
// middle. Keys are logged by code: 'A' is 65 and the text "a" is char 97.
TEST_F(AppTest, InjectedInputReachesTheWidgetManagerInArrivalOrder)
{
    auto app = StartApp();
    app->Inject(Key(K::KeyDown, 'A'));
    platform::InputEvent text;
    text.kind = K::Text;
    text.text = "a";
    app->Inject(text);
    app->Inject(Mouse(K::MouseMove, 10, 20));
    app->Inject(Mouse(K::ButtonDown, 12, 22));
    app->Inject(Mouse(K::ButtonUp, 12, 22));
    app->Inject(Mouse(K::ButtonDown, 30, 40, platform::MouseButton::Right));
    app->Inject(Mouse(K::ButtonUp, 30, 40, platform::MouseButton::Right));
    app->Inject(Mouse(K::ButtonDown, 5, 6, platform::MouseButton::Middle));
    app->Inject(Mouse(K::ButtonUp, 5, 6, platform::MouseButton::Middle));
    platform::InputEvent wheel;
    wheel.kind = K::Wheel;
    wheel.wheel = -2;
    app->Inject(wheel);
    app->Inject(Key(K::KeyUp, 'A'));
    app->DrainInput();

    const std::vector<std::string> expected = {
        "keydown 65", "char 97",
        "move 10,20",
        "move 12,22", "down 12,22 1", "move 12,22", "up 12,22 1",
        "move 30,40", "down 30,40 -1", "move 30,40", "up 30,40 -1",
        "move 5,6", "down 5,6 3", "move 5,6", "up 5,6 3",
        "wheel -2", "keyup 65"};
    EXPECT_EQ(app->manager->InputLog(), expected);
    // Every button has been released by the end of the script, so the capture taken on the first
    // press is gone.
    EXPECT_FALSE(app->mWindow->mouse_captured());
}

TEST_F(AppTest, OneQueuedMessageIsHandledPerMessagePhase)
{
    auto app = StartApp();
    app->Inject(Key(K::KeyDown, 'X'));
    app->Inject(Key(K::KeyUp, 'X'));
    bool updated = false;
    // Set to 0 so the next step begins with a message phase. The test expects 0 while queued
    // messages remain and 1 once the update phase is reached.
    app->mUpdateAppState = 0;
    app->UpdateStep(updated);
    EXPECT_EQ(app->manager->InputLog(), std::vector<std::string>{"keydown 88"});
    EXPECT_EQ(app->mUpdateAppState, 0); // a message still waits
    app->UpdateStep(updated);
    EXPECT_EQ(app->manager->InputLog(), (std::vector<std::string>{"keydown 88", "keyup 88"}));
    // On a busy machine a timer message may be queued behind the key; each such message
    // takes a message phase of its own before the update phase comes.
    for (int phase = 0; phase < 10 && app->mUpdateAppState == 0; ++phase)
        app->UpdateStep(updated);
    EXPECT_EQ(app->mUpdateAppState, 1);
    EXPECT_EQ(app->manager->InputLog(), (std::vector<std::string>{"keydown 88", "keyup 88"}));
}

// The fifth Mouse argument of 2 is logged as "down 1,1 2", so the left button's code carries the
// click count.
TEST_F(AppTest, DoubleClicksAndHeldButtonsKeepTheCapture)
{
    auto app = StartApp();
    app->Inject(Mouse(K::ButtonDown, 1, 1));
    app->Inject(Mouse(K::ButtonUp, 1, 1));
    app->Inject(Mouse(K::ButtonDown, 1, 1, platform::MouseButton::Left, 2));
    app->Inject(Mouse(K::ButtonDown, 1, 1, platform::MouseButton::Right));
    // This left release arrives with the right button still held from the step before.
    app->Inject(Mouse(K::ButtonUp, 1, 1));
    app->DrainInput();
    // The left release comes while the right button is held: the capture stays.
    EXPECT_TRUE(app->mWindow->mouse_captured());
    const auto log = app->manager->InputLog();
    EXPECT_NE(std::find(log.begin(), log.end(), "down 1,1 2"), log.end());
    app->Inject(Mouse(K::ButtonUp, 1, 1, platform::MouseButton::Right));
    app->DrainInput();
    EXPECT_FALSE(app->mWindow->mouse_captured());
}

TEST_F(AppTest, QueueMergesTimersAndTakesNothingAfterAClose)
{
    auto app = StartApp();
    // Goes straight through WindowProc, so each message is filtered and queued without being
    // handled.
    auto post = [&](std::uint32_t m, std::uint32_t w = 0) {
        app->WindowProc(Zesty::ZestyAppBase::kMainWindow, platform::WindowMessage{m, w, 0});
    };
    post(msg::Timer, 100);
    // A Timer directly behind a queued Timer adds no entry.
    post(msg::Timer, 100);
    post(msg::KeyDown, 'Q');
    // Kept, because a KeyDown now lies between it and the first Timer.
    post(msg::Timer, 100);
    post(msg::SysColorChange);
    // The expected queue has no entry for DisplayChange after SysColorChange.
    post(msg::DisplayChange);
    post(msg::Close);
    // Arrives after the Close, and the queue takes nothing more.
    post(msg::KeyDown, 'R');
    std::vector<std::uint32_t> queued;
    for (const auto& q : app->mDeferredMessages)
        queued.push_back(q.mMessage.message);
    EXPECT_EQ(queued, (std::vector<std::uint32_t>{msg::Timer, msg::KeyDown, msg::Timer, msg::SysColorChange, msg::Close}));
    // Counted on arrival: nothing has been drained.
    EXPECT_EQ(app->closeRequests, 1);
}

TEST_F(AppTest, KeyHookSwallowsKeysAndControlAltAreTracked)
{
    struct HookApp : TestApp {
        using TestApp::TestApp;
        // Sees every key-down with the current control and alt state. Returning true swallows the
        // key, so 'Z' never reaches the queue.
        bool KeyDownHook(int key, bool ctrl, bool alt) override
        {
            seen.push_back(std::to_string(key) + (ctrl ? "c" : "") + (alt ? "a" : ""));
            return key == 'Z';
        }
        std::vector<std::string> seen;
    };
    HookApp app(dir.path());
    app.Init();
    // Key 17 sets the control flag for its own hook call and for later keys, as "17c" and "90c"
    // show, until its KeyUp clears it.
    app.WindowProc(1, {msg::KeyDown, 17, 0});
    app.WindowProc(1, {msg::KeyDown, 'Z', 0});
    app.WindowProc(1, {msg::KeyUp, 17, 0});
    app.WindowProc(1, {msg::KeyDown, 'Y', 0});
    EXPECT_EQ(app.seen, (std::vector<std::string>{"17c", "90c", "89"}));
    std::vector<std::uint32_t> keys;
    for (const auto& q : app.mDeferredMessages)
        if (q.mMessage.message == msg::KeyDown)
            keys.push_back(q.mMessage.wparam);
    // Only the keys the hook did not swallow are queued. The KeyUp is left out by the filter on
    // KeyDown.
    EXPECT_EQ(keys, (std::vector<std::uint32_t>{17, 'Y'}));
}

TEST_F(AppTest, AltEnterSwitchesScreenModeAndEnterGoesNoFurther)
{
    auto app = StartApp();
    ASSERT_TRUE(app->mIsWindowed);
    app->Inject(Key(K::KeyDown, platform::vk::Menu));
    app->Inject(Key(K::KeyDown, platform::vk::Return));
    app->DrainInput();
    EXPECT_FALSE(app->mIsWindowed);
    EXPECT_TRUE(app->mWindow->full_screen());
    // Enter (13) is consumed by the mode switch and never reaches the widget manager.
    for (const std::string& line : app->manager->InputLog())
        EXPECT_NE(line, "keydown 13");
    // Key states were cleared by the switch.
    EXPECT_FALSE(app->manager->mKeyDown[18]);

    // A second Alt+Enter switches back to windowed mode.
    app->Inject(Key(K::KeyDown, platform::vk::Menu));
    app->Inject(Key(K::KeyDown, platform::vk::Return));
    app->DrainInput();
    EXPECT_TRUE(app->mIsWindowed);
    EXPECT_FALSE(app->mWindow->full_screen());
}

TEST_F(AppTest, ForcedFullScreenPassesAltEnterOnLikeAnyKey)
{
    // With this 800 by 600 desktop, StartApp comes up with mForceFullscreen set. Alt+Enter then
    // changes nothing, and Enter is delivered like any other key.
    platform::Desktop desktop;
    desktop.width = 800;
    desktop.height = 600;
    desktop.work_area = {0, 0, 800, 600};
    SetDesktop(desktop);
    auto app = StartApp();
    EXPECT_TRUE(app->mForceFullscreen);
    EXPECT_FALSE(app->mIsWindowed);
    EXPECT_TRUE(app->mWindow->full_screen());
    app->Inject(Key(K::KeyDown, platform::vk::Menu));
    app->Inject(Key(K::KeyDown, platform::vk::Return));
    app->DrainInput();
    EXPECT_FALSE(app->mIsWindowed);
    const auto log = app->manager->InputLog();
    EXPECT_NE(std::find(log.begin(), log.end(), "keydown 13"), log.end());
}

TEST_F(AppTest, MaximisingSwitchesToFullScreen)
{
    auto app = StartApp();
    platform::InputEvent e;
    e.kind = K::Maximized;
    // A Maximized event is treated like Alt+Enter from windowed mode.
    app->Inject(e);
    app->DrainInput();
    EXPECT_FALSE(app->mIsWindowed);
}

TEST_F(AppTest, ControlAltDTogglesDebugKeysAndStillDeliversD)
{
    auto app = StartApp();
    app->Inject(Key(K::KeyDown, platform::vk::Control));
    app->Inject(Key(K::KeyDown, platform::vk::Menu));
    app->Inject(Key(K::KeyDown, 'D'));
    app->DrainInput();
    EXPECT_TRUE(app->mDebugKeysEnabled);
    const auto log = app->manager->InputLog();
    // Toggling the debug keys does not swallow the 'D' (68) that completed the chord.
    EXPECT_NE(std::find(log.begin(), log.end(), "keydown 68"), log.end());
}

TEST_F(AppTest, SystemCharactersEnterAndR)
{
    // MakeApp is enough here, since IsSystemCharHandled is called without starting the
    // application.
    auto app = MakeApp();
    EXPECT_TRUE(app->IsSystemCharHandled(13));
    EXPECT_TRUE(app->IsSystemCharHandled('r'));
    EXPECT_TRUE(app->IsSystemCharHandled('R'));
    EXPECT_FALSE(app->IsSystemCharHandled('s'));
}

TEST_F(AppTest, FocusLossAndMinimisingMuteAutomatically)
{
    auto app = StartApp();
    ASSERT_EQ(app->mMuteCount, 0);
    // Set by hand so the test can see focus loss clear the held buttons.
    app->manager->mHeldButtons = 1;
    platform::InputEvent e;
    e.kind = K::FocusLost;
    app->Inject(e);
    app->DrainInput();
    EXPECT_FALSE(app->mHasFocus);
    EXPECT_EQ(app->mMuteCount, 1);
    // The mute caused by losing focus is also counted as automatic.
    EXPECT_EQ(app->mAutoMuteCount, 1);
    EXPECT_EQ(app->manager->mHeldButtons, 0);

    e.kind = K::FocusGained;
    app->Inject(e);
    app->DrainInput();
    EXPECT_TRUE(app->mHasFocus);
    EXPECT_EQ(app->mMuteCount, 0);

    e.kind = K::Minimized;
    app->Inject(e);
    app->DrainInput();
    EXPECT_TRUE(app->mMinimized);
    EXPECT_EQ(app->mMuteCount, 2); // minimising, and losing the effective focus
    e.kind = K::Restored;
    app->Inject(e);
    app->DrainInput();
    // Restoring undoes both mutes added by minimising, bringing the count back to 0.
    EXPECT_EQ(app->mMuteCount, 0);

    // With automatic muting off, losing focus leaves the count unchanged.
    app->mMuteOnLostFocus = false;
    e.kind = K::FocusLost;
    app->Inject(e);
    app->DrainInput();
    EXPECT_EQ(app->mMuteCount, 0);
}

TEST_F(AppTest, TimerTracksTheMouseLeavingTheWindow)
{
    auto app = StartApp();
    app->Inject(Mouse(K::MouseMove, 50, 60));
    app->DrainInput();
    EXPECT_TRUE(app->mMouseIn);
    platform::InputEvent left;
    left.kind = K::MouseLeft;
    app->Inject(left);
    // A Timer message is sent after the MouseLeft event. After the drain, mMouseIn is false and
    // the last log entry is "exit".
    app->WindowProc(1, {msg::Timer, 100, 0});
    app->DrainInput();
    EXPECT_FALSE(app->mMouseIn);
    EXPECT_EQ(app->manager->InputLog().back(), "exit");
}

TEST_F(AppTest, NothingIsQueuedWhileASystemBoxIsUp)
{
    auto app = StartApp();
    // While this flag is set, WindowProc queues no messages at all.
    app->mIsPopupShown = true;
    app->WindowProc(1, {msg::KeyDown, 'K', 0});
    EXPECT_TRUE(app->mDeferredMessages.empty());
}

} // namespace
} // namespace apptest

#include "engine/widget/ButtonWidget.h"

namespace apptest {
namespace {

TEST_F(AppTest, InjectedClickPressesAButtonOfTheWidgetTree)
{
    auto app = StartApp();
    Zesty::ButtonWidget button(77, app.get());
    // The button covers x 100 to 180 and y 100 to 130, so the click at 120,110 lands on it and the
    // one at 10,10 does not.
    button.Resize(100, 100, 80, 30);
    app->manager->AddWidget(&button);
    app->Inject(Mouse(platform::InputEvent::Kind::MouseMove, 120, 110));
    app->Inject(Mouse(platform::InputEvent::Kind::ButtonDown, 120, 110));
    app->Inject(Mouse(platform::InputEvent::Kind::ButtonUp, 120, 110));
    app->Inject(Mouse(platform::InputEvent::Kind::ButtonDown, 10, 10)); // outside: no button
    app->Inject(Mouse(platform::InputEvent::Kind::ButtonUp, 10, 10));
    app->DrainInput();
    EXPECT_EQ(app->pressed, std::vector<int>{77});
    // Removed before the stack-held button is destroyed at the end of the scope.
    app->manager->RemoveWidget(&button);
}

} // namespace
} // namespace apptest

namespace apptest {
namespace {

TEST_F(AppTest, AltF4BecomesACloseRequest)
{
    auto app = StartApp();
    app->Inject(Key(platform::InputEvent::Kind::KeyDown, platform::vk::Menu));
    app->Inject(Key(platform::InputEvent::Kind::KeyDown, platform::vk::F4));
    app->DrainInput();
    // Alt+F4 posts a Close during the first drain, and the second drain handles it.
    app->DrainInput(); // the close the default action posted
    EXPECT_EQ(app->closeRequests, 1);
    EXPECT_FALSE(app->mShutdown); // the application layer decides what a close does
}

} // namespace
} // namespace apptest

namespace apptest {
namespace {

namespace input_screen_saver {

// Screen-saver mode: a message script through the window procedure, what of it went on
// to the input queue (what the filter did not handle) and how many closes it posted.
struct FilterStep {
    int window;
    platform::WindowMessage message;
};

// One parameter case. queued lists the expected kinds in mDeferredMessages, and closesPosted is
// the expected count of Close messages in the window's queue.
struct FilterScript {
    const char* name;
    std::vector<FilterStep> steps;
    std::vector<std::uint32_t> queued;
    int closesPosted;
};

// Lets the test framework print a case by its name.
void PrintTo(const FilterScript& script, std::ostream* os)
{
    *os << script.name;
}

// Builds a step addressed to the main window, the only window the filter watches.
FilterStep Main(std::uint32_t message, std::uint32_t wparam = 0, std::int32_t lparam = 0)
{
    return FilterStep{Zesty::ZestyAppBase::kMainWindow, {message, wparam, lparam}};
}

FilterStep MoveTo(int x, int y)
{
    // Packs the point into lparam as a mouse-move message would carry it.
    return Main(msg::MouseMove, 0, platform::make_point_lparam(x, y));
}

FilterStep Command(std::uint32_t command)
{
    return Main(msg::SysCommand, command);
}

// Reads the window's queue to the end, so it also empties it. The tests call it once to discard
// messages posted before the script runs.
int PostedCloses(platform::Window& window)
{
    int closes = 0;
    platform::WindowMessage message;
    while (window.next_message(message))
        closes += message.message == msg::Close ? 1 : 0;
    return closes;
}

class ScreenSaverFilter : public AppTest, public ::testing::WithParamInterface<FilterScript> {};

TEST_P(ScreenSaverFilter, FollowsTheScript)
{
    const FilterScript& script = GetParam();
    auto app = StartApp();
    app->mIsScreenSaver = true;
    // Puts the cursor at 10,10, so the Create below records that point as the one to move away
    // from.
    app->Inject(Mouse(K::MouseMove, 10, 10)); // where the cursor is when the window is made
    PostedCloses(*app->mWindow);
    // Drops the injected move so only the script's messages are compared.
    app->mDeferredMessages.clear();
    app->WindowProc(Zesty::ZestyAppBase::kMainWindow, {msg::Create, 0, 0});

    for (const FilterStep& step : script.steps)
        app->WindowProc(step.window, step.message);

    std::vector<std::uint32_t> queued;
    for (const Zesty::QueuedMessage& q : app->mDeferredMessages)
        queued.push_back(q.mMessage.message);
    EXPECT_EQ(queued, script.queued);
    EXPECT_EQ(PostedCloses(*app->mWindow), script.closesPosted);
    EXPECT_FALSE(app->mShutdown); // the close takes the window's own way
}

// Key, button and deactivation messages close and still pass on. A move back onto the creation
// point is never counted. Moves one to three pixels away are swallowed, and the fourth posts the
// close and is queued. After a close, later messages pass on without another close. After the
// monitor-power command, the moves post no close and the Close message is queued. The key after it
// is then not queued, yet the script expects one close from it.
INSTANTIATE_TEST_SUITE_P(
    Scripts, ScreenSaverFilter,
    ::testing::Values(
        FilterScript{"FourMovesFromTheCreationPointClose",
                     {MoveTo(10, 10), MoveTo(11, 10), MoveTo(12, 10), MoveTo(13, 10), MoveTo(14, 10)},
                     {msg::MouseMove}, 1},
        FilterScript{"AStillMouseNeverCloses",
                     {MoveTo(10, 10), MoveTo(10, 10), MoveTo(10, 10), MoveTo(10, 10), MoveTo(10, 10)}, {}, 0},
        FilterScript{"AKeyCloses", {Main(msg::KeyDown, 'A')}, {msg::KeyDown}, 1},
        FilterScript{"AButtonCloses", {Main(msg::RButtonDown)}, {msg::RButtonDown}, 1},
        FilterScript{"DeactivationCloses", {Main(msg::ActivateApp, 0)}, {msg::ActivateApp}, 1},
        FilterScript{"ActivationPassesOn", {Main(msg::ActivateApp, 1)}, {msg::ActivateApp}, 0},
        FilterScript{"OtherWindowsAreNotWatched", {FilterStep{Zesty::ZestyAppBase::kHiddenWindow, {msg::KeyDown, 'A', 0}}},
                     {msg::KeyDown}, 0},
        FilterScript{"OnceClosingEverythingPassesOn",
                     {Main(msg::KeyDown, 'A'), Main(msg::KeyDown, 'B'), MoveTo(11, 10)},
                     {msg::KeyDown, msg::KeyDown, msg::MouseMove}, 1},
        FilterScript{"TheScreenSaversSystemCommandsAreSwallowed",
                     {Command(platform::sc::ScreenSave), Command(platform::sc::Close), Command(platform::sc::NextWindow),
                      Command(platform::sc::PrevWindow)},
                     {}, 0},
        FilterScript{"AMonitorWakingUpClosesOnlyOnAKey",
                     {Command(platform::sc::MonitorPower), MoveTo(11, 10), MoveTo(12, 10), MoveTo(13, 10),
                      MoveTo(14, 10), Main(msg::Close), Main(msg::KeyDown, 'A')},
                     {msg::MouseMove, msg::Close}, 1}),
    [](const ::testing::TestParamInfo<FilterScript>& info) { return std::string(info.param.name); });

// The point to move away from is where the cursor was when the window was made, so the
// fourth move closes.
TEST_F(AppTest, TheScreenSaverTakesTheCursorWhereItsWindowWasMade)
{
    // Init here comes without StartApp's injected move, so the point comes from the window's
    // cursor position.
    auto app = MakeApp();
    app->mIsScreenSaver = true;
    app->Init();
    ASSERT_TRUE(app->mWindow);
    // Discards whatever Init posted, so only the moves' closes are counted.
    PostedCloses(*app->mWindow);
    int x = 0, y = 0;
    app->mWindow->cursor_position(x, y);
    for (int i = 1; i <= 3; ++i)
        app->WindowProc(Zesty::ZestyAppBase::kMainWindow, MoveTo(x + i, y).message);
    EXPECT_EQ(PostedCloses(*app->mWindow), 0);
    app->WindowProc(Zesty::ZestyAppBase::kMainWindow, MoveTo(x + 4, y).message);
    EXPECT_EQ(PostedCloses(*app->mWindow), 1);
}

} // namespace input_screen_saver

} // namespace
} // namespace apptest
