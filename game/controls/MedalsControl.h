#pragma once
#include "game/medals/MedalsRow.h"
#include "tinbox/gui/Control.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace Zesty {
class Image;
}

namespace quarn::screens {
class Screen;
}

namespace quarn::tinbox {
class ScreenSystem;
}

namespace quarn::lexorb {

// One medal of the row: its phrase shows while the cursor rests on it, the hand cursor
// says it can be clicked, and a click opens the trophy room.
class MedalTooltip : public tinbox::Control {
public:
    using TrophyRoomFactory = std::function<std::unique_ptr<screens::Screen>()>;

    MedalTooltip();
    // Also deletes the trophy room opened from a medal.
    ~MedalTooltip() override;

    tinbox::EventResult accept_event(events::Event& event) override;
    tinbox::EventResult handle_event(events::Event& event) override;

    bool is_hovered() const { return hovered_; }

    // The trophy room opened from a medal, held program-wide; null when none.
    static screens::Screen* trophy_room();
    // The screen system the room is pushed on; null: the application's.
    static void set_screen_system(tinbox::ScreenSystem* system);
    // What makes the room; empty: the current player's trophy room (nothing without a
    // player).
    static void set_trophy_room_factory(TrophyRoomFactory factory);

private:
    bool hovered_ = false;
};

// The game screen's row of won medals, shrunk to the control's height. A row wider than
// the control overlaps its medals evenly so that it still ends at the right edge. The
// medals visualizer lands its medals here.
class MedalsControl : public tinbox::Control, public MedalsRow {
public:
    struct Entry {
        Zesty::Image* image = nullptr;
        std::string phrase;
        std::shared_ptr<MedalTooltip> tooltip;
        int x = 0;
        int y = 0;
    };

    // The parent is the game screen's root control, which also holds the hover area of a
    // medal in flight; it must outlive this control.
    MedalsControl(tinbox::Control* parent, const std::string& skin_path);
    ~MedalsControl() override;

    // A medal without a picture is not shown.
    void add_medal(const Medal& medal) override;
    // The control's position plus where the next medal lands.
    Zesty::Point next_medal_position() override;
    void show_flying_medal_tooltip(const Medal& medal, Zesty::Point position, Zesty::Point size) override;
    void remove_flying_medal_tooltip() override;
    void clear() override;
    Zesty::Point size() const override { return Control::size(); }

    void draw(Zesty::Graphics* graphics) override;

    const std::vector<Entry>& entries() const { return entries_; }
    int row_width() const { return row_width_; }
    const tinbox::Control* hover_area() const { return hover_area_.get(); }

private:
    // The medal's width at the row's height.
    int scaled_width(const Zesty::Image& image) const;
    int scaled_height(const Zesty::Image& image) const;
    void lay_out();

    tinbox::Control* parent_;
    int next_x_ = 0;
    int next_y_ = 0;
    int row_width_ = 0;
    std::vector<Entry> entries_;
    std::unique_ptr<tinbox::Control> hover_area_;
};

} // namespace quarn::lexorb
