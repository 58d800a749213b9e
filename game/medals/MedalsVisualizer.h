#pragma once
#include "game/medals/Medal.h"

#include <functional>
#include <list>
#include <memory>
#include <vector>

namespace Zesty {
class Graphics;
}

namespace quarn::tinbox {
class PositionsPath;
class PositionsPathController;
} // namespace quarn::tinbox

namespace quarn::lexorb {

class MedalsRow;

// Flies each newly won medal along the show path, rests it there with a tooltip, then
// flies it along the away path into the next place of the medals row, shrinking to the
// row's height and leaving a fading trail. Medals won together queue up.
class MedalsVisualizer {
public:
    // One medal on its way.
    struct Data {
        std::shared_ptr<tinbox::PositionsPath> path;
        std::shared_ptr<tinbox::PositionsPathController> controller;
        Medal medal;
        float scale = 1.0f;
        bool started = false;
        bool waiting = false;
        bool away = false;
        float pause = 2.0f;
    };
    struct TrailCopy {
        int x = 0;
        int y = 0;
        Zesty::Image* image = nullptr;
        float alpha = 1.0f;
        float scale = 1.0f;
    };

    static constexpr float speed = 1000.0f;
    static constexpr float rest_seconds = 2.0f;
    // The next medal may start once this much rest is left.
    static constexpr float release_pause = 1.25f;

    // Makes the shared show and away paths from the skin when they are not made yet.
    MedalsVisualizer();

    void add_medal(const Medal& medal);
    void update(float seconds);
    void draw(Zesty::Graphics& graphics);
    // Drops the medals in flight and empties the medals row.
    void clear();

    void set_on_medal_started(std::function<void(const Medal&)> callback) { on_medal_started_ = std::move(callback); }
    void set_medals_control(MedalsRow* control) { medals_control_ = control; }

    const std::list<std::shared_ptr<Data>>& flights() const { return flights_; }
    const std::vector<TrailCopy>& trail() const { return trail_; }

    // The process-wide paths (empty while the skin lacks them).
    static const tinbox::PositionsPath& show_path();
    static const tinbox::PositionsPath& away_path();
    // Forgets the shared paths, so that the next visualizer makes them again: for a
    // process that replaces its skin.
    static void reset_paths();

private:
    void start_away(Data& data);

    std::function<void(const Medal&)> on_medal_started_;
    MedalsRow* medals_control_ = nullptr;
    std::list<std::shared_ptr<Data>> flights_;
    std::vector<TrailCopy> trail_;
};

} // namespace quarn::lexorb
