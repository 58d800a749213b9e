#include "game/screens/Screen.h"

#include "game/app/App.h"

#include <stdexcept>

namespace quarn::lexorb {

namespace {

tinbox::ScreenSystem& application_screens()
{
    App* app = App::instance();
    if (!app)
        throw std::logic_error("A screen needs the game's application");
    return app->screens();
}

} // namespace

Screen::Screen(const std::string& root_path) : tinbox::BasicScreen(application_screens(), root_path) {}

Screen::~Screen() = default;

} // namespace quarn::lexorb
