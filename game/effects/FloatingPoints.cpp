/*
 * Builds point pictures from a skin's digit images and animates them on a list.
 * SimpleFloatingPointsCreator loads ten digit images and a plus image for each style. It glues a
 * plus and the digits of a number side by side into a new memory image. FloatingPointsList takes
 * such pictures through add, which queues each one behind those still waiting and picks a random
 * flight direction. update moves every picture through a delay, a growing flight that leaves
 * fading trail copies, and a rise, and draw paints the trail first and the pictures over it.
 */
#include "game/effects/FloatingPoints.h"

#include "core/Random.h"
#include "engine/graphics/Graphics.h"
#include "engine/graphics/MemoryImage.h"
#include "tinbox/gui/Skin.h"

#include <array>
#include <cmath>
#include <list>
#include <map>
#include <numbers>
#include <stdexcept>
#include <vector>

namespace quarn::lexorb {

namespace {

// Each name is both a key of the loaded styles and the folder under "root/floating_points" that
// holds that style's images.
constexpr const char* style_names[] = {"jewel_1", "jewel_2", "jewel_3", "submit", "tasks", "water_2", "water_3"};
// Slot of the plus image in a style's array; slots 0 to 9 hold the digit images of the same
// number.
constexpr int plus_index = 10;

// Rounds half up for non-negative values, e.g. 2.5 gives 3 and 2.4 gives 2; for negative values
// the shifted value is truncated toward zero.
int round_to_int(float value)
{
    return static_cast<int>(value + 0.5f);
}

// The translated destination rectangle, and the clip that keeps it inside the context's
// own clip.
struct Placement {
    Zesty::Rect dest;
    Zesty::Rect clip;
};

// Needed for blits that go straight to the target image and so skip the context's own translation
// and clipping: the rectangle is moved by the context translation, and the clip is that rectangle
// cut down to the context's clip rectangle.
Placement place(const Zesty::Graphics& graphics, const Zesty::Rect& rect)
{
    Zesty::Rect dest(rect.mX + static_cast<int>(graphics.mTransX), rect.mY + static_cast<int>(graphics.mTransY),
        rect.mWidth, rect.mHeight);
    return {dest, dest.Intersection(graphics.mClipRect)};
}

} // namespace

struct SimpleFloatingPointsCreator::Styles {
    // Style name to its eleven images, laid out as plus_index describes.
    std::map<std::string, std::array<Zesty::Image*, 11>> styles;
    // Tallest zero digit over every style, so all created pictures share one height whatever their
    // style.
    int digit_height = 0;
};

SimpleFloatingPointsCreator::SimpleFloatingPointsCreator() : styles_(std::make_unique<Styles>())
{
    tinbox::Skin* skin = tinbox::Skin::instance();
    if (!skin)
        throw std::runtime_error("Floating points need the skin");
    // Images are looked up as the style's folder plus "/n0" to "/n9" and "/plus".
    for (const char* style : style_names) {
        const std::string base = std::string("root/floating_points/") + style;
        std::array<Zesty::Image*, 11> images{};
        for (int digit = 0; digit < 10; ++digit)
            images[static_cast<std::size_t>(digit)] = skin->image(base + "/n" + std::to_string(digit));
        images[plus_index] = skin->image(base + "/plus");
        styles_->digit_height = std::max(styles_->digit_height, images[0]->mHeight);
        styles_->styles[style] = images;
    }
}

SimpleFloatingPointsCreator::~SimpleFloatingPointsCreator() = default;

// Lays the pieces left to right at y 0, so 250 gives the plus followed by 2, 5 and 0, as wide as
// those four images together. An unknown style gives null, which add ignores.
std::shared_ptr<Zesty::Image> SimpleFloatingPointsCreator::create_image(const std::string& style, int number)
{
    const auto found = styles_->styles.find(style);
    if (found == styles_->styles.end())
        return nullptr;
    const auto& images = found->second;
    std::vector<Zesty::Image*> pieces = {images[plus_index]};
    // Only digits have pictures: any other character (the minus of a negative amount)
    // is left out.
    for (char c : std::to_string(number))
        if (c >= '0' && c <= '9')
            pieces.push_back(images[static_cast<std::size_t>(c - '0')]);
    int width = 0;
    for (Zesty::Image* piece : pieces)
        width += piece->mWidth;
    auto image = std::make_shared<Zesty::MemoryImage>();
    image->Create(width, styles_->digit_height);
    Zesty::Graphics graphics(image.get());
    int x = 0;
    for (Zesty::Image* piece : pieces) {
        graphics.DrawImage(piece, x, 0);
        x += piece->mWidth;
    }
    return image;
}

namespace {

// One picture in motion. delay counts down before it moves. phase is the time spent in the current
// stage: the flight while rising is false, the rise afterwards. start is the added position, and
// direction is the offset reached at the end of the flight.
struct Flying {
    float delay = 0.0f;
    std::shared_ptr<Zesty::Image> image;
    float start_x = 0.0f;
    float start_y = 0.0f;
    float direction_x = 0.0f;
    float direction_y = 0.0f;
    int x = 0;
    int y = 0;
    // Scale starts at 0, so nothing of the picture shows until its first flight step.
    float scale = 0.0f;
    float phase = 0.0f;
    float flight_duration = 0.25f;
    float rise_duration = 1.0f;
    bool rising = false;
};

// Snapshot of a flying picture at one step. Its alpha falls by 5 per second, so each copy lasts
// about 0.2 seconds.
struct TrailCopy {
    std::shared_ptr<Zesty::Image> image;
    int x = 0;
    int y = 0;
    float scale = 0.0f;
    float alpha = 1.0f;
};

// Rectangle of the image scaled and centred on (x, y); e.g. a 40×20 image at scale 1.5 around
// (100, 50) gives 60×30 at (70, 35).
Zesty::Rect scaled_about_centre(const Zesty::Image& image, int x, int y, float scale)
{
    const int w = round_to_int(static_cast<float>(image.mWidth) * scale);
    const int h = round_to_int(static_cast<float>(image.mHeight) * scale);
    return Zesty::Rect(x - w / 2, y - h / 2, w, h);
}

} // namespace

struct FloatingPointsList::Flights {
    std::list<Flying> flying;
    std::list<TrailCopy> trail;
    // Only left and right take part in choosing the flight side.
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
    // flight_distance is the length in pixels of the flight offset, rise_distance how far a
    // picture climbs while rising.
    int flight_distance = 100;
    int rise_distance = 100;
};

FloatingPointsList::FloatingPointsList(int left, int top, int right, int bottom)
    : flights_(std::make_unique<Flights>())
{
    flights_->left = left;
    flights_->top = top;
    flights_->right = right;
    flights_->bottom = bottom;
}

FloatingPointsList::~FloatingPointsList() = default;

void FloatingPointsList::add(const std::shared_ptr<Zesty::Image>& image, const Zesty::Point& position)
{
    if (!image)
        return;
    Flights& f = *flights_;
    // Counts pictures that have not started moving (phase still 0 and not rising). Each new
    // picture waits 0.25 seconds per such picture, e.g. with two waiting the new one gets a delay
    // of 0.5 seconds.
    int waiting = 0;
    for (const Flying& entry : f.flying)
        if (entry.phase == 0.0f && !entry.rising)
            ++waiting;
    Flying entry;
    entry.delay = 0.25f * static_cast<float>(waiting);
    entry.image = image;

    // A side has room when a full flight distance fits between the picture and that bound.
    const bool room_left = f.left <= position.mX - f.flight_distance;
    const bool room_right = f.right >= position.mX + image->mWidth + f.flight_distance;
    // Half the time the picture goes left if there is room there; otherwise it goes left only when
    // the right has no room.
    const bool go_left = random_chance() < 0.5f ? room_left : !room_right;
    constexpr float pi = std::numbers::pi_v<float>;
    // The angle lands in [π/2, π) going left or [π, 3π/2) going right. With the sine negated,
    // direction_x is negative for left and positive for right. direction_y = distance·cos is never
    // positive, the same sense as the rise, which subtracts from y.
    float angle = random_chance() * (pi / 2.0f);
    angle += go_left ? pi / 2.0f : pi;
    const float distance = static_cast<float>(f.flight_distance);
    entry.direction_x = -distance * std::sin(angle);
    entry.direction_y = distance * std::cos(angle);

    entry.start_x = static_cast<float>(position.mX);
    entry.start_y = static_cast<float>(position.mY);
    entry.x = position.mX;
    entry.y = position.mY;
    f.flying.push_back(std::move(entry));
}

void FloatingPointsList::update(float seconds)
{
    Flights& f = *flights_;
    // Trail copies fade before the pictures move, including copies pushed in earlier calls.
    for (auto it = f.trail.begin(); it != f.trail.end();) {
        it->alpha -= 5.0f * seconds;
        if (it->alpha <= 0.0f)
            it = f.trail.erase(it);
        else
            ++it;
    }
    for (auto it = f.flying.begin(); it != f.flying.end();) {
        Flying& e = *it;
        // A waiting picture only counts its delay down; time left over below zero is not carried
        // into its phase.
        if (e.delay > 0.0f) {
            e.delay -= seconds;
            ++it;
            continue;
        }
        e.phase += seconds;
        if (!e.rising) {
            // Before moving, a trail copy of the current position and scale is stored. Scale then
            // grows linearly from 0 to 1.5 and the position moves along direction. E.g. phase 0.1
            // of 0.25 gives progress 0.4, scale 0.6 and 40% of the offset.
            if (e.phase < e.flight_duration) {
                f.trail.push_back({e.image, e.x, e.y, e.scale, 1.0f});
                const float progress = e.phase / e.flight_duration;
                e.scale = 1.5f * progress;
                e.x = static_cast<int>(e.start_x + progress * e.direction_x + 0.5f);
                e.y = static_cast<int>(e.start_y + progress * e.direction_y + 0.5f);
            } else {
                e.rising = true;
                e.phase = 0.0f;
                e.scale = 1.5f;
            }
            ++it;
            continue;
        }
        if (e.phase >= e.rise_duration) {
            it = f.flying.erase(it);
            continue;
        }
        // Shrinks by 3 per second back to 1, so the 1.5 overshoot lasts about a sixth of a second.
        if (e.scale > 1.0f) {
            e.scale -= 3.0f * seconds;
            if (e.scale < 1.0f)
                e.scale = 1.0f;
        }
        // x stays at the flight's end while y climbs rise_distance linearly over rise_duration;
        // e.g. halfway through, it is 50 pixels above the flight's end.
        e.x = static_cast<int>(e.start_x + e.direction_x + 0.5f);
        e.y = static_cast<int>(e.start_y + e.direction_y - (e.phase / e.rise_duration) * static_cast<float>(f.rise_distance) + 0.5f);
        ++it;
    }
}

void FloatingPointsList::draw(Zesty::Graphics& graphics)
{
    Flights& f = *flights_;
    Zesty::Image* target = graphics.mDestImage;
    // Trail copies are painted only when the context draws into an image, blitted with their alpha
    // as the colour's alpha.
    if (target) {
        for (const TrailCopy& copy : f.trail) {
            const Zesty::Rect rect = scaled_about_centre(*copy.image, copy.x, copy.y, copy.scale);
            // Copies taken at scale 0, on the first flight step, round to an empty rectangle and
            // are skipped.
            if (rect.mWidth <= 0 || rect.mHeight <= 0)
                continue;
            const Placement p = place(graphics, rect);
            const Zesty::Rect source(0, 0, copy.image->mWidth, copy.image->mHeight);
            target->BlitStretched(copy.image.get(), p.dest, source, p.clip,
                Zesty::Color(255, 255, 255, round_to_int(copy.alpha * 255.0f)), Zesty::DRAWMODE_NORMAL, false);
        }
    }
    // Flying pictures come after the trail, so they are drawn over it.
    for (const Flying& e : f.flying) {
        const Zesty::Rect rect = scaled_about_centre(*e.image, e.x, e.y, e.scale);
        if (rect.mWidth <= 0 || rect.mHeight <= 0)
            continue;
        graphics.DrawImageStretched(e.image.get(), rect.mX, rect.mY, rect.mWidth, rect.mHeight);
    }
}

void FloatingPointsList::clear()
{
    flights_->flying.clear();
    flights_->trail.clear();
}

// Copies each flying picture's state for inspection, leaving the list unchanged.
std::vector<FloatingPointsList::Flight> FloatingPointsList::flights() const
{
    std::vector<Flight> out;
    for (const Flying& e : flights_->flying)
        out.push_back({e.delay, e.x, e.y, e.direction_x, e.direction_y, e.scale, e.rising});
    return out;
}

int FloatingPointsList::trail_size() const
{
    return static_cast<int>(flights_->trail.size());
}

void show_floating_points(FloatingPointsList* list, const std::string& style, int points,
                          const Zesty::Point& position)
{
    if (!list)
        return;
    SimpleFloatingPointsCreator creator;
    list->add(creator.create_image(style, points), position);
}

} // namespace quarn::lexorb
