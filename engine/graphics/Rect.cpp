/*
 * Intersection and union of integer rectangles, computed with 64-bit far edges so that x + width
 * past the int range cannot wrap. The resulting sizes are clamped back to the int maximum. The
 * double rectangle intersects the same way without any widening.
 */
#include "engine/graphics/Rect.h"

#include <algorithm>

namespace Zesty {

namespace {

// Edges are summed in 64 bits so that rectangles near the int limits cannot overflow.
long long RightOf(int x, int width) { return static_cast<long long>(x) + width; }

} // namespace

Rect Rect::Intersection(const Rect& other) const {
    const int x = std::max(mX, other.mX);
    const long long right = std::min(RightOf(mX, mWidth), RightOf(other.mX, other.mWidth));
    const long long width = right - x;
    // A negative overlap returns the all-zero rectangle. Edges that exactly touch give a size of 0
    // and keep the position: x 0 width 10 with x 10 width 5 gives x 10 width 0.
    if (width < 0)
        return Rect();
    const int y = std::max(mY, other.mY);
    const long long bottom = std::min(RightOf(mY, mHeight), RightOf(other.mY, other.mHeight));
    const long long height = bottom - y;
    if (height < 0)
        return Rect();
    return Rect(x, y, static_cast<int>(std::min<long long>(width, 0x7FFFFFFF)),
                static_cast<int>(std::min<long long>(height, 0x7FFFFFFF)));
}

Rect Rect::Union(const Rect& other) const {
    // An empty operand is returned past before any min or max, so its position cannot stretch the
    // result.
    if (other.mWidth <= 0 || other.mHeight <= 0)
        return *this;
    if (mWidth <= 0 || mHeight <= 0)
        return other;
    const int x = std::min(mX, other.mX);
    const int y = std::min(mY, other.mY);
    const long long right = std::max(RightOf(mX, mWidth), RightOf(other.mX, other.mWidth));
    const long long bottom = std::max(RightOf(mY, mHeight), RightOf(other.mY, other.mHeight));
    return Rect(x, y, static_cast<int>(std::min<long long>(right - x, 0x7FFFFFFF)),
                static_cast<int>(std::min<long long>(bottom - y, 0x7FFFFFFF)));
}

FRect FRect::Intersection(const FRect& other) const {
    const double x = std::max(mX, other.mX);
    const double width = std::min(mX + mWidth, other.mX + other.mWidth) - x;
    if (width < 0)
        return FRect();
    const double y = std::max(mY, other.mY);
    const double height = std::min(mY + mHeight, other.mY + other.mHeight) - y;
    if (height < 0)
        return FRect();
    return FRect(x, y, width, height);
}

} // namespace Zesty
