#include "engine/ZestyAppBase.h"

#include <cstdio>
#include <cstdlib>

#include "engine/CommandLine.h"
#include "engine/CrashCatcher.h"
#include "engine/DDAppDisplay.h"
#include "engine/DemoPlaybackDialogs.h"
#include "engine/misc/MersenneTwister.h"
#include "engine/misc/PathUtils.h"
#include "engine/misc/StringUtils.h"
#include "engine/resources/ImageLib.h"
#include "engine/resources/PakInterface.h"
#include "engine/resources/ResourceManager.h"
#include "engine/sound/BassMusicInterface.h"
#include "engine/sound/DSoundManager.h"
#include "engine/sound/FModMusicInterface.h"
#include "engine/sound/SoundManager.h"
#include "engine/widget/Dialog.h"
#include "engine/widget/WidgetManager.h"
#include "platform/crash/crash_handler.h"
#include "platform/registry/registry.h"
#include "platform/system/clock.h"
#include "platform/system/crt_random.h"
#include "platform/system/files.h"
#include "platform/system/folders.h"
#include "platform/system/message_box.h"
#include "platform/system/single_instance.h"
#include "platform/system/version.h"
#include "platform/window/cursor.h"
#include "platform/window/window.h"

namespace Zesty {

ZestyAppBase* gZestyApp = nullptr;

// Closes the box of a start's wait for another copy (ZestyAppSettings.cpp).
void EndHandOverNotice();

namespace {

bool ApplicationExists() { return gZestyApp != nullptr; }

} // namespace

ZestyAppBase::ZestyAppBase()
{
    // 1. The process-wide pointer, and the host every image registers with.
    gZestyApp = this;
    CrashCatcher::SetApp(this);
    SetApplicationExistsCheck(&ApplicationExists);
    ImageHost::SetGlobal(this);

    // 2. The optional JPEG 2000 codec.
    ImageLib::LoadJ2KCodec();

    // 3. Product version and working folder.
    mProductVersion = ReadProductVersion(platform::program_path());
    mChangeDirTo = platform::program_folder();

    // 4. Timing fields and tables.
    mGetTime = [] { return platform::tick_count(); };
    mSleep = [this](std::uint32_t ms) {
        if (mSleepEndsOnInput && mWindow)
            mWindow->wait(ms);
        else
            platform::sleep_ms(ms);
    };
    mMakeDisplay = [](ZestyAppBase* app) -> std::unique_ptr<AppDisplay> {
        return std::make_unique<DDAppDisplay>(app);
    };
    mMakeSoundManager = [](ZestyAppBase* app) -> SoundManager* {
        return new DSoundManager(app->mNoSoundNeeded ? nullptr : static_cast<SoundWindow>(app->mWindow.get()),
                                 app->mWantFMod);
    };
    mLastDrawTick = Now();
    mNextDrawTick = Now();
    mTimeLoaded = platform::tick_count();
    for (int i = 0; i < 512; ++i)
        mAdd8BitMaxTable[i] = static_cast<std::uint8_t>(i < 256 ? i : 255);
    mWindowAspect.Assign(4, 3);
    // Without a configuration folder (no HOME) the store refuses everything, rather than
    // write under the file system's root.
    const std::string config = platform::config_folder();
    mRegistry = std::make_unique<platform::RegistryStore>(config.empty() ? std::string()
                                                                         : config + "/Quarnworks/Lexorb/registry");

    // 5. Built-in texts.
    SetString("DIALOG_BUTTON_OK", L"OK");
    SetString("DIALOG_BUTTON_CANCEL", L"CANCEL");
    SetString("UPDATE_CHECK_TITLE", L"Update Check");
    SetString("UPDATE_CHECK_BODY", L"Checking if there are any updates available for this product ...");
    SetString("UP_TO_DATE_TITLE", L"Up to Date");
    SetString("UP_TO_DATE_BODY", L"There are no updates available for this product at this time.");
    SetString("NEW_VERSION_TITLE", L"New Version");
    SetString("NEW_VERSION_BODY",
              L"There is an update available for this product.  Would you like to visit the web site to "
              L"download it?");

    // 6. Demo file name.
    mDemoFileName = mDemoPrefix + ".dmo";

    // 7.
    mWidgetManager = new WidgetManager(this);
    mResourceManager = new ResourceManager(this);
}

ZestyAppBase::~ZestyAppBase()
{
    // A start that ends before it holds its last lock takes its box with it.
    EndHandOverNotice();
    // 1. A loop ended without Shutdown (the application layer may just set the flag)
    // still saves its recording.
    Shutdown();
    SaveDemoFile();
    // A loading thread still running would use the managers deleted below; it must be
    // done before any of them goes.
    WaitForLoadingThread();
    if (mLoadingThread && mLoadingThread->joinable())
        mLoadingThread->join();

    // 2. and 3. The hardware-acceleration questions.
    if (mDisplay) {
        const std::string caption =
            mCaptionPrefix + " " + LookupString("HARDWARE_ACCEL_CONFIRMATION", "Hardware Acceleration Confirmation");
        bool stored = false;
        const bool canRead = ReadRegistryBool("Is3D", stored);
        bool askAboutFailure = true;
        if (mUserChanged3DSetting) {
            if (!canRead && !Is3DRecommended() && mDisplay->Is3D()) {
                const int answer = ShowMessage(
                    LookupString("HARDWARE_ACCEL_SWITCHED_ON",
                                 "Hardware Acceleration was switched on during this session.\r\nIf this resulted "
                                 "in slower performance, it should be switched off.\r\nWould you like to keep "
                                 "Hardware Acceleration switched on?"),
                    caption, kBoxYesNo | kBoxIconQuestion);
                if (answer == platform::message_yes) {
                    WriteRegistryInt("Is3D", 1);
                } else {
                    // Kept for the next start, which brings the game's option in line: the
                    // options were saved before this question.
                    mDisplay->SetIs3D(false);
                    WriteRegistryInt("Is3D", 0);
                }
                askAboutFailure = false;
            } else if (canRead || Is3DRecommended()) {
                WriteRegistryInt("Is3D", mDisplay->Is3D() ? 1 : 0);
            }
        }
        if (askAboutFailure && mDisplay->RenderTargetFailed() && !mIsScreenSaver) {
            const int answer = ShowMessage(
                LookupString("HARDWARE_ACCEL_NOT_WORKING",
                             "Hardware Acceleration may not have been working correctly during this session.\r\nIf "
                             "you noticed graphics problems, you may want to turn off Hardware "
                             "Acceleration.\r\nWould you like to keep Hardware Acceleration switched on?"),
                caption, kBoxYesNo | kBoxIconQuestion);
            if (answer == platform::message_no)
                WriteRegistryInt("Is3D", 0);
        }
    }
    WriteHeldSettings();

    // 4. Dialogs.
    if (mDemoDialog)
        mDemoDialog->Close();
    for (auto& entry : mDialogMap) {
        mWidgetManager->RemoveWidget(entry.second);
        delete entry.second;
    }
    mDialogMap.clear();
    mDialogList.clear();

    // 5. Widget manager, shared images, display, music and sound, the window.
    DeleteDeferred();
    for (auto& entry : mSafeDeleteList)
        delete entry.first;
    mSafeDeleteList.clear();
    delete mWidgetManager;
    mWidgetManager = nullptr;
    delete mResourceManager;
    mResourceManager = nullptr;
    {
        platform::LockGuard guard(GetDisplayLock());
        for (auto& entry : mSharedImageMap)
            delete entry.second.mImage;
        mSharedImageMap.clear();
    }
    // The overlay images belong to the display.
    mOverlayImage.reset();
    mDemoTimeImage.reset();
    mOverlayFont.reset();
    {
        // The cursor thread is gone; the lock still orders this against any late reader.
        platform::LockGuard guard(GetDisplayLock());
        mDisplay.reset();
    }
    delete mMusicInterface;
    mMusicInterface = nullptr;
    delete mSoundManager;
    mSoundManager = nullptr;
    platform::crash::set_application_window(nullptr);
    {
        platform::LockGuard guard(GetDisplayLock());
        mWindow.reset();
    }

    // 6. The loading thread was waited for at the start.
    mHandCursor.reset();
    mDraggingCursor.reset();
    gZestyApp = nullptr;
    CrashCatcher::SetApp(nullptr);
    ImageHost::SetGlobal(nullptr);

    // 7.
    mMutex.reset();
    RemoveShutdownSignals();
}

void ZestyAppBase::Terminate(int code)
{
    WriteHeldSettings();
    SaveDemoFile();
    std::fflush(nullptr);
    // No destructors run; what must go all the same (a folder of the run's own) is
    // registered with at_quick_exit.
    std::quick_exit(code);
}

void ZestyAppBase::DialogButtonPressed(int dialogId, int buttonId)
{
    if (buttonId == 1000)
        ButtonPressed(dialogId + 2000);
    else if (buttonId == 1001)
        ButtonPressed(dialogId + 3000);
}

void ZestyAppBase::DialogButtonReleased(int dialogId, int buttonId)
{
    if (buttonId == 1000)
        ButtonReleased(dialogId + 2000);
    else if (buttonId == 1001)
        ButtonReleased(dialogId + 3000);
}

std::string ZestyAppBase::MakeDemoPath(const std::string& name) const
{
    // Absolute names stay; relative ones lie in the data folder.
    const bool absolute = (!name.empty() && (name[0] == '/' || name[0] == '\\')) ||
                          (name.size() >= 3 && name[1] == ':' && (name[2] == '\\' || name[2] == '/'));
    return absolute ? name : GetDataFolder() + name;
}

void ZestyAppBase::Init()
{
    // 1.
    mPrimaryThreadId = platform::current_thread_id();
    if (mShutdown)
        return;

    // 10. Single instance, before anything is read: a copy that ends here (handed over,
    // or told that another copy is stuck) has read and written nothing. A screen saver
    // runs beside the game (6.): its option is looked for here, before the command line
    // is read (5.).
    mNotifyGameMessage = platform::msg::App + 1;
    if (mIsScreenSaver || CommandLineHasParam(mCommandLine, "-screensaver"))
        mOnlyAllowOneCopyToRun = false;
    if (mIsProductCopy) {
        mMutex = std::make_unique<platform::SingleInstance>(mProductName + "Mutex");
        if (!mMutex->is_first())
            AlreadyRunning();
    }
    // The start holds its last lock: the wait it told the player of is over.
    EndHandOverNotice();

    // 3. Read once this copy holds the lock (the application layer's options in
    // BeforeInit too). The start's settings are written as one, before the main loop
    // begins.
    BeforeInit();
    HoldSettingsWrites();
    LoadSettings();

    // 4. Data folder under the per-user application-data folder.
    {
        std::string base = platform::app_data_folder(true);
        if (!base.empty()) {
            std::string folder = base + "/";
            if (!mCompanyName.empty())
                folder += mCompanyName + "/";
            folder += mProductName + "/";
            SetDataFolder(folder);
        }
        mDemoFileName = MakeDemoPath(mDemoFileName);
        // Saves there (the sound cache's, a demo's) that an earlier run left cut short.
        platform::remove_stale_save_temporaries(GetDataFolder(), true);
    }
    CrashCatcher::PrepareReport(this);

    // 5. and 6.
    if (!mCmdLineParsed)
        ParseCommandLine();
    if (mIsScreenSaver)
        mOnlyAllowOneCopyToRun = false;

    // 8.
    if (!HandleChangeDir(mChangeDirTo) && !mChangeDirTo.empty())
        platform::set_current_folder(mChangeDirTo);

    // 9.
    if (gPakInterface)
        gPakInterface->AddPakFile("main.pak");

    // 11. to 13.
    mRunSeed = platform::tick_count();
    SeedGlobalRandom(mRunSeed);
    if (mPlayingDemo)
        LoadDemoFileOrFail();
    // The run seed, so that a replay deals the same boards.
    platform::crt_srand(mRunSeed);
    PrepareDemoSave();
    InstallShutdownSignals();

    // 14. Hidden window and cursors.
    mHiddenWindowMade = true;
    MakeHandCursors();
    BeforeWindowSetup();

    // 15.
    mWidgetManager->SetPointMapping(Rect(0, 0, mWidth, mHeight), Rect(0, 0, mWidth, mHeight));

    // 16.
    platform::Desktop desktop;
    if (platform::query_desktop(desktop) && mIsWindowed &&
        (mWidth >= desktop.width || mHeight >= desktop.height)) {
        mIsWindowed = false;
        mForceFullscreen = true;
    }

    // 17.
    CreateAppWindow();

    // 19. and 20.
    if (!mSoundManager && mMakeSoundManager)
        mSoundManager = mMakeSoundManager(this);
    SetSfxVolume(mSfxVolume);
    // The hidden window that owns the music is not a window of its own here: the
    // application object stands for it.
    mMusicInterface = MakeMusicInterface(static_cast<SoundWindow>(this));
    SetMusicVolume(mMusicVolume);

    // 21.
    if (mIsScreenSaver)
        SetCursorKind(CURSOR_NONE);

    // 22.
    InitCompleted();
    mInitialized = true;
}

void ZestyAppBase::Shutdown()
{
    // 1. From another thread only a request; the main loop carries it out.
    if (mPrimaryThreadId != 0 && platform::current_thread_id() != mPrimaryThreadId) {
        mShutdownRequested = true;
        return;
    }

    // 2.
    if (mShutdown)
        return;
    mExitToTop = true;
    mShutdown = true;
    ShutdownUnderWay();
    ShutdownStarted();

    // 3.
    if (mPlayingDemo) {
        mMusicVolume = mDemoMusicVolume;
        mSfxVolume = mDemoSfxVolume;
    }

    // 4.
    {
        std::lock_guard<std::mutex> lock(mCursorWakeLock);
    }
    mCursorWake.notify_all();
    while (mCursorThreadRunning)
        platform::sleep_ms(10);
    if (mCursorThread && mCursorThread->joinable())
        mCursorThread->join();
    if (mMusicInterface)
        mMusicInterface->StopAllMusic();
    if (!mIsPhysWindowed && mDisplay)
        mDisplay->RestoreDisplayMode();
    if (mWindow)
        mWindow->hide();

    // 5. and 6. The end's settings are written as one, as the application object goes.
    HoldSettingsWrites();
    if (mReadFromRegistry)
        SaveSettings();
    ImageLib::FreeJ2KCodec();
    SaveDemoFile();
}

// Music and sound volumes, muting.

MusicInterface* ZestyAppBase::MakeMusicInterface(SoundWindow window)
{
    if (mNoSoundNeeded)
        return new MusicInterface();
    if (mWantFMod)
        return new FModMusicInterface(window);
    return new BassMusicInterface(window);
}

void ZestyAppBase::PlaySoundEffect(int id, int pan)
{
    if (!mSoundManager || id < 0 || id > 255)
        return;
    if (SoundInstance* instance = mSoundManager->GetSoundInstance(static_cast<unsigned>(id))) {
        instance->SetPan(pan);
        instance->Play(false, true);
    }
}

void ZestyAppBase::PlaySoundEffect(int id)
{
    if (!mSoundManager || id < 0 || id > 255)
        return;
    if (SoundInstance* instance = mSoundManager->GetSoundInstance(static_cast<unsigned>(id)))
        instance->Play(false, true);
}

double ZestyAppBase::GetMasterVolume() { return mSoundManager ? mSoundManager->GetMasterVolume() : 0.0; }

double ZestyAppBase::GetMusicVolume() { return mMusicVolume; }

double ZestyAppBase::GetSfxVolume() { return mSfxVolume; }

bool ZestyAppBase::IsMuted() { return mMuteCount > 0; }

void ZestyAppBase::SetMasterVolume(double volume)
{
    // The system's wave volume only: the stored effects volume stays as it is.
    if (mSoundManager)
        mSoundManager->SetMasterVolume(volume);
}

void ZestyAppBase::SetMusicVolume(double volume)
{
    mMusicVolume = volume;
    if (mMusicInterface)
        mMusicInterface->SetVolume(mMuteCount > 0 ? 0.0 : volume);
}

void ZestyAppBase::SetSfxVolume(double volume)
{
    mSfxVolume = volume;
    if (mSoundManager)
        mSoundManager->SetVolume(mMuteCount > 0 ? 0.0 : volume);
}

void ZestyAppBase::Mute(bool automatic)
{
    ++mMuteCount;
    if (automatic)
        ++mAutoMuteCount;
    SetMusicVolume(mMusicVolume);
    SetSfxVolume(mSfxVolume);
}

void ZestyAppBase::Unmute(bool automatic)
{
    if (mMuteCount <= 0)
        return;
    --mMuteCount;
    if (automatic && mAutoMuteCount > 0)
        --mAutoMuteCount;
    SetMusicVolume(mMusicVolume);
    SetSfxVolume(mSfxVolume);
}

double ZestyAppBase::GetLoadingProgress()
{
    if (mLoaded)
        return 1.0;
    const int total = mNumLoadingThreadTasks;
    if (!mLoadingThreadStarted || total <= 0)
        return 0.0;
    const double progress = static_cast<double>(mCompletedLoadingThreadTasks) / total;
    return progress < 1.0 ? progress : 1.0;
}

void ZestyAppBase::BeginLoadingThread()
{
    if (mLoadingThreadStarted)
        return;
    mYieldMainThread = true;
    platform::set_current_thread_priority(platform::ThreadPriority::AboveNormal);
    mLoadingThreadStarted = true;
    mLoadingThread = std::make_unique<platform::Thread>([this] {
        LoadingThreadBody();
        DebugPrint("Resource Loading Time: %d\r\n", static_cast<int>(platform::tick_count() - mTimeLoaded));
        mLoadingThreadCompleted = true;
    });
}

void ZestyAppBase::WaitForLoadingThread()
{
    while (mLoadingThreadStarted && !mLoadingThreadCompleted)
        platform::sleep_ms(20);
}

void ZestyAppBase::FinishLoading()
{
    mLoaded = true;
    platform::set_current_thread_priority(platform::ThreadPriority::Normal);
    mYieldMainThread = false;
    LoadingCompleted();
}

bool ZestyAppBase::ReadWholeFile(const std::string& path, Buffer& out)
{
    PFILE* file = PakFOpen(path, "rb");
    if (!file)
        return false;
    std::unique_ptr<PFILE, PakFileCloser> closer(file);
    if (PakFSeek(file, 0, SEEK_END) != 0)
        return false;
    const long size = PakFTell(file);
    if (size < 0 || size > 0x7FFFFFFF || PakFSeek(file, 0, SEEK_SET) != 0)
        return false;
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(size));
    if (size > 0 && PakFRead(bytes.data(), 1, bytes.size(), file) != bytes.size())
        return false;
    out.Reset();
    out.SetBytes(bytes.data(), static_cast<std::int32_t>(bytes.size()));
    return true;
}

} // namespace Zesty
