// The surface blitters: plain, additive, multiplied and mirrored copies of a source image
// into the locked surface, in the display's 16-bit or 32-bit format.
#include <algorithm>
#include <cstddef>

#include "engine/graphics/DDImage.h"
#include "engine/graphics/DDSurfacePixels.h"

namespace Zesty {

using namespace ddpixels;

namespace {

// Keeps a one-to-one copy inside both images. Mirrored, destination column
// x + width - 1 - i shows source column srcRect.x + i, so a cut on one side of the source
// is a cut on the other side of the destination.
bool ClipCopy(int& x, int& y, Rect& s, int srcW, int srcH, int dstW, int dstH, bool mirror) {
    // When the source starts left of its own edge, the cut columns are dropped. Unmirrored, the
    // destination start moves right by the same amount. Mirrored, those columns would have landed
    // at the destination's right end, so x stays. Example: s.mX = -3, width 10 gives mX 0 and
    // width 7, with x += 3 only when unmirrored.
    if (s.mX < 0) {
        const int cut = -s.mX;
        s.mX = 0;
        s.mWidth -= cut;
        if (!mirror) x += cut;
    }
    // Columns past the source's right edge are dropped. Mirrored, they would have been the
    // leftmost destination columns, so x moves right by the cut.
    if (s.mX + s.mWidth > srcW) {
        const int cut = s.mX + s.mWidth - srcW;
        s.mWidth -= cut;
        if (mirror) x += cut;
    }
    // Rows are never mirrored, so a cut at the top always moves both the source start and y by the
    // same amount.
    if (s.mY < 0) {
        y -= s.mY;
        s.mHeight += s.mY;
        s.mY = 0;
    }
    if (s.mY + s.mHeight > srcH) s.mHeight = srcH - s.mY;
    // Destination columns left of 0 are dropped. Unmirrored, they showed the first source columns,
    // so s.mX advances. Mirrored, they showed the last source columns, so only the width shrinks.
    if (x < 0) {
        const int cut = -x;
        x = 0;
        s.mWidth -= cut;
        if (!mirror) s.mX += cut;
    }
    // Destination columns past the right edge are dropped. Mirrored, these show the first source
    // columns, so s.mX advances. Unmirrored, the source's tail is simply cut.
    if (x + s.mWidth > dstW) {
        const int cut = x + s.mWidth - dstW;
        s.mWidth -= cut;
        if (mirror) s.mX += cut;
    }
    if (y < 0) {
        s.mY -= y;
        s.mHeight += y;
        y = 0;
    }
    if (y + s.mHeight > dstH) s.mHeight = dstH - y;
    // A width or height of zero or below after the cuts means nothing overlaps. Callers then draw
    // nothing.
    return s.mWidth > 0 && s.mHeight > 0;
}

// Walks the source rectangle row by row in runs (lengths from the run table). Runs whose
// first value the skip test accepts leave the destination as it is; every pixel of the
// other runs goes to pix(destination pixel, source value, run's first value).
template <typename P, typename Skip, typename Pix>
void WalkRuns(const DDLockDesc& ld, const MemoryImage& src, const uint32_t* native, const uint8_t* runs, int x,
              int y, const Rect& sr, bool mirror, Skip skip, Pix pix) {
    // A palettised source stores one byte index per pixel. native then holds one converted value
    // per palette entry and is read through the index.
    const uint8_t* indices = src.mPalette ? src.mIndices.get() : nullptr;
    for (int k = 0; k < sr.mHeight; ++k) {
        // The row offset is computed in ptrdiff_t so a large row number times the pitch cannot
        // overflow int. The row is not offset by x here; dx adds it below.
        P* row = reinterpret_cast<P*>(ld.mBits + static_cast<std::ptrdiff_t>(y + k) * ld.mPitch);
        const std::size_t base = static_cast<std::size_t>(sr.mY + k) * static_cast<std::size_t>(src.mWidth) +
                                 static_cast<std::size_t>(sr.mX);
        int i = 0;
        while (i < sr.mWidth) {
            const std::size_t at = base + static_cast<std::size_t>(i);
            // A zero run entry counts as 1 so the walk always advances. A run is cut to what is
            // left of the rectangle. Example: an entry of 40 with 12 columns left gives len 12.
            const int len = std::min(std::max<int>(runs[at], 1), sr.mWidth - i);
            // The run's first value decides whether the whole run is skipped. It is also passed to
            // pix, so every pixel of a run is treated by its first pixel's class.
            const uint32_t first = indices ? native[indices[at]] : native[at];
            if (!skip(first)) {
                for (int j = 0; j < len; ++j) {
                    const std::size_t a = at + static_cast<std::size_t>(j);
                    const uint32_t s = indices ? native[indices[a]] : native[a];
                    // Mirrored, the walk fills the destination span from its right end leftwards.
                    const int dx = mirror ? x + sr.mWidth - 1 - (i + j) : x + i + j;
                    pix(row[dx], s, first);
                }
            }
            i += len;
        }
    }
}

// The alpha byte sits on top of each native value. Transparent means an alpha of 0, and Opaque
// means an alpha of 0xFF.
inline bool Transparent(uint32_t s) { return s < 0x01000000u; }
inline bool Opaque(uint32_t s) { return s >= 0xFF000000u; }

// One colour channel of the locked surface: its mask, its shift and bit width from the display,
// and the display's saturation table with its last valid index.
struct Channel {
    uint32_t mask;
    int shift;
    int bits;
    const int* table;
    int tableMax;
};

struct Channels {
    Channel c[3]; // blue, green, red
};

// Masks come from the lock and shifts, widths and tables from the display. An empty table gives a
// null pointer and tableMax -1, and Saturate then yields 0.
Channels MakeChannels(const DDLockDesc& ld, const DDInterface& d) {
    Channels ch{};
    auto make = [](uint32_t mask, int shift, int bits, const std::vector<int>& t) {
        return Channel{mask, shift, bits, t.empty() ? nullptr : t.data(), static_cast<int>(t.size()) - 1};
    };
    ch.c[0] = make(ld.mBlueMask, d.mBlueShift, d.mBlueBits, d.BlueTable());
    ch.c[1] = make(ld.mGreenMask, d.mGreenShift, d.mGreenBits, d.GreenTable());
    ch.c[2] = make(ld.mRedMask, d.mRedShift, d.mRedBits, d.RedTable());
    return ch;
}

// An index past the table's end is clamped to its last entry, so an overflowing sum reads the
// table's final value.
inline uint32_t Saturate(const Channel& c, uint32_t index) {
    if (c.table == nullptr) return 0;
    const int i = static_cast<int>(std::min<uint32_t>(index, static_cast<uint32_t>(c.tableMax)));
    return static_cast<uint32_t>(c.table[i]);
}

// A shift outside 0..31 yields 0, because shifting a 32-bit value that far is undefined in C++.
inline uint32_t ShiftUp(uint32_t v, int shift) { return shift >= 0 && shift < 32 ? v << shift : 0u; }
inline uint32_t ShiftDown(uint32_t v, int shift) { return shift >= 0 && shift < 32 ? v >> shift : 0u; }

} // namespace

// The blend of one translucent source value (premultiplied, alpha on top) over a
// destination pixel, untinted, by the surface's layout.
static inline uint32_t BlendPremultiplied(uint32_t d, uint32_t s, const DDLockDesc& ld) {
    // The source is already premultiplied, so only the destination is scaled by 256 - sa and the
    // source is added as it is. In 32 bits, red and blue share one multiply in 0xFF00FF and green
    // gets its own. Example: sa 0x80 and a destination channel of 0xFF gives 0xFF * 128 >> 8 =
    // 0x7F, plus the source channel.
    const uint32_t sa = s >> 24;
    if (ld.mBitCount == 32) {
        return s + ((((d & 0xFF00FFu) * (256 - sa)) >> 8) & 0xFF00FFu) + ((((d & 0xFF00u) * (256 - sa)) >> 8) & 0xFF00u);
    }
    const uint32_t G = ld.mGreenMask;
    // For 565 and 555 the destination is spread so that all three channels can be scaled in one
    // multiply. The weight is cut to 5 bits (0..32), hence the >> 5. The final & 0xFFFF drops the
    // source's alpha byte from the sum.
    if (G == 0x07E0u) {
        const uint32_t t = ((((256 - sa) >> 3) * Spread565(d)) >> 5) & 0x07E0F81Fu;
        return (Fold(t) + s) & 0xFFFFu;
    }
    if (G == 0x03E0u) {
        const uint32_t t = ((((256 - sa) >> 3) * Spread555(d)) >> 5) & 0x03E07C1Fu;
        return (Fold(t) + s) & 0xFFFFu;
    }
    // Any other 16-bit layout scales each channel under its own mask.
    const uint32_t R = ld.mRedMask, B = ld.mBlueMask;
    return ((((d & G) * (256 - sa)) >> 8 & G) + (((d & B) * (256 - sa)) >> 8 & B) + (((d & R) * (256 - sa)) >> 8 & R) +
            s) &
           0xFFFFu;
}

void DDImage::BlitRun(MemoryImage* src, int x, int y, const Rect& sr, const Color& color, bool mirror) {
    // Both the premultiplied native values and the alpha runs are needed. If either is missing,
    // nothing is drawn.
    const uint32_t* native = src->GetPremultipliedNativeData(mDisplay);
    const uint8_t* runs = src->GetAlphaRuns();
    if (native == nullptr || runs == nullptr) return;
    const DDLockDesc ld = mLockDesc;
    const bool untinted = color == Color::White;
    // Runs that start fully transparent leave the destination untouched.
    auto skip = [](uint32_t first) { return Transparent(first); };

    if (untinted) {
        if (ld.mBitCount == 16)
            WalkRuns<uint16_t>(ld, *src, native, runs, x, y, sr, mirror, skip, [&](uint16_t& d, uint32_t s, uint32_t first) {
                d = static_cast<uint16_t>(Opaque(first) ? s : BlendPremultiplied(d, s, ld));
            });
        else
            WalkRuns<uint32_t>(ld, *src, native, runs, x, y, sr, mirror, skip, [&](uint32_t& d, uint32_t s, uint32_t first) {
                d = Opaque(first) ? s : BlendPremultiplied(d, s, ld);
            });
        return;
    }

    // The tint factors premultiply each tint channel by the tint's alpha, each in 0..255. Example:
    // alpha 128 and red 255 give fr = 128.
    const uint32_t a = static_cast<uint32_t>(color.mAlpha) & 0xFFu;
    const uint32_t fr = a * (static_cast<uint32_t>(color.mRed) & 0xFFu) / 255;
    const uint32_t fg = a * (static_cast<uint32_t>(color.mGreen) & 0xFFu) / 255;
    const uint32_t fb = a * (static_cast<uint32_t>(color.mBlue) & 0xFFu) / 255;
    // A grey tint, with the same factor for every channel, lets the spread and paired-channel
    // loops use one multiplier.
    const bool equal = fr == fg && fg == fb;
    const uint32_t R = ld.mRedMask, G = ld.mGreenMask, B = ld.mBlueMask;
    // The destination's weight combines tint alpha and source alpha. Example: a = 255 with source
    // alpha 255 gives 256 - 255 = 1, and source alpha 0 gives 256.
    auto inverse = [a](uint32_t s) { return 256 - (a * (s >> 24)) / 255; };
    auto perChannel = [=](uint32_t d, uint32_t s, uint32_t first) -> uint32_t {
        // An opaque run under a fully opaque tint replaces the destination with the source scaled
        // channel by channel.
        if (Opaque(first) && a == 255) return ((((s & B) * fb) >> 8) & B) + ((((s & G) * fg) >> 8) & G) + ((((s & R) * fr) >> 8) & R);
        const uint32_t inv = inverse(s);
        return ((((d & B) * inv + (s & B) * fb) >> 8) & B) + ((((d & G) * inv + (s & G) * fg) >> 8) & G) +
               ((((d & R) * inv + (s & R) * fr) >> 8) & R);
    };

    if (ld.mBitCount == 16) {
        // For a grey tint on 565 or 555, the factor is cut to 5 bits (f5) to fit the spread form's
        // one-multiply scaling.
        if (equal && (G == 0x07E0u || G == 0x03E0u)) {
            const bool is565 = G == 0x07E0u;
            const uint32_t mask = is565 ? 0x07E0F81Fu : 0x03E07C1Fu;
            const uint32_t f5 = fr >> 3;
            WalkRuns<uint16_t>(ld, *src, native, runs, x, y, sr, mirror, skip, [&](uint16_t& d, uint32_t s, uint32_t first) {
                const uint32_t sp = is565 ? Spread565(s & 0xFFFFu) : Spread555(s & 0xFFFFu);
                if (Opaque(first) && a == 255) {
                    d = static_cast<uint16_t>(Fold(((sp * f5) >> 5) & mask));
                } else {
                    const uint32_t dp = is565 ? Spread565(d) : Spread555(d);
                    d = static_cast<uint16_t>(Fold((((sp * f5) + dp * (inverse(s) >> 3)) >> 5) & mask));
                }
            });
        } else {
            // The value keeps its alpha byte: the destination's weight comes from it.
            WalkRuns<uint16_t>(ld, *src, native, runs, x, y, sr, mirror, skip, [&](uint16_t& d, uint32_t s, uint32_t first) {
                d = static_cast<uint16_t>(perChannel(d, s, first));
            });
        }
        return;
    }
    // For a grey tint in 32 bits, red and blue are scaled together in 0xFF00FF and green
    // separately, with the one factor f.
    if (equal) {
        const uint32_t f = fr;
        WalkRuns<uint32_t>(ld, *src, native, runs, x, y, sr, mirror, skip, [&](uint32_t& d, uint32_t s, uint32_t first) {
            if (Opaque(first) && a == 255) {
                d = ((((s & 0xFF00u) * f) >> 8) & 0xFF00u) | ((((s & 0xFF00FFu) * f) >> 8) & 0xFF00FFu);
            } else {
                const uint32_t inv = inverse(s);
                d = ((((d & 0xFF00u) * inv) + (s & 0xFF00u) * f) >> 8 & 0xFF00u) |
                    ((((d & 0xFF00FFu) * inv) + (s & 0xFF00FFu) * f) >> 8 & 0xFF00FFu);
            }
        });
    } else {
        WalkRuns<uint32_t>(ld, *src, native, runs, x, y, sr, mirror, skip,
                           [&](uint32_t& d, uint32_t s, uint32_t first) { d = perChannel(d, s, first); });
    }
}

void DDImage::BlitAddRuns(MemoryImage* src, int x, int y, const Rect& sr, const Color& color, bool mirror,
                          bool multiply) {
    // Additive drawing walks the colour runs rather than the alpha runs.
    const uint32_t* native = src->GetPremultipliedNativeData(mDisplay);
    const uint8_t* runs = src->GetColorRuns(mDisplay);
    if (native == nullptr || runs == nullptr) return;
    const DDLockDesc ld = mLockDesc;
    const Channels ch = MakeChannels(ld, *mDisplay);
    // Additive drawing ignores alpha. A run whose first value has no colour adds nothing, so it is
    // skipped.
    auto skip = [](uint32_t first) { return (first & 0x00FFFFFFu) == 0; };
    const bool untinted = color == Color::White;
    const uint32_t a = static_cast<uint32_t>(color.mAlpha) & 0xFFu;
    const uint32_t factor[3] = {a * (static_cast<uint32_t>(color.mBlue) & 0xFFu) / 255,
                                a * (static_cast<uint32_t>(color.mGreen) & 0xFFu) / 255,
                                a * (static_cast<uint32_t>(color.mRed) & 0xFFu) / 255};
    // Each channel gets an index that Saturate looks up in the display's table. With multiply, the
    // index is the product of both channel values shifted down by the channel's width. Untinted,
    // it is the sum of the masked values, shifted down, so it can exceed the channel's maximum.
    // Tinted, it is the destination plus the source times the tint factor over 256.
    auto blend = [&](uint32_t d, uint32_t s) -> uint32_t {
        uint32_t out = 0;
        for (int k = 0; k < 3; ++k) {
            const Channel& c = ch.c[k];
            uint32_t index;
            if (multiply)
                index = ShiftDown(ShiftDown(d & c.mask, c.shift) * ShiftDown(s & c.mask, c.shift), c.bits);
            else if (untinted)
                index = ShiftDown((d & c.mask) + (s & c.mask), c.shift);
            else
                index = ShiftDown(d & c.mask, c.shift) + (factor[k] * ShiftDown(s & c.mask, c.shift)) / 256;
            out |= ShiftUp(Saturate(c, index), c.shift);
        }
        return out;
    };
    if (ld.mBitCount == 16)
        WalkRuns<uint16_t>(ld, *src, native, runs, x, y, sr, mirror, skip,
                           [&](uint16_t& d, uint32_t s, uint32_t) { d = static_cast<uint16_t>(blend(d, s)); });
    else
        WalkRuns<uint32_t>(ld, *src, native, runs, x, y, sr, mirror, skip,
                           [&](uint32_t& d, uint32_t s, uint32_t) { d = blend(d, s); });
}

void DDImage::BlitNormal(Image* source, int x, int y, const Rect& srcRect, const Color& color) {
    if (source == nullptr) return;
    // The source is marked drawn even when it turns out not to be a MemoryImage.
    source->mDrawn = true;
    auto* src = dynamic_cast<MemoryImage*>(source);
    if (src == nullptr) return;
    // The alpha flags are refreshed first, because mHasTranslucent and mHasTransparent choose the
    // path below.
    src->UpdateAlphaFlags();
    auto* srcDD = dynamic_cast<DDImage*>(src);
    const bool untinted = color == Color::White;
    // A volatile source is uncached, has no surface of its own, is untinted, and the destination
    // can be locked. It is converted pixel by pixel from its pixels or palette, without building
    // native copies.
    const bool volatileSource = src->mUncached && !(srcDD != nullptr && srcDD->mSurface) && !mNoLock && untinted;

    // A surface-to-surface copy needs a source surface, no translucent pixels and no tint.
    if (!volatileSource && !src->mHasTranslucent && untinted && srcDD != nullptr && srcDD->mSurface) {
        // Without its own surface yet, the destination counts as system memory unless it is set to
        // make video-memory surfaces.
        const bool destSystem = mSurface ? mSurface->memory() == platform::SurfaceMemory::System : !mVideoMemory;
        const bool srcVideo = srcDD->mSurface->memory() == platform::SurfaceMemory::Video;
        // A video-memory source copied into a system-memory destination falls through to the
        // locked loops instead.
        if (!(destSystem && srcVideo)) {
            // One surface copy; the colour key keeps transparent pixels out.
            DDSurface to = ObtainSurface();
            if (!to) return;
            Rect sr = srcRect;
            int dx = x, dy = y;
            // The copy is clipped against the two surfaces' own sizes, not the images' sizes.
            if (!ClipCopy(dx, dy, sr, srcDD->mSurface->width(), srcDD->mSurface->height(), to->width(), to->height(),
                          false))
                return;
            BlitSurfaceCopy(srcDD, Rect(dx, dy, sr.mWidth, sr.mHeight), sr);
            return;
        }
    }
    if (mNoLock) return;
    if (!OpenSurfaceLock()) return;
    const int depth = mLockDesc.mBitCount;
    Rect sr = srcRect;
    // Only 16-bit and 32-bit locks are drawn. From here on, every early exit closes the lock it
    // opened.
    if ((depth != 16 && depth != 32) ||
        !ClipCopy(x, y, sr, src->mWidth, src->mHeight, mLockDesc.mWidth, mLockDesc.mHeight, false)) {
        CloseSurfaceLock();
        return;
    }
    const DDLockDesc ld = mLockDesc;

    if (volatileSource) {
        // Converted per pixel: the source keeps no copies.
        const uint32_t* palette = src->mPalette ? src->mPalette.get() : nullptr;
        const uint8_t* indices = palette ? src->mIndices.get() : nullptr;
        const uint32_t* pixels = palette ? nullptr : src->GetPixels();
        if (palette == nullptr && pixels == nullptr) {
            CloseSurfaceLock();
            return;
        }
        // The layout-specific fast paths below are taken only when the display's sRGBOrder flag is
        // set. Otherwise the per-mask generic blends run.
        const bool rgbOrder = DDInterface::sRGBOrder.load();
        const uint32_t R = ld.mRedMask, G = ld.mGreenMask, B = ld.mBlueMask;
        // The null pointer argument only carries the row's pixel type into the generic lambda.
        auto rows = [&](auto* rowType, auto blend) {
            using P = std::remove_pointer_t<decltype(rowType)>;
            for (int k = 0; k < sr.mHeight; ++k) {
                P* row = reinterpret_cast<P*>(ld.mBits + static_cast<std::ptrdiff_t>(y + k) * ld.mPitch) + x;
                const std::size_t base = static_cast<std::size_t>(sr.mY + k) * static_cast<std::size_t>(src->mWidth) +
                                         static_cast<std::size_t>(sr.mX);
                for (int i = 0; i < sr.mWidth; ++i) {
                    const std::size_t at = base + static_cast<std::size_t>(i);
                    // These values are straight ARGB and not premultiplied, so each blend scales
                    // the source by its alpha pa.
                    const uint32_t p = palette ? palette[indices[at]] : pixels[at];
                    row[i] = static_cast<P>(blend(static_cast<uint32_t>(row[i]), p));
                }
            }
        };
        // For each mask, the destination is weighted by 256 - pa and M >> 1 rounds the result. The
        // 8-bit channel times pa times M, shifted down, lands the source in the mask's range.
        auto generic16 = [=](uint32_t d, uint32_t p) {
            const uint32_t pa = p >> 24;
            auto ch = [&](uint32_t M, uint32_t c) { return (((d & M) * (256 - pa) + (M >> 1) + ((c * pa * M) >> 8)) >> 8) & M; };
            return ch(R, (p >> 16) & 0xFF) + ch(G, (p >> 8) & 0xFF) + ch(B, p & 0xFF);
        };
        if (depth == 16) {
            if (rgbOrder && G == 0x07E0u)
                rows(static_cast<uint16_t*>(nullptr), [](uint32_t d, uint32_t p) {
                    // The ARGB value is packed into the spread 565 form. The destination then
                    // moves toward it by the top 5 alpha bits (0..31) over 32.
                    const uint32_t s = ((p & 0xFC00u) << 11) | ((p >> 3) & 0x1Fu) | ((p >> 8) & 0xF800u);
                    const uint32_t t = Spread565(d);
                    return Fold((t + (((s - t) * (p >> 27)) >> 5)) & 0x07E0F81Fu);
                });
            else if (rgbOrder && G == 0x03E0u)
                rows(static_cast<uint16_t*>(nullptr), [](uint32_t d, uint32_t p) {
                    const uint32_t s = ((p >> 3) & 0x1Fu) | ((p >> 9) & 0x7C00u) | ((p & 0xF800u) << 10);
                    const uint32_t t = Spread555(d);
                    return Fold((t + (((s - t) * (p >> 27)) >> 5)) & 0x03E07C1Fu);
                });
            else
                rows(static_cast<uint16_t*>(nullptr), generic16);
        } else if (rgbOrder) {
            rows(static_cast<uint32_t*>(nullptr), [](uint32_t d, uint32_t p) {
                const uint32_t pa = p >> 24;
                // The 32-bit interpolation moves the destination toward the source by pa / 256,
                // with red and blue paired and green alone.
                return (((d & 0xFF00FFu) + ((((p & 0xFF00FFu) - (d & 0xFF00FFu)) * pa) >> 8)) & 0xFF00FFu) |
                       (((d & 0xFF00u) + ((((p & 0xFF00u) - (d & 0xFF00u)) * pa) >> 8)) & 0xFF00u);
            });
        } else {
            rows(static_cast<uint32_t*>(nullptr), [=](uint32_t d, uint32_t p) {
                const uint32_t pa = p >> 24;
                // The general 32-bit case uses the same per-mask weighting with rounding as
                // generic16.
                auto ch = [&](uint32_t M, uint32_t c) { return (((d & M) * (256 - pa) + M * ((c * pa) >> 8) + (M >> 1)) >> 8) & M; };
                return ch(R, (p >> 16) & 0xFF) + ch(G, (p >> 8) & 0xFF) + ch(B, p & 0xFF);
            });
        }
        CloseSurfaceLock();
        return;
    }

    // An opaque, untinted source is stored as its converted values, with no blending.
    if (!src->mHasTranslucent && untinted) {
        // Opaque: the converted values are copied, transparent ones skipped.
        const uint32_t* native = src->GetPremultipliedNativeData(mDisplay);
        if (native == nullptr) {
            CloseSurfaceLock();
            return;
        }
        const uint8_t* indices = src->mPalette ? src->mIndices.get() : nullptr;
        // Values with alpha 0 are skipped only when the source has any transparent pixels.
        // Otherwise every value is written.
        const bool skipClear = src->mHasTransparent;
        for (int k = 0; k < sr.mHeight; ++k) {
            const std::size_t base = static_cast<std::size_t>(sr.mY + k) * static_cast<std::size_t>(src->mWidth) +
                                     static_cast<std::size_t>(sr.mX);
            if (depth == 16) {
                uint16_t* row = Row16(ld, y + k) + x;
                for (int i = 0; i < sr.mWidth; ++i) {
                    const std::size_t at = base + static_cast<std::size_t>(i);
                    const uint32_t s = indices ? native[indices[at]] : native[at];
                    if (skipClear && s < 0x01000000u) continue;
                    // In 16 bits, only the low half of the native value is stored, which drops the
                    // alpha byte.
                    row[i] = static_cast<uint16_t>(s);
                }
            } else {
                uint32_t* row = Row32(ld, y + k) + x;
                for (int i = 0; i < sr.mWidth; ++i) {
                    const std::size_t at = base + static_cast<std::size_t>(i);
                    const uint32_t s = indices ? native[indices[at]] : native[at];
                    if (skipClear && s < 0x01000000u) continue;
                    row[i] = s;
                }
            }
        }
        CloseSurfaceLock();
        return;
    }

    // Translucent or tinted sources go through the run walker.
    BlitRun(src, x, y, sr, color, false);
    CloseSurfaceLock();
}

void DDImage::BlitMirroredNormal(Image* source, int x, int y, const Rect& srcRect, const Color& color) {
    if (source == nullptr) return;
    source->mDrawn = true;
    auto* src = dynamic_cast<MemoryImage*>(source);
    if (src == nullptr) return;
    src->UpdateAlphaFlags();
    // Mirrored blits always go through the locked run loop and never through a surface copy.
    if (mNoLock || !OpenSurfaceLock()) return;
    Rect sr = srcRect;
    if ((mLockDesc.mBitCount == 16 || mLockDesc.mBitCount == 32) &&
        ClipCopy(x, y, sr, src->mWidth, src->mHeight, mLockDesc.mWidth, mLockDesc.mHeight, true))
        BlitRun(src, x, y, sr, color, true);
    CloseSurfaceLock();
}

namespace {

// The shared setup for additive and multiplied blits marks the source drawn, refreshes its flags,
// locks, and clips. It then runs the given loop only for 16-bit or 32-bit locks with a non-empty
// overlap, and always unlocks.
template <typename F>
void AdditiveFamily(DDImage& self, Image* source, int x, int y, const Rect& srcRect, bool mirror, F run) {
    if (source == nullptr) return;
    source->mDrawn = true;
    auto* src = dynamic_cast<MemoryImage*>(source);
    if (src == nullptr) return;
    src->UpdateAlphaFlags();
    if (self.mNoLock || !self.OpenSurfaceLock()) return;
    Rect sr = srcRect;
    const DDLockDesc& ld = self.mLockDesc;
    if ((ld.mBitCount == 16 || ld.mBitCount == 32) &&
        ClipCopy(x, y, sr, src->mWidth, src->mHeight, ld.mWidth, ld.mHeight, mirror))
        run(src, x, y, sr);
    self.CloseSurfaceLock();
}

} // namespace

void DDImage::BlitAdditive(Image* source, int x, int y, const Rect& srcRect, const Color& color) {
    AdditiveFamily(*this, source, x, y, srcRect, false, [&](MemoryImage* src, int dx, int dy, const Rect& sr) {
        BlitAddRuns(src, dx, dy, sr, color, false, false);
    });
}

void DDImage::BlitMirroredAdditive(Image* source, int x, int y, const Rect& srcRect, const Color& color) {
    AdditiveFamily(*this, source, x, y, srcRect, true, [&](MemoryImage* src, int dx, int dy, const Rect& sr) {
        BlitAddRuns(src, dx, dy, sr, color, true, false);
    });
}

// The colour is ignored. White keeps the tint factors out, and the multiply flag selects the
// channel product.
void DDImage::BlitMultiply(Image* source, int x, int y, const Rect& srcRect, const Color&) {
    AdditiveFamily(*this, source, x, y, srcRect, false, [&](MemoryImage* src, int dx, int dy, const Rect& sr) {
        BlitAddRuns(src, dx, dy, sr, Color::White, false, true);
    });
}

} // namespace Zesty
