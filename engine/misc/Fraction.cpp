/*
 * Reduces fractions by Euclid's algorithm in 64 bits and compares two ratios by cross-multiplying
 * in 64 bits, so neither operation can overflow 32-bit inputs.
 */
#include "engine/misc/Fraction.h"

#include <limits>

namespace Zesty {

namespace {
bool FitsInt32(std::int64_t v)
{
    return v >= std::numeric_limits<std::int32_t>::min() && v <= std::numeric_limits<std::int32_t>::max();
}
} // namespace

bool Fraction::Assign(std::int32_t n, std::int32_t d)
{
    if (d == 0)
        return false;
    // 64-bit so that the most negative value cannot overflow the remainder or quotient.
    std::int64_t x = n;
    std::int64_t y = d;
    // C++ remainders keep the dividend's sign, so x ends as a gcd that may be negative. For
    // example, 4 / -6 reduces by -2 to -2 / 3, and 0 / 5 reduces by 5 to 0 / 1.
    while (y != 0) {
        const std::int64_t r = x % y;
        x = y;
        y = r;
    }
    const std::int64_t num = n / x;
    const std::int64_t den = d / x;
    // The only refusal here is n = INT32_MIN with d = -1: the gcd is -1, and the numerator would
    // be 2^31.
    if (!FitsInt32(num) || !FitsInt32(den))
        return false;
    numerator = static_cast<std::int32_t>(num);
    denominator = static_cast<std::int32_t>(den);
    return true;
}

bool Fraction::IsLessThan(const Fraction& other) const
{
    const std::int64_t W = numerator;
    const std::int64_t H = denominator;
    const std::int64_t w = other.numerator;
    const std::int64_t h = other.denominator;
    // The products reach at most 2^62, which fits in int64. For example, 4:3 against 16:9 gives 4
    // x 9 / 3 = 12 < 16, which is true.
    return (W * h) / H < w || W < (w * H) / h;
}

} // namespace Zesty
