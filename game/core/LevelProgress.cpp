/*
 * Shows how far a level has come. update moves the shown value toward the rows done at one row per
 * second. When it reaches the rows needed, the indicator is hidden, the target callback runs and
 * the large mask starts along its skin path. Each frame while the mask travels leaves a fading
 * copy behind it. After the mask arrives, a countdown of closing_wait clears the closing and runs
 * the finished callback. Pictures and places come from the skin once, in the constructor; draw
 * paints under the board and draw_top paints over it.
 */
#include "game/core/LevelProgress.h"

#include "core/Exception.h"
#include "core/Log.h"
#include "core/ObjectStream.h"
#include "engine/graphics/Graphics.h"
#include "engine/graphics/Image.h"
#include "game/app/GameLog.h"
#include "tinbox/gui/AnimationSpot.h"
#include "tinbox/gui/Skin.h"

#include <algorithm>
#include <cmath>

namespace quarn::lexorb {

namespace {

const char* const root = "root/game/level_progress";

std::string at(const char* suffix)
{
    return std::string(root) + suffix;
}

// A skin that can give pictures: the empty skin left when the application has gone has
// no resource manager.
tinbox::Skin* skin()
{
    tinbox::Skin* current = tinbox::Skin::instance();
    return current && current->resource_manager() ? current : nullptr;
}

// Adds one half and truncates, so non-negative halves round up: 2.5 gives 3 and 2.4 gives 2.
int rounded(float value)
{
    return static_cast<int>(value + 0.5f);
}

} // namespace

LevelProgress::LevelProgress()
{
    tinbox::Skin* current = skin();
    if (!current)
        return;
    skinned_ = true;
    bar_position_ = current->position(root);
    bar_size_ = current->dimensions(root);
    const Zesty::Point mask = current->offset(at("/mask"));
    // The mask's place is absolute, the bar's position plus the mask's offset: a bar at (10, 20)
    // with a mask offset of (5, 100) puts it at (15, 120).
    mask_x_ = bar_position_.mX + mask.mX;
    mask_y_ = bar_position_.mY + mask.mY;
    mask_height_ = current->int_attribute(at("/mask"), "height");
    star_1_ = current->offset(at("/star_1"));
    star_2_ = current->offset(at("/star_2"));
    elevator_ = current->image(at("/elevator"));
    choose_masks();
}

LevelProgress::~LevelProgress() = default;

LevelProgress::LevelProgress(const LevelProgress& other) : GameEventListener(other)
{
    throw_exception("NOT IMPLEMENTED");
}

void LevelProgress::choose_masks()
{
    if (!skinned_)
        return;
    tinbox::Skin* current = skin();
    // Gold when the level count is a multiple of 3. A new bar (count 0) is gold, the first two
    // levels are silver and the third is gold.
    const bool gold = level_count_ % 3 == 0;
    small_mask_ = current->image(at(gold ? "/mask_small" : "/mask_small_silver"));
    large_mask_ = current->image(at(gold ? "/mask_large" : "/mask_large_silver"));
}

void LevelProgress::on_level_start()
{
    // The count goes up before the masks are chosen, so the new level's number picks the colour.
    ++level_count_;
    indicator_visible_ = true;
    choose_masks();
}

void LevelProgress::set_rows_needed(int rows)
{
    if (rows < 1) {
        log_text(game_log(), "A level needs at least one row; ") << rows << " reads as 1\n";
        rows = 1;
    }
    rows_needed_ = rows;
}

void LevelProgress::set_rows(int rows)
{
    rows_done_ = rows;
    // rise_start_ is taken after any drop, so pulse measures the new rise from what is shown now.
    // For example, with 3 shown and rows set to 4, the pulse runs from 0 to 1 as the shown value
    // climbs from 3 to 4.
    if (static_cast<float>(rows) < shown_)
        shown_ = static_cast<float>(rows);
    else
        start_blicks();
    rise_start_ = shown_;
}

void LevelProgress::start_blicks()
{
    if (!skinned_)
        return;
    // One blick per star offset. Each is placed at once, so its first frame is already drawn in
    // place.
    for (const Zesty::Point& offset : {star_1_, star_2_}) {
        auto spot = std::make_shared<tinbox::AnimationSpot>();
        tinbox::apply_animation_skin(*spot, "root/star_blick");
        spot->play();
        blicks_.push_back({spot, offset.mX, offset.mY});
        place_blick(blicks_.back());
    }
}

void LevelProgress::place_blick(Blick& blick) const
{
    const int small_width = small_mask_ ? small_mask_->GetWidth() : 0;
    const Zesty::Point frame = blick.spot->frame_size();
    // The centre is the small mask's left edge (or top edge) plus the blick's offset. Half the
    // frame is then taken off so the frame sits centred on that point.
    const int centre_x = mask_x_ - small_width / 2 + blick.offset_x;
    const int centre_y = indicator_y() + blick.offset_y;
    blick.spot->set_position({centre_x - frame.mX / 2, centre_y - frame.mY / 2});
}

bool LevelProgress::is_target_shown() const
{
    // The shown value is truncated, so 4.9 shown against 5 needed is not yet the target.
    return rows_needed_ == static_cast<int>(shown_);
}

void LevelProgress::finish()
{
    shown_ = static_cast<float>(rows_needed_);
    check_target();
}

int LevelProgress::climbed() const
{
    // With a mask height of 200, 3 rows shown and 10 needed, the mask has climbed 60 pixels.
    return rounded(static_cast<float>(mask_height_) * shown_ / static_cast<float>(rows_needed_));
}

int LevelProgress::indicator_y() const
{
    return mask_y_ + mask_height_ - climbed();
}

float LevelProgress::pulse() const
{
    // A zero span (no rise under way) gives 0, so no pulse is drawn. With a rise from 3 toward 4
    // and 3.5 shown, this returns 0.5.
    const float span = static_cast<float>(rows_done_) - rise_start_;
    if (span == 0.0f)
        return 0.0f;
    return (shown_ - rise_start_) / span;
}

void LevelProgress::check_target()
{
    if (static_cast<float>(rows_needed_) > shown_)
        return;
    // Rows done are cut to the target, so rows above it never make the bar climb further.
    rows_done_ = rows_needed_;
    indicator_visible_ = false;
    if (on_target_reached_)
        on_target_reached_();
    // The wait is set before the closing starts; it only begins to run once the mask has arrived.
    countdown_ = closing_wait;
    start_closing();
}

void LevelProgress::start_closing()
{
    auto closing = std::make_unique<Closing>();
    closing->image = large_mask_;
    if (tinbox::Skin* current = skinned_ ? skin() : nullptr) {
        closing->path.load(current->image(at("/mask_path")));
        background_ = tinbox::ImageSpot();
        background_.set_image(current->image(at("/background_down")));
        background_.set_position(current->position(at("/background_down")));
        background_.set_size(background_.image_size());
        gag_ = tinbox::ImageSpot();
        gag_.set_image(current->image(at("/gag")));
        gag_.set_position(current->position(at("/gag")));
        gag_.set_size(gag_.image_size());
        text_.set_text(current->text("root/game/level_complete/@text"));
        text_.set_font(current->font(at("/font")));
        text_.set_color(Zesty::Color::White);
        text_.set_position(current->position(at("/text")));
        text_.set_size(text_.text_size());
    }
    // Without a path (no skin, or a picture with no points) the mask has arrived at once.
    if (closing->path.size() > 0) {
        closing->controller = std::make_unique<tinbox::PositionsPathController>(&closing->path);
        closing->controller->set_speed(closing_speed);
        closing->controller->start(false);
    }
    closing_ = std::move(closing);
}

bool LevelProgress::closing_arrived() const
{
    // A closing with no controller counts as already arrived.
    return closing_ && (!closing_->controller || closing_->controller->is_finished());
}

float LevelProgress::closing_scale() const
{
    return closing_ ? closing_->scale : 0.0f;
}

Zesty::Point LevelProgress::closing_position() const
{
    if (!closing_ || !closing_->controller)
        return {};
    return {rounded(closing_->controller->x()), rounded(closing_->controller->y())};
}

void LevelProgress::update(float seconds)
{
    if (static_cast<float>(rows_done_) > shown_) {
        // One row per second of frame time, never past the rows done. The target is checked on
        // each step of the climb.
        shown_ = std::min(shown_ + seconds, static_cast<float>(rows_done_));
        check_target();
    }

    for (auto it = blicks_.begin(); it != blicks_.end();) {
        tinbox::AnimationSpot& spot = *it->spot;
        // Finished blicks are dropped. The rest are placed again because the indicator they follow
        // moves as it climbs.
        if (!spot.is_playing()) {
            it = blicks_.erase(it);
            continue;
        }
        spot.update(seconds);
        place_blick(*it);
        ++it;
    }

    for (auto it = trail_.begin(); it != trail_.end();) {
        // With a fade of 5 per second, a copy drawn at alpha 1 is gone after 0.2 seconds.
        it->alpha -= seconds * trail_fade;
        it = it->alpha <= 0.0f ? trail_.erase(it) : std::next(it);
    }

    if (!closing_)
        return;
    if (closing_arrived()) {
        countdown_ -= seconds;
        if (countdown_ <= 0.0f) {
            // The closing is cleared before the callback runs, so the callback already sees
            // closing() as false.
            closing_.reset();
            if (on_animation_finished_)
                on_animation_finished_();
        }
        return;
    }
    tinbox::PositionsPathController& controller = *closing_->controller;
    // The copy records the position before this step. Then the mask moves, speeds up by the
    // acceleration times the seconds, and grows from the start scale to full size with progress:
    // halfway along it is at 0.6.
    trail_.push_back({closing_->image, rounded(controller.x()), rounded(controller.y()), closing_->scale, 1.0f});
    controller.update(seconds);
    controller.set_speed(controller.speed() + closing_acceleration * seconds);
    closing_->scale = closing_start_scale + controller.progress() * (1.0f - closing_start_scale);
}

void LevelProgress::draw(Zesty::Graphics& graphics)
{
    if (!skinned_)
        return;
    const Zesty::Color saved = graphics.GetColor();
    graphics.SetColor(Zesty::Color::Black);
    graphics.FillRect(bar_position_.mX, bar_position_.mY, 30, 150);
    graphics.SetColor(saved);
    if (elevator_) {
        const int small_height = small_mask_ ? small_mask_->GetHeight() : 0;
        // The elevator is centred on the mask's column. Its top follows the small mask's middle,
        // which is half the mask's height below indicator_y.
        graphics.DrawImage(elevator_, mask_x_ - elevator_->GetWidth() / 2,
                           mask_y_ + mask_height_ + small_height / 2 - climbed());
    }
}

void LevelProgress::draw_scaled(Zesty::Graphics& graphics, Zesty::Image* image, float x, float y,
                                float scale) const
{
    if (!image)
        return;
    // The scaled image is centred on (x, y): a 100x40 picture at scale 0.5 is drawn as 50x20 from
    // x-25, y-10.
    const int width = rounded(static_cast<float>(image->GetWidth()) * scale);
    const int height = rounded(static_cast<float>(image->GetHeight()) * scale);
    graphics.DrawImageStretched(image, static_cast<int>(x) - width / 2, static_cast<int>(y) - height / 2, width,
                                height);
}

void LevelProgress::draw_top(Zesty::Graphics& graphics)
{
    if (!skinned_)
        return;
    // While closing, the indicator and its blicks are not drawn. The panel, text and trail go down
    // first, so the travelling mask lands on top of them.
    if (closing_) {
        background_.draw(&graphics);
        gag_.draw(&graphics);
        text_.draw(&graphics);
        graphics.PushState();
        // Only the fast stretch takes the tint's alpha.
        graphics.SetFastStretch(true);
        graphics.SetTintImages(true);
        for (const TrailCopy& copy : trail_) {
            graphics.SetColor(Zesty::Color(255, 255, 255, rounded(copy.alpha * 255.0f)));
            draw_scaled(graphics, copy.image, static_cast<float>(copy.x), static_cast<float>(copy.y), copy.scale);
        }
        graphics.PopState();
        if (closing_->controller)
            draw_scaled(graphics, closing_->image, closing_->controller->x(), closing_->controller->y(),
                        closing_->scale);
        return;
    }
    if (!indicator_visible_ || !small_mask_)
        return;
    const int x = mask_x_ - small_mask_->GetWidth() / 2;
    const int y = indicator_y();
    graphics.DrawImage(small_mask_, x, y);
    const float f = pulse();
    if (f > 0.0f && f < 1.0f) {
        // The alpha rises and falls with the pulse and peaks at its middle, while the copy grows
        // toward twice the mask's size. At f = 0.25 the alpha is 64 and the scale 1.25; at f =
        // 0.75 the alpha is again 64 and the scale 1.75.
        const float alpha = f <= 0.5f ? f : 1.0f - f;
        graphics.PushState();
        graphics.SetDrawMode(Zesty::DRAWMODE_ADDITIVE);
        graphics.SetFastStretch(true);
        graphics.SetTintImages(true);
        graphics.SetColor(Zesty::Color(255, 255, 255, rounded(alpha * 255.0f)));
        draw_scaled(graphics, small_mask_, static_cast<float>(mask_x_),
                    static_cast<float>(y) + static_cast<float>(small_mask_->GetHeight()) * 0.5f, 1.0f + f);
        graphics.PopState();
    }
    for (const Blick& blick : blicks_)
        blick.spot->draw(&graphics);
}

void LevelProgress::save(io::OStream& out) const
{
    out.write_u32(0);
    out.write(rows_needed_);
    out.write(rows_done_);
    out.write(shown_);
    out.write(level_count_);
}

void LevelProgress::load(io::IStream& in)
{
    std::uint32_t version = 0;
    in.read_u32(version);
    int needed = 0;
    in.read(needed);
    // Going through the setter, a saved target below 1 reads as 1.
    set_rows_needed(needed);
    in.read(rows_done_);
    in.read(shown_);
    if (!std::isfinite(shown_)) {
        log_text(game_log(), "The saved level progress shows no number; it starts again from 0\n");
        shown_ = 0.0f;
    }
    in.read(level_count_);
    // The read bar starts its next rise from the value read.
    rise_start_ = shown_;
    choose_masks();
    // Saved while the bar closed the level: the closing animation is not saved, and the
    // game stands still until it ends, so it plays again. The target was reported when
    // it was reached; the level's end follows when the animation has finished.
    closing_.reset();
    if (is_target_shown()) {
        indicator_visible_ = false;
        countdown_ = closing_wait;
        start_closing();
    }
}

} // namespace quarn::lexorb
