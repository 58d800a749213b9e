#pragma once
// A plain canvas for the first-look pictures the data tests draw.
#include "engine/graphics/MemoryImage.h"

#include <cstdint>

namespace testsupport {

// Makes the image width x height, every pixel the ARGB colour.
inline void fill_canvas(Zesty::MemoryImage& image, int width, int height, std::uint32_t argb)
{
    image.Create(width, height);
    std::uint32_t* pixels = image.GetPixels();
    for (int i = 0; i < width * height; ++i)
        pixels[i] = argb;
    image.OnPixelsChanged();
}

} // namespace testsupport
