#pragma once
#include "engine/graphics/Rect.h"

#include <string>
#include <vector>

namespace Zesty {
class Graphics;
class Image;
} // namespace Zesty

namespace quarn::lexorb {

class GameStat;

// A row of rolling digit wheels over one strip picture: the digits 0 to 9 from top to
// bottom and a second 0, so that a wheel's window can scroll past 9 before it wraps.
class DigitWheels {
public:
    struct Wheel {
        int pending = 0;   // pixels still to roll
        int to_carry = 0;  // pixels until the next carry into the wheel on the left
        int speed = 0;     // digits per second
        Zesty::Rect source;
    };

    // The strip is the skin's image of the id; a missing one throws the skin's error.
    DigitWheels(const std::string& image_id, int digit_height, int count);

    // Rolls the last (least significant) wheel on by that many digits.
    void add(int digits);
    // Sets every wheel straight to the digits of the value, without rolling.
    void show(int value);
    void update(float seconds);
    // Wheel i at (x + i x strip width, y), the most significant leftmost.
    void draw(Zesty::Graphics& graphics, int x, int y) const;

    const std::vector<Wheel>& wheels() const { return wheels_; }
    int digit_height() const { return digit_height_; }

private:
    Zesty::Image* strip_;
    int digit_height_;
    std::vector<Wheel> wheels_;
};

// The game screen's score: six wheels that roll to the game's total.
class ScoreCounter {
public:
    static constexpr int digit_height = 28;
    static constexpr int wheel_count = 6;

    // The strip is the skin's image path + "/counter". The statistics must outlive the
    // counter.
    ScoreCounter(const GameStat& statistics, const std::string& skin_path);

    // Rolls the wheels, then hands a changed total to the last wheel: a gain of N points
    // rolls N digits in about a second.
    void update(float seconds);
    void draw(Zesty::Graphics& graphics, int x, int y) const;

    const DigitWheels& wheels() const { return wheels_; }
    int shown_total() const { return shown_total_; }

private:
    const GameStat& statistics_;
    DigitWheels wheels_;
    int shown_total_ = 0;
};

} // namespace quarn::lexorb
