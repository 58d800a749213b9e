#pragma once
#include <cstdint>

namespace Zesty {

// Exact colour table of an image with at most 256 distinct ARGB values: fills one
// palette index per pixel and the palette in the order of first appearance (row-major).
// Returns false when a 257th distinct value turns up; palette entries beyond the values
// found are left as they were.
bool BuildPalette(const uint32_t* pixels, int width, int height, uint8_t* indices,
                  uint32_t* palette);

} // namespace Zesty
