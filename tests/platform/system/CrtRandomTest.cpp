/*
 * Pins crt_rand to a linear congruential generator: crt_srand sets a 32-bit state, and each
 * crt_rand steps it to state * 214013 + 2531011 mod 2^32 and returns bits 16 to 30.
 */
#include "platform/system/crt_random.h"

#include <gtest/gtest.h>

TEST(CrtRandom, SeedOneGivesTheClassicSequence)
{
    platform::crt_srand(1);
    const int expected[] = {41, 18467, 6334, 26500, 19169, 15724, 11478, 29358, 26962, 24464};
    for (int e : expected)
        EXPECT_EQ(platform::crt_rand(), e);
}

TEST(CrtRandom, SameSeedSameSequenceAndRange)
{
    platform::crt_srand(12345);
    int first[100];
    for (int& v : first)
        v = platform::crt_rand();
    platform::crt_srand(12345);
    for (int v : first)
        EXPECT_EQ(platform::crt_rand(), v);

    platform::crt_srand(0xFFFFFFFFu);
    int seen_high = 0;
    for (int i = 0; i < 10000; ++i) {
        const int v = platform::crt_rand();
        ASSERT_GE(v, 0);
        ASSERT_LE(v, platform::crt_rand_max);
        if (v > 16383)
            ++seen_high;
    }
    // About half of 10000 draws should land above the middle of the 15-bit range; 4000 to 6000
    // leaves room for chance.
    EXPECT_GT(seen_high, 4000);
    EXPECT_LT(seen_high, 6000);
}

TEST(CrtRandom, RecurrenceOnTheState)
{
    // State 0: next state 2531011 = 0x269EC3, bits 16..30 = 0x26.
    platform::crt_srand(0);
    EXPECT_EQ(platform::crt_rand(), 0x26);
    // Next state 2531011 * 214013 + 2531011 (mod 2^32).
    const unsigned int s = 2531011u * 214013u + 2531011u;
    EXPECT_EQ(platform::crt_rand(), static_cast<int>((s >> 16) & 0x7FFF));
}
