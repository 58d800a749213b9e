#pragma once
#include <cstdint>
#include <map>

namespace quarn::lexorb {

// Letter maps order their letters as signed 8-bit numbers, so bytes 128-255 come
// before 0-127 whatever the signedness of char; saved maps keep that order.
struct SignedLetterLess {
    bool operator()(char a, char b) const
    {
        return static_cast<signed char>(a) < static_cast<signed char>(b);
    }
};

using LetterCounts = std::map<char, std::int32_t, SignedLetterLess>;
using LetterWeights = std::map<char, float, SignedLetterLess>;

// The letter that stands for any letter.
inline constexpr char star_letter = '*';

} // namespace quarn::lexorb
