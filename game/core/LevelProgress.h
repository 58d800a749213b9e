#pragma once
#include "engine/graphics/Point.h"
#include "game/core/GameEventListener.h"
#include "tinbox/PositionsPath.h"
#include "tinbox/gui/ImageSpot.h"
#include "tinbox/gui/StringSpot.h"

#include <functional>
#include <list>
#include <memory>

namespace Zesty {
class Graphics;
class Image;
} // namespace Zesty

namespace quarn::io {
class OStream;
class IStream;
} // namespace quarn::io

namespace quarn::tinbox {
class AnimationSpot;
}

namespace quarn::lexorb {

// How far the level has come: rows arrived against the rows the level needs. A small
// mask climbs a column after the rows done at one row per second, pulsing with two star
// blicks at each rise; at the target a large mask travels a path to the board, leaving
// fading copies, and two seconds after it arrives the bar reports the end.
//
// The pictures and places come from the process-wide skin when the bar is made; without
// a skin the bar keeps its rows and callbacks but draws nothing.
class LevelProgress : public GameEventListener {
public:
    static constexpr float closing_start_scale = 0.2f;
    static constexpr float closing_speed = 100.0f;
    static constexpr float closing_acceleration = 5000.0f;
    static constexpr float closing_wait = 2.0f;
    static constexpr float trail_fade = 5.0f;

    LevelProgress();
    // A bar that counts rows and reports, but never takes pictures, whatever skin is up
    // (for parts and tests that only need the rows).
    struct WithoutPictures {};
    explicit LevelProgress(WithoutPictures) {}
    ~LevelProgress() override;
    // Copying a bar is refused ("NOT IMPLEMENTED").
    LevelProgress(const LevelProgress& other);
    LevelProgress& operator=(const LevelProgress&) = delete;

    void on_level_start() override;
    void on_new_row() override { add_row(); }

    int rows_done() const { return rows_done_; }
    int rows_needed() const { return rows_needed_; }
    // At least 1: the bar divides by it and a target of 0 would never be shown.
    void set_rows_needed(int rows);
    float shown() const { return shown_; }
    float rise_start() const { return rise_start_; }
    int level_count() const { return level_count_; }
    bool indicator_visible() const { return indicator_visible_; }

    // A value below the shown one drops the shown value to it at once; any other starts
    // the star blicks of a rise.
    void set_rows(int rows);
    void add_row() { set_rows(rows_done_ + 1); }
    // The shown value, as an integer, has reached the rows needed.
    bool is_target_shown() const;
    // Shows the target at once and checks it.
    void finish();
    void set_on_target_reached(std::function<void()> callback) { on_target_reached_ = std::move(callback); }
    void set_on_animation_finished(std::function<void()> callback) { on_animation_finished_ = std::move(callback); }
    void update(float seconds);
    // The column and the elevator, under the board.
    void draw(Zesty::Graphics& graphics);
    // The climbing mask with its pulse and blicks, or the closing animation, over the board.
    void draw_top(Zesty::Graphics& graphics);

    // Record version 0, rows needed, rows done, shown, level count. A bar read back at
    // its target plays its closing animation again.
    void save(io::OStream& out) const;
    void load(io::IStream& in);

    // What the bar shows, for its owner and its tests.
    bool has_skin() const { return skinned_; }
    Zesty::Point bar_position() const { return bar_position_; }
    Zesty::Point bar_size() const { return bar_size_; }
    Zesty::Image* small_mask() const { return small_mask_; }
    Zesty::Image* large_mask() const { return large_mask_; }
    // The climbing mask's top edge.
    int indicator_y() const;
    // 0 < f < 1 while a rise pulses.
    float pulse() const;
    bool closing() const { return closing_ != nullptr; }
    float closing_scale() const;
    Zesty::Point closing_position() const;
    bool closing_arrived() const;
    std::size_t trail_size() const { return trail_.size(); }
    std::size_t blick_count() const { return blicks_.size(); }

private:
    struct Closing {
        Zesty::Image* image = nullptr;
        float scale = closing_start_scale;
        tinbox::PositionsPath path;
        std::unique_ptr<tinbox::PositionsPathController> controller;
    };
    struct TrailCopy {
        Zesty::Image* image = nullptr;
        int x = 0;
        int y = 0;
        float scale = 1.0f;
        float alpha = 1.0f;
    };
    struct Blick {
        std::shared_ptr<tinbox::AnimationSpot> spot;
        int offset_x = 0;
        int offset_y = 0;
    };

    void choose_masks();
    void start_blicks();
    // The blick's frame centred on the small mask's corner plus the blick's offset.
    void place_blick(Blick& blick) const;
    void check_target();
    void start_closing();
    // mask height x shown / rows needed, rounded.
    int climbed() const;
    void draw_scaled(Zesty::Graphics& graphics, Zesty::Image* image, float x, float y, float scale) const;

    bool skinned_ = false;
    Zesty::Point bar_position_;
    Zesty::Point bar_size_;
    int mask_x_ = 0;
    int mask_y_ = 0;
    int mask_height_ = 0;
    int rows_done_ = 0;
    int rows_needed_ = 100;
    float shown_ = 0.0f;
    float rise_start_ = 0.0f;
    int level_count_ = 0;
    bool indicator_visible_ = true;
    std::function<void()> on_target_reached_;
    std::function<void()> on_animation_finished_;
    Zesty::Image* small_mask_ = nullptr;
    Zesty::Image* large_mask_ = nullptr;
    Zesty::Image* elevator_ = nullptr;
    std::unique_ptr<Closing> closing_;
    float countdown_ = 0.0f;
    tinbox::ImageSpot background_;
    tinbox::ImageSpot gag_;
    tinbox::StringSpot text_;
    std::list<TrailCopy> trail_;
    std::list<Blick> blicks_;
    Zesty::Point star_1_;
    Zesty::Point star_2_;
};

} // namespace quarn::lexorb
