// Plain, additive, mirrored and stretched blits of the software renderer.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "engine/graphics/MemoryImage.h"
#include "engine/graphics/PixelBlenders.h"
#include "engine/graphics/PixelRows.h"

namespace Zesty {

namespace {

// Keeps a blit of srcRect at (x, y) inside both images, whatever the caller passed.
bool ClampBlit(const MemoryImage& dest, const MemoryImage& source, int& x, int& y, Rect& src) {
    // Trims the source rectangle to the source image and moves the destination point by the same
    // amount, so each destination pixel still shows the same source pixel. For example, src (-2,
    // 0, 10, 5) on an 8 x 8 source becomes (0, 0, 8, 5), and x grows by 2.
    Rect s = src.Intersection(Rect(0, 0, source.mWidth, source.mHeight));
    x += s.mX - src.mX;
    y += s.mY - src.mY;
    const Rect d = Rect(x, y, s.mWidth, s.mHeight).Intersection(Rect(0, 0, dest.mWidth, dest.mHeight));
    // When false is returned, x and y may already have been shifted by the source trim, but src is
    // left as passed.
    if (d.mWidth <= 0 || d.mHeight <= 0) return false;
    // Whatever was cut off the left or top of the destination is cut off the source too. For
    // example, x = -3 gives d.mX = 0, so s.mX grows by 3. The size always comes from d, which is
    // never larger than s.
    s.mX += d.mX - x;
    s.mY += d.mY - y;
    s.mWidth = d.mWidth;
    s.mHeight = d.mHeight;
    x = d.mX;
    y = d.mY;
    src = s;
    return true;
}

inline bool Finite(double v) { return std::isfinite(v); }

} // namespace

// The drawn mark is set before the type check, so a source of another image kind is marked even
// though nothing is drawn from it.
MemoryImage* MemoryImage::DrawnSource(Image* source) {
    if (source == nullptr) return nullptr;
    source->mDrawn = true;
    return dynamic_cast<MemoryImage*>(source);
}

void MemoryImage::Blit(Image* source, int x, int y, const Rect& srcRect, const Color& color, DrawMode mode) {
    MemoryImage* src = DrawnSource(source);
    if (src == nullptr) return;
    // Draw modes other than normal and additive fall through and draw nothing.
    if (mode == DRAWMODE_NORMAL)
        BlitBlended(src, x, y, srcRect, color);
    else if (mode == DRAWMODE_ADDITIVE)
        BlitAdded(src, x, y, srcRect, color);
}

void MemoryImage::BlitBlended(MemoryImage* source, int x, int y, const Rect& srcRect, const Color& color) {
    if (source == nullptr) return;
    Rect src = srcRect;
    if (!ClampBlit(*this, *source, x, y, src)) return;
    // The run-based paths need this destination to be fully opaque by its flags and the colour to
    // be white. Only then are source pixels copied or blended without a tint.
    const bool fast = !mHasTransparent && !mHasTranslucent && IsWhite(color);
    // GetAlphaRuns may yield null, which sends the blit down the general per-pixel path below.
    const uint8_t* runs = fast ? source->GetAlphaRuns() : nullptr;
    SourcePixels pixels(*source);
    uint32_t* dest = GetPixels();
    // The pixel views are taken after GetAlphaRuns, so building the run table happens before any
    // pixels are read.
    if (!pixels.Valid() || dest == nullptr) return;

    const std::size_t sw = static_cast<std::size_t>(source->mWidth);
    const std::size_t dw = static_cast<std::size_t>(mWidth);
    // This path also needs the source to be opaque by its automatically scanned flags. Forced
    // flags are not trusted here.
    if (runs != nullptr && !pixels.Palettised() && !source->mForcedAlphaFlags && !source->mHasTransparent &&
        !source->mHasTranslucent) {
        // Every run is opaque: the rows are copied as they are, in one piece when they
        // lie one after another in both images.
        const std::size_t rowBytes = static_cast<std::size_t>(src.mWidth) * sizeof(uint32_t);
        const uint32_t* from = pixels.Pixels() + static_cast<std::size_t>(src.mY) * sw + src.mX;
        uint32_t* to = dest + static_cast<std::size_t>(y) * dw + x;
        // This is one contiguous block when the rows span the full width of both images. For
        // example, two 640-wide images with x = src.mX = 0 and width 640 take one move of 640 x
        // height x 4 bytes.
        if (src.mX == 0 && x == 0 && static_cast<std::size_t>(src.mWidth) == sw && sw == dw) {
            // memmove rather than memcpy, because a source that is this image can overlap the
            // destination range.
            std::memmove(to, from, rowBytes * static_cast<std::size_t>(src.mHeight));
        } else {
            // The pitches differ, so each row is moved on its own at its own offset in each image.
            for (int row = 0; row < src.mHeight; ++row) std::memmove(to + row * dw, from + row * sw, rowBytes);
        }
    } else if (runs != nullptr) {
        // Opaque destination, untinted: whole runs of opaque pixels are copied and runs
        // of transparent ones skipped; only translucent runs are blended pixel by pixel.
        for (int row = 0; row < src.mHeight; ++row) {
            const std::size_t sRow = static_cast<std::size_t>(src.mY + row) * sw + src.mX;
            uint32_t* d = dest + static_cast<std::size_t>(y + row) * dw + x;
            int col = 0;
            while (col < src.mWidth) {
                // The run table holds at each pixel the length of the run starting there, which is
                // clamped to the columns left. For example, a run of 10 found at column 95 of a
                // 100-wide blit gives len 5.
                const int len = std::min<int>(runs[sRow + col], src.mWidth - col);
                // The class of the whole run is decided by its first pixel's alpha: 255 copies, 0
                // skips, and anything else blends.
                const uint32_t a = pixels.AtIndex(sRow + col) >> 24;
                // Palettised sources have no contiguous ARGB row, so even opaque runs are copied
                // one looked-up pixel at a time.
                if (pixels.Palettised()) {
                    if (a == 255)
                        for (int i = 0; i < len; ++i) d[col + i] = pixels.AtIndex(sRow + col + i);
                    else if (a != 0)
                        for (int i = 0; i < len; ++i)
                            d[col + i] = Pixel::BlendOverOpaque(pixels.AtIndex(sRow + col + i), d[col + i]);
                } else if (a == 255) {
                    std::memmove(d + col, pixels.Pixels() + sRow + col, len * sizeof(uint32_t));
                } else if (a != 0) {
                    PixelRows::BlendOverOpaque(pixels.Pixels() + sRow + col, d + col, len);
                }
                col += len;
            }
        }
    } else {
        // The general case is a tinted colour or a destination that may hold transparency. Every
        // pixel goes through the colour-aware normal blender.
        const NormalBlender blend(color);
        for (int row = 0; row < src.mHeight; ++row) {
            const std::size_t sRow = static_cast<std::size_t>(src.mY + row) * sw + src.mX;
            uint32_t* d = dest + static_cast<std::size_t>(y + row) * dw + x;
            for (int col = 0; col < src.mWidth; ++col) d[col] = blend(pixels.AtIndex(sRow + col), d[col]);
        }
    }
    // Caches derived from this image's pixels are dropped and the change count grows. Early
    // returns above skip this because nothing was written.
    OnPixelsChanged();
}

void MemoryImage::BlitAdded(MemoryImage* source, int x, int y, const Rect& srcRect, const Color& color) {
    if (source == nullptr) return;
    Rect src = srcRect;
    if (!ClampBlit(*this, *source, x, y, src)) return;
    // The flags are refreshed first, because both the blender and the row routine chosen below
    // depend on mHasTranslucent.
    source->UpdateAlphaFlags();
    const AdditiveBlender add(color, source->mHasTranslucent);
    SourcePixels pixels(*source);
    uint32_t* dest = GetPixels();
    if (!pixels.Valid() || dest == nullptr) return;
    const std::size_t sw = static_cast<std::size_t>(source->mWidth);
    const std::size_t dw = static_cast<std::size_t>(mWidth);
    // The row routines read raw ARGB rows without a tint, so they are used only for a white colour
    // and an unpalettised source.
    const bool rows = IsWhite(color) && !pixels.Palettised();
    for (int row = 0; row < src.mHeight; ++row) {
        const std::size_t sRow = static_cast<std::size_t>(src.mY + row) * sw + src.mX;
        uint32_t* d = dest + static_cast<std::size_t>(y + row) * dw + x;
        // The row routine is chosen once per row by whether any source pixel is translucent.
        // Tinted or palettised sources use the blender pixel by pixel.
        if (rows && source->mHasTranslucent)
            PixelRows::AddScaledByAlpha(pixels.Pixels() + sRow, d, src.mWidth);
        else if (rows)
            PixelRows::AddOpaqueSource(pixels.Pixels() + sRow, d, src.mWidth);
        else
            for (int col = 0; col < src.mWidth; ++col) d[col] = add(pixels.AtIndex(sRow + col), d[col]);
    }
    OnPixelsChanged();
}

void MemoryImage::BlitMirrored(Image* source, int x, int y, const Rect& srcRect, const Color& color,
                               DrawMode mode) {
    MemoryImage* src = DrawnSource(source);
    // Modes other than normal and additive draw nothing, but the source is still marked drawn.
    if (src == nullptr || (mode != DRAWMODE_NORMAL && mode != DRAWMODE_ADDITIVE)) return;
    // Destination column j shows source column srcRect.x + srcRect.width - 1 - j. Keep
    // the visible part inside both images.
    const Rect full(x, y, srcRect.mWidth, srcRect.mHeight);
    // Only the destination side is clipped here. Source rows and columns outside the image are
    // rejected per pixel below.
    const Rect vis = full.Intersection(Rect(0, 0, mWidth, mHeight));
    if (vis.mWidth <= 0 || vis.mHeight <= 0) return;
    // Only the additive blender reads mHasTranslucent, so the alpha scan is done only in that
    // mode.
    if (mode == DRAWMODE_ADDITIVE) src->UpdateAlphaFlags();
    SourcePixels pixels(*src);
    uint32_t* dest = GetPixels();
    if (!pixels.Valid() || dest == nullptr) return;
    const NormalBlender blend(color);
    const AdditiveBlender add(color, src->mHasTranslucent);
    for (int dy = vis.mY; dy < vis.mY + vis.mHeight; ++dy) {
        const int sy = srcRect.mY + (dy - y);
        if (sy < 0 || sy >= src->mHeight) continue;
        uint32_t* d = dest + static_cast<std::size_t>(dy) * mWidth;
        for (int dx = vis.mX; dx < vis.mX + vis.mWidth; ++dx) {
            // This counts backwards from the right edge of srcRect. For example, srcRect x 10,
            // width 4, drawn at x = 0 maps dx 0..3 to sx 13, 12, 11, 10.
            const int sx = srcRect.mX + srcRect.mWidth - 1 - (dx - x);
            if (sx < 0 || sx >= src->mWidth) continue;
            const uint32_t s = pixels.At(sx, sy);
            d[dx] = mode == DRAWMODE_NORMAL ? blend(s, d[dx]) : add(s, d[dx]);
        }
    }
    OnPixelsChanged();
}

bool MemoryImage::ClipStretch(const Rect& srcRect, const Rect& clip, const Rect& destRect, FRect& outSrc,
                              Rect& outDest) {
    // This rejects an empty destination before the scale divisions below, which would otherwise
    // divide by zero.
    if (destRect.mWidth <= 0 || destRect.mHeight <= 0) return false;
    outDest = destRect.Intersection(clip);
    // These are source pixels per destination pixel. For example, src width 100 on dest width 200
    // gives 0.5; a clip starting 50 pixels in gives outSrc.mX = 25 and width 100 - 50 x 0.5 = 75.
    const double sx = static_cast<double>(srcRect.mWidth) / destRect.mWidth;
    const double sy = static_cast<double>(srcRect.mHeight) / destRect.mHeight;
    outSrc.mX = srcRect.mX + (outDest.mX - destRect.mX) * sx;
    outSrc.mY = srcRect.mY + (outDest.mY - destRect.mY) * sy;
    outSrc.mWidth = srcRect.mWidth + (outDest.mWidth - destRect.mWidth) * sx;
    outSrc.mHeight = srcRect.mHeight + (outDest.mHeight - destRect.mHeight) * sy;
    return outSrc.mWidth > 0 && outSrc.mHeight > 0 && outDest.mWidth > 0 && outDest.mHeight > 0;
}

bool MemoryImage::ClipStretchMirrored(const Rect& srcRect, const Rect& clip, const Rect& destRect, FRect& outSrc,
                                      Rect& outDest) {
    // The size and vertical placement from the plain clip stay. Only the horizontal source start
    // is recomputed.
    if (!ClipStretch(srcRect, clip, destRect, outSrc, outDest)) return false;
    const double sx = static_cast<double>(srcRect.mWidth) / destRect.mWidth;
    // The width cut from the destination's right edge is converted to source units. For example,
    // dest (0, 200 wide) clipped to 150 from the left cuts 50 on the right, so with scale 0.5 the
    // source starts 25 further right.
    outSrc.mX = srcRect.mX + (destRect.mX + destRect.mWidth - outDest.mX - outDest.mWidth) * sx;
    return true;
}

void MemoryImage::BlitStretched(Image* source, const Rect& destRect, const Rect& srcRect, const Rect& clip,
                                const Color& color, DrawMode mode, bool fastStretch) {
    StretchBlit(source, destRect, srcRect, clip, color, mode, fastStretch, false);
}

void MemoryImage::BlitStretchedMirrored(Image* source, const Rect& destRect, const Rect& srcRect, const Rect& clip,
                                        const Color& color, DrawMode mode, bool fastStretch) {
    StretchBlit(source, destRect, srcRect, clip, color, mode, fastStretch, true);
}

void MemoryImage::StretchBlit(Image* source, const Rect& destRect, const Rect& srcRect, const Rect& clip,
                              const Color& color, DrawMode mode, bool fastStretch, bool mirror) {
    MemoryImage* src = DrawnSource(source);
    if (src == nullptr) return;
    FRect fsrc;
    Rect vis;
    const bool visible = mirror ? ClipStretchMirrored(srcRect, clip, destRect, fsrc, vis)
                                : ClipStretch(srcRect, clip, destRect, fsrc, vis);
    if (!visible) return;
    // The smooth path takes neither the colour nor the mode. Only the fast path blends with them.
    if (fastStretch)
        StretchFastImpl(src, vis, fsrc, color, mode, mirror);
    else
        StretchSmoothImpl(src, vis, fsrc, mirror);
}

void MemoryImage::StretchFast(MemoryImage* source, const Rect& destRect, const FRect& srcRect, const Color& color,
                              DrawMode mode) {
    StretchFastImpl(source, destRect, srcRect, color, mode, false);
}

void MemoryImage::StretchFastImpl(MemoryImage* source, const Rect& destRect, const FRect& srcRect,
                                  const Color& color, DrawMode mode, bool mirror) {
    // Draw modes other than normal and additive produce nothing.
    if (source == nullptr || destRect.mWidth <= 0 || destRect.mHeight <= 0) return;
    if (mode != DRAWMODE_NORMAL && mode != DRAWMODE_ADDITIVE) return;
    // Non-finite rectangles are rejected so that the later double-to-int conversions of u and v
    // stay defined.
    if (!Finite(srcRect.mX) || !Finite(srcRect.mY) || !Finite(srcRect.mWidth) || !Finite(srcRect.mHeight)) return;
    // The caller's clip may extend past this image, so the visible area is also cut to the image
    // bounds.
    const Rect vis = destRect.Intersection(Rect(0, 0, mWidth, mHeight));
    if (vis.mWidth <= 0 || vis.mHeight <= 0) return;
    if (mode == DRAWMODE_ADDITIVE) source->UpdateAlphaFlags();
    SourcePixels pixels(*source);
    uint32_t* dest = GetPixels();
    if (!pixels.Valid() || dest == nullptr) return;
    const NormalBlender blend(color);
    const AdditiveBlender add(color, source->mHasTranslucent);
    const double sx = srcRect.mWidth / destRect.mWidth;
    const double sy = srcRect.mHeight / destRect.mHeight;

    // Source columns by repeated addition, as the rows are. The table is reused by the
    // thread's next stretch.
    thread_local std::vector<int> columns;
    // The table has one entry per destination column, which is indexed relative to destRect.mX.
    columns.resize(static_cast<std::size_t>(destRect.mWidth));
    double u = srcRect.mX;
    for (int j = 0; j < destRect.mWidth; ++j, u += sx)
        columns[static_cast<std::size_t>(mirror ? destRect.mWidth - 1 - j : j)] = static_cast<int>(u);

    // The visible columns whose source lies inside the image. The columns only grow or
    // only shrink, so those form one run; anything else takes the pixel-by-pixel loop.
    int first = vis.mX - destRect.mX, last = first + vis.mWidth;
    const auto inside = [&](int j) {
        const int c = columns[static_cast<std::size_t>(j)];
        return c >= 0 && c < source->mWidth;
    };
    while (first < last && !inside(first)) ++first;
    while (last > first && !inside(last - 1)) --last;
    bool run = true;
    // The columns between the trimmed ends are checked. If any lies outside the source, the
    // per-pixel loop with bounds checks is used instead.
    for (int j = first; run && j < last; ++j) run = inside(j);

    // An opaque unpalettised source drawn untinted in normal mode is copied as it is.
    if (run && mode == DRAWMODE_NORMAL && IsWhite(color) && !pixels.Palettised()) source->UpdateAlphaFlags();
    const bool copy = run && mode == DRAWMODE_NORMAL && IsWhite(color) && !pixels.Palettised() &&
                      !source->mForcedAlphaFlags && !source->mAlphaCheckPending && !source->mHasTransparent &&
                      !source->mHasTranslucent;
    const int* cols = columns.data();
    // copiedRow points into the destination. It survives rows that are skipped, so a later row
    // with the same source row still reuses it.
    const uint32_t* copiedRow = nullptr; // the last row drawn by copying, with its source row
    int copiedFrom = -1;

    double v = srcRect.mY;
    for (int i = 0; i < destRect.mHeight; ++i, v += sy) {
        const int dy = destRect.mY + i;
        const int syi = static_cast<int>(v);
        // Rows outside the visible area or whose source row lies outside the image are skipped.
        if (dy < vis.mY || dy >= vis.mY + vis.mHeight || syi < 0 || syi >= source->mHeight) continue;
        uint32_t* d = dest + static_cast<std::size_t>(dy) * mWidth;
        if (copy) {
            uint32_t* out = d + destRect.mX;
            // A row drawn from the same source row as the one before is that row again
            // (unless the image is stretched onto itself).
            if (syi == copiedFrom && source != this) {
                // For example, a threefold vertical stretch maps three destination rows to each
                // source row; two of the three are filled by this single copy instead of a column
                // lookup per pixel.
                std::memcpy(out + first, copiedRow + first, static_cast<std::size_t>(last - first) * 4);
            } else {
                const uint32_t* s = pixels.Pixels() + static_cast<std::size_t>(syi) * source->mWidth;
                // This is a nearest-pixel copy, and opaque pixels need no blending.
                for (int j = first; j < last; ++j) out[j] = s[cols[j]];
            }
            copiedRow = out;
            copiedFrom = syi;
            continue;
        }
        if (run) {
            for (int j = first; j < last; ++j) {
                const uint32_t s = pixels.At(cols[j], syi);
                // Fully transparent source pixels are skipped in both modes, leaving the
                // destination untouched.
                if ((s >> 24) == 0) continue;
                uint32_t& p = d[destRect.mX + j];
                p = mode == DRAWMODE_NORMAL ? blend(s, p) : add(s, p);
            }
            continue;
        }
        // This is the slowest path: every column is checked against both the visible area and the
        // source width.
        for (int j = 0; j < destRect.mWidth; ++j) {
            const int dx = destRect.mX + j;
            const int sxi = cols[j];
            if (dx < vis.mX || dx >= vis.mX + vis.mWidth || sxi < 0 || sxi >= source->mWidth) continue;
            const uint32_t s = pixels.At(sxi, syi);
            if ((s >> 24) == 0) continue;
            d[dx] = mode == DRAWMODE_NORMAL ? blend(s, d[dx]) : add(s, d[dx]);
        }
    }
    OnPixelsChanged();
}

// The colour and mode are unnamed and ignored; the smooth stretch only blends the source over the
// destination.
void MemoryImage::StretchSmooth(MemoryImage* source, const Rect& destRect, const FRect& srcRect, const Color&,
                                DrawMode) {
    StretchSmoothImpl(source, destRect, srcRect, false);
}

namespace {

// Four channel sums of one table cell, in the order blue, green, red, alpha.
struct Cell {
    // These are weighted channel sums. A cell of uniform value c ends near c x 257 x 256 = c x
    // 65792, and the final shift by 16 gives c back. For example, 255 x 65792 >> 16 = 255.
    uint32_t c[4] = {0, 0, 0, 0};
};

inline void AddPixel(Cell& cell, uint32_t p, uint32_t w) {
    cell.c[0] += (p & 0xFF) * w;
    cell.c[1] += ((p >> 8) & 0xFF) * w;
    cell.c[2] += ((p >> 16) & 0xFF) * w;
    cell.c[3] += (p >> 24) * w;
}

inline void AddCell(Cell& cell, const Cell& from, uint32_t w) {
    for (int k = 0; k < 4; ++k) cell.c[k] += from.c[k] * w;
}

// This truncates toward zero, so negative positions such as -0.5 become 0.
inline int Trunc(double v) { return static_cast<int>(v); }

// Splits a source span [m, m + l) over the cells it touches (cells counted from 1 with
// a spare cell on each side) with weights out of `unit`.
template <typename AddFn>
void SplitSpan(double m, double l, int unit, int cells, AddFn add) {
    // first and r are the cells holding the span's start and end; with l at most 1, as in the
    // shrinking passes, they are the same or adjacent.
    const int first = Trunc(m);
    const int r = Trunc(m + l);
    auto inRange = [&](int c) { return c >= 0 && c < cells; };
    // When the span ends in the cell it starts in, that cell takes the whole weight l x unit.
    if (first == r) {
        if (inRange(first)) add(first, static_cast<uint32_t>(Trunc(l * unit)));
        return;
    }
    // Otherwise the weight is split at the cell boundary. For example, m 2.75, l 0.5, unit 257
    // gives cell 2 trunc(0.25 x 257) = 64 and cell 3 likewise 64. Cells outside 0..cells-1 are
    // dropped.
    if (inRange(first)) add(first, static_cast<uint32_t>(std::max(0, Trunc((r - m) * unit))));
    if (inRange(r)) add(r, static_cast<uint32_t>(std::max(0, Trunc((m + l - r) * unit))));
}

} // namespace

void MemoryImage::StretchSmoothImpl(MemoryImage* source, const Rect& destRect, const FRect& srcRect, bool mirror) {
    if (source == nullptr || destRect.mWidth <= 0 || destRect.mHeight <= 0) return;
    if (!Finite(srcRect.mX) || !Finite(srcRect.mY) || !Finite(srcRect.mWidth) || !Finite(srcRect.mHeight)) return;
    if (srcRect.mWidth <= 0 || srcRect.mHeight <= 0) return;
    uint32_t* dest = GetPixels();
    if (dest == nullptr) return;
    if (StretchSmoothPixels(dest, mWidth, mHeight, source, destRect, srcRect, mirror)) OnPixelsChanged();
}

bool MemoryImage::StretchSmoothPixels(uint32_t* dest, int width, int height, MemoryImage* source,
                                      const Rect& destRect, const FRect& srcRect, bool mirror) {
    if (source == nullptr || dest == nullptr || destRect.mWidth <= 0 || destRect.mHeight <= 0) return false;
    if (!Finite(srcRect.mX) || !Finite(srcRect.mY) || !Finite(srcRect.mWidth) || !Finite(srcRect.mHeight)) return false;
    if (srcRect.mWidth <= 0 || srcRect.mHeight <= 0) return false;
    SourcePixels pixels(*source);
    if (!pixels.Valid()) return false;

    // Source window.
    int x0 = static_cast<int>(std::floor(srcRect.mX));
    int y0 = static_cast<int>(std::floor(srcRect.mY));
    // The window covers every source pixel the fractional rectangle touches. For example, mX 10.5
    // with width 4 gives x0 10 and 5 columns. It is then cut to the source image.
    int cols = static_cast<int>(std::ceil(srcRect.mX - x0 + srcRect.mWidth));
    int rows = static_cast<int>(std::ceil(srcRect.mY - y0 + srcRect.mHeight));
    x0 = std::max(x0, 0);
    y0 = std::max(y0, 0);
    cols = std::min(cols, source->mWidth - x0);
    rows = std::min(rows, source->mHeight - y0);
    if (cols < 1 || rows < 1) return false;

    const int dw = destRect.mWidth;
    const int dh = destRect.mHeight;
    // Destination column j is cell j + 1. Cells 0 and dw + 1 catch weight that falls just outside
    // the destination and are never drawn.
    const int hCells = dw + 2;
    const int vCells = dh + 2;

    // The two tables live on for the thread's next stretch; each call clears the part it
    // uses.
    thread_local std::vector<Cell> horiz;
    thread_local std::vector<Cell> final;
    // assign resizes and zeroes the used cells. For example, dw 100 over 50 window rows needs 102
    // x 50 cells.
    horiz.assign(static_cast<std::size_t>(hCells) * rows, Cell{});
    final.assign(static_cast<std::size_t>(vCells) * hCells, Cell{});

    // Horizontal pass: one row of cells per window row, weights out of 257.
    for (int r = 0; r < rows; ++r) {
        Cell* line = horiz.data() + static_cast<std::size_t>(r) * hCells;
        const int sy = y0 + r;
        if (dw <= srcRect.mWidth) {
            // In the shrinking case, l is destination pixels per source pixel. Each source pixel
            // is spread over the one or two cells its span covers.
            const double l = dw / srcRect.mWidth;
            for (int i = 0; i < cols; ++i) {
                const uint32_t p = pixels.At(x0 + i, sy);
                // The offset l x (x0 - srcX) aligns the fractional start with cell 1. For example,
                // srcX 10.5, dw 2, width 4 gives l 0.5 and m 0.75; half of pixel 10's weight goes
                // to spare cell 0 and half to cell 1.
                const double m = 1 + l * (x0 - srcRect.mX) + l * i;
                SplitSpan(m, l, 257, hCells, [&](int cell, uint32_t w) { AddPixel(line[cell], p, w); });
            }
        } else {
            // When enlarging, the step makes the first and last destination pixels sample srcX and
            // srcX + width - 1. For dw 1, only j = 0 runs, so g only avoids dividing by zero.
            const double g = dw == 1 ? srcRect.mWidth : (srcRect.mWidth - 1) / (dw - 1);
            for (int j = 0; j < dw; ++j) {
                const double pos = srcRect.mX + g * j;
                const int c = std::clamp(Trunc(pos), 0, source->mWidth - 1);
                // Linear interpolation between neighbouring pixels c and c1. For example, pos 0.5
                // gives pixel 0 weight 128 and pixel 1 weight 129.
                const int w = std::clamp(Trunc((1 - (pos - c)) * 257), 0, 257);
                const int c1 = std::min(c + 1, source->mWidth - 1);
                AddPixel(line[j + 1], pixels.At(c, sy), static_cast<uint32_t>(w));
                AddPixel(line[j + 1], pixels.At(c1, sy), static_cast<uint32_t>(257 - w));
            }
        }
    }

    // Vertical pass, weights out of 256.
    if (dh <= srcRect.mHeight) {
        // This is the same shrinking scheme applied to rows: each row of horizontal cells is
        // added, weighted, into the one or two final rows its span covers.
        const double l = dh / srcRect.mHeight;
        for (int i = 0; i < rows; ++i) {
            const Cell* from = horiz.data() + static_cast<std::size_t>(i) * hCells;
            const double m = 1 + l * (y0 - srcRect.mY) + l * i;
            SplitSpan(m, l, 256, vCells, [&](int cell, uint32_t w) {
                Cell* to = final.data() + static_cast<std::size_t>(cell) * hCells;
                for (int c = 0; c < hCells; ++c) AddCell(to[c], from[c], w);
            });
        }
    } else {
        const double g = dh == 1 ? srcRect.mHeight : (srcRect.mHeight - 1) / (dh - 1);
        for (int i = 0; i < dh; ++i) {
            const double pos = srcRect.mY + g * i;
            const int c = Trunc(pos);
            const int w = std::clamp(Trunc((1 - (pos - c)) * 256), 0, 256);
            // The source row is converted to a window row and clamped, so positions above the
            // window or at its last row reuse the edge row.
            const int r0 = std::clamp(c - y0, 0, rows - 1);
            const int r1 = std::min(r0 + 1, rows - 1);
            Cell* to = final.data() + static_cast<std::size_t>(i + 1) * hCells;
            const Cell* a = horiz.data() + static_cast<std::size_t>(r0) * hCells;
            const Cell* b = horiz.data() + static_cast<std::size_t>(r1) * hCells;
            for (int k = 0; k < hCells; ++k) {
                AddCell(to[k], a[k], static_cast<uint32_t>(w));
                AddCell(to[k], b[k], static_cast<uint32_t>(256 - w));
            }
        }
    }

    // Blend the results over the destination.
    for (int i = 0; i < dh; ++i) {
        const int dy = destRect.mY + i;
        // Rows and columns outside the target buffer are skipped, so destRect may hang over its
        // edges.
        if (dy < 0 || dy >= height) continue;
        const Cell* line = final.data() + static_cast<std::size_t>(i + 1) * hCells;
        uint32_t* drow = dest + static_cast<std::size_t>(dy) * width;
        for (int j = 0; j < dw; ++j) {
            const int dx = destRect.mX + j;
            if (dx < 0 || dx >= width) continue;
            // Mirroring is applied only here, by reading the cell from the opposite end of the
            // row.
            const Cell& cell = line[(mirror ? dw - 1 - j : j) + 1];
            // This is the coverage-weighted alpha scaled back to 0..255 and used as the blend
            // weight.
            const uint32_t t = std::min<uint32_t>(cell.c[3] >> 16, 255);
            if (t == 0) continue;
            const uint32_t d = drow[dx];
            // Full coverage keeps the sampled colour exactly.
            const uint32_t wt = t == 255 ? 256 : t;
            auto mix = [&](int k, int shift) {
                const uint32_t c = std::min<uint32_t>(cell.c[k] >> 16, 255);
                const uint32_t dc = (d >> shift) & 0xFF;
                return std::min<uint32_t>(wt * c / 256 + dc * (256 - wt) / 256, 255);
            };
            const uint32_t da = d >> 24;
            // Standard over for alpha. For example, da 0 with t 128 gives 128, and an opaque
            // destination stays at 255.
            const uint32_t na = da + (255 - da) * t / 255;
            drow[dx] = (na << 24) | (mix(2, 16) << 16) | (mix(1, 8) << 8) | mix(0, 0);
        }
    }
    // One very large stretch does not pin its tables for the thread's lifetime.
    constexpr std::size_t kKeptCells = std::size_t{1} << 20;
    // Each Cell is 16 bytes, so 2^20 cells are 16 MiB per table. Beyond that, the storage is
    // released by swapping with an empty vector.
    if (horiz.capacity() > kKeptCells) std::vector<Cell>().swap(horiz);
    if (final.capacity() > kKeptCells) std::vector<Cell>().swap(final);
    return true;
}

} // namespace Zesty
