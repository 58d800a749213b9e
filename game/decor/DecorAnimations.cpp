/*
 * Builds and drives the game screen's decor animations. Each factory skins a new spot from its own
 * sub-path of the decor section. Gear ties spots to one board line, pausing them while the line is
 * still and flipping their direction whenever it moves again or turns. Drops cycles a drip through
 * a random wait, a forming animation, and a drop image moving down at rising speed until it
 * reaches the bottom.
 */
#include "game/decor/DecorAnimations.h"

#include "engine/graphics/DrawMode.h"
#include "engine/graphics/Graphics.h"
#include "game/board/Cell.h"
#include "game/board/GameBoard.h"
#include "platform/system/crt_random.h"
#include "tinbox/gui/AnimationSpot.h"
#include "tinbox/gui/Skin.h"

#include <cmath>

namespace quarn::lexorb {

namespace {

std::shared_ptr<tinbox::AnimationSpot> decor_piece(const char* suffix)
{
    auto spot = std::make_shared<tinbox::AnimationSpot>();
    tinbox::apply_animation_skin(*spot, std::string("root/decor_animations") + suffix);
    return spot;
}

// Whole pixels (or pixels per second) gained in a step: rounded half up.
int step_increment(int per_second, float seconds)
{
    // Example: 35 per second over 0.05 s gives 1.75 + 0.5 = 2.25, truncated to 2. Over 0.01 s it
    // gives 0.85, truncated to 0, so small rates can add nothing on short steps.
    return static_cast<int>(std::trunc(static_cast<float>(per_second) * seconds + 0.5f));
}

} // namespace

std::shared_ptr<tinbox::AnimationSpot> create_center_gear() { return decor_piece("/center_gear"); }
std::shared_ptr<tinbox::AnimationSpot> create_right_gear() { return decor_piece("/right_gear"); }
std::shared_ptr<tinbox::AnimationSpot> create_golden_wheel() { return decor_piece("/golden_wheel"); }
std::shared_ptr<tinbox::AnimationSpot> create_jewel_wheel() { return decor_piece("/jewel_wheel"); }
std::shared_ptr<tinbox::AnimationSpot> create_top_two_stones() { return decor_piece("/top_two_stones"); }
std::shared_ptr<tinbox::AnimationSpot> create_left_rope_wheel() { return decor_piece("/left_rope_wheel"); }
std::shared_ptr<tinbox::AnimationSpot> create_right_two_gears() { return decor_piece("/right_two_gears"); }
std::shared_ptr<tinbox::AnimationSpot> create_left_rope_wheel_shadow() { return decor_piece("/left_rope_wheel_shadow"); }
std::shared_ptr<tinbox::AnimationSpot> create_right_gear_shadow() { return decor_piece("/right_gear_shadow"); }
std::shared_ptr<tinbox::AnimationSpot> create_right_two_gears_shadow() { return decor_piece("/right_two_gears_shadow"); }

void start_decor_piece(tinbox::AnimationSpot& piece, bool backward)
{
    // The direction first: play starts a backward run at the end of the sheet.
    piece.set_direction(backward ? 1 : 0);
    piece.play();
}

Gear::Gear(GameBoard* board) : board_(board) {}

void Gear::add_spot(std::shared_ptr<tinbox::AnimationSpot> spot)
{
    pieces_.push_back(std::move(spot));
}

void Gear::update(float seconds)
{
    (void)seconds;
    // Until set_line is called the pieces are left as they are.
    if (line_index_ == -1)
        return;
    const int line_count = board_ ? static_cast<int>(board_->lines().size()) : 0;
    // A null board or an index outside the board's lines pauses the pieces once and records the
    // still state, so later steps do nothing.
    if (line_index_ < 0 || line_index_ >= line_count) {
        if (last_direction_ != CellLine::still) {
            for (const auto& piece : pieces_)
                piece->pause();
            last_direction_ = CellLine::still;
        }
        return;
    }
    const int direction = board_->lines()[static_cast<std::size_t>(line_index_)]->direction();
    // Acting only on a change keeps the pieces from flipping on every step while the line moves.
    if (direction == last_direction_)
        return;
    last_direction_ = direction;
    for (const auto& piece : pieces_) {
        if (direction == CellLine::still) {
            piece->pause();
        } else {
            piece->resume();
            // The flip is relative to the piece's own direction, so it follows the line's starts
            // and turns rather than the way the line moves.
            piece->set_direction(piece->direction() == 0 ? 1 : 0);
        }
    }
}

Drops::Drops(const std::string& path) : path_(path)
{
    const tinbox::Skin& skin = tinbox::Skin::required("the drops");
    const std::string falling_path = path + "/falling";
    drop_image_ = skin.image(falling_path);
    start_position_ = skin.position(falling_path);
    min_delay_ = skin.int_attribute(path, "min_time_delay");
    max_delay_ = skin.int_attribute(path, "max_time_delay");
    fall_speed_ = skin.int_attribute(falling_path, "fall_speed");
    speed_increase_ = skin.int_attribute(falling_path, "delta_speed");
    new_delay();
}

Drops::~Drops() = default;

void Drops::new_delay()
{
    // The draw is scaled by 1/32767, so a draw of 0 gives min_delay_ and 32767 gives max_delay_.
    // With 2 and 6, a draw of 16384 gives about 4 seconds.
    time_left_ = static_cast<float>(platform::crt_rand()) * static_cast<float>(max_delay_ - min_delay_) *
                     (1.0f / 32767.0f) +
                 static_cast<float>(min_delay_);
}

void Drops::update(float seconds)
{
    switch (state_) {
    case waiting:
        time_left_ -= seconds;
        if (time_left_ <= 0.0f) {
            // The next delay is drawn now but counts down only once the drop is back in waiting.
            new_delay();
            state_ = forming;
            auto animation = std::make_unique<tinbox::AnimationSpot>();
            tinbox::apply_animation_skin(*animation, path_ + "/anim");
            animation->play();
            forming_ = std::move(animation);
        }
        return;
    case forming:
        forming_->update(seconds);
        if (forming_->is_playing())
            return;
        drop_position_ = start_position_;
        current_speed_ = fall_speed_;
        state_ = falling;
        return;
    case falling: {
        const int speed_gain = step_increment(speed_increase_, seconds);
        // The check uses the position from before this step's move, so a drop moved past the
        // bottom is drawn there once before the drip waits again.
        if (drop_position_.mY >= bottom) {
            state_ = waiting;
        } else {
            const int moved = step_increment(current_speed_, seconds);
            drop_position_.mY += moved;
            // A drop too slow to move a pixel per step and not speeding up would hang
            // there for good.
            if (moved == 0 && speed_gain == 0)
                state_ = waiting;
        }
        // The speed rises after the move, so each step moves at the speed reached by the previous
        // one.
        current_speed_ += speed_gain;
        return;
    }
    default:
        return;
    }
}

void Drops::draw(Zesty::Graphics* graphics)
{
    if (!graphics)
        return;
    if (state_ == forming && forming_) {
        forming_->draw(graphics);
    } else if (state_ == falling && drop_image_) {
        const Zesty::DrawMode old_mode = graphics->GetDrawMode();
        graphics->SetDrawMode(Zesty::DRAWMODE_ADDITIVE);
        graphics->DrawImage(drop_image_, drop_position_.mX, drop_position_.mY);
        graphics->SetDrawMode(old_mode);
    }
}

} // namespace quarn::lexorb
