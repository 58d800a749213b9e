// The rotated, stretched and coverage-weighted surface loops: bilinear rotated copies,
// nearest-pixel stretches (plain and mirrored) and span fills weighted by coverage bytes.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <vector>

#include "engine/graphics/DDImage.h"
#include "engine/graphics/DDSurfacePixels.h"

namespace Zesty {

using namespace ddpixels;

namespace {

// Per-channel data for the locked surface: the shift is clamped to 0..31, the bit width to 1..8,
// and the table is null when the display's table is empty.
struct ChannelInfo {
    uint32_t mask; // in the locked surface
    int shift;
    int bits;
    const int* table;
    uint32_t tableMax;
};

// The channels are ordered red, green, blue, the same order as Sample::S and kTop.
struct Format {
    ChannelInfo c[3]; // red, green, blue
};

// The masks come from the lock description; the shifts, bit widths and saturation tables come from
// the display.
Format MakeFormat(const DDLockDesc& ld, const DDInterface& d) {
    auto make = [](uint32_t mask, int shift, int bits, const std::vector<int>& t) {
        return ChannelInfo{mask, std::clamp(shift, 0, 31), std::clamp(bits, 1, 8), t.empty() ? nullptr : t.data(),
                           t.empty() ? 0u : static_cast<uint32_t>(t.size() - 1)};
    };
    return Format{{make(ld.mRedMask, d.mRedShift, d.mRedBits, d.RedTable()),
                   make(ld.mGreenMask, d.mGreenShift, d.mGreenBits, d.GreenTable()),
                   make(ld.mBlueMask, d.mBlueShift, d.mBlueBits, d.BlueTable())}};
}

// The index is clamped to the last table entry before lookup; a channel with no table contributes
// 0 to the packed result.
inline uint32_t Sat(const ChannelInfo& c, uint32_t i) {
    return c.table == nullptr ? 0u : static_cast<uint32_t>(c.table[std::min(i, c.tableMax)]) << c.shift;
}

// The row is found by the byte pitch and then advanced by x elements of P, so P must match the
// surface depth.
template <typename P>
inline P* PixelAt(const DDLockDesc& ld, int x, int y) {
    return reinterpret_cast<P*>(ld.mBits + static_cast<std::ptrdiff_t>(y) * ld.mPitch) + x;
}

// One bilinear sample: the four tap weights (already multiplied by each tap's alpha) and
// the weighted channel sums.
struct Sample {
    uint32_t S[3]; // red, green, blue sums with each channel at its place in the ARGB word
    uint32_t R, G, B; // 8-bit results
    uint32_t W;
};

// Forcing the low bit of each 16-bit fraction keeps fx and fy in 1..65535, so
// (65536-fx)*(65536-fy) stays under 2^32; at fx = fy = 32769 with four opaque taps each weight is
// 63, so W is 252.
inline Sample TakeSample(const uint32_t p[4], uint32_t u, uint32_t v, bool tinted, uint32_t colorAlpha) {
    const uint32_t fx = (u & 0xFFFEu) + 1, fy = (v & 0xFFFEu) + 1;
    uint32_t w[4] = {((((65536 - fx) * (65536 - fy)) >> 16) * (p[0] >> 24)) >> 16,
                     (((fx * (65536 - fy)) >> 16) * (p[1] >> 24)) >> 16,
                     ((((65536 - fx) * fy) >> 16) * (p[2] >> 24)) >> 16, (((fx * fy) >> 16) * (p[3] >> 24)) >> 16};
    // With a tint, every tap weight is scaled again by the colour's alpha out of 256.
    if (tinted)
        for (uint32_t& x : w) x = (x * colorAlpha) >> 8;
    Sample s{};
    uint32_t r8 = 0, g8 = 0, b8 = 0;
    for (int i = 0; i < 4; ++i) {
        // S keeps each channel at its ARGB position multiplied by the weight, so a later shift by
        // kTop - bits yields the channel at the surface's bit width.
        s.S[0] += (p[i] & 0xFF0000u) * w[i];
        s.S[1] += (p[i] & 0xFF00u) * w[i];
        s.S[2] += (p[i] & 0xFFu) * w[i];
        r8 += ((p[i] >> 16) & 0xFFu) * w[i];
        g8 += ((p[i] >> 8) & 0xFFu) * w[i];
        b8 += (p[i] & 0xFFu) * w[i];
        s.W += w[i];
    }
    // The sums carry a weight of up to about 256, so dropping 8 bits leaves plain 8-bit channels.
    s.R = r8 >> 8;
    s.G = g8 >> 8;
    s.B = b8 >> 8;
    return s;
}

// The shift S[i] >> (kTop[i] - bits) keeps the top bits of a weighted channel; for red at 5 bits
// the shift is 27.
constexpr int kTop[3] = {32, 24, 16}; // bit width up to the top of red, green and blue in ARGB

} // namespace

// The source rectangle must be at least 2x2 and lie inside the source, because every sample reads
// a 2x2 block of taps.
void DDImage::RotatedSurface(MemoryImage* src, float x, float y, const Rect& srcRect, const Rect& clip,
                             const Color& color, DrawMode mode, double angle, float centerX, float centerY) {
    if (!std::isfinite(angle) || !std::isfinite(x) || !std::isfinite(y) || !std::isfinite(centerX) ||
        !std::isfinite(centerY))
        return;
    const Rect bounded = clip.Intersection(Rect(0, 0, mWidth, mHeight));
    FRect box;
    // ClipRotated gives the destination box covered by the turned rectangle; if it returns false,
    // nothing is drawn.
    if (!MemoryImage::ClipRotated(x, y, srcRect, bounded, angle, box, centerX, centerY)) return;
    src->UpdateAlphaFlags();
    const int sw = srcRect.mWidth, sh = srcRect.mHeight;
    if (sw < 2 || sh < 2 || srcRect.mX < 0 || srcRect.mY < 0 || srcRect.mX + sw > src->mWidth ||
        srcRect.mY + sh > src->mHeight)
        return;
    // A palette source is read through its index bytes; otherwise the 32-bit pixels are read
    // directly.
    const uint32_t* palette = src->mPalette ? src->mPalette.get() : nullptr;
    const uint8_t* indices = palette ? src->mIndices.get() : nullptr;
    const uint32_t* pixels = palette ? nullptr : src->GetPixels();
    if (palette == nullptr && pixels == nullptr) return;
    const std::size_t stride = static_cast<std::size_t>(src->mWidth);
    const std::size_t base = static_cast<std::size_t>(srcRect.mY) * stride + static_cast<std::size_t>(srcRect.mX);
    // element reads relative to the source rectangle's origin, so (0,0) is its top-left pixel.
    auto element = [&](int sx, int sy) -> uint32_t {
        const std::size_t at = base + static_cast<std::size_t>(sy) * stride + static_cast<std::size_t>(sx);
        return palette ? palette[indices[at]] : pixels[at];
    };

    const double c = std::cos(angle), s = std::sin(angle);
    // du and dv are the 16.16 steps through the source for one destination column, taken from cos
    // and sin of the angle.
    const long long du = static_cast<long long>(c * 65536.0);
    const long long dv = static_cast<long long>(s * 65536.0);

    if (!OpenSurfaceLock()) return;
    const DDLockDesc ld = mLockDesc;
    if (ld.mBitCount != 16 && ld.mBitCount != 32) {
        CloseSurfaceLock();
        return;
    }
    const Format fmt = MakeFormat(ld, *mDisplay);
    // The channel-order flag is read once per draw, so a change made during the draw does not
    // affect it.
    const bool rgbOrder = DDInterface::sRGBOrder.load();
    // Any mode other than normal takes the additive path.
    const bool additive = mode != DRAWMODE_NORMAL;
    const bool tinted = !(color == Color::White);
    const uint32_t colorAlpha = static_cast<uint32_t>(color.mAlpha) & 0xFFu;
    const uint32_t colorCh[3] = {static_cast<uint32_t>(color.mRed) & 0xFFu, static_cast<uint32_t>(color.mGreen) & 0xFFu,
                                 static_cast<uint32_t>(color.mBlue) & 0xFFu};
    uint32_t m[3];
    // m holds the colour premultiplied by its alpha; red 255 at alpha 128 gives 128.
    for (int k = 0; k < 3; ++k) m[k] = colorCh[k] * colorAlpha / 255;

    auto blend = [&](uint32_t d, const uint32_t taps[4], uint32_t u, uint32_t v) -> uint32_t {
        const Sample sm = TakeSample(taps, u, v, tinted && !additive, colorAlpha);
        const uint32_t k = 256 - sm.W;
        if (additive) {
            const ChannelInfo &r = fmt.c[0], &g = fmt.c[1], &b = fmt.c[2];
            // Additive: the weighted source channel is reduced to the field width, scaled by m,
            // added to the destination field, and saturated through that channel's table.
            const uint32_t ri = (((sm.S[0] >> (32 - r.bits)) * m[0]) >> 8) + ((d & r.mask) >> r.shift);
            const uint32_t gi = ((sm.S[1] * m[1]) >> (24 - g.bits + 8)) + ((d & g.mask) >> g.shift);
            const uint32_t bi = ((sm.S[2] * m[2]) >> (16 - b.bits + 8)) + ((d & b.mask) >> b.shift);
            return Sat(r, ri) | Sat(g, gi) | Sat(b, bi);
        }
        // A tinted normal draw scales each weighted channel by colour+1 and keeps the destination
        // scaled by k = 256 - W.
        if (tinted) {
            uint32_t out = 0;
            for (int i = 0; i < 3; ++i) {
                const ChannelInfo& ch = fmt.c[i];
                out |= ((((((sm.S[i] >> 8) * (colorCh[i] + 1)) >> (kTop[i] - ch.bits)) << ch.shift)) +
                        ((((d & ch.mask) * k) >> 8) & ch.mask));
            }
            return out;
        }
        // With RGB order on a 565 or 555 surface, the destination is spread, scaled by a 5-bit k,
        // added to the source fields packed into the same spread layout, and folded back into 16
        // bits.
        if (rgbOrder && ld.mBitCount == 16 && (ld.mGreenMask == 0x07E0u || ld.mGreenMask == 0x03E0u)) {
            const uint32_t q = (sm.R << 16) | (sm.G << 8) | sm.B;
            if (ld.mGreenMask == 0x07E0u) {
                uint32_t e = Spread565(d);
                e = (((k >> 3) * e) >> 5) & 0x07E0F81Fu;
                e += ((q & 0xFC00u) << 11) + ((q >> 3) & 0x1Fu) + ((q >> 8) & 0xF800u);
                return ((e >> 16) | e) & 0xFFFFu;
            }
            uint32_t e = Spread555(d);
            e = (((k >> 3) * e) >> 5) & 0x03E07C1Fu;
            e += ((q & 0xF800u) << 10) + ((q >> 3) & 0x1Fu) + ((q >> 9) & 0x7C00u);
            return ((e >> 16) | e) & 0xFFFFu;
        }
        // Only with RGB order are the 8-bit results placed directly at bits 16, 8 and 0; otherwise
        // the general path uses each channel's shift.
        if (rgbOrder && ld.mBitCount == 32) {
            const uint32_t r = sm.R + ((((d >> 16) & 0xFFu) * k) >> 8);
            const uint32_t g = sm.G + ((((d >> 8) & 0xFFu) * k) >> 8);
            const uint32_t b = sm.B + (((d & 0xFFu) * k) >> 8);
            return (r << 16) | (g << 8) | b;
        }
        uint32_t out = 0;
        for (int i = 0; i < 3; ++i) {
            const ChannelInfo& ch = fmt.c[i];
            out |= (((sm.S[i] >> (kTop[i] - ch.bits)) << ch.shift) + ((((d & ch.mask) * k) >> 8) & ch.mask));
        }
        return out;
    };

    // x0 and y0 are the truncated box origin; last0 is the largest column offset in a row.
    const int x0 = static_cast<int>(box.mX), y0 = static_cast<int>(box.mY);
    const int last0 = static_cast<int>(box.mWidth - 1.0);
    // dx0 is the first column's offset from the rotation centre; A and B are its turned parts and
    // stay the same for every row.
    const long double dx0 = static_cast<long double>(x0) - centerX - x;
    const long double A = c * dx0, B = s * dx0;
    // The source width and height in 16.16, used to bound u and v.
    const long long swFix = static_cast<long long>(sw) * 65536, shFix = static_cast<long long>(sh) * 65536;
    bool drew = false;
    // straight is chosen only for an exactly unturned, untinted, normal-mode draw from a
    // non-palette source into a 32-bit or 565 surface in RGB order.
    const bool straight = du == 65536 && dv == 0 && !additive && !tinted && palette == nullptr && rgbOrder &&
                          (ld.mBitCount == 32 || (ld.mBitCount == 16 && ld.mGreenMask == 0x07E0u));

    for (int i = 0; static_cast<double>(i) < box.mHeight; ++i) {
        const int Y = y0 + i;
        if (Y < 0 || Y >= ld.mHeight) continue;
        const long double dy = static_cast<long double>(Y) - centerY - y;
        // u and v are the 16.16 source position that column x0 of this row maps to.
        long long u = static_cast<long long>((A - s * dy + centerX) * 65536.0L);
        long long v = static_cast<long long>((c * dy + centerY + B) * 65536.0L);
        long long first = 0, last = last0;
        // The divisions narrow [first, last] to the columns whose u stays inside the source with
        // margin for the right-hand tap; with du of zero the whole row is either inside or
        // skipped.
        if (du >= 1) {
            if ((u >> 16) >= sw - 1) continue;
            long long t = (65536 - u) / du;
            if (t > 0) first = t;
            t = (swFix - u - 0x17FFF) / du;
            if (t < last) last = t;
        } else if (du <= -1) {
            if ((u >> 16) < 0) continue;
            long long t = (swFix - u - 0x27FFF) / du;
            if (t >= 0) first = t;
            t = (0x7FFF - u) / du;
            if (t < last) last = t;
        } else if (!(u >= 0 && u < swFix - 65536)) {
            continue;
        }
        // The same narrowing applies to v, with the earlier first/last kept when tighter.
        if (dv >= 1) {
            if ((v >> 16) >= sh - 1) continue;
            long long t = (65536 - v) / dv;
            if (t > first) first = t;
            t = (shFix - v - 0x17FFF) / dv;
            if (t < last) last = t;
        } else if (dv <= -1) {
            if ((v >> 16) < 0) continue;
            long long t = (shFix - v - 0x27FFF) / dv;
            if (t > first) first = t;
            t = -(v / dv);
            if (t < last) last = t;
        } else if (!(v >= 0 && v < shFix - 65536)) {
            continue;
        }
        // Stay on the surface, and keep every tap of both ends inside the source (the
        // coordinates move linearly, so the pixels between follow).
        first = std::max<long long>(first, -x0);
        last = std::min<long long>(last, ld.mWidth - 1 - x0);
        if (first > last) continue;
        auto tapsInside = [&](long long n) {
            const long long uu = u + n * du, vv = v + n * dv;
            return uu >= 0 && vv >= 0 && (uu >> 16) + 1 < sw && (vv >> 16) + 1 < sh;
        };
        // If either end's 2x2 block falls outside the source, the whole row is skipped.
        if (!tapsInside(first) || !tapsInside(last)) continue;
        u += first * du;
        v += first * dv;
        const int count = static_cast<int>(last - first + 1);
        const int startX = x0 + static_cast<int>(first);
        if (straight) {
            // Not turned: every pixel of the row takes the same bilinear weights.
            const uint32_t fx = (static_cast<uint32_t>(u) & 0xFFFEu) + 1, fy = (static_cast<uint32_t>(v) & 0xFFFEu) + 1;
            // The four bilinear weights are computed once for the row, because u and v fractions
            // do not change when the copy is not turned.
            const uint32_t b0 = ((65536 - fx) * (65536 - fy)) >> 16, b1 = (fx * (65536 - fy)) >> 16;
            const uint32_t b2 = ((65536 - fx) * fy) >> 16, b3 = (fx * fy) >> 16;
            // top points at the source pixel under the row's first column; bottom is the next
            // source row.
            const uint32_t* top = pixels + base + static_cast<std::size_t>(v >> 16) * stride + static_cast<std::size_t>(u >> 16);
            const uint32_t* bottom = top + stride;
            auto sample = [&](int n, uint32_t& R, uint32_t& G, uint32_t& B) {
                const uint32_t p0 = top[n], p1 = top[n + 1], p2 = bottom[n], p3 = bottom[n + 1];
                const uint32_t w0 = (b0 * (p0 >> 24)) >> 16, w1 = (b1 * (p1 >> 24)) >> 16;
                const uint32_t w2 = (b2 * (p2 >> 24)) >> 16, w3 = (b3 * (p3 >> 24)) >> 16;
                R = (((p0 >> 16) & 0xFFu) * w0 + ((p1 >> 16) & 0xFFu) * w1 + ((p2 >> 16) & 0xFFu) * w2 +
                     ((p3 >> 16) & 0xFFu) * w3) >> 8;
                G = (((p0 >> 8) & 0xFFu) * w0 + ((p1 >> 8) & 0xFFu) * w1 + ((p2 >> 8) & 0xFFu) * w2 +
                     ((p3 >> 8) & 0xFFu) * w3) >> 8;
                B = ((p0 & 0xFFu) * w0 + (p1 & 0xFFu) * w1 + (p2 & 0xFFu) * w2 + (p3 & 0xFFu) * w3) >> 8;
                // sample returns the weight still left for the destination, 256 minus the
                // alpha-weighted tap sum.
                return 256 - (w0 + w1 + w2 + w3);
            };
            if (ld.mBitCount == 32) {
                uint32_t* d = PixelAt<uint32_t>(ld, startX, Y);
                for (int n = 0; n < count; ++n) {
                    uint32_t R, G, B;
                    const uint32_t k = sample(n, R, G, B);
                    const uint32_t dd = d[n];
                    // The written 32-bit word holds only the three colour bytes; its top byte is
                    // zero.
                    d[n] = ((R + ((((dd >> 16) & 0xFFu) * k) >> 8)) << 16) | ((G + ((((dd >> 8) & 0xFFu) * k) >> 8)) << 8) |
                           (B + (((dd & 0xFFu) * k) >> 8));
                }
            } else {
                uint16_t* d = PixelAt<uint16_t>(ld, startX, Y);
                for (int n = 0; n < count; ++n) {
                    uint32_t R, G, B;
                    const uint32_t k = sample(n, R, G, B);
                    const uint32_t q = (R << 16) | (G << 8) | B;
                    uint32_t e = Spread565(d[n]);
                    e = (((k >> 3) * e) >> 5) & 0x07E0F81Fu;
                    e += ((q & 0xFC00u) << 11) + ((q >> 3) & 0x1Fu) + ((q >> 8) & 0xF800u);
                    d[n] = static_cast<uint16_t>(((e >> 16) | e) & 0xFFFFu);
                }
            }
            drew = true;
            continue;
        }
        // The general loop steps u and v by du and dv for each column and blends through the
        // shared lambda.
        for (int n = 0; n < count; ++n, u += du, v += dv) {
            const int ui = static_cast<int>(u >> 16), vi = static_cast<int>(v >> 16);
            const uint32_t taps[4] = {element(ui, vi), element(ui + 1, vi), element(ui, vi + 1), element(ui + 1, vi + 1)};
            if (ld.mBitCount == 16) {
                uint16_t* d = PixelAt<uint16_t>(ld, startX + n, Y);
                *d = static_cast<uint16_t>(blend(*d, taps, static_cast<uint32_t>(u), static_cast<uint32_t>(v)));
            } else {
                uint32_t* d = PixelAt<uint32_t>(ld, startX + n, Y);
                *d = blend(*d, taps, static_cast<uint32_t>(u), static_cast<uint32_t>(v));
            }
        }
        drew = true;
    }
    (void)drew;
    CloseSurfaceLock();
    // DropMemoryData follows every completed draw into the locked surface.
    DropMemoryData();
}

// N holds premultiplied native pixels; for a palette source it is indexed through mIndices,
// otherwise by pixel position.
void DDImage::StretchedSurface(MemoryImage* src, const Rect& vis, const FRect& fsrc, const Color& color,
                               DrawMode mode, bool mirror) {
    if (vis.mWidth <= 0 || vis.mHeight <= 0 || src->mWidth <= 0 || src->mHeight <= 0) return;
    if (!std::isfinite(fsrc.mX) || !std::isfinite(fsrc.mY) || !std::isfinite(fsrc.mWidth) || !std::isfinite(fsrc.mHeight))
        return;
    src->UpdateAlphaFlags();
    const uint32_t* N = src->GetPremultipliedNativeData(mDisplay);
    if (N == nullptr) return;
    const uint8_t* indices = src->mPalette ? src->mIndices.get() : nullptr;
    // The copy fast path needs opaque, which holds only when no alpha flag is set or pending.
    const bool opaque = !src->mForcedAlphaFlags && !src->mAlphaCheckPending && !src->mHasTranslucent &&
                        !src->mHasTransparent;
    StretchedNative(N, indices, src->mWidth, src->mHeight, opaque, vis, fsrc, color, mode, mirror);
}

// The source is first filtered to exactly vis size, then converted and drawn one to one by the
// stretch loop.
void DDImage::SmoothSurface(MemoryImage* src, const Rect& vis, const FRect& fsrc, const Color& color,
                            DrawMode mode) {
    if (vis.mWidth <= 0 || vis.mHeight <= 0) return;
    // The smooth result, in the premultiplied native form, drawn one to one by the
    // stretch loop. The buffer lives on for the thread's next stretch.
    thread_local std::vector<uint32_t> smooth;
    const std::size_t count = static_cast<std::size_t>(vis.mWidth) * static_cast<std::size_t>(vis.mHeight);
    // assign resizes and zeroes the buffer for each call, so data from the previous stretch never
    // shows through.
    smooth.assign(count, 0u);
    if (!MemoryImage::StretchSmoothPixels(smooth.data(), vis.mWidth, vis.mHeight, src,
                                          Rect(0, 0, vis.mWidth, vis.mHeight), fsrc, false))
        return;
    bool opaque = true;
    for (uint32_t& p : smooth) {
        // opaque is tested on the alpha byte before conversion; one pixel below 255 turns off the
        // copy path.
        opaque = opaque && (p >> 24) == 255;
        p = MemoryImage::PremultipliedNative(p, *mDisplay);
    }
    StretchedNative(smooth.data(), nullptr, vis.mWidth, vis.mHeight, opaque, vis,
                    FRect(0, 0, vis.mWidth, vis.mHeight), color, mode, false);
    // One very large stretch does not pin its buffer for the thread's lifetime.
    if (smooth.capacity() > (std::size_t{1} << 20)) std::vector<uint32_t>().swap(smooth);
}

// Nearest-pixel stretch: each destination column and row picks a source index in 16.16 steps,
// clamped into the source, then either copies or blends.
void DDImage::StretchedNative(const uint32_t* N, const uint8_t* indices, int srcWidth, int srcHeight, bool opaque,
                              const Rect& vis, const FRect& fsrc, const Color& color, DrawMode mode, bool mirror) {
    if (mNoLock || !OpenSurfaceLock()) return;
    const DDLockDesc ld = mLockDesc;
    if (ld.mBitCount != 16 && ld.mBitCount != 32) {
        CloseSurfaceLock();
        return;
    }
    const Format fmt = MakeFormat(ld, *mDisplay);
    const bool additive = mode != DRAWMODE_NORMAL;
    const bool tinted = !(color == Color::White);
    const uint32_t ca = static_cast<uint32_t>(color.mAlpha) & 0xFFu;
    const uint32_t m[3] = {(static_cast<uint32_t>(color.mRed) & 0xFFu) * ca / 255,
                           (static_cast<uint32_t>(color.mGreen) & 0xFFu) * ca / 255,
                           (static_cast<uint32_t>(color.mBlue) & 0xFFu) * ca / 255};

    // In normal untinted mode the premultiplied source is added to the destination scaled by 256 -
    // a, and a = 0 leaves it untouched; additive mode saturates through the tables.
    auto blend = [&](uint32_t d, uint32_t c) -> uint32_t {
        const uint32_t a = c >> 24;
        if (!additive) {
            if (!tinted) {
                if (a == 0) return d;
                const uint32_t k = 256 - a;
                uint32_t out = c;
                for (const ChannelInfo& ch : fmt.c) out += (((d & ch.mask) * k) >> 8) & ch.mask;
                return out;
            }
            // With a tint, the effective alpha is a*ca/255, and each source channel is weighted by
            // the premultiplied tint m.
            const uint32_t A = a * ca / 255;
            if (A == 0) return d;
            const uint32_t k = 256 - A;
            uint32_t out = 0;
            for (int i = 0; i < 3; ++i) {
                const ChannelInfo& ch = fmt.c[i];
                out += ((((d & ch.mask) * k) + ((c & ch.mask) * m[i])) >> 8) & ch.mask;
            }
            return out;
        }
        if (c == 0) return d;
        uint32_t out = 0;
        for (int i = 0; i < 3; ++i) {
            const ChannelInfo& ch = fmt.c[i];
            const uint32_t dc = (d & ch.mask) >> ch.shift;
            out |= tinted ? Sat(ch, (((c & ch.mask) >> ch.shift) * m[i]) / 256 + dc)
                          : Sat(ch, ((d & ch.mask) + (c & ch.mask)) >> ch.shift);
        }
        return out;
    };

    // The steps are 16.16 source pixels per destination pixel; a 50-wide source drawn 100 wide
    // gives 32768, so each source column appears twice.
    const long long stepX = static_cast<long long>(fsrc.mWidth * 65536.0 / vis.mWidth);
    const long long stepY = static_cast<long long>(65536.0 * fsrc.mHeight / vis.mHeight);
    long long v = static_cast<long long>(fsrc.mY * 65536.0);
    const long long u0 = static_cast<long long>(fsrc.mX * 65536.0);
    // Columns that fall on the surface.
    int i0, i1;
    // i0..i1 are the vis columns that land on the surface; mirrored drawing counts them from the
    // right edge.
    if (!mirror) {
        i0 = std::max(0, -vis.mX);
        i1 = std::min(vis.mWidth, ld.mWidth - vis.mX);
    } else {
        i0 = std::max(0, vis.mX + vis.mWidth - ld.mWidth);
        i1 = std::min(vis.mWidth, vis.mX + vis.mWidth);
    }
    const long long maxX = srcWidth - 1, maxY = srcHeight - 1;
    // Source columns of the columns that fall on the surface, kept for the thread's next
    // stretch.
    thread_local std::vector<uint32_t> columns;
    // The source column of each visible column is worked out once and clamped to 0..maxX, so rows
    // only add their row base.
    columns.resize(static_cast<std::size_t>(std::max(0, i1 - i0)));
    {
        long long u = u0 + static_cast<long long>(i0) * stepX;
        for (int i = i0; i < i1; ++i, u += stepX)
            columns[static_cast<std::size_t>(i - i0)] = static_cast<uint32_t>(std::clamp<long long>(u >> 16, 0, maxX));
    }
    const uint32_t* cols = columns.data();
    // An opaque source drawn untinted in normal mode is stored as it is: the blend of a
    // full-alpha pixel is the pixel.
    const bool copy = !additive && !tinted && opaque;
    // leftX is the leftmost surface column drawn in either direction, and it is where the copied
    // spans start.
    const int leftX = mirror ? vis.mX + vis.mWidth - i1 : vis.mX + i0; // leftmost column drawn
    const std::size_t spanBytes = static_cast<std::size_t>(std::max(0, i1 - i0)) * (ld.mBitCount / 8);
    // When consecutive rows map to the same source row, the previous destination span is copied
    // with memcpy instead of being read again.
    long long copiedSy = -1;
    const uint8_t* copiedRow = nullptr;
    for (int row = 0; row < vis.mHeight; ++row, v += stepY) {
        const int Y = vis.mY + row;
        if (Y < 0 || Y >= ld.mHeight || i1 <= i0) continue;
        const long long sy = std::clamp<long long>(v >> 16, 0, maxY);
        const std::size_t rowBase = static_cast<std::size_t>(sy) * static_cast<std::size_t>(srcWidth);
        auto read = [&](int i) {
            const std::size_t at = rowBase + cols[i - i0];
            return indices ? N[indices[at]] : N[at];
        };
        if (copy) {
            uint8_t* out = PixelAt<uint8_t>(ld, 0, Y) + static_cast<std::size_t>(leftX) * (ld.mBitCount / 8);
            if (sy == copiedSy) {
                std::memcpy(out, copiedRow, spanBytes);
            } else if (ld.mBitCount == 16) {
                uint16_t* d = PixelAt<uint16_t>(ld, leftX, Y);
                // Mirrored copies write column i at i1-1-i, so the leftmost written pixel comes
                // from the last visible column.
                for (int i = i0; i < i1; ++i) d[mirror ? i1 - 1 - i : i - i0] = static_cast<uint16_t>(read(i));
            } else {
                uint32_t* d = PixelAt<uint32_t>(ld, leftX, Y);
                for (int i = i0; i < i1; ++i) d[mirror ? i1 - 1 - i : i - i0] = read(i);
            }
            copiedSy = sy;
            copiedRow = out;
            continue;
        }
        for (int i = i0; i < i1; ++i) {
            const uint32_t c = read(i);
            // X mirrors each column about the vis rectangle, matching the copy path's layout.
            const int X = mirror ? vis.mX + vis.mWidth - 1 - i : vis.mX + i;
            if (ld.mBitCount == 16) {
                uint16_t* d = PixelAt<uint16_t>(ld, X, Y);
                *d = static_cast<uint16_t>(blend(*d, c));
            } else {
                uint32_t* d = PixelAt<uint32_t>(ld, X, Y);
                *d = blend(*d, c);
            }
        }
    }
    CloseSurfaceLock();
    DropMemoryData();
}

// Each span pixel is blended with the colour, weighted by its coverage byte times the colour's
// alpha.
void DDImage::CoverageSurface(const Span* spans, int count, const Color& color, const uint8_t* coverage,
                              int coverageX, int coverageY, int coveragePitch, int coverageHeight) {
    if (count <= 0 || spans == nullptr || coverage == nullptr) return;
    if (mNoLock || !OpenSurfaceLock()) return;
    const DDLockDesc ld = mLockDesc;
    if (ld.mBitCount != 16 && ld.mBitCount != 32) {
        CloseSurfaceLock();
        return;
    }
    const uint32_t R = ld.mRedMask, G = ld.mGreenMask, B = ld.mBlueMask;
    const uint32_t cr = static_cast<uint32_t>(color.mRed) & 0xFFu, cg = static_cast<uint32_t>(color.mGreen) & 0xFFu,
                   cb = static_cast<uint32_t>(color.mBlue) & 0xFFu, ca = static_cast<uint32_t>(color.mAlpha) & 0xFFu;
    // q is the colour packed once into the surface masks.
    const uint32_t q = (((B * cb) >> 8) & B) | (((G * cg) >> 8) & G) | (((R * cr) >> 8) & R);
    for (int n = 0; n < count; ++n) {
        const Span& sp = spans[n];
        const int row = sp.y - coverageY;
        // Spans on rows outside the surface or outside the coverage rows are skipped whole.
        if (sp.y < 0 || sp.y >= ld.mHeight || row < 0 || row >= coverageHeight) continue;
        // Only the part of the span that lies on the surface and inside the coverage.
        const int from = std::max({sp.x, 0, coverageX});
        const int to = std::min({sp.x + sp.width, ld.mWidth, coverageX + coveragePitch});
        for (int x = from; x < to; ++x) {
            const uint32_t cov = coverage[static_cast<std::size_t>(row) * static_cast<std::size_t>(coveragePitch) +
                                          static_cast<std::size_t>(x - coverageX)];
            // The coverage scales the alpha as (cov+1)*ca >> 8: 255 with alpha 255 gives 255, and
            // 0 gives 0.
            const uint32_t A = ((cov + 1) * ca) >> 8;
            auto mix = [&](uint32_t d) {
                auto ch = [&](uint32_t M) { return ((((d & M) * (256 - A)) + ((q & M) * A)) >> 8) & M; };
                return ch(R) | ch(G) | ch(B);
            };
            if (ld.mBitCount == 16) {
                uint16_t* d = PixelAt<uint16_t>(ld, x, sp.y);
                *d = static_cast<uint16_t>(mix(*d));
            } else {
                uint32_t* d = PixelAt<uint32_t>(ld, x, sp.y);
                *d = mix(*d);
            }
        }
    }
    CloseSurfaceLock();
    DropMemoryData();
}

} // namespace Zesty
