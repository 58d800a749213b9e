/*
 * Small shared helpers for the MemoryImage tests. The MakeImage overloads build an image through
 * SetPixels, either filled with one value or copied from a vector, optionally with an ImageHost.
 * At and Pixels read results back through GetPixels, Bytes copies a byte buffer for comparison,
 * and Host565 supplies a display with a 16-bit pixel format.
 */
#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/graphics/MemoryImage.h"

// Small images for the software renderer's tests.
namespace memimage_test {

inline std::unique_ptr<Zesty::MemoryImage> MakeImage(int width, int height, uint32_t fill,
                                                     Zesty::ImageHost* host = nullptr) {
    auto image = std::make_unique<Zesty::MemoryImage>(host);
    // The element count is computed in std::size_t, so width times height is not multiplied as
    // int.
    std::vector<uint32_t> pixels(static_cast<std::size_t>(width) * height, fill);
    image->SetPixels(pixels.data(), width, height, true);
    return image;
}

// The vector must hold at least width*height values in row-major order; nothing here checks its
// size.
inline std::unique_ptr<Zesty::MemoryImage> MakeImage(int width, int height, const std::vector<uint32_t>& pixels,
                                                     Zesty::ImageHost* host = nullptr) {
    auto image = std::make_unique<Zesty::MemoryImage>(host);
    image->SetPixels(pixels.data(), width, height, true);
    return image;
}

// Row-major lookup without bounds checks. Because it goes through GetPixels, calling it on a
// palettised image expands it, as the palette tests show.
inline uint32_t At(Zesty::MemoryImage& image, int x, int y) {
    return image.GetPixels()[static_cast<std::size_t>(y) * image.mWidth + x];
}

inline std::vector<uint32_t> Pixels(Zesty::MemoryImage& image) {
    const uint32_t* p = image.GetPixels();
    return std::vector<uint32_t>(p, p + image.GetPixelCount());
}

inline std::vector<uint8_t> Bytes(const uint8_t* p, std::size_t n) { return std::vector<uint8_t>(p, p + n); }

// A host whose display packs pixels as 16-bit 5-6-5.
class Host565 : public Zesty::ImageHost {
public:
    // 16 bits per pixel with five red, six green and five blue bits, as the masks show.
    Host565() { mDisplay.SetPixelFormat(16, 0xF800, 0x07E0, 0x001F); }
    Zesty::NativeDisplay* GetNativeDisplay() override { return &mDisplay; }

private:
    Zesty::NativeDisplay mDisplay;
};

} // namespace memimage_test
