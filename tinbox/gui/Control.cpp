/*
 * Pairs each Control with an engine widget it owns, Control_Impl_, which forwards painting and
 * mouse input from the engine to the control's virtual handlers. Parent links are kept both in the
 * widget tree and in parent_control_, and add_child and the destructor keep the two in step.
 * Controls built with a skin path take their position and size from the process-wide skin.
 * Position and size changes pass through the changing hooks, which may alter or cancel them,
 * before the widget is resized.
 */
#include "tinbox/gui/Control.h"

#include "core/Exception.h"
#include "core/Log.h"
#include "tinbox/gui/Skin.h"
#include "tinbox/gui/Tooltip.h"

#include <algorithm>

namespace quarn::tinbox {

Control_Impl_::~Control_Impl_()
{
    tooltip_.reset();
}

void Control_Impl_::Paint(Zesty::Graphics* graphics)
{
    // The base paints first, so the control draws over it.
    Widget::Paint(graphics);
    owner_.draw(graphics);
}

void Control_Impl_::MouseEntered()
{
    Widget::MouseEntered();
    owner_.on_mouse_enter();
}

void Control_Impl_::MouseLeft()
{
    Widget::MouseLeft();
    owner_.on_mouse_leave();
}

void Control_Impl_::MouseMoved(int x, int y)
{
    Widget::MouseMoved(x, y);
    owner_.on_mouse_move(x, y);
}

void Control_Impl_::MouseDownButton(int x, int y, int button, int count)
{
    Widget::MouseDownButton(x, y, button, count);
    // Button 0 goes to the left handlers and 1 to the right ones. Other buttons and press counts
    // beyond 2 reach only the widget.
    if (button == 0) {
        if (count == 1)
            owner_.on_left_press(x, y);
        else if (count == 2)
            owner_.on_left_double_press(x, y);
    } else if (button == 1) {
        if (count == 1)
            owner_.on_right_press(x, y);
        else if (count == 2)
            owner_.on_right_double_press(x, y);
    }
}

void Control_Impl_::MouseUpButton(int x, int y, int button, int count)
{
    Widget::MouseUpButton(x, y, button, count);
    // Only single-count releases are passed on, so the second release of a double click does not
    // reach on_left_release.
    if (count != 1)
        return;
    if (button == 0)
        owner_.on_left_release(x, y);
    else if (button == 1)
        owner_.on_right_release(x, y);
}

Control::Control() : widget_(std::make_unique<Control_Impl_>(*this, std::string())) {}

Control::Control(const std::string& skin_path) : widget_(std::make_unique<Control_Impl_>(*this, skin_path))
{
    place_from_skin();
}

Control::Control(Control* parent, const std::string& skin_path)
    : widget_(std::make_unique<Control_Impl_>(*this, skin_path))
{
    if (!parent)
        throw_logic_error({"tinbox/gui/Control", __LINE__, "quarn::tinbox::Control::Control"},
                          "A control needs its parent.");
    // Placed from the skin before it joins the parent.
    place_from_skin();
    parent->add_child(this);
}

Control::~Control()
{
    // Unlinking from the parent control comes first, so the parent never keeps a pointer to a
    // dying widget.
    if (Control* parent = widget_->parent_control_) {
        parent->widget_->RemoveChild(widget_.get());
        widget_->parent_control_ = nullptr;
    }
    // Still in a tree (a top-level widget left in the manager): the engine widget must
    // not stay linked there once deleted.
    if (Zesty::WidgetContainer* container = widget_->mParent)
        container->RemoveChild(widget_.get());
    // Children outliving this control lose their parent rather than reach a deleted one.
    // That is still a fault of the owner's destruction order, so it is reported.
    const Zesty::WidgetContainer::ChildList children = widget_->mChildren;
    int orphans = 0;
    // The loop walks a copy because RemoveChild changes mChildren. Only control widgets count as
    // orphans; plain engine widgets are just unlinked.
    for (Zesty::Widget* child : children) {
        widget_->RemoveChild(child);
        if (auto* impl = dynamic_cast<Control_Impl_*>(child)) {
            impl->parent_control_ = nullptr;
            ++orphans;
        }
    }
    if (orphans > 0)
        report_wrong_destruction_order(orphans);
}

void Control::report_wrong_destruction_order(int orphans) const noexcept
{
    // The function is noexcept and called from a destructor, so a failure to log is swallowed.
    try {
        log_text(default_error_log, "A control was destroyed before its child controls: ")
            << (skin_path().empty() ? std::string("(no skin path)") : skin_path()) << " left " << orphans
            << " child control(s)\n";
    } catch (...) {
    }
#ifndef NDEBUG
    ++wrong_destruction_order_count_;
#endif
}

#ifndef NDEBUG
int Control::wrong_destruction_order_count_ = 0;
#endif

void Control::place_from_skin()
{
    Skin* skin = Skin::instance();
    // Without a skin path or a skin, the widget's geometry is left untouched.
    if (skin_path().empty() || !skin)
        return;
    set_position(skin->position(skin_path()));
    set_size(skin->dimensions(skin_path()));
}

std::shared_ptr<Tooltip> Control::tooltip()
{
    return widget_->tooltip_;
}

EventResult Control::accept_event(events::Event& event)
{
    (void)event;
    return EventResult();
}

EventResult Control::handle_event(events::Event& event)
{
    (void)event;
    return EventResult();
}

void Control::draw(Zesty::Graphics* graphics)
{
    (void)graphics;
}

void Control::set_position(const Zesty::Point& position)
{
    if (position == this->position())
        return;
    // The hook may change the proposed point. If it turns it back into the current one the move is
    // dropped, so on_position_changed runs only for real moves.
    Zesty::Point changed = position;
    on_position_changing(changed);
    if (changed == this->position())
        return;
    widget_->Resize(changed.mX, changed.mY, widget_->mWidth, widget_->mHeight);
    on_position_changed();
}

void Control::set_size(const Zesty::Point& size)
{
    // Negative sizes become 0, for example (-5, 10) becomes (0, 10).
    Zesty::Point clamped(std::max(size.mX, 0), std::max(size.mY, 0));
    if (clamped == this->size())
        return;
    on_size_changing(clamped);
    if (clamped == this->size())
        return;
    widget_->Resize(widget_->mX, widget_->mY, clamped.mX, clamped.mY);
    on_size_changed();
}

bool Control::contains(const Zesty::Point& point) const
{
    const Zesty::Point origin = absolute_position();
    // Half-open: with origin 10 and width 20, x from 10 to 29 is inside.
    return origin.mX <= point.mX && point.mX < origin.mX + widget_->mWidth && origin.mY <= point.mY &&
           point.mY < origin.mY + widget_->mHeight;
}

void Control::set_visible(bool visible)
{
    widget_->SetVisible(visible);
}

void Control::set_enabled(bool enabled)
{
    widget_->SetDisabled(!enabled);
}

void Control::add_child(Control* child)
{
    // A null child or the control itself is ignored.
    if (!child || child == this)
        return;
    // Reparenting unlinks the widget from the old parent first, so it never sits in two
    // containers.
    if (Control* old = child->widget_->parent_control_) {
        old->widget_->RemoveChild(child->widget_.get());
        child->widget_->parent_control_ = nullptr;
    }
    widget_->AddChild(child->widget_.get());
    child->widget_->parent_control_ = this;
    on_child_added();
}

Control* Control::of(Zesty::Widget* widget)
{
    auto* impl = dynamic_cast<Control_Impl_*>(widget);
    // Null for any widget not created by a Control.
    return impl ? &impl->owner() : nullptr;
}

} // namespace quarn::tinbox
