#pragma once
#include "tinbox/gui/BasicSpot.h"

#include <string>

namespace Zesty {
class Image;
}

namespace quarn::tinbox {

class Skin;

// Plays the cels of one image (rows x columns equal cells, cel k at column k mod
// columns, row k div columns) as the frames of an animation spread over a play time.
// The spot advances in whole milliseconds, forward or backward, loops or stops, and
// when stopped either disappears or keeps its last cel.
class AnimationSpot : public BasicSpot {
public:
    AnimationSpot() = default;
    ~AnimationSpot() override;

    // The spot takes the cel size. The image is not owned; null clears it.
    void set_image(Zesty::Image* image);
    Zesty::Image* image() const { return image_; }
    void set_play_time(float seconds);
    float play_time() const { return static_cast<float>(duration_) * 0.001f; }
    // Starts a run from the start (forward) or the end (backward); nothing without an image.
    void play();
    bool is_playing() const { return playing_; }
    bool is_finished() const { return finished_; }
    void pause() { paused_ = true; }
    void resume() { paused_ = false; }
    bool is_paused() const { return paused_; }
    // 0 forward, 1 backward; other values are refused when the spot advances.
    void set_direction(int direction) { direction_ = direction; }
    int direction() const { return direction_; }
    void set_hide_when_finished(bool hide) { hide_when_finished_ = hide; }
    bool hide_when_finished() const { return hide_when_finished_; }
    bool loops() const { return loop_; }
    bool is_additive() const { return additive_; }
    // Position in the run and time per cel, in milliseconds.
    int elapsed_ms() const { return elapsed_; }
    int frame_time_ms() const { return frame_time_; }
    // Source rectangle of the current cel.
    Zesty::Rect cel_rect() const { return Zesty::Rect(cel_x_, cel_y_, cel_width_, cel_height_); }

    // A position with a sub-pixel part, used when drawing goes through Direct3D.
    void set_exact_position(float x, float y);
    void exact_position(float& x, float& y) const;
    Zesty::Point frame_size() const { return Zesty::Point(cel_width_, cel_height_); }

    // Takes the other's image, play time, loop, rotation, scale, hide flag and direction
    // (additive only switched on); this spot's position and visibility stay, and it is idle.
    void copy_from(const AnimationSpot& other);

    void on_draw(Zesty::Graphics* graphics) override;
    bool update(float seconds) override;
    void on_position_changed() override;
    // A fresh spot made with copy_from(*this); the caller owns it.
    virtual AnimationSpot* clone() const;

private:
    friend void apply_animation_skin(AnimationSpot& spot, const std::string& path, const Skin& skin);

    // True when the run ended.
    bool advance(float seconds);
    int cel_count() const;

    Zesty::Image* image_ = nullptr;
    int elapsed_ = 0;
    int duration_ = 0;
    int frame_time_ = 0;
    int cel_x_ = 0;
    int cel_y_ = 0;
    int cel_width_ = 0;
    int cel_height_ = 0;
    bool playing_ = false;
    bool finished_ = false;
    bool paused_ = false;
    bool loop_ = false;
    bool additive_ = false;
    bool hide_when_finished_ = true;
    int direction_ = 0;
    float rotation_ = 0.0f;
    float scale_ = 1.0f;
    float fraction_x_ = 0.0f;
    float fraction_y_ = 0.0f;
};

// Sets the spot's position, image (resource id = path), play time, loop and additive
// from the skin path; the spot is not started. A missing image throws the skin's error.
void apply_animation_skin(AnimationSpot& spot, const std::string& path, const Skin& skin);
// The same through the process-wide skin; throws when there is none.
void apply_animation_skin(AnimationSpot& spot, const std::string& path);

} // namespace quarn::tinbox
