#pragma once
#include "engine/graphics/Point.h"

#include <memory>
#include <string>
#include <vector>

namespace Zesty {
class Graphics;
class Image;
} // namespace Zesty

namespace quarn::lexorb {

// Renders a number of points into a picture in one of the digit styles.
class FloatingPointsCreator {
public:
    virtual ~FloatingPointsCreator() = default;
    // The number after a plus in the style; null when the style was not loaded.
    virtual std::shared_ptr<Zesty::Image> create_image(const std::string& style, int number) = 0;
};

// The styles "jewel_1", "jewel_2", "jewel_3", "submit", "tasks", "water_2" and "water_3"
// of "root/floating_points".
class SimpleFloatingPointsCreator : public FloatingPointsCreator {
public:
    SimpleFloatingPointsCreator();
    ~SimpleFloatingPointsCreator() override;
    std::shared_ptr<Zesty::Image> create_image(const std::string& style, int number) override;

private:
    struct Styles;
    std::unique_ptr<Styles> styles_;
};

class FloatingPointsList;

// The number drawn in the style by a new creator, started on the list at the position;
// nothing without a list.
void show_floating_points(FloatingPointsList* list, const std::string& style, int points,
                          const Zesty::Point& position);

// Point pictures that pop out where they were earned, fly a short way leaving a fading
// trail, then rise and shrink away.
class FloatingPointsList {
public:
    // Pictures should start their flight within the area (left, top, right, bottom).
    FloatingPointsList(int left, int top, int right, int bottom);
    ~FloatingPointsList();
    FloatingPointsList(const FloatingPointsList&) = delete;
    FloatingPointsList& operator=(const FloatingPointsList&) = delete;

    // Starts a picture centred on the position; a null picture is ignored.
    void add(const std::shared_ptr<Zesty::Image>& image, const Zesty::Point& position);
    void update(float seconds);
    void draw(Zesty::Graphics& graphics);
    void clear();

    // What a flying picture looks like now, in list order.
    struct Flight {
        float delay;
        int x;
        int y;
        float direction_x;
        float direction_y;
        float scale;
        bool rising;
    };
    std::vector<Flight> flights() const;
    int trail_size() const;

private:
    struct Flights;
    std::unique_ptr<Flights> flights_;
};

} // namespace quarn::lexorb
