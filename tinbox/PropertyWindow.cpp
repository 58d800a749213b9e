/*
 * Wraps a plug-in reached through a table of function pointers. load runs at most once, and only
 * while a property manager exists. show and hide act only when the plug-in reports its window
 * initialised.
 */
#include "tinbox/PropertyWindow.h"

#include "core/Properties.h"

namespace quarn::tinbox {

PropertyWindow::~PropertyWindow()
{
    if (!loaded_)
        return;
    if (plugin_.set_property_manager)
        plugin_.set_property_manager(nullptr);
    if (unloader_)
        unloader_(plugin_);
}

void PropertyWindow::load()
{
    properties::PropertyManager* manager = properties::PropertyManager::instance();
    if (!manager || load_tried_)
        return;
    load_tried_ = true;
    loaded_ = loader_ && loader_(plugin_);
    if (!loaded_) {
        // Emptied so that show and hide find no functions to call.
        plugin_ = platform::PropertyWindowPlugin{};
        return;
    }
    if (plugin_.set_property_manager)
        plugin_.set_property_manager(manager);
}

bool PropertyWindow::ready() const
{
    return plugin_.inited_property_wnd && plugin_.inited_property_wnd();
}

void PropertyWindow::show()
{
    load();
    if (plugin_.show_property_wnd && ready()) {
        shown_ = true;
        plugin_.show_property_wnd();
    }
}

void PropertyWindow::hide()
{
    load();
    if (plugin_.hide_property_wnd && ready()) {
        shown_ = false;
        plugin_.hide_property_wnd();
    }
}

} // namespace quarn::tinbox
