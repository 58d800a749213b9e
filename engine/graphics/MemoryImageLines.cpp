// Rectangle fills, one-pixel lines, anti-aliased lines and coverage fills.
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "engine/graphics/MemoryImage.h"
#include "engine/graphics/PixelBlenders.h"

namespace Zesty {

namespace {

// Truncates toward zero, so -0.5 becomes 0, not -1; every pixel coordinate in this file comes from
// this cast, and Usable keeps inputs below 1e9, inside int range.
inline int Trunc(double v) { return static_cast<int>(v); }

// Whether a coordinate can be turned into a pixel position at all.
inline bool Usable(double v) { return std::isfinite(v) && std::fabs(v) < 1.0e9; }

// Clamps each channel and packs it with alpha in the top byte, which is why callers read alpha as
// the value shifted right by 24.
uint32_t PackColor(const Color& c) {
    return Pixel::Pack(NormalBlender::Clamp(c.mAlpha), NormalBlender::Clamp(c.mRed), NormalBlender::Clamp(c.mGreen),
                       NormalBlender::Clamp(c.mBlue));
}

// One pixel of a one-pixel line in normal mode. An opaque colour is written as it is;
// a translucent one is blended like a fill, so the alpha is what blending gives.
class LinePlotter {
public:
    // The pixel pointer is borrowed and must cover width * height entries; only the image's size
    // and the packed colour are cached.
    LinePlotter(MemoryImage& image, uint32_t* pixels, const Color& color)
        : mPixels(pixels), mWidth(image.mWidth), mHeight(image.mHeight), mColor(PackColor(color)) {}

    // Out-of-image points are dropped here, so WalkLine can step past the image edges without
    // checks of its own.
    void Plot(int x, int y) {
        if (x < 0 || y < 0 || x >= mWidth || y >= mHeight) return;
        uint32_t& d = mPixels[static_cast<std::size_t>(y) * mWidth + x];
        const uint32_t a = mColor >> 24;
        // A fully transparent colour leaves the pixel untouched, because neither branch runs.
        if (a == 255)
            d = mColor;
        else if (a != 0)
            d = Pixel::BlendAlphaAwareSum(mColor, d, a);
    }

private:
    uint32_t* mPixels;
    int mWidth, mHeight;
    uint32_t mColor;
};

// One pixel of a one-pixel line in additive mode: each channel saturates, alpha 255.
class LineAdder {
public:
    // Each channel is premultiplied by alpha once: red 200 at alpha 128 gives 200 * 128 / 255 =
    // 100 per plotted pixel.
    LineAdder(MemoryImage& image, uint32_t* pixels, const Color& color)
        : mPixels(pixels), mWidth(image.mWidth), mHeight(image.mHeight) {
        const uint32_t ca = NormalBlender::Clamp(color.mAlpha);
        mRed = NormalBlender::Clamp(color.mRed) * ca / 255;
        mGreen = NormalBlender::Clamp(color.mGreen) * ca / 255;
        mBlue = NormalBlender::Clamp(color.mBlue) * ca / 255;
    }

    void Plot(int x, int y) {
        if (x < 0 || y < 0 || x >= mWidth || y >= mHeight) return;
        uint32_t& d = mPixels[static_cast<std::size_t>(y) * mWidth + x];
        // The destination alpha is forced to 255 whatever it was before, while each colour channel
        // saturates at 255.
        d = 0xFF000000u | (Pixel::AddSaturate(Pixel::Red(d), mRed) << 16) |
            (Pixel::AddSaturate(Pixel::Green(d), mGreen) << 8) | Pixel::AddSaturate(Pixel::Blue(d), mBlue);
    }

private:
    uint32_t* mPixels;
    int mWidth, mHeight;
    uint32_t mRed, mGreen, mBlue;
};

// Bresenham walk with a fractional start.
template <typename Plotter>
void WalkLine(double x1, double y1, double x2, double y2, Plotter& plot) {
    // Ties between the spans, as in 45-degree lines, fall to the y-major case.
    const bool xMajor = std::fabs(x2 - x1) > std::fabs(y2 - y1);
    double majorStart = xMajor ? x1 : y1, majorEnd = xMajor ? x2 : y2;
    double minorStart = xMajor ? y1 : x1, minorEnd = xMajor ? y2 : x2;
    // The walk only counts upward along the major axis, so a reversed line swaps both ends to keep
    // the same pixels.
    if (majorEnd < majorStart) {
        std::swap(majorStart, majorEnd);
        std::swap(minorStart, minorEnd);
    }
    const double minorDiff = minorEnd - minorStart;
    const int minorStep = minorDiff < 0 ? -1 : 1;
    const double a = std::fabs(minorDiff);
    const double b = majorEnd - majorStart;
    const int noStep = Trunc(2 * a);
    const int step = Trunc(2 * (a - b));
    // Error term in doubled units, offset by the start's fraction. For (0,0) to (10,3): noStep 6,
    // step -14 and e starts at -4, giving (0,0), (1,0), (2,1), (3,1), (4,1), (5,1), (6,2) and so
    // on.
    int e = Trunc((minorStart - Trunc(minorStart)) * noStep + Trunc(2 * a - b));
    // The minor coordinate may not leave the truncated span of the two endpoints; once it would,
    // the walk stops.
    const int minorLow = Trunc(std::min(minorStart, minorEnd));
    const int minorHigh = Trunc(std::max(minorStart, minorEnd));

    auto put = [&](int major, int minor) {
        if (xMajor)
            plot.Plot(major, minor);
        else
            plot.Plot(minor, major);
    };
    int minor = Trunc(minorStart);
    // The first pixel is drawn before the loop, so the loop starts one step further on; g <=
    // majorEnd includes the last pixel when the end is whole.
    put(Trunc(majorStart), minor);
    for (int g = Trunc(majorStart + 1); g <= majorEnd; ++g) {
        if (e <= 0) {
            e += noStep;
        } else {
            minor += minorStep;
            e += step;
            // Stopping here leaves any remaining major steps undrawn rather than clamping them.
            if (minor < minorLow || minor > minorHigh) break;
        }
        put(g, minor);
    }
}

} // namespace

// The draw mode is ignored: the fill always writes or blends. The rectangle is clipped to the
// image first, and an empty clip or zero alpha returns before OnPixelsChanged.
void MemoryImage::FillRect(const Rect& rect, const Color& color, DrawMode) {
    const Rect r = rect.Intersection(Rect(0, 0, mWidth, mHeight));
    if (r.mWidth <= 0 || r.mHeight <= 0) return;
    const uint32_t p = PackColor(color);
    const uint32_t a = p >> 24;
    if (a == 0) return;
    uint32_t* pixels = GetPixels();
    if (pixels == nullptr) return;
    for (int y = r.mY; y < r.mY + r.mHeight; ++y) {
        uint32_t* d = pixels + static_cast<std::size_t>(y) * mWidth + r.mX;
        // Opaque colours are a plain store; other alphas blend each pixel with the alpha-aware
        // sum.
        if (a == 255)
            std::fill_n(d, r.mWidth, p);
        else
            for (int x = 0; x < r.mWidth; ++x) d[x] = Pixel::BlendAlphaAwareSum(p, d[x], a);
    }
    OnPixelsChanged();
}

void MemoryImage::DrawLine(double x1, double y1, double x2, double y2, const Color& color, DrawMode mode) {
    if (!Usable(x1) || !Usable(y1) || !Usable(x2) || !Usable(y2)) return;
    if (y1 == y2) {
        const int lo = Trunc(std::min(x1, x2));
        // Horizontal lines become a one-row fill covering both truncated ends: x from 2.7 to 5.2
        // gives lo 2 and width 4, so pixels 2 to 5; the height is 1 because y1 equals y2.
        FillRect(Rect(lo, Trunc(y1), Trunc(std::max(x1, x2)) - lo + 1, Trunc(y2 - y1 + 1.0)), color, mode);
        return;
    }
    if (x1 == x2) {
        const int lo = Trunc(std::min(y1, y2));
        // The vertical case mirrors this: width 1 and rows from the lower to the higher truncated
        // y.
        FillRect(Rect(Trunc(x1), lo, Trunc(x2 - x1 + 1.0), Trunc(std::max(y1, y2)) - lo + 1), color, mode);
        return;
    }
    // Modes other than normal and additive draw nothing and skip OnPixelsChanged.
    if (mode == DRAWMODE_NORMAL)
        DrawLineBlended(x1, y1, x2, y2, color);
    else if (mode == DRAWMODE_ADDITIVE)
        DrawLineAdded(x1, y1, x2, y2, color);
    else
        return;
    OnPixelsChanged();
}

void MemoryImage::DrawLineAA(double x1, double y1, double x2, double y2, const Color& color, DrawMode mode) {
    if (!Usable(x1) || !Usable(y1) || !Usable(x2) || !Usable(y2)) return;
    // Axis-aligned lines get no smoothing; they take the same fill path as DrawLine.
    if (y1 == y2 || x1 == x2) {
        DrawLine(x1, y1, x2, y2, color, mode);
        return;
    }
    if (mode == DRAWMODE_NORMAL)
        DrawLineAABlended(x1, y1, x2, y2, color);
    else if (mode == DRAWMODE_ADDITIVE)
        DrawLineAAAdded(x1, y1, x2, y2, color);
    else
        return;
    OnPixelsChanged();
}

// Notification is left to DrawLine; calling this directly does not call OnPixelsChanged.
void MemoryImage::DrawLineBlended(double x1, double y1, double x2, double y2, const Color& color) {
    uint32_t* pixels = GetPixels();
    if (pixels == nullptr) return;
    LinePlotter plot(*this, pixels, color);
    WalkLine(x1, y1, x2, y2, plot);
}

void MemoryImage::DrawLineAdded(double x1, double y1, double x2, double y2, const Color& color) {
    uint32_t* pixels = GetPixels();
    if (pixels == nullptr) return;
    LineAdder plot(*this, pixels, color);
    WalkLine(x1, y1, x2, y2, plot);
}

namespace {

// Wu-style walk in 16.16 fixed point; calls weigh(x, y, weight) for every touched pixel.
template <typename Weigh>
void WalkLineAA(double x1, double y1, double x2, double y2, int height, Weigh weigh) {
    // Endpoints are truncated, then swapped if needed so the walk always moves down in y; sx and
    // sy keep the exact start so its fraction can seed the weight.
    int ix1 = Trunc(x1), iy1 = Trunc(y1), ix2 = Trunc(x2), iy2 = Trunc(y2);
    double sx = x1, sy = y1;
    if (iy2 < iy1) {
        std::swap(ix1, ix2);
        std::swap(iy1, iy2);
        sx = x2;
        sy = y2;
    }
    const int xdir = ix2 >= ix1 ? 1 : -1;
    const int nx = std::abs(ix2 - ix1);
    const int ny = iy2 - iy1;
    // Initial fraction in 16.16 is the product of the start's x and y fractions: a start at (2.5,
    // 3.5) gives 0.25 * 65536 = 16384, so the first pixel's weight is 255 - 64 = 191.
    uint32_t f = static_cast<uint32_t>(Trunc(std::fabs(sy - Trunc(sy)) * std::fabs(sx - Trunc(sx)) * 65536));
    int x = ix1, y = iy1;
    weigh(x, y, 255 - static_cast<int>(f >> 8));
    // Steep case: each row gets a pixel pair whose weights add to 255, and x moves one column each
    // time the fraction carries past 65536.
    if (nx < ny) {
        const uint32_t r = static_cast<uint32_t>(65536.0 * nx / ny);
        // Only ny - 1 rows are walked here; the last endpoint is drawn after the loop.
        for (int i = 0; i < ny - 1; ++i) {
            f += r;
            if (f >= 65536) {
                x += xdir;
                f &= 0xFFFF;
            }
            y += 1;
            weigh(x, y, 255 - static_cast<int>(f >> 8));
            weigh(x + xdir, y, static_cast<int>(f >> 8));
        }
    } else {
        // With nx 0 here, ny is also 0 and the loop runs zero times, so the zero guard only avoids
        // a division by zero.
        const uint32_t w = nx == 0 ? 0 : static_cast<uint32_t>(65536.0 * ny / nx);
        for (int i = 0; i < nx - 1; ++i) {
            f += w;
            if (f >= 65536) {
                y += 1;
                f &= 0xFFFF;
            }
            x += xdir;
            weigh(x, y, 255 - static_cast<int>(f >> 8));
            // The lower pixel of each pair is only weighed while y + 1 is still a row of the
            // image.
            if (y < height - 1) weigh(x, y + 1, static_cast<int>(f >> 8));
        }
    }
    // A line inside one pixel draws that pixel once.
    if (ix2 != ix1 || iy2 != iy1) weigh(ix2, iy2, 255 - static_cast<int>(f >> 8));
}

} // namespace

// The callback checks bounds itself, since WalkLineAA can report pixels outside the image.
void MemoryImage::DrawLineAABlended(double x1, double y1, double x2, double y2, const Color& color) {
    uint32_t* pixels = GetPixels();
    if (pixels == nullptr) return;
    const uint32_t p = PackColor(color);
    const uint32_t alpha = p >> 24;
    WalkLineAA(x1, y1, x2, y2, mHeight, [&](int x, int y, int weight) {
        if (x < 0 || y < 0 || x >= mWidth || y >= mHeight || weight <= 0) return;
        const uint32_t w = static_cast<uint32_t>(std::min(weight, 255));
        // Weight scaled by alpha: alpha 128 with weight 200 gives (129 * 200) >> 8 = 100; an
        // opaque colour uses the weight unchanged.
        const uint32_t m = alpha == 255 ? w : ((alpha + 1) * w) >> 8;
        if (m == 0) return;
        uint32_t& d = pixels[static_cast<std::size_t>(y) * mWidth + x];
        d = Pixel::BlendAlphaAware(p, d, m);
    });
}

// Unlike LineAdder, this keeps the destination alpha and adds channels scaled by each pixel's
// weight.
void MemoryImage::DrawLineAAAdded(double x1, double y1, double x2, double y2, const Color& color) {
    uint32_t* pixels = GetPixels();
    if (pixels == nullptr) return;
    const uint32_t ca = NormalBlender::Clamp(color.mAlpha);
    const uint32_t kr = NormalBlender::Clamp(color.mRed) * ca / 255;
    const uint32_t kg = NormalBlender::Clamp(color.mGreen) * ca / 255;
    const uint32_t kb = NormalBlender::Clamp(color.mBlue) * ca / 255;
    WalkLineAA(x1, y1, x2, y2, mHeight, [&](int x, int y, int weight) {
        if (x < 0 || y < 0 || x >= mWidth || y >= mHeight || weight <= 0) return;
        const uint32_t w = static_cast<uint32_t>(std::min(weight, 255));
        uint32_t& d = pixels[static_cast<std::size_t>(y) * mWidth + x];
        // Premultiplied red 100 at weight 128 adds 100 * 128 / 255 = 50.
        d = (d & 0xFF000000u) | (Pixel::AddSaturate(Pixel::Red(d), kr * w / 255) << 16) |
            (Pixel::AddSaturate(Pixel::Green(d), kg * w / 255) << 8) | Pixel::AddSaturate(Pixel::Blue(d), kb * w / 255);
    });
}

// The draw mode is ignored. Coverage row is span.y - coverageY and column is x - coverageX;
// coveragePitch doubles as the usable coverage width.
void MemoryImage::FillSpansWithCoverage(const Span* spans, int count, const Color& color, DrawMode,
                                        const uint8_t* coverage, int coverageX, int coverageY, int coveragePitch,
                                        int coverageHeight) {
    if (spans == nullptr || coverage == nullptr || count <= 0) return;
    uint32_t* pixels = GetPixels();
    if (pixels == nullptr) return;
    const uint32_t p = PackColor(color);
    const uint32_t alpha = p >> 24;
    for (int s = 0; s < count; ++s) {
        const Span& span = spans[s];
        const int row = span.y - coverageY;
        // Rows outside the image or the coverage map have nothing to draw or read.
        if (span.y < 0 || span.y >= mHeight || row < 0 || row >= coverageHeight) continue;
        uint32_t* d = pixels + static_cast<std::size_t>(span.y) * mWidth;
        const uint8_t* cov = coverage + static_cast<std::size_t>(row) * coveragePitch;
        for (int i = 0; i < span.width; ++i) {
            const int x = span.x + i;
            const int cx = x - coverageX;
            if (x < 0 || x >= mWidth || cx < 0 || cx >= coveragePitch) continue;
            // Coverage scales alpha: alpha 255 with coverage 255 gives (255 * 256) >> 8 = 255, and
            // coverage 0 gives 0, which is skipped.
            const uint32_t m = (alpha * (cov[cx] + 1u)) >> 8;
            if (m >= 1) d[x] = Pixel::BlendAlphaAwareSum(p, d[x], m);
        }
    }
    // Called once after all spans, even when every span was clipped away.
    OnPixelsChanged();
}

} // namespace Zesty
