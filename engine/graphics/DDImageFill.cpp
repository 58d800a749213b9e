// Fills and lines drawn straight into the locked surface. Each operation converts the
// colour once into the surface format, with its own rounding, then writes the pixels.
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "engine/graphics/DDImage.h"
#include "engine/graphics/DDSurfacePixels.h"

namespace Zesty {

using namespace ddpixels;

namespace {

// Each member holds one channel of a Color after masking to 0..255, widened so products such as
// alpha times channel (at most 65025) cannot overflow.
struct Rgba {
    uint32_t r, g, b, a;
};

Rgba Channels(const Color& c) {
    return Rgba{static_cast<uint32_t>(c.mRed) & 0xFFu, static_cast<uint32_t>(c.mGreen) & 0xFFu,
                static_cast<uint32_t>(c.mBlue) & 0xFFu, static_cast<uint32_t>(c.mAlpha) & 0xFFu};
}

// The saturating add of a fixed addend per channel, shared by the additive fill and line.
struct AdditivePixel {
    // The arrays are indexed blue, green, red, the order the constructor fills them in; mask comes
    // from the lock description, while shift, bit width and tables come from the display.
    uint32_t mask[3];
    int shift[3];
    uint32_t add[3];
    const int* table[3];
    int tableMax[3];

    // The addend per channel is the colour channel weighted by alpha, then reduced to the
    // channel's bit width; for example red 200 at alpha 255 in a 5-bit field gives 255*200/255 =
    // 200, shifted down by 8-5 = 3 to 25.
    AdditivePixel(const DDLockDesc& ld, const DDInterface& d, const Color& color) {
        const Rgba c = Channels(color);
        const uint32_t value[3] = {c.b, c.g, c.r};
        const uint32_t masks[3] = {ld.mBlueMask, ld.mGreenMask, ld.mRedMask};
        const int shifts[3] = {d.mBlueShift, d.mGreenShift, d.mRedShift};
        const int bits[3] = {d.mBlueBits, d.mGreenBits, d.mRedBits};
        const std::vector<int>* tables[3] = {&d.BlueTable(), &d.GreenTable(), &d.RedTable()};
        for (int k = 0; k < 3; ++k) {
            mask[k] = masks[k];
            shift[k] = std::clamp(shifts[k], 0, 31);
            const int down = std::clamp(8 - bits[k], 0, 31);
            add[k] = ((c.a * value[k]) / 255) >> down;
            // An empty table is stored as null, and operator() then skips that channel, so it
            // comes out as zero in the written pixel.
            table[k] = tables[k]->empty() ? nullptr : tables[k]->data();
            tableMax[k] = static_cast<int>(tables[k]->size()) - 1;
        }
    }
    // Each channel field is extracted, the addend added, and the sum clamped to the last table
    // index before lookup; a red field of 20 plus 25 is 45, clamped to 31 for a 32-entry table,
    // and the table value is shifted back into place.
    uint32_t operator()(uint32_t d) const {
        uint32_t out = 0;
        for (int k = 0; k < 3; ++k) {
            if (table[k] == nullptr) continue;
            const uint32_t i = std::min<uint32_t>(((d & mask[k]) >> shift[k]) + add[k], static_cast<uint32_t>(tableMax[k]));
            out |= static_cast<uint32_t>(table[k][i]) << shift[k];
        }
        return out;
    }
};

// The plain line's colour rule: an opaque colour is written as it stands, a translucent
// one blended.
struct LinePixel {
    // R, G and B are the surface masks, v is the fully packed colour, S is the colour already
    // scaled by alpha, and inv is the weight 256 - alpha kept from the destination.
    uint32_t R, G, B, v, S, inv;
    bool opaque;
    LinePixel(const DDLockDesc& ld, const Color& color) : R(ld.mRedMask), G(ld.mGreenMask), B(ld.mBlueMask) {
        const Rgba c = Channels(color);
        opaque = c.a == 255;
        inv = 256 - c.a;
        // full scales an 8-bit channel onto its mask with half-mask rounding; part first
        // multiplies the channel by alpha (rounded, shifted by 8) and then scales the result onto
        // the mask in the same way.
        auto full = [](uint32_t ch, uint32_t M) { return ((ch * M + (M >> 1)) >> 8) & M; };
        auto part = [&](uint32_t ch, uint32_t M) { return (((((c.a * ch + 128) >> 8) * M) + (M >> 1)) >> 8) & M; };
        v = full(c.r, R) + full(c.g, G) + full(c.b, B);
        S = part(c.r, R) + part(c.g, G) + part(c.b, B);
    }
    // The translucent case scales every destination channel by inv/256 with rounding and then adds
    // S, the alpha-scaled source worked out once in the constructor.
    uint32_t operator()(uint32_t d) const {
        if (opaque) return v;
        auto keep = [&](uint32_t M) { return ((((d & M) * inv) + (M >> 1)) >> 8) & M; };
        return keep(R) + keep(G) + keep(B) + S;
    }
};

// Writes one pixel through a rule, for either depth, only inside the surface.
template <typename Rule>
inline void Plot(const DDLockDesc& ld, int x, int y, const Rule& rule) {
    // Off-surface points are dropped here, so the line walks may step outside the surface freely;
    // any depth other than 16 is written as a 32-bit word, and every caller first checks for 16 or
    // 32.
    if (!Inside(ld, x, y)) return;
    if (ld.mBitCount == 16) {
        uint16_t& d = Row16(ld, y)[x];
        d = static_cast<uint16_t>(rule(d));
    } else {
        uint32_t& d = Row32(ld, y)[x];
        d = rule(d);
    }
}

// The plain line walk: from the end with the smaller major coordinate towards the other,
// stopping once the minor coordinate leaves the end points' bounding box.
template <typename Rule>
void WalkLine(const DDLockDesc& ld, double x1, double y1, double x2, double y2, const Rule& rule) {
    // The axis with the larger absolute delta is the major one; equal deltas make y major because
    // the test is strict.
    const double dx = x2 - x1, dy = y2 - y1;
    const bool xMajor = std::fabs(dx) > std::fabs(dy);
    double sx = x1, sy = y1, ex = x2, ey = y2;
    // The end points are swapped so that the walk always runs towards a larger major coordinate;
    // the minor direction is carried in step.
    if ((xMajor ? dx : dy) < 0) {
        std::swap(sx, ex);
        std::swap(sy, ey);
    }
    const double minorDelta = xMajor ? ey - sy : ex - sx;
    const int step = minorDelta < 0 ? -1 : 1;
    const double D = std::fabs(minorDelta);
    const double L = xMajor ? ex - sx : ey - sy;
    // The bounding box of the truncated end points is what the walk checks each time it moves
    // along the minor axis.
    const int loX = static_cast<int>(std::min(x1, x2)), hiX = static_cast<int>(std::max(x1, x2));
    const int loY = static_cast<int>(std::min(y1, y2)), hiY = static_cast<int>(std::max(y1, y2));

    int px = static_cast<int>(sx), py = static_cast<int>(sy);
    Plot(ld, px, py, rule);
    const double startMinor = xMajor ? sy : sx;
    // f is the fractional part of the start's minor coordinate, so a start that sits lower inside
    // its pixel seeds a larger error term.
    const double f = startMinor - std::trunc(startMinor);
    const long long twoD = static_cast<long long>(2 * D);
    // Bresenham-style error term: it starts at f*2D + (2D - L); for (0,0) to (4,2) D=2, L=4, e=0,
    // and the plots go (0,0), (1,0), (2,1), (3,1), (4,2) as e alternates between 4 and 0.
    long long e = static_cast<long long>(f * static_cast<double>(twoD) + static_cast<double>(static_cast<long long>(2 * D - L)));
    const long long inc1 = twoD;
    const long long inc2 = static_cast<long long>(2 * (D - L));
    const double endMajor = xMajor ? ex : ey;
    int minor = xMajor ? py : px;
    // The first plotted step is one past the truncated start, and the loop runs while the integer
    // major value does not pass the end's real major coordinate.
    for (int major = static_cast<int>((xMajor ? sx : sy) + 1); static_cast<double>(major) <= endMajor; ++major) {
        if (e > 0) {
            minor += step;
            const int cx = xMajor ? major : minor, cy = xMajor ? minor : major;
            // A minor step that leaves the box ends the whole line rather than only skipping that
            // pixel.
            if (cx < loX || cx > hiX || cy < loY || cy > hiY) break;
            e += inc2;
        } else {
            e += inc1;
        }
        Plot(ld, xMajor ? major : minor, xMajor ? minor : major, rule);
    }
}

} // namespace

// Every path that opens the lock closes it again; empty clips and unsupported depths close it
// before returning.
void DDImage::FillRectNormal(const Rect& rect, const Color& color) {
    // When locking is disabled or fails, nothing is written and no close is made.
    if (mNoLock || !OpenSurfaceLock()) return;
    const DDLockDesc ld = mLockDesc;
    const Rect r = rect.Intersection(Rect(0, 0, ld.mWidth, ld.mHeight));
    if (r.mWidth <= 0 || r.mHeight <= 0 || (ld.mBitCount != 16 && ld.mBitCount != 32)) {
        CloseSurfaceLock();
        return;
    }
    const Rgba c = Channels(color);
    const uint32_t R = ld.mRedMask, G = ld.mGreenMask, B = ld.mBlueMask;
    if (ld.mBitCount == 16) {
        // The 16-bit opaque path scales by (ch+1) so that 255 maps exactly onto the mask: 256*M >>
        // 8 is M, and 0 gives 0 after masking.
        if (c.a == 255) {
            const uint16_t v = static_cast<uint16_t>((((c.b + 1) * B >> 8) & B) | (((c.g + 1) * G >> 8) & G) |
                                                     (((c.r + 1) * R >> 8) & R));
            for (int y = r.mY; y < r.mY + r.mHeight; ++y) std::fill_n(Row16(ld, y) + r.mX, r.mWidth, v);
        } else {
            // Translucent 16-bit fills premultiply each channel by alpha with rounding, then scale
            // it onto the mask with the same +1 rule as the opaque path.
            auto part = [&](uint32_t ch, uint32_t M) { return (((((c.a * ch + 128) >> 8) + 1) * M) >> 8) & M; };
            const uint32_t S = part(c.b, B) + part(c.g, G) + part(c.r, R);
            const uint32_t inv = 256 - c.a;
            for (int y = r.mY; y < r.mY + r.mHeight; ++y) {
                uint16_t* row = Row16(ld, y) + r.mX;
                for (int i = 0; i < r.mWidth; ++i) {
                    const uint32_t d = row[i];
                    // Each destination channel is multiplied by 256 - alpha with the mask added as
                    // rounding, masked, and summed with S; the fields do not overlap, so the sum
                    // acts like an OR.
                    row[i] = static_cast<uint16_t>((((d & B) * inv + B) >> 8 & B) + (((d & G) * inv + G) >> 8 & G) + S +
                                                   (((d & R) * inv + R) >> 8 & R));
                }
            }
        }
    } else {
        if (c.a == 255) {
            // The 32-bit opaque value is scaled as ch*M >> 8, with no +1 step, unlike the 16-bit
            // path.
            const uint32_t v = ((c.b * B >> 8) & B) | ((c.g * G >> 8) & G) | ((c.r * R >> 8) & R);
            for (int y = r.mY; y < r.mY + r.mHeight; ++y) std::fill_n(Row32(ld, y) + r.mX, r.mWidth, v);
        } else {
            // Here the premultiply rounds with 127 instead of 128, and the destination channels
            // below are scaled without any rounding term.
            auto part = [&](uint32_t ch, uint32_t M) { return (((((c.a * ch + 127) >> 8) + 1) * M) >> 8) & M; };
            const uint32_t S = part(c.b, B) + part(c.g, G) + part(c.r, R);
            const uint32_t inv = 256 - c.a;
            for (int y = r.mY; y < r.mY + r.mHeight; ++y) {
                uint32_t* row = Row32(ld, y) + r.mX;
                for (int i = 0; i < r.mWidth; ++i) {
                    const uint32_t d = row[i];
                    row[i] = ((d & B) * inv >> 8 & B) + ((d & G) * inv >> 8 & G) + S + ((d & R) * inv >> 8 & R);
                }
            }
        }
    }
    CloseSurfaceLock();
}

// The additive fill clips like the normal fill, then runs each pixel of the clipped rectangle
// through the saturating table rule.
void DDImage::FillRectAdditive(const Rect& rect, const Color& color) {
    if (mNoLock || !OpenSurfaceLock()) return;
    const DDLockDesc ld = mLockDesc;
    const Rect r = rect.Intersection(Rect(0, 0, ld.mWidth, ld.mHeight));
    if (r.mWidth > 0 && r.mHeight > 0 && (ld.mBitCount == 16 || ld.mBitCount == 32)) {
        // The display supplies the shifts, bit widths and saturation tables, so mDisplay must be
        // set whenever the surface can be locked.
        const AdditivePixel rule(ld, *mDisplay, color);
        for (int y = r.mY; y < r.mY + r.mHeight; ++y)
            for (int x = r.mX; x < r.mX + r.mWidth; ++x) Plot(ld, x, y, rule);
    }
    CloseSurfaceLock();
}

// Non-finite end points are rejected before the lock is taken, so the walk never converts NaN or
// infinity to int.
void DDImage::DrawLineNormal(double x1, double y1, double x2, double y2, const Color& color) {
    if (!Finite(x1, y1, x2, y2)) return;
    if (mNoLock || !OpenSurfaceLock()) return;
    // For other depths the lock is still closed, and nothing is drawn.
    if (mLockDesc.mBitCount == 16 || mLockDesc.mBitCount == 32) WalkLine(mLockDesc, x1, y1, x2, y2, LinePixel(mLockDesc, color));
    CloseSurfaceLock();
}

void DDImage::DrawLineAdditive(double x1, double y1, double x2, double y2, const Color& color) {
    if (!Finite(x1, y1, x2, y2)) return;
    if (mNoLock || !OpenSurfaceLock()) return;
    if (mLockDesc.mBitCount == 16 || mLockDesc.mBitCount == 32)
        WalkLine(mLockDesc, x1, y1, x2, y2, AdditivePixel(mLockDesc, *mDisplay, color));
    CloseSurfaceLock();
}

void DDImage::DrawLineAAAdditive(double, double, double, double, const Color&) {
    // An additive anti-aliased line is not drawn on a surface.
}

// The anti-aliased line keeps a 16.16 fraction in acc; at each step along the major axis it blends
// one pixel with weight 255 - fraction and its neighbour with the fraction.
void DDImage::DrawLineAANormal(double x1, double y1, double x2, double y2, const Color& color) {
    if (!Finite(x1, y1, x2, y2)) return;
    // A surface that may not be locked is never written.
    if (mNoLock || !OpenSurfaceLock()) return;
    const DDLockDesc ld = mLockDesc;
    if (ld.mBitCount != 16 && ld.mBitCount != 32) {
        CloseSurfaceLock();
        return;
    }
    const Rgba c = Channels(color);
    const uint32_t R = ld.mRedMask, G = ld.mGreenMask, B = ld.mBlueMask;
    // v is the colour packed into the surface format once, as ch*M >> 8 per channel.
    const uint32_t v = ((c.b * B >> 8) & B) | ((c.g * G >> 8) & G) | ((c.r * R >> 8) & R);
    // The spread path applies only to 16-bit 565 or 555 layouts; Spread565/Spread555 open gaps
    // between the fields so all three blend with one multiply, using a 5-bit weight (w >> 3).
    const bool spread = ld.mBitCount == 16 && (G == 0x07E0u || G == 0x03E0u);
    const uint32_t spreadMask = G == 0x07E0u ? 0x07E0F81Fu : 0x03E07C1Fu;
    auto spreadOf = [G](uint32_t x) { return G == 0x07E0u ? Spread565(x) : Spread555(x); };

    auto blend = [&](int x, int y, uint32_t w) {
        // A translucent colour scales the coverage weight, for example w 255 at alpha 127 gives
        // 255*128 >> 8 = 127.
        if (c.a < 255) w = (w * (c.a + 1)) >> 8;
        Plot(ld, x, y, [&](uint32_t d) -> uint32_t {
            // In 32-bit mode red and blue blend together in the 0xFF00FF lanes and green blends on
            // its own; bits above the low 24 come out as zero.
            if (ld.mBitCount == 32)
                return ((((v & 0xFF00FFu) * w + (d & 0xFF00FFu) * (256 - w)) >> 8) & 0xFF00FFu) |
                       ((((v & 0xFF00u) * w + (d & 0xFF00u) * (256 - w)) >> 8) & 0xFF00u);
            if (spread)
                return Fold(((spreadOf(v) * (w >> 3)) >> 5) & spreadMask) +
                       Fold(((spreadOf(d) * ((256 - w) >> 3)) >> 5) & spreadMask);
            auto ch = [&](uint32_t M) { return (((d & M) * (256 - w) + (v & M) * w) >> 8) & M; };
            return ch(R) + ch(G) + ch(B);
        });
    };

    // The end points are truncated and then ordered so that ty1 <= ty2; after this swap only the x
    // direction can be negative, and xstep records it.
    int tx1 = static_cast<int>(x1), ty1 = static_cast<int>(y1), tx2 = static_cast<int>(x2), ty2 = static_cast<int>(y2);
    double X1 = x1, Y1 = y1, X2 = x2, Y2 = y2;
    if (ty2 < ty1) {
        std::swap(tx1, tx2);
        std::swap(ty1, ty2);
        std::swap(X1, X2);
        std::swap(Y1, Y2);
    }
    const int xs = tx1, ys = ty1, xe = tx2, ye = ty2;
    const double DX = X2 - X1, DY = Y2 - Y1;
    const int dxi = xe - xs, dyi = ye - ys;
    const int xstep = dxi >= 0 ? 1 : -1;
    // acc starts from the product of the start's fractional offsets; at (10.5, 20.5) that is
    // 65536*0.25 = 16384, a weight of 64, so the first pixel is blended with 191.
    uint32_t acc = static_cast<uint32_t>(static_cast<long long>(65536.0 * std::fabs(Y1 - ys) * std::fabs(X1 - xs)));
    auto weight = [&acc]() { return (acc >> 8) & 0xFFu; };

    blend(xs, ys, 255 - weight());
    // A line whose truncated ends coincide draws only the start pixel.
    if (dxi == 0 && dyi == 0) {
        CloseSurfaceLock();
        return;
    }
    int x = xs, y = ys;
    // rowLength is the pitch counted in pixels, and it bounds the x neighbour in the steep case.
    const int rowLength = ld.mBitCount == 32 ? ld.mPitch / 4 : ld.mPitch / 2;
    // Steep case: y moves one row per step and x moves by xstep each time acc carries past
    // 0x10000; DX 2 over DY 8 gives slope 16384, so x moves once every four rows.
    if (std::abs(dxi) < dyi) {
        const uint32_t slope = DY > 0 ? static_cast<uint32_t>(static_cast<long long>(65536.0 * std::fabs(DX) / DY)) : 0;
        // Only the dyi-1 interior rows are walked; the end pixel is blended after the loop.
        for (int i = 0; i < dyi - 1; ++i) {
            acc += slope;
            if (acc >= 0x10000u) {
                x += xstep;
                acc &= 0xFFFFu;
            }
            ++y;
            blend(x, y, 255 - weight());
            if (x < rowLength - 1) blend(x + xstep, y, weight());
        }
    } else {
        // Shallow case: x moves one column per step and y moves down a row each time the fraction
        // carries.
        const double adx = std::fabs(DX);
        const uint32_t slope = adx > 0 ? static_cast<uint32_t>(static_cast<long long>(65536.0 * DY / adx)) : 0;
        for (int i = 0; i < std::abs(dxi) - 1; ++i) {
            acc += slope;
            if (acc >= 0x10000u) {
                ++y;
                acc &= 0xFFFFu;
            }
            x += xstep;
            blend(x, y, 255 - weight());
            // The lower neighbour is blended only while y is above the last surface row.
            if (y < ld.mHeight - 1) blend(x, y + 1, weight());
        }
    }
    // The end pixel takes whatever weight the accumulator holds after the final step.
    blend(xe, ye, 255 - weight());
    CloseSurfaceLock();
}

} // namespace Zesty
