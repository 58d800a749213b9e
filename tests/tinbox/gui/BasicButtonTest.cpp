/*
 * Drives skinned buttons through a ScreenHarness with mouse moves, presses and releases, and
 * checks hover and pressed flags, click callbacks and the order of the four state hooks.
 * LoggingButton appends each hook call to a shared Log, with a suffix when the pressed flag is
 * set, so whole sequences can be compared at once. Each button reads its place, sound template and
 * input mask from the loaded SkinFixture entry "root/btn" or "root/masked". The sound and tooltip
 * tests use a plain BasicButton because they only check outside effects.
 */
#include "tinbox/gui/BasicButton.h"

#include "ControlsFixture.h"
#include "engine/graphics/MemoryImage.h"
#include "tinbox/gui/Event.h"
#include "tinbox/gui/TextTooltip.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace quarn::tinbox;
using namespace controls_test;
using Log = std::vector<std::string>;

// Writes down the state hooks as they run, with the flags they see.
class LoggingButton : public BasicButton {
public:
    // The name is put in front of every entry so two buttons can share one log; the empty default
    // gives the bare hook names most expectations use.
    LoggingButton(Control* parent, const std::string& path, Log& log, std::string name = "")
        : BasicButton(parent, path), log(log), name(std::move(name))
    {
    }
    void on_selected() override { note("selected"); }
    void on_deselected() override { note("deselected"); }
    void on_activated() override { note("activated"); }
    void on_deactivated() override { note("deactivated"); }
    // is_pressed() is read while the hook runs, so the entry shows the flag at that moment. For
    // example, a hook fired during a release logs "deselected pressed" because the flag is still
    // set.
    void note(const char* what) { log.push_back(name + what + (is_pressed() ? " pressed" : "")); }

    // Held by reference, so the log must outlive the button; each test declares its log before the
    // button that writes to it.
    Log& log;
    std::string name;
};

class BasicButtonTest : public ::testing::Test {
protected:
    void SetUp() override { fixture.load(); }

    SkinFixture fixture;
    // Declared after fixture, and members are built in declaration order, so the manager already
    // exists when the harness takes its address.
    ScreenHarness screen{&fixture.manager};
    Log log;
};

TEST_F(BasicButtonTest, TakesItsPlaceAndSoundFromTheSkin)
{
    LoggingButton button(screen.root(), "root/btn", log);
    // The "root/btn" entry has no mask, so hits depend only on the rectangle.
    EXPECT_EQ(button.position(), Zesty::Point(10, 20));
    EXPECT_EQ(button.size(), Zesty::Point(40, 20));
    EXPECT_EQ(button.sound_template(), "data/sounds/btn_%state%");
    EXPECT_EQ(button.input_mask(), nullptr);
}

TEST_F(BasicButtonTest, APressAndReleaseOverTheButtonClicks)
{
    LoggingButton button(screen.root(), "root/btn", log);
    int clicks = 0;
    button.set_on_click([&] {
        ++clicks;
        log.push_back(std::string("click") + (button.is_pressed() ? " pressed" : ""));
    });
    // (15, 25) lies inside the rectangle from (10, 20) sized 40x20, which covers x 10 to 49 and y
    // 20 to 39.
    screen.move(15, 25);
    EXPECT_TRUE(button.is_hovered());
    screen.press();
    EXPECT_TRUE(button.is_pressed());
    screen.release();
    EXPECT_FALSE(button.is_pressed());
    EXPECT_EQ(clicks, 1);
    // The pressed flag is still set while the release hook and the callback run.
    EXPECT_EQ(log, (Log{"activated", "selected pressed", "deselected pressed", "click pressed"}));
}

TEST_F(BasicButtonTest, MouseSequencesAndTheirHooks)
{
    struct Case {
        const char* name;
        std::vector<std::pair<char, Zesty::Point>> steps; // m move, p press, r release
        Log expected;
        int clicks;
    };
    // In the second case the press starts off the button, so entering and releasing over it fires
    // only the hover hook and no click. In the third case a second press while already pressed
    // selects again, and the one release still clicks once.
    const std::vector<Case> cases = {
        {"press inside, move out, release outside",
         {{'m', {15, 25}}, {'p', {}}, {'m', {300, 300}}, {'r', {}}},
         {"activated", "selected pressed", "deactivated pressed", "deselected pressed"},
         0},
        {"press outside, release inside", {{'m', {300, 300}}, {'p', {}}, {'m', {15, 25}}, {'r', {}}}, {"activated"}, 0},
        {"a press after a press whose release was lost begins a click of its own",
         {{'m', {15, 25}}, {'p', {}}, {'p', {}}, {'r', {}}},
         {"activated", "selected pressed", "selected pressed", "deselected pressed"},
         1},
        {"leaving and coming back before the release still clicks",
         {{'m', {15, 25}}, {'p', {}}, {'m', {0, 0}}, {'m', {16, 26}}, {'r', {}}},
         {"activated", "selected pressed", "deactivated pressed", "activated pressed", "deselected pressed"},
         1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Log seen;
        // A fresh harness and button for each case start every replay with no hover and no press.
        ScreenHarness harness(&fixture.manager);
        LoggingButton button(harness.root(), "root/btn", seen);
        int clicks = 0;
        button.set_on_click([&] { ++clicks; });
        // The press and release steps carry an empty point; only 'm' reads the coordinates.
        for (const auto& [kind, point] : c.steps) {
            if (kind == 'm')
                harness.move(point.mX, point.mY);
            else if (kind == 'p')
                harness.press();
            else
                harness.release();
        }
        EXPECT_EQ(seen, c.expected);
        EXPECT_EQ(clicks, c.clicks);
    }
}

TEST_F(BasicButtonTest, OfTwoOverlappingButtonsOnlyTheTopmostTakesTheCursor)
{
    // Both buttons use one skin entry, so they cover the same rectangle. The one created second,
    // above, takes the hover, the press and the click alone.
    LoggingButton below(screen.root(), "root/btn", log, "below ");
    LoggingButton above(screen.root(), "root/btn", log, "above ");
    int below_clicks = 0, above_clicks = 0;
    below.set_on_click([&] { ++below_clicks; });
    above.set_on_click([&] { ++above_clicks; });
    // The expected log shows that click_at gives the same hooks as a move, a press and a release.
    screen.click_at(20, 30);
    EXPECT_TRUE(above.is_hovered());
    EXPECT_FALSE(below.is_hovered());
    EXPECT_EQ(above_clicks, 1);
    EXPECT_EQ(below_clicks, 0);
    EXPECT_EQ(log, (Log{"above activated", "above selected pressed", "above deselected pressed"}));
}

TEST_F(BasicButtonTest, TheInputMaskShapesTheClickableArea)
{
    // Going by the hit tests below, this button spans x 60 to 99. So (59, 25) and (100, 25) fall
    // just outside it, and (99, 39) is its bottom-right pixel, which the mask marks as hit.
    LoggingButton button(screen.root(), "root/masked", log);
    ASSERT_NE(button.input_mask(), nullptr);
    EXPECT_EQ(button.input_mask()->mWidth, 40);
    int clicks = 0;
    button.set_on_click([&] { ++clicks; });
    // Inside the rectangle, over a transparent mask pixel.
    screen.click_at(65, 25);
    EXPECT_FALSE(button.is_hovered());
    EXPECT_EQ(clicks, 0);
    screen.click_at(90, 25);
    EXPECT_TRUE(button.is_hovered());
    EXPECT_EQ(clicks, 1);
    EXPECT_FALSE(button.hit_test({59, 25}));
    EXPECT_FALSE(button.hit_test({100, 25}));
    EXPECT_TRUE(button.hit_test({99, 39}));
}

TEST_F(BasicButtonTest, AMaskSmallerThanTheButtonIsReadOnlyWithinItself)
{
    LoggingButton button(screen.root(), "root/masked", log);
    // The button grows past its mask: the part without mask pixels is not clickable and
    // nothing is read outside the mask.
    button.set_size({80, 40});
    // After growing to 80x40 the rectangle reaches (139, 59), but the 40-wide mask still covers
    // only its first columns and original rows. So (101, 25), (90, 45) and the far corner are
    // refused, while (99, 39) inside the mask still hits.
    EXPECT_TRUE(button.hit_test({99, 39}));
    EXPECT_FALSE(button.hit_test({101, 25}));
    EXPECT_FALSE(button.hit_test({90, 45}));
    EXPECT_FALSE(button.hit_test({139, 59}));
}

TEST_F(BasicButtonTest, KeyEventsAreNotTaken)
{
    LoggingButton button(screen.root(), "root/btn", log);
    Input input;
    KeyPressEvent key(input, 13, 0);
    // accept_event tells whether the button takes this kind of event: it declines a key press and
    // takes a select press.
    EXPECT_FALSE(button.accept_event(key).handled());
    SelectPressEvent press(input);
    EXPECT_TRUE(button.accept_event(press).handled());
}

TEST_F(BasicButtonTest, StateSoundsNameOneFilePerState)
{
    Log played;
    // The lambda captures played by reference, which is why the player is cleared at the end,
    // before played goes out of scope.
    set_state_sound_player([&](const std::string& file) { played.push_back(file); });
    {
        // This button fills its template's %state% with each hook's name. The inner scope destroys
        // it before the masked button is made.
        BasicButton button(screen.root(), "root/btn");
        screen.click_at(15, 25);
        screen.move(300, 300);
    }
    BasicButton silent(screen.root(), "root/masked");
    // The masked button adds nothing to played, so its skin entry gives it no sound file.
    screen.click_at(90, 25);
    set_state_sound_player(nullptr);
    EXPECT_EQ(played, (Log{"data/sounds/btn_activated", "data/sounds/btn_selected", "data/sounds/btn_deselected",
                           "data/sounds/btn_deactivated"}));
}

TEST_F(BasicButtonTest, TheTooltipIsOfferedOnlyWhileHovered)
{
    BasicButton button(screen.root(), "root/btn");
    std::shared_ptr<Tooltip> tip = TextTooltip::create("root/tip");
    // The tip is stored now, but tooltip() returns it only while the cursor hovers.
    button.set_tooltip(tip);
    EXPECT_EQ(button.tooltip(), nullptr);
    screen.move(15, 25);
    EXPECT_EQ(button.tooltip(), tip);
}

} // namespace

namespace {

// One move message each: the button must see the point of that very move.
TEST_F(BasicButtonTest, ASingleMoveHoversAtItsOwnPoint)
{
    LoggingButton button(screen.root(), "root/btn", log);
    // The move message goes straight through the screen system with its point packed by
    // point_param, so the hover must come from this message's own coordinates.
    screen.system.dispatch_message(platform::msg::MouseMove, 0, point_param(15, 25));
    EXPECT_TRUE(button.is_hovered());
    screen.system.dispatch_message(platform::msg::MouseMove, 0, point_param(300, 300));
    EXPECT_FALSE(button.is_hovered());
    EXPECT_EQ(log, (Log{"activated", "deactivated"}));
}

} // namespace
