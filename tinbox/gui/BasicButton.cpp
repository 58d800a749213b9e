/*
 * Turns cursor events into hover, press and click state for a control. An optional input mask,
 * copied from the skin, shapes the clickable area. Position events switch hover on and off; a
 * press inside starts a click, and the release ends it, calling the click callback only when it
 * ends over the button. Each state change goes through a virtual hook whose default plays a file
 * built from the skin's sound path with the state name filled in. All buttons share one
 * replaceable, process-wide sound player.
 */
#include "tinbox/gui/BasicButton.h"

#include "core/TextArguments.h"
#include "engine/graphics/Graphics.h"
#include "engine/graphics/MemoryImage.h"
#include "tinbox/Sound.h"
#include "tinbox/gui/Event.h"
#include "tinbox/gui/Skin.h"
#include "tinbox/gui/Tooltip.h"

namespace quarn::tinbox {

namespace {

StateSoundPlayer default_player()
{
    return [](const std::string& file) { play_sound(file, false); };
}

StateSoundPlayer& sound_player()
{
    // Created on first use and shared by every button.
    static StateSoundPlayer player = default_player();
    return player;
}

} // namespace

void set_state_sound_player(StateSoundPlayer player)
{
    // An empty function restores the default, so after this call the player is never empty.
    sound_player() = player ? std::move(player) : default_player();
}

BasicButton::BasicButton(Control* parent, const std::string& skin_path) : Control(parent, skin_path)
{
    if (Skin* skin = Skin::instance()) {
        // The mask is drawn into a memory image of its own size so that hit_test can read its
        // pixels directly.
        if (Zesty::Image* mask = skin->find_image(skin_path + "/input_mask")) {
            mask_ = std::make_unique<Zesty::MemoryImage>();
            mask_->Create(mask->GetWidth(), mask->GetHeight());
            Zesty::Graphics graphics(mask_.get());
            graphics.DrawImage(mask, 0, 0);
        }
        // Without a path attribute the template stays empty and the button plays no sounds.
        if (skin->has_attribute(skin_path + "/sound", "path"))
            sound_template_ = skin->path(skin_path + "/sound");
    }
    set_hand_cursor(true);
}

BasicButton::~BasicButton() = default;

std::shared_ptr<Tooltip> BasicButton::tooltip()
{
    // The tooltip shows only while the cursor is over the clickable area.
    return hovered_ ? Control::tooltip() : nullptr;
}

EventResult BasicButton::accept_event(events::Event& event)
{
    return EventResult(dynamic_cast<events::CursorEvent*>(&event) != nullptr);
}

bool BasicButton::hit_test(const Zesty::Point& point) const
{
    if (!contains(point))
        return false;
    if (!mask_)
        return true;
    // contains already ensured the point is inside, so these offsets are never negative.
    const Zesty::Point origin = absolute_position();
    const int x = point.mX - origin.mX;
    const int y = point.mY - origin.mY;
    // The mask is meant to have the button's size; a smaller one is read only where it
    // has pixels, and the rest of the button is not clickable.
    if (x >= mask_->mWidth || y >= mask_->mHeight)
        return false;
    const std::uint32_t* pixels = mask_->GetPixels();
    if (!pixels)
        return false;
    // Pixels are read as 32-bit values with alpha in the top byte; any non-zero alpha is
    // clickable.
    return (pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(mask_->mWidth) +
                   static_cast<std::size_t>(x)] >> 24) != 0;
}

EventResult BasicButton::handle_event(events::Event& event)
{
    EventResult result;
    auto* cursor = dynamic_cast<CursorEvent*>(&event);
    if (!cursor)
        return result;
    // An event that already has a handler has been taken by another control: it neither hovers nor
    // presses this button, and an existing hover ends.
    const bool no_handler = event.handler() == nullptr;
    if (dynamic_cast<PositionEvent*>(&event)) {
        if (hit_test(cursor->cursor_position()) && no_handler) {
            if (!hovered_) {
                hovered_ = true;
                on_activated();
            }
            result.set_handled(true);
        } else if (hovered_) {
            hovered_ = false;
            on_deactivated();
        }
    } else if (dynamic_cast<SelectPressEvent*>(&event)) {
        if (no_handler && hit_test(cursor->cursor_position())) {
            // A press always begins a click, also when the release of the last one never
            // came (it fell while a screen request was queued): ending the old press here
            // instead would swallow the player's click.
            pressed_ = true;
            on_selected();
            result.set_handled(true);
        }
    } else if (dynamic_cast<SelectReleaseEvent*>(&event)) {
        // The release is handled wherever it happens once a press began, but the callback runs
        // only when it ends over the button. pressed_ is cleared after the callback, so the
        // callback still sees is_pressed() true.
        if (pressed_) {
            on_deselected();
            if (hit_test(cursor->cursor_position()) && on_click_)
                on_click_();
            pressed_ = false;
            result.set_handled(true);
        }
    }
    return result;
}

void BasicButton::on_selected()
{
    play_state_sound("selected");
}

void BasicButton::on_deselected()
{
    play_state_sound("deselected");
}

void BasicButton::on_activated()
{
    play_state_sound("activated");
}

void BasicButton::on_deactivated()
{
    play_state_sound("deactivated");
}

void BasicButton::play_state_sound(const char* state)
{
    if (sound_template_.empty() || !sound_player())
        return;
    std::string file = sound_template_;
    TextArguments arguments;
    arguments.add("%state%", state);
    // The %state% placeholder in the template takes the state name, for example selected.
    arguments.apply(file);
    sound_player()(file);
}

} // namespace quarn::tinbox
