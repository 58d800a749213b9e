// The global map: the trail's laps and mark places, the current place and its colour, the
// skill choice before levels 2, 5, 8, the pulse, the current mark hidden under other
// screens, the menu's answers, and the keys and clicks that close it. Runs in the program
// with the packed game's map (ten road legs); writes first_look/global_map_<level>.png.
#include "game/screens/GlobalMapScreen.h"

#include "engine/ZestyAppBase.h"
#include "engine/graphics/Graphics.h"
#include "engine/graphics/MemoryImage.h"
#include "game/flow/LevelEndModes.h"
#include "game/screens/SkillUpScreen.h"
#include "tinbox/PositionsPath.h"
#include "tinbox/gui/StringPushButton.h"

#include "game/flow/LevelEndFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

namespace lx = quarn::lexorb;
using levelend::LevelEndPlay;
using quarn::screens::ScreenSystem;
using quarn::tinbox::PositionsPath;
using quarn::tinbox::Skin;

using testsupport::vk_return;
using testsupport::vk_escape;

// Builds a vector of count copies of value, so lap cases where every segment holds the same number
// of marks stay short: repeated(9, 1) is nine ones for level 10.
std::vector<int> repeated(int count, int value)
{
    return std::vector<int>(static_cast<std::size_t>(count), value);
}

// Turns literal points into a PositionsPath in the given order, so the segment and place helpers
// can be tested without the packed game's pictures.
PositionsPath path_of(const std::vector<Zesty::Point>& points)
{
    PositionsPath path;
    for (const Zesty::Point& p : points)
        path.add_position(p);
    return path;
}

// ---- The trail's arithmetic and the paths, without the program.

struct LapCase {
    // The level about to start; the trail shows the level - 1 levels already completed.
    int level;
    std::vector<int> marks; // per segment, up to the first without one
};

std::ostream& operator<<(std::ostream& out, const LapCase& c)
{
    return out << "level " << c.level;
}

// Shared by the arithmetic test and the in-program test. With ten segments, each lap adds one mark
// per segment: level 11 has 10 completed levels, one lap; level 14 has 13, so the first three
// segments get a second mark; level 22 has 21, two laps plus one, so segment 0 holds 3.
const std::vector<LapCase> lap_cases = {
    {1, {}},
    {2, {1}},
    {4, {1, 1, 1}},
    {10, repeated(9, 1)},
    {11, repeated(10, 1)},
    {14, {2, 2, 2, 1, 1, 1, 1, 1, 1, 1}},
    {15, {2, 2, 2, 2, 1, 1, 1, 1, 1, 1}},
    {21, repeated(10, 2)},
    {22, {3, 2, 2, 2, 2, 2, 2, 2, 2, 2}},
};

// Gives each case a readable test name such as Level14, built from the level alone.
std::string lap_name(const ::testing::TestParamInfo<LapCase>& info)
{
    return "Level" + std::to_string(info.param.level);
}

// Runs each lap case against the trail arithmetic alone, with no screen or program.
class TrailLaps : public ::testing::TestWithParam<LapCase> {};

TEST_P(TrailLaps, TenSegmentsShowTheCompletedLevels)
{
    const LapCase& c = GetParam();
    // Ten segments, matching the ten road legs of the packed map.
    const std::vector<int> counts = lx::trail_mark_counts(c.level, 10);
    EXPECT_EQ(counts, c.marks);
    // Summing the counts checks that every completed level gets exactly one mark, none lost or
    // counted twice across laps.
    int total = 0;
    for (int n : counts)
        total += n;
    EXPECT_EQ(total, c.level - 1);
}

// One test per lap case, named by lap_name.
INSTANTIATE_TEST_SUITE_P(GlobalMapTrail, TrailLaps, ::testing::ValuesIn(lap_cases), lap_name);

TEST(GlobalMapTrail, NoSegmentOrNoLevelGivesNoMark)
{
    // No segments, level 0 and a negative level all give an empty list rather than marks.
    EXPECT_TRUE(lx::trail_mark_counts(5, 0).empty());
    EXPECT_TRUE(lx::trail_mark_counts(0, 10).empty());
    EXPECT_TRUE(lx::trail_mark_counts(-4, 10).empty());
    // One segment takes every completed level.
    EXPECT_EQ(lx::trail_mark_counts(4, 1), std::vector<int>{3});
}

TEST(GlobalMapTrail, MarksStandTenApartCentredOnTheSegment)
{
    // A level segment from (0, 0) to (100, 0): the run of count x 10 is centred, so the
    // marks start at 50 - 5 x count.
    const lx::GlobalMapScreen::Segment flat{100.0f, 0.0f, 0.0f, 0.0f};
    // The single mark sits half a step before the middle: 50 - 5 x 1 = 45.
    const std::vector<lx::TrailPoint> one = lx::trail_mark_points(flat, 1);
    ASSERT_EQ(one.size(), 1u);
    EXPECT_FLOAT_EQ(one[0].x, 45.0f);
    EXPECT_FLOAT_EQ(one[0].y, 0.0f);
    // With three marks: 50 - 15 = 35, then steps of 10 give 45 and 55.
    const std::vector<lx::TrailPoint> three = lx::trail_mark_points(flat, 3);
    ASSERT_EQ(three.size(), 3u);
    EXPECT_FLOAT_EQ(three[0].x, 35.0f);
    EXPECT_FLOAT_EQ(three[1].x, 45.0f);
    EXPECT_FLOAT_EQ(three[2].x, 55.0f);

    // A slanted segment (3:4) from (10, 20) to (70, 100): length 100, middle (40, 60).
    const lx::GlobalMapScreen::Segment slant{60.0f, 80.0f, 10.0f, 20.0f};
    // The unit direction is (0.6, 0.8), so starting 10 pixels back from the middle gives (34, 52),
    // and one step on gives the middle (40, 60).
    const std::vector<lx::TrailPoint> two = lx::trail_mark_points(slant, 2);
    ASSERT_EQ(two.size(), 2u);
    EXPECT_NEAR(two[0].x, 34.0f, 1e-4);
    EXPECT_NEAR(two[0].y, 52.0f, 1e-4);
    EXPECT_NEAR(two[1].x, 40.0f, 1e-4);
    EXPECT_NEAR(two[1].y, 60.0f, 1e-4);

    // A count of zero gives no points even on a real segment.
    EXPECT_TRUE(lx::trail_mark_points(flat, 0).empty());
}

TEST(GlobalMapTrail, ZeroLengthSegmentPutsItsMarksAtItsStart)
{
    // With zero length there is no direction to step along, and the test expects both marks to
    // fall on the start point (12, 34).
    const std::vector<lx::TrailPoint> marks = lx::trail_mark_points({0.0f, 0.0f, 12.0f, 34.0f}, 2);
    ASSERT_EQ(marks.size(), 2u);
    for (const lx::TrailPoint& p : marks) {
        EXPECT_FLOAT_EQ(p.x, 12.0f);
        EXPECT_FLOAT_EQ(p.y, 34.0f);
    }
}

TEST(GlobalMapPaths, SegmentsArePointPairs)
{
    // Points are read two at a time: each pair makes one segment from its first point to its
    // second, and the repeated (5, 5) pair still makes a zero-length segment.
    const auto segments = lx::trail_segments_of(path_of({{10, 20}, {40, 60}, {5, 5}, {5, 5}}));
    ASSERT_EQ(segments.size(), 2u);
    // Segment fields run dx, dy, start x, start y, so (10, 20) to (40, 60) gives {30, 40, 10, 20}.
    EXPECT_EQ(segments[0], (lx::GlobalMapScreen::Segment{30.0f, 40.0f, 10.0f, 20.0f}));
    EXPECT_EQ(segments[1], (lx::GlobalMapScreen::Segment{0.0f, 0.0f, 5.0f, 5.0f}));
    // An empty path yields no segments.
    EXPECT_TRUE(lx::trail_segments_of(PositionsPath()).empty());
}

TEST(GlobalMapPaths, OddMasksPathRaisesThePathsError)
{
    try {
        // Three points leave the second segment without its end point, and the path's own lookup
        // throws.
        lx::trail_segments_of(path_of({{10, 20}, {40, 60}, {5, 5}}));
        // Reached only if no exception was thrown.
        FAIL() << "an odd masks path made segments";
    } catch (const std::runtime_error& e) {
        // The message is the one the positions path raises for an index past its end, so the check
        // shows the error comes from the path itself.
        EXPECT_STREQ(e.what(), "Attempt to take non-existent positions-path's position");
    }
}

TEST(GlobalMapPaths, LevelPlaceGoesRoundThePlaces)
{
    // Places are used round-robin: level n takes place (n - 1) modulo the place count.
    const PositionsPath places = path_of({{1, 2}, {3, 4}, {5, 6}});
    const Zesty::Point area{800, 600};
    EXPECT_EQ(lx::level_place(places, 1, area), Zesty::Point(1, 2));
    EXPECT_EQ(lx::level_place(places, 3, area), Zesty::Point(5, 6));
    EXPECT_EQ(lx::level_place(places, 4, area), Zesty::Point(1, 2));
    // Level 8: (8 - 1) % 3 = 1, the second place (3, 4).
    EXPECT_EQ(lx::level_place(places, 8, area), Zesty::Point(3, 4));
    // No place at all: the middle of the game area.
    EXPECT_EQ(lx::level_place(PositionsPath(), 5, area), Zesty::Point(400, 300));
}

// ---- The map in the program, over a host screen standing for the game screen.

class GlobalMapPlay : public LevelEndPlay {
protected:
    // With skills, the skill set is loaded first and passed in, which is what lets the map offer a
    // skill choice. Without skills a null pointer is passed.
    void open(int level, bool with_skills)
    {
        if (with_skills)
            game.skill_set.load_skills();
        // owner keeps the screen alive after it leaves the stack, so map stays usable in checks
        // made after the map has closed.
        owner = lx::create_global_map_screen(level, with_skills ? &game.skill_set : nullptr);
        // The factory returns the base type, and the cast both checks that it really made a
        // GlobalMapScreen and gives access to its test accessors.
        map = dynamic_cast<lx::GlobalMapScreen*>(owner.get());
        ASSERT_NE(map, nullptr);
        // The game screen pushes its map as a full screen.
        screens().push_screen(map);
        // Two steps let the queued push happen and let whatever the map opens in turn, such as the
        // skill choice, reach the stack before the test reads top().
        harness->step(2);
    }
    // Reads the levels_pos picture from the Skin again on every call, giving the same places the
    // map itself uses.
    const PositionsPath places() const { return PositionsPath(Skin::instance()->image("root/global_map/levels_pos")); }
    // Absolute position plus half the size, with integer halves rounding down: a 31-pixel-wide
    // control adds 15.
    static Zesty::Point centre_of(const quarn::tinbox::Control& control)
    {
        const Zesty::Point at = control.absolute_position();
        return {at.mX + control.size().mX / 2, at.mY + control.size().mY / 2};
    }
    // Where a trail mark's picture is drawn: its spot less the 5 pixels to the right,
    // centred on the drawn three quarters of the spot's size.
    static lx::TrailPoint drawn_centre(const quarn::tinbox::ImageSpot& mark)
    {
        // For the 18 x 18 mark spot, 18 x 0.375 = 6.75, so the centre is (x - 5 + 6.75, y + 6.75).
        return {static_cast<float>(mark.position().mX - 5) + static_cast<float>(mark.size().mX) * 0.375f,
                static_cast<float>(mark.position().mY) + static_cast<float>(mark.size().mY) * 0.375f};
    }
    // The map drawn alone onto a cleared picture.
    void draw_map(Zesty::MemoryImage& canvas)
    {
        // A fresh 800 x 600 canvas matches the map's area. Pixels left at 0 are where nothing was
        // drawn, which the pixel checks rely on.
        canvas.Create(800, 600);
        Zesty::Graphics graphics(&canvas);
        // Draws through the map's own on_draw rather than the screen system, so only the map's
        // drawing lands on the canvas.
        map->on_draw(&graphics);
    }
    static std::uint32_t pixel(Zesty::MemoryImage& canvas, const Zesty::Point& p)
    {
        // Row-major with a fixed width of 800, so p must lie inside the canvas made by draw_map.
        return canvas.GetPixels()[p.mY * 800 + p.mX];
    }

    std::unique_ptr<lx::Screen> owner;
    lx::GlobalMapScreen* map = nullptr;
};

// Projects p onto the segment, clamps the projection to the segment's ends and measures the
// distance to that nearest point. For (50, 10) against the flat 100-long segment from the origin,
// t = 0.5 and the distance is 10.
float distance_to_segment(const lx::TrailPoint& p, const lx::GlobalMapScreen::Segment& s)
{
    const auto [dx, dy, x0, y0] = s;
    const float length2 = dx * dx + dy * dy;
    // A zero-length segment uses t = 0, measuring from its start and avoiding a division by zero.
    float t = length2 > 0.0f ? ((p.x - x0) * dx + (p.y - y0) * dy) / length2 : 0.0f;
    t = std::fmax(0.0f, std::fmin(1.0f, t));
    return std::hypot(p.x - (x0 + t * dx), p.y - (y0 + t * dy));
}

// Reruns the lap cases in the program with the packed map's real segments.
class GlobalMapTrailPlay : public GlobalMapPlay, public ::testing::WithParamInterface<LapCase> {};

TEST_P(GlobalMapTrailPlay, MarksLieOnTheirSegmentsInLapsWithEveryThirdGold)
{
    const LapCase& c = GetParam();
    open(c.level, false);
    const auto& segments = map->trail_segments();
    ASSERT_EQ(segments.size(), 10u);
    // The map must create exactly one mark per completed level.
    ASSERT_EQ(map->trail_marks().size(), static_cast<std::size_t>(c.level - 1));

    // Each mark to the segment it lies on.
    std::vector<std::vector<lx::TrailPoint>> on_segment(segments.size());
    for (const auto& mark : map->trail_marks()) {
        const lx::TrailPoint centre = drawn_centre(*mark);
        // Each mark is assigned to the segment closest to its drawn centre. The strict < keeps the
        // lower index on a tie.
        std::size_t nearest = 0;
        for (std::size_t e = 1; e < segments.size(); ++e)
            if (distance_to_segment(centre, segments[e]) < distance_to_segment(centre, segments[nearest]))
                nearest = e;
        EXPECT_LT(distance_to_segment(centre, segments[nearest]), 1.5f) << "a mark off the road at " << centre.x
                                                                       << ", " << centre.y;
        on_segment[nearest].push_back(centre);
        // Segments 0, 3, 6 and 9 carry gold marks and the others silver, whichever lap a mark
        // belongs to.
        EXPECT_EQ(mark->image(), nearest % 3 == 0 ? map->gold_mark() : map->silver_mark()) << "segment " << nearest;
        EXPECT_FLOAT_EQ(mark->scale(), 0.75f);
        EXPECT_EQ(mark->size(), Zesty::Point(18, 18));
    }
    // Lists the counts of the non-empty segments in segment order, the same compact form as the
    // expected lap list.
    std::vector<int> counts;
    for (const auto& marks : on_segment)
        if (!marks.empty())
            counts.push_back(static_cast<int>(marks.size()));
    EXPECT_EQ(counts, c.marks);

    // Ten pixels apart, the run centred on the segment (its mean half a step before the middle).
    for (std::size_t e = 0; e < segments.size(); ++e) {
        const auto& marks = on_segment[e];
        if (marks.empty())
            continue;
        const auto [dx, dy, x0, y0] = segments[e];
        const float length = std::hypot(dx, dy);
        float mean_x = 0.0f, mean_y = 0.0f;
        for (std::size_t j = 0; j < marks.size(); ++j) {
            mean_x += marks[j].x / static_cast<float>(marks.size());
            mean_y += marks[j].y / static_cast<float>(marks.size());
            if (j > 0) {
                EXPECT_NEAR(std::hypot(marks[j].x - marks[j - 1].x, marks[j].y - marks[j - 1].y), 10.0f, 1.5f);
            }
        }
        EXPECT_NEAR(mean_x, x0 + dx * 0.5f - 5.0f * dx / length, 1.5f) << "segment " << e;
        EXPECT_NEAR(mean_y, y0 + dy * 0.5f - 5.0f * dy / length, 1.5f) << "segment " << e;
    }
}

// The same lap cases, now checked on the drawn map.
INSTANTIATE_TEST_SUITE_P(GlobalMap, GlobalMapTrailPlay, ::testing::ValuesIn(lap_cases), lap_name);

// place is the index into levels_pos expected for level, and gold says whether the current mark
// should be the gold picture.
struct PlaceCase {
    int level;
    int place;
    bool gold;
};

std::ostream& operator<<(std::ostream& out, const PlaceCase& c)
{
    return out << "level " << c.level;
}

class GlobalMapPlacePlay : public GlobalMapPlay, public ::testing::WithParamInterface<PlaceCase> {};

TEST_P(GlobalMapPlacePlay, CurrentMarkStandsOnTheLevelsPlace)
{
    const PlaceCase& c = GetParam();
    open(c.level, false);
    // The current mark stands at place (level - 1) % 10: level 11 returns to place 0 and level 22
    // to place 1.
    EXPECT_EQ(map->current_position(), places().position(c.place));
    // Gold follows the level count rather than the place: gold when (level - 1) % 3 == 0. That
    // makes level 22 gold at place 1 and level 11 silver at place 0.
    EXPECT_EQ(map->current_mark(), c.gold ? map->gold_mark() : map->silver_mark());
    // The click area reaches 5 pixels beyond the gold mark all round.
    const quarn::tinbox::Control& play = map->play_control();
    // Sized from the gold mark in both cases, so the click area does not change when the current
    // mark is silver.
    EXPECT_EQ(play.size(), Zesty::Point(map->gold_mark()->GetWidth() + 10, map->gold_mark()->GetHeight() + 10));
    // The control is centred on the current position, with the integer halves of centre_of.
    EXPECT_EQ(centre_of(play), map->current_position());
}

INSTANTIATE_TEST_SUITE_P(GlobalMap, GlobalMapPlacePlay,
                         ::testing::Values(PlaceCase{1, 0, true}, PlaceCase{2, 1, false}, PlaceCase{3, 2, false},
                                           PlaceCase{4, 3, true}, PlaceCase{10, 9, true}, PlaceCase{11, 0, false},
                                           PlaceCase{14, 3, false}, PlaceCase{22, 1, true}),
                         [](const ::testing::TestParamInfo<PlaceCase>& info) {
                             return "Level" + std::to_string(info.param.level);
                         });

// with_skills true stands for the start of a level, which hands the map the skill set; false
// stands for a restart, which does not.
struct ChoiceCase {
    int level;
    bool with_skills;
};

std::ostream& operator<<(std::ostream& out, const ChoiceCase& c)
{
    return out << (c.with_skills ? "start" : "restart") << " of level " << c.level;
}

class GlobalMapChoicePlay : public GlobalMapPlay, public ::testing::WithParamInterface<ChoiceCase> {};

TEST_P(GlobalMapChoicePlay, SkillChoiceOnlyBeforeLevelsTwoFiveEightOfALevelStart)
{
    const ChoiceCase& c = GetParam();
    open(c.level, c.with_skills);
    // Among the cases, (level - 2) % 3 == 0 picks levels 2, 5 and 8. Level 1 gives -1 % 3 == -1 in
    // C++, so it gets no choice.
    const bool expected = c.with_skills && (c.level - 2) % 3 == 0;
    EXPECT_EQ(map->skill_choice() != nullptr, expected);
    if (expected) {
        ASSERT_NE(map->skill_choice()->screen(), nullptr);
        // The skill choice must already be the modal top screen by the time open returns.
        EXPECT_EQ(top(), map->skill_choice()->screen());
        EXPECT_TRUE(map->skill_choice()->screen()->is_modal());
    } else {
        EXPECT_EQ(top(), map);
    }
}

// Every level from 1 to 9 as a start, plus restarts of exactly the levels that would otherwise
// offer a choice, to show that a restart never does.
std::vector<ChoiceCase> choice_cases()
{
    std::vector<ChoiceCase> cases;
    for (int level = 1; level <= 9; ++level)
        cases.push_back({level, true});
    for (int level : {2, 5, 8})
        cases.push_back({level, false});
    return cases;
}

// Names such as StartLevel5 and RestartLevel5 keep the start and restart cases apart.
INSTANTIATE_TEST_SUITE_P(GlobalMap, GlobalMapChoicePlay, ::testing::ValuesIn(choice_cases()),
                         [](const ::testing::TestParamInfo<ChoiceCase>& info) {
                             return std::string(info.param.with_skills ? "Start" : "Restart") + "Level" +
                                    std::to_string(info.param.level);
                         });

TEST_F(GlobalMapPlay, SkillChoiceStartsOnTheFirstActivationOnly)
{
    open(5, true);
    lx::SkillUpGameInactiveMode* choice = map->skill_choice();
    ASSERT_NE(choice, nullptr);
    lx::SkillUpScreen* choice_screen = choice->screen();
    ASSERT_EQ(top(), choice_screen);
    // Choosing the first skill closes the choice screen on the next step.
    choice->on_chosen(0);
    harness->step();
    ASSERT_EQ(top(), map);

    // Through the menu to the options and back: the map activates again.
    map->on_menu();
    harness->step();
    // The options result pops the menu and pushes the options screen modally.
    map->on_menu_result(lx::GameMenuOptions);
    harness->step();
    ASSERT_EQ(top(), map->child_screen());
    // Pops the options screen straight from the stack. The two steps that follow let the map
    // become the top screen, and activate, again.
    screens().pop_screen();
    harness->step(2);
    EXPECT_EQ(top(), map);
    // The same choice object and screen survive the re-activation and are marked done, so no
    // second choice opens over the map.
    EXPECT_EQ(map->skill_choice(), choice);
    EXPECT_EQ(choice->screen(), choice_screen);
    EXPECT_TRUE(choice->is_done());
}

TEST_F(GlobalMapPlay, PulseBreathesBetweenItsBounds)
{
    open(1, false);
    // Each fixed step of the application grows it by the step's seconds x 0.4.
    const float dt = static_cast<float>(app().step_period_ms()) * 0.001f;
    const float before = map->pulse_scale();
    harness->step(3);
    // Divides the growth by one step's increase. A whole number of at least 3 shows the pulse was
    // still rising and grew by exactly one increment per fixed step.
    const float steps = (map->pulse_scale() - before) / (dt * 0.4f);
    EXPECT_GE(steps, 2.5f);
    EXPECT_NEAR(steps, std::round(steps), 0.01f);

    lx::GlobalMapScreen& m = *map;
    // Up to the maximum, where it turns; down to the minimum, where it turns again.
    m.update_pulse((1.1f - m.pulse_scale()) / 0.4f + 0.01f);
    EXPECT_FLOAT_EQ(m.pulse_scale(), 1.1f);
    EXPECT_FLOAT_EQ(m.pulse_speed(), -0.4f);
    // 0.25 seconds x 0.4 = 0.1 down from 1.1, giving 1.0.
    m.update_pulse(0.25f);
    EXPECT_NEAR(m.pulse_scale(), 1.0f, 1e-5);
    // Ten seconds would carry it far below the range: it clamps at 0.9 and the speed flips back to
    // +0.4.
    m.update_pulse(10.0f);
    EXPECT_FLOAT_EQ(m.pulse_scale(), 0.9f);
    EXPECT_FLOAT_EQ(m.pulse_speed(), 0.4f);
    // 200 x 0.033 = 6.6 seconds covers about thirteen 0.5-second sweeps of the 0.2 range, so every
    // turn must keep the scale in bounds.
    for (int i = 0; i < 200; ++i) {
        m.update_pulse(0.033f);
        ASSERT_GE(m.pulse_scale(), 0.9f);
        ASSERT_LE(m.pulse_scale(), 1.1f);
    }
}

TEST_F(GlobalMapPlay, CurrentMarkIsDrawnOnlyWhileTheMapIsOnTop)
{
    // Level 2 has one completed level, hence one trail mark, and with skills it opens the choice
    // over the map.
    open(2, true); // the skill choice opens over the map
    ASSERT_EQ(map->trail_marks().size(), 1u);
    const Zesty::Point place = map->current_position();
    const lx::TrailPoint mark = drawn_centre(*map->trail_marks()[0]);
    // The drawn centre is truncated to whole pixels for the canvas lookup.
    const Zesty::Point trail{static_cast<int>(mark.x), static_cast<int>(mark.y)};

    Zesty::MemoryImage under_choice;
    draw_map(under_choice);
    // A zero pixel at the current place means the current mark was left undrawn while another
    // screen covers the map, while the trail is still drawn.
    EXPECT_EQ(pixel(under_choice, place), 0u) << "current mark under the skill choice";
    EXPECT_NE(pixel(under_choice, trail), 0u) << "trail under the skill choice";

    map->skill_choice()->on_chosen(0);
    harness->step();
    ASSERT_EQ(top(), map);
    Zesty::MemoryImage on_top;
    draw_map(on_top);
    EXPECT_NE(pixel(on_top, place), 0u);
    EXPECT_NE(pixel(on_top, trail), 0u);

    map->on_menu();
    harness->step();
    // Opening the menu puts it on top, hiding the current mark again just as the skill choice did.
    ASSERT_EQ(top(), map->game_menu());
    Zesty::MemoryImage under_menu;
    draw_map(under_menu);
    EXPECT_EQ(pixel(under_menu, place), 0u) << "current mark under the game menu";
    EXPECT_NE(pixel(under_menu, trail), 0u) << "trail under the game menu";
}

// name labels the test, and result is the menu answer fed back to the map.
struct MenuCase {
    const char* name;
    lx::GameMenuDialogResult result;
};

std::ostream& operator<<(std::ostream& out, const MenuCase& c)
{
    return out << c.name;
}

class GlobalMapMenuPlay : public GlobalMapPlay, public ::testing::WithParamInterface<MenuCase> {};

TEST_P(GlobalMapMenuPlay, MenuResultsAreScreenRequests)
{
    const lx::GameMenuDialogResult result = GetParam().result;
    open(3, false);
    map->on_menu();
    // on_menu makes the menu at once but only queues its push. The push happens on the next step.
    ASSERT_NE(map->game_menu(), nullptr);
    ASSERT_EQ(screens().queued_requests().size(), 1u);
    EXPECT_EQ(screens().queued_requests()[0],
              std::make_pair(static_cast<int>(ScreenSystem::push_modal_request),
                             static_cast<quarn::screens::Screen*>(map->game_menu())));
    harness->step();
    ASSERT_EQ(top(), map->game_menu());
    EXPECT_TRUE(map->game_menu()->is_modal());

    map->on_menu_result(result);
    // Only the requests from on_menu_result are left in the queue, since the step before applied
    // the menu's push.
    std::vector<int> codes;
    for (const auto& [code, screen] : screens().queued_requests())
        codes.push_back(code);
    const int pop = ScreenSystem::pop_request;
    const int push_modal = ScreenSystem::push_modal_request;
    switch (result) {
    case lx::GameMenuExit:
        // Three pops remove the menu, the map and the host below it, leaving no screen.
        EXPECT_EQ(codes, (std::vector<int>{pop, pop, pop}));
        harness->step();
        EXPECT_EQ(top(), nullptr); // the menu, the map and the screen below are gone
        break;
    case lx::GameMenuOptions:
    case lx::GameMenuHowTo:
        ASSERT_NE(map->child_screen(), nullptr);
        EXPECT_EQ(map->child_screen()->root_path(),
                  result == lx::GameMenuOptions ? "root/options" : "root/how_to");
        // The menu is popped before the options or how-to screen is pushed modally over the map.
        EXPECT_EQ(codes, (std::vector<int>{pop, push_modal}));
        EXPECT_EQ(screens().queued_requests()[1].second, map->child_screen());
        harness->step();
        EXPECT_EQ(top(), map->child_screen());
        EXPECT_TRUE(map->child_screen()->is_modal());
        EXPECT_EQ(screens().stack().size(), 3u); // host, map, child
        break;
    case lx::GameMenuResume:
        EXPECT_EQ(codes, (std::vector<int>{pop}));
        harness->step();
        EXPECT_EQ(top(), map);
        break;
    // Restart reaches this branch: it queues nothing, leaves the menu on top and opens no child.
    default:
        EXPECT_TRUE(codes.empty());
        harness->step();
        EXPECT_EQ(top(), map->game_menu());
        EXPECT_EQ(map->child_screen(), nullptr);
        break;
    }
}

INSTANTIATE_TEST_SUITE_P(GlobalMap, GlobalMapMenuPlay,
                         ::testing::Values(MenuCase{"Exit", lx::GameMenuExit}, MenuCase{"Options", lx::GameMenuOptions},
                                           MenuCase{"Resume", lx::GameMenuResume},
                                           MenuCase{"HowTo", lx::GameMenuHowTo},
                                           MenuCase{"Restart", lx::GameMenuRestart}),
                         [](const ::testing::TestParamInfo<MenuCase>& info) { return std::string(info.param.name); });

// The five inputs tried on an open map: two keys and three places to click.
enum class MapInput { enter, mark, play_button, escape, menu_button };

struct MapInputCase {
    const char* name;
    MapInput input;
    bool closes; // else it opens the game menu
};

std::ostream& operator<<(std::ostream& out, const MapInputCase& c)
{
    return out << c.name;
}

class GlobalMapInputPlay : public GlobalMapPlay, public ::testing::WithParamInterface<MapInputCase> {};

TEST_P(GlobalMapInputPlay, KeysAndClicksCloseTheMapOrOpenTheMenu)
{
    // Level 7 without skills is never offered a choice, so the map is on top.
    open(7, false);
    ASSERT_EQ(top(), map);
    const auto click_at = [this](const Zesty::Point& at) { harness->click(at.mX, at.mY); };
    switch (GetParam().input) {
    case MapInput::enter:
        harness->press_key(vk_return);
        break;
    case MapInput::mark:
        click_at(map->current_position());
        break;
    case MapInput::play_button:
        click_at(centre_of(map->play_button()));
        break;
    case MapInput::escape:
        harness->press_key(vk_escape);
        break;
    case MapInput::menu_button:
        click_at(centre_of(map->menu_button()));
        break;
    }
    // Two steps let the key or click be handled and the resulting pop or push take effect.
    harness->step(2);
    if (GetParam().closes) {
        EXPECT_EQ(top(), host.get());
        // map is still valid here because owner keeps the popped screen alive.
        EXPECT_FALSE(screens().contains(map));
        EXPECT_EQ(map->game_menu(), nullptr);
    } else {
        ASSERT_NE(map->game_menu(), nullptr);
        EXPECT_EQ(top(), map->game_menu());
        EXPECT_TRUE(screens().contains(map));
    }
}

INSTANTIATE_TEST_SUITE_P(GlobalMap, GlobalMapInputPlay,
                         ::testing::Values(MapInputCase{"Enter", MapInput::enter, true},
                                           MapInputCase{"ClickOnTheMark", MapInput::mark, true},
                                           MapInputCase{"PlayButton", MapInput::play_button, true},
                                           MapInputCase{"Escape", MapInput::escape, false},
                                           MapInputCase{"MenuButton", MapInput::menu_button, false}),
                         [](const ::testing::TestParamInfo<MapInputCase>& info) { return std::string(info.param.name); });

TEST_F(GlobalMapPlay, HoveringTheMarkShowsTheHand)
{
    open(3, false);
    const Zesty::Point place = map->current_position();
    // Hovering the current place puts the mouse over the play control centred there.
    harness->move_mouse(place.mX, place.mY);
    harness->step();
    EXPECT_TRUE(map->play_control().is_hovered());
    // The application's cursor kind switches from 0 to 1 while over the control and back to 0 off
    // it.
    EXPECT_EQ(Zesty::gZestyApp->GetCursorKind(), 1);
    // 60 pixels right and down leaves the play control. Moving the mouse alone leaves the map on
    // top.
    harness->move_mouse(place.mX + 60, place.mY + 60);
    harness->step();
    EXPECT_FALSE(map->play_control().is_hovered());
    EXPECT_EQ(Zesty::gZestyApp->GetCursorKind(), 0);
    EXPECT_EQ(top(), map);
}

TEST_F(GlobalMapPlay, FirstLookAtLevelsOneFiveAndFourteen)
{
    // Each level opens a fresh map, saves its picture and pops it, so the host is on top again
    // before the next one. Each open replaces owner, releasing the previous map only after it has
    // left the stack.
    for (int level : {1, 5, 14}) {
        open(level, false);
        ASSERT_EQ(top(), map);
        save_first_look("global_map_" + std::to_string(level) + ".png");
        screens().pop_screen();
        harness->step();
        ASSERT_EQ(top(), host.get());
    }
}

} // namespace
