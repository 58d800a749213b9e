/*
 * Shows a score as a row of wheels, each scrolling a window down one strip picture. ScoreCounter
 * polls the game's total each update. A gain becomes digits queued on the rightmost wheel, and a
 * drop snaps every wheel to the new total. DigitWheels::update rolls each wheel by whole pixels,
 * from right to left. A wheel rolling past 9 queues one digit on its left neighbour, which then
 * rolls in the same update.
 */
#include "game/controls/ScoreCounter.h"

#include "engine/graphics/Graphics.h"
#include "engine/graphics/Image.h"
#include "game/core/GameStat.h"
#include "tinbox/gui/Skin.h"

namespace quarn::lexorb {

DigitWheels::DigitWheels(const std::string& image_id, int digit_height, int count)
    : strip_(tinbox::Skin::required("The score counter").image(image_id)), digit_height_(digit_height)
{
    Wheel wheel;
    // Showing 0, the wheel carries once it rolls past nine digits' height.
    wheel.to_carry = 9 * digit_height_;
    wheel.source = Zesty::Rect(0, 0, strip_->GetWidth(), digit_height_);
    wheels_.assign(static_cast<std::size_t>(count), wheel);
}

void DigitWheels::add(int digits)
{
    if (wheels_.empty() || digits <= 0)
        return;
    Wheel& last = wheels_.back();
    // Speed grows by the same count, so a gain of N digits rolls at N digits per second and takes
    // about one second.
    last.pending += digits * digit_height_;
    last.speed += digits;
}

void DigitWheels::show(int value)
{
    if (value < 0)
        value = 0;
    // Peels decimal digits off from the rightmost wheel; digits beyond the wheel count are
    // dropped, so 1234 on six wheels shows 001234.
    for (auto wheel = wheels_.rbegin(); wheel != wheels_.rend(); ++wheel) {
        const int digit = value % 10;
        value /= 10;
        wheel->pending = 0;
        wheel->speed = 0;
        wheel->source.mY = digit * digit_height_;
        wheel->to_carry = (9 - digit) * digit_height_;
    }
}

void DigitWheels::update(float seconds)
{
    const int turn = 10 * digit_height_;
    for (std::size_t i = wheels_.size(); i-- > 0;) {
        Wheel& wheel = wheels_[i];
        if (wheel.pending <= 0)
            continue;
        // Rounded to whole pixels: 0.1 s at speed 5 with a 28-pixel digit gives 14 pixels.
        int step = static_cast<int>(seconds * static_cast<float>(digit_height_) * static_cast<float>(wheel.speed) + 0.5f);
        if (step > wheel.pending)
            step = wheel.pending;
        wheel.pending -= step;
        wheel.to_carry -= step;
        wheel.source.mY += step;
        // A loop, so a step longer than a full turn carries more than once.
        while (wheel.to_carry < 0) {
            wheel.to_carry += turn;
            // The leftmost wheel has nowhere to carry: the count wraps past 999999.
            if (i > 0) {
                wheels_[i - 1].pending += digit_height_;
                wheels_[i - 1].speed += 1;
            }
        }
        // A window at exactly one turn shows the strip's second 0, which looks the same as the
        // first.
        while (wheel.source.mY > turn)
            wheel.source.mY -= turn;
        if (wheel.pending == 0)
            wheel.speed = 0;
    }
}

void DigitWheels::draw(Zesty::Graphics& graphics, int x, int y) const
{
    const int width = strip_->GetWidth();
    for (std::size_t i = 0; i < wheels_.size(); ++i)
        graphics.DrawImageRegion(strip_, x + static_cast<int>(i) * width, y, wheels_[i].source);
}

ScoreCounter::ScoreCounter(const GameStat& statistics, const std::string& skin_path)
    : statistics_(statistics), wheels_(skin_path + "/counter", digit_height, wheel_count)
{
}

void ScoreCounter::update(float seconds)
{
    // The wheels roll before a new gain is queued, so the gain starts moving on the next update.
    wheels_.update(seconds);
    const int total = statistics_.total();
    if (total == shown_total_)
        return;
    // The wheels only roll forward; a total that went down is shown at once.
    if (total < shown_total_)
        wheels_.show(total);
    else
        wheels_.add(total - shown_total_);
    shown_total_ = total;
}

void ScoreCounter::draw(Zesty::Graphics& graphics, int x, int y) const
{
    wheels_.draw(graphics, x, y);
}

} // namespace quarn::lexorb
