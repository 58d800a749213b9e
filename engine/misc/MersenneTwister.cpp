/*
 * Fills the 624-word MT19937 state from a seed by the standard recurrence, and keeps one
 * process-wide generator that is built, with the default seed, on the first call to GlobalRandom.
 */
#include "engine/misc/MersenneTwister.h"

namespace Zesty {

void MersenneTwister::Seed(std::uint32_t seed)
{
    state[0] = seed != 0 ? seed : DefaultSeed;
    for (int i = 1; i < StateSize; ++i) {
        const std::uint32_t prev = state[i - 1];
        state[i] = static_cast<std::uint32_t>(i) + 1812433253u * (prev ^ (prev >> 30));
    }
    index = StateSize;
}

MersenneTwister& GlobalRandom()
{
    static MersenneTwister instance;
    return instance;
}

void SeedGlobalRandom(std::uint32_t seed)
{
    GlobalRandom().Seed(seed);
}

} // namespace Zesty
