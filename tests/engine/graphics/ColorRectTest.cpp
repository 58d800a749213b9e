/*
 * Checks the value types Color, Rect and FRect: the Color constructors and equality, and Rect and
 * FRect intersection and union. These are table-driven cases, each checked in both operand orders
 * where symmetry applies.
 */
#include <gtest/gtest.h>

#include "engine/graphics/Color.h"
#include "engine/graphics/Rect.h"

using Zesty::Color;
using Zesty::FRect;
using Zesty::Rect;

namespace {

TEST(Color, Constructors) {
    EXPECT_EQ(Color(), Color(0, 0, 0, 255));
    EXPECT_EQ(Color(1, 2, 3), Color(1, 2, 3, 255));
    const int table[3] = {10, 20, 30};
    EXPECT_EQ(Color(table), Color(10, 20, 30, 255));
    EXPECT_EQ(Color::Black, Color(0, 0, 0, 255));
    EXPECT_EQ(Color::White, Color(255, 255, 255, 255));
}

// The top byte of a packed value is alpha, and 0 is read as opaque. For example, 0x00102030 gives
// 16, 32, 48 with alpha 255.
TEST(Color, FromPackedValue) {
    struct Case {
        uint32_t packed;
        Color expected;
    } cases[] = {
        {0x00102030u, Color(16, 32, 48, 255)}, // no alpha byte: opaque
        {0x01102030u, Color(16, 32, 48, 1)},
        {0xFF102030u, Color(16, 32, 48, 255)},
        {0x80FF0000u, Color(255, 0, 0, 128)},
        {0x00000000u, Color(0, 0, 0, 255)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Color(c.packed), c.expected) << std::hex << c.packed;
}

TEST(Color, EqualityComparesEveryChannel) {
    const Color base(1, 2, 3, 4);
    EXPECT_TRUE(base == Color(1, 2, 3, 4));
    EXPECT_FALSE(base != Color(1, 2, 3, 4));
    for (const Color& other : {Color(9, 2, 3, 4), Color(1, 9, 3, 4), Color(1, 2, 9, 4), Color(1, 2, 3, 9)}) {
        EXPECT_FALSE(base == other);
        EXPECT_TRUE(base != other);
    }
}

// Edges that only touch keep the shared position with a width or height of 0. Disjoint rects give
// the all-zero rect. In the last row, x runs from max(-5, -10) = -5 to min(5, -2) = -2 and y from
// -2 to min(5, 1) = 1, giving (-5, -2, 3, 3).
TEST(Rect, Intersection) {
    struct Case {
        Rect a, b, expected;
    } cases[] = {
        {Rect(0, 0, 10, 10), Rect(5, 5, 10, 10), Rect(5, 5, 5, 5)},
        {Rect(0, 0, 10, 10), Rect(2, 3, 4, 5), Rect(2, 3, 4, 5)},       // contained
        {Rect(0, 0, 10, 10), Rect(10, 2, 5, 4), Rect(10, 2, 0, 4)},     // touching on x: width 0 kept
        {Rect(0, 0, 10, 10), Rect(3, 10, 4, 5), Rect(3, 10, 4, 0)},     // touching on y
        {Rect(0, 0, 10, 10), Rect(20, 30, 5, 5), Rect(0, 0, 0, 0)},     // disjoint
        {Rect(50, 60, 5, 5), Rect(0, 60, 5, 5), Rect(0, 0, 0, 0)},      // disjoint on x only
        {Rect(0, 50, 5, 5), Rect(0, 0, 5, 5), Rect(0, 0, 0, 0)},        // disjoint on y only
        {Rect(-5, -5, 10, 10), Rect(0, 0, 0, 0), Rect(0, 0, 0, 0)},     // empty operand at the corner
        {Rect(-5, -5, 10, 10), Rect(-10, -2, 8, 3), Rect(-5, -2, 3, 3)},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.a.Intersection(c.b), c.expected);
        EXPECT_EQ(c.b.Intersection(c.a), c.expected); // symmetric
    }
}

// Both right edges lie past the int maximum, yet the intersection must still equal the smaller
// rect.
TEST(Rect, IntersectionNearTheIntLimitsDoesNotOverflow) {
    const Rect huge(0x7FFFFFF0, 0, 0x7FFFFFF0, 10);
    EXPECT_EQ(huge.Intersection(Rect(0x7FFFFFF5, 2, 100, 2)), Rect(0x7FFFFFF5, 2, 100, 2));
}

// An operand with no width adds nothing to the union. In the "apart" row, x spans -5 to 13 (width
// 18) and y spans -2 to 25 (height 27).
TEST(Rect, Union) {
    struct Case {
        Rect a, b, expected;
    } cases[] = {
        {Rect(0, 0, 10, 10), Rect(5, 5, 10, 10), Rect(0, 0, 15, 15)},
        {Rect(0, 0, 10, 10), Rect(2, 3, 4, 5), Rect(0, 0, 10, 10)},     // contained
        {Rect(-5, 20, 5, 5), Rect(10, -2, 3, 3), Rect(-5, -2, 18, 27)}, // apart
        {Rect(3, 4, 5, 6), Rect(0, 0, 0, 0), Rect(3, 4, 5, 6)},         // empty adds nothing
        {Rect(3, 4, 5, 6), Rect(100, 100, 0, 9), Rect(3, 4, 5, 6)},     // nor does one without width
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.a.Union(c.b), c.expected);
        EXPECT_EQ(c.b.Union(c.a), c.expected); // symmetric
    }
}

TEST(FRect, DefaultsAndIntersection) {
    EXPECT_EQ(FRect(), FRect(0.0, 0.0, 0.0, 0.0));
    // x spans 1.0 to 2.5 and y spans 0.5 to 1.0, giving (1.0, 0.5, 1.5, 0.5). As with Rect,
    // touching keeps width 0 and disjoint gives FRect().
    EXPECT_EQ(FRect(0.5, 0.5, 2.0, 2.0).Intersection(FRect(1.0, 0.0, 4.0, 1.0)), FRect(1.0, 0.5, 1.5, 0.5));
    EXPECT_EQ(FRect(0.0, 0.0, 1.0, 1.0).Intersection(FRect(1.0, 0.0, 1.0, 1.0)), FRect(1.0, 0.0, 0.0, 1.0));
    EXPECT_EQ(FRect(0.0, 0.0, 1.0, 1.0).Intersection(FRect(1.5, 0.0, 1.0, 1.0)), FRect());
    EXPECT_EQ(FRect(0.0, 0.0, 1.0, 1.0).Intersection(FRect(0.0, 2.0, 1.0, 1.0)), FRect());
}

} // namespace
