// Point pictures: rendering a number in a digit style, and the flight of the pictures.
#include "EffectsFixture.h"

#include "engine/graphics/Graphics.h"
#include "engine/graphics/MemoryImage.h"
#include "game/effects/FloatingPoints.h"
#include "platform/system/crt_random.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <ostream>
#include <stdexcept>

namespace {

using namespace effects_test;
using controls_test::pixel_at;
using lx::FloatingPointsList;
using lx::SimpleFloatingPointsCreator;

// Holds the skin for the tests that render numbers. The FloatingPointsList tests below use plain
// TEST and build their pictures in memory.
class FloatingPointsTest : public ::testing::Test {
protected:
    EffectsSkin skin;
};

TEST_F(FloatingPointsTest, ANumberIsThePlusThenItsDigitsAtTheTallestDigitHeight)
{
    SimpleFloatingPointsCreator creator;
    const auto image = creator.create_image("water_2", 2045);
    ASSERT_NE(image, nullptr);
    // For 2045 the width is 7 + 6 + 4 + 5 + 6 = 28 pixels: the plus, then one picture per digit
    // with no gap.
    EXPECT_EQ(image->mWidth, plus_width + digit_width(2) + digit_width(0) + digit_width(4) + digit_width(5));
    // One height for every style: the tallest digit 0.
    EXPECT_EQ(image->mHeight, submit_height);
    // water_2's index in styles().
    const int style = 5;
    EXPECT_EQ(pixel_at(image.get(), 0, 0), plus_colour);
    int x = plus_width;
    for (int digit : {2, 0, 4, 5}) {
        EXPECT_EQ(pixel_at(image.get(), x, 0), digit_colour(style, digit)) << digit;
        // Row 11 is the last row of a 12-high digit, so each digit is drawn from the top of the
        // picture.
        EXPECT_EQ(pixel_at(image.get(), x + digit_width(digit) - 1, other_height - 1), digit_colour(style, digit));
        x += digit_width(digit);
    }
    // Below a shorter style's digits the picture stays clear.
    EXPECT_EQ(pixel_at(image.get(), plus_width, submit_height - 1) >> 24, 0u);

    // Zero still gets one digit, making the picture 7 + 4 = 11 wide, and submit's 14-high 0
    // reaches the bottom row.
    const auto zero = creator.create_image("submit", 0);
    ASSERT_NE(zero, nullptr);
    EXPECT_EQ(zero->mWidth, plus_width + digit_width(0));
    EXPECT_EQ(pixel_at(zero.get(), plus_width, submit_height - 1), digit_colour(3, 0));
}

TEST_F(FloatingPointsTest, AnUnknownStyleGivesNoPicture)
{
    SimpleFloatingPointsCreator creator;
    // gold is not in styles(), so no pictures exist for it.
    EXPECT_EQ(creator.create_image("gold", 10), nullptr);
    EXPECT_EQ(creator.create_image("", 10), nullptr);
}

TEST_F(FloatingPointsTest, TheMinusOfANegativeAmountIsLeftOut)
{
    SimpleFloatingPointsCreator creator;
    const auto image = creator.create_image("tasks", -37);
    ASSERT_NE(image, nullptr);
    // For -37 only 3 and 7 are drawn: 7 + 4 + 5 = 16 pixels.
    EXPECT_EQ(image->mWidth, plus_width + digit_width(3) + digit_width(7));
    EXPECT_EQ(pixel_at(image.get(), plus_width, 0), digit_colour(4, 3));
}

TEST(FloatingPointsSkin, AMissingDigitPictureGivesTheSkinErrorNamingIt)
{
    EffectsSkin skin;
    // A skin over a manager that has loaded nothing lacks every picture.
    quarn::tinbox::ResourceManager empty(&skin.app);
    quarn::tinbox::create_skin(&empty);
    // Constructing the creator is what throws, before any number is rendered. The name expected is
    // the first picture in styles() order.
    try {
        SimpleFloatingPointsCreator creator;
        FAIL() << "no error";
    } catch (const std::exception& error) {
        EXPECT_NE(std::string(error.what()).find("root/floating_points/jewel_1/n0"), std::string::npos)
            << error.what();
    }
    // Points the skin back at the loaded manager, so it does not refer to empty, which is
    // destroyed first at the end of the test.
    quarn::tinbox::create_skin(&skin.manager);
}

std::shared_ptr<Zesty::Image> block(int width, int height)
{
    // A solid opaque picture of the given size, made in memory so these tests need no skin.
    auto image = std::make_shared<Zesty::MemoryImage>();
    image->Create(width, height);
    for (int i = 0; i < width * height; ++i)
        image->GetPixels()[i] = 0xFFFFD166;
    image->OnPixelsChanged();
    return image;
}

TEST(FloatingPointsList, PicturesAddedTogetherLeaveAQuarterSecondApart)
{
    FloatingPointsList list(0, 0, 800, 600);
    for (int i = 0; i < 3; ++i)
        list.add(block(20, 10), {400, 300});
    auto flights = list.flights();
    ASSERT_EQ(flights.size(), 3u);
    EXPECT_FLOAT_EQ(flights[0].delay, 0.0f);
    EXPECT_FLOAT_EQ(flights[1].delay, 0.25f);
    EXPECT_FLOAT_EQ(flights[2].delay, 0.5f);
    // Once the first has moved, a new one waits only behind the two still waiting.
    list.update(0.01f);
    list.add(block(20, 10), {400, 300});
    flights = list.flights();
    // Two pictures are still waiting, so the new one gets 2 × 0.25 = 0.5 s rather than a quarter
    // second after the last one added.
    EXPECT_FLOAT_EQ(flights[3].delay, 0.5f);
    // A null picture is not added.
    list.add(nullptr, {400, 300});
    EXPECT_EQ(list.flights().size(), 4u);
}

// Seeds the generator so that its next value falls below one half (or not).
void seed_coin(bool below_half)
{
    // Tries seeds 1, 2, … until the first crt_rand() after seeding, scaled by 32767, lands on the
    // wanted side of 0.5. It then seeds with that value again, so the next draw repeats it.
    for (unsigned seed = 1;; ++seed) {
        platform::crt_srand(seed);
        const bool below = static_cast<float>(platform::crt_rand()) / 32767.0f < 0.5f;
        if (below == below_half) {
            platform::crt_srand(seed);
            return;
        }
    }
}

// x is where the picture is added, left and right are the list's horizontal bounds, and goes_left
// is the expected sign of direction_x.
struct SideCase {
    const char* name;
    int x;
    int left;
    int right;
    bool coin_below_half;
    bool goes_left;
};

// gtest prints a parameter through this, so a failure shows the case name.
void PrintTo(const SideCase& c, std::ostream* os)
{
    *os << c.name;
}

class FloatingPointsSide : public ::testing::TestWithParam<SideCase> {};

TEST_P(FloatingPointsSide, TheSideFollowsTheCoinAndTheRoom)
{
    const SideCase& c = GetParam();
    FloatingPointsList list(c.left, 0, c.right, 600);
    seed_coin(c.coin_below_half);
    list.add(block(30, 10), {c.x, 300});
    const auto flight = list.flights().at(0);
    if (c.goes_left)
        EXPECT_LT(flight.direction_x, 0.0f);
    else
        EXPECT_GT(flight.direction_x, 0.0f);
    // Always upward, within a quarter turn, 100 pixels away.
    EXPECT_LE(flight.direction_y, 0.0f);
    // The direction is a vector of length 100: the whole move of the flight.
    EXPECT_NEAR(std::hypot(flight.direction_x, flight.direction_y), 100.0f, 0.01f);
}

// The picture is 30 wide: room on the right needs right >= x + 130, on the left
// left <= x - 100.
INSTANTIATE_TEST_SUITE_P(Cases, FloatingPointsSide,
    ::testing::Values(SideCase{"RoomBothLowCoinGoesLeft", 400, 0, 800, true, true},
        SideCase{"RoomBothHighCoinGoesRight", 400, 0, 800, false, false},
        SideCase{"AtLeftBorderLowCoinGoesRight", 50, 0, 800, true, false},
        SideCase{"AtLeftBorderHighCoinGoesRight", 50, 0, 800, false, false},
        SideCase{"NoRoomEitherSideHighCoinGoesLeft", 150, 100, 260, false, true},
        SideCase{"NoRoomEitherSideLowCoinGoesRight", 150, 100, 260, true, false},
        SideCase{"AtRightBorderHighCoinGoesLeft", 700, 0, 800, false, true},
        SideCase{"ExactRoomLeftLowCoinGoesLeft", 100, 0, 800, true, true}),
    [](const ::testing::TestParamInfo<SideCase>& info) { return std::string(info.param.name); });

TEST(FloatingPointsList, APictureFliesGrowingThenRisesShrinkingAndGoes)
{
    FloatingPointsList list(0, 0, 800, 600);
    seed_coin(false);
    list.add(block(20, 10), {400, 300});
    const auto start = list.flights().at(0);
    // A flight starts at scale 0 and grows while it moves.
    EXPECT_FLOAT_EQ(start.scale, 0.0f);

    list.update(0.125f);
    auto mid = list.flights().at(0);
    // Halfway through the 0.25 s flight: half of 1.5, and half the direction added to x, rounded
    // by adding 0.5 before truncation.
    EXPECT_FLOAT_EQ(mid.scale, 0.75f);
    EXPECT_EQ(mid.x, static_cast<int>(400.0f + 0.5f * start.direction_x + 0.5f));
    // The one update so far has made one trail copy.
    EXPECT_EQ(list.trail_size(), 1);

    list.update(0.125f); // the flight's end: it starts rising at full size
    auto top = list.flights().at(0);
    EXPECT_TRUE(top.rising);
    EXPECT_FLOAT_EQ(top.scale, 1.5f);

    // Half a second of rising shrinks 1.5 to 1.0 and lifts the picture 50 pixels above the end of
    // its flight.
    list.update(0.5f);
    auto rising = list.flights().at(0);
    EXPECT_FLOAT_EQ(rising.scale, 1.0f);
    EXPECT_EQ(rising.x, static_cast<int>(400.0f + start.direction_x + 0.5f));
    EXPECT_EQ(rising.y, static_cast<int>(300.0f + start.direction_y - 50.0f + 0.5f));
    // The trail copies have faded (0.2 s each).
    EXPECT_EQ(list.trail_size(), 0);

    // After a full second of rising the flight is removed.
    list.update(0.5f);
    EXPECT_TRUE(list.flights().empty());
}

TEST(FloatingPointsList, ATrailCopyLastsAFifthOfASecond)
{
    FloatingPointsList list(0, 0, 800, 600);
    list.add(block(20, 10), {400, 300});
    list.update(0.2f); // the last flight step makes a copy
    ASSERT_EQ(list.trail_size(), 1);
    list.update(0.1f); // the flight ends, no new copy; the copy is half gone
    EXPECT_EQ(list.trail_size(), 1);
    // The copy is now 0.2 s old, its whole life, and goes.
    list.update(0.1f);
    EXPECT_EQ(list.trail_size(), 0);
}

TEST(FloatingPointsList, ClearDropsEverythingMidFlight)
{
    FloatingPointsList list(0, 0, 800, 600);
    list.add(block(20, 10), {400, 300});
    list.add(block(20, 10), {400, 300});
    // After 0.1 s the first picture is moving and has left a copy, while the second, with its 0.25
    // s delay, still waits.
    list.update(0.1f);
    ASSERT_GT(list.trail_size(), 0);
    list.clear();
    EXPECT_TRUE(list.flights().empty());
    EXPECT_EQ(list.trail_size(), 0);
}

TEST(FloatingPointsList, DrawsTheTrailTranslucentAndThePictureScaledAboutItsCentre)
{
    FloatingPointsList list(0, 0, 800, 600);
    seed_coin(false);
    list.add(block(20, 10), {100, 150});
    Zesty::MemoryImage target;
    target.Create(200, 200);
    Zesty::Graphics graphics(&target);
    // Waiting pictures have no size.
    list.draw(graphics);
    for (int i = 0; i < 200 * 200; ++i)
        ASSERT_EQ(target.GetPixels()[i], 0u);
    list.update(0.25f);
    list.update(0.01f); // rising at 1.47
    const auto flight = list.flights().at(0);
    list.draw(graphics);
    // flight.x and flight.y are the picture's centre, where the block colour shows.
    EXPECT_EQ(pixel_at(&target, flight.x, flight.y), 0xFFFFD166u);
    // 20 x 1.47 wide: 29 pixels about the centre.
    EXPECT_EQ(pixel_at(&target, flight.x - 14, flight.y) >> 24, 0xFFu);
    // Two pixels beyond the left edge the target is still clear.
    EXPECT_EQ(pixel_at(&target, flight.x - 16, flight.y) >> 24, 0u);
}

} // namespace
