/*
 * Implements the holder overlay. PropertyHolder reads and writes its position and size as "x; y"
 * text in its property group. The Impl widget hit-tests holders, tracks the hovered and dragged
 * one from mouse events, and paints a highlight over it. The manager owns Impl until show hands it
 * to the application's widget manager. A file-level pointer names the overlay that the rest of the
 * program asks about.
 */
#include "tinbox/TinboxVisualHoldersManager.h"

#include "core/Properties.h"
#include "engine/ZestyAppBase.h"
#include "engine/graphics/Graphics.h"
#include "engine/widget/WidgetManager.h"
#include "tinbox/XmlDocument.h"

#include <string>

namespace quarn::tinbox {

namespace {

TinboxVisualHoldersManager* active_overlay = nullptr;

} // namespace

PropertyHolder::~PropertyHolder() = default;

Zesty::Point PropertyHolder::read_point(const char* name) const
{
    if (!group_)
        return Zesty::Point();
    const properties::Property* property = group_->find_property(name);
    if (!property)
        return Zesty::Point();
    std::vector<int> values;
    // One more than needed, so that a third number shows.
    if (xml::parse_int_list(property->value, values, 3) != 2 || values.size() != 2)
        return Zesty::Point();
    return Zesty::Point(values[0], values[1]);
}

Zesty::Point PropertyHolder::position() const
{
    return read_point("position");
}

Zesty::Point PropertyHolder::dimensions() const
{
    return read_point("dimensions");
}

void PropertyHolder::set_position(const Zesty::Point& point)
{
    if (!group_)
        return;
    // The same "x; y" form that read_point parses back.
    const std::string text = std::to_string(point.mX) + "; " + std::to_string(point.mY);
    properties::Property* property = group_->find_property("position");
    // A group without the property gets it added, so the first drag creates it.
    if (!property) {
        auto added = std::make_shared<properties::Property>("position", std::string());
        group_->add_property(added);
        property = added.get();
    }
    property->set_value(text);
}

TinboxVisualHoldersManager::Impl::~Impl()
{
    holders.clear();
}

PropertyHolder* TinboxVisualHoldersManager::Impl::holder_at(int x, int y) const
{
    // Searched from the back, so the holder added last wins where rectangles overlap. The test is
    // half-open, and a holder with zero or negative size is never hit.
    for (auto it = holders.rbegin(); it != holders.rend(); ++it) {
        PropertyHolder* holder = it->get();
        if (!holder)
            continue;
        const Zesty::Point origin = holder->screen_origin();
        const Zesty::Point size = holder->dimensions();
        if (x >= origin.mX && x < origin.mX + size.mX && y >= origin.mY && y < origin.mY + size.mY &&
            holder->is_pickable())
            return holder;
    }
    return nullptr;
}

void TinboxVisualHoldersManager::Impl::MouseMoved(int x, int y)
{
    hovered = holder_at(x, y);
}

void TinboxVisualHoldersManager::Impl::MouseDownButton(int x, int y, int button, int)
{
    if (button != 0)
        return;
    // A click on empty space sets dragged to null, so nothing moves.
    dragged = holder_at(x, y);
    last_x = x;
    last_y = y;
}

void TinboxVisualHoldersManager::Impl::MouseUpButton(int, int, int button, int)
{
    if (button == 0)
        dragged = nullptr;
}

void TinboxVisualHoldersManager::Impl::MouseDragged(int x, int y)
{
    if (!dragged)
        return;
    const Zesty::Point at = dragged->position();
    // Moves by the mouse delta since the last event. At (100, 50), with the mouse going from (10,
    // 10) to (15, 12), the holder goes to (105, 52).
    dragged->set_position(Zesty::Point(at.mX + x - last_x, at.mY + y - last_y));
    last_x = x;
    last_y = y;
}

void TinboxVisualHoldersManager::Impl::Paint(Zesty::Graphics* graphics)
{
    // The dragged holder is highlighted in preference to the hovered one, and more faintly (alpha
    // 25 against 75).
    PropertyHolder* holder = dragged ? dragged : hovered;
    if (!graphics || !holder)
        return;
    const Zesty::Color saved = graphics->GetColor();
    const Zesty::Point origin = holder->screen_origin();
    const Zesty::Point size = holder->dimensions();
    const Zesty::Rect area(origin.mX, origin.mY, size.mX - 1, size.mY - 1);
    graphics->SetColor(Zesty::Color(255, 255, 255, holder == dragged ? 25 : 75));
    graphics->FillRect(area);
    graphics->SetColor(Zesty::Color(255, 0, 0));
    graphics->DrawRect(area);
    // The caller's colour is restored.
    graphics->SetColor(saved);
}

TinboxVisualHoldersManager::TinboxVisualHoldersManager() : impl_(new Impl) {}

TinboxVisualHoldersManager::~TinboxVisualHoldersManager()
{
    // Cleared so that holders_overlay does not hand out this manager after it is destroyed.
    if (active_overlay == this)
        active_overlay = nullptr;
    if (!impl_->shown)
        delete impl_;
}

void TinboxVisualHoldersManager::show()
{
    if (impl_->shown)
        return;
    Zesty::ZestyAppBase* app = Zesty::gZestyApp;
    if (!app || !app->mWidgetManager)
        return;
    impl_->Resize(0, 0, app->mWidth, app->mHeight);
    app->mWidgetManager->AddWidget(impl_);
    impl_->shown = true;
}

void TinboxVisualHoldersManager::hide()
{
    if (!impl_->shown)
        return;
    Zesty::ZestyAppBase* app = Zesty::gZestyApp;
    if (app && app->mWidgetManager)
        app->mWidgetManager->RemoveWidget(impl_);
    // Marked hidden even when there is no widget manager to remove it from.
    impl_->shown = false;
}

void set_holders_overlay(TinboxVisualHoldersManager* manager)
{
    active_overlay = manager;
}

TinboxVisualHoldersManager* holders_overlay()
{
    return active_overlay;
}

bool holders_overlay_active()
{
    return active_overlay && active_overlay->is_shown();
}

} // namespace quarn::tinbox
