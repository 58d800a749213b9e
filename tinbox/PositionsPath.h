#pragma once
#include "engine/graphics/Point.h"

#include <vector>

namespace Zesty {
class Image;
}

namespace quarn::tinbox {

// An ordered list of integer points, usually taken from a picture: every pixel that is
// not 0 is a point and the pixel values give the order (lowest first), so a path is
// drawn as a colour ramp.
class PositionsPath {
public:
    PositionsPath() = default;
    // Loads the picture when it is not null.
    explicit PositionsPath(Zesty::Image* image);
    PositionsPath(const PositionsPath& other) = default;
    PositionsPath& operator=(const PositionsPath& other) = default;

    // Replaces the points by those of the picture; nothing for null.
    void load(Zesty::Image* image);
    int size() const { return static_cast<int>(points_.size()); }
    // Throws a runtime error for an index outside the path.
    const Zesty::Point& position(int index) const;
    void add_position(const Zesty::Point& point) { points_.push_back(point); }
    // x becomes source width - x - 1; a path not made from a picture has a 0 x 0 source.
    void mirror();
    void rotate(float angle, const Zesty::Point& centre);
    void scale(float sx, float sy, const Zesty::Point& centre);

    int source_width() const { return source_width_; }
    int source_height() const { return source_height_; }

private:
    std::vector<Zesty::Point> points_;
    int source_width_ = 0;
    int source_height_ = 0;
};

// Moves a floating-point position along a path at a constant speed in pixels per
// second, forward or backward, carrying the time left at each corner into the next
// segment. The path is not owned and must outlive the controller.
class PositionsPathController {
public:
    explicit PositionsPathController(const PositionsPath* path) : path_(path) {}

    void set_speed(float pixels_per_second) { speed_ = pixels_per_second; }
    float speed() const { return speed_; }
    // Restarts from the first point (the last when backward); an empty path throws.
    void start(bool backward);
    void update(float seconds);
    float x() const { return position_x_; }
    float y() const { return position_y_; }
    void position(float& x, float& y) const;
    bool is_finished() const { return finished_; }
    float travelled() const { return travelled_; }
    float total_length() const { return total_length_; }
    // travelled / total length; a path of no length is 0 until finished, then 1.
    float progress() const;

private:
    bool set_up_segment();
    // Places the position on the segment; returns the time left over beyond its end.
    float place_on_segment();
    void finish();

    const PositionsPath* path_;
    float speed_ = 1.0f;
    float segment_time_ = 0.0f;
    int index_ = 0;
    float start_x_ = 0.0f;
    float start_y_ = 0.0f;
    float position_x_ = 0.0f;
    float position_y_ = 0.0f;
    float delta_x_ = 0.0f;
    float delta_y_ = 0.0f;
    float segment_length_ = 0.0f;
    bool segment_ready_ = false;
    bool finished_ = true;
    bool backward_ = false;
    float travelled_ = 0.0f;
    float total_length_ = 0.0f;
};

} // namespace quarn::tinbox
