#pragma once
#include <cstdint>

namespace Zesty {

// An integer fraction kept in lowest terms (aspect ratios: width over height). The
// denominator is never 0.
class Fraction {
public:
    Fraction() = default;

    // Stores n / d reduced by their greatest common divisor. A denominator of 0 (or a
    // reduced value beyond 32 bits) is refused: false, and the fraction stays as it was.
    bool Assign(std::int32_t n, std::int32_t d);

    // True when other is the wider ratio: with this W : H and other w : h,
    // (W x h) / H < w or W < (w x H) / h, truncating divisions.
    bool IsLessThan(const Fraction& other) const;

    std::int32_t Numerator() const { return numerator; }
    std::int32_t Denominator() const { return denominator; }

private:
    std::int32_t numerator = 1;
    std::int32_t denominator = 1;
};

} // namespace Zesty
