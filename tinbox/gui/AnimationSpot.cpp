/*
 * Turns a play time into whole milliseconds, splits it evenly over the cels of one image, and on
 * each update moves the elapsed time forward or backward and maps it to the source rectangle of
 * one cel. set_image has to come before set_play_time, because the time per cel is divided by the
 * current image's cel count; copy_from and the skin setup both keep that order. play starts a run,
 * update advances it and reports when the cel changes, and on_draw paints the current cel. It
 * draws through a transform when rotation, scale or a sub-pixel fraction is set and the display is
 * 3D.
 */
#include "tinbox/gui/AnimationSpot.h"

#include "core/Exception.h"
#include "engine/graphics/Graphics.h"
#include "engine/graphics/Image.h"
#include "engine/graphics/ImageHost.h"
#include "engine/graphics/Transform.h"
#include "tinbox/gui/Skin.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace quarn::tinbox {

namespace {

// trunc(seconds x 1000 + 0.5), limited to the int range; NaN gives 0.
int milliseconds(float seconds)
{
    // The cast below truncates toward zero, so positive times round half up: 0.25 s gives 250.5
    // and then 250 ms.
    const double ms = static_cast<double>(seconds) * 1000.0 + 0.5;
    if (std::isnan(ms))
        return 0;
    // Clamping comes before the cast because converting an out-of-range double to int is
    // undefined.
    return static_cast<int>(std::clamp(ms, -2147483647.0, 2147483647.0));
}

// True only for the exact bit pattern of 1.0f. Any other scale, NaN included, counts as a
// transform in on_draw.
bool is_one(float value)
{
    const float one = 1.0f;
    return std::memcmp(&value, &one, sizeof one) == 0;
}

} // namespace

AnimationSpot::~AnimationSpot() = default;

int AnimationSpot::cel_count() const
{
    // Without an image or with an empty grid the count is 1, so set_play_time never divides by
    // zero.
    if (!image_ || image_->mNumRows < 1 || image_->mNumCols < 1)
        return 1;
    return image_->mNumRows * image_->mNumCols;
}

void AnimationSpot::set_image(Zesty::Image* image)
{
    image_ = image;
    // Each new image starts on its first cel.
    cel_x_ = 0;
    cel_y_ = 0;
    // The spot's size is left as it was here; the zero cel size makes cel_rect empty.
    if (!image || image->mNumRows < 1 || image->mNumCols < 1) {
        cel_width_ = 0;
        cel_height_ = 0;
        return;
    }
    cel_width_ = image->GetCelWidth();
    cel_height_ = image->GetCelHeight();
    set_size(Zesty::Point(cel_width_, cel_height_));
}

void AnimationSpot::set_play_time(float seconds)
{
    duration_ = milliseconds(seconds);
    // Rounds half up. For example, 1 s over a 4 x 5 grid gives 1000 / 20 + 0.5 = 50.5, so each cel
    // lasts 50 ms.
    const double per_cel = static_cast<double>(duration_) / static_cast<double>(cel_count()) + 0.5;
    frame_time_ = static_cast<int>(per_cel);
    // A play time too short to give a cel even half a millisecond would leave 0, and update
    // divides by the frame time.
    if (frame_time_ == 0)
        frame_time_ = 100;
}

void AnimationSpot::play()
{
    if (!image_)
        return;
    playing_ = true;
    finished_ = false;
    // A backward run counts down from the full duration to 0.
    elapsed_ = direction_ == 1 ? duration_ : 0;
}

void AnimationSpot::set_exact_position(float x, float y)
{
    // Coordinates beyond the int range are not positions of anything on screen.
    if (!(std::fabs(x) < 2.0e9f && std::fabs(y) < 2.0e9f))
        return;
    // trunc goes toward zero, so -2.7 gives position -2 and a fraction of -0.7; the fraction keeps
    // the sign.
    const float whole_x = std::trunc(x);
    const float whole_y = std::trunc(y);
    // set_position calls on_position_changed, which zeroes the fractions, so the fractions must be
    // stored after it.
    set_position(Zesty::Point(static_cast<int>(whole_x), static_cast<int>(whole_y)));
    fraction_x_ = x - whole_x;
    fraction_y_ = y - whole_y;
}

void AnimationSpot::exact_position(float& x, float& y) const
{
    const Zesty::Point at = position();
    x = static_cast<float>(at.mX) + fraction_x_;
    y = static_cast<float>(at.mY) + fraction_y_;
}

// Any plain set_position drops the sub-pixel part, so exact_position then gives whole pixels.
void AnimationSpot::on_position_changed()
{
    fraction_x_ = 0.0f;
    fraction_y_ = 0.0f;
}

void AnimationSpot::copy_from(const AnimationSpot& other)
{
    // The run state is reset first and image_ is nulled, so a source without an image leaves this
    // spot without one.
    playing_ = false;
    finished_ = false;
    paused_ = false;
    duration_ = 0;
    elapsed_ = 0;
    image_ = nullptr;
    if (other.image_) {
        set_image(other.image_);
        // The duration goes back to seconds so that set_play_time recomputes the time per cel for
        // this spot's cels.
        set_play_time(static_cast<float>(other.duration_) * 0.001f);
    }
    loop_ = other.loop_;
    if (other.additive_)
        additive_ = true;
    rotation_ = other.rotation_;
    scale_ = other.scale_;
    hide_when_finished_ = other.hide_when_finished_;
    direction_ = other.direction_;
}

AnimationSpot* AnimationSpot::clone() const
{
    auto* copy = new AnimationSpot;
    copy->copy_from(*this);
    return copy;
}

bool AnimationSpot::advance(float seconds)
{
    // Example: duration 1000, forward, elapsed 990, a 20 ms step gives 1010. With looping, elapsed
    // returns to 0; without it, the run ends. Reaching exactly 1000 is not past the end.
    const int step = milliseconds(seconds);
    // Kept in range so that a huge step cannot overflow the position.
    const auto moved = [this](long long by) {
        const long long value = static_cast<long long>(elapsed_) + by;
        elapsed_ = static_cast<int>(std::clamp<long long>(value, -2147483647LL, 2147483647LL));
    };
    if (direction_ == 0) {
        moved(step);
        if (elapsed_ > duration_) {
            if (loop_) {
                elapsed_ = 0;
                return false;
            }
        } else {
            return false;
        }
    } else if (direction_ == 1) {
        moved(-static_cast<long long>(step));
        if (elapsed_ < 0) {
            if (loop_) {
                elapsed_ = duration_;
                return false;
            }
        } else {
            return false;
        }
    } else {
        throw_exception("NOT IMPLEMENTED");
    }
    // Only a run ending without a loop gets here: it stops, is marked finished and rewinds.
    playing_ = false;
    finished_ = true;
    elapsed_ = 0;
    return true;
}

bool AnimationSpot::update(float seconds)
{
    if (!image_ || !playing_ || paused_)
        return false;
    if (advance(seconds))
        return true;
    // Example: elapsed 730 and frame time 50 give index 14. With 5 columns that is column 4, row
    // 2. The row limit keeps the rectangle inside the image when rounding pushes the index past
    // the last row.
    const int rows = image_->mNumRows < 1 ? 1 : image_->mNumRows;
    const int columns = image_->mNumCols < 1 ? 1 : image_->mNumCols;
    // A play time that was never set leaves no frame time; cels then last 100 ms.
    const int frame_time = frame_time_ > 0 ? frame_time_ : 100;
    const int index = elapsed_ < 0 ? 0 : elapsed_ / frame_time;
    int column = index % columns;
    int row = index / columns;
    if (row >= rows)
        row = rows - 1;
    if (column >= columns)
        column = columns - 1;
    const int x = column * cel_width_;
    const int y = row * cel_height_;
    // True only when the cel rectangle moves, so callers repaint only then.
    if (x == cel_x_ && y == cel_y_)
        return false;
    cel_x_ = x;
    cel_y_ = y;
    return true;
}

void AnimationSpot::on_draw(Zesty::Graphics* graphics)
{
    if (!graphics || !is_visible() || !image_)
        return;
    // A stopped spot is drawn only when it has finished and is set to keep its last cel; a spot
    // never played is not drawn.
    if (!playing_ && (!finished_ || hide_when_finished_))
        return;
    // The previous mode is restored afterwards, so additive blending does not carry over into
    // later drawing.
    const Zesty::DrawMode old_mode = graphics->GetDrawMode();
    if (additive_)
        graphics->SetDrawMode(Zesty::DRAWMODE_ADDITIVE);
    const Zesty::Point at = position();
    const Zesty::Rect cel = cel_rect();
    const bool transformed = rotation_ != 0.0f || !is_one(scale_) || fraction_x_ != 0.0f || fraction_y_ != 0.0f;
    if (transformed && Zesty::ImageHost::GetGlobal()->IsDisplay3D()) {
        Zesty::Transform transform;
        transform.Scale(scale_, scale_);
        transform.Rotate(rotation_);
        // The translation targets the centre of the cel's rectangle placed at the spot's position.
        transform.Translate(static_cast<float>(at.mX) + static_cast<float>(cel_width_) * 0.5f,
                            static_cast<float>(at.mY) + static_cast<float>(cel_height_) * 0.5f);
        graphics->DrawImageTransformRegion(image_, transform, cel, fraction_x_, fraction_y_);
    } else {
        // This plain draw uses the whole-pixel position and ignores rotation, scale and fractions.
        graphics->DrawImageRegion(image_, at.mX, at.mY, cel);
    }
    if (additive_)
        graphics->SetDrawMode(old_mode);
}

void apply_animation_skin(AnimationSpot& spot, const std::string& path, const Skin& skin)
{
    spot.set_position(skin.position(path));
    spot.set_image(skin.image(path));
    spot.set_play_time(skin.float_attribute(path, "play_time"));
    // loop is always replaced, while additive is only ever switched on.
    spot.loop_ = skin.bool_attribute(path, "loop");
    if (skin.bool_attribute(path, "additive"))
        spot.additive_ = true;
}

void apply_animation_skin(AnimationSpot& spot, const std::string& path)
{
    const Skin* skin = Skin::instance();
    if (!skin)
        throw_runtime_error(SourceLocation{"tinbox/gui/AnimationSpot", __LINE__, "quarn::tinbox::apply_animation_skin"},
                            "No skin to build an animation from");
    apply_animation_skin(spot, path, *skin);
}

} // namespace quarn::tinbox
