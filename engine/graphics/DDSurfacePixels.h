#pragma once
// Pixel helpers shared by the surface loops of DDImage.
#include <cmath>
#include <cstddef>
#include <cstdint>

#include "engine/graphics/DDImage.h"

namespace Zesty::ddpixels {

// Green moved above the red and blue bits of a 16-bit pixel, so that one 32-bit
// multiplication weighs all three channels.
inline uint32_t Spread565(uint32_t v) { return ((v << 16) | v) & 0x07E0F81Fu; }
inline uint32_t Spread555(uint32_t v) { return ((v << 16) | v) & 0x03E07C1Fu; }
inline uint32_t Fold(uint32_t x) { return (x | (x >> 16)) & 0xFFFFu; }

inline uint16_t* Row16(const DDLockDesc& d, int y) {
    return reinterpret_cast<uint16_t*>(d.mBits + static_cast<std::ptrdiff_t>(y) * d.mPitch);
}
inline uint32_t* Row32(const DDLockDesc& d, int y) {
    return reinterpret_cast<uint32_t*>(d.mBits + static_cast<std::ptrdiff_t>(y) * d.mPitch);
}

inline bool Inside(const DDLockDesc& d, int x, int y) {
    return x >= 0 && y >= 0 && x < d.mWidth && y < d.mHeight;
}

inline bool Finite(double a, double b, double c, double d) {
    return std::isfinite(a) && std::isfinite(b) && std::isfinite(c) && std::isfinite(d);
}

// An ARGB pixel in the display's format: each channel keeps its top bits, alpha is dropped.
inline uint32_t PackNative(uint32_t p, const NativeDisplay& n) {
    auto part = [p](int down, int up, uint32_t mask) -> uint32_t {
        const uint32_t v = down >= 0 ? (down >= 32 ? 0u : p >> down) : p << -down;
        return (up >= 32 ? 0u : v << up) & mask;
    };
    return part(8 - n.mBlueBits, n.mBlueShift, n.mBlueMask) | part(16 - n.mGreenBits, n.mGreenShift, n.mGreenMask) |
           part(24 - n.mRedBits, n.mRedShift, n.mRedMask);
}

// A surface pixel as opaque ARGB: each channel (v >> shift) << (8 - bits), low bits zero.
inline uint32_t UnpackNative(uint32_t v, const NativeDisplay& n) {
    auto part = [v](int shift, int bits) -> uint32_t {
        if (bits <= 0 || bits > 8 || shift < 0 || shift >= 32) return 0;
        return ((v >> shift) << (8 - bits)) & 0xFFu;
    };
    return 0xFF000000u | (part(n.mRedShift, n.mRedBits) << 16) | (part(n.mGreenShift, n.mGreenBits) << 8) |
           part(n.mBlueShift, n.mBlueBits);
}

} // namespace Zesty::ddpixels
