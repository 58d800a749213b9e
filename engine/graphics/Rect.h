#pragma once

namespace Zesty {

// Integer rectangle covering the pixels x .. x + width - 1 and y .. y + height - 1;
// empty when the width or the height is not positive.
class Rect {
public:
    int mX = 0;
    int mY = 0;
    int mWidth = 0;
    int mHeight = 0;

    constexpr Rect() = default;
    constexpr Rect(int x, int y, int width, int height) : mX(x), mY(y), mWidth(width), mHeight(height) {}

    // The overlap of the two rectangles. Rectangles that only touch give a width (or
    // height) of 0 at the shared edge; disjoint ones give (0, 0, 0, 0).
    Rect Intersection(const Rect& other) const;
    // The smallest rectangle holding both; an empty one (no width or height) adds nothing.
    Rect Union(const Rect& other) const;

    constexpr bool operator==(const Rect& other) const {
        return mX == other.mX && mY == other.mY && mWidth == other.mWidth && mHeight == other.mHeight;
    }
    constexpr bool operator!=(const Rect& other) const { return !(*this == other); }
};

// Rectangle of doubles: the fractional source area of stretched and rotated blits.
class FRect {
public:
    double mX = 0.0;
    double mY = 0.0;
    double mWidth = 0.0;
    double mHeight = 0.0;

    constexpr FRect() = default;
    constexpr FRect(double x, double y, double width, double height)
        : mX(x), mY(y), mWidth(width), mHeight(height) {}

    // As Rect::Intersection, on doubles.
    FRect Intersection(const FRect& other) const;

    constexpr bool operator==(const FRect& other) const {
        return mX == other.mX && mY == other.mY && mWidth == other.mWidth && mHeight == other.mHeight;
    }
    constexpr bool operator!=(const FRect& other) const { return !(*this == other); }
};

} // namespace Zesty
