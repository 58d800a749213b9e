// The decor pieces, the gear groups that follow the board's lines, and the drips.
#include "DecorFixture.h"

#include "engine/graphics/Graphics.h"
#include "engine/graphics/MemoryImage.h"
#include "game/decor/DecorAnimations.h"
#include "platform/system/crt_random.h"
#include "tinbox/gui/AnimationSpot.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <ostream>
#include <vector>

namespace {

using namespace decor_test;
using quarn::tinbox::AnimationSpot;
using SpotRef = std::shared_ptr<AnimationSpot>;

// One factory case: a name used for the test's name and its printout, the factory to call, and the
// piece's position in piece_names().
struct FactoryCase {
    const char* name;
    std::function<SpotRef()> make;
    int index; // in piece_names(), which places the piece
};

// Lets gtest print a case by its name instead of dumping its bytes.
void PrintTo(const FactoryCase& c, std::ostream* os)
{
    *os << c.name;
}

class DecorFactory : public ::testing::TestWithParam<FactoryCase> {
protected:
    DecorSkin skin;
};

TEST_P(DecorFactory, BuildsItsPieceFromTheSkinNotYetPlaying)
{
    const SpotRef piece = GetParam().make();
    ASSERT_NE(piece, nullptr);
    const int k = GetParam().index;
    // The piece must hold the very same image object that the skin returns for
    // "root/decor_animations/" plus the name found at the case's index.
    EXPECT_EQ(piece->image(), skin.skin().image("root/decor_animations/" + piece_names()[static_cast<std::size_t>(k)]));
    // Piece k is expected at 10k;k. For example, index 3 must stand at 30;3, so a factory that
    // reads another piece's entry lands somewhere else.
    EXPECT_EQ(piece->position(), Zesty::Point(10 * k, k));
    EXPECT_EQ(piece->frame_size(), Zesty::Point(piece_size, piece_size));
    // A play time of 0.2 seconds and looping come from the skin; a new piece is not started until
    // start_decor_piece is called.
    EXPECT_FLOAT_EQ(piece->play_time(), 0.2f);
    EXPECT_TRUE(piece->loops());
    EXPECT_FALSE(piece->is_playing());
    // Each call makes a piece of its own.
    EXPECT_NE(GetParam().make(), piece);
}

// All ten factories run through the same checks; the lambda names each test after the case's name
// field.
INSTANTIATE_TEST_SUITE_P(Pieces, DecorFactory,
    ::testing::Values(FactoryCase{"CenterGear", lx::create_center_gear, 0},
        FactoryCase{"RightGear", lx::create_right_gear, 1},
        FactoryCase{"GoldenWheel", lx::create_golden_wheel, 2},
        FactoryCase{"JewelWheel", lx::create_jewel_wheel, 3},
        FactoryCase{"TopTwoStones", lx::create_top_two_stones, 4},
        FactoryCase{"LeftRopeWheel", lx::create_left_rope_wheel, 5},
        FactoryCase{"RightTwoGears", lx::create_right_two_gears, 6},
        FactoryCase{"LeftRopeWheelShadow", lx::create_left_rope_wheel_shadow, 7},
        FactoryCase{"RightGearShadow", lx::create_right_gear_shadow, 8},
        FactoryCase{"RightTwoGearsShadow", lx::create_right_two_gears_shadow, 9}),
    [](const ::testing::TestParamInfo<FactoryCase>& info) { return std::string(info.param.name); });

// A skin with no pictures at all: the factory must throw, and the message must name the missing
// resource path.
TEST(DecorPiece, AMissingPictureThrowsTheSkinsError)
{
    testsupport::PictureSkin bare({}, {}, "", "");
    try {
        lx::create_golden_wheel();
        // Reaching this line means the factory returned without throwing.
        FAIL() << "no exception";
    } catch (const std::exception& e) {
        EXPECT_NE(std::string(e.what()).find("root/decor_animations/golden_wheel"), std::string::npos) << e.what();
    }
}

// A backward piece starts at its end. With a 0.2 second play time its elapsed_ms is 200, and its
// direction is 1 instead of 0.
TEST(DecorPiece, ABackwardPieceStartsAtItsEnd)
{
    DecorSkin skin;
    const SpotRef forward = lx::create_center_gear();
    const SpotRef backward = lx::create_center_gear();
    lx::start_decor_piece(*forward, false);
    lx::start_decor_piece(*backward, true);
    EXPECT_TRUE(forward->is_playing());
    EXPECT_TRUE(backward->is_playing());
    EXPECT_EQ(forward->direction(), 0);
    EXPECT_EQ(backward->direction(), 1);
    EXPECT_EQ(forward->elapsed_ms(), 0);
    EXPECT_EQ(backward->elapsed_ms(), 200);
    // A backward piece counts down: 0.15 s takes 200 ms to 50 ms.
    backward->update(0.15f);
    EXPECT_EQ(backward->elapsed_ms(), 50);
}

// One gear step: the lines the board has, the direction of line 1 (when it exists), and
// what the group's piece shows afterwards. The piece starts forward, playing.
struct GearStep {
    // How many lines the board must have before this step's update; lines are only ever added.
    int lines;
    int direction;
    // Whether the first piece is expected to be paused after the step.
    bool paused;
    // The first piece's expected direction; the second piece is expected to show 1 minus this
    // value.
    int piece_direction;
};

struct GearCase {
    const char* name;
    // The line the gear follows; -1 gives it no line.
    int line_index;
    std::vector<GearStep> steps;
};

void PrintTo(const GearCase& c, std::ostream* os)
{
    *os << c.name;
}

// Each case gets a fresh skin for the pieces and a fresh game whose board the gear reads.
class GearSequence : public ::testing::TestWithParam<GearCase> {
protected:
    DecorSkin skin;
    DecorGame game;
};

// Short names for the three line directions used in the cases below.
constexpr int still = lx::CellLine::still;
constexpr int left = lx::CellLine::moving_left;
constexpr int right = lx::CellLine::moving_right;

TEST_P(GearSequence, PausesResumesAndReversesWithTheLine)
{
    lx::Gear gear(game.board());
    const SpotRef first = lx::create_right_gear();
    const SpotRef second = lx::create_right_gear_shadow();
    lx::start_decor_piece(*first, false);
    // The two pieces start in opposite directions, so every reversal must flip both of them and
    // keep them opposite.
    lx::start_decor_piece(*second, true);
    gear.add_spot(first);
    gear.add_spot(second);
    gear.set_line(GetParam().line_index);
    // Before the first update the gear has seen no direction and reports -1.
    EXPECT_EQ(gear.last_direction(), -1);

    std::vector<std::shared_ptr<lx::CellLine>> lines;
    int n = 0;
    for (const GearStep& step : GetParam().steps) {
        // Lines are only appended, so a step that asks for fewer lines than already exist keeps
        // all of them.
        while (static_cast<int>(lines.size()) < step.lines)
            lines.push_back(game.add_line());
        if (lines.size() > 1)
            lines[1]->set_direction(step.direction);
        gear.update(0.033f);
        EXPECT_EQ(first->is_paused(), step.paused) << "step " << n;
        EXPECT_EQ(first->direction(), step.piece_direction) << "step " << n;
        // Every piece of the group follows, each from its own direction.
        EXPECT_EQ(second->is_paused(), step.paused) << "step " << n;
        // The second piece was started reversed. For example, when the first piece is expected at
        // 1 after a reversal, the second must be at 0.
        EXPECT_EQ(second->direction(), 1 - step.piece_direction) << "step " << n;
        ++n;
    }
}

// Example, StopAndGoTheSameWayReversesAgain: "left" reverses the first piece to 1, "still" pauses
// it and keeps 1, and "left" again reverses it to 0. Moving again after standing still reverses
// the pieces even in the same direction.
INSTANTIATE_TEST_SUITE_P(Lines, GearSequence,
    ::testing::Values(GearCase{"NoLineIndexDoesNothing", -1, {{2, left, false, 0}, {2, still, false, 0}}},
        GearCase{"AStillLinePausesAtOnce", 1, {{2, still, true, 0}, {2, still, true, 0}}},
        GearCase{"TheFirstMovementReverses", 1, {{2, left, false, 1}, {2, left, false, 1}}},
        GearCase{"LeftToRightReversesOnce", 1, {{2, left, false, 1}, {2, right, false, 0}, {2, right, false, 0}}},
        GearCase{"StopAndGoTheSameWayReversesAgain", 1,
            {{2, left, false, 1}, {2, still, true, 1}, {2, still, true, 1}, {2, left, false, 0}}},
        GearCase{"AMissingLineKeepsThePiecesPaused", 1, {{1, left, true, 0}, {1, left, true, 0}, {2, still, true, 0}}},
        GearCase{"AMissingLineThatAppearsMovingResumesReversed", 1, {{0, still, true, 0}, {2, right, false, 1}}}),
    [](const ::testing::TestParamInfo<GearCase>& info) { return std::string(info.param.name); });

TEST(Gear, ABoardThatLosesTheLinePausesOnce)
{
    DecorSkin skin;
    DecorGame game;
    game.add_line(left);
    lx::Gear gear(game.board());
    const SpotRef piece = lx::create_top_two_stones();
    lx::start_decor_piece(*piece, false);
    gear.add_spot(piece);
    gear.set_line(0);
    gear.update(0.1f);
    EXPECT_FALSE(piece->is_paused());
    game.grid.clear();
    gear.update(0.1f);
    EXPECT_TRUE(piece->is_paused());
    EXPECT_EQ(gear.last_direction(), still);
    EXPECT_EQ(piece->direction(), 1);
}

class DropsTest : public ::testing::Test {
protected:
    // A fixed seed makes the delays that Drops draws the same on every run.
    DropsTest() { platform::crt_srand(3); }

    // Steps of the game's length until the state changes or the time is up.
    float until_state(lx::Drops& drops, int state, float limit)
    {
        // Returns the time spent, which may pass the change by up to one step. The limit stops the
        // loop if the state never arrives.
        float t = 0.0f;
        while (drops.state() != state && t < limit) {
            drops.update(step);
            t += step;
        }
        return t;
    }

    // The length of one game tick; the worked numbers in the tests below assume it.
    static constexpr float step = 0.033f;
};

TEST_F(DropsTest, EqualDelaysFormEveryDropAfterExactlyThatTime)
{
    // With equal minimum and maximum delays the wait is exactly 2 s: 1.0 plus 0.5 still leaves the
    // drip waiting, and the last 0.5 starts the forming.
    DecorSkin skin(DripTiming{.min_delay = 2, .max_delay = 2});
    lx::Drops drops("root/drops/left");
    EXPECT_EQ(drops.state(), lx::Drops::waiting);
    EXPECT_FLOAT_EQ(drops.time_left(), 2.0f);
    EXPECT_EQ(drops.start_position(), Zesty::Point(100, 500));
    drops.update(1.0f);
    drops.update(0.5f);
    EXPECT_EQ(drops.state(), lx::Drops::waiting);
    EXPECT_EQ(drops.forming_animation(), nullptr);
    drops.update(0.5f);
    EXPECT_EQ(drops.state(), lx::Drops::forming);
    // Once forming, time_left reads 2.0 again.
    EXPECT_FLOAT_EQ(drops.time_left(), 2.0f);
    ASSERT_NE(drops.forming_animation(), nullptr);
    EXPECT_TRUE(drops.forming_animation()->is_playing());
    // The forming animation sits 6 pixels above the drop's start point of 100;500.
    EXPECT_EQ(drops.forming_animation()->position(), Zesty::Point(100, 494));
}

TEST_F(DropsTest, TheDelayIsDrawnBetweenMinimumAndMaximum)
{
    DecorSkin skin(DripTiming{.min_delay = 1, .max_delay = 5});
    // The generator is seeded twice with 11, so the value read here is the same one Drops draws.
    // The delay is r x (5 - 1) / 32767 + 1: r = 0 gives 1.0 and r = 32767 gives 5.0.
    platform::crt_srand(11);
    const int r = platform::crt_rand();
    platform::crt_srand(11);
    lx::Drops drops("root/drops/left");
    EXPECT_FLOAT_EQ(drops.time_left(), static_cast<float>(r) * 4.0f * (1.0f / 32767.0f) + 1.0f);
    // Twenty full cycles; each new forming phase must report a delay between 1 and 5 seconds.
    for (int i = 0; i < 20; ++i) {
        until_state(drops, lx::Drops::forming, 10.0f);
        ASSERT_EQ(drops.state(), lx::Drops::forming);
        EXPECT_GE(drops.time_left(), 1.0f);
        EXPECT_LE(drops.time_left(), 5.0f);
        until_state(drops, lx::Drops::waiting, 100.0f);
    }
}

TEST_F(DropsTest, AFormedDropFallsFasterEachStepUntilTheBottom)
{
    // Forming lasts 0.3 s. Steps of 0.033 s first pass that after ten steps, at 0.33, which is the
    // value checked below.
    DecorSkin skin(DripTiming{.min_delay = 1, .max_delay = 1, .anim_seconds = 0.3f, .fall_speed = 15, .delta_speed = 16});
    lx::Drops drops("root/drops/left");
    until_state(drops, lx::Drops::forming, 2.0f);
    const float forming = until_state(drops, lx::Drops::falling, 2.0f);
    EXPECT_NEAR(forming, 0.33f, 0.04f);
    EXPECT_EQ(drops.drop_position(), Zesty::Point(100, 500));
    EXPECT_EQ(drops.current_speed(), 15);

    // 15 x 0.033 + 0.5 = 0.995: no pixel yet, but the speed grows by trunc(16 x 0.033 + 0.5) = 1.
    drops.update(step);
    EXPECT_EQ(drops.drop_position(), Zesty::Point(100, 500));
    EXPECT_EQ(drops.current_speed(), 16);
    EXPECT_EQ(drops.state(), lx::Drops::falling);
    // Now 16 x 0.033 + 0.5 = 1.028 truncates to one pixel, so y becomes 501, and the speed grows
    // by one again.
    drops.update(step);
    EXPECT_EQ(drops.drop_position(), Zesty::Point(100, 501));
    EXPECT_EQ(drops.current_speed(), 17);

    // The drop keeps falling until it is at or below y 600, then goes back to waiting.
    until_state(drops, lx::Drops::waiting, 30.0f);
    EXPECT_EQ(drops.state(), lx::Drops::waiting);
    EXPECT_GE(drops.drop_position().mY, 600);
}

TEST_F(DropsTest, ADropThatNeitherMovesNorSpeedsUpGoesBackToWaiting)
{
    // With fall_speed 15, 15 x 0.033 + 0.5 = 0.995 truncates to 0, and delta_speed 0 adds nothing.
    // A step that changes neither the position nor the speed sends the drop back to waiting.
    DecorSkin skin(DripTiming{.min_delay = 1, .max_delay = 1, .anim_seconds = 0.1f, .fall_speed = 15, .delta_speed = 0});
    lx::Drops drops("root/drops/left");
    until_state(drops, lx::Drops::falling, 3.0f);
    ASSERT_EQ(drops.state(), lx::Drops::falling);
    drops.update(step);
    EXPECT_EQ(drops.state(), lx::Drops::waiting);
    // A longer step moves it, so it keeps falling.
    until_state(drops, lx::Drops::falling, 3.0f);
    // 15 x 0.05 + 0.5 = 1.25 truncates to one pixel, so the drop moves to 501 and stays falling.
    drops.update(0.05f);
    EXPECT_EQ(drops.state(), lx::Drops::falling);
    EXPECT_EQ(drops.drop_position().mY, 501);
}

TEST_F(DropsTest, DrawsTheFormingAnimationThenTheDropAdditively)
{
    DecorSkin skin(DripTiming{.min_delay = 1, .max_delay = 1, .anim_seconds = 0.2f, .fall_speed = 100, .delta_speed = 0});
    lx::Drops drops("root/drops/left");
    Zesty::MemoryImage target;
    target.Create(800, 600);
    Zesty::Graphics graphics(&target);
    const auto pixel = [&](int x, int y) { return target.GetPixels()[y * 800 + x]; };

    drops.draw(&graphics);
    // The target was created without a fill, and nothing has been drawn yet, so the pixel's alpha
    // byte is still 0.
    EXPECT_EQ(pixel(101, 496) >> 24, 0u);
    until_state(drops, lx::Drops::forming, 2.0f);
    drops.draw(&graphics);
    EXPECT_EQ(pixel(101, 496), drop_colour);

    until_state(drops, lx::Drops::falling, 2.0f);
    // 100 x 0.1 + 0.5 = 10.5 truncates to 10 pixels, and delta_speed 0 keeps the speed at 100.
    drops.update(0.1f); // 10 pixels down
    ASSERT_EQ(drops.drop_position(), Zesty::Point(100, 510));
    // The caller's draw mode must still be set after drops.draw, and the drop must still leave a
    // non-black pixel.
    graphics.SetDrawMode(Zesty::DRAWMODE_MULTIPLY);
    drops.draw(&graphics);
    EXPECT_EQ(graphics.GetDrawMode(), Zesty::DRAWMODE_MULTIPLY);
    EXPECT_NE(pixel(101, 512) & 0xFFFFFF, 0u);
}

} // namespace
