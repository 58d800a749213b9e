#include "tinbox/gui/Control.h"

#include "core/Exception.h"
#include "tinbox/gui/Skin.h"
#include "tinbox/gui/Tooltip.h"

#include <algorithm>

namespace quarn::tinbox {

Control_Impl_::~Control_Impl_()
{
    tooltip_.reset();
    // Children outliving this widget must not reach it any more.
    for (Zesty::Widget* child : children_)
        if (auto* impl = dynamic_cast<Control_Impl_*>(child)) {
            impl->mParent = nullptr;
            impl->parent_control_ = nullptr;
        }
}

void Control_Impl_::Draw(Zesty::Graphics* graphics)
{
    owner_.draw(graphics);
}

void Control_Impl_::MouseEnter()
{
    owner_.on_mouse_enter();
}

void Control_Impl_::MouseLeave()
{
    owner_.on_mouse_leave();
}

void Control_Impl_::MouseMove(int x, int y)
{
    owner_.on_mouse_move(x, y);
}

void Control_Impl_::MouseDown(int x, int y, int button, int count)
{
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

void Control_Impl_::MouseUp(int x, int y, int button, int count)
{
    if (count != 1)
        return;
    if (button == 0)
        owner_.on_left_release(x, y);
    else if (button == 1)
        owner_.on_right_release(x, y);
}

void Control_Impl_::AddWidget(Zesty::Widget* child)
{
    if (!child || HasWidget(child))
        return;
    children_.push_back(child);
    if (auto* impl = dynamic_cast<Control_Impl_*>(child)) {
        impl->mParent = this;
        impl->mDirty = true;
    }
    child->mWidgetManager = mWidgetManager;
    mDirty = true;
}

void Control_Impl_::RemoveWidget(Zesty::Widget* child)
{
    auto it = std::find(children_.begin(), children_.end(), child);
    if (it == children_.end())
        return;
    children_.erase(it);
    child->mWidgetManager = nullptr;
    if (auto* impl = dynamic_cast<Control_Impl_*>(child))
        impl->mParent = nullptr;
    mDirty = true;
}

bool Control_Impl_::HasWidget(const Zesty::Widget* child) const
{
    return std::find(children_.begin(), children_.end(), child) != children_.end();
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
    place_from_skin();
    parent->add_child(this);
}

Control::~Control()
{
    if (Control* parent = widget_->parent_control_) {
        parent->widget_->RemoveWidget(widget_.get());
        widget_->parent_control_ = nullptr;
    }
    // A top-level widget left in the manager would dangle there.
    if (Zesty::WidgetManager* manager = widget_->mWidgetManager; manager && !widget_->mParent)
        manager->RemoveWidget(widget_.get());
}

void Control::place_from_skin()
{
    Skin* skin = Skin::instance();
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

Zesty::Point Control::absolute_position() const
{
    Zesty::Point point = position();
    for (const Zesty::Widget* w = widget_->mParent; w;) {
        point.mX += w->mX;
        point.mY += w->mY;
        const auto* impl = dynamic_cast<const Control_Impl_*>(w);
        w = impl ? impl->mParent : nullptr;
    }
    return point;
}

void Control::set_position(const Zesty::Point& position)
{
    if (position == this->position())
        return;
    Zesty::Point changed = position;
    on_position_changing(changed);
    if (changed == this->position())
        return;
    widget_->Resize(changed.mX, changed.mY, widget_->mWidth, widget_->mHeight);
    widget_->mDirty = true;
    on_position_changed();
}

void Control::set_size(const Zesty::Point& size)
{
    Zesty::Point clamped(std::max(size.mX, 0), std::max(size.mY, 0));
    if (clamped == this->size())
        return;
    on_size_changing(clamped);
    if (clamped == this->size())
        return;
    widget_->Resize(widget_->mX, widget_->mY, clamped.mX, clamped.mY);
    widget_->mDirty = true;
    on_size_changed();
}

bool Control::contains(const Zesty::Point& point) const
{
    const Zesty::Point origin = absolute_position();
    return origin.mX <= point.mX && point.mX < origin.mX + widget_->mWidth && origin.mY <= point.mY &&
           point.mY < origin.mY + widget_->mHeight;
}

void Control::set_visible(bool visible)
{
    if (widget_->mVisible == visible)
        return;
    widget_->mVisible = visible;
    widget_->mDirty = true;
}

void Control::set_enabled(bool enabled)
{
    widget_->mDisabled = !enabled;
}

void Control::add_child(Control* child)
{
    if (!child || child == this)
        return;
    if (Control* old = child->widget_->parent_control_) {
        old->widget_->RemoveWidget(child->widget_.get());
        child->widget_->parent_control_ = nullptr;
    }
    widget_->AddWidget(child->widget_.get());
    child->widget_->parent_control_ = this;
    on_child_added();
}

Control* Control::of(Zesty::Widget* widget)
{
    auto* impl = dynamic_cast<Control_Impl_*>(widget);
    return impl ? &impl->owner() : nullptr;
}

} // namespace quarn::tinbox
