// The main window and the display: creation for a mode, loss and recovery, mode
// switches, cursors and the cursor thread.
#include <chrono>
#include <cmath>

#include "engine/ZestyAppBase.h"
#include "engine/CrashCatcher.h"
#include "engine/widget/WidgetManager.h"
#include "platform/crash/crash_handler.h"
#include "platform/system/clock.h"
#include "platform/window/cursor.h"
#include "platform/window/window.h"

namespace Zesty {

namespace {

// A display that cannot be initialised ends the program with a message naming why.
void FailDisplayInit(ZestyAppBase& app, int result)
{
    // The message joins the looked-up text, the result's name from AppDisplay::ResultName and the
    // display's own last error text, then Terminate(1) is called.
    app.ShowErrorPopup(app.LookupString("FAILED_INIT_DIRECTDRAW", "Failed to initialize DirectDraw: ") +
                       AppDisplay::ResultName(result) + " " + app.mDisplay->GetLastError());
    app.Terminate(1);
}

} // namespace

// The software display.

SoftwareAppDisplay::SoftwareAppDisplay(ZestyAppBase* app) : mApp(app) {}

// The screen image is released under the display lock, the same lock that Redraw and
// CreateScreenImage hold while they use it.
SoftwareAppDisplay::~SoftwareAppDisplay()
{
    platform::LockGuard guard(mApp->GetDisplayLock());
    mScreenImage.reset();
}

// The window argument is not used by this display. Both flags are cleared first, so an early
// return leaves the display uninitialised and Redraw refuses to present. The desktop query runs
// before mForcedResult is checked, so a failed query wins over a forced result.
int SoftwareAppDisplay::Init(platform::Window*, bool windowed)
{
    platform::LockGuard guard(mApp->GetDisplayLock());
    mInitialised = false;
    mLost = false;
    platform::Desktop desktop;
    if (!platform::query_desktop(desktop, &mLastError))
        return RESULT_DD_CREATE_FAIL;
    if (mForcedResult != RESULT_OK)
        return mForcedResult;
    // Windowed mode must match the desktop depth, while full screen uses mFullScreenBits. Only 16
    // and 32 bits are accepted. Any other depth returns RESULT_INVALID_COLORDEPTH, which
    // CreateAppWindow answers by trying full screen.
    const int bits = windowed ? desktop.bits_per_pixel : mApp->mFullScreenBits;
    if (bits == 16)
        mFormat.SetPixelFormat(16, 0xF800, 0x07E0, 0x001F);
    else if (bits == 32)
        mFormat.SetPixelFormat(32, 0x00FF0000, 0x0000FF00, 0x000000FF);
    else
        return RESULT_INVALID_COLORDEPTH;
    mRefreshRate = desktop.refresh_rate;
    // A rate outside 60 to 100 marks vsync as broken and is clamped: a reported 144 becomes 100,
    // and a reported 0 or 50 becomes 60.
    if (mRefreshRate < 60 || mRefreshRate > 100) {
        mApp->mVSyncBroken = true;
        mRefreshRate = mRefreshRate < 60 ? 60 : 100;
    }
    // The display takes the app's size unchanged, so InitDisplay's centring puts mScreenBounds at
    // 0,0.
    mWidth = mApp->mWidth;
    mHeight = mApp->mHeight;
    CreateScreenImage(false);
    mInitialised = true;
    return RESULT_OK;
}

// The video-memory flag is ignored here: the image is always a MemoryImage of the display's size.
// The old image is freed before the new one is made, under the lock, so two screens are never held
// at once.
void SoftwareAppDisplay::CreateScreenImage(bool)
{
    platform::LockGuard guard(mApp->GetDisplayLock());
    mScreenImage.reset();
    auto image = std::make_unique<MemoryImage>(mApp);
    image->Create(mWidth, mHeight);
    mScreenImage = std::move(image);
}

// The rectangle is ignored, so every present copies the whole screen. It fails while
// uninitialised, lost or without pixels, and a false result makes Present mark the display lost
// and try recovery.
bool SoftwareAppDisplay::Redraw(const Rect*)
{
    platform::LockGuard guard(mApp->GetDisplayLock());
    if (!mInitialised || mLost || !mScreenImage)
        return false;
    const std::uint32_t* pixels = mScreenImage->GetPixels();
    if (!pixels)
        return false;
    // The size is widened to size_t before multiplying, so width times height cannot overflow int;
    // 800 × 600 copies 480000 pixels.
    mLastFrame.assign(pixels, pixels + static_cast<std::size_t>(mWidth) * static_cast<std::size_t>(mHeight));
    ++mPresentCount;
    return true;
}

// Returns true only when the image changes, which is what ApplyCursor tests before waking the
// cursor thread. Setting the same image again, nullptr included, returns false. Only the pointer
// is stored.
bool SoftwareAppDisplay::SetCursorImage(MemoryImage* image)
{
    platform::LockGuard guard(mApp->GetDisplayLock());
    if (image == mCursorImage)
        return false;
    mCursorImage = image;
    return true;
}

MemoryImage* SoftwareAppDisplay::GetCursorImage() const
{
    platform::LockGuard guard(mApp->GetDisplayLock());
    return mCursorImage;
}

void SoftwareAppDisplay::MoveSoftwareCursor(int x, int y)
{
    platform::LockGuard guard(mApp->GetDisplayLock());
    mCursorX = x;
    mCursorY = y;
}

// This display keeps no separate pending position: it is applied at once, so the cursor thread's
// two branches behave alike here.
void SoftwareAppDisplay::SetPendingCursorPosition(int x, int y) { MoveSoftwareCursor(x, y); }

void SoftwareAppDisplay::GetCursorPosition(int& x, int& y) const
{
    platform::LockGuard guard(mApp->GetDisplayLock());
    x = mCursorX;
    y = mCursorY;
}

// The caller receives the new image; nothing here registers or frees it.
AppImage* SoftwareAppDisplay::MakeImage() { return new MemoryImage(mApp); }

// The application object's side.

void ZestyAppBase::AttachScreenImage()
{
    // The widget manager draws straight into the display's screen image. Everything is marked
    // dirty because a new or recreated image holds no earlier frame.
    mWidgetManager->mScreenImage = mDisplay ? mDisplay->GetScreenImage() : nullptr;
    mWidgetManager->MarkAllDirty();
}

// Destroys any current window and builds one for the present mode, then initialises the display. A
// failed display either switches mode (which re-enters this method through ChangeScreenMode),
// falls back to 2D, or ends the program, and this call then returns.
void ZestyAppBase::CreateAppWindow()
{
    // 1.
    platform::crash::set_application_window(nullptr);
    {
        // The crash handler forgets the old window before it is destroyed. The reset happens under
        // the display lock because the cursor thread reads mWindow under that lock.
        platform::LockGuard guard(GetDisplayLock());
        mWindow.reset();
    }
    // The widget manager's screen image belongs to the old setup; it stays null until
    // AttachScreenImage at the end.
    mWidgetManager->mScreenImage = nullptr;

    platform::WindowOptions options;
    options.title = mTitle;
    options.width = mWidth;
    options.height = mHeight;
    platform::Desktop desktop;
    std::string error;
    // A failed query leaves the window uncreated, with its error text in error, which the failure
    // popup then shows.
    const bool haveDesktop = platform::query_desktop(desktop, &error);
    if (mPlayingDemo || mIsWindowed) {
        // 2. A window placed inside the work area: centred and a little above the middle,
        // or at the preferred position kept 4 pixels inside the edges.
        const platform::ScreenRect& work = desktop.work_area;
        // With a work area of 1920 × 1040 at 0,0 and an 800 × 600 game, centring gives x = 560 and
        // y = 0.382 × 440 = 168. A preferred x of 1500 would overrun the right margin (1500 + 800
        // > 1916) and is pulled back to 1116.
        int x = 64, y = 64;
        // Only mPreferredX is compared with -1; mPreferredY is taken along with it.
        if (mPreferredX != -1) {
            x = mPreferredX;
            y = mPreferredY;
            if (x < work.x + 4)
                x = work.x + 4;
            if (y < work.y + 4)
                y = work.y + 4;
            if (x + mWidth > work.x + work.width - 4)
                x = work.x + work.width - 4 - mWidth;
            if (y + mHeight > work.y + work.height - 4)
                y = work.y + work.height - 4 - mHeight;
        } else {
            x = work.x + (work.width - mWidth) / 2;
            y = work.y + static_cast<int>(0.382 * (work.height - mHeight));
        }
        options.x = x;
        options.y = y;
        // mIsPhysWindowed records the mode actually used. It can differ from mIsWindowed, because
        // a playing demo always gets a window.
        mIsPhysWindowed = true;
    } else {
        // 3.
        options.full_screen = true;
        // Full screen always starts at 0,0 with the game's size.
        options.x = 0;
        options.y = 0;
        mIsPhysWindowed = false;
    }
    std::unique_ptr<platform::Window> window;
    if (haveDesktop)
        window = platform::Window::create(options, &error);
    // Without a window the program ends after the popup, and the return keeps the rest of the
    // method from using mWindow.
    if (!window) {
        ShowErrorPopup(LookupString("FAILED_CREATE_WINDOW", "Failed to create the main window: ") + error);
        Terminate(1);
        return;
    }
    {
        // The new window is installed under the display lock for the same reason the old one was
        // removed under it.
        platform::LockGuard guard(GetDisplayLock());
        mWindow = std::move(window);
    }
    // A crash report takes this window off the screen.
    platform::crash::set_application_window(mWindow->native());
    // The window's creation, which the screen-saver filter needs to see.
    if (mIsScreenSaver)
        WindowProc(kMainWindow, platform::WindowMessage{platform::msg::Create, 0, 0});

    // 5. The display, made once, with the stored 3D choice.
    if (!mDisplay) {
        // The display is made only when none exists, so it survives later window rebuilds and the
        // stored 3D choice is read once.
        mDisplay = mMakeDisplay(this);
        bool is3D = false;
        // When a stored Is3D value exists, a pending automatic enable is consumed into a 3D test,
        // a stored true also asks for a test, and the display takes the stored choice. mStoredIs3D
        // mirrors it as 1 or 0.
        if (ReadRegistryBool("Is3D", is3D)) {
            if (mAutoEnable3D) {
                mAutoEnable3D = false;
                mTest3D = true;
            }
            if (is3D)
                mTest3D = true;
            mDisplay->SetIs3D(is3D);
            mStoredIs3D = is3D ? 1 : 0;
        }
    }

    // 6. to 10.
    const int result = InitDisplay();
    // A new 3D test result replaces the stored choice, so the registry value is erased and
    // mStoredIs3D becomes -1.
    if (mDisplay->Is3DTestResultNew()) {
        EraseRegistryValue("Is3D");
        mStoredIs3D = -1;
    }
    // A window refused for its colour depth is retried full screen. When windowed mode is forced,
    // the program ends with a request to change the desktop depth instead.
    if (mIsPhysWindowed && result == AppDisplay::RESULT_INVALID_COLORDEPTH) {
        if (mForceWindowed) {
            ShowErrorPopup(LookupString("PLEASE_SET_COLOR_DEPTH", "Please set your desktop color depth to 16 bit."));
            Terminate(1);
            return;
        }
        mForceFullscreen = true;
        SetWindowed(false);
        return;
    }
    // A full screen that cannot take exclusive mode or change the display mode falls back to a
    // window, and windowed mode is forced from then on.
    if (!mIsPhysWindowed &&
        (result == AppDisplay::RESULT_EXCLUSIVE_FAIL || result == AppDisplay::RESULT_DISPCHANGE_FAIL)) {
        mForceWindowed = true;
        SetWindowed(true);
    } else if (result != AppDisplay::RESULT_OK) {
        // A 3D failure, or any failure while the display is 3D, goes to SetDisplay3D(false, true),
        // which re-initialises in 2D when the display is still 3D. Every other failure ends the
        // program.
        if (result == AppDisplay::RESULT_3D_FAIL || mDisplay->Is3D()) {
            SetDisplay3D(false, true);
            return;
        }
        FailDisplayInit(*this, result);
        return;
    }

    // 11.
    const bool wasActive = mActive;
    // Activity is read from the new window. A stored minimised state is cleared and sound
    // restored. ActivationChanged is called again if activity changed; it acts only when focus
    // really changes, so two calls cost nothing.
    mActive = mWindow->is_active();
    mPhysMinimized = false;
    if (mMinimized) {
        mMinimized = false;
        if (mMuteOnLostFocus)
            Unmute(true);
        ActivationChanged();
    }
    if (wasActive != mActive)
        ActivationChanged();
    // Images lost their native data in InitDisplay and are rebuilt for the new display before the
    // widget manager is attached.
    RestoreAllImages();
    AttachScreenImage();
    // A frame time of zero or less falls back to a 10 ms timer.
    mWindow->set_timer(kTimerId, static_cast<std::uint32_t>(mFrameTime > 0 ? mFrameTime : 10));
}

// Native image data is freed before Init, so no image keeps data of the old display. On failure
// the result is returned after the crash window and the demo refresh-rate record are updated. Only
// on success are the bounds and point mapping set and AfterDisplayInit called.
int ZestyAppBase::InitDisplay()
{
    BeforeDisplayInit();
    FreeAllImagesNativeData();
    const int result = mDisplay->Init(mWindow.get(), mIsPhysWindowed);
    // Making the display may have replaced the window system's window behind the same window.
    platform::crash::set_application_window(mWindow ? mWindow->native() : nullptr);
    // The refresh rate is recorded even when Init failed.
    WriteDemoModeRecord(mDisplay->GetRefreshRate());
    if (result != AppDisplay::RESULT_OK)
        return result;
    // The display is centred in the game size: an 800 × 600 game on a 640 × 480 display gives
    // bounds at 80,60, and equal sizes give 0,0.
    mScreenBounds = Rect((mWidth - mDisplay->GetWidth()) / 2, (mHeight - mDisplay->GetHeight()) / 2,
                         mDisplay->GetWidth(), mDisplay->GetHeight());
    // Links the game-area rectangle to the display's presentation rectangle, the mapping
    // MapWindowPoint uses for window points.
    mWidgetManager->SetPointMapping(mScreenBounds, mDisplay->GetPresentationRect());
    AfterDisplayInit();
    return AppDisplay::RESULT_OK;
}

// Skipped while drawing, shutting down, paused as a screen saver, or without a display. The
// pending area is taken and cleared whether or not the present succeeds, and an empty area is
// passed as nullptr.
bool ZestyAppBase::Present(bool)
{
    if (mIsDrawing || mShutdown || mScreenSaverPaused || !mDisplay)
        return false;
    const Rect area = mPresentArea;
    mPresentArea = Rect();
    const bool shown = mDisplay->Redraw(area.mWidth > 0 && area.mHeight > 0 ? &area : nullptr);
    if (shown) {
        // A successful present ends the lost state and resets the retry clock, so the next loss
        // may retry at once.
        if (mDisplayLost) {
            mDisplayLost = false;
            mLastRecoverAttempt = 0;
        }
        return true;
    }
    // Each failed present marks the display lost. Recovery is tried on every failure while active,
    // at most once per second while windowed and inactive, and never while minimised. With a last
    // attempt at 5000 ms, a failure at 5800 waits and one at 6001 retries.
    mDisplay->ClearRenderTargetFailed();
    mDisplayLost = true;
    const std::uint32_t now = Now();
    const bool minimised = mMinimized || (mWindow && mWindow->is_minimized());
    if ((mActive || (mIsPhysWindowed && now - mLastRecoverAttempt > 1000)) && !minimised)
        RecoverDisplay();
    return false;
}

// The attempt is stamped first, so Present's one-second throttle counts from the start of this
// attempt even when it fails.
void ZestyAppBase::RecoverDisplay()
{
    mLastRecoverAttempt = Now();
    // The widget manager stops drawing into the old screen until AttachScreenImage.
    mWidgetManager->mScreenImage = nullptr;
    platform::Desktop desktop;
    platform::query_desktop(desktop);
    // A window as large as the desktop in either dimension is not rebuilt as a window. It goes
    // full screen, unless windowed mode is forced, in which case the program shuts down after a
    // popup.
    if (mIsPhysWindowed && (mWidth >= desktop.width || mHeight >= desktop.height)) {
        if (!mForceWindowed) {
            mForceFullscreen = true;
            SetWindowed(false);
        } else {
            ShowErrorPopup(LookupString("PLEASE_SET_COLOR_DEPTH", "Please set your desktop color depth to 16 bit."));
            Shutdown();
        }
        return;
    }
    const int result = InitDisplay();
    // An invalid depth switches to full screen only while active; while inactive this attempt just
    // ends.
    if (mIsPhysWindowed && result == AppDisplay::RESULT_INVALID_COLORDEPTH) {
        if (mActive) {
            SetWindowed(false);
            mForceFullscreen = true;
        }
        return;
    }
    if (result == AppDisplay::RESULT_3D_FAIL) {
        SetDisplay3D(false, true);
        return;
    }
    // Any other failure leaves the display lost, and Present tries again later.
    if (result != AppDisplay::RESULT_OK)
        return;
    RestoreAllImages();
    AttachScreenImage();
}

// A forced full screen overrides the request. With the mode unchanged and no force, only the 3D
// setting is applied, with re-initialisation. Otherwise 3D is set without re-initialising, because
// CreateAppWindow initialises the display anyway.
void ZestyAppBase::ChangeScreenMode(bool windowed, bool is3D, bool force)
{
    if (mForceFullscreen)
        windowed = false;
    if (windowed == mIsWindowed && !force) {
        SetDisplay3D(is3D, true);
        return;
    }
    SetDisplay3D(is3D, false);
    mIsWindowed = windowed;
    // A crash report tells the mode the program crashed in.
    if (gZestyApp == this)
        CrashCatcher::UpdateRunInfo(this);
    CreateAppWindow();
    // CreateAppWindow may have ended the program or left no window, and the calls below need one.
    if (mShutdown || !mWindow)
        return;
    // While a link is being opened the new window stays hidden; otherwise it is shown, restored
    // and raised.
    if (mIsOpeningURL) {
        mWindow->show(false);
    } else {
        mWindow->show(true);
        mWindow->restore_and_raise();
    }
    // The sound manager is handed the new window and mode.
    if (mSoundManager)
        mSoundManager->SetCooperativeWindow(mWindow.get(), mIsWindowed);
}

void ZestyAppBase::SetWindowed(bool windowed) { ChangeScreenMode(windowed, IsDisplay3D(), false); }

// Forcing rebuilds the window even when the mode is unchanged.
void ZestyAppBase::ReapplyScreenMode() { ChangeScreenMode(mIsWindowed, IsDisplay3D(), true); }

// Does nothing without a display or when the display is already in the asked mode; otherwise it
// records that the 3D setting changed. With reinitialise false, the caller must initialise the
// display. A failed switch to 3D recurses once with false, which either succeeds in 2D or ends the
// program.
void ZestyAppBase::SetDisplay3D(bool on, bool reinitialise)
{
    if (!mDisplay || mDisplay->Is3D() == on)
        return;
    mUserChanged3DSetting = true;
    mDisplay->SetIs3D(on);
    if (!reinitialise)
        return;
    const int result = InitDisplay();
    if (result != AppDisplay::RESULT_OK) {
        if (on) {
            SetDisplay3D(false, true);
            return;
        }
        FailDisplayInit(*this, result);
        return;
    }
    RestoreAllImages();
    AttachScreenImage();
}

bool ZestyAppBase::IsDisplay3D() const { return mDisplay && mDisplay->Is3D(); }

bool ZestyAppBase::Is3DRecommended() const { return mDisplay && mDisplay->Is3DRecommended(); }

bool ZestyAppBase::Is3DAvailable() const
{
    // 3D counts as available only when the display has a tester and no failure reason is recorded.
    return mDisplay && mDisplay->Has3DTester() && mDisplay->Get3DFailureReason().empty();
}

void ZestyAppBase::DropTextureData(MemoryImage* image)
{
    if (mDisplay)
        mDisplay->RemoveTextureData(image);
}

bool ZestyAppBase::ReadTextureData(MemoryImage* image, uint32_t* pixels)
{
    return mDisplay && mDisplay->ReadTextureData(image, pixels);
}

NativeDisplay* ZestyAppBase::GetNativeDisplay()
{
    // The display's native format is used only when its mRGBBits is non-zero; otherwise the base
    // ImageHost's is returned.
    if (mDisplay && mDisplay->GetNativeDisplay()->mRGBBits != 0)
        return mDisplay->GetNativeDisplay();
    return ImageHost::GetNativeDisplay();
}

void ZestyAppBase::SetDrawToVideoMemory(bool on)
{
    // Repeating the current setting does nothing; without a display the flag is only stored.
    if (on == mVideoMemoryScreen)
        return;
    mVideoMemoryScreen = on;
    if (!mDisplay)
        return;
    mDisplay->CreateScreenImage(on);
    AttachScreenImage();
}

// Chooses who draws the cursor: the system, through the window, or the display, from a cursor
// image. Nothing happens until both a display and a window exist.
void ZestyAppBase::ApplyCursor()
{
    if (!mDisplay || !mWindow)
        return;
    // System cursors are made on first use and cached per shape in mSystemCursors, which keeps
    // them.
    auto systemCursor = [this](platform::SystemCursor shape) -> platform::Cursor* {
        std::unique_ptr<platform::Cursor>& slot = mSystemCursors[static_cast<int>(shape)];
        if (!slot)
            slot = platform::Cursor::system(shape);
        return slot.get();
    };
    // When hidden or with the mouse outside, the arrow is shown and the display's cursor image is
    // left as it was.
    if (mIsHidden || !mMouseIn) {
        mWindow->set_cursor(systemCursor(platform::SystemCursor::Arrow));
        return;
    }
    // Kinds outside 0 to kNumCursors - 1 have no image. An image is drawn by the display only in a
    // demo, with custom cursors enabled, or for CURSOR_CUSTOM.
    MemoryImage* image = mCursorKind >= 0 && mCursorKind < kNumCursors ? mCursorImages[mCursorKind] : nullptr;
    if (image && (mPlayingDemo || mCustomCursorsEnabled || mCursorKind == CURSOR_CUSTOM)) {
        // SetCursorImage returns true only on a change, so the cursor thread is woken only when
        // the drawn image really changes.
        if (mDisplay->SetCursorImage(image)) {
            mCursorImageChanged = true;
            CursorImageHandedOver();
        }
        // In a demo the system still shows a cursor: the forbidden sign over the game area and the
        // arrow outside it. Otherwise the window shows none, and only the display's image is seen.
        if (mPlayingDemo) {
            int x = 0, y = 0;
            mWindow->cursor_position(x, y);
            const bool inside = x >= mScreenBounds.mX && y >= mScreenBounds.mY &&
                                x < mScreenBounds.mX + mScreenBounds.mWidth &&
                                y < mScreenBounds.mY + mScreenBounds.mHeight;
            mWindow->set_cursor(systemCursor(inside ? platform::SystemCursor::Forbidden
                                                    : platform::SystemCursor::Arrow));
        } else {
            mWindow->set_cursor(nullptr);
        }
        return;
    }
    // Without a usable image, a system cursor is picked by kind. Hand and dragging prefer the
    // cursors built by MakeHandCursors and fall back to the system hand. An unknown kind sets no
    // cursor.
    platform::Cursor* cursor = nullptr;
    switch (mCursorKind) {
    case CURSOR_POINTER: cursor = systemCursor(platform::SystemCursor::Arrow); break;
    case CURSOR_HAND: cursor = mHandCursor ? mHandCursor.get() : systemCursor(platform::SystemCursor::Hand); break;
    case CURSOR_DRAGGING:
        cursor = mDraggingCursor ? mDraggingCursor.get() : systemCursor(platform::SystemCursor::Hand);
        break;
    case CURSOR_TEXT: cursor = systemCursor(platform::SystemCursor::TextBeam); break;
    case CURSOR_CIRCLE_SLASH: cursor = systemCursor(platform::SystemCursor::Forbidden); break;
    case CURSOR_SIZEALL: cursor = systemCursor(platform::SystemCursor::Move); break;
    case CURSOR_SIZENESW: cursor = systemCursor(platform::SystemCursor::SizeNESW); break;
    case CURSOR_SIZENS: cursor = systemCursor(platform::SystemCursor::SizeNS); break;
    case CURSOR_SIZENWSE: cursor = systemCursor(platform::SystemCursor::SizeNWSE); break;
    case CURSOR_SIZEWE: cursor = systemCursor(platform::SystemCursor::SizeWE); break;
    case CURSOR_WAIT: cursor = systemCursor(platform::SystemCursor::Wait); break;
    default: cursor = nullptr; break;
    }
    mWindow->set_cursor(cursor);
    // The display stops drawing its image, and the cursor thread is told when that changes.
    if (mDisplay->SetCursorImage(nullptr)) {
        mCursorImageChanged = true;
        CursorImageHandedOver();
    }
}

// The flag is written under the wake mutex before notifying. This way the cursor thread cannot
// test its predicate between the write and the notify and miss the wake-up.
void ZestyAppBase::CursorImageHandedOver()
{
    const bool drawn = mDisplay && mDisplay->GetCursorImage() != nullptr;
    {
        std::lock_guard<std::mutex> lock(mCursorWakeLock);
        mCursorDrawn = drawn;
    }
    mCursorWake.notify_all();
}

void ZestyAppBase::SetCursorKind(int kind)
{
    mCursorKind = kind;
    ApplyCursor();
}

void ZestyAppBase::SetCustomCursorsEnabled(bool on)
{
    mCustomCursorsEnabled = on;
    ApplyCursor();
}

// Out-of-range kinds are ignored; only the pointer is stored.
void ZestyAppBase::SetCursorKindImage(int kind, MemoryImage* image)
{
    if (kind < 0 || kind >= kNumCursors)
        return;
    mCursorImages[kind] = image;
    ApplyCursor();
}

// Runs until mShutdown and clears mCursorThreadRunning as its last act. Each pass waits, then,
// under the display lock, reads the mouse position and hands it to the display when it moved.
void ZestyAppBase::CursorThreadBody()
{
    platform::set_current_thread_priority(platform::ThreadPriority::AboveNormal);
    while (!mShutdown) {
        {
            // While the system draws the cursor there is nothing to move: the thread waits
            // for a cursor image instead of waking a hundred times a second (and looks
            // again now and then, in case a display got its image some other way).
            std::unique_lock<std::mutex> lock(mCursorWakeLock);
            // The predicate uses this snapshot, so while an image is already drawn only shutdown
            // ends the 10 ms wait early.
            const bool drawn = mCursorDrawn.load();
            mCursorWake.wait_for(lock, std::chrono::milliseconds(drawn ? 10 : 100),
                                 [&] { return mShutdown.load() || (!drawn && mCursorDrawn.load()); });
        }
        if (mShutdown)
            break;
        int x = 0, y = 0;
        {
            // The window is replaced under the display's lock on a mode switch.
            platform::LockGuard guard(GetDisplayLock());
            // continue leaves the locked block, which releases the lock before the next wait.
            if (!mWindow || !mDisplay)
                continue;
            // The flag is refreshed from the display itself, which corrects a missed notification.
            mCursorDrawn = mDisplay->GetCursorImage() != nullptr;
            if (!mCursorDrawn)
                continue;
            // In a demo the recorded mouse position is followed rather than the real one.
            if (mPlayingDemo) {
                x = mLastDemoMouseX;
                y = mLastDemoMouseY;
            } else {
                mWindow->cursor_position(x, y);
            }
            // Nothing moves while the draw count is zero or less, nor when the display already has
            // this position.
            if (mDrawCount.load() <= 0)
                continue;
            int cx = 0, cy = 0;
            mDisplay->GetCursorPosition(cx, cy);
            if (cx == x && cy == y)
                continue;
            // The tick difference is unsigned. When now minus mNextDrawTick exceeds the frame time
            // plus 5 ms, the cursor is moved at once; otherwise only a pending position is set.
            // With a 10 ms frame time, the threshold is 15 ms.
            const std::uint32_t now = platform::tick_count();
            if (now - mNextDrawTick.load() > static_cast<std::uint32_t>(mDisplay->GetFrameTime() + 5))
                mDisplay->MoveSoftwareCursor(x, y);
            else
                mDisplay->SetPendingCursorPosition(x, y);
        }
    }
    mCursorThreadRunning = false;
}

} // namespace Zesty
