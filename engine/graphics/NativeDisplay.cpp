/*
 * Records a display's bits per pixel and its red, green and blue masks, and derives each mask's
 * lowest-bit shift and bit width.
 */
#include "engine/graphics/NativeDisplay.h"

#include <bit>

namespace Zesty {

NativeDisplay::~NativeDisplay() = default;

namespace {

// Example: 0x0000FF00 gives shift 8 and bits 8; bits spans the lowest to the highest set bit, so
// any gaps between them are counted too.
void MaskInfo(uint32_t mask, int& bits, int& shift) {
    if (mask == 0) {
        bits = 0;
        shift = 0;
        return;
    }
    shift = std::countr_zero(mask);
    const int highest = 31 - std::countl_zero(mask);
    bits = highest - shift + 1;
}

} // namespace

void NativeDisplay::SetPixelFormat(int bitsPerPixel, uint32_t redMask, uint32_t greenMask, uint32_t blueMask) {
    mRGBBits = bitsPerPixel;
    mRedMask = redMask;
    mGreenMask = greenMask;
    mBlueMask = blueMask;
    MaskInfo(redMask, mRedBits, mRedShift);
    MaskInfo(greenMask, mGreenBits, mGreenShift);
    MaskInfo(blueMask, mBlueBits, mBlueShift);
}

} // namespace Zesty
