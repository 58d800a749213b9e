#pragma once
#include "engine/graphics/Point.h"
#include "engine/widget/Widget.h"
#include "tinbox/gui/EventResult.h"

#include <memory>
#include <string>
#include <vector>

namespace Zesty {
class Graphics;
}

namespace quarn::events {
class Event;
}

namespace quarn::tinbox {

class Control;
class Tooltip;

// The engine widget a Control owns: it holds the control's rectangle, its place in the
// tree and its visibility, and forwards painting and mouse calls to the control.
class Control_Impl_ : public Zesty::Widget {
public:
    Control_Impl_(Control& owner, std::string skin_path) : owner_(owner), skin_path_(std::move(skin_path)) {}
    ~Control_Impl_() override;

    Control& owner() const { return owner_; }
    const std::string& skin_path() const { return skin_path_; }

    void Paint(Zesty::Graphics* graphics) override;
    void MouseEntered() override;
    void MouseLeft() override;
    void MouseMoved(int x, int y) override;
    void MouseDownButton(int x, int y, int button, int count) override;
    void MouseUpButton(int x, int y, int button, int count) override;

private:
    friend class Control;

    Control& owner_;
    std::string skin_path_;
    Control* parent_control_ = nullptr;
    std::shared_ptr<Tooltip> tooltip_;
};

// Base of every on-screen element built from the skin. A parent does not own its
// children; children must go first. One destroyed after its parent has simply lost it,
// and the parent's destruction reports the fault.
class Control {
public:
    Control();
    explicit Control(const std::string& skin_path);
    // The parent must not be null.
    Control(Control* parent, const std::string& skin_path);
    Control(const Control&) = delete;
    Control& operator=(const Control&) = delete;
    virtual ~Control();

    virtual std::shared_ptr<Tooltip> tooltip();
    virtual EventResult accept_event(events::Event& event);
    virtual EventResult handle_event(events::Event& event);
    virtual void draw(Zesty::Graphics* graphics);
    virtual void on_child_added() {}
    virtual void on_position_changing(Zesty::Point& position) { (void)position; }
    virtual void on_position_changed() {}
    virtual void on_size_changing(Zesty::Point& size) { (void)size; }
    virtual void on_size_changed() {}
    virtual void on_mouse_move(int x, int y) { (void)x, (void)y; }
    virtual void on_mouse_enter() {}
    virtual void on_mouse_leave() {}
    virtual void on_left_press(int x, int y) { (void)x, (void)y; }
    virtual void on_left_release(int x, int y) { (void)x, (void)y; }
    virtual void on_left_double_press(int x, int y) { (void)x, (void)y; }
    virtual void on_right_press(int x, int y) { (void)x, (void)y; }
    virtual void on_right_release(int x, int y) { (void)x, (void)y; }
    virtual void on_right_double_press(int x, int y) { (void)x, (void)y; }

    Control_Impl_* widget() const { return widget_.get(); }
    const std::string& skin_path() const { return widget_->skin_path(); }
    Control* parent() const { return widget_->parent_control_; }

    Zesty::Point position() const { return {widget_->mX, widget_->mY}; }
    Zesty::Point absolute_position() const { return widget_->ScreenPosition(); }
    Zesty::Point size() const { return {widget_->mWidth, widget_->mHeight}; }
    void set_position(const Zesty::Point& position);
    void set_size(const Zesty::Point& size);
    // The point is in window coordinates.
    bool contains(const Zesty::Point& point) const;

    void set_visible(bool visible);
    void hide() { set_visible(false); }
    bool is_visible() const { return widget_->mVisible; }
    void set_enabled(bool enabled);
    void disable() { set_enabled(false); }
    bool is_enabled() const { return !widget_->mDisabled; }

    void mark_dirty() { widget_->Invalidate(); }
    void set_hand_cursor(bool on) { widget_->mHandCursor = on; }
    void set_tooltip(std::shared_ptr<Tooltip> tooltip) { widget_->tooltip_ = std::move(tooltip); }

    void add_child(Control* child);

    // The control served by a widget, or null when the widget is not a control's.
    static Control* of(Zesty::Widget* widget);

#ifndef NDEBUG
    // Debug builds count the controls destroyed while child controls were still
    // attached to them (each is also logged as an error), so tests can catch it.
    static int wrong_destruction_order_count() { return wrong_destruction_order_count_; }
#endif

private:
    void place_from_skin();
    void report_wrong_destruction_order(int orphans) const noexcept;

#ifndef NDEBUG
    static int wrong_destruction_order_count_;
#endif

    std::unique_ptr<Control_Impl_> widget_;
};

// Base of controls that take no input.
class BasicStatic : public Control {
public:
    using Control::Control;
};

} // namespace quarn::tinbox
