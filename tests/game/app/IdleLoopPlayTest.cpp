// The program's loop left alone, as a player leaves it: on the new player's screen, whose
// only change is its caret, at the main menu, in a running level with the mouse still
// and with the game paused. It draws and presents only what changed, and what it shows
// is always the picture a full repaint gives.
#include "engine/ZestyAppBase.h"
#include "engine/widget/WidgetManager.h"
#include "game/app/App.h"
#include "game/app/AppSeams.h"
#include "game/screens/GameScreen.h"
#include "game/screens/MainMenuScreen.h"
#include "support/GameHarness.h"
#include "support/ScreenStackPlay.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>

namespace {

namespace lx = quarn::lexorb;

using testsupport::vk_space;

class IdleLoop : public gametest::ScreenStackPlay {
protected:
    void SetUp() override
    {
        if (!packed_sandbox({"show_load_progress"}))
            GTEST_SKIP() << "this build assembles no packed game folder";
        ASSERT_NO_FATAL_FAILURE(start_program(*sandbox));
    }
    void TearDown() override
    {
        end_program();
        sandbox.reset();
    }

    // Frames the loop presents over ms of its clock, once whatever was going on settled.
    int draws_over(std::uint32_t ms)
    {
        harness->run_for(500);
        return draws_during(ms);
    }
    // Frames the loop presents over ms of its clock from now.
    int draws_during(std::uint32_t ms)
    {
        const int before = harness->app().mDrawCount.load();
        harness->run_for(ms);
        return harness->app().mDrawCount.load() - before;
    }

    // The loop's sleeps over ms of its clock from now, each a wake of the main thread, and
    // the updates it ran meanwhile.
    std::pair<int, int> sleeps_and_updates_during(std::uint32_t ms)
    {
        const int sleeps = harness->app().mSleepCount, updates = harness->app().mUpdateCount;
        harness->run_for(ms);
        return {harness->app().mSleepCount - sleeps, harness->app().mUpdateCount - updates};
    }
    // At rest the loop wakes for the application's steps (about 30 a second), not for each
    // of its hundred updates a second, which all still run.
    void expect_rest()
    {
        const auto [sleeps, updates] = sleeps_and_updates_during(3000);
        EXPECT_LE(sleeps, 3 * 31 + 3) << "a wake for each step of the application and each second's present, no more";
        EXPECT_NEAR(updates, 300, 4) << "every update still runs";
    }

    // The part of the screen image the loop repainted over the next updates (an update
    // draws at most one frame, and a frame leaves what it painted in the manager).
    Zesty::Rect painted_during(int updates)
    {
        Zesty::Rect painted;
        harness->app().mWidgetManager->mPaintedArea = Zesty::Rect();
        const int end = harness->app().mUpdateCount + updates;
        while (harness->app().mUpdateCount < end) {
            harness->run_for(1);
            painted = painted.Union(harness->app().mWidgetManager->mPaintedArea);
        }
        return painted;
    }
    // A widget's rectangle on the screen image.
    Zesty::Rect on_screen(Zesty::Widget& widget)
    {
        const Zesty::Rect& mapping = harness->app().mWidgetManager->mMappingDest;
        const Zesty::Point at = widget.ScreenPosition();
        return Zesty::Rect(at.mX - mapping.mX, at.mY - mapping.mY, widget.mWidth, widget.mHeight);
    }

    lx::GameScreen* board_screen()
    {
        auto* screen = top_as<lx::GameScreen>();
        return screen && !screen->child_screen() ? screen : nullptr;
    }

};

TEST_F(IdleLoop, DrawsOnlyWhatChangesAtRest)
{
    {
        SCOPED_TRACE("the new player's screen: its caret blinks");
        ASSERT_TRUE(comes_up("root/new_user", 600));
        const int draws = draws_over(3000);
        EXPECT_GE(draws, 4) << "the caret blinks";
        EXPECT_LE(draws, 9) << "about two frames a second";
        EXPECT_TRUE(harness->frame_is_current());
        // A blink repaints the name's box, not the dialog around it.
        Zesty::Widget* name = widget("root/new_user/edit");
        ASSERT_NE(name, nullptr);
        const Zesty::Rect box = on_screen(*name);
        const Zesty::Rect painted = painted_during(200);
        EXPECT_GT(painted.mWidth * painted.mHeight, 0) << "the caret blinks";
        EXPECT_EQ(painted.Union(box), box) << "painted " << painted.mX << "," << painted.mY << " " << painted.mWidth
                                           << "x" << painted.mHeight << " outside the name's box " << box.mX << ","
                                           << box.mY << " " << box.mWidth << "x" << box.mHeight;
        EXPECT_TRUE(harness->frame_is_current());
        harness->type_text("Ada");
        harness->step(2);
        ASSERT_NO_FATAL_FAILURE(click("root/new_user/ok"));
        ASSERT_TRUE(comes_up("root/main_menu", 300));
    }
    {
        SCOPED_TRACE("the main menu");
        harness->move_mouse(5, 5);
        harness->step(2);
        EXPECT_LE(draws_over(3000), 4) << "once a second";
        EXPECT_TRUE(harness->frame_is_current());
        expect_rest();
        // A button under the mouse lights up, and goes dark again.
        auto* menu = top_as<lx::MainMenuScreen>();
        ASSERT_NE(menu, nullptr);
        const Zesty::Point at = menu->game_button().absolute_position();
        harness->move_mouse(at.mX + menu->game_button().size().mX / 2, at.mY + menu->game_button().size().mY / 2);
        EXPECT_GE(draws_during(100), 1);
        EXPECT_TRUE(harness->frame_is_current());
        harness->move_mouse(5, 5);
        EXPECT_GE(draws_during(100), 1);
        EXPECT_TRUE(harness->frame_is_current());
    }
    {
        SCOPED_TRACE("a level with the mouse still");
        ASSERT_NO_FATAL_FAILURE(click("root/main_menu/game"));
        for (int round = 0; round < 10 && !board_screen(); ++round) {
            ASSERT_TRUE(step_until([&] { return screens().queued_requests().empty(); }, 30));
            harness->step(2);
            if (board_screen())
                break;
            const std::string root = top_root();
            if (root == "root/how_to")
                ASSERT_NO_FATAL_FAILURE(click("root/how_to/ok"));
            else if (root != "root/game")
                FAIL() << "unexpected screen on the way to the board: " << root;
        }
        ASSERT_NE(board_screen(), nullptr) << top_root();
        harness->move_mouse(5, 5);
        const int draws = draws_over(1000);
        EXPECT_GE(draws, 15) << "the level moves";
        EXPECT_LE(draws, 31) << "a frame for each step of the game, no more";
        EXPECT_TRUE(harness->frame_is_current());
    }
    {
        SCOPED_TRACE("the game paused");
        harness->press_key(vk_space);
        harness->step(3);
        ASSERT_NE(board_screen(), nullptr);
        ASSERT_TRUE(board_screen()->is_paused());
        EXPECT_LE(draws_over(3000), 4) << "once a second";
        EXPECT_TRUE(harness->frame_is_current());
        expect_rest();
    }
}

} // namespace
