#pragma once
// Reading one pixel of a display surface without a lock, as stored (16 or 32 bits).
#include "platform/display/surface.h"

#include <cstdint>
#include <cstring>

namespace testsupport {

inline std::uint32_t surface_pixel(const platform::Surface& s, int x, int y)
{
    const std::uint8_t* p = s.bits() + static_cast<std::size_t>(y) * static_cast<std::size_t>(s.pitch())
        + static_cast<std::size_t>(x) * static_cast<std::size_t>(s.format().bytes_per_pixel());
    if (s.format().bits == 16) {
        std::uint16_t v;
        std::memcpy(&v, p, 2);
        return v;
    }
    std::uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}

} // namespace testsupport
