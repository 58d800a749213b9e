/*
 * Builds the level-failed screen from the skin entries under one root path and closes it on the
 * first key or click that no other control claimed. The constructor lays out two texts and three
 * pictures and creates the input handler as a child of the screen's control. on_draw paints them
 * with the pictures underneath the texts.
 */
#include "game/flow/LevelFailedScreen.h"

#include "tinbox/gui/Event.h"
#include "tinbox/gui/ScreenControl.h"
#include "tinbox/gui/ScreenSystem.h"
#include "tinbox/gui/Skin.h"

#include <stdexcept>

namespace quarn::lexorb {

namespace {

const std::string root = "root/game/level_failed";

// The text comes from the skin's text key, and the colour and position from the layout path;
// fit_to_text then sizes the spot to the text.
void place_text(tinbox::TextSpot& spot, tinbox::Skin& skin, Zesty::Font* font, const std::string& text_key,
                const std::string& path)
{
    spot.set_font(font);
    spot.set_text(skin.text(text_key));
    spot.set_color(skin.color(path));
    spot.set_position(skin.position(path));
    // Laid out without a wrap width: each text keeps its own lines.
    spot.set_size({10000, 10000});
    spot.fit_to_text();
}

void place_image(tinbox::ImageSpot& spot, tinbox::Skin& skin, const std::string& path)
{
    spot.set_image(skin.image(path));
    spot.set_position(skin.position(path));
    // Each picture keeps its own size, so the skin gives only its place.
    spot.set_size(spot.image_size());
}

} // namespace

LevelFailedScreen::InputHandler::InputHandler(LevelFailedScreen& screen)
    : Control(&screen.control(), std::string()), screen_(&screen)
{
}

tinbox::EventResult LevelFailedScreen::InputHandler::accept_event(events::Event& event)
{
    const bool wanted = dynamic_cast<tinbox::SelectPressEvent*>(&event) != nullptr ||
                        dynamic_cast<events::KeyboardEvent*>(&event) != nullptr;
    return tinbox::EventResult(wanted);
}

tinbox::EventResult LevelFailedScreen::InputHandler::handle_event(events::Event& event)
{
    // A set handler means another control took the event first; closed_ stops a second event from
    // popping the screen below this one.
    if (!closed_ && !event.handler()) {
        if (tinbox::ScreenSystem* system = screen_->screen_system()) {
            system->pop_screen();
            closed_ = true;
        }
    }
    // Reported unhandled so the event goes on to other controls.
    return tinbox::EventResult(false);
}

LevelFailedScreen::LevelFailedScreen() : Screen(root)
{
    tinbox::Skin* skin = tinbox::Skin::instance();
    // Without a skin there is no layout, so construction fails with logic_error instead of
    // building an empty screen.
    if (!skin)
        throw std::logic_error("The level-failed screen needs the skin");
    set_fade(0.0f);
    Zesty::Font* font = skin->font(root + "/font");
    place_text(text_, *skin, font, root + "/@text", root + "/text");
    place_text(press_any_key_text_, *skin, font, root + "/@press_any_key_text", root + "/press_any_key_text");
    place_image(background_up_, *skin, root + "/background_up");
    place_image(background_down_, *skin, root + "/background_down");
    place_image(gag_, *skin, root + "/gag");
    input_handler_ = std::make_unique<InputHandler>(*this);
}

LevelFailedScreen::~LevelFailedScreen() = default;

void LevelFailedScreen::on_draw(Zesty::Graphics* graphics)
{
    background_up_.draw(graphics);
    background_down_.draw(graphics);
    gag_.draw(graphics);
    text_.draw(graphics);
    press_any_key_text_.draw(graphics);
}

} // namespace quarn::lexorb
