// The main loop: fixed-step updates catching up with the clock, frame drawing and
// presentation pacing, and deferred deletion.
#include <algorithm>
#include <cmath>

#include "engine/ZestyAppBase.h"
#include "engine/graphics/Graphics.h"
#include "engine/misc/StringUtils.h"
#include "engine/sound/MusicInterface.h"
#include "engine/widget/Widget.h"
#include "engine/widget/WidgetManager.h"
#include "platform/system/clock.h"
#include "platform/system/single_instance.h"
#include "platform/window/window.h"

namespace Zesty {

namespace {
// The most updates a wait at rest puts off: they run at once when it ends, below the catch-up
// bound of ten updates between two draws.
constexpr int kMostUpdatesAtRest = 9;
} // namespace

void ZestyAppBase::Run()
{
    // 1. to 3. The start's settings (the run marked as in progress) are on the disk
    // before play begins.
    if (mShutdown)
        return;
    WriteHeldSettings();
    if (!mCursorThreadRunning) {
        mCursorThreadRunning = true;
        platform::set_current_thread_priority(platform::ThreadPriority::AboveNormal);
        mCursorThread = std::make_unique<platform::Thread>([this] { CursorThreadBody(); });
    }
    if (mAutoStartLoadingThread)
        BeginLoadingThread();

    // 4. and 5.
    if (mWindow)
        mWindow->show(true);
    const std::uint32_t start = Now();
    mRunning = true;
    mLastUserInputTick = start;
    mLastTimerTime = platform::tick_count();

    // 6. and 7. A loop ended by the application layer (quit from the menu) ends the run too.
    RunMainLoop();
    ShutdownUnderWay();
    DeleteDeferred();
    mRunning = false;
    WaitForLoadingThread();

    // 8. and 9.
    const std::uint32_t elapsed = Now() - start;
    std::string stats;
    stats += FormatString("Seconds       = %g\r\n", elapsed / 1000.0);
    stats += FormatString("Sleep Count   = %d\r\n", mSleepCount);
    stats += FormatString("Update Count  = %d\r\n", mUpdateCount);
    stats += FormatString("Draw Count    = %d\r\n", mDrawCount.load());
    stats += FormatString("Draw Time     = %d\r\n", mDrawTime);
    stats += FormatString("Screen Blt    = %d\r\n", mScreenBltTime);
    if (mDrawTime + mScreenBltTime > 0)
        stats += FormatString("Avg FPS       = %d\r\n", mDrawCount.load() * 1000 / (mDrawTime + mScreenBltTime));
    DebugPrint("%s", stats.c_str());
    MainLoopEnded();
    HoldSettingsWrites();
    SaveSettings();
}

void ZestyAppBase::RunMainLoop()
{
    while (!mShutdown) {
        mExitToTop = false;
        UpdateOnce();
    }
}

bool ZestyAppBase::UpdateOnce()
{
    for (;;) {
        bool updated = false;
        if (!UpdateStep(updated))
            return false;
        if (updated)
            return true;
    }
}

bool ZestyAppBase::UpdateStep(bool& updated)
{
    // 1. and 2.
    updated = false;
    if (mExitToTop)
        return false;
    if (mUpdateAppState == 3)
        mUpdateAppState = 0;
    ++mUpdateAppDepth;

    if (mUpdateAppState == 0) {
        // 3. Window messages into the queue, then one queued message. Asking the window
        // system costs a round of system calls: it is asked after each sleep (a wait that
        // the window's news ends), and a loop that has no time to sleep asks once an
        // update's time has passed.
        const std::uint32_t tick = platform::tick_count();
        const bool ask = mSleptSincePoll ||
                         tick - mLastPollTick >= static_cast<std::uint32_t>(std::max(mFrameTime, 1));
        if (ask) {
            mSleptSincePoll = false;
            mLastPollTick = tick;
        }
        if (mWindow && !mShutdown) {
            if (ask)
                mWindow->pump();
            platform::WindowMessage message;
            while (!mShutdown && mWindow && mWindow->next_message(message))
                WindowProc(kMainWindow, message);
            AfterMessagePump();
        }
        // Another instance's notifications are no window messages: they go to the
        // engine's own procedure.
        std::uint32_t wparam = 0, lparam = 0;
        while (mMutex && !mShutdown && mMutex->poll(wparam, lparam))
            ZestyAppBase::WindowProc(kMainWindow,
                                     platform::WindowMessage{mNotifyGameMessage, wparam, static_cast<std::int32_t>(lparam)});
        PlayDemoRecords();
        if (!ProcessQueuedInput(true))
            mUpdateAppState = 1;
    } else {
        // 4.
        if (mStepMode == 0) {
            const int before = mUpdateCount;
            ProcessFrame(true);
            updated = mUpdateCount != before;
        } else if (mStepMode == 1) {
            mStepMode = 2;
            RunUpdateTick();
            RunUpdateFraction(1.0f);
            DrawFrame();
        } else {
            LoopSleep(static_cast<std::uint32_t>(mFrameTime > 0 ? mFrameTime : 1));
            mUpdateAppState = 3;
        }
    }

    // 5.
    --mUpdateAppDepth;
    return true;
}

int ZestyAppBase::EngineUpdatesUntilDue()
{
    if (mPlayingDemo || mRecordingDemo || !mLoaded || mYieldMainThread || mUpdateMultiplier != 1.0 ||
        mShutdownRequested || mScreenSaverPaused || !mWidgetManager)
        return 1;
    // Something painted waits for its present, or waits to be painted.
    if (mCursorImageChanged || mPresentOwed || mWidgetManager->HasInvalid())
        return 1;
    if (mMusicInterface && mMusicInterface->IsFading())
        return 1;
    const int frame = std::max(mFrameTime, 1);
    const std::uint32_t sincePresent = Now() - mLastDrawTick;
    const auto frameMs = static_cast<std::uint32_t>(frame);
    const int untilPresent = sincePresent >= 1000 ? 1 : static_cast<int>((1000 - sincePresent + frameMs - 1) / frameMs);
    return std::max(std::min(mWidgetManager->TicksUntilDue(), untilPresent), 1);
}

void ZestyAppBase::AccumulateFrameTime()
{
    const std::uint32_t now = Now();
    if (mLastTimeCheck == 0) {
        mLastTimeCheck = now;
        return;
    }
    mUpdateFTimeAcc = std::min(mUpdateFTimeAcc + static_cast<double>(now - mLastTimeCheck), 200.0);
    mLastTimeCheck = now;
}

bool ZestyAppBase::IsFollowRefresh() const
{
    return !mPlayingDemo && mVSyncUpdates && !mLastDrawWasEmpty && !mVSyncBroken &&
           (!mIsPhysWindowed || (mWaitForVSync && !mSoftVSyncWait));
}

void ZestyAppBase::CheckRefreshSanity(std::uint32_t now)
{
    if (mPlayingDemo || mUpdateMultiplier != 1.0 || mFrameTime <= 0)
        return;
    ++mVSyncBrokenTestUpdates;
    if (mVSyncBrokenTestUpdates < static_cast<std::uint32_t>((mFrameTime + 999) / mFrameTime))
        return;
    if (now - mVSyncBrokenTestStartTick > 800) {
        mVSyncBrokenCount = 0;
    } else if (++mVSyncBrokenCount >= 3) {
        mVSyncBroken = true;
    }
    mVSyncBrokenTestStartTick = now;
    mVSyncBrokenTestUpdates = 0;
}

bool ZestyAppBase::ProcessFrame(bool allowSleep)
{
    // 1. Nothing of the application runs once its end has begun: what it saves first is
    // its last state.
    if (mShutdownRequested || ShutdownSignalled()) {
        Shutdown();
        if (mShutdown)
            return true;
    }

    // 2. and 3.
    const bool followRefresh = IsFollowRefresh();
    const int refresh = mSyncRefreshRate > 0 ? mSyncRefreshRate : 100;
    double frameLength = 0.0;
    double fractionStep = 1.0;
    if (followRefresh) {
        frameLength = 1000.0 / refresh / mUpdateMultiplier;
        fractionStep = 1000.0 / (static_cast<double>(refresh) * mFrameTime);
    } else {
        frameLength = mFrameTime / mUpdateMultiplier;
    }

    // 4. A demo's fast-forward runs updates without pacing.
    if (mPlayingDemo) {
        while (!DemoDialogOpen() && (mUpdateCount < mFastForwardToUpdateNum || mFastForwardToEnd)) {
            // The records due now come before the update; the window's messages are taken
            // again whenever this returns.
            PlayDemoRecords();
            if (mShutdown)
                return true;
            if (!mDemoMute && !mFastForwardStep) {
                mDemoMute = true;
                Mute(true);
            }
            mUpdateFTimeAcc = 0.0;
            mLastTimeCheck = Now();
            if (!RunUpdateTick()) {
                mUpdateAppState = 3;
                return true;
            }
            mPendingUpdatesAcc += fractionStep - 1.0;
            CatchUpFraction(fractionStep, false);
            const std::uint32_t ticks = platform::tick_count();
            if (ticks - mLastFastForwardDraw >= 1000 || mFastForwardStep) {
                mLastFastForwardDraw = ticks;
                mFastForwardStep = false;
                DrawFrame();
                mUpdateAppState = 3;
                return true;
            }
        }
        if (mDemoMute) {
            mDemoMute = false;
            if (mSoundManager)
                mSoundManager->StopAllSounds();
            Unmute(true);
        }
    }

    // 5. A paused or stopped clock runs no updates; messages are still taken.
    if (!mPaused && mUpdateMultiplier > 0.0) {
        // 6.
        const std::uint32_t now = Now();
        std::uint32_t slept = 0;
        if (!followRefresh)
            AccumulateFrameTime();

        // 7.
        bool drawOrSleep = false;
        if (mUpdateAppState == 1 && mScreenSaverPaused) {
            // Nothing is owed while the screen saver runs: the loop only takes messages and
            // looks at the screen saver again (in DrawFrame), a frame's sleep apart.
            mUpdateAppState = 3;
            mNonDrawCount = 0;
            mUpdateFTimeAcc = 0.0;
            DrawFrame();
            if (!allowSleep)
                return false;
            ++mSleepCount;
            slept = static_cast<std::uint32_t>(std::clamp(frameLength, 1.0, 1000.0));
            mSleep(slept);
        } else if (mUpdateAppState == 1) {
            ++mNonDrawCount;
            if (mNonDrawCount >= static_cast<int>(std::ceil(mUpdateMultiplier * 10.0)) && mLoaded) {
                drawOrSleep = true;
            } else {
                bool due = false;
                if (followRefresh)
                    due = !mHasPendingDraw || mUpdateFTimeAcc >= std::trunc(0.75 * frameLength);
                else
                    due = mUpdateFTimeAcc >= frameLength;
                if (!due) {
                    drawOrSleep = true;
                } else {
                    CheckRefreshSanity(now);
                    if (RunUpdateTick())
                        mUpdateAppState = 2;
                    mHasPendingDraw = true;
                }
            }
        } else if (mUpdateAppState == 2) {
            mPendingUpdatesAcc += fractionStep - 1.0;
            mUpdateAppState = 3;
            CatchUpFraction(fractionStep, true);
            mUpdateFTimeAcc -= frameLength;
            if (followRefresh) {
                mUpdateFTimeAcc -= 0.2;
                if (mUpdateFTimeAcc < 0.0)
                    mUpdateFTimeAcc = 0.0;
            }
        } else {
            drawOrSleep = true;
        }

        if (drawOrSleep) {
            mUpdateAppState = 3;
            mNonDrawCount = 0;
            if (mHasPendingDraw) {
                DrawFrame();
            } else {
                // The wait lasts until the next update that has something to do; the
                // updates before it are run when it comes, one after another.
                const int rest = followRefresh ? 1 : std::clamp(UpdatesUntilDue(), 1, kMostUpdatesAtRest);
                const double owed = rest * frameLength - mUpdateFTimeAcc;
                const int wait = std::isfinite(owed) ? static_cast<int>(std::trunc(owed)) : 0;
                if (wait > 0) {
                    if (!allowSleep)
                        return false;
                    ++mSleepCount;
                    LoopWait(static_cast<std::uint32_t>(wait));
                    slept = static_cast<std::uint32_t>(wait);
                }
            }
        }

        // 8. While the loading thread runs it gets about two thirds of the time.
        if (mYieldMainThread) {
            const int busy = static_cast<int>(Now() - now - slept);
            int pause = 2 * busy - static_cast<int>(slept);
            if (pause > 250)
                pause = 250;
            if (pause >= 0) {
                if (!allowSleep)
                    return false;
                LoopSleep(static_cast<std::uint32_t>(pause));
            }
        }
    }

    // 9.
    DeleteDeferred();
    return true;
}

void ZestyAppBase::CatchUpFraction(double fractionStep, bool countDraws)
{
    DeleteDeferred();
    while (mPendingUpdatesAcc >= 1.0) {
        PlayDemoRecords();
        if (countDraws)
            ++mNonDrawCount;
        if (!RunUpdateTick())
            break;
        DeleteDeferred();
        mPendingUpdatesAcc -= 1.0;
    }
    RunUpdateFraction(static_cast<float>(fractionStep));
    DeleteDeferred();
}

bool ZestyAppBase::RunUpdateTick()
{
    if (mScreenSaverPaused)
        return false;
    if (mPlayingDemo) {
        // An open playback dialog holds the run.
        if (DemoDialogOpen())
            return false;
        // The update waits for the records due now and for the recorded loading state.
        if (mLoadingThreadCompleted && !mLoaded && mDemoLoadingCompleted)
            FinishLoading();
        if (mLoaded != mDemoLoadingCompleted || (!mDemoNeedHeader && mDemoNextRecordUpdate == mUpdateCount))
            return false;
    } else if (mLoadingThreadCompleted && !mLoaded) {
        FinishLoading();
        BeginDemoRecord(DEMO_LOADING_COMPLETE);
    }
    UpdateTick();
    return true;
}

void ZestyAppBase::UpdateTick()
{
    ++mUpdateCount;
    if (!mMinimized)
        mWidgetManager->TickAll();
    if (mMusicInterface)
        mMusicInterface->Update();
    CleanSharedImages();
}

void ZestyAppBase::RunUpdateFraction(float fraction)
{
    if (IsFollowRefresh() && !mMinimized)
        mWidgetManager->TickAllFraction(fraction);
}

bool ZestyAppBase::DrawFrame()
{
    // 1. A lost display is only retried.
    if (mDisplayLost) {
        Present(false);
        mHasPendingDraw = false;
        mLastDrawWasEmpty = true;
        return false;
    }

    // 2.
    if (mShowFPS) {
        if (mShowFPSMode == 0)
            FpsOverlay();
        else
            MouseOverlay(mWidgetManager->mLastX, mWidgetManager->mLastY);
        if (mPlayingDemo)
            DemoTimeOverlay();
    }

    // 3.
    const std::uint32_t start = Now();
    if (start - mLastScreenSaverCheck > 1000) {
        mLastScreenSaverCheck = start;
        CheckScreenSaver();
    }

    // 4.
    if (!mScreenSaverPaused) {
        mIsDrawing = true;
        const bool drawn = mWidgetManager->PaintScreen();
        mIsDrawing = false;
        const std::uint32_t now = Now();
        // A painted frame waits for its present: presents never outrun the display's
        // refresh (60 Hz where none is reported), nor come before the next draw allowed.
        if (drawn) {
            mPresentOwed = true;
            mOwedArea = mOwedArea.Union(mWidgetManager->mPaintedArea);
        }
        const bool due = mPresentOwed || now - mLastDrawTick >= 1000 || mCursorImageChanged;
        const bool refreshed = !mPaceToRefresh || !mDisplay ||
                               now - mLastDrawTick >= static_cast<std::uint32_t>(std::max(mDisplay->GetFrameTime(), 0));
        if (due && refreshed && static_cast<std::int32_t>(now - mNextDrawTick.load()) >= 0) {
            mLastDrawWasEmpty = false;
            ++mDrawCount;
            mDrawTime += static_cast<int>(now - start);
            if (mShowFPS)
                DrawOverlays();
            if (mWaitForVSync && mIsPhysWindowed && mSoftVSyncWait && mDisplay) {
                const std::uint32_t frame = static_cast<std::uint32_t>(mDisplay->GetFrameTime());
                const std::uint32_t since = Now() - mLastDrawTick;
                if (since < frame)
                    LoopSleep(frame - since);
            }
            mLastDrawTick = Now();
            const std::uint32_t presentStart = Now();
            // Only what was painted travels to the window; overlays and the once-a-second
            // or cursor present show everything.
            mPresentArea = mPresentOwed && !mShowFPS ? mOwedArea : Rect();
            mPresentOwed = false;
            mOwedArea = Rect();
            Present(false);
            AccumulateFrameTime();
            const std::uint32_t after = Now();
            mScreenBltTime = static_cast<int>(after - presentStart);
            if (mLoadingThreadStarted && !mLoadingThreadCompleted) {
                const std::uint32_t busy = std::max<std::uint32_t>(after - start, 15);
                std::uint32_t next = mNextDrawTick.load() + busy + 35;
                if (static_cast<std::int32_t>(next - after) <= 0)
                    next = after;
                mNextDrawTick = next;
            } else {
                mNextDrawTick = after;
            }
            mHasPendingDraw = false;
            mCursorImageChanged = false;
            return true;
        }
    }

    // 5.
    mLastDrawWasEmpty = true;
    mHasPendingDraw = false;
    return false;
}

void ZestyAppBase::DrawOverlays()
{
    AppImage* screen = mDisplay ? mDisplay->GetScreenImage() : nullptr;
    if (!screen || !mOverlayImage)
        return;
    Graphics g(screen);
    const int x = screen->GetWidth() - mOverlayImage->GetWidth() - 10;
    const int y = screen->GetHeight() - mOverlayImage->GetHeight() - 10;
    g.DrawImage(mOverlayImage.get(), x, y);
    if (mPlayingDemo && mDemoTimeImage)
        g.DrawImage(mDemoTimeImage.get(), screen->GetWidth() - mDemoTimeImage->GetWidth() - 10,
                    screen->GetHeight() - mOverlayImage->GetHeight() - mDemoTimeImage->GetHeight() - 15);
}

void ZestyAppBase::DeferDelete(Widget* object)
{
    if (object)
        mSafeDeleteList.emplace_back(object, mUpdateAppDepth);
}

void ZestyAppBase::DeleteDeferred()
{
    for (auto it = mSafeDeleteList.begin(); it != mSafeDeleteList.end();) {
        if (it->second >= mUpdateAppDepth) {
            Widget* object = it->first;
            it = mSafeDeleteList.erase(it);
            delete object;
        } else {
            ++it;
        }
    }
}

} // namespace Zesty
