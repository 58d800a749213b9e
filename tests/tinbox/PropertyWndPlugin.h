#pragma once
// The tests' stand-in property-window plug-in (plugin/property_wnd.cpp), built in a folder
// of its own beside the test programs.
#include "platform/system/folders.h"
#include "platform/system/property_window.h"
#include "platform/system/shared_library.h"

#include <string>

namespace plugintest {

inline std::string plugin_folder()
{
    return platform::program_folder() + "/property_wnd_plugin";
}

// Holds the plug-in loaded from its folder and reads back the calls made to it. While it
// is held, loading the library by its bare name finds this copy, as the system's library
// search would find one on the library path.
class RecordingPlugin {
public:
    RecordingPlugin()
    {
        if (library_.open(plugin_folder() + "/" + platform::property_window_library_file))
            forget();
    }
    bool loaded() const { return library_.is_open(); }
    const std::string& error() const { return library_.error(); }
    std::string calls() const
    {
        auto read = reinterpret_cast<const char* (*)()>(library_.symbol("property_wnd_calls"));
        return read ? read() : "(no plug-in)";
    }
    void forget() const
    {
        if (auto clear = reinterpret_cast<void (*)()>(library_.symbol("property_wnd_forget_calls")))
            clear();
    }

private:
    platform::SharedLibrary library_;
};

} // namespace plugintest
