/*
 * Checks MersenneTwister's seeding by copying its state array and index into a local Reference,
 * which draws with the published twist and tempering and is compared against known outputs. Seed 0
 * and a freshly built generator are shown to hold the same state as seed 4357. SeedGlobalRandom is
 * shown to reseed the object that GlobalRandom returns.
 */
#include "engine/misc/MersenneTwister.h"

#include <gtest/gtest.h>

#include <array>

using Zesty::MersenneTwister;

namespace {

// Draws from a seeded state with the published MT19937 twist and tempering, so that the
// seeding can be checked against the published output values.
class Reference {
public:
    // Copies the generator's 624 words and its index into this object's own array, so drawing here
    // never changes the generator under test.
    explicit Reference(const MersenneTwister& mt) : mt_(mt.State()), index_(mt.Index()) {}

    std::uint32_t Next()
    {
        // An index of 624 means every word is used up, so a freshly seeded state twists before its
        // first draw; this is why the test expects Index() to be 624 right after Seed.
        if (index_ >= 624)
            Twist();
        std::uint32_t y = mt_[static_cast<std::size_t>(index_++)];
        y ^= y >> 11;
        y ^= (y << 7) & 0x9D2C5680u;
        y ^= (y << 15) & 0xEFC60000u;
        y ^= y >> 18;
        return y;
    }

private:
    void Twist()
    {
        for (std::size_t i = 0; i < 624; ++i) {
            // Joins the top bit of word i with the low 31 bits of the next word, wrapping from
            // word 623 back to word 0.
            const std::uint32_t y = (mt_[i] & 0x80000000u) | (mt_[(i + 1) % 624] & 0x7FFFFFFFu);
            mt_[i] = mt_[(i + 397) % 624] ^ (y >> 1) ^ ((y & 1u) ? 0x9908B0DFu : 0u);
        }
        index_ = 0;
    }

    std::array<std::uint32_t, 624> mt_;
    int index_;
};

} // namespace

TEST(MersenneTwister, Seed5489GivesTheReferenceSequence)
{
    MersenneTwister mt;
    mt.Seed(5489);
    EXPECT_EQ(mt.Index(), 624);
    EXPECT_EQ(mt.State()[0], 5489u);
    Reference ref(mt);
    EXPECT_EQ(ref.Next(), 3499211612u);
    EXPECT_EQ(ref.Next(), 581869302u);
    EXPECT_EQ(ref.Next(), 3890346734u);
    // Three draws are already taken and the loop takes draws 4 to 9999, so the check after it is
    // on draw 10000.
    for (int i = 4; i < 10000; ++i)
        ref.Next();
    EXPECT_EQ(ref.Next(), 4123659995u);
}

TEST(MersenneTwister, ZeroSeedIsTheDefaultSeed)
{
    MersenneTwister a;
    MersenneTwister b;
    a.Seed(0);
    b.Seed(4357);
    EXPECT_EQ(a.State(), b.State());
    EXPECT_EQ(a.Index(), b.Index());
    // A fresh generator already holds that state.
    MersenneTwister fresh;
    EXPECT_EQ(fresh.State(), b.State());
    b.Seed(1);
    EXPECT_NE(a.State(), b.State());
}

TEST(MersenneTwister, GlobalInstanceIsReseeded)
{
    Zesty::SeedGlobalRandom(5489);
    MersenneTwister expected;
    expected.Seed(5489);
    EXPECT_EQ(Zesty::GlobalRandom().State(), expected.State());
    Zesty::SeedGlobalRandom(0);
    expected.Seed(4357);
    EXPECT_EQ(Zesty::GlobalRandom().State(), expected.State());
}
