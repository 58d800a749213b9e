// The application's shutdown handler runs once: it is cleared before it runs.
#include "game/app/App.h"

#include "support/GameDoubles.h"
#include "support/GameHarness.h"
#include "tinbox/gui/ScreenSystem.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

using gametest::GameHarness;
using gametest::GameSandbox;
using gametest::StubExitScreen;

// A screen that adds nothing to Screen; SetUp pushes one as the base of the screen stack before
// the first step.
class KeepRunning : public quarn::screens::Screen {
public:
    using Screen::Screen;
};

class ShutdownHandler : public ::testing::Test {
protected:
    void SetUp() override
    {
        quarn::lexorb::GameSeams seams;
        // The seam makes the close confirmation a StubExitScreen, so a test can cast exit_screen()
        // to it and give the answer itself.
        seams.create_on_close_exit_screen = [this](std::function<void(bool)> answer) {
            return std::make_unique<StubExitScreen>(harness->app().screens(), std::move(answer));
        };
        harness = std::make_unique<GameHarness>(sandbox, seams);
        ASSERT_EQ(harness->start_code(), 0);
        base = std::make_unique<KeepRunning>(harness->app().screens());
        harness->app().screens().push_screen(base.get());
        harness->step();
    }
    // The app holds the base screen only as a raw pointer, so the harness is destroyed first and
    // the screen after it.
    void TearDown() override
    {
        harness.reset();
        base.reset();
    }

    // Declared before the harness, so it is built before the harness that SetUp makes on it and
    // outlives it.
    GameSandbox sandbox{gametest::fixture_game_folder()};
    std::unique_ptr<GameHarness> harness;
    std::unique_ptr<KeepRunning> base;
};

TEST_F(ShutdownHandler, AConfirmedCloseRunsItOnceThoughTheEngineShutsDownAfterwards)
{
    int runs = 0;
    harness->app().set_shutdown_handler([&] { ++runs; });
    harness->app().enable_close_confirmation();
    harness->request_close();
    harness->step();
    auto* exit_screen = dynamic_cast<StubExitScreen*>(harness->app().exit_screen());
    ASSERT_NE(exit_screen, nullptr);
    // The answer runs the handler at once, before the next step; the later step and finish() must
    // not run it a second time.
    exit_screen->answer(true);
    EXPECT_EQ(runs, 1);
    harness->step();
    EXPECT_TRUE(harness->has_ended());
    EXPECT_EQ(harness->finish(), 0);
    EXPECT_EQ(runs, 1);
}

TEST_F(ShutdownHandler, TheEnginesShutdownRunsItOnce)
{
    int runs = 0;
    harness->app().set_shutdown_handler([&] { ++runs; });
    harness->app().ShutdownStarted();
    // The second call finds the handler already cleared, so runs stays 1.
    harness->app().ShutdownStarted();
    EXPECT_EQ(runs, 1);
}

TEST_F(ShutdownHandler, AHandlerMaySetTheNextOneOrClearItselfWhileItRuns)
{
    int first = 0;
    int second = 0;
    // A handler set from inside the running one is kept: the next ShutdownStarted runs that one,
    // not the first again.
    harness->app().set_shutdown_handler([&] {
        ++first;
        harness->app().set_shutdown_handler({});
        harness->app().set_shutdown_handler([&] { ++second; });
    });
    harness->app().ShutdownStarted();
    EXPECT_EQ(first, 1);
    harness->app().ShutdownStarted();
    EXPECT_EQ(second, 1);
    EXPECT_EQ(first, 1);
}

} // namespace
