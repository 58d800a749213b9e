#pragma once
// Helpers shared by the device's suites.
#include "platform/d3d/device.h"
#include "support/SurfacePixels.h"

#include <cstdint>

namespace d3dtest {

// Stored pixels: the device leaves the unused top byte of 32-bit pixels zero.
inline std::uint32_t pixel(const platform::Surface& s, int x, int y) { return testsupport::surface_pixel(s, x, y); }

inline platform::d3d::TLVertex vtx(float x, float y, std::uint32_t color = 0xFFFFFFFF, float tu = 0, float tv = 0)
{
    return platform::d3d::TLVertex{x, y, 0, 1, color, 0, tu, tv};
}

} // namespace d3dtest
