/*
 * Builds the additive saturation table once, at compile time, and hands out a pointer to that one
 * static array, which every caller shares.
 */
#include "engine/graphics/PixelArithmetic.h"

#include <array>

namespace Zesty::Pixel {

namespace {

constexpr std::array<uint8_t, 512> MakeSaturationTable() {
    std::array<uint8_t, 512> t{};
    for (int i = 0; i < 512; ++i) t[i] = static_cast<uint8_t>(i < 256 ? i : 255);
    return t;
}

constexpr std::array<uint8_t, 512> kSaturation = MakeSaturationTable();

} // namespace

const uint8_t* SaturationTable() { return kSaturation.data(); }

} // namespace Zesty::Pixel
