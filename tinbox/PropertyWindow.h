#pragma once
#include "platform/system/property_window.h"

namespace quarn::tinbox {

// The link to the optional developer property window. Loading is tried once, at the
// first show or hide, and only when a process-wide property manager exists; without the
// plug-in show and hide do nothing.
class PropertyWindow {
public:
    using Loader = bool (*)(platform::PropertyWindowPlugin& plugin);
    using Unloader = void (*)(platform::PropertyWindowPlugin& plugin);

    PropertyWindow() = default;
    // With another way to load the plug-in (tests stand one in).
    PropertyWindow(Loader loader, Unloader unloader) : loader_(loader), unloader_(unloader) {}
    // Detaches the property manager and unloads the plug-in.
    ~PropertyWindow();
    PropertyWindow(const PropertyWindow&) = delete;
    PropertyWindow& operator=(const PropertyWindow&) = delete;

    void load();
    void show();
    void hide();
    bool is_shown() const { return shown_; }
    bool is_loaded() const { return loaded_; }

private:
    bool ready() const;

    Loader loader_ = platform::load_property_window_plugin;
    Unloader unloader_ = platform::unload_property_window_plugin;
    platform::PropertyWindowPlugin plugin_;
    bool loaded_ = false;
    bool shown_ = false;
    bool load_tried_ = false;
};

} // namespace quarn::tinbox
