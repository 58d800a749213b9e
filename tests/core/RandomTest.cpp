/*
 * Tests how random_index_of maps one generator value onto 0..n-1, and how random_index and
 * random_chance draw from the seeded platform generator.
 */
#include "core/Random.h"

#include "platform/system/crt_random.h"

#include <gtest/gtest.h>

#include <vector>

using namespace quarn;

namespace {

TEST(RandomIndexTest, RoundsTheScaledValueHalfUp)
{
    struct Case {
        int value, n, expected;
    };
    // The cases fit value*(n-1)/32767 rounded half up. For n=3, 8192*2/32767 is about 0.50002 and
    // gives 1, while 8191 gives about 0.49995 and so 0. Any n of 1 or less gives 0.
    const Case cases[] = {
        {0, 3, 0},     {8191, 3, 0},  {8192, 3, 1}, {24575, 3, 1}, {24576, 3, 2}, {32767, 3, 2},
        {32767, 2, 1}, {16383, 2, 0}, {16384, 2, 1}, {32767, 10, 9}, {1, 1, 0},    {32767, 0, 0},
        {32767, -4, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(random_index_of(c.value, c.n), c.expected) << "value " << c.value << ", n " << c.n;
}

TEST(RandomIndexTest, EndsComeHalfAsOftenOverEveryGeneratorValue)
{
    for (int n : {2, 3, 7}) {
        std::vector<int> hits(static_cast<std::size_t>(n), 0);
        for (int value = 0; value <= platform::crt_rand_max; ++value) {
            const int index = random_index_of(value, n);
            ASSERT_GE(index, 0);
            ASSERT_LT(index, n);
            ++hits[static_cast<std::size_t>(index)];
        }
        // Half-up rounding gives each inner index a full step of 32768/(n-1) values and each end
        // only half a step. For n=3 that is 16384 values for index 1 and 8192 for each end.
        const double inner = 32768.0 / (n - 1);
        EXPECT_NEAR(hits.front(), inner / 2, 1.0) << n;
        EXPECT_NEAR(hits.back(), inner / 2, 1.0) << n;
        for (int i = 1; i + 1 < n; ++i)
            EXPECT_NEAR(hits[static_cast<std::size_t>(i)], inner, 1.0) << n;
    }
}

TEST(RandomIndexTest, DrawsOneGeneratorValueAndNoneForASingleItem)
{
    platform::crt_srand(11);
    const int first = platform::crt_rand();
    const int second = platform::crt_rand();

    platform::crt_srand(11);
    // Neither call may draw a value, so the next call still gets the first value after reseeding.
    EXPECT_EQ(random_index(1), 0);
    EXPECT_EQ(random_index(0), 0);
    EXPECT_EQ(random_index(10), random_index_of(first, 10)) << "nothing drawn for one item or none";
    EXPECT_EQ(random_index(10), random_index_of(second, 10));
}

TEST(RandomChanceTest, IsTheGeneratorValueOver32767)
{
    platform::crt_srand(3);
    std::vector<int> values;
    for (int i = 0; i < 100; ++i)
        values.push_back(platform::crt_rand());
    platform::crt_srand(3);
    for (int value : values) {
        const float chance = random_chance();
        // Compared exactly, so the result must equal this float division and lie within [0, 1].
        EXPECT_EQ(chance, static_cast<float>(value) / 32767.0f);
        EXPECT_GE(chance, 0.0f);
        EXPECT_LE(chance, 1.0f);
    }
}

} // namespace
