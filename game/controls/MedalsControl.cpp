/*
 * Shows the won medals as a row of pictures scaled to the control's height, each covered by a
 * MedalTooltip child that shows its phrase on hover and opens the trophy room on click. The room,
 * the screen-system override and the room factory are file-level state shared by every
 * MedalTooltip, so only one room exists at a time. Adding a medal lays out the whole row again,
 * overlapping medals once they outgrow the width, and records where the next medal lands.
 */
#include "game/controls/MedalsControl.h"

#include "engine/graphics/Graphics.h"
#include "engine/graphics/Image.h"
#include "game/app/App.h"
#include "game/medals/Medal.h"
#include "game/profiles/User.h"
#include "game/screens/TrophyRoomScreen.h"
#include "tinbox/gui/Event.h"
#include "tinbox/gui/ScreenSystem.h"
#include "tinbox/gui/TextTooltip.h"

namespace quarn::lexorb {

namespace {

// The room is owned here; push_screen receives only the raw pointer.
std::unique_ptr<screens::Screen> trophy_room_screen;
tinbox::ScreenSystem* installed_screens = nullptr;
MedalTooltip::TrophyRoomFactory trophy_room_factory;

tinbox::ScreenSystem* screens_of_app()
{
    if (installed_screens)
        return installed_screens;
    App* app = App::instance();
    return app ? &app->screens() : nullptr;
}

std::unique_ptr<screens::Screen> make_trophy_room()
{
    if (trophy_room_factory)
        return trophy_room_factory();
    const std::shared_ptr<User> player = app_current_user();
    if (!player)
        return nullptr;
    return create_trophy_room_screen(player->medals);
}

std::shared_ptr<tinbox::TextTooltip> phrase_tooltip(const std::string& phrase)
{
    auto tooltip = tinbox::TextTooltip::create("root/tooltip");
    tooltip->set_text(phrase);
    return tooltip;
}

} // namespace

MedalTooltip::MedalTooltip() = default;

MedalTooltip::~MedalTooltip()
{
    trophy_room_screen.reset();
}

screens::Screen* MedalTooltip::trophy_room()
{
    return trophy_room_screen.get();
}

void MedalTooltip::set_screen_system(tinbox::ScreenSystem* system)
{
    installed_screens = system;
}

void MedalTooltip::set_trophy_room_factory(TrophyRoomFactory factory)
{
    trophy_room_factory = std::move(factory);
}

tinbox::EventResult MedalTooltip::accept_event(events::Event& event)
{
    return tinbox::EventResult(dynamic_cast<tinbox::CursorEvent*>(&event) != nullptr);
}

tinbox::EventResult MedalTooltip::handle_event(events::Event& event)
{
    tinbox::EventResult result;
    auto* cursor = dynamic_cast<tinbox::CursorEvent*>(&event);
    // An event that another control has already taken is left alone.
    if (!cursor || event.handler())
        return result;
    tinbox::ScreenSystem* system = screens_of_app();
    const bool inside = contains(cursor->cursor_position());
    if (dynamic_cast<tinbox::PositionEvent*>(&event)) {
        if (inside) {
            if (system)
                system->set_cursor(1);
            hovered_ = true;
        } else if (hovered_) {
            if (system)
                system->set_cursor(0);
            hovered_ = false;
        }
    } else if (dynamic_cast<tinbox::SelectReleaseEvent*>(&event) && inside) {
        // A click while the room is already on top does nothing more; otherwise a new room
        // replaces the stored one.
        if (system && (!trophy_room_screen || system->top_screen() != trophy_room_screen.get())) {
            // The old room goes first: it may still sit on the stack.
            trophy_room_screen.reset();
            trophy_room_screen = make_trophy_room();
            if (trophy_room_screen)
                system->push_screen(trophy_room_screen.get());
        }
        // The release counts as handled even when no room could be made.
        result.set_handled(true);
    }
    return result;
}

MedalsControl::MedalsControl(tinbox::Control* parent, const std::string& skin_path)
    : Control(parent, skin_path), parent_(parent)
{
}

MedalsControl::~MedalsControl() = default;

int MedalsControl::scaled_width(const Zesty::Image& image) const
{
    // k maps the image height to the control height: a 40-pixel control and an 80×60 image give k
    // = 2/3 and a width of 53.
    const float k = static_cast<float>(Control::size().mY) / static_cast<float>(image.GetHeight());
    return static_cast<int>(static_cast<float>(image.GetWidth()) * k + 0.5f);
}

int MedalsControl::scaled_height(const Zesty::Image& image) const
{
    const float k = static_cast<float>(Control::size().mY) / static_cast<float>(image.GetHeight());
    return static_cast<int>(static_cast<float>(image.GetHeight()) * k + 0.5f);
}

void MedalsControl::add_medal(const Medal& medal)
{
    // A height of zero would divide by zero in the scaling.
    if (!medal.image || medal.image->GetHeight() <= 0)
        return;
    Entry entry;
    entry.image = medal.image;
    entry.phrase = medal.phrase;
    entry.tooltip = std::make_shared<MedalTooltip>();
    entry.tooltip->set_tooltip(phrase_tooltip(medal.phrase));
    const int width = scaled_width(*medal.image);
    row_width_ += width;
    entry.tooltip->set_size({width, scaled_height(*medal.image)});
    add_child(entry.tooltip.get());
    entries_.push_back(std::move(entry));
    lay_out();
}

void MedalsControl::lay_out()
{
    const int n = static_cast<int>(entries_.size());
    const int width = Control::size().mX;
    int overlap = 0;
    // The overlap spreads the excess over the n - 1 gaps. A width of 100 and four medals 40 wide
    // (a row of 160) give 20, so the medals start at 0, 20, 40 and 60, and the last one ends at
    // 100.
    if (width < row_width_ && n >= 2)
        overlap = static_cast<int>(static_cast<float>(row_width_ - width) / static_cast<float>(n - 1) + 0.5f);
    int x = 0;
    for (int i = 0; i < n; ++i) {
        Entry& entry = entries_[static_cast<std::size_t>(i)];
        entry.x = x;
        entry.y = 0;
        entry.tooltip->set_position({x, 0});
        // When the medals overlap, x is not advanced past the last one, so the next medal lands on
        // top of it; otherwise next_x_ ends just past the row.
        if (i + 1 < n || overlap == 0)
            x += scaled_width(*entry.image) - overlap;
    }
    next_x_ = x;
}

Zesty::Point MedalsControl::next_medal_position()
{
    const Zesty::Point origin = position();
    return {origin.mX + next_x_, origin.mY + next_y_};
}

void MedalsControl::show_flying_medal_tooltip(const Medal& medal, Zesty::Point position, Zesty::Point size)
{
    hover_area_.reset();
    // The earlier area was released just before; a bare control under the root parent now carries
    // the phrase over the flying medal's rectangle.
    hover_area_ = std::make_unique<tinbox::Control>(parent_, "");
    hover_area_->set_position(position);
    hover_area_->set_size(size);
    hover_area_->set_tooltip(phrase_tooltip(medal.phrase));
}

void MedalsControl::remove_flying_medal_tooltip()
{
    hover_area_.reset();
}

void MedalsControl::clear()
{
    entries_.clear();
    next_x_ = 0;
    next_y_ = 0;
    row_width_ = 0;
    hover_area_.reset();
}

void MedalsControl::draw(Zesty::Graphics* graphics)
{
    for (const Entry& entry : entries_)
        graphics->DrawImageStretched(entry.image, entry.x, entry.y, scaled_width(*entry.image),
                                     scaled_height(*entry.image));
}

} // namespace quarn::lexorb
