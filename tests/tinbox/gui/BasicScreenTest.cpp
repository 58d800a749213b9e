/*
 * Checks how BasicScreen and ScreenSystem place screens in a Zesty::WidgetManager. A push adds the
 * screen's fade layer widget and then its root control widget; a modal push also shows the fade
 * and centres the root, and a normal push hides the screen below. Pushes and pops take effect on
 * system.update(), so tests call it after each one. TestScreen logs its ok, cancel and removed
 * hooks into a shared Log, and key() feeds raw KeyDown messages through the system. Further tests
 * cover the fade colour, routing of events between stacked screens, the lifetimes of screens and
 * systems, and the sizing, containment and reparenting rules of the base Control.
 */
#include "engine/graphics/MemoryImage.h"
#include "engine/widget/WidgetManager.h"
#include "platform/window/messages.h"
#include "tinbox/gui/BasicScreen.h"
#include "tinbox/gui/Control.h"
#include "tinbox/gui/Event.h"
#include "tinbox/gui/ScreenControl.h"
#include "tinbox/gui/ScreenSystem.h"
#include "tinbox/gui/Skin.h"
#include "tinbox/gui/StaticImage.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using namespace quarn::tinbox;
namespace msg = platform::msg;
using Log = std::vector<std::string>;

class TestScreen : public BasicScreen {
public:
    // The base is built from "root/" + name before the name member is moved from the parameter.
    // Base classes are initialised before members, so the parameter is still whole when the path
    // is formed.
    TestScreen(ScreenSystem& system, std::string name, Log& log)
        : BasicScreen(system, "root/" + name), name(std::move(name)), log(log)
    {
    }
    void on_ok() override { log.push_back(name + " ok"); }
    void on_cancel() override { log.push_back(name + " cancel"); }
    void on_removed() override { log.push_back(name + " removed"); }

    std::string name;
    Log& log;
};

// Takes key presses for itself.
class KeyTaker : public Control {
public:
    using Control::Control;
    // Accepting and handling every event lets this control take Enter before the screen's own
    // handling sees it.
    EventResult accept_event(quarn::events::Event&) override { return EventResult(true); }
    EventResult handle_event(quarn::events::Event&) override { return EventResult(true); }
};

std::uint32_t first_pixel(const BasicScreen& screen)
{
    // The fade is a single colour, so its first pixel stands for the whole image.
    return screen.fade_image().GetPixels()[0];
}

class BasicScreenTest : public ::testing::Test {
protected:
    // Sets the 800x600 base size that the fade images below are expected to match.
    void SetUp() override { set_skin_base_size(800, 600); }

    std::vector<Zesty::Widget*> widgets() const
    {
        // Copies the manager's children in their order, so comparisons check the stacking as well.
        return {manager.mChildren.begin(), manager.mChildren.end()};
    }
    void key(int code) { system.dispatch_message(msg::KeyDown, static_cast<std::uint32_t>(code), 0); }

    Zesty::WidgetManager manager{nullptr};
    // The manager is declared first, so it exists when the system takes its address and is
    // destroyed after the system.
    ScreenSystem system{&manager, nullptr};
    Log log;
};

TEST_F(BasicScreenTest, PushInstallsTheFadeLayerUnderTheRootControl)
{
    TestScreen a(system, "a", log);
    EXPECT_TRUE(widgets().empty()); // nothing before the push runs
    system.push_screen(&a);
    system.update();
    // The fade layer goes in first, which puts it under the root control.
    EXPECT_EQ(widgets(), (std::vector<Zesty::Widget*>{a.fade_layer().widget(), a.control().widget()}));
    EXPECT_FALSE(a.fade_layer().is_visible()); // only a modal screen shows it
    // Every flag but the repaint on every tick: a screen is repainted when it changes.
    EXPECT_EQ(a.control().widget()->mFlagMasks.mAddFlags, 61);
    EXPECT_EQ(a.control().widget()->mFlagMasks.mRemoveFlags, 0);
    EXPECT_EQ(a.fade_image().mWidth, 800);
    EXPECT_EQ(a.fade_image().mHeight, 600);
}

// Nothing repaints a shown screen on every tick; a modal screen and the fade under it let
// the screen below show through, so repainting the modal screen repaints that too.
TEST_F(BasicScreenTest, RepaintingAModalScreenRepaintsWhatShowsThroughIt)
{
    TestScreen a(system, "a", log);
    TestScreen b(system, "b", log);
    a.control().set_size({800, 600});
    b.control().set_size({200, 100});
    system.push_screen(&a);
    system.update();
    system.push_modal_screen(&b);
    system.update();
    // Clears the invalid flag on every widget so the tick below starts from a clean state.
    const auto clean = [&] {
        for (Zesty::Widget* widget : widgets())
            widget->mInvalid = false;
    };
    clean();
    // A tick with nothing changed must leave every widget valid, which shows that no widget
    // repaints on each tick.
    manager.TickAll();
    for (Zesty::Widget* widget : widgets())
        EXPECT_FALSE(widget->mInvalid) << "a tick with no change";
    b.control().mark_dirty();
    EXPECT_TRUE(b.control().widget()->mInvalid);
    EXPECT_TRUE(b.fade_layer().widget()->mInvalid);
    EXPECT_TRUE(a.control().widget()->mInvalid);
}

TEST_F(BasicScreenTest, ModalPushShowsTheFadeCentresTheRootAndKeepsTheScreenBelow)
{
    TestScreen a(system, "a", log);
    TestScreen b(system, "b", log);
    a.control().set_position({10, 20});
    b.control().set_size({200, 100});
    system.push_screen(&a);
    system.update();
    system.push_modal_screen(&b);
    system.update();

    EXPECT_EQ(widgets(), (std::vector<Zesty::Widget*>{a.fade_layer().widget(), a.control().widget(),
                                                      b.fade_layer().widget(), b.control().widget()}));
    EXPECT_EQ(system.modal_count(), 1);
    EXPECT_TRUE(b.fade_layer().is_visible());
    // The modal root is centred in 800x600: (800 - 200) / 2 = 300 and (600 - 100) / 2 = 250.
    EXPECT_EQ(b.control().position(), Zesty::Point(300, 250));
    EXPECT_TRUE(b.control().is_centered());
    EXPECT_EQ(a.control().position(), Zesty::Point(10, 20)); // a non-modal root keeps its place
    EXPECT_EQ(a.control().widget()->mFlagMasks.mRemoveFlags, 0); // still drawn under the fade

    // The pop takes effect on update. It removes only b's two widgets and calls only b's
    // on_removed.
    system.pop_screen();
    system.update();
    EXPECT_EQ(widgets(), (std::vector<Zesty::Widget*>{a.fade_layer().widget(), a.control().widget()}));
    EXPECT_EQ(system.modal_count(), 0);
    EXPECT_FALSE(b.fade_layer().is_visible());
    EXPECT_EQ(log, Log{"b removed"});
}

TEST_F(BasicScreenTest, NormalPushHidesTheScreenBelowButKeepsItsWidgets)
{
    TestScreen a(system, "a", log);
    TestScreen b(system, "b", log);
    system.push_screen(&a);
    system.push_screen(&b);
    system.update();
    EXPECT_EQ(widgets().size(), 4u);
    // a's masks flip: nothing is added and the remove mask is set, so a is hidden while its
    // widgets stay in the manager.
    EXPECT_EQ(a.control().widget()->mFlagMasks.mAddFlags, 0);
    EXPECT_EQ(a.control().widget()->mFlagMasks.mRemoveFlags, 63);
}

TEST_F(BasicScreenTest, FadeDependsOnTheModalScreensAtConstruction)
{
    TestScreen a(system, "a", log);
    // Built with no modal screen up, a gets 0x80000000.
    EXPECT_EQ(first_pixel(a), 0x80000000u);
    system.push_modal_screen(&a);
    system.update();
    TestScreen b(system, "b", log);
    // Built while one modal screen is up, b starts lighter. The top byte 0x40 is 64, and
    // fade_alpha reads it back as 64/255.
    EXPECT_EQ(first_pixel(b), 0x40000000u);
    EXPECT_NEAR(b.fade_alpha(), 64.0f / 255.0f, 1e-6);

    // set_fade writes the fraction times 255, rounded, into the top byte: 0.5 × 255 = 127.5
    // becomes 0x80, 0 gives 0 and 1 gives 0xFF.
    b.set_fade(0.5f);
    EXPECT_EQ(first_pixel(b), 0x80000000u);
    b.set_fade(0.0f);
    EXPECT_EQ(first_pixel(b), 0u);
    EXPECT_EQ(b.fade_alpha(), 0.0f);
    b.set_fade(1.0f);
    EXPECT_EQ(first_pixel(b), 0xFF000000u);
}

// The fade keeps a palette and an index array with no pixel array, so set_fade only rewrites
// mPalette[0]. The last index, at 800 * 600 - 1, still points to entry 0, and 0.25 gives 0x40
// there.
TEST_F(BasicScreenTest, FadeIsHeldAsOneColourPalette)
{
    TestScreen a(system, "a", log);
    const Zesty::MemoryImage& fade = a.fade_image();
    ASSERT_NE(fade.mPalette, nullptr);
    EXPECT_EQ(fade.mPixels, nullptr);
    EXPECT_EQ(fade.mPalette[0], 0x80000000u);
    a.set_fade(0.25f);
    ASSERT_NE(fade.mPalette, nullptr);
    EXPECT_EQ(fade.mPixels, nullptr);
    EXPECT_EQ(fade.mPalette[0], 0x40000000u);
    EXPECT_EQ(fade.mIndices[800 * 600 - 1], 0);
}

TEST_F(BasicScreenTest, EnterAndEscapeReachTheTopScreenWhenNoControlTookThem)
{
    TestScreen a(system, "a", log);
    TestScreen b(system, "b", log);
    system.push_screen(&a);
    system.push_screen(&b);
    system.update();
    // b is on top, so Enter (13) reaches b's on_ok and Escape (27) its on_cancel, while 'A' calls
    // neither.
    key(13);
    key(27);
    key('A');
    EXPECT_EQ(log, (Log{"b ok", "b cancel"}));

    log.clear();
    // Once a child of b takes the key, the screen's Enter handling is skipped.
    KeyTaker taker(&b.control(), "");
    key(13);
    EXPECT_TRUE(log.empty());
}

TEST_F(BasicScreenTest, TheTopOrModalRootReportsEveryEventHandled)
{
    TestScreen a(system, "a", log);
    TestScreen b(system, "b", log);
    system.push_screen(&a);
    system.update();
    system.push_modal_screen(&b);
    system.update();
    Input input;
    KeyPressEvent event(input, 'A', 0);
    // The modal root reports the key handled even though it has no children, while a, under it,
    // does not.
    EXPECT_TRUE(b.control().handle_event(event).handled());
    EXPECT_FALSE(a.control().handle_event(event).handled());
    // Enter on a screen that is not the top does nothing.
    KeyPressEvent enter(input, 13, 0);
    a.control().handle_event(enter);
    EXPECT_TRUE(log.empty());
}

TEST_F(BasicScreenTest, ControlsOfAScreenUnderTheTopSeeEveryEventAsHandled)
{
    struct Seeing : Control {
        using Control::Control;
        EventResult accept_event(quarn::events::Event&) override { return EventResult(true); }
        EventResult handle_event(quarn::events::Event& event) override
        {
            // A non-null handler means some control already claimed the event before this one saw
            // it.
            handled_before = event.handler() != nullptr;
            return EventResult();
        }
        bool handled_before = false;
    };
    TestScreen a(system, "a", log);
    TestScreen b(system, "b", log);
    Seeing below(&a.control(), "");
    Seeing above(&b.control(), "");
    system.push_screen(&a);
    system.update();
    system.push_modal_screen(&b);
    system.update();
    system.dispatch_message(msg::LButtonDown, 0, 0);
    EXPECT_FALSE(above.handled_before);
    // The control on the modal screen sees the click unclaimed, and the one on the screen below
    // sees it already handled.
    EXPECT_TRUE(below.handled_before);
}

TEST_F(BasicScreenTest, DestroyingAPushedScreenTakesItsWidgetsOut)
{
    auto a = std::make_unique<TestScreen>(system, "a", log);
    system.push_screen(a.get());
    system.update();
    // Destroying a pushed screen takes its widgets out of the manager at once, without waiting for
    // update.
    a.reset();
    EXPECT_TRUE(widgets().empty());
    system.update(); // the queued pop passes over the null entry
    EXPECT_TRUE(system.is_empty());
}

TEST(BasicScreenLifetimeTest, AScreenMayOutliveItsSystem)
{
    set_skin_base_size(800, 600);
    Zesty::WidgetManager manager(nullptr);
    Log log;
    std::unique_ptr<TestScreen> screen;
    {
        // The system is destroyed at the end of this scope while the screen, and the manager, live
        // on.
        ScreenSystem system(&manager, nullptr);
        screen = std::make_unique<TestScreen>(system, "a", log);
        system.push_screen(screen.get());
        system.update();
    }
    // Once the system is gone the screen reports no system, yet its later destruction still
    // removes its widgets from the manager.
    EXPECT_EQ(screen->screen_system(), nullptr);
    screen.reset(); // its widgets still leave the manager
    EXPECT_TRUE(manager.mChildren.empty());
}

TEST(ControlTest, SizesAreClampedAndUnchangedValuesCallNothing)
{
    struct Counting : Control {
        void on_size_changing(Zesty::Point&) override { ++changing; }
        void on_size_changed() override { ++changed; }
        int changing = 0, changed = 0;
    } control;
    // Negative parts are clamped to zero, so {-5, 10} becomes {0, 10}. Setting {0, 10} again
    // changes nothing and calls no hook, which leaves both counters at 1.
    control.set_size({-5, 10});
    EXPECT_EQ(control.size(), Zesty::Point(0, 10));
    control.set_size({0, 10});
    EXPECT_EQ(control.changing, 1);
    EXPECT_EQ(control.changed, 1);
}

TEST(ControlTest, ContainsUsesWindowCoordinates)
{
    Control parent;
    parent.set_position({100, 0});
    parent.set_size({300, 300});
    Control child(&parent, "");
    child.set_position({10, 10});
    child.set_size({20, 20});
    // contains works in window coordinates. The child's absolute position is the parent's (100, 0)
    // plus its own (10, 10), which is (110, 10); so (110, 10) is inside and (10, 10), its local
    // origin, is not.
    EXPECT_TRUE(child.contains({110, 10}));
    EXPECT_FALSE(child.contains({10, 10}));
    EXPECT_EQ(child.absolute_position(), Zesty::Point(110, 10));
}

TEST(ControlTest, AddChildMovesAControlFromItsOldParent)
{
    struct Parent : Control {
        void on_child_added() override { ++added; }
        int added = 0;
    } first, second;
    // Building the child with first as its parent counts one addition there. add_child then moves
    // its widget from first to second and counts one addition on second.
    Control child(&first, "");
    second.add_child(&child);
    EXPECT_EQ(child.parent(), &second);
    EXPECT_FALSE(first.widget()->HasChild(child.widget()));
    EXPECT_TRUE(second.widget()->HasChild(child.widget()));
    EXPECT_EQ(first.added, 1);
    EXPECT_EQ(second.added, 1);
}

TEST(ControlTest, ANullParentIsRefused)
{
    // A null parent throws std::logic_error; a control without a parent is made with the default
    // constructor instead.
    EXPECT_THROW(Control(nullptr, ""), std::logic_error);
}

} // namespace
