// The engine's span routine for the software triangle driver.
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "engine/graphics/PixelArithmetic.h"
#include "engine/graphics/TriangleDriver.h"

namespace Zesty {

namespace {

// One pixel's channels, each 0..255, held as 32-bit values so that the weighted sums in
// SampleLinear stay exact.
struct Rgba {
    uint32_t r, g, b, a;
};

inline Rgba Unpack(uint32_t p) { return {Pixel::Red(p), Pixel::Green(p), Pixel::Blue(p), Pixel::Alpha(p)}; }

inline uint32_t Modulate(uint32_t c, int k) {
    // Scales by (k + 1) / 256 after clamping k to 0..255, so 255 leaves c unchanged and 0 gives 0.
    // For example, c = 200 and k = 128 give 200 x 129 >> 8 = 100.
    const uint32_t kk = static_cast<uint32_t>(std::clamp(k, 0, 255));
    return (c * (kk + 1)) >> 8;
}

Rgba SampleNearest(const TriangleTexture& t, double u, double v) {
    // A coordinate at or past an edge repeats the edge texel rather than wrapping.
    const int x = std::clamp(static_cast<int>(std::floor(u)), 0, t.width - 1);
    const int y = std::clamp(static_cast<int>(std::floor(v)), 0, t.height - 1);
    return Unpack(t.pixels[static_cast<std::size_t>(y) * t.width + x]);
}

// Bilinear between the four texel centres around (u, v), weights out of 256.
Rgba SampleLinear(const TriangleTexture& t, double u, double v) {
    // Texel centres lie at half-integer coordinates, so x0 is the column whose centre is at or
    // left of u. For example, u = 1.0 gives fu = 0.5, x0 = 0 and wx = 128, an even mix of texels 0
    // and 1.
    const double fu = u - 0.5, fv = v - 0.5;
    const int x0 = static_cast<int>(std::floor(fu)), y0 = static_cast<int>(std::floor(fv));
    const uint32_t wx = static_cast<uint32_t>((fu - x0) * 256), wy = static_cast<uint32_t>((fv - y0) * 256);
    auto at = [&](int x, int y) {
        x = std::clamp(x, 0, t.width - 1);
        y = std::clamp(y, 0, t.height - 1);
        return Unpack(t.pixels[static_cast<std::size_t>(y) * t.width + x]);
    };
    const Rgba p[4] = {at(x0, y0), at(x0 + 1, y0), at(x0, y0 + 1), at(x0 + 1, y0 + 1)};
    // The weights always sum to 65536, so the >> 16 below brings each channel back to 0..255.
    const uint32_t w[4] = {(256 - wx) * (256 - wy), wx * (256 - wy), (256 - wx) * wy, wx * wy};
    Rgba out{0, 0, 0, 0};
    for (int i = 0; i < 4; ++i) {
        out.r += p[i].r * w[i];
        out.g += p[i].g * w[i];
        out.b += p[i].b * w[i];
        out.a += p[i].a * w[i];
    }
    return {out.r >> 16, out.g >> 16, out.b >> 16, out.a >> 16};
}

uint32_t Read16(uint16_t v, bool is565) {
    // Each field moves to the top of its byte with zeros below, so 31 becomes 248. Alpha is
    // opaque.
    const uint32_t r = is565 ? (v >> 11) & 31 : (v >> 10) & 31;
    const uint32_t g = is565 ? (v >> 5) & 63 : (v >> 5) & 31;
    const uint32_t b = v & 31;
    return 0xFF000000u | (r << 3) << 16 | (is565 ? g << 2 : g << 3) << 8 | b << 3;
}

uint16_t Write16(uint32_t p, bool is565) {
    // Keeps the top 5 bits of each channel, or 6 for green in 565, and drops alpha, so a Read16
    // followed by Write16 returns the same value.
    const uint32_t r = Pixel::Red(p) >> 3, b = Pixel::Blue(p) >> 3;
    if (is565) return static_cast<uint16_t>(r << 11 | (Pixel::Green(p) >> 2) << 5 | b);
    return static_cast<uint16_t>(r << 10 | (Pixel::Green(p) >> 3) << 5 | b);
}

// Combines one computed pixel (not premultiplied) with a destination pixel.
uint32_t Combine(const Rgba& c, uint32_t d, const TriangleColor& params, bool opaqueDest) {
    if (c.a == 0) return d;
    const uint32_t s = Pixel::Pack(c.a, c.r, c.g, c.b);
    // Additive mode adds each channel scaled by (alpha + 1) / 256, saturating per channel, and
    // keeps the destination's alpha byte.
    if (params.mode == DRAWMODE_ADDITIVE) {
        const uint32_t q = c.a + 1;
        return (d & 0xFF000000u) | (Pixel::AddSaturate(Pixel::Red(d), (c.r * q) >> 8) << 16) |
               (Pixel::AddSaturate(Pixel::Green(d), (c.g * q) >> 8) << 8) |
               Pixel::AddSaturate(Pixel::Blue(d), (c.b * q) >> 8);
    }
    if (opaqueDest) return Pixel::BlendOverOpaque(s, d);
    return Pixel::BlendAlphaAware(s, d, c.a);
}

struct Point8 {
    int64_t x, y; // 24.8
};

inline int64_t Edge(const Point8& a, const Point8& b, int64_t px, int64_t py) {
    // Twice the signed area of (a, b, p). With 24.8 inputs the differences stay below 2^24, so the
    // product, which carries 16 fractional bits, fits in int64.
    return (b.x - a.x) * (py - a.y) - (b.y - a.y) * (px - a.x);
}

// Ties on an edge belong to the triangle only for top and left edges, so triangles
// sharing an edge never draw a pixel twice.
inline bool TopLeft(const Point8& a, const Point8& b) { return (b.y == a.y && b.x > a.x) || b.y < a.y; }

} // namespace

// Tests every pixel centre in the bounding box against the three edge functions, and takes
// barycentric weights from the same values.
void DrawTriangleSpans(const TriangleRecord& ra, const TriangleRecord& rb, const TriangleRecord& rc, void* pixels,
                       int pitch, const TriangleTexture* texture, const TriangleColor& params) {
    if (pixels == nullptr || pitch <= 0) return;
    if (params.mode != DRAWMODE_NORMAL && params.mode != DRAWMODE_ADDITIVE) return;
    const TriangleRecord* rec[3] = {&ra, &rb, &rc};
    Point8 p[3];
    // Converting 16.16 to 24.8 keeps ties on an edge exact integers, which the ownership test
    // below relies on.
    for (int i = 0; i < 3; ++i) p[i] = {rec[i]->v[0] >> 8, rec[i]->v[1] >> 8};
    int64_t area = Edge(p[0], p[1], p[2].x, p[2].y);
    // Collinear vertices draw nothing. A negative area is turned into the same triangle wound the
    // other way, and the records are swapped too so the attributes follow their positions.
    if (area == 0) return;
    if (area < 0) {
        std::swap(p[1], p[2]);
        std::swap(rec[1], rec[2]);
        area = -area;
    }
    // An edge along the clip rectangle's last column or row passes through those pixels'
    // centres; nothing lies beyond it, so its ties are drawn as well.
    const int64_t right = static_cast<int64_t>(params.clipRight) << 8;
    const int64_t bottom = static_cast<int64_t>(params.clipBottom) << 8;
    auto owns = [&](const Point8& a, const Point8& b) {
        return TopLeft(a, b) || (a.x == right && b.x == right) || (a.y == bottom && b.y == bottom);
    };
    // tl[i] belongs to the edge opposite vertex i, matching w0, w1 and w2 below.
    const bool tl[3] = {owns(p[1], p[2]), owns(p[2], p[0]), owns(p[0], p[1])};

    // Pixel centres at integer coordinates inside the bounding box. The driver clipped
    // the triangle to the clip rectangle, which lies inside the destination.
    const int64_t minX = std::min({p[0].x, p[1].x, p[2].x}), maxX = std::max({p[0].x, p[1].x, p[2].x});
    const int64_t minY = std::min({p[0].y, p[1].y, p[2].y}), maxY = std::max({p[0].y, p[1].y, p[2].y});
    // Rounds the box inwards to whole pixel centres. For example, minX = 2.25 (576) gives x0 = 831
    // >> 8 = 3, and maxX = 5.0 (1280) gives x1 = 5.
    const int x0 = static_cast<int>((minX + 255) >> 8), x1 = static_cast<int>(maxX >> 8);
    const int y0 = static_cast<int>((minY + 255) >> 8), y1 = static_cast<int>(maxY >> 8);
    // A box starting left of column 0 or above row 0 draws nothing at all.
    if (x0 < 0 || y0 < 0) return;

    const bool is16 = params.formatCode == 0x565 || params.formatCode == 0x555;
    const bool is565 = params.formatCode == 0x565;
    // Only 0x8888 destinations carry an alpha that the normal blend must respect, since 16-bit
    // pixels are widened with opaque alpha.
    const bool opaqueDest = params.formatCode != 0x8888;
    // A full white, fully opaque colour would change no channel, so the tint step is skipped.
    const bool tinted = params.red != 255 || params.green != 255 || params.blue != 255 || params.alpha != 255;
    const double inv = 1.0 / static_cast<double>(area);

    for (int y = y0; y <= y1; ++y) {
        const int64_t py = static_cast<int64_t>(y) << 8;
        auto* row = static_cast<uint8_t*>(pixels) + static_cast<std::size_t>(y) * static_cast<std::size_t>(pitch);
        for (int x = x0; x <= x1; ++x) {
            const int64_t px = static_cast<int64_t>(x) << 8;
            const int64_t w0 = Edge(p[1], p[2], px, py);
            const int64_t w1 = Edge(p[2], p[0], px, py);
            const int64_t w2 = Edge(p[0], p[1], px, py);
            // A negative value puts the centre outside. A zero value puts it on that edge, and it
            // is kept only when the edge is owned.
            if (w0 < 0 || w1 < 0 || w2 < 0) continue;
            if ((w0 == 0 && !tl[0]) || (w1 == 0 && !tl[1]) || (w2 == 0 && !tl[2])) continue;
            // w0 + w1 + w2 equals area, so these weights sum to 1, each weighting the vertex
            // opposite its edge.
            const double l0 = static_cast<double>(w0) * inv, l1 = static_cast<double>(w1) * inv,
                         l2 = static_cast<double>(w2) * inv;
            auto lerp = [&](int k) {
                // Drops the 16 fractional bits, so colour fields come out as 0..255 and u and v in
                // texels.
                return (l0 * rec[0]->v[k] + l1 * rec[1]->v[k] + l2 * rec[2]->v[k]) / 65536.0;
            };

            // Without a texture the pixel starts as opaque white, so the vertex colours and the
            // colour alone decide it.
            Rgba c{255, 255, 255, 255};
            if (texture != nullptr && texture->pixels != nullptr)
                c = params.linear ? SampleLinear(*texture, lerp(6), lerp(7)) : SampleNearest(*texture, lerp(6), lerp(7));
            if (params.vertexColors) {
                c.a = Modulate(c.a, static_cast<int>(lerp(2)));
                c.r = Modulate(c.r, static_cast<int>(lerp(3)));
                c.g = Modulate(c.g, static_cast<int>(lerp(4)));
                c.b = Modulate(c.b, static_cast<int>(lerp(5)));
            }
            if (tinted) {
                c.a = Modulate(c.a, params.alpha);
                c.r = Modulate(c.r, params.red);
                c.g = Modulate(c.g, params.green);
                c.b = Modulate(c.b, params.blue);
            }
            // 16-bit pixels are widened, blended as opaque, and narrowed again, so Combine only
            // ever sees 8888 values.
            if (is16) {
                auto* d = reinterpret_cast<uint16_t*>(row) + x;
                *d = Write16(Combine(c, Read16(*d, is565), params, true), is565);
            } else {
                auto* d = reinterpret_cast<uint32_t*>(row) + x;
                *d = Combine(c, *d, params, opaqueDest);
            }
        }
    }
}

} // namespace Zesty
