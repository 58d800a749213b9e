#pragma once
#include <cstddef>
#include <cstdint>

#include "engine/graphics/Color.h"
#include "engine/graphics/MemoryImage.h"
#include "engine/graphics/PixelArithmetic.h"

// Per-pixel pieces shared by the software blitters of MemoryImage: reading a source
// (palettised or not) and combining one source pixel with one destination pixel in
// normal or additive mode for a given colour.

namespace Zesty {

// Read access to a source image's pixels: through its palette when it is palettised,
// else its ARGB pixels (made on demand).
class SourcePixels {
public:
    explicit SourcePixels(MemoryImage& image) : mWidth(image.mWidth) {
        if (image.mPalette && image.mIndices) {
            mPalette = image.mPalette.get();
            mIndices = image.mIndices.get();
        } else {
            mPixels = image.GetPixels();
        }
    }

    bool Valid() const { return mPixels != nullptr || mIndices != nullptr; }
    bool Palettised() const { return mIndices != nullptr; }
    const uint32_t* Pixels() const { return mPixels; }

    uint32_t At(int x, int y) const {
        const std::size_t i = static_cast<std::size_t>(y) * static_cast<std::size_t>(mWidth) + x;
        return mIndices != nullptr ? mPalette[mIndices[i]] : mPixels[i];
    }
    uint32_t AtIndex(std::size_t i) const { return mIndices != nullptr ? mPalette[mIndices[i]] : mPixels[i]; }

private:
    int mWidth;
    const uint32_t* mPixels = nullptr;
    const uint32_t* mPalette = nullptr;
    const uint8_t* mIndices = nullptr;
};

inline bool IsWhite(const Color& c) { return c == Color::White; }

// Normal mode for one pixel with the alpha-aware rule: untinted (m = source alpha), a
// grey tint or a full tint. A pixel whose effective alpha is 0 is left unchanged.
class NormalBlender {
public:
    explicit NormalBlender(const Color& color)
        : mKind(IsWhite(color) ? Kind::White
                               : (color.mRed == color.mGreen && color.mGreen == color.mBlue ? Kind::Grey : Kind::Tint)),
          mRed(Clamp(color.mRed)),
          mGreen(Clamp(color.mGreen)),
          mBlue(Clamp(color.mBlue)),
          mAlpha(Clamp(color.mAlpha)) {}

    uint32_t operator()(uint32_t s, uint32_t d) const {
        const uint32_t sa = s >> 24;
        if (mKind == Kind::White) return sa == 0 ? d : Pixel::BlendAlphaAware(s, d, sa);
        const uint32_t m = mAlpha * sa / 255;
        if (m == 0) return d;
        if (mKind == Kind::Grey) return Pixel::BlendTintGrey(s, d, m, mRed);
        return Pixel::BlendTint(s, d, m, mRed, mGreen, mBlue);
    }

    static uint32_t Clamp(int v) { return static_cast<uint32_t>(v < 0 ? 0 : (v > 255 ? 255 : v)); }

private:
    enum class Kind { White, Grey, Tint };
    Kind mKind;
    uint32_t mRed, mGreen, mBlue, mAlpha;
};

// Additive mode for one pixel: each colour channel saturates at 255, the destination
// alpha stays. The added value depends on the colour and on whether the source has
// translucent pixels. Fully transparent source pixels add nothing.
class AdditiveBlender {
public:
    AdditiveBlender(const Color& color, bool sourceTranslucent)
        : mWhite(IsWhite(color)),
          mTranslucent(sourceTranslucent),
          mRed(NormalBlender::Clamp(color.mRed) * NormalBlender::Clamp(color.mAlpha) / 255),
          mGreen(NormalBlender::Clamp(color.mGreen) * NormalBlender::Clamp(color.mAlpha) / 255),
          mBlue(NormalBlender::Clamp(color.mBlue) * NormalBlender::Clamp(color.mAlpha) / 255) {}

    uint32_t operator()(uint32_t s, uint32_t d) const {
        const uint32_t sa = s >> 24;
        if (sa == 0) return d;
        uint32_t r = Pixel::Red(s), g = Pixel::Green(s), b = Pixel::Blue(s);
        if (mWhite) {
            if (mTranslucent) {
                r = r * sa / 256;
                g = g * sa / 256;
                b = b * sa / 256;
            }
        } else if (!mTranslucent) {
            r = r * mRed / 256;
            g = g * mGreen / 256;
            b = b * mBlue / 256;
        } else {
            r = r * mRed * sa / 65536;
            g = g * mGreen * sa / 65536;
            b = (b * mBlue / 256) * sa / 256;
        }
        return (d & 0xFF000000u) | (Pixel::AddSaturate(Pixel::Red(d), r) << 16) |
               (Pixel::AddSaturate(Pixel::Green(d), g) << 8) | Pixel::AddSaturate(Pixel::Blue(d), b);
    }

private:
    bool mWhite;
    bool mTranslucent;
    uint32_t mRed, mGreen, mBlue;
};

} // namespace Zesty
