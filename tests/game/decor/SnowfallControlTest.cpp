// The snowfall: snow words, the half-speed clock, the flakes and the mouse's wind.
#include "DecorFixture.h"

#include "engine/graphics/Graphics.h"
#include "engine/graphics/MemoryImage.h"
#include "game/decor/SnowfallControl.h"
#include "platform/system/crt_random.h"
#include "support/WordDoubles.h"
#include "tinbox/gui/AnimationSpot.h"
#include "tinbox/gui/Event.h"
#include "tinbox/gui/Input.h"

#include <gtest/gtest.h>

#include <cmath>
#include <ostream>
#include <utility>
#include <vector>

namespace {

using namespace decor_test;
using lx::SnowfallControl;

// Wraps the body in an XML root and writes it to local_en.xml in the temp folder. Returns the path
// that `SnowfallControl`'s constructor takes.
std::string settings_file(const testsupport::TempDir& dir, const std::string& body)
{
    const std::string path = dir.file("local_en.xml");
    testsupport::write_file(path, "<?xml version=\"1.0\"?>\n<root>\n" + body + "</root>\n");
    return path;
}

class SnowfallTest : public ::testing::Test {
protected:
    SnowfallTest()
    {
        // The control covers its parent, so this 800 × 600 size becomes the snow area and the x
        // range for new flakes.
        screen.set_size(Zesty::Point(800, 600));
        // A fixed seed makes the random flake positions and speeds the same on every run.
        platform::crt_srand(7);
    }

    void submit(SnowfallControl& control, const std::string& letters)
    {
        gametest::LettersWord word(letters);
        control.on_word_submitted(&word);
    }
    // Ticks of 0.1 s for the given time.
    void run(SnowfallControl& control, float seconds)
    {
        // Rounds to the nearest tick count so float error cannot drop a tick. For example, 5.9 s
        // gives 59.5, which truncates to 59 ticks, and 0.2 s gives 2 ticks.
        for (int i = 0; i < static_cast<int>(seconds * 10.0f + 0.5f); ++i)
            control.on_tick(0.1f);
    }
    void move_to(SnowfallControl& control, int x, int y)
    {
        input.set_cursor_position(Zesty::Point(x, y));
        quarn::tinbox::PositionEvent event(input, 0, 0);
        // The control never handles a move, so other controls still receive the same cursor event.
        EXPECT_FALSE(control.handle_event(event).handled());
    }

    // Members are built in declaration order, so the skin, the temp folder and the game already
    // exist when a derived fixture builds its control.
    DecorSkin skin;
    testsupport::TempDir dir;
    DecorGame game;
    quarn::tinbox::Input input;
    quarn::tinbox::Control screen;
};

class WordSnowfallTest : public SnowfallTest {
protected:
    // The list holds a space before "ice", and the test below expects plain "ice", so the entries
    // are read trimmed.
    WordSnowfallTest() : snow(&screen, &game, settings_file(dir, "  <snowfall words=\"snow;frost; ice\"/>\n")) {}

    SnowfallControl snow;
};

TEST_F(WordSnowfallTest, CoversItsParentAndReadsTheWords)
{
    EXPECT_EQ(snow.position(), Zesty::Point(0, 0));
    EXPECT_EQ(snow.size(), Zesty::Point(800, 600));
    EXPECT_EQ(snow.words(), (std::set<std::string>{"snow", "frost", "ice"}));
    EXPECT_FALSE(snow.is_active());
    EXPECT_TRUE(snow.flakes().empty());
}

TEST_F(WordSnowfallTest, AListedWordHalvesTheClockAndAnotherDuringTheSnowDoesNotExtendIt)
{
    submit(snow, "sun");
    EXPECT_FALSE(snow.is_active());
    EXPECT_FLOAT_EQ(game.time.speed(), 1.0f);

    submit(snow, "frost");
    EXPECT_TRUE(snow.is_active());
    EXPECT_FLOAT_EQ(snow.remaining(), 10.0f);
    EXPECT_FLOAT_EQ(game.time.speed(), 0.5f);

    // 40 ticks of 0.1 s take 4 s off the 10 s run.
    run(snow, 4.0f);
    EXPECT_NEAR(snow.remaining(), 6.0f, 1e-4f);
    // The game's stored snowfall time follows the remaining time.
    EXPECT_NEAR(game.snowfall, 6.0f, 1e-4f);
    // Submitting another listed word while it snows leaves the remaining 6 s unchanged.
    submit(snow, "snow");
    EXPECT_NEAR(snow.remaining(), 6.0f, 1e-4f);
    // 59 ticks leave 0.1 s, so it is still snowing; two more ticks pass the end.
    run(snow, 5.9f);
    EXPECT_TRUE(snow.is_active());
    run(snow, 0.2f);
    EXPECT_FALSE(snow.is_active());
}

TEST_F(WordSnowfallTest, RunningOutResetsClockAndGameButLetsTheFlakesFall)
{
    submit(snow, "ice");
    run(snow, 3.0f);
    ASSERT_FALSE(snow.flakes().empty());
    float x = 0.0f, before = 0.0f;
    snow.flakes().front().spot->exact_position(x, before);

    // 3 s plus 71 ticks makes 10.1 s, past the 10 s run, so the snow stops here.
    run(snow, 7.1f);
    EXPECT_FALSE(snow.is_active());
    EXPECT_FLOAT_EQ(game.time.speed(), 1.0f);
    EXPECT_FLOAT_EQ(game.snowfall, 0.0f);
    const std::size_t left = snow.flakes().size();
    ASSERT_GT(left, 0u);
    float after = 0.0f;
    // The same flake has moved down, so flakes keep falling after the stop.
    snow.flakes().front().spot->exact_position(x, after);
    EXPECT_GT(after, before);
    // No new flakes once it stopped.
    run(snow, 1.0f);
    EXPECT_EQ(snow.flakes().size(), left);
    // A word starts it again.
    submit(snow, "ice");
    EXPECT_TRUE(snow.is_active());
}

struct LevelEndCase {
    const char* name;
    // A pointer to a `SnowfallControl` member, so one test body can run each level-end event.
    void (SnowfallControl::*event)();
};

// gtest calls this to print the parameter, so failures show the case name.
void PrintTo(const LevelEndCase& c, std::ostream* os)
{
    *os << c.name;
}

class SnowfallLevelEnd : public WordSnowfallTest, public ::testing::WithParamInterface<LevelEndCase> {};

TEST_P(SnowfallLevelEnd, StopsAndDropsEveryFlake)
{
    submit(snow, "snow");
    run(snow, 1.0f);
    ASSERT_FALSE(snow.flakes().empty());
    (snow.*GetParam().event)();
    EXPECT_FALSE(snow.is_active());
    EXPECT_TRUE(snow.flakes().empty());
    EXPECT_FLOAT_EQ(game.time.speed(), 1.0f);
    EXPECT_FLOAT_EQ(game.snowfall, 0.0f);
}

// The name lambda turns the cases into the test names LevelComplete and LevelFailed.
INSTANTIATE_TEST_SUITE_P(Events, SnowfallLevelEnd,
    ::testing::Values(LevelEndCase{"LevelComplete", &SnowfallControl::on_level_complete},
        LevelEndCase{"LevelFailed", &SnowfallControl::on_level_failed}),
    [](const ::testing::TestParamInfo<LevelEndCase>& info) { return std::string(info.param.name); });

TEST_F(SnowfallTest, ASavedSnowfallResumesWithoutASettingsFile)
{
    // Without a settings file there are no snow words, so a submitted word cannot start it; only
    // `start` can.
    SnowfallControl snow(&screen, &game, dir.file("missing.xml"));
    EXPECT_TRUE(snow.words().empty());
    submit(snow, "snow");
    EXPECT_FALSE(snow.is_active());

    game.snowfall = 3.2f;
    snow.start(game.snowfall_seconds());
    EXPECT_TRUE(snow.is_active());
    EXPECT_FLOAT_EQ(snow.remaining(), 3.2f);
    EXPECT_FLOAT_EQ(game.time.speed(), 0.5f);
    // 31 ticks leave 0.1 s. The following 0.15 s tick overshoots, and the stored time ends at 0
    // rather than a negative value.
    run(snow, 3.1f);
    EXPECT_TRUE(snow.is_active());
    EXPECT_NEAR(game.snowfall, 0.1f, 1e-4f);
    snow.on_tick(0.15f);
    EXPECT_FALSE(snow.is_active());
    EXPECT_FLOAT_EQ(game.snowfall, 0.0f);
    EXPECT_FLOAT_EQ(game.time.speed(), 1.0f);
}

TEST_F(WordSnowfallTest, NewFlakesStartAboveTheTopAndStopAtMaxUntilOneFallsOut)
{
    submit(snow, "snow");
    snow.on_tick(0.1f); // the countdown starts at 0: three flakes at once
    ASSERT_EQ(snow.flakes().size(), 3u);
    for (const auto& flake : snow.flakes()) {
        EXPECT_TRUE(flake.spot->is_playing());
        EXPECT_FLOAT_EQ(flake.velocity_x, 0.0f);
        EXPECT_GE(flake.velocity_y, 50.0f);
        EXPECT_LE(flake.velocity_y, 150.0f);
        float x = 0.0f, y = 0.0f;
        flake.spot->exact_position(x, y);
        EXPECT_GE(x, 0.0f);
        EXPECT_LE(x, 800.0f);
        // Placed at minus the frame height, then moved by the same tick.
        EXPECT_NEAR(y, -8.0f + flake.velocity_y * 0.1f, 1e-3f);
    }
    // Four more ticks stay inside the 0.5 s flakes_delay, so nothing spawns.
    run(snow, 0.4f);
    EXPECT_EQ(snow.flakes().size(), 3u);
    run(snow, 0.2f); // the next spawn, cut at five
    EXPECT_EQ(snow.flakes().size(), 5u);
    // While five flakes are up, further spawns add none.
    run(snow, 1.2f);
    EXPECT_EQ(snow.flakes().size(), 5u);

    // Drawing removes the flakes below the control.
    snow.flakes()[1].spot->set_exact_position(10.0f, 600.5f);
    snow.flakes()[3].spot->set_exact_position(10.0f, 600.0f);
    // `draw` with a null `Graphics` still removes flakes that fell out.
    snow.draw(nullptr);
    ASSERT_EQ(snow.flakes().size(), 4u);
    // After the removal, the next spawn brings the count back to the five-flake maximum.
    run(snow, 0.6f);
    EXPECT_EQ(snow.flakes().size(), 5u);
}

TEST_F(WordSnowfallTest, DrawsEveryFlake)
{
    submit(snow, "snow");
    snow.on_tick(0.1f);
    // Every flake is moved onto the same 8 × 8 square from (100, 100) to (107, 107).
    for (const auto& flake : snow.flakes())
        flake.spot->set_exact_position(100.0f, 100.0f);
    Zesty::MemoryImage target;
    target.Create(800, 600);
    Zesty::Graphics graphics(&target);
    snow.draw(&graphics);
    // Pixel (104, 104) lies inside that square. Pixel (99, 99) lies just outside it, and its alpha
    // stays 0 because nothing was drawn there.
    EXPECT_EQ(target.GetPixels()[104 * 800 + 104], flake_colour);
    EXPECT_EQ(target.GetPixels()[99 * 800 + 99] >> 24, 0u);
}

// Cursor moves after the first, the winds they make (position and force).
struct WindCase {
    const char* name;
    std::vector<std::pair<int, int>> moves;
    // Each expected wind is written as ((x, y), (force x, force y)).
    std::vector<std::pair<std::pair<float, float>, std::pair<float, float>>> winds;
};

void PrintTo(const WindCase& c, std::ostream* os)
{
    *os << c.name;
}

class SnowfallWind : public SnowfallTest, public ::testing::WithParamInterface<WindCase> {};

TEST_P(SnowfallWind, MovesLongerThanTwentyPixelsBlowFromTheLastCursor)
{
    SnowfallControl snow(&screen, &game, dir.file("missing.xml"));
    // The first move only stores the cursor.
    move_to(snow, 100, 100);
    EXPECT_TRUE(snow.winds().empty());
    // Each further move is measured from the stored cursor.
    for (const auto& [x, y] : GetParam().moves)
        move_to(snow, x, y);
    ASSERT_EQ(snow.winds().size(), GetParam().winds.size());
    for (std::size_t i = 0; i < snow.winds().size(); ++i) {
        const auto& wind = snow.winds()[i];
        const auto& [at, force] = GetParam().winds[i];
        EXPECT_FLOAT_EQ(wind.x, at.first) << i;
        EXPECT_FLOAT_EQ(wind.y, at.second) << i;
        EXPECT_FLOAT_EQ(wind.force_x, force.first) << i;
        EXPECT_FLOAT_EQ(wind.force_y, force.second) << i;
        EXPECT_FLOAT_EQ(wind.base_force_x, force.first) << i;
        EXPECT_FLOAT_EQ(wind.base_force_y, force.second) << i;
        EXPECT_FLOAT_EQ(wind.life, 1.0f) << i;
    }
}

// The force is five times the distance moved. A 21-pixel move gives force 105, and 10 + 10 + 5
// pixels add up to 25 and give 125. The (12, 16) offset is exactly 20 pixels long and makes no
// wind, so the distance must exceed 20. After a wind, the stored point becomes the cursor it was
// made from: 30 down gives (0, 150) at (100, 100), then 30 left gives (−150, 0) at (100, 130).
INSTANTIATE_TEST_SUITE_P(Moves, SnowfallWind,
    ::testing::Values(WindCase{"FirstMoveOnlyStores", {}, {}},
        WindCase{"ExactlyTwentyMakesNone", {{112, 116}}, {}},
        WindCase{"TwentyOneMakesOne", {{121, 100}}, {{{100, 100}, {105, 0}}}},
        WindCase{"SlowMovesAddUp", {{110, 100}, {120, 100}, {125, 100}}, {{{100, 100}, {125, 0}}}},
        WindCase{"EachWindStartsAtTheLastOne", {{100, 130}, {70, 130}}, {{{100, 100}, {0, 150}}, {{100, 130}, {-150, 0}}}}),
    [](const ::testing::TestParamInfo<WindCase>& info) { return std::string(info.param.name); });

TEST_F(WordSnowfallTest, AWindPushesNearFlakesAndFadesInASecond)
{
    submit(snow, "snow");
    snow.on_tick(0.1f);
    ASSERT_GE(snow.flakes().size(), 2u);
    // The copies point at the same spots, so positions read through them after ticks are the live
    // ones.
    const SnowfallControl::Flake near = snow.flakes()[0];
    const SnowfallControl::Flake far = snow.flakes()[1];
    near.spot->set_exact_position(200.0f, 210.0f);
    far.spot->set_exact_position(200.0f, 230.0f); // exactly 30 pixels away: out of reach
    move_to(snow, 200, 200);
    // A 30-pixel move to the right makes one wind at (200, 200) with force 150.
    move_to(snow, 230, 200);
    ASSERT_EQ(snow.winds().size(), 1u);

    snow.on_tick(0.1f);
    // The wind has 0.9 s of life left: force 0.9 x 150.
    EXPECT_NEAR(snow.winds()[0].force_x, 135.0f, 1e-3f);
    float x = 0.0f, y = 0.0f;
    near.spot->exact_position(x, y);
    EXPECT_NEAR(x, 200.0f + 135.0f * 0.1f, 1e-3f);
    // The wind changes only x; y still moves by the flake's own fall speed.
    EXPECT_NEAR(y, 210.0f + near.velocity_y * 0.1f, 1e-3f);
    far.spot->exact_position(x, y);
    EXPECT_NEAR(x, 200.0f, 1e-3f);

    // Eight more ticks leave the wind 0.1 s of life; two further ticks use that up and remove it.
    run(snow, 0.8f);
    EXPECT_EQ(snow.winds().size(), 1u);
    run(snow, 0.2f);
    EXPECT_TRUE(snow.winds().empty());
}

TEST_F(WordSnowfallTest, TakesCursorMovesOnlyWhileThereAreFlakes)
{
    // Moves are accepted only while flakes exist, and a press is never accepted.
    quarn::tinbox::PositionEvent move(input, 1, 1);
    quarn::tinbox::SelectPressEvent press(input);
    EXPECT_FALSE(snow.accept_event(move).handled());
    submit(snow, "snow");
    snow.on_tick(0.1f);
    EXPECT_TRUE(snow.accept_event(move).handled());
    EXPECT_FALSE(snow.accept_event(press).handled());
    EXPECT_FALSE(snow.handle_event(press).handled());
    // Ending the level removes every flake, so moves stop being accepted again.
    snow.on_level_complete();
    EXPECT_FALSE(snow.accept_event(move).handled());
}

} // namespace
