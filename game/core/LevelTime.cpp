/*
 * A level clock that counts the remaining time down by the frame seconds times a speed factor. A
 * freeze runs off before any time is taken from the clock. It draws the time with skin digit
 * pictures, adds a panel and the freeze left while frozen, and ticks as the shown text changes in
 * the last half minute. The class is registered with the stream factory, and save and load move
 * its fields in a fixed order.
 */
#include "game/core/LevelTime.h"

#include "core/Factory.h"
#include "core/ObjectStream.h"
#include "engine/graphics/Graphics.h"
#include "engine/graphics/Image.h"
#include "game/app/Utilities.h"
#include "game/core/SavedNumbers.h"
#include "tinbox/gui/Skin.h"

// Registers the class under this name, so streams can create a SimpleLevelTime when they read that
// name.
QUARN_STREAM_FACTORY(quarn::lexorb::SimpleLevelTime, "class quarn::lexorb::SimpleLevelTime");

namespace quarn::lexorb {
namespace {

void read_digits(tinbox::Skin& skin, const std::string& set, std::map<char, Zesty::Image*>& digits)
{
    // Keys '0' to '9' take "/n" plus the digit, and ':' takes the separator. draw_text skips any
    // character with no picture.
    for (char c = '0'; c <= '9'; ++c)
        digits[c] = skin.image(set + "/n" + c);
    digits[':'] = skin.image(set + "/separator");
}

} // namespace

SimpleLevelTime::SimpleLevelTime() : SimpleLevelTime(tinbox::Skin::instance()) {}

SimpleLevelTime::SimpleLevelTime(tinbox::Skin* skin)
{
    // By the skin, not by this clock, so that a copy plays through its own player.
    play_sound_ = [skin](const std::string& path) { play_skin_sound(skin, path); };
    if (skin)
        read_skin(*skin);
}

void SimpleLevelTime::read_skin(tinbox::Skin& skin)
{
    frost_additive_ = skin.bool_attribute("root/game/time/freeze", "additive");
    frozen_digits_additive_ = skin.bool_attribute("root/game/time/freezed_nums", "additive");
    approach_ = skin.int_attribute("root/game/time/freezed_nums", "approach");
    read_digits(skin, "root/level_time/normal", normal_digits_);
    read_digits(skin, "root/level_time/normal_slow", slow_digits_);
    read_digits(skin, "root/level_time/freezed", frozen_digits_);
    freeze_image_ = skin.image("root/level_time/freeze");
    frost_image_ = skin.image("root/level_time/frost");
    const Zesty::Point frost = skin.offset("root/game/time/freeze");
    frost_x_ = frost.mX;
    frost_y_ = frost.mY;
    const Zesty::Point digits = skin.offset("root/game/time/freezed_nums");
    frozen_digits_x_ = digits.mX;
    frozen_digits_y_ = digits.mY;
}

void SimpleLevelTime::save(io::OStream& out) const
{
    out.write_u32(0);
    out.write(remaining_);
    out.write(limit_);
    out.write(freeze_left_);
    out.write(frozen_total_);
    out.write(frozen_);
    out.write_string(last_shown_);
    out.write(speed_);
}

void SimpleLevelTime::load(io::IStream& in)
{
    std::uint32_t version = 0;
    in.read_u32(version);
    const char* const record = "level clock";
    // Each float goes through read_finite_float with its own fallback: 0 for the times and 1 for
    // the speed.
    remaining_ = read_finite_float(in, 0.0f, record, "remaining");
    limit_ = read_finite_float(in, 0.0f, record, "limit");
    freeze_left_ = read_finite_float(in, 0.0f, record, "freeze left");
    frozen_total_ = read_finite_float(in, 0.0f, record, "frozen total");
    in.read(frozen_);
    in.read_string(last_shown_);
    speed_ = read_finite_float(in, 1.0f, record, "speed");
}

void SimpleLevelTime::set(float seconds)
{
    limit_ = seconds;
    remaining_ = seconds;
}

void SimpleLevelTime::update(float seconds)
{
    // Once the clock has reached 0, update does nothing, so a freeze added after the end never
    // runs off.
    if (remaining_ == 0.0f)
        return;
    // At speed 0.5, a frame of 2 seconds takes 1 second off.
    const float step = seconds * speed_;
    if (frozen_) {
        // The step that ends a freeze does not count against the clock.
        freeze_left_ -= step;
        if (freeze_left_ <= 0.0f)
            unfreeze();
        return;
    }
    remaining_ -= step;
    // The clock is clamped to exactly 0 so that is_over's exact comparison holds.
    if (remaining_ <= 0.0f)
        remaining_ = 0.0f;
}

void SimpleLevelTime::add_freeze(float seconds)
{
    frozen_ = true;
    // Freezes add up: 5 seconds and then 3 leave 8 to run off, and the frozen total counts both.
    freeze_left_ += seconds;
    frozen_total_ += seconds;
}

void SimpleLevelTime::unfreeze()
{
    frozen_ = false;
    freeze_left_ = 0.0f;
}

int SimpleLevelTime::draw_text(Zesty::Graphics& graphics, const Digits& digits, const std::string& text, int x,
                               int y, int approach) const
{
    for (char c : text) {
        const auto it = digits.find(c);
        if (it == digits.end() || !it->second)
            continue;
        graphics.DrawImage(it->second, x, y);
        // approach pulls each next picture left: a 20-pixel digit with an approach of 3 moves the
        // pen by 17.
        x += it->second->GetWidth() - approach;
    }
    return x;
}

void SimpleLevelTime::draw(Zesty::Graphics& graphics, int x, int y)
{
    // While frozen, no tick plays and last_shown_ is not updated. The first change after the
    // freeze therefore ticks if it falls in the last half minute.
    if (frozen_) {
        draw_text(graphics, normal_digits_, format_time(remaining_), x, y, 0);
        const Zesty::DrawMode mode = graphics.GetDrawMode();
        if (frost_additive_)
            graphics.SetDrawMode(Zesty::DRAWMODE_ADDITIVE);
        if (freeze_image_)
            graphics.DrawImage(freeze_image_, x + frost_x_, y + frost_y_);
        graphics.SetDrawMode(frozen_digits_additive_ ? Zesty::DRAWMODE_ADDITIVE : Zesty::DRAWMODE_NORMAL);
        draw_text(graphics, frozen_digits_, format_time(freeze_left_), x + frozen_digits_x_, y + frozen_digits_y_,
                  approach_);
        graphics.SetDrawMode(mode);
        return;
    }
    const std::string text = format_time(remaining_);
    // A tick plays only when the shown text changes and never on the first draw, when nothing has
    // been shown yet. The 10-second tick takes precedence over the 30-second one.
    if (text != last_shown_ && !last_shown_.empty() && play_sound_) {
        if (remaining_ <= 10.0f)
            play_sound_("root/sounds/tick_10");
        else if (remaining_ <= 30.0f)
            play_sound_("root/sounds/tick_30");
    }
    // The slow digit pictures are used whenever the speed factor is below 1.
    draw_text(graphics, speed_ < 1.0f ? slow_digits_ : normal_digits_, text, x, y, 0);
    last_shown_ = text;
}

void SimpleLevelTime::draw_frost(Zesty::Graphics& graphics, int x, int y)
{
    // The frost appears only while frozen. The previous draw mode is restored afterwards, so the
    // additive setting never leaks to later drawing.
    if (!frozen_ || !frost_image_)
        return;
    const Zesty::DrawMode mode = graphics.GetDrawMode();
    if (frost_additive_)
        graphics.SetDrawMode(Zesty::DRAWMODE_ADDITIVE);
    graphics.DrawImage(frost_image_, x + frost_x_, y + frost_y_);
    graphics.SetDrawMode(mode);
}

} // namespace quarn::lexorb
