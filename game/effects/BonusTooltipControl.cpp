/*
 * Shows a bonus's text tooltip while the cursor is over the control and hides it when the cursor
 * leaves. File-level state records whether a bonus tooltip is up and which screen system to use.
 * When none is installed, it falls back to the application's screen system.
 */
#include "game/effects/BonusTooltipControl.h"

#include "game/app/App.h"
#include "tinbox/gui/Event.h"
#include "tinbox/gui/ScreenSystem.h"
#include "tinbox/gui/TextTooltip.h"

namespace quarn::lexorb {

namespace {

bool tooltip_shown = false;
tinbox::ScreenSystem* installed_screens = nullptr;

tinbox::ScreenSystem* screens()
{
    if (installed_screens)
        return installed_screens;
    App* app = App::instance();
    return app ? &app->screens() : nullptr;
}

} // namespace

BonusTooltipControl::BonusTooltipControl(std::shared_ptr<tinbox::TextTooltip> tooltip) : tooltip_(std::move(tooltip)) {}

BonusTooltipControl::~BonusTooltipControl() = default;

bool BonusTooltipControl::is_tooltip_shown()
{
    return tooltip_shown;
}

void BonusTooltipControl::set_screen_system(tinbox::ScreenSystem* system)
{
    installed_screens = system;
}

tinbox::EventResult BonusTooltipControl::accept_event(events::Event& event)
{
    return tinbox::EventResult(dynamic_cast<events::CursorEvent*>(&event) != nullptr);
}

tinbox::EventResult BonusTooltipControl::handle_event(events::Event& event)
{
    tinbox::EventResult result;
    auto* position = dynamic_cast<tinbox::PositionEvent*>(&event);
    // An event that already has a handler is left alone.
    if (!position || event.handler() != nullptr)
        return result;
    tinbox::ScreenSystem* system = screens();
    const Zesty::Point cursor = position->cursor_position();
    // The tooltip is shown again on every move inside the control, so it follows the cursor.
    if (contains(cursor)) {
        if (system)
            system->show_tooltip(tooltip_, cursor.mX, cursor.mY + 5);
        tooltip_shown = true;
        result.set_handled(true);
    } else if (tooltip_shown) {
        tooltip_shown = false;
        if (system)
            system->hide_tooltip();
    }
    return result;
}

} // namespace quarn::lexorb
