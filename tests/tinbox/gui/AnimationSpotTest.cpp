/*
 * Tests AnimationSpot timing and drawing over made-up sheets of 10 x 8 pixel cels. The play time
 * is spread evenly over rows * columns cels as a whole-millisecond frame time, and update advances
 * the elapsed milliseconds and reports whether the shown cel changed. Other tests cover looping,
 * finishing and hiding, playing backward, pausing, fractional positions drawn through a transform
 * only on a 3D host, and cloning. Each test builds its own sheet and spot and needs no fixture.
 */
#include "tinbox/gui/AnimationSpot.h"

#include "SpotTestSupport.h"
#include "support/TestSupport.h"
#include "core/Exception.h"
#include "engine/graphics/ImageHost.h"

#include <gtest/gtest.h>

#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace {

using quarn::tinbox::AnimationSpot;
using Zesty::Point;
using Zesty::Rect;

// A sheet of cels 10 x 8 pixels each.
constexpr int cel_w = 10;
constexpr int cel_h = 8;

struct Sheet {
    // The image gets its pixel size and its row and column counts, from which the spot derives the
    // cel size.
    Sheet(int rows, int columns) : image(columns * cel_w, rows * cel_h, rows, columns) {}
    spottest::SheetImage image;
};

// Cel index (row x columns + column) of the spot's current cel.
int cel_index(const AnimationSpot& spot, int columns)
{
    const Rect cel = spot.cel_rect();
    // Converts the cel rectangle's top-left corner back into the index, e.g. (10, 8) in a 4-column
    // grid gives 1 * 4 + 1 = 5.
    return (cel.mY / cel_h) * columns + cel.mX / cel_w;
}

TEST(AnimationSpotTest, ImageGivesTheCelSizeToTheSpot)
{
    Sheet sheet(2, 3);
    AnimationSpot spot;
    spot.set_image(&sheet.image);
    EXPECT_EQ(spot.frame_size(), Point(cel_w, cel_h));
    EXPECT_EQ(spot.size(), Point(cel_w, cel_h));
    EXPECT_EQ(spot.cel_rect(), Rect(0, 0, cel_w, cel_h));
    EXPECT_FALSE(spot.is_playing());
}

struct PlayTimeCase {
    float seconds;
    int cels_rows;
    int cels_columns;
    // duration is the expected play time in milliseconds, and frame_time the expected milliseconds
    // per cel.
    int duration;
    int frame_time;
};

class AnimationPlayTimeTest : public ::testing::TestWithParam<PlayTimeCase> {};

void PrintTo(const PlayTimeCase& c, std::ostream* os)
{
    *os << c.seconds << " s over " << c.cels_rows << "x" << c.cels_columns << " cels";
}

TEST_P(AnimationPlayTimeTest, SpreadsThePlayTimeOverTheCels)
{
    const PlayTimeCase& c = GetParam();
    Sheet sheet(c.cels_rows, c.cels_columns);
    AnimationSpot spot;
    spot.set_image(&sheet.image);
    spot.set_play_time(c.seconds);
    // The play time is stored in whole milliseconds, so 0.002 s reads back as 2 ms.
    EXPECT_FLOAT_EQ(spot.play_time(), static_cast<float>(c.duration) * 0.001f);
    EXPECT_EQ(spot.frame_time_ms(), c.frame_time);
}

// Frame times are rounded to the nearest millisecond: 1000 / 3 = 333.3 gives 333 and 500 / 3 =
// 166.7 gives 167, while 2 / 8 and 0 / 1 round to 0.
INSTANTIATE_TEST_SUITE_P(Cases, AnimationPlayTimeTest,
                         ::testing::Values(PlayTimeCase{0.4f, 1, 4, 400, 100}, PlayTimeCase{1.0f, 3, 1, 1000, 333},
                                           PlayTimeCase{0.5f, 1, 3, 500, 167},
                                           // A frame time that rounds to 0 becomes 100 ms.
                                           PlayTimeCase{0.002f, 2, 4, 2, 100},
                                           PlayTimeCase{0.0f, 1, 1, 0, 100}),
                         [](const ::testing::TestParamInfo<PlayTimeCase>& info) {
                             const PlayTimeCase& c = info.param;
                             // Names each case from its rounded milliseconds and grid, e.g.
                             // "play400ms_1x4_cels".
                             return "play" + std::to_string(static_cast<int>(c.seconds * 1000 + 0.5f)) + "ms_" +
                                    std::to_string(c.cels_rows) + "x" + std::to_string(c.cels_columns) + "_cels";
                         });

TEST(AnimationSpotTest, AdvancesInWholeMillisecondsAndPicksCels)
{
    Sheet sheet(1, 4);
    AnimationSpot spot;
    spot.set_image(&sheet.image);
    spot.set_play_time(0.4f);
    spot.play();
    const std::vector<std::pair<int, int>> expected = {{33, 0}, {66, 0}, {99, 0}, {132, 1}, {165, 1}, {198, 1},
                                                       {231, 2}};
    int previous = 0;
    for (const auto& [elapsed, cel] : expected) {
        // Each 0.033 s step adds 33 ms and the cel is elapsed / 100. update returns true only on
        // the steps where that index changes, at 132 and 231.
        const bool changed = spot.update(0.033f);
        EXPECT_EQ(spot.elapsed_ms(), elapsed);
        EXPECT_EQ(cel_index(spot, 4), cel) << "at " << elapsed;
        EXPECT_EQ(changed, cel != previous) << "at " << elapsed;
        previous = cel;
    }
}

TEST(AnimationSpotTest, CelsRunAcrossRowsAndTheEndShowsColumnZeroOfTheLastRow)
{
    // 2 rows of 2: cel k at column k mod 2, row k div 2.
    Sheet grid(2, 2);
    AnimationSpot spot;
    spot.set_image(&grid.image);
    spot.set_play_time(0.4f);
    spot.play();
    // 250 / 100 = cel 2, the first column of the second row; 100 ms more gives 350 and cel 3.
    spot.update(0.25f);
    EXPECT_EQ(spot.cel_rect(), Rect(0, cel_h, cel_w, cel_h)); // cel 2
    spot.update(0.1f);
    EXPECT_EQ(spot.cel_rect(), Rect(cel_w, cel_h, cel_w, cel_h)); // cel 3

    // Three rows of one cel, 333 ms each: elapsed 999 and 1000 give index 3, which is
    // column 0 with the row limited to the last one.
    Sheet column(3, 1);
    AnimationSpot tall;
    tall.set_image(&column.image);
    tall.set_play_time(1.0f);
    tall.play();
    tall.update(0.5f);
    // 500 / 333 = 1, the second row.
    EXPECT_EQ(tall.cel_rect(), Rect(0, cel_h, cel_w, cel_h));
    tall.update(0.499f);
    EXPECT_EQ(tall.elapsed_ms(), 999);
    EXPECT_EQ(tall.cel_rect(), Rect(0, 2 * cel_h, cel_w, cel_h));
    tall.update(0.001f);
    EXPECT_EQ(tall.elapsed_ms(), 1000);
    // Reaching exactly the play time does not end the run; it ends only once elapsed exceeds it.
    EXPECT_TRUE(tall.is_playing());
    EXPECT_EQ(tall.cel_rect(), Rect(0, 2 * cel_h, cel_w, cel_h));
}

TEST(AnimationSpotTest, RunWithoutLoopEndsAndHidesOrFreezes)
{
    for (const bool hide : {true, false}) {
        SCOPED_TRACE(hide ? "hide when finished" : "keep the last cel");
        Sheet sheet(1, 4);
        spottest::RecordingImage screen;
        Zesty::Graphics graphics(&screen);
        AnimationSpot spot;
        spot.set_image(&sheet.image);
        spot.set_play_time(0.1f); // 25 ms per cel
        spot.set_hide_when_finished(hide);
        spot.set_position(Point(50, 60));
        spot.play();
        EXPECT_TRUE(spot.update(0.033f)); // cel 1
        EXPECT_TRUE(spot.update(0.033f)); // cel 2
        EXPECT_TRUE(spot.update(0.033f)); // elapsed 99: cel 3
        EXPECT_EQ(cel_index(spot, 4), 3);
        EXPECT_TRUE(spot.update(0.033f)); // elapsed 132 > 100: the run ends
        EXPECT_FALSE(spot.is_playing());
        EXPECT_TRUE(spot.is_finished());
        // The finished run resets elapsed to 0, and further updates report no change.
        EXPECT_EQ(spot.elapsed_ms(), 0);
        EXPECT_FALSE(spot.update(0.033f));

        // Hidden when finished, nothing is drawn; otherwise the last cel, 3, is drawn at the
        // spot's position.
        spot.draw(&graphics);
        if (hide) {
            EXPECT_TRUE(screen.blits.empty());
        } else {
            ASSERT_EQ(screen.blits.size(), 1u);
            EXPECT_EQ(screen.blits[0].dest, Rect(50, 60, cel_w, cel_h));
            EXPECT_EQ(screen.blits[0].src, Rect(3 * cel_w, 0, cel_w, cel_h));
        }
    }
}

TEST(AnimationSpotTest, BackwardRunStartsAtTheEndAndEndsBelowZero)
{
    Sheet sheet(1, 4);
    AnimationSpot spot;
    spot.set_image(&sheet.image);
    spot.set_play_time(0.1f);
    spot.set_direction(1);
    spot.play();
    // A backward run starts at the full play time.
    EXPECT_EQ(spot.elapsed_ms(), 100);
    spot.update(0.03f);
    EXPECT_EQ(spot.elapsed_ms(), 70);
    // 70 / 25 = cel 2.
    EXPECT_EQ(cel_index(spot, 4), 2);
    spot.update(0.05f);
    EXPECT_EQ(spot.elapsed_ms(), 20);
    EXPECT_EQ(cel_index(spot, 4), 0);
    spot.update(0.02f);
    // Reaching exactly 0 keeps the run going; only stepping below zero ends it.
    EXPECT_EQ(spot.elapsed_ms(), 0);
    EXPECT_TRUE(spot.is_playing());
    EXPECT_TRUE(spot.update(0.001f));
    EXPECT_FALSE(spot.is_playing());
    EXPECT_TRUE(spot.is_finished());

    // Turning it forward and playing again starts from 0.
    spot.set_direction(0);
    spot.play();
    // Playing again resets elapsed to 0 for the forward direction.
    EXPECT_EQ(spot.elapsed_ms(), 0);
    EXPECT_TRUE(spot.is_playing());
    EXPECT_FALSE(spot.is_finished());
}

TEST(AnimationSpotTest, PausedSpotKeepsItsTimeAndIsStillDrawn)
{
    Sheet sheet(1, 4);
    spottest::RecordingImage screen;
    Zesty::Graphics graphics(&screen);
    AnimationSpot spot;
    spot.set_image(&sheet.image);
    spot.set_play_time(0.4f);
    spot.play();
    spot.update(0.15f);
    spot.pause();
    // While paused, update returns false and time does not pass.
    EXPECT_FALSE(spot.update(0.2f));
    EXPECT_EQ(spot.elapsed_ms(), 150);
    spot.draw(&graphics);
    ASSERT_EQ(screen.blits.size(), 1u);
    // 150 / 100 = cel 1 is still drawn while paused.
    EXPECT_EQ(screen.blits[0].src, Rect(cel_w, 0, cel_w, cel_h));
    // play leaves the pause as it is.
    spot.play();
    EXPECT_FALSE(spot.update(0.2f));
    spot.resume();
    // The earlier play reset elapsed to 0 but kept the pause, so 50 ms after resume lands on cel
    // 0, a change from cel 1.
    EXPECT_TRUE(spot.update(0.05f)); // back to cel 0
    EXPECT_EQ(spot.elapsed_ms(), 50);
}

TEST(AnimationSpotTest, IdleOrImagelessSpotDoesNothing)
{
    spottest::RecordingImage screen;
    Zesty::Graphics graphics(&screen);
    AnimationSpot empty;
    empty.play();
    // Without an image play does not start, and neither update nor draw does anything.
    EXPECT_FALSE(empty.is_playing());
    EXPECT_FALSE(empty.update(1.0f));
    empty.draw(&graphics);

    Sheet sheet(1, 2);
    AnimationSpot idle;
    idle.set_image(&sheet.image);
    idle.set_play_time(0.2f);
    // A spot with an image that was never played neither advances nor draws.
    EXPECT_FALSE(idle.update(0.15f));
    idle.draw(&graphics);
    EXPECT_TRUE(screen.blits.empty());

    // Played before any play time: cels last 100 ms rather than dividing by zero.
    AnimationSpot untimed;
    untimed.set_image(&sheet.image);
    untimed.play();
    untimed.update(0.0f);
    EXPECT_EQ(cel_index(untimed, 2), 0);
}

TEST(AnimationSpotTest, HugeOrUnusableStepsEndTheRunSafely)
{
    Sheet sheet(1, 2);
    AnimationSpot spot;
    spot.set_image(&sheet.image);
    spot.set_play_time(0.2f);
    spot.play();
    // A NaN step is treated as no time and reports no change.
    EXPECT_FALSE(spot.update(std::numeric_limits<float>::quiet_NaN())); // no time passes
    EXPECT_EQ(spot.elapsed_ms(), 0);
    // Steps of millions of seconds end the run instead of wrapping the millisecond count.
    EXPECT_TRUE(spot.update(3.0e6f));
    EXPECT_TRUE(spot.is_finished());
    spot.play();
    spot.update(2.0e6f - 0.001f);
    EXPECT_TRUE(spot.is_finished());
}

// Direction 2 is not handled. It throws quarn::Exception with "NOT IMPLEMENTED" only when time
// actually advances, never while idle or paused.
TEST(AnimationSpotTest, UnknownDirectionThrowsOnTheFirstAdvance)
{
    Sheet sheet(1, 2);
    AnimationSpot spot;
    spot.set_image(&sheet.image);
    spot.set_play_time(0.2f);
    spot.set_direction(2);
    EXPECT_NO_THROW(spot.update(0.1f)); // not playing yet
    spot.play();
    spot.pause();
    EXPECT_NO_THROW(spot.update(0.1f));
    spot.resume();
    try {
        spot.update(0.1f);
        FAIL() << "no exception";
    } catch (const quarn::Exception& e) {
        EXPECT_STREQ(e.what(), "NOT IMPLEMENTED");
    }
}

TEST(AnimationSpotTest, ExactPositionKeepsTheFractionUntilTheSpotMoves)
{
    AnimationSpot spot;
    spot.set_exact_position(10.75f, 20.5f);
    // The whole position truncates toward zero, so 10.75 gives 10, and below -0.5 gives 0 and
    // -3.25 gives -3.
    EXPECT_EQ(spot.position(), Point(10, 20));
    float x = 0, y = 0;
    spot.exact_position(x, y);
    EXPECT_FLOAT_EQ(x, 10.75f);
    EXPECT_FLOAT_EQ(y, 20.5f);

    // The same whole position keeps the new fraction.
    spot.set_exact_position(10.25f, 20.0f);
    spot.exact_position(x, y);
    EXPECT_FLOAT_EQ(x, 10.25f);
    EXPECT_FLOAT_EQ(y, 20.0f);

    // Setting a whole position drops the stored fractions.
    spot.set_position(Point(3, 4));
    spot.exact_position(x, y);
    EXPECT_FLOAT_EQ(x, 3.0f);
    EXPECT_FLOAT_EQ(y, 4.0f);

    spot.set_exact_position(-3.25f, -0.5f);
    EXPECT_EQ(spot.position(), Point(-3, 0));
    spot.exact_position(x, y);
    EXPECT_FLOAT_EQ(x, -3.25f);
    EXPECT_FLOAT_EQ(y, -0.5f);
}

class Host3D : public Zesty::ImageHost {
public:
    // Reports a 3D display, so installing it as the global host selects the transform drawing.
    bool IsDisplay3D() const override { return true; }
};

TEST(AnimationSpotTest, FractionsDrawThroughTheTransformOnlyOnADirect3DDisplay)
{
    Sheet sheet(1, 2);
    AnimationSpot spot;
    spot.set_image(&sheet.image);
    spot.set_play_time(0.2f);
    spot.set_exact_position(10.75f, 20.5f);
    spot.play();

    spottest::RecordingImage software;
    {
        Zesty::Graphics graphics(&software);
        spot.draw(&graphics);
    }
    ASSERT_EQ(software.blits.size(), 1u);
    EXPECT_EQ(software.blits[0].kind, "blit");
    // Without the 3D host the spot is drawn with a plain blit at the truncated position.
    EXPECT_EQ(software.blits[0].dest, Rect(10, 20, cel_w, cel_h));

    Host3D host;
    Zesty::ImageHost::SetGlobal(&host);
    spottest::RecordingImage accelerated;
    {
        Zesty::Graphics graphics(&accelerated);
        spot.draw(&graphics);
    }
    // Reset so later tests draw through the default host.
    Zesty::ImageHost::SetGlobal(nullptr);
    ASSERT_EQ(accelerated.blits.size(), 1u);
    // The transform places the cel's centre; the fractions are the blit's own offset.
    EXPECT_EQ(accelerated.blits[0].kind, "matrix");
    EXPECT_EQ(accelerated.blits[0].src, Rect(0, 0, cel_w, cel_h));

    // Without fractions the integer drawing is used there too.
    Zesty::ImageHost::SetGlobal(&host);
    // Whole coordinates clear the fractions, so even with the 3D host installed the plain blit is
    // used.
    spot.set_position(Point(40, 50));
    spottest::RecordingImage whole;
    {
        Zesty::Graphics graphics(&whole);
        spot.draw(&graphics);
    }
    Zesty::ImageHost::SetGlobal(nullptr);
    ASSERT_EQ(whole.blits.size(), 1u);
    EXPECT_EQ(whole.blits[0].kind, "blit");
    EXPECT_EQ(whole.blits[0].dest, Rect(40, 50, cel_w, cel_h));
}

// clone copies the image, play time, frame time, direction, hide flag and looping. It resets the
// position to (0, 0) and the run to idle, with elapsed 0 and not finished, while the size comes
// from the image.
TEST(AnimationSpotTest, CloneKeepsTheAnimationButNotThePlaceOrTheRun)
{
    Sheet sheet(2, 2);
    AnimationSpot spot;
    spot.set_image(&sheet.image);
    spot.set_play_time(0.8f);
    spot.set_direction(1);
    spot.set_hide_when_finished(false);
    spot.set_position(Point(70, 80));
    spot.play();
    spot.update(0.3f);

    std::unique_ptr<AnimationSpot> copy(spot.clone());
    EXPECT_EQ(copy->image(), &sheet.image);
    EXPECT_FLOAT_EQ(copy->play_time(), 0.8f);
    EXPECT_EQ(copy->frame_time_ms(), 200);
    EXPECT_EQ(copy->direction(), 1);
    EXPECT_FALSE(copy->hide_when_finished());
    EXPECT_EQ(copy->loops(), spot.loops());
    EXPECT_EQ(copy->position(), Point(0, 0));
    EXPECT_EQ(copy->size(), Point(cel_w, cel_h));
    EXPECT_FALSE(copy->is_playing());
    EXPECT_FALSE(copy->is_finished());
    EXPECT_EQ(copy->elapsed_ms(), 0);

    // copy_from keeps the target's own position and visibility.
    AnimationSpot target;
    target.set_position(Point(5, 6));
    target.hide();
    target.copy_from(spot);
    EXPECT_EQ(target.position(), Point(5, 6));
    EXPECT_FALSE(target.is_visible());
    EXPECT_EQ(target.image(), &sheet.image);

    // A copy of a spot without an image has none and no play time.
    AnimationSpot blank;
    // Copying from a blank spot clears the target's image and play time.
    target.copy_from(blank);
    EXPECT_EQ(target.image(), nullptr);
    EXPECT_FLOAT_EQ(target.play_time(), 0.0f);
}

} // namespace
