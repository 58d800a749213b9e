#pragma once
#include "engine/graphics/Point.h"
#include "engine/widget/Widget.h"

#include <memory>
#include <vector>

namespace quarn::properties {
class Properties;
}

namespace quarn::tinbox {

// An object whose position and size live in a property group ("position" and
// "dimensions", two integers each), so the overlay can move it by rewriting its
// "position" property.
class PropertyHolder {
public:
    explicit PropertyHolder(std::shared_ptr<properties::Properties> group) : group_(std::move(group)) {}
    virtual ~PropertyHolder();

    // Where its rectangle starts on the screen.
    virtual Zesty::Point screen_origin() = 0;
    virtual bool is_pickable() = 0;

    // Exactly two integers give the point, anything else (0, 0).
    Zesty::Point position() const;
    Zesty::Point dimensions() const;
    // Writes "x; y", which notifies and marks the property manager changed.
    void set_position(const Zesty::Point& point);

    properties::Properties* group() const { return group_.get(); }

private:
    Zesty::Point read_point(const char* name) const;

    std::shared_ptr<properties::Properties> group_;
};

// A developer aid: a transparent full-window widget over the game listing position
// holders; the one under the mouse is highlighted and dragging it with the left button
// moves it. Nothing adds holders yet, so the shown overlay draws nothing and only takes
// the mouse.
class TinboxVisualHoldersManager {
public:
    class Impl : public Zesty::Widget {
    public:
        Impl() = default;
        ~Impl() override;

        void Paint(Zesty::Graphics* graphics) override;
        void MouseMoved(int x, int y) override;
        void MouseDownButton(int x, int y, int button, int count) override;
        void MouseUpButton(int x, int y, int button, int count) override;
        void MouseDragged(int x, int y) override;

        // The last holder whose rectangle holds the point and that can be picked.
        PropertyHolder* holder_at(int x, int y) const;

        std::vector<std::shared_ptr<PropertyHolder>> holders;
        bool shown = false;
        PropertyHolder* dragged = nullptr;
        PropertyHolder* hovered = nullptr;
        int last_x = 0;
        int last_y = 0;
    };

    TinboxVisualHoldersManager();
    // A shown widget stays with the widget manager, which deletes it.
    ~TinboxVisualHoldersManager();
    TinboxVisualHoldersManager(const TinboxVisualHoldersManager&) = delete;
    TinboxVisualHoldersManager& operator=(const TinboxVisualHoldersManager&) = delete;

    // Covers the application's area and joins its widget manager.
    void show();
    void hide();
    bool is_shown() const { return impl_->shown; }
    Impl& impl() { return *impl_; }

private:
    Impl* impl_;
};

void set_holders_overlay(TinboxVisualHoldersManager* manager);
TinboxVisualHoldersManager* holders_overlay();
// True while there is an active overlay and it is shown.
bool holders_overlay_active();

} // namespace quarn::tinbox
