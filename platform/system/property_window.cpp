#include "platform/system/property_window.h"

namespace platform {

bool load_property_window_plugin(PropertyWindowPlugin& plugin)
{
    plugin = PropertyWindowPlugin{};
    return false;
}

void unload_property_window_plugin(PropertyWindowPlugin& plugin)
{
    plugin = PropertyWindowPlugin{};
}

} // namespace platform
