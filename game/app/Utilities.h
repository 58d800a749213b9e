#pragma once
#include "engine/graphics/Point.h"

#include <string>

namespace quarn {
class TextArguments;
}

namespace quarn::tinbox {
class Skin;
}

namespace quarn::lexorb {

// The number the text ends in ("len_12" gives 12); 0 when the text does not end in a
// digit, is empty or is all digits.
int trailing_number(const std::string& text);

// One of the numbered skin texts key + "1", key + "2", ... (counted up to the first
// missing number), chosen at random; the text of key itself when there is none.
std::string random_skin_text(const std::string& key);
// The same choice with the %name% arguments substituted.
std::string random_skin_text_with_params(const std::string& key, const TextArguments& arguments);

// A random numbered variant of the sound at the skin path, not looping; nothing without a
// skin or without the path's entry.
void play_skin_sound(const tinbox::Skin* skin, const std::string& skin_path);

// "m:ss" of a time in seconds: 75.4 gives "1:15", 9.99 gives "0:09".
std::string format_time(float seconds);

struct FloatPoint {
    float x = 0.0f;
    float y = 0.0f;

    bool operator==(const FloatPoint& other) const = default;
};

FloatPoint offset_point(const FloatPoint& point, const Zesty::Point& offset);
FloatPoint add_float_points(const FloatPoint& a, const FloatPoint& b);
FloatPoint to_float_point(const Zesty::Point& point);

} // namespace quarn::lexorb
