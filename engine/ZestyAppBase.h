#pragma once
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "engine/AppDisplay.h"
#include "engine/AppMusic.h"
#include "engine/SharedImage.h"
#include "engine/graphics/Font.h"
#include "engine/graphics/ImageHost.h"
#include "engine/graphics/Rect.h"
#include "engine/misc/Buffer.h"
#include "engine/misc/Fraction.h"
#include "engine/sound/SoundManager.h"
#include "engine/widget/ButtonListener.h"
#include "engine/widget/DialogListener.h"
#include "platform/system/lock.h"
#include "platform/system/single_instance.h"
#include "platform/system/thread.h"
#include "platform/window/messages.h"

namespace platform {
class Window;
class Cursor;
class RegistryBatch;
class RegistryStore;
} // namespace platform

namespace Zesty {

class DemoPlaybackDialog;
class Dialog;
class EditWidget;
class ResourceManager;
class Widget;
class WidgetManager;

// A named update of a demo file; the playback can jump to the ones ahead.
struct DemoMarker {
    std::string mName;
    std::int32_t mUpdate = 0;
};

// The record types of the demo stream (mouse records use the mouse bit instead).
enum DemoRecordType : std::uint32_t {
    DEMO_MOUSE_POSITION = 0,
    DEMO_ACTIVATION_CHANGE = 1,
    DEMO_SIZE = 2,
    DEMO_KEY_DOWN = 3,
    DEMO_KEY_UP = 4,
    DEMO_KEY_CHAR = 5,
    DEMO_CLOSE = 6,
    DEMO_MOUSE_ENTER = 7,
    DEMO_MOUSE_EXIT = 8,
    DEMO_LOADING_COMPLETE = 9,
    DEMO_REGISTRY_READ = 11,
    DEMO_REGISTRY_WRITE = 12,
    DEMO_FILE_READ = 15,
    DEMO_HTTP_TRANSFER = 17,
    DEMO_SYNC = 18,
    DEMO_MOUSE_WHEEL = 21,
    DEMO_VIDEO_DATA = 23,
    DEMO_IDLE = 31,
};

constexpr std::uint32_t kDemoMagic = 0x42BEEF78;
constexpr std::uint32_t kDemoVersion = 2;

// One message of the input queue: which window it came for and the message itself.
struct QueuedMessage {
    int mWindow = 0; // kMainWindow or kHiddenWindow
    platform::WindowMessage mMessage;
};

// The engine's application object: one per process, reached through gZestyApp. It owns
// the main window, the display, the widget manager, sound and music, the dialogs, the
// images and the settings, and runs the main loop. The application layer derives from it.
class ZestyAppBase : public ButtonListener, public DialogListener, public ImageHost {
public:
    static constexpr int kMainWindow = 1;
    static constexpr int kHiddenWindow = 2;
    static constexpr int kNumCursors = 13;
    static constexpr std::uint32_t kTimerId = 100;

    // Message box flags, as ShowMessage takes them: buttons in the low bits, icon above.
    static constexpr int kBoxOk = 0x0;
    static constexpr int kBoxOkCancel = 0x1;
    static constexpr int kBoxYesNoCancel = 0x3;
    static constexpr int kBoxYesNo = 0x4;
    static constexpr int kBoxIconError = 0x10;
    static constexpr int kBoxIconQuestion = 0x20;
    static constexpr int kBoxIconWarning = 0x30;
    static constexpr int kBoxIconInformation = 0x40;

    // Cursor kinds.
    enum {
        CURSOR_POINTER = 0,
        CURSOR_HAND = 1,
        CURSOR_DRAGGING = 2,
        CURSOR_TEXT = 3,
        CURSOR_CIRCLE_SLASH = 4,
        CURSOR_SIZEALL = 5,
        CURSOR_SIZENESW = 6,
        CURSOR_SIZENS = 7,
        CURSOR_SIZENWSE = 8,
        CURSOR_SIZEWE = 9,
        CURSOR_WAIT = 10,
        CURSOR_NONE = 11,
        CURSOR_CUSTOM = 12,
    };

    ZestyAppBase();
    ZestyAppBase(const ZestyAppBase&) = delete;
    ZestyAppBase& operator=(const ZestyAppBase&) = delete;

    // Dialog buttons arrive as button ids: first button dialog id + 2000, second + 3000.
    void DialogButtonPressed(int dialogId, int buttonId) override;
    void DialogButtonReleased(int dialogId, int buttonId) override;

    // The virtual interface, in its fixed order (the button operations come from
    // ButtonListener).
    virtual bool ProcessFrame(bool allowSleep);
    virtual void UpdateTick();
    virtual bool RunUpdateTick();
    virtual void RunUpdateFraction(float fraction);
    virtual void CreateAppWindow();
    virtual void ApplyCursor();
    virtual void RestoreAllImages();
    virtual void FreeAllImagesNativeData();
    virtual void FreeAllImagesCaches();
    virtual void LoadingCompleted() {}
    ~ZestyAppBase() override;
    virtual MusicInterface* MakeMusicInterface(SoundWindow window);
    virtual void InitCompleted() {}
    virtual void ShutdownStarted() {}
    virtual void MainLoopEnded() {}
    virtual void LoadingThreadBody() {}
    virtual void SaveSettings();
    virtual void LoadSettings();
    virtual Dialog* MakeDialog(int id, bool modal, const std::wstring& header, const std::wstring& lines,
                               const std::wstring& footer, int buttonMode);
    virtual void BeforeWindowSetup() {}
    virtual void BeforeSystemDialog();
    virtual void AfterSystemDialog();
    virtual int ShowMessageW(const std::wstring& text, const std::wstring& caption, int flags);
    virtual int ShowMessage(const std::string& text, const std::string& caption, int flags);
    virtual void ShowErrorPopupW(const std::wstring& text);
    virtual void ShowErrorPopup(const std::string& text);
    virtual void LogScreensaverError(const std::string& text);
    virtual void DeferDelete(Widget* object);
    virtual void OnLinkOpenFailed(const std::string& link);
    virtual void OnLinkOpened(const std::string& link);
    virtual bool OpenLink(const std::string& link, bool shutdownAfter);
    virtual std::string ReadProductVersion(const std::string& path);
    virtual void HideApplication();
    virtual std::string GetRunInfoText();
    virtual void GetCrashReportFields(std::map<std::string, std::string>& fields) { (void)fields; }
    virtual void Shutdown();
    virtual void ParseCommandLine();
    virtual void ParseCommandLineText(const std::string& text);
    virtual void HandleCommandLineParam(const std::string& name, const std::string& value);
    virtual void NotifyMessage(std::uint32_t wparam, std::uint32_t lparam);
    virtual void AlreadyRunning();
    // A later start beside the copy that holds a single-instance name: hands over to it
    // (platform::SingleInstance::hand_over), and tells the player that it waits once the
    // wait for a copy that is ending takes more than a moment (anew once the copy waits for
    // its player). One box for the start's whole wait: a start that now holds the name
    // keeps it up for its next lock, until it holds the last (Init), shows a box of its own
    // or goes; any other verdict closes it.
    platform::HandOver HandOverTo(platform::SingleInstance& instance, const platform::HandOverLimits& limits = {});
    // What a later start says where the copy it found is stuck (not_answering) or never
    // comes to its loop (still_starting), after "The game cannot start: ": every box that
    // says it says it so.
    static std::string HandOverFailureText(platform::HandOver verdict, long holder);
    virtual void Run();
    virtual void Init();
    virtual void BeforeDisplayInit() {}
    virtual void AfterDisplayInit() {}
    virtual bool HandleChangeDir(const std::string& folder) { (void)folder; return false; }
    virtual void PlaySoundEffect(int id, int pan);
    virtual void PlaySoundEffect(int id);
    virtual double GetMasterVolume();
    virtual double GetMusicVolume();
    virtual double GetSfxVolume();
    virtual bool IsMuted();
    virtual void SetMasterVolume(double volume);
    virtual void SetMusicVolume(double volume);
    virtual void SetSfxVolume(double volume);
    virtual void Mute(bool automatic);
    virtual void Unmute(bool automatic);
    virtual double GetLoadingProgress();
    virtual AppImage* GetImage(const std::string& path, bool commitPixels);
    virtual SharedImageHandle AcquireSharedImage(const std::string& path, const std::string& variant,
                                                 bool* isNew = nullptr);
    virtual void ChangeScreenMode(bool windowed, bool is3D, bool force);
    virtual void SetWindowed(bool windowed);
    virtual void ReapplyScreenMode();
    virtual void SetDrawToVideoMemory(bool on);
    virtual Dialog* ShowDialog(int id, bool modal, const std::wstring& header, const std::wstring& lines,
                               const std::wstring& footer, int buttonMode);
    virtual Dialog* FindDialog(int id);
    virtual void AddDialog(Dialog* dialog);
    virtual void AddDialog(int id, Dialog* dialog);
    virtual bool RemoveDialog(Dialog* dialog);
    virtual bool RemoveDialog(int id);
    virtual bool RemoveDialog(int id, bool removeWidget, bool deleteIt);
    virtual int DialogCount();
    virtual void ModalOpened() {}
    virtual void ModalClosed() {}
    virtual void AppGotFocus() {}
    virtual void AppLostFocus() {}
    virtual bool IsSystemCharHandled(int character);
    virtual bool HandleDebugKey(int key);
    virtual bool KeyDownHook(int key, bool controlDown, bool altDown)
    {
        (void)key, (void)controlDown, (void)altDown;
        return false;
    }
    virtual void CloseRequested() {}
    virtual void Hardware3DTestPassed() {}
    virtual void GetCrashAttachmentPath(std::string& path) { path.clear(); }
    virtual bool SpareQuery(int, int) { return false; }
    virtual bool DrawFrame();
    virtual bool Present(bool full);
    virtual void BeforeInit() {}
    virtual void RunMainLoop();
    virtual bool UpdateStep(bool& updated);
    virtual bool UpdateOnce();
    // The window procedure: every message taken from the main window passes it. An
    // application layer overrides it to see the messages first, and AfterMessagePump to
    // act once the waiting messages are taken (both run in the message phase of the step).
    virtual void WindowProc(int window, const platform::WindowMessage& message);
    virtual void AfterMessagePump() {}
    virtual bool CanRestoreWindow() { return !mWindowDisabled; }

    // Non-virtual operations other modules use.
    std::string LookupString(const std::string& id, const std::string& defaultText) const;
    void SetString(const std::string& id, const std::wstring& text);
    void SetCursorKind(int kind);
    int GetCursorKind() const { return mCursorKind; }
    void SetCustomCursorsEnabled(bool on);
    void SetCursorKindImage(int kind, MemoryImage* image);
    // The names the game uses for the two above.
    void EnableCustomCursors(bool on) { SetCustomCursorsEnabled(on); }
    void SetCursorImage(int kind, MemoryImage* image) { SetCursorKindImage(kind, image); }
    bool IsDisplay3D() const override;
    bool Is3DRecommended() const;
    // The display's 3D test ran and passed: 3D may be switched on.
    bool Is3DAvailable() const;
    void DropTextureData(MemoryImage* image) override;
    bool ReadTextureData(MemoryImage* image, uint32_t* pixels) override;
    void SetDisplay3D(bool on, bool reinitialise);
    void RegisterImage(MemoryImage* image) override;
    void UnregisterImage(MemoryImage* image) override;
    NativeDisplay* GetNativeDisplay() override;
    AppImage* CopyToNewImage(Image* image);
    AppImage* CopyRectToNewImage(Image* image, const Rect& rect);
    // Values passed through a running demo: recorded while recording, replaced by the
    // recorded value while playing, unchanged otherwise.
    bool SyncBoolWithDemo(bool value);
    std::string SyncStringWithDemo(const std::string& value);
    void SyncBufferWithDemo(Buffer& buffer);
    void DemoSyncBool(bool& value) { value = SyncBoolWithDemo(value); }
    void DemoSyncString(std::string& value) { value = SyncStringWithDemo(value); }
    // Reads a whole file; a running demo records it, a playing one supplies it (unless
    // bypassed).
    bool ReadFileWithDemo(const std::string& path, Buffer& out, bool bypass = false);
    bool ReadRegistryValue(const std::string& name, std::uint32_t& type, std::vector<std::uint8_t>& data);
    bool WriteRegistryValue(const std::string& name, std::uint32_t type, const void* data, std::size_t size);
    bool WriteRegistryString(const std::string& name, const std::string& text);
    bool WriteRegistryInt(const std::string& name, int value);
    bool ReadRegistryInt(const std::string& name, int& value);
    bool ReadRegistryBool(const std::string& name, bool& value);
    bool EraseRegistryValue(const std::string& name);
    void CopyToClipboard(const std::string& text);
    std::string GetClipboardText();
    void TakeScreenshot();

    // Developer aids: the image dump, the video statistics box and the corner overlays.
    void DumpImageList();
    void ShowVideoStats();
    std::string VideoStatsText();
    void FpsOverlay();
    void MouseOverlay(int x, int y);
    void DemoTimeOverlay();
    void DrawOverlays();

    // Demo recording and playback.
    bool IsRecordingDemo() const { return mRecordingDemo; }
    bool IsPlayingDemo() const { return mPlayingDemo; }
    // Writes the recording under a temporary name and renames it into place, then drops
    // the oldest numbered file when -recnum asked for it. Once per run; false (and a
    // message) when the file could not be written.
    bool SaveDemoFile();
    bool LoadDemoFile(std::string& error);
    void WriteDemoRecordHeader();
    bool ReadDemoRecordHeader();
    void PlayDemoRecords();
    void WriteDemoModeRecord(int refreshRate);
    // The playback keys (characters typed while playing); true when the key was one.
    bool HandleDemoPlaybackChar(int character);
    // The playback dialogs: while one is open the playback holds and live input goes to it.
    void ShowJumpToTimeDialog();
    void ShowMarkerListDialog();
    bool DemoDialogOpen() const;
    void DemoDialogClosed();
    // The playback's own "h:m:s" setting, kept outside the demo stream.
    std::string ReadDemoJumpTime();
    bool WriteDemoJumpTime(const std::string& text);
    void ToggleDemoSound();
    // Record 17: the recording writes a transfer's result each time it changes; the
    // playback's poll reads it back when the next record due now is one of this transfer
    // (false otherwise: the result stays as it was and the record stays for its owner).
    void WriteDemoHttpRecord(std::int32_t transferId, std::uint8_t result, const std::string& content);
    bool ReadDemoHttpRecord(std::int32_t transferId, std::uint8_t& result, std::string& content);
    // Saves the running recording from a fatal-signal handler: async-signal-safe (no
    // allocation, no locks; the file's head and names are prepared when recording starts,
    // the bytes go out with write(2), pads and a close record reach the current update).
    // Saves at most once per run, together with SaveDemoFile; false when nothing was saved.
    bool SaveDemoFileFromSignal() noexcept;
    // SIGINT, SIGTERM and SIGHUP ask the main loop to shut down, so the game and a
    // recording are saved in order; no message box waits for an answer after them. Signals
    // that come together are one request; a later one, or a request the main loop has not
    // taken up within a few seconds, ends the process at once, as the signal does by
    // default (engine/ZestyAppSignals.cpp, platform/system/end_signals.h).
    void InstallShutdownSignals();
    // Whether a signal asked the main loop to shut down.
    bool ShutdownSignalled() const;
    // The run is ending, however that began: from now on one time limit covers the end.
    void ShutdownUnderWay();

    // The demo's own steps, used by the window procedure, the registry and the tests.
    bool BeginDemoRecord(std::uint32_t type); // header, mouse bit 0 and type; false when not recording
    void RecordDemoInput(const QueuedMessage& queued);
    // A mouse point in game-area coordinates, with a button record when clickCode is not 0.
    void RecordDemoMouse(int x, int y, int clickCode, bool down);
    static int ClampDemoCoordinate(int value);
    EditWidget* MaskedFocus() const; // the focused entry when it masks its text
    std::vector<std::uint8_t> MakeDemoFileHead() const;
    void PrepareDemoSave();
    bool WriteDemoFileNow() noexcept;
    void RemoveShutdownSignals();
    bool DemoStreamDone() const;
    bool DemoHasBits(std::int64_t bits); // false (and the playback ends) past the end
    std::uint32_t DemoBits(std::int32_t count, bool signExtend);
    bool ReadDemoBytes(std::vector<std::uint8_t>& out);
    std::string ReadDemoString();
    bool TakeDemoSyncHeader();
    void SkipDemoSyncPayload();
    bool PlayDemoRegistryRead(std::uint32_t& type, std::vector<std::uint8_t>& data);
    void RecordDemoRegistryRead(bool ok, std::uint32_t type, const std::vector<std::uint8_t>& data);
    bool PlayDemoRegistryWrite();
    void RecordDemoRegistryWrite(bool ok);
    // The update a "h:m:s before the end" text jumps to, and the marker rows still ahead.
    std::int32_t DemoJumpTarget(const std::string& text) const;
    std::vector<std::pair<std::string, std::int32_t>> DemoMarkersAhead() const;
    bool ReadWholeFile(const std::string& path, Buffer& out);

    // Input, display and loop operations of the window and the main loop.
    bool ProcessQueuedInput(bool oneOnly);
    void ActivationChanged();
    // An activation change of the main window, live or replayed.
    void ApplyActivation();
    // The fractional catch-up after an update; countDraws counts its updates as undrawn.
    void CatchUpFraction(double fractionStep, bool countDraws);
    void ClearKeyStates();
    // Screen-saver mode sees every message of the windows here first; true when it
    // handled one.
    bool ScreenSaverFilter(int window, const platform::WindowMessage& message);
    // The system's screen saver, read at most once a second: pauses the loop while the
    // user is idle long enough for it (windowed mode only).
    void CheckScreenSaver();
    int InitDisplay();
    void AccumulateFrameTime();
    void DeleteDeferred();
    void CleanSharedImages();
    void CursorThreadBody();
    void BeginLoadingThread();
    void WaitForLoadingThread();
    void Terminate(int code);
    // The program's arguments (argv[1] onwards) as the command line ParseCommandLine reads.
    void SetCommandLine(int argc, const char* const* argv);

    // The settings key path under the current user ("SOFTWARE\" + registry key).
    std::string RegistryKeyPath(const std::string& valueName, std::string& leaf) const;
    // The settings one step sets (the start, the end) are held from here on and reach the
    // disk as one write of each key file, at WriteHeldSettings; false when a file could not
    // be written (its old values stay, and standard error says why).
    void HoldSettingsWrites();
    bool WriteHeldSettings();

    // State (see the field table of the application object).
    std::uint32_t mRunSeed = 0;
    std::string mCaptionPrefix;
    std::string mCompanyName;
    std::string mProductName = "Product";
    std::string mTitle = "ZestyApp";
    std::string mRegKey;
    std::string mChangeDirTo;
    int mPreferredX = -1;
    int mPreferredY = -1;
    int mWidth = 640;
    int mHeight = 480;
    int mFullScreenBits = 16;
    double mMusicVolume = 0.85;
    double mSfxVolume = 0.85;
    double mDemoMusicVolume = 0.0;
    double mDemoSfxVolume = 0.0;
    bool mNoSoundNeeded = false;
    bool mWantFMod = false;
    bool mCmdLineParsed = false;
    std::unique_ptr<platform::SingleInstance> mMutex;
    bool mOnlyAllowOneCopyToRun = true;
    // False for an application that is no copy of the product (the crash reporter): it
    // neither holds the product's single-instance name nor hands over to its holder.
    bool mIsProductCopy = true;
    std::uint32_t mNotifyGameMessage = 0;
    platform::RecursiveLock mCritSect;
    WidgetManager* mWidgetManager = nullptr;
    std::map<int, Dialog*> mDialogMap;
    std::list<Dialog*> mDialogList;
    std::uint64_t mPrimaryThreadId = 0;
    bool mIsHidden = false;
    std::atomic<bool> mShutdown{false};
    bool mExitToTop = false;
    bool mIsWindowed = true;
    bool mIsPhysWindowed = true;
    bool mForceFullscreen = false;
    bool mForceWindowed = false;
    bool mInitialized = false;
    std::uint32_t mTimeLoaded = 0;
    std::unique_ptr<platform::Window> mWindow;
    bool mHiddenWindowMade = false;
    bool mIsScreenSaver = false;
    std::list<QueuedMessage> mDeferredMessages;
    bool mIsPopupShown = false;
    bool mNoDefer = true; // keep primary after full-screen init; false on a Tablet PC
    std::unique_ptr<AppDisplay> mDisplay;
    bool mVideoMemoryScreen = false;
    MusicInterface* mMusicInterface = nullptr;
    bool mReadFromRegistry = false;
    std::string mProductVersion;
    MemoryImage* mCursorImages[kNumCursors] = {};
    bool mIsOpeningURL = false;
    bool mShutdownOnURLOpen = false;
    std::string mOpeningURL;
    std::uint32_t mOpeningURLTime = 0;
    std::uint32_t mLastTimerTime = 0;
    std::uint32_t mActivityStartTime = 0;
    int mMuteCount = 0;
    int mAutoMuteCount = 0;
    bool mDemoMute = false; // muted for a demo fast-forward
    bool mMuteOnLostFocus = true;
    std::set<MemoryImage*> mImageSet;
    std::map<std::pair<std::string, std::string>, SharedImageEntry> mSharedImageMap;
    bool mCleanupSharedImages = false;
    int mNonDrawCount = 0;
    int mFrameTime = 10;
    bool mIsDrawing = false;
    bool mLastDrawWasEmpty = false;
    bool mHasPendingDraw = true;
    double mPendingUpdatesAcc = 0.0;
    double mUpdateFTimeAcc = 0.0;
    std::uint32_t mLastTimeCheck = 0;
    std::uint32_t mLastUserInputTick = 0;
    int mSleepCount = 0;
    std::atomic<int> mDrawCount{0};
    int mUpdateCount = 0;
    int mUpdateAppState = 0;
    int mUpdateAppDepth = 0;
    double mUpdateMultiplier = 1.0;
    bool mPaused = false;
    int mFastForwardToUpdateNum = 0;
    bool mFastForwardToEnd = false;
    bool mFastForwardStep = false; // draw after the step
    std::uint32_t mLastDrawTick = 0;
    // The part of the screen image the next present shows anew; empty for all of it.
    Rect mPresentArea;
    // Painted but not yet presented, and where.
    bool mPresentOwed = false;
    Rect mOwedArea;
    // Presents wait for the display's frame time since the last one (tests that draw on
    // demand switch it off).
    bool mPaceToRefresh = true;
    std::atomic<std::uint32_t> mNextDrawTick{0};
    int mStepMode = 0;
    int mCursorKind = 0;
    SoundManager* mSoundManager = nullptr;
    std::unique_ptr<platform::Cursor> mHandCursor;
    std::unique_ptr<platform::Cursor> mDraggingCursor;
    std::unique_ptr<platform::Cursor> mSystemCursors[10]; // made on first use, by platform::SystemCursor
    std::list<std::pair<Widget*, int>> mSafeDeleteList;
    bool mMouseIn = false;
    bool mRunning = false;
    bool mActive = true;
    bool mMinimized = false;
    std::atomic<bool> mPhysMinimized{false};
    bool mWindowDisabled = false;
    bool mHasFocus = true;
    int mDrawTime = 0;
    int mScreenBltTime = 0;
    bool mShowFPS = false;
    int mShowFPSMode = 0;
    bool mAutoStartLoadingThread = true;
    bool mLoadingThreadStarted = false;
    std::atomic<bool> mLoadingThreadCompleted{false};
    bool mLoaded = false;
    bool mYieldMainThread = false;
    std::atomic<bool> mShutdownRequested{false};
    std::atomic<bool> mCursorThreadRunning{false};
    bool mCustomCursorsEnabled = false;
    bool mCursorImageChanged = false;
    bool mLastShutdownWasGraceful = true;
    std::atomic<int> mNumLoadingThreadTasks{0};
    std::atomic<int> mCompletedLoadingThreadTasks{0};
    bool mRecordingDemo = false;
    bool mPlayingDemo = false;
    bool mManualShutdown = false;
    std::string mDemoPrefix = "zestyapp";
    std::string mDemoFileName;
    // Demo state (see the demo's data model).
    Buffer mDemoBuffer;
    std::int32_t mDemoLength = 0;
    std::int32_t mDemoNextRecordUpdate = 0;
    bool mDemoNeedHeader = true;
    bool mDemoIsMouseRecord = false;
    std::uint32_t mDemoRecordType = 0;
    std::int32_t mDemoRecordCount = -1;
    std::int32_t mDemoRecordBitPos = 0;
    bool mDemoCloseSeen = false;
    bool mDemoLoadingCompleted = false;
    std::vector<DemoMarker> mDemoMarkers;
    std::unique_ptr<DemoPlaybackDialog> mDemoDialog;
    std::unique_ptr<DemoPlaybackDialog> mDemoDialogClosed; // kept until the next one: it may still be on the stack
    int mDemoRefreshRate = 0;
    std::string mDemoDeleteAfterSave; // the oldest numbered file, removed once the new one is saved
    std::vector<std::uint8_t> mDemoFileHead; // made when recording starts
    std::string mDemoTempName;
    bool mDemoSaveReady = false;
    std::atomic<bool> mDemoSaved{false};
    bool mDebugKeysEnabled = false;
    bool mCtrlDown = false;
    bool mAltDown = false;
    int mSyncRefreshRate = 100;
    bool mVSyncUpdates = false;
    bool mVSyncBroken = false;
    int mVSyncBrokenCount = 0;
    std::uint32_t mVSyncBrokenTestStartTick = 0;
    std::uint32_t mVSyncBrokenTestUpdates = 0;
    bool mWaitForVSync = false;
    bool mSoftVSyncWait = true;
    bool mUserChanged3DSetting = false;
    // The stored "Is3D" the display was made with (-1: none), for the application to
    // bring its own option in line without a second read, which a demo would record.
    int mStoredIs3D = -1;
    bool mAutoEnable3D = false;
    bool mTest3D = false;
    int mMinVidMemory3D = 6;
    int mRecommendedVidMemory3D = 14;
    bool mWidescreenAware = false;
    Rect mScreenBounds;
    Fraction mWindowAspect;
    std::uint8_t mAdd8BitMaxTable[512];
    std::map<std::string, std::wstring> mStringProperties;
    std::map<std::string, bool> mBoolProperties;
    std::map<std::string, int> mIntProperties;
    std::map<std::string, double> mDoubleProperties;
    std::map<std::string, std::vector<std::string>> mStringVectorProperties;
    ResourceManager* mResourceManager = nullptr;

    // Developer overlays: the corner image (frame rate or mouse position) and the demo
    // time image, their font, and the frame-rate measurement on the application's clock.
    std::unique_ptr<AppImage> mOverlayImage;
    std::unique_ptr<AppImage> mDemoTimeImage;
    std::unique_ptr<Font> mOverlayFont;
    int mFpsCalls = 0;
    int mFpsValue = 0;
    std::uint32_t mFpsStart = 0;
    bool mFpsReset = true;
    std::uint32_t mLastDemoTimeDraw = 0;
    bool mDemoTimeDrawn = false;

    // Linux-side state: the settings store, the demo mouse position (the last of the
    // stream in both directions), whether the display is lost and the screen-saver state.
    std::unique_ptr<platform::RegistryStore> mRegistry;
    std::unique_ptr<platform::RegistryBatch> mSettingsWrites; // while a step's settings are held
    int mLastDemoMouseX = 0;
    int mLastDemoMouseY = 0;
    bool mDisplayLost = false;
    std::uint32_t mLastRecoverAttempt = 0;
    std::uint32_t mLastScreenSaverCheck = 0;
    std::uint32_t mLastFastForwardDraw = 0;
    bool mScreenSaverPaused = false;
    // The system's screen-saver settings, read every 10 s: whether it starts at all and
    // the idle time (ms) after which the loop pauses.
    bool mScreenSaverSettingsRead = false;
    std::uint32_t mLastScreenSaverSettings = 0;
    bool mScreenSaverActive = false;
    std::uint32_t mScreenSaverThreshold = 1000;
    // Screen-saver mode: the cursor position from the window's creation, the real mouse
    // moves since, the last monitor power command and the closing guard.
    bool mScreenSaverCreated = false;
    int mScreenSaverMoves = 0;
    int mScreenSaverX = 0;
    int mScreenSaverY = 0;
    bool mMonitorPowerSeen = false;
    std::uint32_t mLastMonitorPowerTick = 0;
    bool mScreenSaverClosing = false;
    bool mScrErrorWritten = false;
    std::string mCommandLine; // the parameters after the program name
    std::unique_ptr<platform::Thread> mCursorThread;
    // The cursor thread waits here while the system draws the cursor (nothing to move);
    // handing the display a cursor image and shutting down wake it.
    std::mutex mCursorWakeLock;
    std::condition_variable mCursorWake;
    std::atomic<bool> mCursorDrawn{false};
    // The loop asks the window system for messages after each of its sleeps and otherwise
    // (a loop with no time to sleep) once an update's time has passed.
    bool mSleptSincePoll = true;
    std::uint32_t mLastPollTick = 0;
    // Set while the loop waits for its next update: news from the window ends the wait.
    bool mSleepEndsOnInput = false;
    std::unique_ptr<platform::Thread> mLoadingThread;

    // The clock and sleep the timing code uses (milliseconds); tests replace them.
    std::function<std::uint32_t()> mGetTime;
    std::function<void(std::uint32_t)> mSleep;
    // Makes the display for a new window; the built-in software display by default.
    std::function<std::unique_ptr<AppDisplay>(ZestyAppBase*)> mMakeDisplay;
    // Makes the sound manager at Init: the DirectSound manager for the main window (none
    // without audio), preferring the second library when asked.
    std::function<SoundManager*(ZestyAppBase*)> mMakeSoundManager;

protected:
    std::uint32_t Now() const { return mGetTime(); }
    // Every sleep of the loop goes through here.
    void LoopSleep(std::uint32_t ms)
    {
        mSleptSincePoll = true;
        mSleep(ms);
    }
    // The loop's wait for its next update: the window's news ends it early.
    void LoopWait(std::uint32_t ms)
    {
        mSleepEndsOnInput = true;
        LoopSleep(ms);
        mSleepEndsOnInput = false;
    }
    // The next update that has something to do, counted from the next one (1). At rest the
    // loop sleeps until it (or until the window has news) and then runs the updates owed
    // one after another: one that is run late must change nothing that anybody sees or
    // hears. The application knows what its updates do; this base keeps every update on
    // time.
    virtual int UpdatesUntilDue() { return 1; }
    // What the engine's own part of an update has to do: the widgets' ticks (a caret's
    // blink, a button's fade), a repaint owed, the music's fades, the once-a-second present,
    // and whatever runs on the loop's own time (loading, demos, another speed) keeps every
    // update.
    int EngineUpdatesUntilDue();
    // Tells the cursor thread whether the display draws the cursor now.
    void CursorImageHandedOver();
    void LoadDemoFileOrFail();
    std::string MakeDemoPath(const std::string& name) const;
    void MakeHandCursors();
    void FinishLoading();
    bool IsFollowRefresh() const;
    void CheckRefreshSanity(std::uint32_t now);
    void RecoverDisplay();
    void AttachScreenImage();
};

// The numbers n of the files prefix<n>.dmo in the folder: the largest, 0 when none. When
// at least keep were found, oldest (if given) is set to the smallest one's path, and with
// deleteOldest that file is removed.
int FindDemoNumbers(const std::string& folder, const std::string& prefix, int keep, bool deleteOldest,
                    std::string* oldest = nullptr);

// The process-wide application object; set for exactly its lifetime.
extern ZestyAppBase* gZestyApp;

} // namespace Zesty
