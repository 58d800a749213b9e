/*
 * Runs the mascot's animation and speech from the game's update and draw calls. While visible,
 * update counts down random blink delays, plays mouth movements from a delay list filled for each
 * phrase, moves the queued phrases through current_ one at a time and re-places the balloon. draw
 * paints the body, then the balloon shifted by balloon_shift_, then the eyes and mouth. say lays a
 * phrase out against the skin before queuing it, so drawing needs no skin lookups for the text.
 */
#include "game/mascot/Chameleon.h"

#include "engine/graphics/Graphics.h"
#include "engine/graphics/Image.h"
#include "game/core/ActiveProfile.h"
#include "platform/system/crt_random.h"
#include "tinbox/gui/AnimationSpot.h"
#include "tinbox/gui/Skin.h"
#include "tinbox/gui/TextSpot.h"

#include <algorithm>
#include <cstdlib>
#include <stdexcept>

namespace quarn::lexorb {

namespace {

tinbox::Skin& skin()
{
    return tinbox::Skin::required("The mascot");
}

std::string below(const std::string& suffix)
{
    return Chameleon::root() + suffix;
}

// rand() x range / 32767.
float random_part(float range)
{
    return static_cast<float>(platform::crt_rand()) * range / static_cast<float>(platform::crt_rand_max);
}

// The balloon stays inside the game area when it moves.
constexpr int game_area_height = 600;

Zesty::Point plus(const Zesty::Point& a, const Zesty::Point& b)
{
    return {a.mX + b.mX, a.mY + b.mY};
}

// Fits the text to the box at its origin and centres it there.
void place_text(tinbox::TextSpot& text, const Zesty::Point& origin, const Zesty::Point& box)
{
    text.set_position(origin);
    text.set_size(box);
    text.fit_to_text();
    const Zesty::Point fitted = text.size();
    // Example: a 200 by 60 box at (10, 20) and a text fitted to 120 by 30 end at (50, 35).
    text.set_position({origin.mX + (box.mX - fitted.mX) / 2, origin.mY + (box.mY - fitted.mY) / 2});
}

} // namespace

const std::string& Chameleon::root()
{
    static const std::string path = "root/chameleon";
    return path;
}

const std::string& Chameleon::phrase_root()
{
    static const std::string path = "root/chameleon_phrase";
    return path;
}

Chameleon::Chameleon()
{
    tinbox::Skin& current = skin();
    position_ = current.position(root());
    balloon_offset_ = current.offset(below("/baloon"));
    body_ = current.image(root());
    balloon_ = current.image(below("/baloon"));
    large_balloon_ = current.image(below("/baloon_large"));
}

Chameleon::~Chameleon() = default;

Zesty::Point Chameleon::balloon_origin() const
{
    return plus(position_, balloon_offset_);
}

void Chameleon::say(const std::string& text, float seconds, const tinbox::AnimationSpot* icon)
{
    tinbox::Skin& current = skin();
    const Zesty::Point origin = balloon_origin();
    auto phrase = std::make_shared<Phrase>();
    const std::string box_path = below(icon ? "/phrase_with_icon" : "/phrase");
    if (icon) {
        // The phrase owns the clone, which is started and placed at the skin's icon offset from
        // the balloon origin.
        phrase->icon.reset(icon->clone());
        phrase->icon->play();
        phrase->icon->set_position(plus(origin, current.offset(below("/icon"))));
    }
    phrase->text = std::make_shared<tinbox::TextSpot>();
    tinbox::TextSpot& spot = *phrase->text;
    spot.set_font(current.font(below("/phrase")));
    spot.set_color(current.color(below("/phrase")));
    spot.set_text(text);
    const Zesty::Point box = current.dimensions(box_path);
    place_text(spot, plus(origin, current.offset(box_path)), box);
    // A text taller than the normal box switches the phrase to the large balloon and lays it out
    // again in the large box, with the icon moved to its large-balloon place.
    if (spot.size().mY > box.mY) {
        phrase->large = true;
        std::string large_path = below("/phrase_large");
        if (phrase->icon) {
            phrase->icon->set_position(plus(origin, current.offset(below("/phrase_large_icon"))));
            large_path = below("/phrase_large_with_icon");
        }
        place_text(spot, plus(origin, current.offset(large_path)), current.dimensions(large_path));
    }
    phrase->seconds_left = seconds;
    queue_.push_back(std::move(phrase));
}

void Chameleon::stop_phrase()
{
    current_.reset();
    // Clearing the delays makes update_mouth drop the mouth animation on the next step.
    mouth_delays_.clear();
}

void Chameleon::clear_phrases()
{
    stop_phrase();
    queue_.clear();
}

std::unique_ptr<tinbox::AnimationSpot> Chameleon::start_animation(const std::string& path) const
{
    tinbox::Skin& current = skin();
    auto spot = std::make_unique<tinbox::AnimationSpot>();
    tinbox::apply_animation_skin(*spot, path, current);
    spot->set_position(plus(position_, current.offset(path)));
    spot->play();
    return spot;
}

void Chameleon::update(float seconds)
{
    if (!visible_)
        return;
    update_eyes(seconds);
    update_mouth(seconds);
    update_phrase(seconds);
    // The next phrase may take the other balloon.
    place_balloon();
}

void Chameleon::update_eyes(float seconds)
{
    // A new pattern is drawn only once the last one is used up, and delays are consumed from the
    // back. Example: with r between 0.2 and 0.8 the mascot waits 2 to 3 seconds, blinks, then
    // blinks again 0.2 to 0.7 seconds later. An r below 0.2 gives one blink after 2 to 3 seconds,
    // and an r of 0.8 or more gives three blinks starting after 3 to 4 seconds.
    if (eye_delays_.empty()) {
        const float r = random_part(1.0f);
        if (r < 0.2f) {
            eye_delays_.push_back(2.0f + random_part(1.0f));
        } else if (r < 0.8f) {
            eye_delays_.push_back(0.2f + random_part(0.5f));
            eye_delays_.push_back(2.0f + random_part(1.0f));
        } else {
            eye_delays_.push_back(0.2f + random_part(0.5f));
            eye_delays_.push_back(0.3f + random_part(0.5f));
            eye_delays_.push_back(3.0f + random_part(1.0f));
        }
    }
    eye_delays_.back() -= seconds;
    if (eye_delays_.back() <= 0.0f) {
        eye_delays_.pop_back();
        // A blink that starts while the previous one plays replaces it.
        eye_ = start_animation(below("/eye"));
    }
    if (eye_) {
        eye_->update(seconds);
        if (!eye_->is_playing())
            eye_.reset();
    }
}

void Chameleon::update_mouth(float seconds)
{
    if (mouth_delays_.empty()) {
        mouth_.reset();
        return;
    }
    if (mouth_) {
        mouth_->update(seconds);
        if (mouth_->is_playing())
            return;
        // The mouth plays once with direction 0, then once more with direction 1 and twice the
        // play time, and only then is dropped so the next delay is counted.
        if (mouth_->direction() == 0) {
            mouth_->set_direction(1);
            mouth_->set_play_time(mouth_->play_time() * 2.0f);
            mouth_->play();
        } else {
            mouth_.reset();
        }
        return;
    }
    // No time counts toward the next delay while a mouth animation is still playing.
    mouth_delays_.back() -= seconds;
    if (mouth_delays_.back() <= 0.0f) {
        mouth_delays_.pop_back();
        mouth_ = start_animation(below("/mouth"));
    }
}

void Chameleon::update_phrase(float seconds)
{
    if (current_) {
        if (current_->icon)
            current_->icon->update(seconds);
        // Only positive times count down. Once one reaches 0 the phrase stops, and the next queued
        // one starts on the following update.
        if (current_->seconds_left > 0.0f) {
            current_->seconds_left -= seconds;
            if (current_->seconds_left <= 0.0f)
                stop_phrase();
        }
        return;
    }
    if (queue_.empty())
        return;
    current_ = queue_.front();
    queue_.pop_front();
    // The last is used first.
    mouth_delays_.clear();
    // Each phrase gets sixteen mouth movements; a range of 0 gives no pause before that movement,
    // and any other range a random pause of up to that many seconds.
    for (float range : {0.0f, 0.1f, 0.2f, 0.1f, 0.0f, 0.1f, 0.4f, 0.1f, 0.0f, 0.1f, 0.3f, 0.4f, 0.0f, 0.1f, 0.4f, 0.2f})
        mouth_delays_.push_back(range == 0.0f ? 0.0f : random_part(range));
}

Zesty::Image* Chameleon::balloon_image() const
{
    if (!current_)
        return nullptr;
    return current_->large ? large_balloon_ : balloon_;
}

Zesty::Rect Chameleon::balloon_rect() const
{
    const Zesty::Image* image = balloon_image();
    if (!image)
        return {};
    const Zesty::Point origin = balloon_origin();
    return {origin.mX, origin.mY + balloon_shift_, image->GetWidth(), image->GetHeight()};
}

void Chameleon::keep_clear(const std::vector<Zesty::Rect>& areas)
{
    keep_clear_ = areas;
    place_balloon();
}

void Chameleon::place_balloon()
{
    // Reset first, so a silent mascot or an empty area list leaves the balloon at its own place.
    balloon_shift_ = 0;
    const std::vector<Zesty::Rect>& areas = keep_clear_;
    const Zesty::Image* image = balloon_image();
    if (!image || areas.empty())
        return;
    const Zesty::Point origin = balloon_origin();
    const int height = image->GetHeight();
    auto covers = [&](int shift) {
        const Zesty::Rect balloon(origin.mX, origin.mY + shift, image->GetWidth(), height);
        for (const Zesty::Rect& area : areas)
            if (const Zesty::Rect common = balloon.Intersection(area); common.mWidth > 0 && common.mHeight > 0)
                return true;
        return false;
    };
    if (!covers(0))
        return;
    // The places worth trying lie just above or just below each area.
    std::vector<int> shifts;
    for (const Zesty::Rect& area : areas) {
        shifts.push_back(area.mY + area.mHeight - origin.mY);
        shifts.push_back(area.mY - height - origin.mY);
    }
    // The smallest move comes first, whether up or down.
    std::sort(shifts.begin(), shifts.end(), [](int a, int b) { return std::abs(a) < std::abs(b); });
    // Example: an origin y of 400, a balloon height of 150 and one area from y 380 to 420 give the
    // shifts 20 and -170. The shift of 20 puts the balloon at 420, within 0 to 450 and touching
    // the area only along an edge, so it is taken.
    const int top = 0, bottom = game_area_height - height;
    for (int shift : shifts) {
        const int y = origin.mY + shift;
        if (y >= top && y <= bottom && !covers(shift)) {
            balloon_shift_ = shift;
            return;
        }
    }
}

void Chameleon::draw(Zesty::Graphics& graphics, bool with_balloon)
{
    if (!visible_)
        return;
    graphics.DrawImage(body_, position_.mX, position_.mY);
    if (current_ && with_balloon) {
        const Zesty::Rect balloon = balloon_rect();
        // The text and icon were laid out at the unshifted place, so they are drawn through a
        // translated copy of the graphics; the balloon image is drawn at its unshifted y through
        // the same copy.
        Zesty::Graphics moved(graphics);
        moved.Translate(0, balloon_shift_);
        moved.DrawImage(balloon_image(), balloon.mX, balloon.mY - balloon_shift_);
        current_->text->draw(&moved);
        if (current_->icon)
            current_->icon->draw(&moved);
    }
    if (eye_)
        eye_->draw(&graphics);
    if (mouth_)
        mouth_->draw(&graphics);
}

bool mascot_listens()
{
    const ActiveProfile* profile = active_profile();
    // With no active profile the mascot listens.
    return !profile || !profile->in_tutorial();
}

} // namespace quarn::lexorb
