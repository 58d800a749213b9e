/*
 * Gives the base Image its default drawing bodies. Most virtual operations accept their arguments
 * and change nothing, and FillPolygon3D returns false. DrawRect and FillSpans are written in terms
 * of the virtual FillRect, so a subclass that overrides only FillRect also gets outlines and
 * spans. The file also holds the copy constructor, the cel-size getters and CopyCelsAndAnimation,
 * which keep a deep copy of the animation data rather than sharing it.
 */
#include "engine/graphics/Image.h"

namespace Zesty {

Image::Image() = default;

Image::Image(const Image& other)
    : mWidth(other.mWidth),
      mHeight(other.mHeight),
      mNumRows(other.mNumRows),
      mNumCols(other.mNumCols),
      mAnimInfo(other.mAnimInfo ? std::make_unique<AnimInfo>(*other.mAnimInfo) : nullptr) {}

Image::~Image() = default;

bool Image::FillPolygon3D(const Point*, int, const Rect*, const Color&, DrawMode, int, int, bool) {
    return false;
}

void Image::FillRect(const Rect&, const Color&, DrawMode) {}

void Image::DrawRect(const Rect& rect, const Color& color, DrawMode mode) {
    FillRect(Rect(rect.mX, rect.mY, rect.mWidth + 1, 1), color, mode);
    FillRect(Rect(rect.mX, rect.mY + rect.mHeight, rect.mWidth + 1, 1), color, mode);
    FillRect(Rect(rect.mX, rect.mY + 1, 1, rect.mHeight - 1), color, mode);
    FillRect(Rect(rect.mX + rect.mWidth, rect.mY + 1, 1, rect.mHeight - 1), color, mode);
}

void Image::ClearRect(const Rect&) {}

void Image::DrawLine(double, double, double, double, const Color&, DrawMode) {}

void Image::DrawLineAA(double, double, double, double, const Color&, DrawMode) {}

// Each span becomes a one-pixel-high FillRect in array order. A count of zero or less draws
// nothing.
void Image::FillSpans(const Span* spans, int count, const Color& color, DrawMode mode) {
    if (spans == nullptr)
        return;
    for (int i = 0; i < count; ++i)
        FillRect(Rect(spans[i].x, spans[i].y, spans[i].width, 1), color, mode);
}

void Image::FillSpansWithCoverage(const Span*, int, const Color&, DrawMode, const uint8_t*, int, int, int, int) {}

void Image::Blit(Image*, int, int, const Rect&, const Color&, DrawMode) {}

void Image::BlitF(Image*, float, float, const Rect&, const Rect&, const Color&, DrawMode) {}

void Image::BlitRotated(Image*, float, float, const Rect&, const Rect&, const Color&, DrawMode, double, float,
                        float) {}

void Image::BlitStretched(Image*, const Rect&, const Rect&, const Rect&, const Color&, DrawMode, bool) {}

void Image::BlitMatrix(Image*, float, float, const Matrix3&, const Rect&, const Color&, DrawMode, const Rect&,
                       bool) {}

void Image::BlitTriangles(Image*, const TriVertex (*)[3], int, const Rect&, const Color&, DrawMode, float, float,
                          bool) {}

void Image::BlitMirrored(Image*, int, int, const Rect&, const Color&, DrawMode) {}

void Image::BlitStretchedMirrored(Image*, const Rect&, const Rect&, const Rect&, const Color&, DrawMode, bool) {}

// A cel grid of 0 rows or columns (possible only through a bad manifest) yields 0
// rather than a division by zero.
int Image::GetCelWidth() const { return mNumCols != 0 ? mWidth / mNumCols : 0; }

// Integer division drops any remainder: an image 256 high with 3 rows gives cels 85 high, leaving
// one pixel row that no cel covers.
int Image::GetCelHeight() const { return mNumRows != 0 ? mHeight / mNumRows : 0; }

// The grid is assigned before the self check. For the same object that assignment changes nothing,
// and the animation is kept as it is rather than replaced by a copy of itself.
void Image::CopyCelsAndAnimation(const Image& other) {
    mNumRows = other.mNumRows;
    mNumCols = other.mNumCols;
    if (&other == this)
        return;
    mAnimInfo = other.mAnimInfo ? std::make_unique<AnimInfo>(*other.mAnimInfo) : nullptr;
}

} // namespace Zesty
