#pragma once
#include <utility>
#include "engine/graphics/Point.h"
#include "tinbox/gui/Input.h"
#include "tinbox/gui/Screen.h"

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

namespace Zesty {
class Widget;
class WidgetManager;
} // namespace Zesty

namespace quarn::events {
class Event;
}

namespace quarn::tinbox {

class Control;
class ResourceManager;
class Tooltip;

// Window message numbers the screen system reads that the platform layer does not name.
namespace screen_msg {
constexpr std::uint32_t NcMouseMove = 0x00A0;
constexpr std::uint32_t MouseHover = 0x02A1;
constexpr std::uint32_t MouseLeave = 0x02A3;
} // namespace screen_msg

// The application layer's screen system: pushing a screen installs its widgets in the
// widget manager, popping removes them; it also turns window messages into events for
// the controls of the screens, and shows hover tooltips.
class ScreenSystem : public screens::ScreenSystem {
public:
    ScreenSystem(Zesty::WidgetManager* widget_manager, ResourceManager* resource_manager);
    ~ScreenSystem() override;

    void on_pushed(screens::Screen* screen) override;
    void on_pushed_modal(screens::Screen* screen) override;
    void on_popped() override;
    // After the stack changed, the new top screen reads which control is under the pointer.
    void on_update() override;

    Zesty::WidgetManager* widget_manager() const { return widget_manager_; }
    ResourceManager* resource_manager() const { return resource_manager_; }
    int modal_count() const { return modal_count_; }
    Input& input() { return input_; }

    // Changes the application's cursor only when the kind differs (0 arrow, 1 hand).
    void set_cursor(int kind);
    void switch_screen_mode(bool windowed, bool accelerated);

    // One window message into events, delivered to the controls of the screens.
    void dispatch_message(std::uint32_t message, std::uint32_t wparam, std::int32_t lparam);
    // The same for a message whose point is in game-area coordinates already.
    void dispatch_game_message(std::uint32_t message, std::uint32_t wparam, std::int32_t lparam);
    void show_tooltip(std::shared_ptr<Tooltip> tooltip, int x, int y);
    void hide_tooltip();
    const std::shared_ptr<Tooltip>& current_tooltip() const { return tooltip_; }
    // Whether the message is the second click of a double click whose first click came
    // before the stack last changed: it belongs to the screen that click was on, and no
    // control gets it (the application keeps it from the engine's widgets as well).
    bool ends_earlier_click(std::uint32_t message) const;
    // A button message as the window hands it over, before its step: a single press
    // begins a new click, whose double click is the screen's it lands on.
    void note_arriving(std::uint32_t message);
    // The widget open as the popup, or null.
    Zesty::Widget* popup_widget() const;

private:
    void deliver(events::Event& event);
    // Builds one event over the shared input state and delivers it.
    template <class E, class... Args>
    void send(Args&&... args)
    {
        E event(input_, std::forward<Args>(args)...);
        deliver(event);
    }
    void collect(Control& control, events::Event& event);
    void check_tooltip(const Zesty::Point& point);
    void hover(const Zesty::Point& point);
    std::shared_ptr<Tooltip> find_tooltip(Control& control, const Zesty::Point& point);
    void open_popup(Zesty::Widget* widget);
    void close_popup();
    Zesty::Point scaled_point(std::int32_t lparam) const;
    // The stack changed: the buttons and keys held now belong to the screen they were
    // pressed on, and the rest of their gesture reaches no other.
    void stack_changed();
    // Notes a button or key going down or up; true when the message ends (or repeats) a
    // gesture that began on another screen, and so is not delivered.
    bool note_button(int bit, bool down, bool double_click = false);
    bool note_key(int key, bool down);

    Zesty::WidgetManager* widget_manager_;
    ResourceManager* resource_manager_;
    Input input_;
    std::vector<Control*> candidates_;
    events::Event* delivering_ = nullptr;
    bool points_mapped_ = false;
    int modal_count_ = 0;
    std::shared_ptr<Tooltip> tooltip_;
    bool pointer_known_ = false;
    bool reread_pointer_ = false;
    int held_buttons_ = 0;      // 1 left, 2 right, 4 middle
    int swallowed_buttons_ = 0; // held across a change of the stack
    int double_click_ended_ = 0; // the stack changed since the button's last single press
    std::array<std::uint8_t, 256> held_keys_{};
    std::array<std::uint8_t, 256> swallowed_keys_{};
};

// 3D is the display's recommendation (its test passed and a 3D frame costs no more).
bool is_3d_recommended();
// The display's 3D test passed: 3D may be switched on.
bool is_3d_available();

} // namespace quarn::tinbox
