// Palettising: an image of at most 256 distinct ARGB values kept as a palette and one
// index byte per pixel.
#include "engine/graphics/MemoryImage.h"
#include "engine/graphics/PaletteBuilder.h"

#include <algorithm>

namespace Zesty {

bool MemoryImage::Palettize() {
    UpdateAlphaFlags();
    if (mPalette) return true;
    const uint32_t* pixels = GetPixels();
    if (pixels == nullptr) return false;
    const std::size_t n = GetPixelCount();
    auto indices = std::make_unique<uint8_t[]>(n);
    auto palette = std::make_unique<uint32_t[]>(256);
    // Unused entries repeat the first value, so a scan of all 256 entries for alpha
    // finds only what the image holds.
    std::fill_n(palette.get(), 256, pixels[0]);
    if (!BuildPalette(pixels, mWidth, mHeight, indices.get(), palette.get())) {
        mPalettised = false;
        return false;
    }
    mIndices = std::move(indices);
    mPalette = std::move(palette);
    mPixels.reset();
    mNativeData.reset();
    mPalettised = true;
    return true;
}

} // namespace Zesty
