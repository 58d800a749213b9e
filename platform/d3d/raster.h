#pragma once
// The device's rasteriser, behind Device::draw_primitive and Device::clear.
//
// Vertex positions snap to 1/256 pixel, so coverage is exact integer arithmetic: spans are
// found per row by integer division of the edge functions. Texture coordinates are held
// in texels with 16 fractional bits and colours in whole steps; across a triangle they
// are interpolated exactly (a quotient and a remainder stepped per pixel), so a quad
// drawn 1:1 lands every texel centre on its pixel centre and the results never depend on
// the order or the length of the spans.
#include "platform/d3d/device.h"

#include <cstdint>

namespace platform::d3d::raster {

struct TextureView {
    const std::uint8_t* pixels = nullptr;
    int pitch = 0, width = 0, height = 0;
    TextureFormat format = TextureFormat::A8R8G8B8;
    const std::uint32_t* palette = nullptr; // Palette8: the 256 entries as they are read
};

// What a draw call needs, gathered once per call.
struct Context {
    std::uint8_t* pixels = nullptr;
    int pitch = 0;
    bool is565 = false;
    int left = 0, top = 0, right = 0, bottom = 0; // the viewport, right and bottom exclusive
    bool textured = false;
    TextureView texture;
    RenderStates states;
    DrawFaults faults;
    TextureFilter filter = TextureFilter::Point; // chosen per triangle
};

void draw_triangle(Context& c, const TLVertex& a, const TLVertex& b, const TLVertex& d);
void draw_line(Context& c, const TLVertex& a, const TLVertex& b);
// Fills a rectangle of a locked 16- or 32-bit surface with an ARGB colour (alpha dropped).
void fill(std::uint8_t* pixels, int pitch, bool is565, int left, int top, int right, int bottom, std::uint32_t argb);

} // namespace platform::d3d::raster
