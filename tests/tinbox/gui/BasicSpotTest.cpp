/*
 * Checks the plain geometry, visibility and change hooks of BasicSpot, and how ImageSpot draws an
 * image into a Zesty::Graphics. The Graphics is backed by spottest::RecordingImage, which records
 * the kind, destination and source of each blit. CountingSpot counts draw, move and resize calls
 * to show that they happen only on a real change and never while the spot is hidden.
 * ImageSpotDrawTest runs over ImageCase rows, each giving a scale, the spot and image sizes, and
 * the one blit expected. The rows with scale 1 clip and the others stretch.
 */
#include "tinbox/gui/BasicSpot.h"
#include "tinbox/gui/ImageSpot.h"

#include "SpotTestSupport.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>

namespace {

using quarn::tinbox::BasicSpot;
using quarn::tinbox::ImageSpot;
using Zesty::Point;
using Zesty::Rect;

class CountingSpot : public BasicSpot {
public:
    void on_draw(Zesty::Graphics*) override { ++draws; }
    void on_position_changed() override { ++moves; }
    void on_size_changed() override { ++resizes; }
    int draws = 0;
    int moves = 0;
    int resizes = 0;
};

TEST(BasicSpotTest, StartsEmptyVisibleAndStill)
{
    BasicSpot spot;
    EXPECT_TRUE(spot.is_visible());
    EXPECT_EQ(spot.position(), Point(0, 0));
    EXPECT_EQ(spot.size(), Point(0, 0));
    EXPECT_FALSE(spot.update(1.0f));
}

TEST(BasicSpotTest, MovingKeepsTheSizeAndTellsOnlyOnChange)
{
    CountingSpot spot;
    spot.set_size(Point(10, 20));
    EXPECT_EQ(spot.resizes, 1);
    spot.set_position(Point(5, 7));
    EXPECT_EQ(spot.position(), Point(5, 7));
    EXPECT_EQ(spot.size(), Point(10, 20)); // rectangle (5, 7, 15, 27)
    EXPECT_EQ(spot.moves, 1);

    // The same values again call neither hook.
    spot.set_position(Point(5, 7));
    spot.set_size(Point(10, 20));
    EXPECT_EQ(spot.moves, 1);
    EXPECT_EQ(spot.resizes, 1);

    spot.set_size(Point(3, 4));
    EXPECT_EQ(spot.position(), Point(5, 7));
    EXPECT_EQ(spot.size(), Point(3, 4));
    EXPECT_EQ(spot.resizes, 2);
}

TEST(BasicSpotTest, HiddenSpotIsNeverDrawn)
{
    CountingSpot spot;
    // A null Graphics is enough here because CountingSpot's on_draw only counts.
    spot.draw(nullptr);
    EXPECT_EQ(spot.draws, 1);
    spot.hide();
    EXPECT_FALSE(spot.is_visible());
    spot.draw(nullptr);
    EXPECT_EQ(spot.draws, 1);
}

// dest and src are the expected rectangles of the one blit, given as position then width and
// height.
struct ImageCase {
    float scale;
    Point spot_size;
    Point image_size;
    const char* kind;
    Rect dest;
    Rect src;
};

class ImageSpotDrawTest : public ::testing::TestWithParam<ImageCase> {};

// gtest calls this to print a row in failure messages.
void PrintTo(const ImageCase& c, std::ostream* os)
{
    *os << c.kind << ", scale " << c.scale << ", spot " << c.spot_size.mX << "x" << c.spot_size.mY << ", image "
        << c.image_size.mX << "x" << c.image_size.mY;
}

TEST_P(ImageSpotDrawTest, DrawsClippedOrStretchedAtThePosition)
{
    const ImageCase& c = GetParam();
    spottest::RecordingImage screen;
    Zesty::Graphics graphics(&screen);
    spottest::SheetImage image(c.image_size.mX, c.image_size.mY);
    ImageSpot spot;
    spot.set_image(&image);
    spot.set_scale(c.scale);
    // Unscaled, a 100x30 image in a 50x50 spot is clipped to 50x30 in both rectangles. Scaled, src
    // stays the whole image and dest is the spot size times the scale, rounded: 0.5 × (100, 40)
    // gives 50x20, and 0.3 × 5 = 1.5 gives 2.
    spot.set_position(Point(30, 40));
    spot.set_size(c.spot_size);
    spot.draw(&graphics);
    ASSERT_EQ(screen.blits.size(), 1u);
    EXPECT_EQ(screen.blits[0].kind, c.kind);
    EXPECT_EQ(screen.blits[0].dest, c.dest);
    EXPECT_EQ(screen.blits[0].src, c.src);
    EXPECT_EQ(spot.size(), c.spot_size); // the image never sizes the spot
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ImageSpotDrawTest,
    ::testing::Values(
        // Unscaled: clipped to the spot.
        ImageCase{1.0f, Point(50, 50), Point(100, 30), "blit", Rect(30, 40, 50, 30), Rect(0, 0, 50, 30)},
        ImageCase{1.0f, Point(200, 10), Point(100, 30), "blit", Rect(30, 40, 100, 10), Rect(0, 0, 100, 10)},
        // Scaled: the whole image into the spot size times the scale, anchored at the position.
        ImageCase{0.5f, Point(100, 40), Point(64, 64), "stretched", Rect(30, 40, 50, 20), Rect(0, 0, 64, 64)},
        ImageCase{1.25f, Point(100, 40), Point(64, 64), "stretched", Rect(30, 40, 125, 50), Rect(0, 0, 64, 64)},
        ImageCase{0.3f, Point(5, 5), Point(8, 8), "stretched", Rect(30, 40, 2, 2), Rect(0, 0, 8, 8)}),
    [](const ::testing::TestParamInfo<ImageCase>& info) {
        // Scale goes into the name as a whole percent: 1.25 gives 125, and 0.3 × 100 + 0.5 = 30.5
        // truncates to 30.
        const ImageCase& c = info.param;
        return testsupport::case_name(std::string(c.kind) + " spot " + std::to_string(c.spot_size.mX) + "x" +
                                      std::to_string(c.spot_size.mY) + " image " +
                                      std::to_string(c.image_size.mX) + "x" + std::to_string(c.image_size.mY) +
                                      " scale " + std::to_string(static_cast<int>(c.scale * 100 + 0.5f)));
    });

TEST(ImageSpotTest, WithoutAnImageDrawsNothing)
{
    spottest::RecordingImage screen;
    Zesty::Graphics graphics(&screen);
    ImageSpot spot;
    spot.set_size(Point(10, 10));
    // With no image set, image_size is zero and draw makes no blit.
    EXPECT_EQ(spot.image_size(), Point(0, 0));
    spot.draw(&graphics);
    EXPECT_TRUE(screen.blits.empty());

    spottest::SheetImage image(7, 9);
    spot.set_image(&image);
    EXPECT_EQ(spot.image_size(), Point(7, 9));
    // Setting an image reports its size but leaves the spot's own size as it was.
    EXPECT_EQ(spot.size(), Point(10, 10));
}

TEST(ImageSpotTest, UnusableScaleDrawsNothing)
{
    spottest::RecordingImage screen;
    Zesty::Graphics graphics(&screen);
    spottest::SheetImage image(8, 8);
    ImageSpot spot;
    spot.set_image(&image);
    spot.set_size(Point(10, 10));
    // NaN and infinity both leave the spot drawing no blit.
    spot.set_scale(std::numeric_limits<float>::quiet_NaN());
    spot.draw(&graphics);
    spot.set_scale(std::numeric_limits<float>::infinity());
    spot.draw(&graphics);
    EXPECT_TRUE(screen.blits.empty());
}

} // namespace
