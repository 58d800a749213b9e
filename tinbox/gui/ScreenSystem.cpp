/*
 * Turns window messages into events and delivers them to the controls in the widget manager. It
 * also adds and removes each BasicScreen's root widget as the screen stack changes.
 * dispatch_message maps pointer coordinates, records held and swallowed buttons and keys, and
 * sends events. deliver collects the controls that accept an event, topmost and innermost first,
 * and lets each one handle it. Every push or pop goes through stack_changed, which swallows
 * presses still held from before the change and has on_update send one zero-length move so the new
 * top reads the pointer. Hover messages find tooltips and place them in the manager's popup.
 */
#include "tinbox/gui/ScreenSystem.h"

#include "engine/ZestyAppBase.h"
#include "engine/widget/WidgetManager.h"
#include "platform/window/messages.h"
#include "tinbox/gui/BasicScreen.h"
#include "tinbox/gui/Control.h"
#include "tinbox/gui/Event.h"
#include "tinbox/gui/ScreenControl.h"
#include "tinbox/gui/Tooltip.h"

#include <algorithm>
#include <iterator>

namespace quarn::tinbox {

namespace msg = platform::msg;

ScreenSystem::ScreenSystem(Zesty::WidgetManager* widget_manager, ResourceManager* resource_manager)
    : widget_manager_(widget_manager), resource_manager_(resource_manager)
{
}

ScreenSystem::~ScreenSystem()
{
    // A tooltip may still be open in the manager's popup.
    close_popup();
}

void ScreenSystem::on_pushed(screens::Screen* screen)
{
    stack_changed();
    auto* basic = dynamic_cast<BasicScreen*>(screen);
    if (!basic)
        return;
    // The fade layer and the widget are added before start_transition. Screens that are not a
    // BasicScreen get only the stack_changed bookkeeping.
    basic->add_fade_layer();
    if (widget_manager_)
        widget_manager_->AddWidget(basic->control().widget());
    basic->start_transition();
}

void ScreenSystem::on_pushed_modal(screens::Screen* screen)
{
    stack_changed();
    auto* basic = dynamic_cast<BasicScreen*>(screen);
    if (!basic)
        return;
    basic->add_fade_layer();
    if (widget_manager_)
        widget_manager_->AddWidget(basic->control().widget());
    // modal_count_ counts modal BasicScreens whose widgets are in the manager; on_popped lowers it
    // again.
    ++modal_count_;
    basic->start_transition();
}

void ScreenSystem::on_popped()
{
    stack_changed();
    // run_pop calls this before removing the entry, so top_screen is the screen that is leaving. A
    // null entry casts to null and returns.
    auto* basic = dynamic_cast<BasicScreen*>(top_screen());
    if (!basic)
        return;
    if (widget_manager_)
        widget_manager_->RemoveWidget(basic->control().widget());
    basic->remove_fade_layer();
    if (basic->is_modal())
        --modal_count_;
    basic->on_removed();
}

void ScreenSystem::stack_changed()
{
    reread_pointer_ = true;
    // The second click of a double click whose first click came before the change
    // belongs to the screen that click was on.
    double_click_ended_ = 1 | 2 | 4;
    // Buttons and keys held across the change are swallowed: their release, and a key's repeats,
    // never reach the new screen.
    swallowed_buttons_ |= held_buttons_;
    for (std::size_t key = 0; key < held_keys_.size(); ++key)
        swallowed_keys_[key] = static_cast<std::uint8_t>(swallowed_keys_[key] | held_keys_[key]);
}

void ScreenSystem::on_update()
{
    // Events wait while requests are queued; the read waits with them.
    if (!reread_pointer_ || !is_idle())
        return;
    // Cleared only when the move can actually be delivered, since deliver drops events while
    // requests wait.
    reread_pointer_ = false;
    // Before the first move the pointer's place is not known: nothing is read there.
    if (pointer_known_)
        send<PositionEvent>(0, 0);
}

bool ScreenSystem::ends_earlier_click(std::uint32_t message) const
{
    // Bits 1, 2 and 4 stand for left, right and middle, as note_arriving shows. stack_changed sets
    // all three, and a press of that button clears its own bit.
    if (message == msg::LButtonDoubleClick)
        return (double_click_ended_ & 1) != 0;
    if (message == msg::RButtonDoubleClick)
        return (double_click_ended_ & 2) != 0;
    return false;
}

void ScreenSystem::note_arriving(std::uint32_t message)
{
    if (message == msg::LButtonDown)
        double_click_ended_ &= ~1;
    else if (message == msg::RButtonDown)
        double_click_ended_ &= ~2;
    else if (message == msg::MButtonDown)
        double_click_ended_ &= ~4;
}

bool ScreenSystem::note_button(int bit, bool down, bool double_click)
{
    if (down) {
        held_buttons_ |= bit;
        // Trace: the left button is held on one screen and another screen is pushed, so bit 1 is
        // ended and swallowed. The release is swallowed and clears the swallow. The double-click
        // message then finds bit 1 ended, so it is swallowed along with its release. The next
        // plain press clears both marks.
        if (double_click && (double_click_ended_ & bit)) {
            swallowed_buttons_ |= bit;
            return true;
        }
        // A new press starts a gesture of the screen it lands on.
        double_click_ended_ &= ~bit;
        swallowed_buttons_ &= ~bit;
        return false;
    }
    // A release returns the swallow state and clears it, so only that one release is lost.
    held_buttons_ &= ~bit;
    const bool swallowed = (swallowed_buttons_ & bit) != 0;
    swallowed_buttons_ &= ~bit;
    return swallowed;
}

bool ScreenSystem::note_key(int key, bool down)
{
    // Keys outside the table are never tracked or swallowed.
    if (key < 0 || key >= static_cast<int>(held_keys_.size()))
        return false;
    const auto index = static_cast<std::size_t>(key);
    // Read before the update, so the release of a swallowed key is itself swallowed and then
    // clears the mark.
    const bool swallowed = swallowed_keys_[index] != 0;
    held_keys_[index] = down ? 1 : 0;
    if (!down)
        swallowed_keys_[index] = 0;
    // A held key's repeats and its release stay with the screen it was pressed on.
    return swallowed;
}

void ScreenSystem::set_cursor(int kind)
{
    Zesty::ZestyAppBase* app = Zesty::gZestyApp;
    // The app is asked only when the kind actually changes.
    if (app && app->GetCursorKind() != kind)
        app->SetCursorKind(kind);
}

void ScreenSystem::switch_screen_mode(bool windowed, bool accelerated)
{
    if (Zesty::ZestyAppBase* app = Zesty::gZestyApp)
        app->ChangeScreenMode(windowed, accelerated, false);
}

bool is_3d_recommended()
{
    Zesty::ZestyAppBase* app = Zesty::gZestyApp;
    // Both 3D queries answer false when no app exists.
    return app && app->Is3DRecommended();
}

bool is_3d_available()
{
    Zesty::ZestyAppBase* app = Zesty::gZestyApp;
    return app && app->Is3DAvailable();
}

Zesty::Point ScreenSystem::scaled_point(std::int32_t lparam) const
{
    const auto bits = static_cast<std::uint32_t>(lparam);
    // The low and high 16 bits are signed, so 0xFFFF0010 gives x = 16 and y = −1, a point above
    // the window.
    int x = static_cast<std::int16_t>(bits & 0xFFFF);
    int y = static_cast<std::int16_t>(bits >> 16);
    // Window coordinates go through the manager's mapping. Coordinates coming from
    // dispatch_game_message are used as they come.
    if (widget_manager_ && !points_mapped_)
        widget_manager_->MapWindowPoint(x, y);
    return {x, y};
}

void ScreenSystem::dispatch_game_message(std::uint32_t message, std::uint32_t wparam, std::int32_t lparam)
{
    // The flag lasts only for this one dispatch.
    points_mapped_ = true;
    dispatch_message(message, wparam, lparam);
    points_mapped_ = false;
}

void ScreenSystem::dispatch_message(std::uint32_t message, std::uint32_t wparam, std::int32_t lparam)
{
    const auto key = static_cast<int>(wparam);
    // Bit 30 of lparam marks a key that was already down; the press and character events receive
    // this as repeat 1.
    const bool repeat = (static_cast<std::uint32_t>(lparam) & (1u << 30)) != 0;
    switch (message) {
    case msg::MouseMove: {
        const Zesty::Point point = scaled_point(lparam);
        // A tooltip the pointer has left is closed before the move is delivered.
        check_tooltip(point);
        const Zesty::Point old = input_.cursor_position();
        // Controls read the shared cursor while handling the move: it must be the new one.
        input_.set_cursor_position(point);
        pointer_known_ = true;
        // The event carries the distance from the last position: a move from (10, 10) to (14, 7)
        // sends (4, −3).
        send<PositionEvent>(point.mX - old.mX, point.mY - old.mY);
        break;
    }
    case screen_msg::NcMouseMove:
        check_tooltip(scaled_point(lparam));
        break;
    case msg::LButtonDown:
        // A plain press always sends its event; note_button here only records the hold and clears
        // an old swallow.
        note_button(1, true);
        send<SelectPressEvent>();
        break;
    case msg::LButtonUp:
        if (!note_button(1, false))
            send<SelectReleaseEvent>();
        break;
    case msg::LButtonDoubleClick:
        if (!note_button(1, true, true)) {
            send<SelectPressEvent>();
            // A double click that is not swallowed sends a press followed by the open event.
            send<OpenEvent_>();
        }
        break;
    case msg::RButtonDown:
        note_button(2, true);
        send<ContextPressEvent>();
        break;
    case msg::RButtonUp:
        if (!note_button(2, false))
            send<ContextReleaseEvent>();
        break;
    case msg::RButtonDoubleClick:
        if (!note_button(2, true, true)) {
            send<ContextPressEvent>();
            send<ContextOpenEvent>();
        }
        break;
    case msg::MButtonDown:
        note_button(4, true);
        send<MiddlePressEvent>();
        break;
    case msg::MButtonUp:
        if (!note_button(4, false))
            send<MiddleReleaseEvent>();
        break;
    case msg::MouseWheel:
        // The wheel amount is the signed high word of wparam.
        send<WheelEvent>(static_cast<std::int16_t>(wparam >> 16));
        break;
    case msg::KeyDown:
    case msg::SysKeyDown: {
        if (!note_key(key, true))
            send<KeyPressEvent>(key, repeat ? 1 : 0);
        // input_ records the key state whether or not the event was swallowed.
        input_.set_key_down(key, true);
        break;
    }
    case msg::KeyUp:
    case msg::SysKeyUp: {
        if (!note_key(key, false))
            send<KeyReleaseEvent>(key);
        input_.set_key_down(key, false);
        break;
    }
    case msg::Char:
    case msg::SysChar:
        // The character a key types while it still belongs to another screen stays there.
        if (std::none_of(swallowed_keys_.begin(), swallowed_keys_.end(), [](std::uint8_t k) { return k != 0; }))
            send<CharEvent>(static_cast<std::uint8_t>(wparam & 0xFF), repeat ? 1 : 0);
        break;
    case screen_msg::MouseHover:
        hover(scaled_point(lparam));
        break;
    case msg::ActivateApp:
        // A key released while the window had no focus never reports its release here:
        // no key stays held, nor another screen's, once the focus went or came.
        held_keys_.fill(0);
        swallowed_keys_.fill(0);
        break;
    default:
        break;
    }
}

void ScreenSystem::deliver(events::Event& event)
{
    // Events that arrive while requests are queued, or while another event is being delivered, are
    // dropped rather than held.
    if (!is_idle() || delivering_)
        return;
    delivering_ = &event;
    candidates_.clear();
    if (widget_manager_) {
        // Copied: a control may change the manager's list while it handles the event.
        const std::vector<Zesty::Widget*> top_level(widget_manager_->mChildren.begin(),
                                                    widget_manager_->mChildren.end());
        // Top-level widgets are walked from the last, the topmost, so its controls come first
        // among the candidates.
        for (auto it = top_level.rbegin(); it != top_level.rend(); ++it)
            if (Control* control = Control::of(*it))
                collect(*control, event);
    }
    // Cleared first. The first candidate whose handle_event reports handled becomes the handler;
    // later candidates still run but see the handler already set.
    event.set_handler(nullptr);
    while (!candidates_.empty()) {
        Control* control = candidates_.front();
        // Taken from the front so that candidates are handled in the order they were collected.
        candidates_.erase(candidates_.begin());
        // Whatever takes part may look different afterwards (hover, press, a typed
        // letter); marked first, as handling may end the control.
        control->mark_dirty();
        if (control->handle_event(event).handled() && !event.handler())
            event.set_handler(control);
    }
    candidates_.clear();
    delivering_ = nullptr;
}

void ScreenSystem::collect(Control& control, events::Event& event)
{
    // A disabled or hidden control removes its whole subtree from delivery.
    if (!control.is_enabled() || !control.is_visible())
        return;
    const Zesty::WidgetContainer::ChildList children = control.widget()->Children();
    // Children are walked from the last and collected before the control itself, so inner controls
    // handle the event before their parents.
    for (auto it = children.rbegin(); it != children.rend(); ++it)
        if (Control* child = Control::of(*it))
            collect(*child, event);
    if (control.accept_event(event).handled())
        candidates_.push_back(&control);
}

void ScreenSystem::check_tooltip(const Zesty::Point& point)
{
    // Pointer moves only close a tooltip the pointer has left; opening one waits for a hover
    // message.
    if (tooltip_ && !tooltip_->contains(point)) {
        close_popup();
        tooltip_.reset();
    }
}

void ScreenSystem::hover(const Zesty::Point& point)
{
    // A tooltip whose popup was closed elsewhere is forgotten.
    if (tooltip_ && !popup_widget())
        tooltip_.reset();
    if (tooltip_ && tooltip_->contains(point))
        return;
    std::shared_ptr<Tooltip> found;
    if (widget_manager_) {
        const std::vector<Zesty::Widget*> top_level(widget_manager_->mChildren.begin(),
                                                    widget_manager_->mChildren.end());
        for (auto it = top_level.rbegin(); it != top_level.rend() && !found; ++it) {
            Control* control = Control::of(*it);
            if (!control)
                continue;
            // find_tooltip returns the deepest containing control that has a tooltip. A control
            // without one yields its parent's.
            found = find_tooltip(*control, point);
            // Nothing below the topmost screen's root is searched.
            if (dynamic_cast<ScreenControl*>(control))
                break;
        }
    }
    // With no tooltip under the pointer, any open popup is closed.
    if (found) {
        show_tooltip(std::move(found), point.mX, point.mY);
    } else {
        close_popup();
        tooltip_.reset();
    }
}

std::shared_ptr<Tooltip> ScreenSystem::find_tooltip(Control& control, const Zesty::Point& point)
{
    // Only controls that contain the point are entered, so a child lying outside its parent's area
    // is never searched.
    if (!control.is_enabled() || !control.is_visible() || !control.contains(point))
        return nullptr;
    const Zesty::WidgetContainer::ChildList children = control.widget()->Children();
    for (auto it = children.rbegin(); it != children.rend(); ++it)
        if (Control* child = Control::of(*it))
            if (std::shared_ptr<Tooltip> found = find_tooltip(*child, point))
                return found;
    return control.tooltip();
}

void ScreenSystem::show_tooltip(std::shared_ptr<Tooltip> tooltip, int x, int y)
{
    close_popup();
    tooltip_ = std::move(tooltip);
    if (!tooltip_)
        return;
    open_popup(tooltip_->widget());
    const Zesty::Point size = tooltip_->size();
    int window_width = widget_manager_ ? widget_manager_->mWidth : 0;
    // The app's width is used when the manager reports no width.
    if (window_width <= 0 && Zesty::gZestyApp)
        window_width = Zesty::gZestyApp->mWidth;
    // Centred over the pointer and kept inside the window: x = 790 with width 100 in an 800-wide
    // window gives 740, which overflows, so left becomes 700. The top edge sits one tooltip height
    // above the pointer and never above 0.
    int left = std::max(x - size.mX / 2, 0);
    if (left + size.mX > window_width)
        left = window_width - size.mX;
    const int top = std::max(y - size.mY, 0);
    tooltip_->set_position({left, top});
}

void ScreenSystem::hide_tooltip()
{
    close_popup();
    tooltip_.reset();
}

Zesty::Widget* ScreenSystem::popup_widget() const
{
    // Null when no manager exists; opening and closing the popup then do nothing.
    return widget_manager_ ? widget_manager_->mPopup : nullptr;
}

void ScreenSystem::open_popup(Zesty::Widget* widget)
{
    if (widget_manager_)
        widget_manager_->OpenPopup(widget);
}

void ScreenSystem::close_popup()
{
    if (widget_manager_)
        widget_manager_->ClosePopup();
}

} // namespace quarn::tinbox
