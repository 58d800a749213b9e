/*
 * Turns a letter's share of all dictionary letters into a price group, using bounds read from a
 * swappable function.
 */
#include "game/board/LetterStats.h"

#include <utility>

namespace quarn::lexorb {

namespace {

std::function<PriceGroupBounds()>& bounds_source()
{
    static std::function<PriceGroupBounds()> source;
    return source;
}

} // namespace

void set_price_group_bounds_source(std::function<PriceGroupBounds()> source)
{
    bounds_source() = std::move(source);
}

PriceGroupBounds price_group_bounds()
{
    // With no source installed both bounds are 0, so every letter lands in group 0.
    return bounds_source() ? bounds_source()() : PriceGroupBounds{};
}

int letter_price_group(const LetterStats* stats, char letter)
{
    if (letter == '*')
        return 0;
    float share = 0.0f;
    if (stats && stats->letter_total() > 0)
        share = static_cast<float>(stats->letter_count(letter)) / static_cast<float>(stats->letter_total());
    const PriceGroupBounds bounds = price_group_bounds();
    // For example, high 0.02 and normal 0.05 with 30 of 1000 letters give a share of 0.03, which
    // is group 1.
    if (share < bounds.high)
        return 2;
    if (share < bounds.normal)
        return 1;
    return 0;
}

} // namespace quarn::lexorb
