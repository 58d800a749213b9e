/*
 * Small helpers: a text's trailing number, random numbered skin texts and sounds, an "m:ss" clock,
 * and arithmetic on float points. The text helpers count the variants key + "1", key + "2" and so
 * on in the current skin, and fall back to the key itself when there is no skin or no variant.
 */
#include "game/app/Utilities.h"

#include "core/TextArguments.h"
#include "platform/system/crt_random.h"
#include "tinbox/Sound.h"
#include "tinbox/gui/Skin.h"

#include <climits>
#include <cstdlib>

namespace quarn::lexorb {

namespace {

bool is_digit(char c)
{
    return c >= '0' && c <= '9';
}

// The key of the chosen numbered variant, or the key itself when it has none.
std::string random_variant(const std::string& key)
{
    const tinbox::Skin* skin = tinbox::Skin::instance();
    if (!skin)
        return key;
    int count = 0;
    // Counting stops at the first missing number: with "win1", "win2" and "win4", count is 2 and
    // "win4" is never chosen.
    while (skin->has_text(key + std::to_string(count + 1)))
        ++count;
    if (count == 0)
        return key;
    // crt_rand() % count + 1 falls between 1 and count.
    return key + std::to_string(platform::crt_rand() % count + 1);
}

} // namespace

int trailing_number(const std::string& text)
{
    std::size_t start = text.size();
    while (start > 0 && is_digit(text[start - 1]))
        --start;
    // start at the end means no trailing digit, and start 0 means all digits. For "len_12", start
    // is 4 and strtoll reads 12.
    if (start == text.size() || start == 0)
        return 0;
    // Decimal conversion, kept inside the int range.
    const long long value = std::strtoll(text.c_str() + start, nullptr, 10);
    // strtoll saturates at LLONG_MAX on overflow, which then clamps to INT_MAX.
    return value > INT_MAX ? INT_MAX : static_cast<int>(value);
}

std::string random_skin_text(const std::string& key)
{
    const tinbox::Skin* skin = tinbox::Skin::instance();
    const std::string chosen = random_variant(key);
    // Without a skin, the key itself stands as the text.
    return skin ? skin->text(chosen) : chosen;
}

std::string random_skin_text_with_params(const std::string& key, const TextArguments& arguments)
{
    const tinbox::Skin* skin = tinbox::Skin::instance();
    const std::string chosen = random_variant(key);
    return skin ? skin->text_with_args(chosen, arguments) : chosen;
}

void play_skin_sound(const tinbox::Skin* skin, const std::string& skin_path)
{
    if (skin && skin->has_attribute(skin_path, "path"))
        tinbox::play_random_sound(skin->path(skin_path), false);
}

std::string format_time(float seconds)
{
    // A clock never shows less than nothing; the bound keeps the conversions defined.
    if (!(seconds >= 0.0f))
        seconds = 0.0f;
    if (seconds > 1.0e9f)
        seconds = 1.0e9f;
    const int minutes = static_cast<int>(seconds * (1.0f / 60.0f));
    const float rest = seconds - static_cast<float>(minutes) * 60.0f;
    // Seconds are truncated, not rounded: 75.4 gives minutes 1, rest 15.4, whole 15, "1:15"; 59.9
    // gives "0:59".
    const int whole = static_cast<int>(rest);
    std::string text = std::to_string(minutes) + ":";
    if (whole < 10)
        text += '0';
    return text + std::to_string(whole);
}

FloatPoint offset_point(const FloatPoint& point, const Zesty::Point& offset)
{
    return {point.x + static_cast<float>(offset.mX), point.y + static_cast<float>(offset.mY)};
}

FloatPoint add_float_points(const FloatPoint& a, const FloatPoint& b)
{
    return {a.x + b.x, a.y + b.y};
}

FloatPoint to_float_point(const Zesty::Point& point)
{
    return {static_cast<float>(point.mX), static_cast<float>(point.mY)};
}

} // namespace quarn::lexorb
