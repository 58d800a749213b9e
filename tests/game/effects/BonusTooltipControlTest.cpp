// The tooltip over a bonus shows below the cursor while the cursor is over the bonus.
#include "EffectsFixture.h"

#include "game/effects/BonusTooltipControl.h"
#include "tinbox/gui/BasicScreen.h"
#include "tinbox/gui/Event.h"
#include "tinbox/gui/ScreenControl.h"
#include "tinbox/gui/TextTooltip.h"

#include <gtest/gtest.h>

namespace {

using namespace effects_test;
using controls_test::point_param;
using lx::BonusTooltipControl;

class BonusTooltipTest : public ::testing::Test {
protected:
    BonusTooltipTest()
    {
        // The screen is pushed and updated before the controls are added to it.
        system.push_screen(&screen);
        system.update();
        // The screen system is static and shared by every `BonusTooltipControl`, which is why the
        // destructor clears it before `system` goes away.
        BonusTooltipControl::set_screen_system(&system);
        // Two 40 × 40 bonuses sit at (100, 100) and (200, 100), labelled Freeze and Bomb.
        for (int i = 0; i < 2; ++i) {
            auto tooltip = quarn::tinbox::TextTooltip::create("root/tooltip");
            tooltip->set_text(i == 0 ? "Freeze" : "Bomb");
            controls.push_back(std::make_unique<BonusTooltipControl>(tooltip));
            controls.back()->set_position({100 + 100 * i, 100});
            controls.back()->set_size({40, 40});
            screen.control().add_child(controls.back().get());
        }
    }
    ~BonusTooltipTest() override
    {
        // The cursor is moved off both bonuses first, then the static system is detached, then the
        // tooltip is hidden. Only after that are the controls destroyed and the screen popped.
        move(700, 500);
        BonusTooltipControl::set_screen_system(nullptr);
        system.hide_tooltip();
        controls.clear();
        system.pop_screen();
        system.update();
    }
    void move(int x, int y)
    {
        system.dispatch_message(platform::msg::MouseMove, 0, point_param(x, y));
        system.dispatch_message(platform::msg::MouseMove, 0, point_param(x, y));
    }

    EffectsSkin skin;
    // Declaration order builds widgets and skin before `system`, and `system` before `screen`,
    // which needs `system`. They are destroyed in the reverse order.
    Zesty::WidgetManager widgets{nullptr};
    quarn::tinbox::ScreenSystem system{&widgets, &skin.manager};
    quarn::tinbox::BasicScreen screen{system, ""};
    std::vector<std::unique_ptr<BonusTooltipControl>> controls;
};

TEST_F(BonusTooltipTest, ShowsAtTheCursorAndHidesOnceWhenTheCursorLeaves)
{
    EXPECT_FALSE(BonusTooltipControl::is_tooltip_shown());
    move(120, 110);
    EXPECT_TRUE(BonusTooltipControl::is_tooltip_shown());
    ASSERT_EQ(system.current_tooltip(), controls[0]->text_tooltip());
    // The screen system places the popup centred over (cursor x, cursor y + 5).
    const Zesty::Point size = controls[0]->text_tooltip()->size();
    // Centred horizontally at x 120, with the bottom edge at 110 + 5 = 115.
    EXPECT_EQ(controls[0]->text_tooltip()->position(), Zesty::Point(120 - size.mX / 2, 115 - size.mY));

    // Straight onto the next bonus: its tooltip replaces the first.
    move(220, 110);
    EXPECT_TRUE(BonusTooltipControl::is_tooltip_shown());
    EXPECT_EQ(system.current_tooltip(), controls[1]->text_tooltip());

    // (400, 400) lies over neither bonus, so the tooltip is hidden and the screen system holds
    // none.
    move(400, 400);
    EXPECT_FALSE(BonusTooltipControl::is_tooltip_shown());
    EXPECT_EQ(system.current_tooltip(), nullptr);
}

TEST_F(BonusTooltipTest, AMoveAlreadyTakenByAnotherControlIsLeftAlone)
{
    BonusTooltipControl control(nullptr);
    quarn::tinbox::Input input;
    quarn::tinbox::PositionEvent event(input, 0, 0);
    // The event already names another control as its handler.
    event.set_handler(controls[0].get());
    EXPECT_FALSE(control.handle_event(event).handled());
    // `accept_event` still claims the cursor move even though `handle_event` declined it; a key
    // press is not claimed.
    EXPECT_TRUE(control.accept_event(event).handled());
    quarn::tinbox::KeyPressEvent key(input, 1, 0);
    EXPECT_FALSE(control.accept_event(key).handled());
}

} // namespace
