#pragma once
#include "engine/graphics/Point.h"

#include <memory>
#include <string>
#include <vector>

namespace Zesty {
class Graphics;
class Image;
} // namespace Zesty

namespace quarn::tinbox {
class AnimationSpot;
}

namespace quarn::lexorb {

class GameBoard;

// The game screen's moving machinery, each a new spot built from
// "root/decor_animations/<piece>" of the process-wide skin, not yet playing. A missing
// picture throws the skin's error.
std::shared_ptr<tinbox::AnimationSpot> create_center_gear();
std::shared_ptr<tinbox::AnimationSpot> create_right_gear();
std::shared_ptr<tinbox::AnimationSpot> create_golden_wheel();
std::shared_ptr<tinbox::AnimationSpot> create_jewel_wheel();
std::shared_ptr<tinbox::AnimationSpot> create_top_two_stones();
std::shared_ptr<tinbox::AnimationSpot> create_left_rope_wheel();
std::shared_ptr<tinbox::AnimationSpot> create_right_two_gears();
std::shared_ptr<tinbox::AnimationSpot> create_left_rope_wheel_shadow();
std::shared_ptr<tinbox::AnimationSpot> create_right_gear_shadow();
std::shared_ptr<tinbox::AnimationSpot> create_right_two_gears_shadow();

// Starts a piece; a backward piece is turned before it starts, so that its run begins
// at its last cel.
void start_decor_piece(tinbox::AnimationSpot& piece, bool backward);

// Decor pieces that run while one board line moves: they pause when it stops and turn
// the other way whenever it starts moving again or changes its direction.
class Gear {
public:
    explicit Gear(GameBoard* board);

    void add_spot(std::shared_ptr<tinbox::AnimationSpot> spot);
    void set_line(int index) { line_index_ = index; }
    // The step's length is not used: the line's direction alone drives the pieces.
    void update(float seconds);

    const std::vector<std::shared_ptr<tinbox::AnimationSpot>>& pieces() const { return pieces_; }
    int line_index() const { return line_index_; }
    int last_direction() const { return last_direction_; }

private:
    GameBoard* board_;
    std::vector<std::shared_ptr<tinbox::AnimationSpot>> pieces_;
    int line_index_ = -1;
    int last_direction_ = -1;
};

// A drip: after a random delay a drop grows (the path's "/anim"), then falls from
// "/falling"'s position, speeding up, until it leaves the game area.
class Drops {
public:
    enum State { waiting = 0, forming = 1, falling = 2 };
    static constexpr int bottom = 600;

    // Reads the process-wide skin; a missing picture throws the skin's error.
    explicit Drops(const std::string& path);
    ~Drops();
    Drops(const Drops&) = delete;
    Drops& operator=(const Drops&) = delete;

    void update(float seconds);
    void draw(Zesty::Graphics* graphics);

    int state() const { return state_; }
    float time_left() const { return time_left_; }
    Zesty::Point drop_position() const { return drop_position_; }
    Zesty::Point start_position() const { return start_position_; }
    int current_speed() const { return current_speed_; }
    const tinbox::AnimationSpot* forming_animation() const { return forming_.get(); }

private:
    void new_delay();

    std::string path_;
    std::unique_ptr<tinbox::AnimationSpot> forming_;
    Zesty::Image* drop_image_ = nullptr;
    Zesty::Point start_position_;
    Zesty::Point drop_position_;
    float time_left_ = 0.0f;
    int min_delay_ = 0;
    int max_delay_ = 0;
    int fall_speed_ = 0;
    int speed_increase_ = 0;
    int current_speed_ = 0;
    int state_ = waiting;
};

} // namespace quarn::lexorb
