#pragma once
// A fixture base for the runs that play the real program off screen through its screen
// stack: the harness, the stack read as skin roots, waiting for a screen, and clicks on
// the top screen's widgets found by the skin path they were built from.
#include "game/app/AppSeams.h"
#include "game/records/HighScores.h"
#include "game/records/LevelRecords.h"
#include "platform/system/crt_random.h"
#include "support/GameHarness.h"
#include "tinbox/gui/BasicScreen.h"
#include "tinbox/gui/Control.h"
#include "tinbox/gui/EditBox.h"
#include "tinbox/gui/ListBox.h"
#include "tinbox/gui/LoadingScreen.h"
#include "tinbox/gui/ScreenControl.h"
#include "tinbox/gui/ScreenSystem.h"
#include "tinbox/gui/Slidebar.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace gametest {

// The process's score tables let go (each saves as it goes): the next use reads them
// afresh, from the profiles folder of that moment.
inline void reset_score_tables()
{
    quarn::lexorb::HighScores::reset_instance();
    quarn::lexorb::LevelRecords::reset_instance();
}

// The skin path an engine widget was built from: a control's, or that of the engine
// widgets the skin places directly.
inline std::string widget_path(Zesty::Widget* widget)
{
    namespace tb = quarn::tinbox;
    if (const tb::Control* control = tb::Control::of(widget))
        return control->skin_path();
    if (const auto* box = dynamic_cast<tb::EditBox*>(widget))
        return box->skin_path();
    if (const auto* list = dynamic_cast<tb::ListBox*>(widget))
        return list->skin_path();
    if (const auto* slider = dynamic_cast<tb::Slidebar*>(widget))
        return slider->skin_path();
    return {};
}

inline Zesty::Widget* find_widget(const Zesty::WidgetContainer& from, const std::string& path)
{
    for (Zesty::Widget* child : from.Children()) {
        if (widget_path(child) == path)
            return child;
        if (Zesty::Widget* found = find_widget(*child, path))
            return found;
    }
    return nullptr;
}

class ScreenStackPlay : public ::testing::Test {
protected:
    quarn::tinbox::ScreenSystem& screens() { return harness->app().screens(); }
    quarn::screens::Screen* top() { return screens().top_screen(); }
    template <class Kind>
    Kind* top_as()
    {
        return dynamic_cast<Kind*>(top());
    }
    // The skin root of the top screen, "(no screen)" when it has none.
    std::string top_root()
    {
        const auto* screen = dynamic_cast<quarn::tinbox::BasicScreen*>(top());
        return screen ? screen->root_path() : std::string("(no screen)");
    }
    // The skin roots of the stack, bottom first.
    std::vector<std::string> stack_roots()
    {
        std::vector<std::string> roots;
        for (quarn::screens::Screen* screen : screens().stack()) {
            const auto* basic = dynamic_cast<quarn::tinbox::BasicScreen*>(screen);
            roots.push_back(basic ? basic->root_path() : std::string("(null)"));
        }
        return roots;
    }
    // Steps until the test holds, at most `limit` steps, not counting those in which the
    // loading screen loaded: it loads for a time of the machine's clock each step, so the
    // steps it takes depend on the machine's speed and load. It loads something every step
    // until it is done, so those steps end by themselves.
    bool step_until(const std::function<bool()>& done, int limit = 60)
    {
        for (int counted = 0; counted < limit && !harness->has_ended();) {
            if (done())
                return true;
            const float loaded = loading_progress();
            harness->step();
            if (loaded < 0 || loading_progress() == loaded)
                ++counted;
        }
        return done();
    }
    // How far the loading screen on top has loaded (a screen that is done counts as
    // loading no more); -1 when it is not on top.
    float loading_progress()
    {
        const auto* loading = dynamic_cast<quarn::tinbox::LoadingScreen*>(top());
        if (!loading)
            return -1;
        return loading->is_finished() ? 2 : loading->progress();
    }
    // Waits some steps for the screen of the root to be on top.
    ::testing::AssertionResult comes_up(const std::string& root, int limit = 60)
    {
        if (step_until([&] { return top_root() == root; }, limit))
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << root << " did not come up; the top is " << top_root();
    }

    // The widget of the top screen built from the skin path.
    Zesty::Widget* widget(const std::string& path)
    {
        const auto* screen = dynamic_cast<quarn::tinbox::BasicScreen*>(top());
        return screen ? find_widget(*screen->control().widget(), path) : nullptr;
    }
    bool can_click(const std::string& path)
    {
        Zesty::Widget* found = widget(path);
        return found && found->mVisible && !found->mDisabled;
    }
    // A click at a point of the widget, relative to its top left corner, then a step.
    void click_at(const std::string& path, int x, int y)
    {
        Zesty::Widget* found = widget(path);
        ASSERT_NE(found, nullptr) << "no " << path << " on " << top_root();
        ASSERT_TRUE(found->mVisible) << path << " is hidden";
        ASSERT_FALSE(found->mDisabled) << path << " is disabled";
        const Zesty::Point at = found->ScreenPosition();
        harness->click(at.mX + x, at.mY + y);
        harness->step();
    }
    // A click in the middle of the widget, then a step.
    void click(const std::string& path)
    {
        const Zesty::Widget* found = widget(path);
        ASSERT_NE(found, nullptr) << "no " << path << " on " << top_root();
        click_at(path, found->mWidth / 2, found->mHeight / 2);
    }
    // The pointer moved to a point of the game area, a step, a click there, a step: as a
    // player's hand does, so hover effects see the pointer before the click.
    void click_point(Zesty::Point at)
    {
        harness->move_mouse(at.mX, at.mY);
        harness->step();
        harness->click(at.mX, at.mY);
        harness->step();
    }
    // The same in the middle of a control, which must be visible and enabled.
    void click_control(const quarn::tinbox::Control& control)
    {
        ASSERT_TRUE(control.is_visible()) << control.skin_path();
        ASSERT_TRUE(control.is_enabled()) << control.skin_path();
        const Zesty::Point at = control.absolute_position();
        click_point({at.mX + control.size().mX / 2, at.mY + control.size().mY / 2});
    }

    // The packed game folder copied into the fixture's sandbox, with the switches named here
    // off in its application file; false, and no sandbox, when this build assembles none.
    bool packed_sandbox(std::initializer_list<const char*> switched_off = {})
    {
        if (packed_game_folder().empty())
            return false;
        sandbox = std::make_unique<GameSandbox>(packed_game_folder());
        for (const char* name : switched_off)
            sandbox->set_switch(name, "false");
        return true;
    }

    // The program started in the sandbox as the program starts, with the seams; the
    // off-screen window starts without the focus, and the player comes to it.
    void start_program(const GameSandbox& sandbox,
                       quarn::lexorb::GameSeams seams = quarn::lexorb::installed_game_seams())
    {
        harness = std::make_unique<GameHarness>(sandbox, std::move(seams));
        ASSERT_EQ(harness->start_code(), 0) << ::testing::PrintToString(harness->messages());
        platform::InputEvent focus;
        focus.kind = platform::InputEvent::Kind::FocusGained;
        harness->inject(focus);
    }
    // The program, when it started, ended as the program ends, and let go.
    void end_program()
    {
        if (harness)
            harness->finish();
        harness.reset();
    }

    // The program in the sandbox, up to its main menu with a new player "Ada" and
    // `menu_steps` steps there; the main menu seeds the random generators with `seed`,
    // so a run deals the same board every time.
    void start_new_player(GameSandbox& sandbox, unsigned seed, int menu_steps)
    {
        quarn::lexorb::GameSeams seams = quarn::lexorb::installed_game_seams();
        const auto make_menu = seams.create_main_menu_screen;
        ASSERT_TRUE(make_menu);
        seams.create_main_menu_screen = [make_menu, seed] {
            platform::crt_srand(seed);
            std::srand(seed);
            return make_menu();
        };
        ASSERT_NO_FATAL_FAILURE(start_program(sandbox, std::move(seams)));
        ASSERT_TRUE(comes_up("root/new_user", 600));
        harness->step();
        harness->type_text("Ada");
        harness->step(2);
        ASSERT_NO_FATAL_FAILURE(click("root/new_user/ok"));
        ASSERT_TRUE(comes_up("root/main_menu", 300));
        harness->step(menu_steps);
    }

    // Declared first, so that it goes last: the program runs in it.
    std::unique_ptr<GameSandbox> sandbox;
    std::unique_ptr<GameHarness> harness;
};

} // namespace gametest
