#pragma once
#include <cstdint>

#include "engine/graphics/Color.h"
#include "engine/graphics/DrawMode.h"
#include "engine/graphics/Rect.h"
#include "engine/graphics/TriVertex.h"

// The software triangle driver behind matrix and triangle blits: clips each triangle of
// a strip, prepares its vertices in fixed point and hands the pieces to a span routine
// chosen by the kind of drawing. Every slot of the table starts with the engine's own
// routine (DrawTriangleSpans); a slot can be replaced for a faster special case.

namespace Zesty {

class MemoryImage;

// Texture description handed to a span routine.
struct TriangleTexture {
    const uint32_t* pixels = nullptr;
    int width = 0;
    int height = 0;
    int size = 0;        // width x height
    int shift = 0;       // 16 - floor(log2(width))
    int32_t maxU = 0;    // (width - 1) << 16
    int32_t maxV = 0;    // (height - 1) << 16
};

// The operation's colour and the kind of drawing handed to a span routine.
struct TriangleColor {
    int alpha = 255;
    int red = 255;
    int green = 255;
    int blue = 255;
    DrawMode mode = 0;
    bool linear = false;       // bilinear texture sampling
    bool vertexColors = false; // the records carry vertex colours
    int formatCode = 0x8888;   // destination pixels: 0x8888, 0x0888, 0x565 or 0x555
    int clipRight = 0x7FFF;    // last column and row of the clip rectangle: the driver
    int clipBottom = 0x7FFF;   // cuts triangles there, through those pixels' centres
};

// A prepared vertex: x and y in 16.16, alpha, red, green and blue of the vertex colour
// in 8.16 (with vertex colours only), u and v in texels x 65536 (with a texture only).
struct TriangleRecord {
    int32_t v[8] = {0, 0, 0, 0, 0, 0, 0, 0};
};

using TriangleSpanRoutine = void (*)(const TriangleRecord& a, const TriangleRecord& b, const TriangleRecord& c,
                                     void* pixels, int pitch, const TriangleTexture* texture,
                                     const TriangleColor& color);

// Index bits of the span routine table.
constexpr int kSpanLinear = 1;
constexpr int kSpanTinted = 2;
constexpr int kSpanVertexColors = 4;
constexpr int kSpanBlended = 8;
constexpr int kSpanTextured = 16;
constexpr int kSpanFormat888 = 32;
constexpr int kSpanFormat565 = 64;
constexpr int kSpanFormat555 = 96;
constexpr int kSpanRoutineCount = 128;

// The table of span routines.
TriangleSpanRoutine* TriangleSpanRoutines();

// The engine's span routine for every kind: fills the pixels whose centres (integer
// coordinates) lie inside the triangle (top-left rule), sampling the texture by
// nearest texel or bilinearly, modulated by the vertex colours and the colour, and
// blended in normal or additive mode into 32-bit or 16-bit destination pixels.
void DrawTriangleSpans(const TriangleRecord& a, const TriangleRecord& b, const TriangleRecord& c, void* pixels,
                       int pitch, const TriangleTexture* texture, const TriangleColor& color);

// Clips a triangle against x >= left, x <= right, y >= top, y <= bottom. Writes a
// null-terminated list of at most 9 vertex pointers to `out` (from a per-thread pool
// that the next call reuses) and returns the vertex count, or 0 when fewer than 3 remain.
int ClipTriangle(const TriVertex* const triangle[3], const TriVertex** out, float left, float right, float top,
                 float bottom);

// Draws count vertices as a triangle strip (triangle k uses vertices k - 3, k - 2, k - 1,
// the last two swapped on every second triangle), each triangle clipped to the clip
// rectangle and drawn as a fan by the selected span routine.
void DrawTriangleStrip(const TriVertex* vertices, int count, MemoryImage* texture, const Color& color,
                       DrawMode mode, const Rect& clip, void* pixels, int pitch, int formatCode, bool linear,
                       bool vertexColors);

} // namespace Zesty
