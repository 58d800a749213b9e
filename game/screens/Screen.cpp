/*
 * Base for the game's screens: each one attaches to the screen system of the single App instance
 * and offers guarded helpers that push and pop screens on that system.
 */
#include "game/screens/Screen.h"

#include "game/app/App.h"
#include "tinbox/gui/ScreenSystem.h"

#include <stdexcept>

namespace quarn::lexorb {

namespace {

// Throws std::logic_error instead of returning a null reference, so a Screen cannot be built
// before the App exists.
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

float Screen::app_step_seconds()
{
    App* app = App::instance();
    // A 33 ms step gives 33 * 0.001 = 0.033 s; the same value is used when there is no App.
    return app ? static_cast<float>(app->step_period_ms()) * 0.001f : 0.033f;
}

void Screen::pop_top()
{
    if (tinbox::ScreenSystem* system = screen_system())
        system->pop_screen();
}

void Screen::push(screens::Screen* screen, bool modal)
{
    tinbox::ScreenSystem* system = screen_system();
    if (!system || !screen)
        return;
    if (modal)
        system->push_modal_screen(screen);
    else
        system->push_screen(screen);
}

} // namespace quarn::lexorb
