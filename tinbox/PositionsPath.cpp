/*
 * Turns the non-zero pixels of a picture into a point list ordered by pixel value, edits that list
 * in place by mirroring, rotating or scaling, and moves a position along it over time.
 * PositionsPathController reads points only through position(int). start measures the whole path
 * and puts the position at its first point. Each update then walks segment by segment:
 * set_up_segment takes the segment from index_ to the next point, and place_on_segment places the
 * position from the time spent and returns any time past the segment's end for the next one. Until
 * start is called, update does nothing, since finished_ begins true.
 */
#include "tinbox/PositionsPath.h"

#include "core/Exception.h"
#include "engine/graphics/Graphics.h"
#include "engine/graphics/MemoryImage.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace quarn::tinbox {

namespace {

// trunc(value + 0.5) in floats; out-of-range and NaN results give 0.
int round_half_up(float value)
{
    const float shifted = value + 0.5f;
    // Written as a negated range test so that NaN, which fails every comparison, also gives 0. The
    // cast truncates toward zero, so 2.5 gives 3 but -2.5 gives -2.
    if (!(shifted > -2.0e9f && shifted < 2.0e9f))
        return 0;
    return static_cast<int>(shifted);
}

struct Entry {
    std::uint32_t value;
    int x;
    int y;
};

} // namespace

PositionsPath::PositionsPath(Zesty::Image* image)
{
    if (image)
        load(image);
}

void PositionsPath::load(Zesty::Image* image)
{
    if (!image)
        return;
    source_width_ = image->GetWidth();
    source_height_ = image->GetHeight();
    std::vector<Entry> entries;
    // A picture of zero size records its size but gives no points.
    if (source_width_ > 0 && source_height_ > 0) {
        // A picture in memory is read as it stands: drawing it would blend away the
        // transparent pixels whose colour bits still order the path.
        auto* memory = dynamic_cast<Zesty::MemoryImage*>(image);
        Zesty::MemoryImage copy;
        // Any other picture is drawn onto a cleared copy so that its pixels can be read.
        if (!memory) {
            copy.Create(source_width_, source_height_);
            copy.Clear();
            Zesty::Graphics graphics(&copy);
            graphics.DrawImage(image, 0, 0);
        }
        const std::uint32_t* pixels = memory ? memory->GetPixels() : copy.GetPixels();
        if (pixels) {
            for (int y = 0; y < source_height_; ++y)
                for (int x = 0; x < source_width_; ++x) {
                    const std::uint32_t value = pixels[static_cast<std::size_t>(y) * source_width_ + x];
                    if (value != 0)
                        entries.push_back(Entry{value, x, y});
                }
        }
    }
    points_.clear();
    // True when any two neighbouring values differ; with a single value, or none, the scan order
    // is kept as it is.
    const bool mixed = std::adjacent_find(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
                           return a.value != b.value;
                       }) != entries.end();
    if (mixed) {
        // Equal values end up in the reverse of their scan order.
        std::reverse(entries.begin(), entries.end());
        // Example: scan order A(5) at (0,0), B(3) at (1,0), C(5) at (2,0) reverses to C, B, A and
        // then sorts to B, C, A.
        std::stable_sort(entries.begin(), entries.end(),
                         [](const Entry& a, const Entry& b) { return a.value < b.value; });
    }
    points_.reserve(entries.size());
    for (const Entry& entry : entries)
        points_.emplace_back(entry.x, entry.y);
}

const Zesty::Point& PositionsPath::position(int index) const
{
    if (index < 0 || index >= size())
        throw_runtime_error(SourceLocation{"tinbox/PositionsPath", 225, "quarn::tinbox::PositionsPath::position"},
                            "Attempt to take non-existent positions-path's position");
    return points_[static_cast<std::size_t>(index)];
}

void PositionsPath::mirror()
{
    for (Zesty::Point& point : points_)
        point.mX = source_width_ - point.mX - 1;
}

void PositionsPath::rotate(float angle, const Zesty::Point& centre)
{
    const float s = std::sin(angle);
    const float c = std::cos(angle);
    const auto cx = static_cast<float>(centre.mX);
    const auto cy = static_cast<float>(centre.mY);
    for (Zesty::Point& point : points_) {
        const float dx = static_cast<float>(point.mX) - cx;
        const float dy = static_cast<float>(point.mY) - cy;
        // Points are rounded after every call, so several small rotations can drift from one large
        // one. A quarter turn about (0,0) takes (1,0) to (0,1).
        point.mX = round_half_up(cx + dx * c - s * dy);
        point.mY = round_half_up(cy + dy * c + s * dx);
    }
}

void PositionsPath::scale(float sx, float sy, const Zesty::Point& centre)
{
    const auto cx = static_cast<float>(centre.mX);
    const auto cy = static_cast<float>(centre.mY);
    for (Zesty::Point& point : points_) {
        // About centre (10,10) with sx 2, x 13 becomes 10 + 2 * 3 = 16.
        point.mX = round_half_up(cx + sx * (static_cast<float>(point.mX) - cx));
        point.mY = round_half_up(cy + sy * (static_cast<float>(point.mY) - cy));
    }
}

void PositionsPathController::start(bool backward)
{
    backward_ = backward;
    const int count = path_ ? path_->size() : 0;
    index_ = backward ? count - 1 : 0;
    if (!path_) {
        finished_ = true;
        return;
    }
    // For an empty path index_ is 0 or -1, both outside it, so this throws.
    const Zesty::Point& first = path_->position(index_);
    position_x_ = static_cast<float>(first.mX);
    position_y_ = static_cast<float>(first.mY);
    total_length_ = 0.0f;
    // The length is summed forward and serves both directions.
    for (int i = 0; i + 1 < count; ++i) {
        const Zesty::Point& a = path_->position(i);
        const Zesty::Point& b = path_->position(i + 1);
        const auto dx = static_cast<float>(b.mX - a.mX);
        const auto dy = static_cast<float>(b.mY - a.mY);
        total_length_ += std::sqrt(dx * dx + dy * dy);
    }
    travelled_ = 0.0f;
    delta_x_ = 0.0f;
    delta_y_ = 0.0f;
    segment_time_ = 0.0f;
    // The first update builds the segment from index_.
    segment_ready_ = false;
    finished_ = false;
}

bool PositionsPathController::set_up_segment()
{
    const Zesty::Point& from = path_->position(index_);
    start_x_ = static_cast<float>(from.mX);
    start_y_ = static_cast<float>(from.mY);
    const int next = backward_ ? index_ - 1 : index_ + 1;
    // When there is no next point, update finishes; for a one-point path this happens on the first
    // update.
    if (next < 0 || next >= path_->size())
        return false;
    const Zesty::Point& to = path_->position(next);
    delta_x_ = static_cast<float>(to.mX) - start_x_;
    delta_y_ = static_cast<float>(to.mY) - start_y_;
    segment_length_ = std::sqrt(delta_x_ * delta_x_ + delta_y_ * delta_y_);
    return true;
}

float PositionsPathController::place_on_segment()
{
    const float distance = segment_time_ * speed_;
    float fraction;
    float leftover = 0.0f;
    if (segment_length_ > 0.0f) {
        fraction = distance / segment_length_;
        if (fraction > 1.0f) {
            fraction = 1.0f;
            // Example: speed 100, segment length 50 and 0.8 s give 80 pixels, so the position sits
            // at the segment's end with (80 - 50) / 100 = 0.3 s left.
            leftover = (distance - segment_length_) / speed_;
        }
    } else {
        // Two equal points: passed at once, with all the segment's time left over.
        fraction = 1.0f;
        // With zero speed nothing is left over, so the controller stays on this point and never
        // finishes.
        if (speed_ > 0.0f && distance > 0.0f)
            leftover = segment_time_;
    }
    // Infinite or NaN results put the position at the segment start and carry no time on.
    if (!std::isfinite(fraction))
        fraction = 0.0f;
    if (!std::isfinite(leftover))
        leftover = 0.0f;
    position_x_ = start_x_ + fraction * delta_x_;
    position_y_ = start_y_ + fraction * delta_y_;
    return leftover;
}

void PositionsPathController::finish()
{
    travelled_ = total_length_;
    finished_ = true;
}

void PositionsPathController::update(float seconds)
{
    if (finished_ || !path_)
        return;
    if (!segment_ready_) {
        if (!set_up_segment()) {
            finish();
            return;
        }
        segment_ready_ = true;
    }
    segment_time_ += seconds;
    for (;;) {
        const float leftover = place_on_segment();
        if (leftover == 0.0f) {
            // The whole step's distance is added once, including the part spent on segments passed
            // during this call.
            travelled_ += seconds * speed_;
            return;
        }
        index_ += backward_ ? -1 : 1;
        if (!set_up_segment()) {
            finish();
            return;
        }
        // Continuing the example, 0.3 s on a next segment of length 20 covers 30 pixels and again
        // carries 0.1 s on.
        segment_time_ = leftover;
    }
}

void PositionsPathController::position(float& x, float& y) const
{
    x = position_x_;
    y = position_y_;
}

float PositionsPathController::progress() const
{
    if (total_length_ > 0.0f)
        return travelled_ / total_length_;
    return finished_ ? 1.0f : 0.0f;
}

} // namespace quarn::tinbox
