/*
 * Checks the Fraction value type through its public calls. A default fraction is 1/1. Assign
 * reduces to lowest terms with any sign moved onto the numerator. It refuses a zero denominator,
 * or a result that does not fit, and then leaves the old value in place. IsLessThan compares two
 * ratios.
 */
#include "engine/misc/Fraction.h"

#include <gtest/gtest.h>

#include <climits>

using Zesty::Fraction;

namespace {
// Builds a fraction through Assign and records a failure without stopping the test when Assign
// refuses the pair; the returned value is then the default 1/1.
Fraction Make(int n, int d)
{
    Fraction f;
    EXPECT_TRUE(f.Assign(n, d));
    return f;
}
} // namespace

TEST(Fraction, NewIsOneOverOne)
{
    Fraction f;
    EXPECT_EQ(f.Numerator(), 1);
    EXPECT_EQ(f.Denominator(), 1);
}

TEST(Fraction, AssignReducesToLowestTerms)
{
    struct Case {
        int n, d, num, den;
    } cases[] = {
        {800, 600, 4, 3},   {1024, 768, 4, 3}, {1280, 800, 8, 5}, {-4, 2, -2, 1},
        {0, 5, 0, 1},       {7, 7, 1, 1},      {3, 9, 1, 3},      {5, 1, 5, 1},
        {1920, 1080, 16, 9}, {-4, -2, 2, 1},   {4, -2, -2, 1},
    };
    for (const auto& c : cases) {
        Fraction f = Make(c.n, c.d);
        EXPECT_EQ(f.Numerator(), c.num) << c.n << "/" << c.d;
        EXPECT_EQ(f.Denominator(), c.den) << c.n << "/" << c.d;
    }
}

TEST(Fraction, ZeroDenominatorIsRefused)
{
    Fraction f = Make(4, 3);
    EXPECT_FALSE(f.Assign(5, 0));
    EXPECT_FALSE(f.Assign(0, 0));
    EXPECT_EQ(f.Numerator(), 4);
    EXPECT_EQ(f.Denominator(), 3);
}

TEST(Fraction, ExtremeValuesDoNotOverflow)
{
    Fraction f;
    // INT_MIN and 2 share the factor 2, and INT_MIN / 2 is exact, so the reduced value INT_MIN / 2
    // over 1 fits an int.
    EXPECT_TRUE(f.Assign(INT_MIN, 2));
    EXPECT_EQ(f.Numerator(), INT_MIN / 2);
    EXPECT_EQ(f.Denominator(), 1);
    // The reduced value would not fit: refused, unchanged.
    EXPECT_FALSE(f.Assign(INT_MIN, -1));
    // The refused Assign left the earlier INT_MIN / 2 in place.
    EXPECT_EQ(f.Numerator(), INT_MIN / 2);
    // Both parts share the factor INT_MAX, so the pair reduces to 1/1.
    EXPECT_TRUE(f.Assign(INT_MAX, INT_MAX));
    EXPECT_EQ(f.Numerator(), 1);
}

TEST(Fraction, IsLessThanMeansTheOtherIsWider)
{
    const Fraction four3 = Make(4, 3);
    // Wider means a larger ratio: 8/5 = 1.6 is above 4/3 ≈ 1.33, 5/4 = 1.25 is below it, and equal
    // ratios are not less.
    EXPECT_TRUE(four3.IsLessThan(Make(8, 5)));
    EXPECT_FALSE(four3.IsLessThan(Make(5, 4)));
    EXPECT_FALSE(four3.IsLessThan(Make(4, 3)));
    EXPECT_TRUE(four3.IsLessThan(Make(16, 9)));
    EXPECT_FALSE(Make(16, 9).IsLessThan(four3));
    EXPECT_TRUE(Make(5, 4).IsLessThan(four3));
    // Truncating divisions: 1 : 1 against 3 : 2 -> (1 x 2) / 1 = 2 < 3.
    EXPECT_TRUE(Make(1, 1).IsLessThan(Make(3, 2)));
    // Large screen sizes do not overflow the products.
    EXPECT_TRUE(Make(100000, 99999).IsLessThan(Make(200000, 99999)));
}
