// The window procedure, the input queue and activation.
#include <cctype>

#include "engine/ZestyAppBase.h"
#include "engine/DemoPlaybackDialogs.h"
#include "engine/misc/StringUtils.h"
#include "engine/widget/WidgetManager.h"
#include "platform/system/clock.h"
#include "platform/system/message_box.h"
#include "platform/window/cursor.h"
#include "platform/window/window.h"

namespace Zesty {

namespace msg = platform::msg;

namespace {

// The listed messages and the whole mouse range are queued for ProcessQueuedInput; WindowProc
// hands every other message straight to the default action.
bool IsQueuedMessage(std::uint32_t message)
{
    switch (message) {
    case msg::Move:
    case msg::Size:
    case msg::ActivateApp:
    case msg::Close:
    case msg::SysColorChange:
    case msg::DisplayChange:
    case msg::KeyDown:
    case msg::KeyUp:
    case msg::Char:
    case msg::SysKeyDown:
    case msg::SysKeyUp:
    case msg::Timer:
        return true;
    default:
        return message >= msg::MouseFirst && message <= msg::MouseLast;
    }
}

// The click code a button message records (0 for none) and whether it presses.
int DemoClickCode(std::uint32_t message)
{
    // Codes match the button numbers DispatchMouseDown receives: left 1, left double 2, right -1,
    // right double -2, middle 3. Each up shares its button's code.
    switch (message) {
    case msg::LButtonDown:
    case msg::LButtonUp:
        return 1;
    case msg::LButtonDoubleClick:
        return 2;
    case msg::RButtonDown:
    case msg::RButtonUp:
        return -1;
    case msg::RButtonDoubleClick:
        return -2;
    case msg::MButtonDown:
    case msg::MButtonUp:
        return 3;
    default:
        return 0;
    }
}

bool DemoClickIsDown(std::uint32_t message)
{
    // Double clicks count as presses; ups do not.
    return message == msg::LButtonDown || message == msg::LButtonDoubleClick || message == msg::RButtonDown ||
           message == msg::RButtonDoubleClick || message == msg::MButtonDown;
}

bool IsKeyMessage(std::uint32_t message)
{
    return message == msg::KeyDown || message == msg::KeyUp || message == msg::SysKeyDown ||
           message == msg::SysKeyUp;
}

// Masks of the two built cursors, 32 x 32, one bit per pixel: '#' black, '.' white,
// anything else transparent.
const char* const kHandRows[32] = {
    "           ##                   ", "          #..#                  ", "          #..#                  ",
    "          #..#                  ", "          #..#                  ", "          #..###                ",
    "          #..#..###             ", "          #..#..#..##           ", "          #..#..#..#.#          ",
    "      ### #..#..#..#..#         ", "      #..##.........#..#        ", "      #...#............#        ",
    "       #...............#        ", "       #...............#        ", "        #..............#        ",
    "        #.............#         ", "         #............#         ", "         #...........#          ",
    "          #..........#          ", "          #..........#          ", "          ############          ",
    "", "", "", "", "", "", "", "", "", "", ""};

const char* const kDraggingRows[32] = {
    "", "", "", "", "", "", "",
    "              ## ##             ", "             #..#..###          ", "             #..#..#..##        ",
    "          ## #..#..#..#.#       ", "         #..##........#..#      ", "         #...#...........#      ",
    "          #.............#      ", "          #.............#      ", "           #............#      ",
    "           #...........#       ", "            #..........#       ", "            #.........#        ",
    "             #........#        ", "             #........#        ", "             ##########        ",
    "", "", "", "", "", "", "", "", "", ""};

std::unique_ptr<platform::Cursor> BuildCursor(const char* const rows[32], int hotX, int hotY)
{
    // Each row takes 4 bytes, 32 pixels, with the leftmost pixel in the top bit of its byte:
    // column 10 is byte 1, mask 0x20.
    std::uint8_t andMask[32 * 4];
    std::uint8_t xorMask[32 * 4];
    for (int y = 0; y < 32; ++y) {
        const std::string row = rows[y] ? rows[y] : "";
        for (int byte = 0; byte < 4; ++byte) {
            // Every bit starts with AND 1 and XOR 0. A '#' clears the AND bit, and a '.' clears
            // AND and sets XOR.
            std::uint8_t a = 0xFF, x = 0;
            for (int bit = 0; bit < 8; ++bit) {
                const std::size_t col = static_cast<std::size_t>(byte * 8 + bit);
                // A short or missing row reads as spaces, so the empty strings leave whole rows
                // transparent.
                const char c = col < row.size() ? row[col] : ' ';
                const std::uint8_t m = static_cast<std::uint8_t>(0x80 >> bit);
                if (c == '#') {
                    a = static_cast<std::uint8_t>(a & ~m);
                } else if (c == '.') {
                    a = static_cast<std::uint8_t>(a & ~m);
                    x = static_cast<std::uint8_t>(x | m);
                }
            }
            andMask[y * 4 + byte] = a;
            xorMask[y * 4 + byte] = x;
        }
    }
    // If this returns null, ApplyCursor falls back to the system hand for that kind.
    return platform::Cursor::monochrome(32, 32, andMask, xorMask, hotX, hotY);
}

} // namespace

void ZestyAppBase::MakeHandCursors()
{
    // The two numbers are each cursor's hot spot, in pixels from its top-left.
    mHandCursor = BuildCursor(kHandRows, 11, 4);
    mDraggingCursor = BuildCursor(kDraggingRows, 15, 10);
}

// Each message is answered here, handed to the default action, or queued in mDeferredMessages for
// ProcessQueuedInput; some are both queued and given the default action.
void ZestyAppBase::WindowProc(int window, const platform::WindowMessage& message)
{
    if (mIsScreenSaver && ScreenSaverFilter(window, message))
        return;

    // The default action applies only to the main window, and only while it exists.
    auto defaultAction = [&] {
        if (window == kMainWindow && mWindow)
            mWindow->default_action(message);
    };

    switch (message.message) {
    case msg::Destroy:
        DebugPrint("DESTROYED HWND: %d\r\n", window);
        return;
    case msg::Enable:
        // A wparam of 0 means the window was disabled.
        mWindowDisabled = message.wparam == 0;
        return;
    case msg::Paint:
        // While initialised and visible, painting is the app's own present, done only while
        // running, and the default paint is skipped. Before that, or while hidden, the default
        // action paints.
        if (mInitialized && !mIsHidden) {
            if (mRunning)
                Present(false);
            return;
        }
        defaultAction();
        return;
    case msg::QueryOpen:
        // The window is restored only when CanRestoreWindow allows it.
        if (CanRestoreWindow())
            defaultAction();
        return;
    case msg::EndSession:
        // Nobody is left to answer the questions a normal end asks.
        platform::end_message_boxes();
        Shutdown();
        defaultAction();
        return;
    case msg::SetCursor:
        // Each time the system asks, the cursor is applied again, unless the app is hidden.
        if (!mIsHidden)
            ApplyCursor();
        return;
    // Background erasing is swallowed without the default action.
    case msg::EraseBackground:
        return;
    case msg::NcLButtonDown:
        defaultAction();
        // Time spent dragging the window is not caught up.
        mUpdateFTimeAcc = 0.0;
        mLastTimeCheck = Now();
        return;
    case msg::SysChar:
        // The system characters the app handles, character 13 and r in either case, skip the
        // default action.
        if (!IsSystemCharHandled(static_cast<int>(message.wparam)))
            defaultAction();
        return;
    case msg::SysCommand:
        // The screen-saver filter lets a monitor switched off and on again settle first.
        if ((message.wparam & 0xFFF0) == platform::sc::MonitorPower) {
            mMonitorPowerSeen = true;
            mLastMonitorPowerTick = platform::tick_count();
        }
        defaultAction();
        return;
    default:
        break;
    }

    // The notify message, when non-zero and sent to the main window, goes to NotifyMessage and is
    // not queued.
    if (message.message == mNotifyGameMessage && mNotifyGameMessage != 0 && window == kMainWindow) {
        NotifyMessage(message.wparam, static_cast<std::uint32_t>(message.lparam));
        return;
    }

    if (!IsQueuedMessage(message.message)) {
        defaultAction();
        return;
    }

    // Activity is stored at once, before queueing, except during a demo.
    if (message.message == msg::ActivateApp && !mPlayingDemo && window == kMainWindow)
        mActive = message.wparam != 0;

    // While a popup is shown, nothing is queued and the default action runs.
    if (mIsPopupShown) {
        defaultAction();
        return;
    }

    // 1. Control and Alt state; the key hook may swallow a key.
    if (IsKeyMessage(message.message)) {
        const bool down = message.message == msg::KeyDown || message.message == msg::SysKeyDown;
        // Key codes 17 and 18 are tracked as Control and Alt from downs and ups alike. A key down
        // the hook accepts is neither queued nor given the default action.
        if (message.wparam == 17)
            mCtrlDown = down;
        else if (message.wparam == 18)
            mAltDown = down;
        if (down && KeyDownHook(static_cast<int>(message.wparam), mCtrlDown, mAltDown))
            return;
    }

    // 2. A playback takes no live input: typed characters are its controls, key downs
    // go to the debug keys (switched on or not), and only a close is queued. An open playback dialog takes it
    // all instead.
    if (mPlayingDemo) {
        if (DemoDialogOpen() && message.message != msg::Close)
            mDemoDialog->HandleInput(message);
        else if (message.message == msg::Char)
            HandleDemoPlaybackChar(static_cast<int>(message.wparam));
        else if (message.message == msg::KeyDown)
            HandleDebugKey(static_cast<int>(message.wparam));
        // Every message but a close ends here with the default action, so nothing else is queued
        // during playback.
        if (message.message != msg::Close) {
            defaultAction();
            return;
        }
    }

    // 3. Queueing: nothing after a close; timer messages merge; one colour or display
    // change at a time.
    bool queue = true;
    // Example: a queue ending in a Timer drops a new Timer, but a Timer after a KeyDown is queued.
    // Once a Close is last, everything after it is dropped, a second Close included.
    if (!mDeferredMessages.empty() && mDeferredMessages.back().mMessage.message == msg::Close)
        queue = false;
    else if (message.message == msg::Timer && !mDeferredMessages.empty() &&
             mDeferredMessages.back().mMessage.message == msg::Timer)
        queue = false;
    else if (message.message == msg::SysColorChange || message.message == msg::DisplayChange) {
        // A colour or display change is dropped while any such change is still anywhere in the
        // queue.
        for (const QueuedMessage& queued : mDeferredMessages)
            if (queued.mMessage.message == msg::SysColorChange || queued.mMessage.message == msg::DisplayChange)
                queue = false;
    }
    if (queue)
        mDeferredMessages.push_back(QueuedMessage{window, message});

    // 4.
    switch (message.message) {
    case msg::Size:
        // The physical minimised state is taken at once; mMinimized waits for the queued copy.
        mPhysMinimized = message.wparam == platform::size_minimized;
        defaultAction();
        return;
    case msg::SysKeyDown:
        // Of system key downs, only F4 gets the default action; the others, and every system key
        // up, are kept from it.
        if (message.wparam == platform::vk::F4)
            defaultAction();
        return;
    case msg::SysKeyUp:
        return;
    case msg::Close:
        // Close goes to CloseRequested and never to the default action, so the window is not
        // destroyed here.
        CloseRequested();
        return;
    default:
        defaultAction();
        return;
    }
}

// Handles queued messages in arrival order, each recorded for a demo first; with oneOnly it stops
// after one. During playback only a Close has an effect. Returns whether messages remain.
bool ZestyAppBase::ProcessQueuedInput(bool oneOnly)
{
    while (!mDeferredMessages.empty()) {
        // The message is copied and popped before it is handled, so handlers that queue more or
        // rebuild the window cannot disturb it.
        const QueuedMessage queued = mDeferredMessages.front();
        mDeferredMessages.pop_front();
        const platform::WindowMessage& message = queued.mMessage;
        const bool isMain = queued.mWindow == kMainWindow;
        RecordDemoInput(queued);

        if (!mPlayingDemo) {
            switch (message.message) {
            case msg::Move:
                // The position is kept as the preferred place for the next window only while the
                // window is neither minimised nor maximised.
                if (isMain && mIsPhysWindowed && mWindow && !mWindow->is_minimized() && !mWindow->is_maximized()) {
                    int x = 0, y = 0;
                    mWindow->position(x, y);
                    mPreferredX = x;
                    mPreferredY = y;
                }
                break;
            case msg::Size: {
                const bool minimised = message.wparam == platform::size_minimized;
                // Sound follows the minimised state when mMuteOnLostFocus is set, and restoring
                // repaints everything.
                if (isMain && !mShutdown && minimised != mMinimized) {
                    mMinimized = minimised;
                    if (minimised) {
                        if (mMuteOnLostFocus)
                            Mute(true);
                    } else {
                        if (mMuteOnLostFocus)
                            Unmute(true);
                        mWidgetManager->MarkAllDirty();
                    }
                }
                // Called for every size message; it acts only when focus changes. Maximising
                // becomes a switch to full screen.
                ActivationChanged();
                if (message.wparam == platform::size_maximized)
                    SetWindowed(false);
                break;
            }
            case msg::SysColorChange:
            case msg::DisplayChange:
                mWidgetManager->SysColorChanged();
                mWidgetManager->MarkAllDirty();
                break;
            case msg::ActivateApp:
                if (isMain && !mIsHidden && !mShutdown)
                    ApplyActivation();
                break;
            case msg::KeyDown:
            case msg::SysKeyDown: {
                mLastUserInputTick = mLastTimerTime;
                const int key = static_cast<int>(message.wparam);
                // Key 13 as a system key toggles between window and full screen unless either mode
                // is forced. Key states are cleared so nothing stays marked down across the
                // switch, and the key is not dispatched.
                if (key == 13 && message.message == msg::SysKeyDown) {
                    if (!mForceFullscreen && !mForceWindowed) {
                        SetWindowed(!mIsWindowed);
                        ClearKeyStates();
                        break;
                    }
                }
                // D while the widget manager holds 17 and 18 down toggles the debug keys. A key
                // the debug handler takes is not dispatched.
                if (key == 'D' && mWidgetManager->mKeyDown[17] && mWidgetManager->mKeyDown[18])
                    mDebugKeysEnabled = !mDebugKeysEnabled;
                if (!mDebugKeysEnabled || !HandleDebugKey(key))
                    mWidgetManager->DispatchKeyDown(key);
                break;
            }
            case msg::KeyUp:
            case msg::SysKeyUp:
                mLastUserInputTick = mLastTimerTime;
                mWidgetManager->DispatchKeyUp(static_cast<int>(message.wparam));
                break;
            case msg::Char:
                mLastUserInputTick = mLastTimerTime;
                mWidgetManager->DispatchChar(static_cast<int>(message.wparam));
                break;
            case msg::Timer: {
                if (mIsHidden || !mRunning)
                    break;
                const std::uint32_t t = platform::tick_count();
                // A gap of more than 500 ms between timers starts a new activity period.
                if (t - mLastTimerTime > 500)
                    mActivityStartTime = t;
                mLastTimerTime = t;
                // With a link opened at 0 and activity since 0, at 9000 ms an inactive app reports
                // it opened, while an active app reports failure only after 12000 ms. Nothing is
                // decided before 5000 ms of unbroken activity.
                if (mIsOpeningURL && t - mActivityStartTime > 5000) {
                    if (t - mOpeningURLTime > 8000 && !mActive)
                        OnLinkOpened(mOpeningURL);
                    else if (t - mOpeningURLTime > 12000 && mActive)
                        OnLinkOpenFailed(mOpeningURL);
                }
                if (!mWindow || !mDisplay)
                    break;
                // Entering and leaving are found by polling here. Inside means the window reports
                // the mouse within it and the position lies within the display's size. Leaving
                // dispatches an exit at the mapped point before mMouseIn is cleared.
                int cx = 0, cy = 0;
                mWindow->cursor_position(cx, cy);
                const bool inside = mWindow->mouse_inside() && cx >= 0 && cy >= 0 &&
                                    cx < mDisplay->GetWidth() && cy < mDisplay->GetHeight();
                if (inside != mMouseIn) {
                    BeginDemoRecord(inside ? DEMO_MOUSE_ENTER : DEMO_MOUSE_EXIT);
                    if (inside) {
                        mMouseIn = true;
                        ApplyCursor();
                    } else {
                        mWidgetManager->MapWindowPoint(cx, cy);
                        mWidgetManager->DispatchMouseExit(cx, cy);
                        mMouseIn = false;
                        ApplyCursor();
                    }
                }
                break;
            }
            case msg::MouseWheel:
                // The wheel delta is divided into notches before narrowing, so two notches
                // downward give -2.
                mWidgetManager->DispatchWheel(static_cast<std::int8_t>(platform::wheel_delta_of(message.wparam) /
                                                                       platform::wheel_delta));
                break;
            default:
                if (message.message >= msg::MouseFirst && message.message <= msg::MouseLast && !mIsHidden) {
                    int x = platform::lparam_x(message.lparam);
                    int y = platform::lparam_y(message.lparam);
                    // Window points become game-area points before anything else sees them.
                    mWidgetManager->MapWindowPoint(x, y);
                    // Points are kept and recorded in the game area, within what a
                    // record holds.
                    x = ClampDemoCoordinate(x);
                    y = ClampDemoCoordinate(y);
                    // Every mouse message is recorded and dispatched as a move or drag first;
                    // button handling follows.
                    RecordDemoMouse(x, y, DemoClickCode(message.message), DemoClickIsDown(message.message));
                    mLastUserInputTick = mLastTimerTime;
                    mWidgetManager->DispatchMouseMoveOrDrag(x, y);
                    // A mouse message while mMouseIn is false counts as entering.
                    if (!mMouseIn) {
                        BeginDemoRecord(DEMO_MOUSE_ENTER);
                        mMouseIn = true;
                        ApplyCursor();
                    }
                    auto capture = [this](bool on) {
                        if (mWindow)
                            mWindow->capture_mouse(on);
                    };
                    // held is read before DispatchMouseUp, so it still includes the button being
                    // released. Every press captures the mouse, and an up releases capture only
                    // when no other held bit is set: left tests against 1, right against 2, middle
                    // against 4. With left and right held (3), a left up keeps capture.
                    const int held = mWidgetManager->mHeldButtons;
                    switch (message.message) {
                    case msg::LButtonDown:
                        capture(true);
                        mWidgetManager->DispatchMouseDown(x, y, 1);
                        break;
                    case msg::LButtonDoubleClick:
                        capture(true);
                        mWidgetManager->DispatchMouseDown(x, y, 2);
                        break;
                    case msg::RButtonDown:
                        capture(true);
                        mWidgetManager->DispatchMouseDown(x, y, -1);
                        break;
                    case msg::RButtonDoubleClick:
                        capture(true);
                        mWidgetManager->DispatchMouseDown(x, y, -2);
                        break;
                    case msg::MButtonDown:
                        capture(true);
                        mWidgetManager->DispatchMouseDown(x, y, 3);
                        break;
                    case msg::LButtonUp:
                        if (held < 2)
                            capture(false);
                        mWidgetManager->DispatchMouseUp(x, y, 1);
                        break;
                    case msg::RButtonUp:
                        if ((held & ~2) == 0)
                            capture(false);
                        mWidgetManager->DispatchMouseUp(x, y, -1);
                        break;
                    case msg::MButtonUp:
                        if ((held & ~4) == 0)
                            capture(false);
                        mWidgetManager->DispatchMouseUp(x, y, 3);
                        break;
                    default:
                        break;
                    }
                }
                break;
            }
        }

        // A Close during playback ends the program as a manual shutdown.
        if (mPlayingDemo && message.message == msg::Close) {
            mManualShutdown = true;
            Shutdown();
        }

        if (oneOnly)
            break;
    }
    return !mDeferredMessages.empty();
}

// Runs for a queued activation. It recomputes focus, repaints everything when activated full
// screen, and treats leaving the app while a link is opening as the link having opened.
void ZestyAppBase::ApplyActivation()
{
    ActivationChanged();
    if (mActive && !mIsWindowed)
        mWidgetManager->MarkAllDirty();
    if (mIsOpeningURL && !mActive)
        OnLinkOpened(mOpeningURL);
}

void ZestyAppBase::ActivationChanged()
{
    // Focus needs activity and not being minimised. The method acts only when that changes, so
    // repeated calls do nothing.
    const bool focus = mActive && !mMinimized;
    if (focus == mHasFocus)
        return;
    mHasFocus = focus;
    if (focus) {
        if (mMuteOnLostFocus)
            Unmute(true);
        mWidgetManager->ApplicationFocusGained();
        AppGotFocus();
    } else {
        if (mMuteOnLostFocus)
            Mute(true);
        mWidgetManager->ApplicationFocusLost();
        AppLostFocus();
        // Losing focus also releases mouse capture and any held buttons.
        if (mWindow)
            mWindow->capture_mouse(false);
        mWidgetManager->ReleaseHeldButtons();
    }
}

void ZestyAppBase::ClearKeyStates()
{
    // Every key in the widget manager's table and both tracked modifiers are cleared.
    for (bool& down : mWidgetManager->mKeyDown)
        down = false;
    mCtrlDown = false;
    mAltDown = false;
}

void ZestyAppBase::HideApplication()
{
    // Music is silenced, and with mIsHidden set, ApplyCursor falls back to the arrow.
    SetMusicVolume(0.0);
    if (mWindow)
        mWindow->hide();
    mIsHidden = true;
    ApplyCursor();
}

bool ZestyAppBase::IsSystemCharHandled(int character)
{
    // The character goes through unsigned char before tolower, so negative char values stay valid
    // input.
    const int lower = std::tolower(static_cast<unsigned char>(character));
    return character == 13 || lower == 'r';
}

// Returns true when the message is swallowed. Deactivation, Close and mouse movement beyond three
// moves are soft closers; key downs and button downs close at once.
bool ZestyAppBase::ScreenSaverFilter(int window, const platform::WindowMessage& message)
{
    // 1. Once closing, every message takes its normal way.
    if (mScreenSaverClosing)
        return false;

    // 2. to 6.: what ends the screen saver takes the close path; the rest is answered here
    // or passed on.
    bool soft = false; // a closer that a monitor waking up may send by itself
    switch (message.message) {
    case msg::Create:
        // The first Create records the cursor position that mouse moves are measured against.
        if (!mScreenSaverCreated) {
            mScreenSaverCreated = true;
            if (mWindow)
                mWindow->cursor_position(mScreenSaverX, mScreenSaverY);
        }
        return false;
    case msg::Activate:
    case msg::ActivateApp:
    case msg::NcActivate:
        // Gaining activation passes through; only losing it is a closer.
        if (message.wparam != 0)
            return false;
        soft = true;
        break;
    case msg::Close:
        soft = true;
        break;
    case msg::KeyDown:
    case msg::SysKeyDown:
    case msg::LButtonDown:
    case msg::RButtonDown:
    case msg::MButtonDown:
        break;
    case msg::SysCommand: {
        // The low four bits are masked off. The screen-save, close and window-switch commands are
        // swallowed, and any other passes.
        const std::uint32_t command = message.wparam & 0xFFF0;
        return command == platform::sc::ScreenSave || command == platform::sc::Close ||
               command == platform::sc::NextWindow || command == platform::sc::PrevWindow;
    }
    case msg::MouseMove: {
        const int x = platform::lparam_x(message.lparam), y = platform::lparam_y(message.lparam);
        // Only a change of position counts. The first three moves are swallowed; from the fourth
        // counted move on, any mouse move closes, even one that changes nothing.
        if (x != mScreenSaverX || y != mScreenSaverY) {
            mScreenSaverX = x;
            mScreenSaverY = y;
            ++mScreenSaverMoves;
        }
        if (mScreenSaverMoves <= 3)
            return true;
        soft = true;
        break;
    }
    default:
        return false;
    }

    // 7. The close path. Nothing here asks for a password: this system has no check.
    if (window != kMainWindow)
        return false;
    // A soft closer within 1000 ms of a monitor power command is ignored, so a monitor waking up
    // does not end the screen saver.
    if (soft && mMonitorPowerSeen && platform::tick_count() - mLastMonitorPowerTick < 1000)
        return false;
    // The Close is posted rather than handled here. With mScreenSaverClosing set, it and every
    // later message pass the filter to the normal close path; the triggering message also goes on.
    mScreenSaverClosing = true;
    if (mWindow)
        mWindow->post_message(platform::WindowMessage{msg::Close, 0, 0});
    return false;
}

} // namespace Zesty
