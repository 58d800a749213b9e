// Float-position, rotated, matrix and triangle blits of the software renderer.
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "engine/graphics/MemoryImage.h"
#include "engine/graphics/PixelBlenders.h"
#include "engine/graphics/TriangleDriver.h"

namespace Zesty {

namespace {

// Same limit as in the line code: non-finite or huge positions are rejected before any cast to
// int.
inline bool Usable(double v) { return std::isfinite(v) && std::fabs(v) < 1.0e9; }

// Narrows the drawn columns first..last of a row so that every sample's 2 x 2
// neighbourhood stays inside a source of n pixels along one axis: p is the 16.16
// position at the row's first pixel and s its step per column. False when the row is
// empty along this axis.
bool LimitRange(int64_t p, int64_t s, int64_t n, bool isU, int64_t& first, int64_t& last) {
    // Positive step: a row that starts at or past the source's last column can only move further
    // out, so it is empty.
    if (s >= 1) {
        if ((p >> 16) >= n - 1) return false;
        // Both bounds divide the remaining 16.16 distance by the step; integer division truncates
        // toward zero.
        first = std::max(first, (65536 - p) / s);
        last = std::min(last, (n * 65536 - p - 98303) / s);
    } else if (s <= -1) {
        // Negative step: a start already below zero only moves further out, so it is empty.
        if (p < 0) return false;
        first = std::max(first, (n * 65536 - p - 163839) / s);
        // U and V use different last bounds for a negative step.
        if (isU)
            last = std::min(last, (32767 - p) / s);
        else
            last = std::min(last, -(p / s));
    } else if (!(p >= 0 && p < (n - 1) * 65536)) {
        return false;
    }
    return first <= last;
}

} // namespace

// Whole-pixel positions take the integer Blit; any fraction goes to BlitRotated at angle 0, which
// samples bilinearly.
void MemoryImage::BlitF(Image* source, float x, float y, const Rect& srcRect, const Rect& clip, const Color& color,
                        DrawMode mode) {
    if (DrawnSource(source) == nullptr || !Usable(x) || !Usable(y)) return;
    if (std::floor(x) == x && std::floor(y) == y) {
        // At a whole-pixel position the picture is the plain clipped blit: every pixel,
        // edges included, with its colour unchanged.
        const int X = static_cast<int>(x);
        const int Y = static_cast<int>(y);
        // The destination is clipped and the source origin shifted by the same amount: X = -3 with
        // a clip starting at 0 moves the source start right by 3.
        const Rect c = Rect(X, Y, srcRect.mWidth, srcRect.mHeight).Intersection(clip);
        if (c.mWidth <= 0 || c.mHeight <= 0) return;
        Blit(source, c.mX, c.mY, Rect(srcRect.mX + c.mX - X, srcRect.mY + c.mY - Y, c.mWidth, c.mHeight), color,
             mode);
        return;
    }
    BlitRotated(source, x, y, srcRect, clip, color, mode, 0.0, 0.0f, 0.0f);
}

// Rotates the four corners of the source rectangle about (centerX, centerY), offsets them by (x,
// y), and clips their bounding box; false means nothing is visible.
bool MemoryImage::ClipRotated(float x, float y, const Rect& srcRect, const Rect& clip, double angle, FRect& outDest,
                              float centerX, float centerY) {
    if (!Usable(x) || !Usable(y) || !Usable(angle) || !Usable(centerX) || !Usable(centerY)) return false;
    const double c = std::cos(angle);
    const double s = std::sin(angle);
    const double corners[4][2] = {
        {0.0, 0.0}, {double(srcRect.mWidth), 0.0}, {double(srcRect.mWidth), double(srcRect.mHeight)},
        {0.0, double(srcRect.mHeight)}};
    // Starting extremes of plus and minus 1e7 are replaced by the first corner.
    double minX = 10000000.0, minY = 10000000.0, maxX = -10000000.0, maxY = -10000000.0;
    for (const auto& p : corners) {
        const double X = x + centerX + (p[0] - centerX) * c + (p[1] - centerY) * s;
        const double Y = y + centerY - (p[0] - centerX) * s + (p[1] - centerY) * c;
        minX = std::min(minX, X);
        maxX = std::max(maxX, X);
        minY = std::min(minY, Y);
        maxY = std::max(maxY, Y);
    }
    const FRect box(minX, minY, maxX - minX, maxY - minY);
    outDest = box.Intersection(FRect(clip.mX, clip.mY, clip.mWidth, clip.mHeight));
    return outDest.mWidth > 0 && outDest.mHeight > 0;
}

void MemoryImage::BlitRotated(Image* source, float x, float y, const Rect& srcRect, const Rect& clip,
                              const Color& color, DrawMode mode, double angle, float centerX, float centerY) {
    MemoryImage* src = DrawnSource(source);
    // Only normal and additive modes draw; any other mode returns silently.
    if (src == nullptr || (mode != DRAWMODE_NORMAL && mode != DRAWMODE_ADDITIVE)) return;
    // The sampled area must lie inside the source, and the box inside this image.
    const Rect sr = srcRect.Intersection(Rect(0, 0, src->mWidth, src->mHeight));
    // A source rectangle that reaches outside the source is rejected outright, not trimmed.
    if (sr != srcRect || sr.mWidth <= 0 || sr.mHeight <= 0) return;
    FRect box;
    if (!ClipRotated(x, y, srcRect, clip.Intersection(Rect(0, 0, mWidth, mHeight)), angle, box, centerX, centerY))
        return;
    SourcePixels pixels(*src);
    uint32_t* dest = GetPixels();
    if (!pixels.Valid() || dest == nullptr) return;

    const double c = std::cos(angle);
    const double s = std::sin(angle);
    // One destination column to the right moves the source position by (cos, sin) in 16.16.
    const int64_t stepU = static_cast<int64_t>(65536.0 * c);
    const int64_t stepV = static_cast<int64_t>(65536.0 * s);
    const int X0 = static_cast<int>(box.mX);
    const int Y0 = static_cast<int>(box.mY);
    const int64_t lastColumn = static_cast<int64_t>(box.mWidth - 1);

    const bool white = IsWhite(color);
    const uint32_t ca = NormalBlender::Clamp(color.mAlpha);
    const uint32_t kr = NormalBlender::Clamp(color.mRed), kg = NormalBlender::Clamp(color.mGreen),
                   kb = NormalBlender::Clamp(color.mBlue);

    for (int i = 0; i < box.mHeight; ++i) {
        const int Y = Y0 + i;
        if (Y < 0 || Y >= mHeight) continue;
        const double dx = X0 - x - centerX;
        const double dy = Y - y - centerY;
        // Source position of the row's first column, found by rotating the destination offset back
        // about the centre.
        const int64_t U = static_cast<int64_t>((centerX + dx * c - dy * s) * 65536.0);
        const int64_t V = static_cast<int64_t>((centerY + dx * s + dy * c) * 65536.0);
        int64_t first = 0;
        int64_t last = lastColumn;
        // Both axes narrow the same first and last, so a column is drawn only when U and V are
        // both in range.
        if (!LimitRange(U, stepU, sr.mWidth, true, first, last)) continue;
        if (!LimitRange(V, stepV, sr.mHeight, false, first, last)) continue;

        uint32_t* drow = dest + static_cast<std::size_t>(Y) * mWidth;
        for (int64_t j = first; j <= last; ++j) {
            const int X = X0 + static_cast<int>(j);
            if (X < 0 || X >= mWidth) continue;
            const int64_t u = U + j * stepU;
            const int64_t v = V + j * stepV;
            const int su = static_cast<int>(u >> 16);
            const int sv = static_cast<int>(v >> 16);
            // Each column is still checked, so a 2 x 2 read never leaves the source rectangle.
            if (su < 0 || sv < 0 || su + 1 >= sr.mWidth || sv + 1 >= sr.mHeight) continue;
            // Forcing the low bit keeps each fraction between 1 and 65535, so no bilinear weight
            // is exactly 0 or 65536.
            const uint64_t fu = (static_cast<uint64_t>(u) & 0xFFFE) | 1;
            const uint64_t fv = (static_cast<uint64_t>(v) & 0xFFFE) | 1;
            const uint64_t area[4] = {((65536 - fu) * (65536 - fv)) >> 16, (fu * (65536 - fv)) >> 16,
                                      ((65536 - fu) * fv) >> 16, (fu * fv) >> 16};
            const uint32_t sample[4] = {pixels.At(sr.mX + su, sr.mY + sv), pixels.At(sr.mX + su + 1, sr.mY + sv),
                                        pixels.At(sr.mX + su, sr.mY + sv + 1),
                                        pixels.At(sr.mX + su + 1, sr.mY + sv + 1)};
            uint32_t W = 0;
            uint32_t S[3] = {0, 0, 0}; // red, green, blue
            for (int k = 0; k < 4; ++k) {
                // W sums the alpha-weighted areas. When no tint applies, four opaque samples sum
                // to at least 65533 after the area truncations, so W stays at 251 or more.
                uint32_t e = static_cast<uint32_t>((area[k] * (sample[k] >> 24)) >> 16);
                // A tinted normal-mode draw scales each weight by the colour's alpha, so a
                // translucent tint reduces coverage.
                if (!white && mode == DRAWMODE_NORMAL) e = (ca * e) >> 8;
                W += e;
                S[0] += Pixel::Red(sample[k]) * e;
                S[1] += Pixel::Green(sample[k]) * e;
                S[2] += Pixel::Blue(sample[k]) * e;
            }
            if (W == 0) continue;
            uint32_t& d = drow[X];
            if (mode == DRAWMODE_ADDITIVE) {
                uint32_t add[3];
                if (white) {
                    // With a white colour the additive amount is the weighted sum divided by 256.
                    for (int k = 0; k < 3; ++k) add[k] = S[k] / 256;
                } else {
                    // Tint channels are premultiplied by alpha before scaling the sums.
                    const uint32_t kk[3] = {kr * ca / 255, kg * ca / 255, kb * ca / 255};
                    const uint32_t redSum = S[0] / 256 * 256;
                    add[0] = kk[0] * redSum / 65536;
                    add[1] = kk[1] * S[1] / 65536;
                    add[2] = kk[2] * S[2] / 65536;
                }
                d = (d & 0xFF000000u) | (Pixel::AddSaturate(Pixel::Red(d), std::min(add[0], 255u)) << 16) |
                    (Pixel::AddSaturate(Pixel::Green(d), std::min(add[1], 255u)) << 8) |
                    Pixel::AddSaturate(Pixel::Blue(d), std::min(add[2], 255u));
                continue;
            }
            if (!white) {
                // The tint scales by (k + 1) / 256: a channel of 255 keeps its sum, and 0 leaves S
                // / 256.
                S[0] = S[0] * (kr + 1) / 256;
                S[1] = S[1] * (kg + 1) / 256;
                S[2] = S[2] * (kb + 1) / 256;
            }
            if (W >= 251) {
                // Fully covered: the weighted mean of the samples, so a uniform area keeps
                // its colour exactly.
                d = 0xFF000000u | (std::min(S[0] / W, 255u) << 16) | (std::min(S[1] / W, 255u) << 8) |
                    std::min(S[2] / W, 255u);
                continue;
            }
            const uint32_t da = d >> 24;
            // Partial coverage composes over the destination: da 0 and W 128 give A = 256 - 256 *
            // 128 / 256 = 128.
            const uint32_t A = 256 - (256 - da) * (256 - W) / 256;
            const uint32_t dc[3] = {Pixel::Red(d), Pixel::Green(d), Pixel::Blue(d)};
            uint32_t out[3];
            for (int k = 0; k < 3; ++k)
                out[k] = std::min((S[k] / 256 * 256 + dc[k] * da / 256 * (256 - W)) / A, 255u);
            // A is stored minus one, so the 1 to 256 range of A fits in a byte.
            d = ((A - 1) << 24) | (out[0] << 16) | (out[1] << 8) | out[2];
        }
    }
    // Runs after every row, whether or not any pixel was written.
    OnPixelsChanged();
}

void MemoryImage::BlitMatrix(Image* source, float x, float y, const Matrix3& matrix, const Rect& clip,
                             const Color& color, DrawMode mode, const Rect& srcRect, bool linearFilter) {
    MemoryImage* src = DrawnSource(source);
    if (src == nullptr) return;
    uint32_t* pixels = GetPixels();
    if (pixels == nullptr) return;
    // The destination pitch is the width times 4 bytes, one 32-bit pixel each, in this image's own
    // format.
    MatrixBlitToBuffer(src, x, y, matrix, clip.Intersection(Rect(0, 0, mWidth, mHeight)), color, mode, srcRect,
                       pixels, mWidth * 4, GetOwnFormatCode(), linearFilter);
    OnPixelsChanged();
}

void MemoryImage::BlitTriangles(Image* source, const TriVertex (*triangles)[3], int count, const Rect& clip,
                                const Color& color, DrawMode mode, float tx, float ty, bool linearFilter) {
    MemoryImage* src = DrawnSource(source);
    if (src == nullptr) return;
    uint32_t* pixels = GetPixels();
    if (pixels == nullptr) return;
    TrianglesBlitToBuffer(src, triangles, count, clip.Intersection(Rect(0, 0, mWidth, mHeight)), color, mode,
                          pixels, mWidth * 4, GetOwnFormatCode(), tx, ty, linearFilter);
    OnPixelsChanged();
}

// Builds a srcRect-sized quad centred on the origin and maps its corners through the matrix;
// texture coordinates are normalised by the full source size. The vertices go in strip order
// (top-left, top-right, bottom-left, bottom-right) and are drawn as one strip.
void MemoryImage::MatrixBlitToBuffer(MemoryImage* source, float x, float y, const Matrix3& matrix, const Rect& clip,
                                     const Color& color, DrawMode mode, const Rect& srcRect, void* pixels, int pitch,
                                     int formatCode, bool linearFilter) {
    if (source == nullptr || source->mWidth <= 0 || source->mHeight <= 0) return;
    const float W = static_cast<float>(source->mWidth);
    const float H = static_cast<float>(source->mHeight);
    const float sx = static_cast<float>(srcRect.mX), sy = static_cast<float>(srcRect.mY);
    const float sw = static_cast<float>(srcRect.mWidth), sh = static_cast<float>(srcRect.mHeight);
    TriVertex v[4];
    const float pos[4][2] = {{-sw / 2, -sh / 2}, {sw / 2, -sh / 2}, {-sw / 2, sh / 2}, {sw / 2, sh / 2}};
    const float tex[4][2] = {{sx / W, sy / H}, {(sx + sw) / W, sy / H}, {sx / W, (sy + sh) / H},
                             {(sx + sw) / W, (sy + sh) / H}};
    for (int i = 0; i < 4; ++i) {
        float X, Y, Z;
        matrix.TransformVector(pos[i][0], pos[i][1], 1.0f, X, Y, Z);
        // Z is discarded, so there is no perspective divide; the half-pixel shift is applied after
        // the offset by (x, y).
        v[i].x = X + x - 0.5f;
        v[i].y = Y + y - 0.5f;
        v[i].u = tex[i][0];
        v[i].v = tex[i][1];
        // Vertex colours are white, and the last argument passes false, so no per-vertex colours
        // are used.
        v[i].color = 0xFFFFFFFFu;
    }
    DrawTriangleStrip(v, 4, source, color, mode, clip, pixels, pitch, formatCode, linearFilter, false);
}

// Each triangle is copied, shifted by (tx, ty) and drawn on its own; a count of zero or less draws
// nothing.
void MemoryImage::TrianglesBlitToBuffer(MemoryImage* source, const TriVertex (*triangles)[3], int count,
                                        const Rect& clip, const Color& color, DrawMode mode, void* pixels, int pitch,
                                        int formatCode, float tx, float ty, bool linearFilter) {
    if (triangles == nullptr) return;
    for (int i = 0; i < count; ++i) {
        TriVertex v[3];
        bool colors = false;
        for (int k = 0; k < 3; ++k) {
            v[k] = triangles[i][k];
            v[k].x += tx;
            v[k].y += ty;
            // Per-vertex colours apply only when at least one of the three vertices has a nonzero
            // colour.
            colors = colors || v[k].color != 0;
        }
        DrawTriangleStrip(v, 3, source, color, mode, clip, pixels, pitch, formatCode, linearFilter, colors);
    }
}

} // namespace Zesty
