#pragma once
#include <cstdint>

namespace Zesty {

// The screen pixel format: 16 or 32 bits per pixel and, per channel, a mask, its bit
// count and the position of its lowest bit. An ARGB pixel packs into it by keeping each
// channel's top bits. All 0 until the display reads its surface format.
class NativeDisplay {
public:
    int mRGBBits = 0;
    uint32_t mRedMask = 0;
    uint32_t mGreenMask = 0;
    uint32_t mBlueMask = 0;
    int mRedBits = 0;
    int mGreenBits = 0;
    int mBlueBits = 0;
    int mRedShift = 0;
    int mGreenShift = 0;
    int mBlueShift = 0;

    NativeDisplay() = default;
    NativeDisplay(const NativeDisplay&) = default;
    NativeDisplay& operator=(const NativeDisplay&) = default;
    virtual ~NativeDisplay();

    // Takes bits per pixel and the three masks; each shift is the mask's lowest set bit,
    // each bit count its highest set bit minus the shift plus 1 (0 for an empty mask).
    void SetPixelFormat(int bitsPerPixel, uint32_t redMask, uint32_t greenMask, uint32_t blueMask);
};

} // namespace Zesty
