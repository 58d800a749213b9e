#pragma once
#include <string>

#include "platform/system/shared_library.h"

namespace platform {

// The optional developer plug-in "property_wnd" that shows and edits the property tree
// in a window of its own. It is not part of the program: a developer puts it beside the
// program or on the library path.
inline constexpr const char* property_window_library_file = "libproperty_wnd.so";

// The loaded plug-in and its entry points, each null when the library lacks it.
struct PropertyWindowPlugin {
    void (*set_property_manager)(void* manager) = nullptr;
    void (*show_property_wnd)() = nullptr;
    void (*hide_property_wnd)() = nullptr;
    bool (*inited_property_wnd)() = nullptr;
    SharedLibrary library;
};

// Loads the plug-in from the program's folder, else by name through the system's
// library search (LD_LIBRARY_PATH and the system's folders), and looks up its entry
// points. False when the library is absent.
bool load_property_window_plugin(PropertyWindowPlugin& plugin);
// The same with another folder standing for the program's.
bool load_property_window_plugin(PropertyWindowPlugin& plugin, const std::string& program_folder);
// Unloads a loaded plug-in and clears the record.
void unload_property_window_plugin(PropertyWindowPlugin& plugin);

} // namespace platform
