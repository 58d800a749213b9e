/*
 * Plain integer coordinate pair; default construction gives (0, 0), and equality compares both
 * members.
 */
#pragma once

namespace Zesty {

// Integer point.
class Point {
public:
    int mX = 0;
    int mY = 0;

    constexpr Point() = default;
    constexpr Point(int x, int y) : mX(x), mY(y) {}

    constexpr bool operator==(const Point& other) const { return mX == other.mX && mY == other.mY; }
    constexpr bool operator!=(const Point& other) const { return !(*this == other); }
};

} // namespace Zesty
