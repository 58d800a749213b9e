/*
 * Animates each won medal in two stages. First it flies along the skin's show path; after a pause,
 * it flies along the away path to the row's next slot, and the row receives it on arrival. Flights
 * queue in flights_, and a waiting flight starts only once the one before it is flying away or its
 * pause has fallen to release_pause. Each update leaves a fading copy of every moving medal in
 * trail_, which draw paints beneath the flights.
 */
#include "game/medals/MedalsVisualizer.h"

#include "core/Log.h"
#include "engine/graphics/Graphics.h"
#include "engine/graphics/Image.h"
#include "game/app/GameLog.h"
#include "game/medals/MedalsRow.h"
#include "tinbox/PositionsPath.h"
#include "tinbox/gui/Skin.h"

#include <algorithm>

namespace quarn::lexorb {

namespace {

struct Paths {
    tinbox::PositionsPath show;
    tinbox::PositionsPath away;
};

Paths& paths()
{
    static Paths shared;
    return shared;
}

// Rounds a non-negative value to the nearest int: 2.5 gives 3 and 2.4 gives 2.
int nearest(float v) { return static_cast<int>(v + 0.5f); }

void load_path(tinbox::PositionsPath& path, const char* id)
{
    // A path already loaded is kept, so later visualizers reuse it until reset_paths clears it.
    if (path.size() > 0)
        return;
    tinbox::Skin* skin = tinbox::Skin::instance();
    Zesty::Image* image = skin ? skin->find_image(id) : nullptr;
    if (!image) {
        // Medals then join the row without a flight.
        if (skin)
            log_text(game_log(), "Medals fly straight to the row: no path picture ") << id << '\n';
        return;
    }
    path.load(image);
}

std::shared_ptr<tinbox::PositionsPathController> started_controller(const tinbox::PositionsPath* path)
{
    auto controller = std::make_shared<tinbox::PositionsPathController>(path);
    controller->set_speed(MedalsVisualizer::speed);
    // Each controller starts at the shared speed; update then raises that speed by 1% on every
    // update.
    controller->start(false);
    return controller;
}

} // namespace

const tinbox::PositionsPath& MedalsVisualizer::show_path() { return paths().show; }
const tinbox::PositionsPath& MedalsVisualizer::away_path() { return paths().away; }
void MedalsVisualizer::reset_paths() { paths() = Paths(); }

MedalsVisualizer::MedalsVisualizer()
{
    load_path(paths().show, "root/medals/medal_show_path");
    load_path(paths().away, "root/medals/medal_away_path");
}

void MedalsVisualizer::add_medal(const Medal& medal)
{
    if (!medal.image)
        return;
    if (show_path().size() == 0) {
        if (medals_control_)
            medals_control_->add_medal(medal);
        return;
    }
    auto data = std::make_shared<Data>();
    // Each flight flies over its own copy of the path, so the shared path is left unchanged.
    data->path = std::make_shared<tinbox::PositionsPath>(show_path());
    data->controller = started_controller(data->path.get());
    data->medal = medal;
    // Any earlier flight in the list makes this one wait to be released in update.
    data->waiting = !flights_.empty();
    flights_.push_back(std::move(data));
}

void MedalsVisualizer::start_away(Data& data)
{
    if (medals_control_)
        medals_control_->remove_flying_medal_tooltip();
    data.away = true;
    data.path = std::make_shared<tinbox::PositionsPath>(away_path());
    if (medals_control_)
        data.path->add_position(medals_control_->next_medal_position());
    data.controller = started_controller(data.path.get());
}

void MedalsVisualizer::update(float seconds)
{
    for (auto it = trail_.begin(); it != trail_.end();) {
        // A copy whose alpha has reached 0 is drawn once more before this removal; at 10 per
        // second, a fresh copy fades out in 0.1 s.
        if (it->alpha == 0.0f) {
            it = trail_.erase(it);
            continue;
        }
        it->alpha = std::max(0.0f, it->alpha - 10.0f * seconds);
        ++it;
    }

    // release carries from one flight to the next in the list, so only the flight right after a
    // releasing one is woken.
    bool release = false;
    for (auto it = flights_.begin(); it != flights_.end();) {
        Data& d = **it;
        if (d.waiting) {
            if (release) {
                d.waiting = false;
                release = false;
            }
            ++it;
            continue;
        }
        if (!d.started) {
            d.started = true;
            if (on_medal_started_)
                on_medal_started_(d.medal);
        }
        release = false;

        tinbox::PositionsPathController& c = *d.controller;
        if (c.is_finished()) {
            // This is checked before the pause is reduced, so the next flight is released while
            // this one still waits.
            if (d.pause <= release_pause)
                release = true;
            d.pause -= seconds;
            if (d.pause > 0.0f) {
                ++it;
                continue;
            }
            // start_away leaves the pause already spent, so an away flight joins the row on the
            // first update that finds it finished.
            if (d.away) {
                if (medals_control_)
                    medals_control_->add_medal(d.medal);
                it = flights_.erase(it);
                continue;
            }
            start_away(d);
            ++it;
            continue;
        }

        if (d.away)
            release = true;
        // The trail copy keeps the position from before this step, at full alpha and the current
        // scale.
        TrailCopy copy{nearest(c.x()), nearest(c.y()), d.medal.image, 1.0f, d.scale};
        c.update(seconds);
        c.set_speed(c.speed() * 1.01f);
        if (c.is_finished() && !d.away && medals_control_)
            medals_control_->show_flying_medal_tooltip(
                d.medal, Zesty::Point(static_cast<int>(c.x()), static_cast<int>(c.y())),
                Zesty::Point(d.medal.image->GetWidth(), d.medal.image->GetHeight()));
        trail_.push_back(copy);
        if (d.away && medals_control_ && d.medal.image->GetHeight() > 0) {
            const float row = static_cast<float>(medals_control_->size().mY);
            // The medal shrinks linearly to the row's height: a 64-pixel medal in a 32-pixel row
            // is at scale 0.75 halfway along.
            d.scale = 1.0f - c.progress() * (1.0f - row / static_cast<float>(d.medal.image->GetHeight()));
        }
        ++it;
    }
}

void MedalsVisualizer::draw(Zesty::Graphics& graphics)
{
    if (Zesty::Image* target = graphics.mDestImage) {
        for (const TrailCopy& copy : trail_) {
            const int w = nearest(static_cast<float>(copy.image->GetWidth()) * copy.scale);
            const int h = nearest(static_cast<float>(copy.image->GetHeight()) * copy.scale);
            // Copies that reach the right or bottom edge of the target are not drawn.
            if (copy.x + w >= target->GetWidth() || copy.y + h >= target->GetHeight())
                continue;
            const Zesty::Rect rect(copy.x, copy.y, w, h);
            // Only the fast stretch takes the tint's alpha.
            target->BlitStretched(copy.image, rect, Zesty::Rect(0, 0, copy.image->GetWidth(), copy.image->GetHeight()),
                                  rect, Zesty::Color(255, 255, 255, nearest(copy.alpha * 255.0f)),
                                  Zesty::DRAWMODE_NORMAL, true);
        }
    }
    for (const auto& flight : flights_) {
        const Data& d = *flight;
        // Waiting flights have not started, so they are not drawn.
        if (d.waiting)
            continue;
        Zesty::Image* image = d.medal.image;
        graphics.DrawImageStretched(image, nearest(d.controller->x()), nearest(d.controller->y()),
                                    nearest(static_cast<float>(image->GetWidth()) * d.scale),
                                    nearest(static_cast<float>(image->GetHeight()) * d.scale));
    }
}

void MedalsVisualizer::clear()
{
    // Ends every flight without adding it to the row, and empties the row as well.
    trail_.clear();
    flights_.clear();
    if (medals_control_)
        medals_control_->clear();
}

} // namespace quarn::lexorb
