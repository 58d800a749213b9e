/*
 * Checks the main loop against the test app's hand-moved clock. Each UpdateStep appends to trace:
 * 'u' for an update, 'd' for a draw and 's' when it sleeps. RunUntilSleep collects these traces
 * for stalls, slowed clocks and loading. Other tests cover pacing presents to the display's frame
 * time, deferred deletion by depth, shutdown requested from another thread, the refresh sanity
 * check, copying the screen image to the display, recovering a lost display, and Run saving its
 * settings. The last tests cover counted muting of the music interface and the pause the loop
 * takes while the system screen saver is about to start or running.
 */
#include <thread>
#include <typeinfo>

#include "AppTestSupport.h"
#include "platform/registry/registry.h"

namespace apptest {
namespace {

// Runs update steps until the first sleep (or a step limit) and returns the trace.
std::string RunUntilSleep(TestApp& app, int limit = 1000)
{
    // Cleared so the returned trace holds only this run.
    app.trace.clear();
    // Stops at the first sleep, or after limit steps if the loop never sleeps.
    for (int i = 0; i < limit && app.trace.find('s') == std::string::npos; ++i) {
        bool updated = false;
        app.UpdateStep(updated);
    }
    return app.trace;
}

// Brings the loop to rest: everything owed is run and the loop has slept once.
void Settle(TestApp& app)
{
    RunUntilSleep(app);
}

TEST_F(AppTest, IdleApplicationUpdatesAHundredTimesASecondAndDrawsOnceASecond)
{
    auto app = StartApp();
    Settle(*app);
    const int updates = app->mUpdateCount;
    const int presents = app->Display()->mPresentCount;
    // Taken after Settle, so catch-up and startup work are not counted.
    const std::uint32_t start = app->clock;
    while (app->clock - start < 1000) {
        bool updated = false;
        app->UpdateStep(updated);
    }
    // 100 updates in 1000 ms means one update every 10 ms of clock.
    EXPECT_NEAR(app->mUpdateCount - updates, 100, 1);
    EXPECT_GE(app->Display()->mPresentCount - presents, 1);
    // With nothing dirty, a second of idling presents only once or twice.
    EXPECT_LE(app->Display()->mPresentCount - presents, 2);
}

// A frame painted on every update is presented at most once per display frame, and a
// frame painted too soon after a present is presented at the next chance, not lost.
TEST_F(AppTest, PresentsNeverOutrunTheDisplaysRefresh)
{
    auto app = StartApp();
    app->manager->alwaysDirty = true;
    Settle(*app);
    const int frameTime = app->Display()->GetFrameTime();
    ASSERT_GT(frameTime, 0);
    int presents = app->Display()->mPresentCount;
    const std::uint32_t start = app->clock;
    while (app->clock - start < 1000) {
        bool updated = false;
        app->UpdateStep(updated);
    }
    // For a frame time of 16 ms, at most 1000 / 16 + 1 = 63 presents and at least 31.
    EXPECT_LE(app->Display()->mPresentCount - presents, 1000 / frameTime + 1);
    EXPECT_GE(app->Display()->mPresentCount - presents, 1000 / frameTime / 2);

    // Far enough past the last present that the next frame presents at once.
    app->clock += 1000;
    ASSERT_TRUE(app->DrawFrame());
    presents = app->Display()->mPresentCount;
    EXPECT_FALSE(app->DrawFrame()) << "painted, but too soon to present";
    EXPECT_EQ(app->Display()->mPresentCount, presents);
    // Painting stops here, so the next present can only be the frame still owed.
    app->manager->alwaysDirty = false;
    app->clock += static_cast<std::uint32_t>(frameTime);
    EXPECT_TRUE(app->DrawFrame()) << "the painted frame is owed";
    EXPECT_EQ(app->Display()->mPresentCount, presents + 1);
    EXPECT_FALSE(app->DrawFrame()) << "and presented once";
}

TEST_F(AppTest, StallOwesAtMost200MsAndDrawsAfterEveryNineUpdates)
{
    auto app = StartApp();
    app->manager->alwaysDirty = true;
    Settle(*app);
    app->clock += 5000;
    // A 5000 ms stall owes at most 200 ms, which is 20 updates of 10 ms. The trace shows nine
    // updates, a draw, nine more, a draw, the last two, a draw, then the sleep.
    EXPECT_EQ(RunUntilSleep(*app), "uuuuuuuuuduuuuuuuuuduuds");
}

TEST_F(AppTest, QuarterSpeedHasAFortyMillisecondFrameAndTwoCatchUpUpdates)
{
    auto app = StartApp();
    app->manager->alwaysDirty = true;
    app->mUpdateMultiplier = 0.25;
    Settle(*app);
    app->clock += 5000;
    // At a multiplier of 0.25 an update takes 40 ms, so the same 200 ms cap gives five updates,
    // with a draw after every two and after the last.
    EXPECT_EQ(RunUntilSleep(*app), "uuduududs");
}

TEST_F(AppTest, CatchUpLimitWaitsForLoadingToComplete)
{
    auto app = StartApp();
    app->mLoaded = false;
    Settle(*app);
    app->clock += 5000;
    // With loading unfinished, the owed updates run with no draw between them, and one draw comes
    // before the sleep.
    EXPECT_EQ(RunUntilSleep(*app), "uuuuuuuuuuuuuuuuuuuuds");
}

TEST_F(AppTest, StoppedClockRunsNoUpdatesButTakesInput)
{
    auto app = StartApp();
    Settle(*app);
    app->mUpdateMultiplier = 0.0;
    const int updates = app->mUpdateCount;
    app->Inject(Key(platform::InputEvent::Kind::KeyDown, 'M'));
    for (int i = 0; i < 50; ++i) {
        bool updated = false;
        app->UpdateStep(updated);
        // The clock advances by the 10 ms an update would take, yet with a multiplier of 0 no
        // update runs.
        app->clock += 10;
    }
    EXPECT_EQ(app->mUpdateCount, updates);
    EXPECT_EQ(app->manager->InputLog(), std::vector<std::string>{"keydown 77"});
}

TEST_F(AppTest, DeferredDeletionWaitsForItsDepth)
{
    struct Flagged : Zesty::Widget {
        explicit Flagged(bool& flag) : deleted(flag) {}
        ~Flagged() override { deleted = true; }
        bool& deleted;
    };
    auto app = MakeApp();
    bool deleted = false;
    app->mUpdateAppDepth = 2;
    // The deletion is tagged with depth 2.
    app->DeferDelete(new Flagged(deleted));
    app->mUpdateAppDepth = 3;
    // At depth 3, deeper than the tag, the widget stays alive.
    app->DeleteDeferred();
    EXPECT_FALSE(deleted);
    app->mUpdateAppDepth = 2;
    // Back at depth 2, the deletion is carried out.
    app->DeleteDeferred();
    EXPECT_TRUE(deleted);
    app->mUpdateAppDepth = 0;
}

TEST_F(AppTest, ShutdownFromAnotherThreadIsCarriedOutByTheNextFrame)
{
    auto app = StartApp();
    // From another thread, Shutdown only records the request. ProcessFrame on the main thread
    // carries it out.
    std::thread([&] { app->Shutdown(); }).join();
    EXPECT_TRUE(app->mShutdownRequested);
    EXPECT_FALSE(app->mShutdown);
    app->ProcessFrame(true);
    EXPECT_TRUE(app->mShutdown);
}

TEST_F(AppTest, FastRefreshThreeChecksInARowMarksRefreshTimingBroken)
{
    auto app = MakeApp();
    app->mVSyncBrokenTestStartTick = app->clock;
    for (int check = 0; check < 3; ++check) {
        EXPECT_FALSE(app->mVSyncBroken);
        app->clock += 700;
        // Each check sees 100 refreshes in 700 ms of clock.
        for (int i = 0; i < 100; ++i)
            app->CheckRefreshSanity(app->clock);
    }
    EXPECT_TRUE(app->mVSyncBroken);

    // A slow check in between starts the count again.
    auto slow = MakeApp();
    slow->mVSyncBrokenTestStartTick = slow->clock;
    // The 900 ms check in the middle resets the count, so the two fast checks after it do not
    // reach three.
    for (std::uint32_t step : {700u, 700u, 900u, 700u, 700u}) {
        slow->clock += step;
        for (int i = 0; i < 100; ++i)
            slow->CheckRefreshSanity(slow->clock);
    }
    EXPECT_FALSE(slow->mVSyncBroken);
}

TEST_F(AppTest, PresentedFrameMatchesTheScreenImagePixelForPixel)
{
    auto app = StartApp();
    Zesty::MemoryImage* screen = app->Display()->GetScreenImage();
    ASSERT_NE(screen, nullptr);
    ASSERT_EQ(app->manager->mScreenImage, screen);
    std::uint32_t* pixels = screen->GetPixels();
    const int w = screen->GetWidth(), h = screen->GetHeight();
    ASSERT_EQ(w, 800);
    ASSERT_EQ(h, 600);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            pixels[y * w + x] = 0xFF000000u | static_cast<std::uint32_t>(x * 7 + y * 13);
    app->manager->MarkAllDirty();
    app->clock += 2000;
    ASSERT_TRUE(app->DrawFrame());
    const auto& frame = app->Display()->mLastFrame;
    ASSERT_EQ(frame.size(), static_cast<std::size_t>(w * h));
    // Samples every 37th row and 11th column instead of all 480000 pixels.
    for (int y = 0; y < h; y += 37)
        for (int x = 0; x < w; x += 11)
            ASSERT_EQ(frame[static_cast<std::size_t>(y * w + x)], 0xFF000000u | static_cast<std::uint32_t>(x * 7 + y * 13));
    // The last pixel is 799 * 7 + 599 * 13 = 13380 under the alpha.
    EXPECT_EQ(frame.back(), 0xFF000000u | static_cast<std::uint32_t>(799 * 7 + 599 * 13));

    // Nothing is presented while the widget manager paints.
    const int presents = app->Display()->mPresentCount;
    // Set by hand to stand for a paint in progress.
    app->mIsDrawing = true;
    EXPECT_FALSE(app->Present(false));
    app->mIsDrawing = false;
    EXPECT_EQ(app->Display()->mPresentCount, presents);
}

TEST_F(AppTest, LostDisplayIsRecreatedAndPresentsAgain)
{
    auto app = StartApp();
    app->Display()->mLost = true;
    app->manager->MarkAllDirty();
    app->clock += 2000;
    const int presents = app->Display()->mPresentCount;
    app->DrawFrame(); // the present fails; active and not minimised, so the display is made again
    EXPECT_TRUE(app->mDisplayLost);
    EXPECT_EQ(app->Display()->mPresentCount, presents);
    // The manager was pointed at the recreated display's screen image.
    EXPECT_EQ(app->manager->mScreenImage, app->Display()->GetScreenImage());
    // While lost, a frame only retries the present; the shown frame clears the mark.
    EXPECT_FALSE(app->DrawFrame());
    EXPECT_FALSE(app->mDisplayLost);
    EXPECT_EQ(app->Display()->mPresentCount, presents + 1);
    // Enough clock has passed for a normal draw and present again.
    app->clock += 2000;
    EXPECT_TRUE(app->DrawFrame());
}

TEST_F(AppTest, RunEndsOnAShutdownRequestAndSavesTheSettings)
{
    auto app = MakeApp();
    app->Init();
    // Requests shutdown from another thread at the 30th update, so Run has to notice the request
    // itself.
    app->onUpdate = [&] {
        if (app->mUpdateCount == 30)
            std::thread([&] { app->Shutdown(); }).join();
    };
    app->Run();
    EXPECT_TRUE(app->mShutdown);
    EXPECT_GE(app->mUpdateCount, 30);
    EXPECT_FALSE(app->mCursorThreadRunning);
    EXPECT_TRUE(app->mLoadingThreadCompleted);
    EXPECT_FALSE(app->mRunning);
    // The end's settings reach the disk in one write, as the application object goes.
    app.reset();
    platform::RegistryStore store(dir.path() + "/config/Quarnworks/Lexorb/registry");
    // Starts at 1 so that reading 0 proves the stored value was written.
    std::uint32_t value = 1;
    ASSERT_TRUE(store.read_dword("SOFTWARE\\Quarnworks\\LexorbTest", "InProgress", value));
    EXPECT_EQ(value, 0u);
}

TEST_F(AppTest, LoadingCompletesOnTheMainThreadAfterTheThreadFinishes)
{
    struct LoadingApp : TestApp {
        using TestApp::TestApp;
        void LoadingThreadBody() override
        {
            // Four tasks with one complete gives a progress of 1 / 4 = 0.25.
            mNumLoadingThreadTasks = 4;
            mCompletedLoadingThreadTasks = 1;
        }
        void LoadingCompleted() override { ++completions; }
        int completions = 0;
    };
    LoadingApp app(dir.path());
    app.Init();
    EXPECT_DOUBLE_EQ(app.GetLoadingProgress(), 0.0);
    app.BeginLoadingThread();
    app.WaitForLoadingThread();
    EXPECT_DOUBLE_EQ(app.GetLoadingProgress(), 0.25);
    // The thread has finished, but mLoaded waits for the main thread.
    EXPECT_FALSE(app.mLoaded);
    // This tick on the main thread calls LoadingCompleted once and sets progress to 1.0.
    app.RunUpdateTick();
    EXPECT_TRUE(app.mLoaded);
    EXPECT_EQ(app.completions, 1);
    EXPECT_DOUBLE_EQ(app.GetLoadingProgress(), 1.0);
}

} // namespace
} // namespace apptest

#include "engine/sound/FModMusicInterface.h"

namespace apptest {
namespace {

// Records every volume applied and counts updates and stops, so the test can see what the app
// passed on.
struct RecordingMusic : Zesty::MusicInterface {
    void SetVolume(double volume) override { volumes.push_back(volume); }
    void Update() override { ++updates; }
    void StopAllMusic() override { ++stops; }
    std::vector<double> volumes;
    int updates = 0;
    int stops = 0;
};

TEST_F(AppTest, CountedMutingAppliesVolumesToTheMusic)
{
    auto app = MakeApp();
    auto* music = new RecordingMusic;
    app->mMusicInterface = music;
    app->SetMusicVolume(0.6);
    // Two mutes, one of them automatic: the count goes to 2.
    app->Mute(false);
    app->Mute(true);
    EXPECT_TRUE(app->IsMuted());
    EXPECT_DOUBLE_EQ(app->GetMusicVolume(), 0.6); // the stored volume, not 0
    // Stored as the volume to restore, while the music gets 0.
    app->SetMusicVolume(0.4);                     // stored, applied as 0 while muted
    EXPECT_DOUBLE_EQ(music->volumes.back(), 0.0);
    app->Unmute(true);
    // One mute still remains, so the music stays at 0.
    EXPECT_DOUBLE_EQ(music->volumes.back(), 0.0);
    app->Unmute(false);
    // The count reaches 0, and the stored 0.4 is applied.
    EXPECT_DOUBLE_EQ(music->volumes.back(), 0.4);
    app->Unmute(false); // at 0 nothing changes
    EXPECT_EQ(app->mMuteCount, 0);
    EXPECT_EQ(app->mAutoMuteCount, 0);

    app->UpdateTick();
    EXPECT_EQ(music->updates, 1);
    app->Shutdown();
    EXPECT_EQ(music->stops, 1);
}

TEST_F(AppTest, MusicInterfaceFollowsTheAudioSwitches)
{
    auto app = MakeApp();
    std::unique_ptr<Zesty::MusicInterface> silent(app->MakeMusicInterface(nullptr));
    // Compares exact dynamic types, so the default is the base interface itself, not a subclass.
    EXPECT_EQ(typeid(*silent), typeid(Zesty::MusicInterface));
    app->mNoSoundNeeded = false;
    app->mWantFMod = true;
    // FMod is chosen only once sound is needed and FMod is wanted.
    std::unique_ptr<Zesty::MusicInterface> second(app->MakeMusicInterface(nullptr));
    EXPECT_NE(dynamic_cast<Zesty::FModMusicInterface*>(second.get()), nullptr);
}

namespace loop_screen_saver {

// Runs the loop for ms of the application's clock; false when it ran out of steps (a
// loop that never sleeps).
bool RunFor(TestApp& app, std::uint32_t ms)
{
    const std::uint32_t start = app.clock;
    // Bounded at 100000 steps, because a loop that never sleeps never advances the clock.
    for (int steps = 0; app.clock - start < ms; ++steps) {
        if (steps > 100000)
            return false;
        bool updated = false;
        app.UpdateStep(updated);
    }
    return true;
}

void LoseFocus(TestApp& app)
{
    platform::InputEvent lost;
    lost.kind = platform::InputEvent::Kind::FocusLost;
    app.Inject(lost);
    app.DrainInput();
}

platform::ScreenSaverStatus Saver(int timeout, std::uint32_t idle, bool running = false)
{
    platform::ScreenSaverStatus status;
    status.timeout_seconds = timeout;
    // A timeout of 0 means the screen saver is reported as switched off.
    status.active = timeout > 0;
    status.running = running;
    status.idle_ms = idle;
    return status;
}

TEST_F(AppTest, TheLoopRestsWhileTheScreenSaverRunsAndRepaintsWhenItEnds)
{
    auto app = StartApp();
    LoseFocus(*app);
    // Losing focus first, since the pause is only taken in the background.
    app->mWindow->set_offscreen_screen_saver(Saver(60, 1000));
    ASSERT_TRUE(RunFor(*app, 2000));
    EXPECT_FALSE(app->mScreenSaverPaused);

    // Idle past the timeout less two seconds: nothing runs, nothing is drawn, and the loop
    // sleeps while it still takes the messages.
    app->mWindow->set_offscreen_screen_saver(Saver(60, 58001));
    ASSERT_TRUE(RunFor(*app, 1100));
    ASSERT_TRUE(app->mScreenSaverPaused);
    const int updates = app->mUpdateCount;
    const int draws = app->mDrawCount.load();
    app->manager->log.clear();
    // Input is still handled during the pause, but it runs no update and draws nothing.
    app->Inject(Key(platform::InputEvent::Kind::KeyDown, 'M'));
    ASSERT_TRUE(RunFor(*app, 3000));
    EXPECT_TRUE(app->mScreenSaverPaused);
    EXPECT_EQ(app->mUpdateCount, updates);
    EXPECT_EQ(app->mDrawCount.load(), draws);
    EXPECT_EQ(app->manager->InputLog(), std::vector<std::string>{"keydown 77"});

    // Input while the screen saver still runs does not end the pause; once it stops, it
    // does, and the whole tree is painted again.
    app->mWindow->set_offscreen_screen_saver(Saver(60, 10, true));
    ASSERT_TRUE(RunFor(*app, 2000));
    EXPECT_TRUE(app->mScreenSaverPaused);
    app->mWindow->set_offscreen_screen_saver(Saver(60, 10));
    ASSERT_TRUE(RunFor(*app, 2000));
    EXPECT_FALSE(app->mScreenSaverPaused);
    // Over 2000 ms at 10 ms per update, more than 50 updates show that the loop ran again.
    EXPECT_GT(app->mUpdateCount, updates + 50);
    EXPECT_GT(app->mDrawCount.load(), draws);

    // Brought to the foreground, the window holds the screen saver off: the pause ends.
    app->mWindow->set_offscreen_screen_saver(Saver(60, 58001));
    ASSERT_TRUE(RunFor(*app, 1100));
    ASSERT_TRUE(app->mScreenSaverPaused);
    // Raising and showing the window puts it in the foreground, which holds the screen saver off.
    app->mWindow->restore_and_raise();
    app->mWindow->show(true);
    ASSERT_TRUE(RunFor(*app, 1100));
    EXPECT_FALSE(app->mScreenSaverPaused);
}

// One case: where the window is, whether a screen-saver status is reported at all, the status, and
// whether the loop is expected to pause.
struct PauseCase {
    const char* name;
    bool foreground;
    bool windowed;
    bool reported;
    platform::ScreenSaverStatus status;
    bool paused;
};

void PrintTo(const PauseCase& c, std::ostream* os)
{
    *os << c.name;
}

class ScreenSaverPause : public AppTest, public ::testing::WithParamInterface<PauseCase> {};

TEST_P(ScreenSaverPause, StartsOnlyForAnIdleUserInWindowedModeInTheBackground)
{
    const PauseCase& c = GetParam();
    auto app = StartApp();
    app->mWindow->show(true); // as Run shows it
    if (!c.foreground)
        LoseFocus(*app);
    // Overrides the windowed flag to cover the full-screen case.
    app->mIsPhysWindowed = c.windowed;
    if (c.reported)
        app->mWindow->set_offscreen_screen_saver(c.status);
    ASSERT_TRUE(RunFor(*app, 1500));
    EXPECT_EQ(app->mScreenSaverPaused, c.paused);
}

// 58001 and 57999 ms sit on either side of the 58000 ms threshold for a 60 s timeout. With a 2 s
// timeout, the case name and the 1001 ms idle show a one-second wait.
INSTANTIATE_TEST_SUITE_P(
    Cases, ScreenSaverPause,
    ::testing::Values(PauseCase{"IdleInTheBackground", false, true, true, Saver(60, 58001), true},
                      PauseCase{"NotYetIdleEnough", false, true, true, Saver(60, 57999), false},
                      PauseCase{"AShortTimeoutWaitsOneSecond", false, true, true, Saver(2, 1001), true},
                      PauseCase{"InTheForegroundItIsHeldOff", true, true, true, Saver(60, 600000), false},
                      PauseCase{"FullScreen", false, false, true, Saver(60, 600000), false},
                      PauseCase{"NoneReported", false, true, false, Saver(60, 600000), false},
                      PauseCase{"SwitchedOff", false, true, true, Saver(0, 600000), false}),
    [](const ::testing::TestParamInfo<PauseCase>& info) { return std::string(info.param.name); });

TEST_F(AppTest, TheScreenSaverItselfNeverPausesForTheScreenSaver)
{
    auto app = StartApp();
    LoseFocus(*app);
    // Even idle past the timeout and in the background, an app that is itself the screen saver
    // never pauses.
    app->mIsScreenSaver = true;
    app->mWindow->set_offscreen_screen_saver(Saver(60, 600000));
    ASSERT_TRUE(RunFor(*app, 1500));
    EXPECT_FALSE(app->mScreenSaverPaused);
}

} // namespace loop_screen_saver

} // namespace
} // namespace apptest
