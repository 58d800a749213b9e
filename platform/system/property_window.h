#pragma once

namespace platform {

// The optional developer plug-in "property_wnd" that shows and edits the property tree
// in a window of its own. It is not part of this build: loading always reports it
// absent, and the caller then behaves as when the library is missing.
struct PropertyWindowPlugin {
    void (*set_property_manager)(void* manager) = nullptr;
    void (*show_property_wnd)() = nullptr;
    void (*hide_property_wnd)() = nullptr;
    bool (*inited_property_wnd)() = nullptr;
    void* library = nullptr;
};

// Loads the plug-in and looks up its entry points (any may stay null). False when the
// library is absent.
bool load_property_window_plugin(PropertyWindowPlugin& plugin);
// Unloads a loaded plug-in and clears the record.
void unload_property_window_plugin(PropertyWindowPlugin& plugin);

} // namespace platform
