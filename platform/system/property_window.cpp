/*
 * Loads an optional plug-in library and fills a record with its four entry points, each null when
 * the library lacks it. The record owns the library, so resetting it to a fresh record unloads it.
 */
#include "platform/system/property_window.h"

#include "platform/system/folders.h"

namespace platform {

namespace {

template <class Function>
Function* entry_point(const SharedLibrary& library, const char* name)
{
    return reinterpret_cast<Function*>(library.symbol(name));
}

} // namespace

bool load_property_window_plugin(PropertyWindowPlugin& plugin)
{
    return load_property_window_plugin(plugin, program_folder());
}

bool load_property_window_plugin(PropertyWindowPlugin& plugin, const std::string& program_folder)
{
    // Clearing first closes any earlier library and leaves an empty record when the load fails.
    plugin = PropertyWindowPlugin{};
    const std::string file = property_window_library_file;
    // The program folder is tried first; an empty folder, or a failure there, falls back to the
    // bare name.
    const bool loaded = (!program_folder.empty() && plugin.library.open(program_folder + "/" + file)) || plugin.library.open(file);
    if (!loaded)
        return false;
    plugin.set_property_manager = entry_point<void(void*)>(plugin.library, "set_property_manager");
    plugin.show_property_wnd = entry_point<void()>(plugin.library, "show_property_wnd");
    plugin.hide_property_wnd = entry_point<void()>(plugin.library, "hide_property_wnd");
    plugin.inited_property_wnd = entry_point<bool()>(plugin.library, "inited_property_wnd");
    return true;
}

void unload_property_window_plugin(PropertyWindowPlugin& plugin)
{
    plugin = PropertyWindowPlugin{};
}

} // namespace platform
