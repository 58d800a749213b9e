/*
 * Rasterises triangle strips in software into a pixel buffer. DrawTriangleStrip picks a span
 * routine from a table indexed by texture, tint, blending, filtering, vertex colours and pixel
 * format, then clips each triangle of the strip to the clip rectangle with ClipTriangle, converts
 * the clipped polygon to 16.16 fixed-point records and hands it to the routine as a fan. Clipping
 * makes new vertices in a per-thread pool that each ClipTriangle call resets, so its output is
 * only valid until the next call on that thread.
 */
#include "engine/graphics/TriangleDriver.h"

#include <array>
#include <cmath>

#include "engine/graphics/MemoryImage.h"

namespace Zesty {

namespace {

constexpr std::array<TriangleSpanRoutine, kSpanRoutineCount> DefaultSpanRoutines() {
    std::array<TriangleSpanRoutine, kSpanRoutineCount> table{};
    // Every slot starts at DrawTriangleSpans; TriangleSpanRoutines hands out the table so slots
    // can be replaced.
    for (TriangleSpanRoutine& r : table) r = &DrawTriangleSpans;
    return table;
}

// Constant-initialised, so it is filled before any code runs.
constinit std::array<TriangleSpanRoutine, kSpanRoutineCount> gSpanRoutines = DefaultSpanRoutines();

// New vertices of one clipped triangle; reset at the start of each triangle.
struct VertexPool {
    TriVertex vertices[64];
    int used = 0;
};

thread_local VertexPool tPool;

inline uint32_t LerpChannel(uint32_t from, uint32_t to, int shift, float t) {
    const int a = static_cast<int>((from >> shift) & 0xFF);
    const int b = static_cast<int>((to >> shift) & 0xFF);
    // The step is truncated toward zero: from 200 to 100, t 0.5 gives 150 and t 0.33 gives 167.
    const int v = a + static_cast<int>(t * static_cast<float>(b - a));
    return static_cast<uint32_t>(v & 0xFF) << shift;
}

// The crossing point, always interpolated from the outside vertex toward the inside
// one, so two triangles sharing an edge produce the same point.
const TriVertex* Crossing(const TriVertex& outside, const TriVertex& inside, bool vertical, float edge) {
    // With the pool full the crossing is dropped and the pass goes on without it.
    if (tPool.used >= 64) return nullptr;
    const float t = vertical ? (edge - outside.x) / (inside.x - outside.x) : (edge - outside.y) / (inside.y - outside.y);
    TriVertex& v = tPool.vertices[tPool.used++];
    v.x = outside.x + t * (inside.x - outside.x);
    v.y = outside.y + t * (inside.y - outside.y);
    v.u = outside.u + t * (inside.u - outside.u);
    v.v = outside.v + t * (inside.v - outside.v);
    v.color = LerpChannel(outside.color, inside.color, 24, t) | LerpChannel(outside.color, inside.color, 16, t) |
              LerpChannel(outside.color, inside.color, 8, t) | LerpChannel(outside.color, inside.color, 0, t);
    return &v;
}

// One Sutherland-Hodgman pass; returns the new count.
template <typename Inside>
int ClipPass(const TriVertex** in, int n, const TriVertex** out, Inside inside, bool vertical, float edge) {
    int m = 0;
    for (int i = 0; i < n; ++i) {
        const TriVertex* s = in[i];
        const TriVertex* e = in[(i + 1) % n];
        const bool sIn = inside(*s);
        const bool eIn = inside(*e);
        if (sIn && eIn) {
            out[m++] = s;
        } else if (!sIn && eIn) {
            if (const TriVertex* c = Crossing(*s, *e, vertical, edge)) out[m++] = c;
        } else if (sIn && !eIn) {
            out[m++] = s;
            if (const TriVertex* c = Crossing(*e, *s, vertical, edge)) out[m++] = c;
        }
        // Each step adds at most two pointers, so stopping at 15 keeps the output within its 16
        // slots.
        if (m >= 15) break;
    }
    return m;
}

inline int32_t Fixed(float v) {
    const double d = static_cast<double>(v) * 65536.0;
    // Values outside the 32-bit range, and NaN, which fails both tests, become 0; 1.5 becomes
    // 98304.
    if (!(d > -2147483648.0 && d < 2147483647.0)) return 0;
    return static_cast<int32_t>(d);
}

} // namespace

TriangleSpanRoutine* TriangleSpanRoutines() { return gSpanRoutines.data(); }

int ClipTriangle(const TriVertex* const triangle[3], const TriVertex** out, float left, float right, float top,
                 float bottom) {
    // Resetting the pool reuses its vertices, so pointers returned by the previous call go stale.
    tPool.used = 0;
    const TriVertex* a[16];
    const TriVertex* b[16];
    int n = 3;
    for (int i = 0; i < 3; ++i) a[i] = triangle[i];
    n = ClipPass(a, n, b, [&](const TriVertex& v) { return v.x >= left; }, true, left);
    // Fewer than three vertices means the triangle lies beyond that edge; out gets a null first
    // entry and 0 is returned.
    if (n < 3) return out[0] = nullptr, 0;
    n = ClipPass(b, n, a, [&](const TriVertex& v) { return v.x <= right; }, true, right);
    if (n < 3) return out[0] = nullptr, 0;
    n = ClipPass(a, n, b, [&](const TriVertex& v) { return v.y >= top; }, false, top);
    if (n < 3) return out[0] = nullptr, 0;
    n = ClipPass(b, n, a, [&](const TriVertex& v) { return v.y <= bottom; }, false, bottom);
    if (n < 3) return out[0] = nullptr, 0;
    // At most 8 vertices go out, leaving room for the null terminator in a 9-entry array.
    if (n > 8) n = 8;
    for (int i = 0; i < n; ++i) out[i] = a[i];
    out[n] = nullptr;
    return n;
}

void DrawTriangleStrip(const TriVertex* vertices, int count, MemoryImage* texture, const Color& color, DrawMode mode,
                       const Rect& clip, void* pixels, int pitch, int formatCode, bool linear, bool vertexColors) {
    if (vertices == nullptr || count < 3 || pixels == nullptr) return;
    if (clip.mWidth <= 0 || clip.mHeight <= 0) return;

    int index = 0;
    if (texture != nullptr) texture->UpdateAlphaFlags();
    if (linear) index |= kSpanLinear;
    // Flags are ORed in and the format then adds an offset; an unrecognised format code adds
    // nothing.
    if (color != Color::White) index |= kSpanTinted;
    if (vertexColors) index |= kSpanVertexColors;
    // Linear filtering counts as blended even for an opaque texture.
    if (texture != nullptr && (texture->mHasTranslucent || texture->mHasTransparent || linear)) index |= kSpanBlended;
    if (texture != nullptr) index |= kSpanTextured;
    if (formatCode == 0x888 || formatCode == 0x0888)
        index += kSpanFormat888;
    else if (formatCode == 0x565)
        index += kSpanFormat565;
    else if (formatCode == 0x555)
        index += kSpanFormat555;
    const TriangleSpanRoutine routine = gSpanRoutines[static_cast<std::size_t>(index)];

    TriangleTexture tex;
    if (texture != nullptr) {
        tex.pixels = texture->GetPixels();
        tex.width = texture->mWidth;
        tex.height = texture->mHeight;
        if (tex.pixels == nullptr || tex.width <= 0 || tex.height <= 0) return;
        tex.size = tex.width * tex.height;
        // The shift is 16 minus the floor of the width's log2: 8 for a 256-wide texture, and also
        // 8 for a 300-wide one.
        tex.shift = 16 - static_cast<int>(std::floor(std::log2(tex.width)));
        tex.maxU = (tex.width - 1) << 16;
        tex.maxV = (tex.height - 1) << 16;
    }
    TriangleColor col;
    col.alpha = color.mAlpha;
    col.red = color.mRed;
    col.green = color.mGreen;
    col.blue = color.mBlue;
    col.mode = mode;
    col.linear = linear;
    col.vertexColors = vertexColors;
    col.formatCode = formatCode;
    // Clip right and bottom are inclusive: x 10 with width 100 gives 109.
    col.clipRight = clip.mX + clip.mWidth - 1;
    col.clipBottom = clip.mY + clip.mHeight - 1;

    const float left = static_cast<float>(clip.mX);
    const float right = static_cast<float>(clip.mX + clip.mWidth - 1);
    const float top = static_cast<float>(clip.mY);
    const float bottom = static_cast<float>(clip.mY + clip.mHeight - 1);

    for (int k = 3; k <= count; ++k) {
        const TriVertex* tri[3] = {&vertices[k - 3], &vertices[k - 2], &vertices[k - 1]};
        // Every second triangle of a strip has its last two vertices swapped so all triangles keep
        // one winding.
        if ((k - 3) % 2 == 1) {
            const TriVertex* t = tri[1];
            tri[1] = tri[2];
            tri[2] = t;
        }
        bool finite = true;
        for (const TriVertex* v : tri)
            finite = finite && std::isfinite(v->x) && std::isfinite(v->y) && std::isfinite(v->u) && std::isfinite(v->v);
        if (!finite) continue;
        const TriVertex* poly[9];
        const int n = ClipTriangle(tri, poly, left, right, top, bottom);
        if (n < 3 || routine == nullptr) continue;
        TriangleRecord rec[8];
        for (int i = 0; i < n; ++i) {
            const TriVertex& v = *poly[i];
            rec[i].v[0] = Fixed(v.x);
            rec[i].v[1] = Fixed(v.y);
            if (vertexColors) {
                // Vertex colours go in as 16.16 channels in alpha, red, green, blue order.
                rec[i].v[2] = static_cast<int32_t>((v.color >> 24) & 0xFF) << 16;
                rec[i].v[3] = static_cast<int32_t>((v.color >> 16) & 0xFF) << 16;
                rec[i].v[4] = static_cast<int32_t>((v.color >> 8) & 0xFF) << 16;
                rec[i].v[5] = static_cast<int32_t>(v.color & 0xFF) << 16;
            }
            if (texture != nullptr) {
                // Texture coordinates become texels: u 0.5 on a 256-wide texture is 128, stored as
                // 8388608.
                rec[i].v[6] = Fixed(v.u * static_cast<float>(tex.width));
                rec[i].v[7] = Fixed(v.v * static_cast<float>(tex.height));
            }
        }
        // The clipped polygon is drawn as a fan from its first vertex, n - 2 triangles.
        for (int i = 2; i < n; ++i)
            routine(rec[0], rec[i - 1], rec[i], pixels, pitch, texture != nullptr ? &tex : nullptr, col);
    }
}

} // namespace Zesty
