#include "engine/widget/WidgetManager.h"
#include "platform/window/messages.h"
#include "tinbox/gui/Control.h"
#include "tinbox/gui/Event.h"
#include "tinbox/gui/ScreenSystem.h"
#include "tinbox/gui/Tooltip.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <typeinfo>
#include <utility>
#include <vector>

namespace {

using namespace quarn::tinbox;
namespace msg = platform::msg;
using Log = std::vector<std::string>;

std::int32_t point_param(int x, int y)
{
    return static_cast<std::int32_t>((static_cast<std::uint32_t>(y & 0xFFFF) << 16) |
                                     static_cast<std::uint32_t>(x & 0xFFFF));
}

// Writes down what it is asked and what it saw; takes part and handles as told.
class RecordingControl : public Control {
public:
    RecordingControl(Log& log, std::string name, Control* parent = nullptr)
        : log_(log), name_(std::move(name))
    {
        if (parent)
            parent->add_child(this);
    }

    quarn::tinbox::EventResult accept_event(quarn::events::Event&) override
    {
        log_.push_back(name_ + " accept");
        return quarn::tinbox::EventResult(accepts);
    }
    quarn::tinbox::EventResult handle_event(quarn::events::Event& event) override
    {
        const auto* handler = dynamic_cast<RecordingControl*>(event.handler());
        log_.push_back(name_ + " handle" + (handler ? " after " + handler->name_ : std::string()));
        if (on_event)
            on_event(event);
        return quarn::tinbox::EventResult(handles);
    }

    bool accepts = true;
    bool handles = false;
    std::function<void(quarn::events::Event&)> on_event;

private:
    Log& log_;
    std::string name_;
};

class DispatchTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        manager.mWidth = 800;
        manager.mHeight = 600;
    }

    void add(Control& control) { manager.AddWidget(control.widget()); }
    void send(std::uint32_t message, std::uint32_t wparam = 0, std::int32_t lparam = 0)
    {
        system.dispatch_message(message, wparam, lparam);
    }

    Zesty::WidgetManager manager{nullptr};
    ScreenSystem system{&manager, nullptr};
    Log log;
};

TEST_F(DispatchTest, TopmostFirstChildrenBeforeParentsAndTheFirstHandlerIsKept)
{
    RecordingControl lower(log, "lower");
    RecordingControl lower_child(log, "lower.child", &lower);
    RecordingControl upper(log, "upper");
    RecordingControl upper_a(log, "upper.a", &upper);
    RecordingControl upper_b(log, "upper.b", &upper);
    RecordingControl upper_b_inner(log, "upper.b.inner", &upper_b);
    add(lower);
    add(upper);
    upper_a.handles = true;
    lower.handles = true;

    send(msg::LButtonDown);
    const Log expected = {
        // Candidates are collected topmost first, last child first, children first.
        "upper.b.inner accept", "upper.b accept", "upper.a accept", "upper accept", "lower.child accept",
        "lower accept",
        // Every candidate is called; the first to handle stays the handler.
        "upper.b.inner handle", "upper.b handle", "upper.a handle", "upper handle after upper.a",
        "lower.child handle after upper.a", "lower handle after upper.a"};
    EXPECT_EQ(log, expected);
}

TEST_F(DispatchTest, ControlsThatDoNotAcceptAreNotCalled)
{
    RecordingControl parent(log, "parent");
    RecordingControl child(log, "child", &parent);
    add(parent);
    child.accepts = false;
    send(msg::KeyDown, 'A');
    EXPECT_EQ(log, (Log{"child accept", "parent accept", "parent handle"}));
}

TEST_F(DispatchTest, DisabledOrHiddenControlsAndTheirChildrenTakeNoPart)
{
    RecordingControl hidden(log, "hidden");
    RecordingControl hidden_child(log, "hidden.child", &hidden);
    RecordingControl disabled(log, "disabled");
    RecordingControl disabled_child(log, "disabled.child", &disabled);
    RecordingControl shown(log, "shown");
    add(hidden);
    add(disabled);
    add(shown);
    hidden.hide();
    disabled.disable();
    send(msg::LButtonUp);
    EXPECT_EQ(log, (Log{"shown accept", "shown handle"}));
}

TEST_F(DispatchTest, WidgetsThatAreNotControlsAreSkipped)
{
    Zesty::Widget plain;
    RecordingControl control(log, "control");
    add(control);
    manager.AddWidget(&plain);
    send(msg::RButtonDown);
    EXPECT_EQ(log, (Log{"control accept", "control handle"}));
    manager.RemoveWidget(&plain);
}

TEST_F(DispatchTest, NothingIsDeliveredWhileAScreenRequestIsQueuedButKeyStateFollows)
{
    RecordingControl control(log, "control");
    add(control);
    quarn::screens::Screen screen(system);
    send(msg::KeyDown, 'K');
    ASSERT_EQ(log.size(), 2u);
    EXPECT_TRUE(system.input().is_key_down('K'));

    system.push_screen(&screen);
    log.clear();
    send(msg::KeyUp, 'K');
    send(msg::MouseMove, 0, point_param(40, 50));
    EXPECT_TRUE(log.empty());
    EXPECT_FALSE(system.input().is_key_down('K'));
    EXPECT_EQ(system.input().cursor_position(), Zesty::Point(40, 50));

    // Once the push ran, the new top reads what lies under the pointer; then input flows.
    system.update();
    EXPECT_EQ(log, (Log{"control accept", "control handle"}));
    log.clear();
    send(msg::LButtonDown);
    EXPECT_EQ(log, (Log{"control accept", "control handle"}));
}

// A screen that comes or goes between the press and the release of a button (or of a
// key) leaves the rest of that gesture with nobody: the screen that appears never gets the
// release, its double click or the key's repeats and characters. The next gesture is its.
TEST_F(DispatchTest, TheRestOfAGestureBegunBeforeTheStackChangedReachesNoScreen)
{
    RecordingControl control(log, "control");
    add(control);
    std::vector<std::string> seen;
    control.on_event = [&](quarn::events::Event& event) { seen.push_back(typeid(event).name()); };
    quarn::screens::Screen first(system), second(system);

    struct Case {
        std::string name;
        std::uint32_t down, up;
        std::uint32_t key;
    };
    const std::vector<Case> cases = {{"left button", msg::LButtonDown, msg::LButtonUp, 0},
                                     {"right button", msg::RButtonDown, msg::RButtonUp, 0},
                                     {"middle button", msg::MButtonDown, msg::MButtonUp, 0},
                                     {"Enter", msg::KeyDown, msg::KeyUp, 13},
                                     {"Escape", msg::SysKeyDown, msg::SysKeyUp, 27}};
    bool push = true;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        send(c.down, c.key);
        ASSERT_EQ(seen.size(), 1u);
        if (push)
            system.push_screen(&first);
        else
            system.pop_screen();
        push = !push;
        system.update();
        seen.clear();
        if (c.key) {
            send(c.down, c.key, platform::key_was_down);
            send(msg::Char, c.key);
        }
        send(c.up, c.key);
        EXPECT_TRUE(seen.empty()) << ::testing::PrintToString(seen);
        EXPECT_FALSE(system.input().is_key_down(static_cast<int>(c.key)));

        // The next press and release are the new screen's.
        send(c.down, c.key);
        send(c.up, c.key);
        EXPECT_EQ(seen.size(), 2u) << ::testing::PrintToString(seen);
        seen.clear();
    }

    // The second click of a double click whose first click opened a screen is the
    // opener's: its press, open and release reach no screen, nor the engine's widgets.
    send(msg::LButtonDown);
    send(msg::LButtonUp);
    system.push_screen(&second);
    system.update();
    EXPECT_TRUE(system.ends_earlier_click(msg::LButtonDoubleClick));
    EXPECT_TRUE(system.ends_earlier_click(msg::RButtonDoubleClick));
    EXPECT_FALSE(system.ends_earlier_click(msg::LButtonDown));
    seen.clear();
    send(msg::LButtonDoubleClick);
    send(msg::LButtonUp);
    EXPECT_TRUE(seen.empty()) << ::testing::PrintToString(seen);
    // A new click is the new screen's, and so is its double click.
    send(msg::LButtonDown);
    send(msg::LButtonUp);
    send(msg::LButtonDoubleClick);
    send(msg::LButtonUp);
    const std::string press = typeid(SelectPressEvent).name(), release = typeid(SelectReleaseEvent).name();
    EXPECT_EQ(seen, (std::vector<std::string>{press, release, press, typeid(OpenEvent_).name(), release}));
    EXPECT_FALSE(system.ends_earlier_click(msg::LButtonDoubleClick));

    // A single press handed over by the window after the change, not yet delivered, already
    // makes its double click the new screen's.
    system.pop_screen();
    system.update();
    EXPECT_TRUE(system.ends_earlier_click(msg::LButtonDoubleClick));
    system.note_arriving(msg::LButtonDown);
    EXPECT_FALSE(system.ends_earlier_click(msg::LButtonDoubleClick));
    EXPECT_TRUE(system.ends_earlier_click(msg::RButtonDoubleClick));
}

// A key held while the screen changes is the old screen's until its release; a release
// made while the window had no focus never comes. Once the focus went and came back,
// typing reaches the screen again: its characters, and the next press and release.
TEST_F(DispatchTest, TypingWorksAgainAfterTheFocusCameBackWhenTheHeldKeysReleaseWasLost)
{
    RecordingControl control(log, "control");
    add(control);
    std::vector<std::string> seen;
    control.on_event = [&](quarn::events::Event& event) { seen.push_back(typeid(event).name()); };
    quarn::screens::Screen next(system);
    const std::string press = typeid(KeyPressEvent).name(), release = typeid(KeyReleaseEvent).name(),
                      character = typeid(CharEvent).name();

    struct Case {
        std::string name;
        std::vector<std::uint32_t> focus; // the ActivateApp messages between
    };
    const std::vector<Case> cases = {{"focus lost and back", {0, 1}},
                                     {"focus lost only, then typing", {0}},
                                     {"focus back only (its loss went unseen)", {1}}};
    bool push = true;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        send(msg::KeyDown, 13);
        if (push)
            system.push_screen(&next);
        else
            system.pop_screen();
        push = !push;
        system.update();
        for (std::uint32_t active : c.focus)
            send(msg::ActivateApp, active);
        seen.clear();
        // No release of Enter ever comes.
        send(msg::Char, 'a');
        send(msg::KeyDown, 'B');
        send(msg::Char, 'b');
        send(msg::KeyUp, 'B');
        send(msg::KeyDown, 13);
        send(msg::KeyUp, 13);
        EXPECT_EQ(seen, (std::vector<std::string>{character, press, character, release, press, release}));
        EXPECT_FALSE(system.input().is_key_down('B'));
    }
}

// The screen that becomes the top reads which control is under the pointer, where the
// pointer is, without a move; before the pointer was ever seen nothing is read.
TEST_F(DispatchTest, TheScreenThatBecomesTopReadsWhatIsUnderThePointer)
{
    RecordingControl control(log, "control");
    add(control);
    std::vector<std::string> seen;
    control.on_event = [&](quarn::events::Event& event) {
        if (auto* move = dynamic_cast<PositionEvent*>(&event)) {
            const Zesty::Point p = move->cursor_position();
            seen.push_back("move " + std::to_string(move->dx()) + "," + std::to_string(move->dy()) + " at " +
                           std::to_string(p.mX) + "," + std::to_string(p.mY));
        }
    };
    quarn::screens::Screen below(system), above(system);
    system.push_screen(&below);
    system.update();
    EXPECT_TRUE(seen.empty()) << "the pointer was never seen";

    send(msg::MouseMove, 0, point_param(120, 80));
    seen.clear();
    system.push_screen(&above);
    system.update();
    EXPECT_EQ(seen, (std::vector<std::string>{"move 0,0 at 120,80"}));

    // Coming back to the screen below is the same; a step without a change reads nothing.
    seen.clear();
    system.pop_screen();
    system.update();
    system.update();
    EXPECT_EQ(seen, (std::vector<std::string>{"move 0,0 at 120,80"}));

    // A request that a screen queues as it becomes the top holds the read back with the
    // input, until the stack is at rest.
    struct Opener : quarn::screens::Screen {
        using Screen::Screen;
        std::function<void()> then;
        void on_activate() override
        {
            if (then)
                std::exchange(then, nullptr)();
        }
    };
    Opener opener(system);
    opener.then = [&] { system.push_screen(&above); };
    system.push_screen(&opener);
    seen.clear();
    system.update();
    EXPECT_TRUE(seen.empty()) << ::testing::PrintToString(seen);
    system.update();
    EXPECT_EQ(seen, (std::vector<std::string>{"move 0,0 at 120,80"}));
}

// What kind of event each message gives, and in which order.
TEST_F(DispatchTest, MessagesBecomeTheirEvents)
{
    RecordingControl control(log, "control");
    add(control);
    std::vector<std::string> kinds;
    control.on_event = [&](quarn::events::Event& event) { kinds.push_back(typeid(event).name()); };

    struct Case {
        std::uint32_t message;
        std::vector<const std::type_info*> events;
    };
    const std::vector<Case> cases = {
        {msg::LButtonDown, {&typeid(SelectPressEvent)}},
        {msg::LButtonUp, {&typeid(SelectReleaseEvent)}},
        {msg::LButtonDoubleClick, {&typeid(SelectPressEvent), &typeid(OpenEvent_)}},
        {msg::RButtonDown, {&typeid(ContextPressEvent)}},
        {msg::RButtonUp, {&typeid(ContextReleaseEvent)}},
        {msg::RButtonDoubleClick, {&typeid(ContextPressEvent), &typeid(ContextOpenEvent)}},
        {msg::MButtonDown, {&typeid(MiddlePressEvent)}},
        {msg::MButtonUp, {&typeid(MiddleReleaseEvent)}},
        {msg::MButtonDoubleClick, {}},
        {msg::MouseWheel, {&typeid(WheelEvent)}},
        {msg::MouseMove, {&typeid(PositionEvent)}},
        {screen_msg::NcMouseMove, {}},
        {msg::KeyDown, {&typeid(KeyPressEvent)}},
        {msg::SysKeyDown, {&typeid(KeyPressEvent)}},
        {msg::KeyUp, {&typeid(KeyReleaseEvent)}},
        {msg::SysKeyUp, {&typeid(KeyReleaseEvent)}},
        {msg::Char, {&typeid(CharEvent)}},
        {msg::SysChar, {&typeid(CharEvent)}},
        {msg::Timer, {}},
        {msg::App + 5, {}},
    };
    for (const Case& c : cases) {
        kinds.clear();
        send(c.message, 0x41);
        std::vector<std::string> expected;
        for (const std::type_info* type : c.events)
            expected.push_back(type->name());
        EXPECT_EQ(kinds, expected) << "message " << c.message;
    }
}

TEST_F(DispatchTest, KeyStateChangesAfterTheKeyEventWasDelivered)
{
    RecordingControl control(log, "control");
    add(control);
    std::vector<std::string> seen;
    control.on_event = [&](quarn::events::Event& event) {
        if (auto* key = dynamic_cast<KeyEvent*>(&event))
            seen.push_back(std::to_string(key->key()) + " repeat " + std::to_string(key->repeat()) + " down " +
                           std::to_string(key->is_key_down(key->key())));
    };
    send(msg::KeyDown, 'Q', 0);
    send(msg::KeyDown, 'Q', platform::key_was_down);
    send(msg::KeyUp, 'Q', 0);
    EXPECT_EQ(seen, (std::vector<std::string>{"81 repeat 0 down 0", "81 repeat 1 down 1", "81 repeat 0 down 1"}));
    EXPECT_FALSE(system.input().is_key_down('Q'));
}

TEST_F(DispatchTest, CursorEventsReadTheSharedCursorAndMovesReportTheirStep)
{
    RecordingControl control(log, "control");
    add(control);
    std::vector<std::string> seen;
    control.on_event = [&](quarn::events::Event& event) {
        if (auto* move = dynamic_cast<PositionEvent*>(&event))
            seen.push_back("move " + std::to_string(move->dx()) + "," + std::to_string(move->dy()));
        if (auto* cursor = dynamic_cast<CursorEvent*>(&event)) {
            const Zesty::Point p = cursor->cursor_position();
            seen.push_back("at " + std::to_string(p.mX) + "," + std::to_string(p.mY));
        }
        if (auto* wheel = dynamic_cast<WheelEvent*>(&event))
            seen.push_back("wheel " + std::to_string(wheel->delta()));
        if (auto* character = dynamic_cast<CharEvent*>(&event))
            seen.push_back("char " + std::to_string(character->character()) + " repeat " +
                           std::to_string(character->repeat()));
    };
    send(msg::MouseMove, 0, point_param(10, 20));
    send(msg::MouseMove, 0, point_param(4, -3));
    send(msg::LButtonDown, 0, point_param(300, 300)); // a click does not move the cursor
    send(msg::MouseWheel, static_cast<std::uint32_t>(-120) << 16);
    send(msg::Char, 0x1E9, platform::key_was_down);
    // The move already reports the new cursor.
    const std::vector<std::string> expected = {"move 10,20", "at 10,20", "move -6,-23", "at 4,-3",
                                               "at 4,-3",    "at 4,-3",  "wheel -120",  "char 233 repeat 1"};
    EXPECT_EQ(seen, expected);
}

TEST_F(DispatchTest, MousePointsAreMappedToTheGameArea)
{
    manager.SetPointMapping(Zesty::Rect(0, 0, 800, 600), Zesty::Rect(100, 50, 400, 300));
    send(msg::MouseMove, 0, point_param(300, 200));
    EXPECT_EQ(system.input().cursor_position(), Zesty::Point(400, 300));
}

TEST(InputTest, KeyCodesOutsideTheTableAreNeverStored)
{
    Input input;
    input.set_key_down(255, true);
    input.set_key_down(256, true);
    input.set_key_down(-1, true);
    EXPECT_TRUE(input.is_key_down(255));
    EXPECT_FALSE(input.is_key_down(256));
    EXPECT_FALSE(input.is_key_down(-1));
    EXPECT_FALSE(EventResult().handled());
}

TEST(InputTest, EventsReadTheStateAtTheTimeTheyAreAsked)
{
    Input input;
    KeyPressEvent event(input, 'A', 0);
    EXPECT_FALSE(event.is_key_down('A'));
    input.set_key_down('A', true);
    input.set_cursor_position({7, 8});
    EXPECT_TRUE(event.is_key_down('A'));
    SelectPressEvent press(input);
    EXPECT_EQ(press.cursor_position(), Zesty::Point(7, 8));
    EXPECT_EQ(press.handler(), nullptr);
}

// Tooltips: a control with a tooltip at a known place.
class TooltipTest : public DispatchTest {
protected:
    std::shared_ptr<Tooltip> make_tooltip(int width, int height)
    {
        auto tip = std::make_shared<Tooltip>();
        tip->set_size({width, height});
        return tip;
    }
    void hover(int x, int y) { send(screen_msg::MouseHover, 0, point_param(x, y)); }
};

TEST_F(TooltipTest, AChildsTooltipWinsOverItsParents)
{
    RecordingControl parent(log, "parent");
    RecordingControl child(log, "child", &parent);
    add(parent);
    parent.set_size({200, 200});
    child.set_position({50, 50});
    child.set_size({20, 20});
    auto parent_tip = make_tooltip(40, 10);
    auto child_tip = make_tooltip(30, 10);
    parent.set_tooltip(parent_tip);
    child.set_tooltip(child_tip);

    hover(55, 55);
    EXPECT_EQ(system.current_tooltip(), child_tip);
    EXPECT_EQ(system.popup_widget(), child_tip->widget());
    EXPECT_EQ(child_tip->position(), Zesty::Point(40, 45)); // centred on x, above y

    hover(150, 150);
    EXPECT_EQ(system.current_tooltip(), parent_tip);
    EXPECT_FALSE(manager.HasWidget(child_tip->widget()));

    hover(500, 500);
    EXPECT_EQ(system.current_tooltip(), nullptr);
    EXPECT_EQ(system.popup_widget(), nullptr);
}

TEST_F(TooltipTest, PlacementStaysInsideTheWindow)
{
    struct Case {
        int x, y, width, height;
        Zesty::Point expected;
    };
    const std::vector<Case> cases = {
        {5, 5, 40, 20, {0, 0}},          // clamped at the left and the top
        {790, 300, 40, 20, {760, 280}},  // pushed left from the right edge
        {400, 300, 1000, 20, {-200, 280}}, // wider than the window: starts left of 0
    };
    for (const Case& c : cases) {
        system.show_tooltip(make_tooltip(c.width, c.height), c.x, c.y);
        EXPECT_EQ(system.current_tooltip()->position(), c.expected) << c.x << "," << c.y;
    }
    system.hide_tooltip();
    EXPECT_EQ(system.popup_widget(), nullptr);
}

TEST_F(TooltipTest, LeavingTheTooltipClosesIt)
{
    auto tip = make_tooltip(100, 20);
    system.show_tooltip(tip, 200, 200); // at (150, 180)
    send(msg::MouseMove, 0, point_param(160, 190));
    EXPECT_EQ(system.current_tooltip(), tip);
    send(screen_msg::NcMouseMove, 0, point_param(10, 10));
    EXPECT_EQ(system.current_tooltip(), nullptr);
    EXPECT_FALSE(manager.HasWidget(tip->widget()));
}

TEST_F(TooltipTest, HoverOverTheShownTooltipKeepsIt)
{
    RecordingControl control(log, "control");
    add(control);
    control.set_size({800, 600});
    auto tip = make_tooltip(100, 20);
    control.set_tooltip(tip);
    hover(300, 300);
    ASSERT_EQ(system.current_tooltip(), tip);
    const Zesty::Point placed = tip->position();
    hover(260, 285); // inside the tooltip itself
    EXPECT_EQ(tip->position(), placed);

    // A popup closed by someone else is forgotten at the next hover.
    manager.RemoveWidget(tip->widget());
    control.set_tooltip(nullptr);
    hover(260, 285);
    EXPECT_EQ(system.current_tooltip(), nullptr);
}

} // namespace
