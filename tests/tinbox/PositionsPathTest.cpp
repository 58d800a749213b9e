/*
 * Tests PositionsPath, which turns an image's non-zero pixels into an ordered list of integer
 * points and can mirror, rotate and scale them. It also tests PositionsPathController, which moves
 * along those points at a set speed as time passes. The load cases show points ordered by pixel
 * value compared as unsigned numbers. The geometry cases show each result getting a half added and
 * then truncated toward zero, so -8.0 becomes -7. The controller tests trace distance along the
 * segments, crossing of corners, backward runs, and the rule that a run finishes only once the end
 * is passed.
 */
#include "tinbox/PositionsPath.h"

#include "engine/graphics/MemoryImage.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <numbers>
#include <stdexcept>
#include <vector>

namespace {

using quarn::tinbox::PositionsPath;
using quarn::tinbox::PositionsPathController;
using Zesty::Point;

// Copies the path's points by index, so whole paths can be compared with ==.
std::vector<Point> points(const PositionsPath& path)
{
    std::vector<Point> out;
    for (int i = 0; i < path.size(); ++i)
        out.push_back(path.position(i));
    return out;
}

// A picture of the given ARGB pixels in scan order.
struct Picture {
    // Pixels are given row by row, width values per row.
    Picture(int width, int height, const std::vector<std::uint32_t>& pixels)
    {
        image.SetPixels(pixels.data(), width, height, true);
    }
    Zesty::MemoryImage image;
};

struct LoadCase {
    const char* name;
    int width;
    int height;
    std::vector<std::uint32_t> pixels;
    std::vector<Point> expected;
};

class PositionsPathLoadTest : public ::testing::TestWithParam<LoadCase> {};

// Makes gtest print a case by its name instead of its bytes.
void PrintTo(const LoadCase& c, std::ostream* os)
{
    *os << c.name;
}

TEST_P(PositionsPathLoadTest, OrdersNonZeroPixelsByValue)
{
    const LoadCase& c = GetParam();
    Picture picture(c.width, c.height, c.pixels);
    PositionsPath path(&picture.image);
    EXPECT_EQ(points(path), c.expected);
    // The source size comes from the image even when no pixel yields a point.
    EXPECT_EQ(path.source_width(), c.width);
    EXPECT_EQ(path.source_height(), c.height);
}

// Each instance is named after its case. In "ascending", the values 4, 3, 2, 1 put the points in
// reverse scan order, and in "empty" all-zero pixels give no points.
INSTANTIATE_TEST_SUITE_P(
    Cases, PositionsPathLoadTest,
    ::testing::Values(
        // Equal values come in the reverse of their scan order once any values differ.
        LoadCase{"ramp", 3, 2, {0, 0xFF000005, 0, 0xFF000003, 0, 0xFF000005},
                 {Point(0, 1), Point(2, 1), Point(1, 0)}},
        LoadCase{"same", 3, 2, {0xFF102030, 0, 0xFF102030, 0, 0xFF102030, 0xFF102030},
                 {Point(0, 0), Point(2, 0), Point(1, 1), Point(2, 1)}},
        LoadCase{"ascending", 4, 1, {0xFF000004, 0xFF000003, 0xFF000002, 0xFF000001},
                 {Point(3, 0), Point(2, 0), Point(1, 0), Point(0, 0)}},
        // Values compare unsigned: alpha 255 sorts after every lower alpha.
        LoadCase{"alpha", 3, 1, {0xFF000001, 0x7FFFFFFF, 0x80000000},
                 {Point(1, 0), Point(2, 0), Point(0, 0)}},
        LoadCase{"empty", 2, 2, {0, 0, 0, 0}, {}}),
    [](const ::testing::TestParamInfo<LoadCase>& info) { return info.param.name; });

TEST(PositionsPathTest, TransparentPixelsWithColourBitsCount)
{
    // An alpha of zero does not drop a pixel; the values 5 and 3 are non-zero, so 3 at (2, 0)
    // comes first.
    Picture picture(3, 1, {0x00000005, 0, 0x00000003});
    PositionsPath path(&picture.image);
    EXPECT_EQ(points(path), (std::vector<Point>{Point(2, 0), Point(0, 0)}));
}

TEST(PositionsPathTest, LoadReplacesPointsAndNullChangesNothing)
{
    PositionsPath path;
    path.add_position(Point(1, 2));
    // A null image leaves the added point in place, while a path built from null is empty.
    path.load(nullptr);
    EXPECT_EQ(path.size(), 1);
    PositionsPath none(nullptr);
    EXPECT_EQ(none.size(), 0);
    Picture picture(2, 1, {0, 0xFF000001});
    // Loading an image replaces the earlier points rather than adding to them.
    path.load(&picture.image);
    EXPECT_EQ(points(path), (std::vector<Point>{Point(1, 0)}));

    // The copy keeps both the points and the source width.
    PositionsPath copy(path);
    EXPECT_EQ(points(copy), points(path));
    EXPECT_EQ(copy.source_width(), 2);
}

TEST(PositionsPathTest, IndexOutsideThePathThrows)
{
    PositionsPath path;
    path.add_position(Point(4, 5));
    EXPECT_EQ(path.position(0), Point(4, 5));
    // Negative, equal to the size and far past it all throw the same error.
    for (const int index : {-1, 1, 100}) {
        try {
            (void)path.position(index);
            ADD_FAILURE() << "no exception for " << index;
        } catch (const std::runtime_error& e) {
            EXPECT_STREQ(e.what(), "Attempt to take non-existent positions-path's position");
        }
    }
}

TEST(PositionsPathTest, MirrorRotateAndScaleRoundEachPoint)
{
    Picture picture(10, 5, std::vector<std::uint32_t>(50, 0));
    PositionsPath path(&picture.image);
    path.add_position(Point(0, 4));
    path.add_position(Point(9, 0));
    // Mirroring maps x to width - 1 - x with the source width 10, so 0 becomes 9 and 9 becomes 0,
    // and y is unchanged.
    path.mirror();
    EXPECT_EQ(points(path), (std::vector<Point>{Point(9, 4), Point(0, 0)}));

    PositionsPath turn;
    turn.add_position(Point(10, 0));
    turn.add_position(Point(3, 4));
    // A quarter turn about the origin maps (x, y) to (-y, x), so (10, 0) becomes (0, 10).
    turn.rotate(std::numbers::pi_v<float> / 2, Point(0, 0));
    // (3, 4) lands on (-4, 3) exactly, less a rounding speck: -3.5 truncates toward zero.
    EXPECT_EQ(points(turn), (std::vector<Point>{Point(0, 10), Point(-3, 3)}));
    // A half turn about (1, 1) maps (x, y) to (2 - x, 2 - y): (0, 10) becomes (2, -8) and (-3, 3)
    // becomes (5, -1), and adding a half gives the values below.
    turn.rotate(std::numbers::pi_v<float>, Point(1, 1));
    // (2.5, -7.5) and (5.5, -0.5) before truncation.
    EXPECT_EQ(points(turn), (std::vector<Point>{Point(2, -7), Point(5, 0)}));

    PositionsPath grow;
    grow.add_position(Point(4, 6));
    grow.add_position(Point(1, 1));
    grow.scale(2.0f, 0.5f, Point(2, 2));
    // x: 2 + 2 x 2 = 6, 2 + 2 x -1 = 0; y: 2 + 0.5 x 4 = 4, 2 + 0.5 x -1 = 1.5 -> 2.
    EXPECT_EQ(points(grow), (std::vector<Point>{Point(6, 4), Point(0, 2)}));

    // Without a picture the source is 0 wide.
    PositionsPath bare;
    bare.add_position(Point(3, 1));
    // With width 0, mirroring gives 0 - 1 - 3 = -4.
    bare.mirror();
    EXPECT_EQ(bare.position(0), Point(-4, 1));
}

// Two 10 px legs meeting at a corner, 20 px in all.
PositionsPath corner_path()
{
    PositionsPath path;
    path.add_position(Point(0, 0));
    path.add_position(Point(10, 0));
    path.add_position(Point(10, 10));
    return path;
}

TEST(PositionsPathControllerTest, FollowsThePathAtItsSpeedAcrossCorners)
{
    const PositionsPath path = corner_path();
    PositionsPathController controller(&path);
    // Speed is in px per second and update takes seconds, so 0.5 s moves 5 px.
    controller.set_speed(10.0f);
    controller.start(false);
    EXPECT_FALSE(controller.is_finished());
    EXPECT_FLOAT_EQ(controller.total_length(), 20.0f);
    controller.update(0.5f);
    EXPECT_FLOAT_EQ(controller.x(), 5.0f);
    EXPECT_FLOAT_EQ(controller.y(), 0.0f);
    controller.update(1.0f); // passes the corner with 0.5 s left
    EXPECT_FLOAT_EQ(controller.x(), 10.0f);
    EXPECT_FLOAT_EQ(controller.y(), 5.0f);
    EXPECT_FLOAT_EQ(controller.travelled(), 15.0f);
    // progress is travelled over total length: 15 / 20 = 0.75.
    EXPECT_FLOAT_EQ(controller.progress(), 0.75f);
    // 10 more px would reach 25, past the 20 px end, so the controller stops on the last point and
    // finishes.
    controller.update(1.0f);
    EXPECT_TRUE(controller.is_finished());
    EXPECT_FLOAT_EQ(controller.x(), 10.0f);
    EXPECT_FLOAT_EQ(controller.y(), 10.0f);
    EXPECT_FLOAT_EQ(controller.travelled(), 20.0f);
    EXPECT_FLOAT_EQ(controller.progress(), 1.0f);
    // Updates after the finish keep the end point.
    controller.update(1.0f);
    EXPECT_FLOAT_EQ(controller.y(), 10.0f);
}

TEST(PositionsPathControllerTest, OneUpdateCanPassSeveralCorners)
{
    PositionsPath path;
    for (int i = 0; i <= 5; ++i)
        path.add_position(Point(i * 2, (i % 2) * 2)); // zigzag of 2.83 px segments
    PositionsPathController controller(&path);
    controller.set_speed(4.0f);
    controller.start(false);
    controller.update(1.5f); // 6 px: two whole segments and a bit
    EXPECT_FALSE(controller.is_finished());
    // 6 px covers two segments (5.66) and 0.34 px of the third, which runs from x = 4 to x = 6.
    EXPECT_GT(controller.x(), 4.0f);
    EXPECT_LT(controller.x(), 6.0f);
    // 40 px passes the end, leaving the controller on the last point, which i = 5 makes (10, 2).
    controller.update(10.0f);
    EXPECT_TRUE(controller.is_finished());
    EXPECT_FLOAT_EQ(controller.x(), 10.0f);
    EXPECT_FLOAT_EQ(controller.y(), 2.0f);
}

TEST(PositionsPathControllerTest, BackwardRunsFromTheLastPointToTheFirst)
{
    const PositionsPath path = corner_path();
    PositionsPathController controller(&path);
    controller.set_speed(10.0f);
    // A backward start puts the controller on the last point, heading for the first.
    controller.start(true);
    EXPECT_FLOAT_EQ(controller.x(), 10.0f);
    EXPECT_FLOAT_EQ(controller.y(), 10.0f);
    // 15 px back: 10 down the vertical leg to (10, 0), then 5 along the bottom to (5, 0).
    controller.update(1.5f);
    EXPECT_FLOAT_EQ(controller.x(), 5.0f);
    EXPECT_FLOAT_EQ(controller.y(), 0.0f);
    // 10 more px brings the total to 25, past 20, so the run finishes on the first point.
    controller.update(1.0f);
    EXPECT_TRUE(controller.is_finished());
    EXPECT_FLOAT_EQ(controller.x(), 0.0f);
    EXPECT_FLOAT_EQ(controller.y(), 0.0f);

    // Restarting runs again.
    controller.start(false);
    // start resets the travelled distance and the finished state; forward runs begin at (0, 0).
    EXPECT_FALSE(controller.is_finished());
    EXPECT_FLOAT_EQ(controller.x(), 0.0f);
    EXPECT_FLOAT_EQ(controller.travelled(), 0.0f);
}

TEST(PositionsPathControllerTest, BeforeStartAndOnePointPaths)
{
    const PositionsPath path = corner_path();
    PositionsPathController idle(&path);
    // Before start the controller counts as finished, update does not move it, and the speed is 1.
    EXPECT_TRUE(idle.is_finished());
    idle.update(1.0f);
    EXPECT_FLOAT_EQ(idle.x(), 0.0f);
    EXPECT_FLOAT_EQ(idle.speed(), 1.0f);

    PositionsPath single;
    single.add_position(Point(7, 8));
    PositionsPathController one(&single);
    // A one-point path has length 0. It is not finished at start, but any update, even of 0 s,
    // finishes it with progress 1.
    one.start(false);
    EXPECT_FLOAT_EQ(one.x(), 7.0f);
    EXPECT_FLOAT_EQ(one.y(), 8.0f);
    EXPECT_FALSE(one.is_finished());
    EXPECT_FLOAT_EQ(one.progress(), 0.0f);
    one.update(0.0f);
    EXPECT_TRUE(one.is_finished());
    EXPECT_FLOAT_EQ(one.progress(), 1.0f);

    PositionsPath empty;
    PositionsPathController none(&empty);
    // Starting on an empty path throws.
    EXPECT_THROW(none.start(false), std::runtime_error);
}

TEST(PositionsPathControllerTest, RepeatedPointsAreCrossedWithoutStalling)
{
    PositionsPath path;
    path.add_position(Point(0, 0));
    // The repeated point makes a first segment of length 0.
    path.add_position(Point(0, 0));
    path.add_position(Point(4, 0));
    PositionsPathController controller(&path);
    controller.set_speed(2.0f);
    controller.start(false);
    controller.update(0.0f); // no time: stays at the start
    EXPECT_FLOAT_EQ(controller.x(), 0.0f);
    EXPECT_FALSE(controller.is_finished());
    controller.update(1.0f);
    EXPECT_FLOAT_EQ(controller.x(), 2.0f);
    // The zero-length segment leaves progress a number, not NaN.
    EXPECT_FALSE(std::isnan(controller.progress()));
    // Reaching the end exactly is not passing it.
    controller.update(1.0f);
    EXPECT_FLOAT_EQ(controller.x(), 4.0f);
    EXPECT_FALSE(controller.is_finished());
    // Any further time passes the end and finishes the run on the last point.
    controller.update(0.1f);
    EXPECT_TRUE(controller.is_finished());
    EXPECT_FLOAT_EQ(controller.x(), 4.0f);
}

} // namespace
