#pragma once
#include <cstdint>

namespace Zesty {

// A colour of four channels, each meant to lie in 0..255 (not clamped: callers keep the range).
// Pixels pack it as 0xAARRGGBB.
class Color {
public:
    int mRed = 0;
    int mGreen = 0;
    int mBlue = 0;
    int mAlpha = 255;

    static const Color Black;
    static const Color White;

    constexpr Color() = default;
    // From a packed 0xAARRGGBB value; an alpha byte of 0 reads as opaque, so a packed
    // value written without alpha is an opaque colour.
    constexpr explicit Color(uint32_t argb)
        : mRed(static_cast<int>((argb >> 16) & 0xFF)),
          mGreen(static_cast<int>((argb >> 8) & 0xFF)),
          mBlue(static_cast<int>(argb & 0xFF)),
          mAlpha((argb >> 24) == 0 ? 255 : static_cast<int>(argb >> 24)) {}
    constexpr Color(int red, int green, int blue) : mRed(red), mGreen(green), mBlue(blue) {}
    constexpr Color(int red, int green, int blue, int alpha)
        : mRed(red), mGreen(green), mBlue(blue), mAlpha(alpha) {}
    // From a (red, green, blue) table entry.
    constexpr explicit Color(const int rgb[3]) : mRed(rgb[0]), mGreen(rgb[1]), mBlue(rgb[2]) {}

    constexpr int GetRed() const { return mRed; }
    constexpr int GetGreen() const { return mGreen; }
    constexpr int GetBlue() const { return mBlue; }
    constexpr int GetAlpha() const { return mAlpha; }

    // 0xAARRGGBB of the channels as they stand (each taken modulo 256).
    constexpr uint32_t ToInt() const {
        return (static_cast<uint32_t>(mAlpha & 0xFF) << 24) | (static_cast<uint32_t>(mRed & 0xFF) << 16) |
               (static_cast<uint32_t>(mGreen & 0xFF) << 8) | static_cast<uint32_t>(mBlue & 0xFF);
    }

    constexpr bool operator==(const Color& other) const {
        return mRed == other.mRed && mGreen == other.mGreen && mBlue == other.mBlue && mAlpha == other.mAlpha;
    }
    constexpr bool operator!=(const Color& other) const { return !(*this == other); }
};

inline constexpr Color Color::Black{0, 0, 0, 255};
inline constexpr Color Color::White{255, 255, 255, 255};

} // namespace Zesty
