#pragma once
#include "engine/graphics/Point.h"
#include "game/screens/GameMenuScreen.h"
#include "game/screens/Screen.h"
#include "tinbox/gui/Control.h"
#include "tinbox/gui/ImageSpot.h"

#include <array>
#include <functional>
#include <memory>
#include <vector>

namespace Zesty {
class Image;
}

namespace quarn::tinbox {
class PositionsPath;
class StringPushButton;
} // namespace quarn::tinbox

namespace quarn::lexorb {

class SkillUpGameInactiveMode;
class SkillsManager;

// An invisible click area over the current level's mark: the hand cursor while hovered,
// the click action on a left press. It never takes an event from other controls.
class PlayControl : public tinbox::Control {
public:
    PlayControl(Control* parent, std::function<void()> on_click);
    ~PlayControl() override;

    // Every cursor event, reported as not handled.
    tinbox::EventResult accept_event(events::Event& event) override;
    tinbox::EventResult handle_event(events::Event& event) override;
    void draw(Zesty::Graphics* graphics) override;

    bool is_hovered() const { return hovered_; }

private:
    void set_cursor(int kind);

    std::function<void()> on_click_;
    bool hovered_ = false;
};

// The map shown before each level: a trail of small marks for the completed levels and a
// pulsing, glowing mark on the current one. Play (the button, the mark or Enter) closes
// it; the menu (the button or Escape) opens the game menu over it. Made for a level start
// with the game's skills, it offers the skill choice before levels 2, 5, 8 ...
class GlobalMapScreen : public Screen {
public:
    // {dx, dy, x0, y0}: the start point and the vector to the end point.
    using Segment = std::array<float, 4>;

    // skills is null for a level restart: no skill choice then.
    GlobalMapScreen(int level, SkillsManager* skills);
    ~GlobalMapScreen() override;

    // The first activation of a map with skills starts the skill choice on levels 2, 5, 8 ...
    void on_activate() override;
    void on_calculate() override;
    void on_cancel() override;
    void on_ok() override;
    void on_draw(Zesty::Graphics* graphics) override;

    void update_pulse(float seconds);
    // The mark at the current place, drawn only while the map is the top screen.
    void draw_current_level(Zesty::Graphics* graphics);
    void on_menu();
    void on_menu_result(GameMenuDialogResult result);

    int level() const { return level_; }
    Zesty::Point current_position() const { return current_position_; }
    const std::vector<Segment>& trail_segments() const { return trail_segments_; }
    const std::vector<std::shared_ptr<tinbox::ImageSpot>>& trail_marks() const { return trail_marks_; }
    Zesty::Image* gold_mark() const { return gold_mark_; }
    Zesty::Image* silver_mark() const { return silver_mark_; }
    // The image of the current level's mark: gold on levels 1, 4, 7 ..., silver otherwise.
    Zesty::Image* current_mark() const;
    float pulse_scale() const { return pulse_scale_; }
    float pulse_speed() const { return pulse_speed_; }
    PlayControl& play_control() const { return *play_control_; }
    tinbox::StringPushButton& play_button() const { return *play_button_; }
    tinbox::StringPushButton& menu_button() const { return *menu_button_; }
    Screen* game_menu() const { return game_menu_.get(); }
    Screen* child_screen() const { return child_screen_.get(); }
    SkillUpGameInactiveMode* skill_choice() const { return skill_choice_.get(); }

    static constexpr float pulse_minimum = 0.9f;
    static constexpr float pulse_maximum = 1.1f;
    static constexpr float glow_growth = 0.25f;

private:
    void build_trail();
    void close_top_screen();
    void pop();
    void push_modal(Screen* screen);

    std::unique_ptr<tinbox::StringPushButton> play_button_;
    std::unique_ptr<tinbox::StringPushButton> menu_button_;
    int level_;
    Zesty::Image* gold_mark_;
    Zesty::Image* silver_mark_;
    std::vector<Segment> trail_segments_;
    std::vector<std::shared_ptr<tinbox::ImageSpot>> trail_marks_;
    Zesty::Point current_position_;
    float pulse_scale_ = 1.0f;
    float pulse_speed_ = 0.4f;
    std::unique_ptr<PlayControl> play_control_;
    std::unique_ptr<Screen> game_menu_;
    std::unique_ptr<Screen> child_screen_;
    bool first_activation_ = true;
    std::unique_ptr<SkillUpGameInactiveMode> skill_choice_;
    SkillsManager* skills_;
};

struct TrailPoint {
    float x = 0.0f;
    float y = 0.0f;
};

// The trail's marks of one segment with count marks, 10 pixels apart and centred on it;
// a segment of no length puts them all at its start.
std::vector<TrailPoint> trail_mark_points(const GlobalMapScreen::Segment& segment, int count);
// How many of the level's completed levels each of count segments shows, in laps: the
// first segments take one mark more; the list stops before the first segment without one.
std::vector<int> trail_mark_counts(int level, int count);

// The trail's segments: points 0 and 1 of the masks path, 2 and 3, and so on. An odd
// number of points throws the path's runtime error for the missing last point.
std::vector<GlobalMapScreen::Segment> trail_segments_of(const tinbox::PositionsPath& masks);
// The place of the level: point (level - 1) modulo the number of places; the centre of
// the game area when there is no place.
Zesty::Point level_place(const tinbox::PositionsPath& places, int level, const Zesty::Point& game_area);

std::unique_ptr<Screen> create_global_map_screen(int level, SkillsManager* skills);

} // namespace quarn::lexorb
