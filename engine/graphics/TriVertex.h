#pragma once
#include <cstdint>

namespace Zesty {

// A vertex of a textured triangle: position, texture coordinates as fractions of the
// texture's width and height, and a 32-bit ARGB colour (0 stands for the operation's colour).
struct TriVertex {
    float x = 0.0f;
    float y = 0.0f;
    float u = 0.0f;
    float v = 0.0f;
    uint32_t color = 0;
};

} // namespace Zesty
