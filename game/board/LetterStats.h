#pragma once
#include "core/StreamObject.h"

#include <functional>

namespace quarn::lexorb {

// The dictionary's letter counts, as far as the board reads them: the price group of a
// letter and the length of the longest word.
class LetterStats : public io::Object {
public:
    virtual int letter_total() const = 0;
    // 0 for a letter that never occurs.
    virtual int letter_count(char letter) const = 0;
    virtual int max_word_length() const = 0;
};

// The two upper bounds of the letter shares that make a letter rare (group 2) or
// normal (group 1), from the points settings.
struct PriceGroupBounds {
    float high = 0.0f;
    float normal = 0.0f;
};

// Where the bounds come from; the points settings install their reader.
void set_price_group_bounds_source(std::function<PriceGroupBounds()> source);
PriceGroupBounds price_group_bounds();

// '*' is group 0; otherwise the letter's share of all dictionary letters (single
// precision) below the high bound is 2, below the normal bound 1, else 0. Without
// statistics the share is 0.
int letter_price_group(const LetterStats* stats, char letter);

} // namespace quarn::lexorb
