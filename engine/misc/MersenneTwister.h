#pragma once
#include <array>
#include <cstdint>

namespace Zesty {

// The state of an MT19937 generator. The engine only seeds it (the seed is what a demo
// records); nothing is drawn from it here.
class MersenneTwister {
public:
    static constexpr int StateSize = 624;
    static constexpr std::uint32_t DefaultSeed = 4357;

    MersenneTwister() { Seed(DefaultSeed); }

    // The published MT19937 initialisation, with 4357 in place of a zero seed.
    void Seed(std::uint32_t seed);

    const std::array<std::uint32_t, StateSize>& State() const { return state; }
    std::int32_t Index() const { return index; }

private:
    std::array<std::uint32_t, StateSize> state{};
    std::int32_t index = StateSize;
};

// The process-wide generator, seeded with 4357 before first use.
MersenneTwister& GlobalRandom();
void SeedGlobalRandom(std::uint32_t seed);

} // namespace Zesty
