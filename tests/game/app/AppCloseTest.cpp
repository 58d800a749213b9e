/*
 * Tests the program's close flow by running the app through a GameHarness whose seams swap in a
 * stub profile manager and a stub exit screen factory. The stub profile manager reports whatever
 * game the test points active at, and the factory counts the exit screens it makes. SetUp starts
 * the app, puts a base screen on the stack, steps once and registers a counting listener on the
 * stub game. Each test requests a close, steps the harness, and then checks the stack, the exit
 * dialog state and whether the program ended.
 */
#include "game/app/App.h"

#include "support/GameDoubles.h"
#include "support/GameHarness.h"
#include "tinbox/MusicPlayer.h"
#include "tinbox/gui/ScreenSystem.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

using gametest::GameHarness;
using gametest::GameSandbox;
using gametest::StubExitScreen;
using gametest::StubGame;
using gametest::StubProfiles;
using quarn::lexorb::App;

// A screen to keep the program running.
class BaseScreen : public quarn::screens::Screen {
public:
    using Screen::Screen;
};

// A listener that only counts.
struct Counter : quarn::lexorb::GameEventListener {
    // Counts new-row events, so a test can tell whether this listener still receives the game's
    // events after the listeners are cleared.
    void on_new_row() override { ++rows; }
    int rows = 0;
};

// The fixture game started with doubles for the profile manager (whose active game the
// test controls) and the exit dialog, and a base screen on the stack.
class CloseFlow : public ::testing::Test {
protected:
    void SetUp() override
    {
        quarn::lexorb::GameSeams seams;
        // Passes the address of active, not its value, which lets a test set active after SetUp
        // has built the harness.
        seams.make_user_manager = [this] { return std::make_unique<StubProfiles>(&active); };
        // Each call counts one exit screen and hands the stub the app's answer callback; a test
        // calls answer() on the stub to play the player's choice.
        seams.create_on_close_exit_screen = [this](std::function<void(bool)> answer) {
            ++exit_screens_made;
            return std::make_unique<StubExitScreen>(harness->app().screens(), std::move(answer));
        };
        harness = std::make_unique<GameHarness>(sandbox, seams);
        ASSERT_EQ(harness->start_code(), 0);
        // The base screen keeps the stack non-empty, so with the exit screen on top the stack
        // holds exactly two screens.
        base = std::make_unique<BaseScreen>(app().screens());
        app().screens().push_screen(base.get());
        harness->step();
        game.events()->add_listener(&counter);
    }
    void TearDown() override
    {
        // The harness is reset before base because the app's screen stack was given base's raw
        // pointer.
        harness.reset();
        base.reset();
    }

    App& app() { return harness->app(); }
    quarn::screens::Screen* top() { return app().screens().top_screen(); }
    // Yields null both when no exit screen exists and when it is not a StubExitScreen.
    StubExitScreen* exit_screen() { return dynamic_cast<StubExitScreen*>(app().exit_screen()); }
    void close_and_step()
    {
        // A single step after the request lets the app handle the close before the test checks it.
        harness->request_close();
        harness->step();
    }

    GameSandbox sandbox{gametest::fixture_game_folder()};
    StubGame game;
    quarn::lexorb::Game* active = nullptr;
    Counter counter;
    int exit_screens_made = 0;
    std::unique_ptr<GameHarness> harness;
    std::unique_ptr<BaseScreen> base;
};

// Close confirmation is never enabled here, so even with an active game the close ends the program
// and no exit screen is made.
TEST_F(CloseFlow, BeforeTheMainMenuWasShownTheWindowClosesWithoutAQuestion)
{
    active = &game;
    close_and_step();
    EXPECT_TRUE(harness->has_ended());
    EXPECT_EQ(exit_screens_made, 0);
    EXPECT_EQ(harness->finish(), 0);
}

TEST_F(CloseFlow, ACloseIsAskedAndAnsweringNoKeepsTheProgramRunning)
{
    app().enable_close_confirmation();
    close_and_step();
    EXPECT_FALSE(harness->has_ended());
    ASSERT_NE(exit_screen(), nullptr);
    EXPECT_EQ(top(), exit_screen());
    EXPECT_TRUE(exit_screen()->is_modal());
    EXPECT_TRUE(app().is_exit_dialog_shown());

    exit_screen()->answer(false);
    harness->step();
    EXPECT_EQ(top(), base.get());
    EXPECT_FALSE(app().is_exit_dialog_shown());
    EXPECT_FALSE(harness->has_ended());
}

TEST_F(CloseFlow, ASecondCloseWhileTheExitScreenIsOnTopChangesNothing)
{
    app().enable_close_confirmation();
    close_and_step();
    StubExitScreen* first = exit_screen();
    ASSERT_NE(first, nullptr);
    close_and_step();
    EXPECT_EQ(exit_screens_made, 1);
    EXPECT_EQ(exit_screen(), first);
    EXPECT_EQ(top(), first);
    EXPECT_EQ(app().screens().stack().size(), 2u);
    EXPECT_FALSE(harness->has_ended());
}

// While the game reports it cannot close, the close stays deferred across the three steps, and the
// first step after closable turns true makes the question appear.
TEST_F(CloseFlow, WhileTheGameCannotCloseTheQuestionWaitsForTheFirstUpdateAfterItCan)
{
    active = &game;
    game.closable = false;
    app().enable_close_confirmation();
    close_and_step();
    harness->step(3);
    EXPECT_TRUE(app().is_close_deferred());
    EXPECT_EQ(exit_screens_made, 0);
    EXPECT_EQ(top(), base.get());

    game.closable = true;
    harness->step();
    EXPECT_FALSE(app().is_close_deferred());
    EXPECT_EQ(exit_screens_made, 1);
    EXPECT_EQ(top(), exit_screen());
    EXPECT_FALSE(harness->has_ended());
}

TEST_F(CloseFlow, YesClearsTheGamesListenersPopsEveryScreenAndRunsTheShutdownHandler)
{
    active = &game;
    int handler_runs = 0;
    app().set_shutdown_handler([&] { ++handler_runs; });
    app().enable_close_confirmation();
    close_and_step();
    ASSERT_NE(exit_screen(), nullptr);

    // The answer acts at once: the listeners are cleared and the handler runs before any step, and
    // the screens are popped only on the next step.
    exit_screen()->answer(true);
    EXPECT_EQ(game.events()->listener_count(), 0u);
    game.events()->on_new_row();
    EXPECT_EQ(counter.rows, 0);
    EXPECT_EQ(handler_runs, 1);
    EXPECT_FALSE(app().is_exit_dialog_shown());
    harness->step();
    EXPECT_TRUE(app().screens().stack().empty());
    EXPECT_TRUE(harness->has_ended());
    EXPECT_EQ(harness->finish(), 0);
}

TEST_F(CloseFlow, YesWithoutAGameStillEndsTheProgram)
{
    app().enable_close_confirmation();
    close_and_step();
    ASSERT_NE(exit_screen(), nullptr);
    exit_screen()->answer(true);
    harness->step();
    EXPECT_TRUE(harness->has_ended());
}

TEST_F(CloseFlow, ShutdownHandlerCanBeClearedWithAnEmptyFunction)
{
    int handler_runs = 0;
    app().set_shutdown_handler([&] { ++handler_runs; });
    app().set_shutdown_handler({});
    app().ShutdownStarted();
    EXPECT_EQ(handler_runs, 0);
}

// Focus is gained first so that the later loss is a real change; losing focus pauses the app but
// not the music, while set_paused pauses both.
TEST_F(CloseFlow, FocusLossPausesTheGameButNotTheMusicAndResumingResumesIt)
{
    platform::InputEvent focus;
    focus.kind = platform::InputEvent::Kind::FocusGained;
    harness->inject(focus);
    harness->step();
    focus.kind = platform::InputEvent::Kind::FocusLost;
    harness->inject(focus);
    harness->step();
    EXPECT_TRUE(app().is_paused());
    EXPECT_FALSE(app().music_player().is_paused());

    app().set_paused(true);
    EXPECT_TRUE(app().music_player().is_paused());
    app().set_paused(false);
    EXPECT_FALSE(app().is_paused());
    EXPECT_FALSE(app().music_player().is_paused());
}

} // namespace
