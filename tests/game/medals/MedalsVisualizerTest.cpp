#include "MedalsFixture.h"

#include "engine/graphics/Graphics.h"
#include "engine/graphics/Image.h"
#include "engine/graphics/MemoryImage.h"
#include "tinbox/PositionsPath.h"

#include <gtest/gtest.h>

#include <map>

namespace medalstest {
namespace {

class MedalsVisualizerTest : public ::testing::Test {
protected:
    MedalsVisualizerTest()
    {
        visualizer.set_medals_control(&row);
        visualizer.set_on_medal_started([this](const lx::Medal& medal) { started[medal.phrase] = step; });
    }

    lx::Medal medal(const std::string& id) { return lx::make_medal(std::string(lx::medals_root) + "/" + id); }

    // Quarter-second steps: exact in floats, and each one finishes a short path.
    void run(int steps)
    {
        for (int i = 0; i < steps; ++i) {
            ++step;
            visualizer.update(0.25f);
        }
    }

    MedalSkin skin;
    RecordingControl row;
    lx::MedalsVisualizer visualizer;
    int step = 0;
    std::map<std::string, int> started;
};

TEST_F(MedalsVisualizerTest, OneMedalFliesInRestsTwoSecondsAndJoinsTheRow)
{
    ASSERT_EQ(lx::MedalsVisualizer::show_path().size(), 11);
    visualizer.add_medal(medal("new_row_1"));
    const std::string phrase = phrase_of("new_row_1");
    ASSERT_EQ(visualizer.flights().size(), 1u);
    EXPECT_FALSE(visualizer.flights().front()->waiting);

    run(1);
    EXPECT_EQ(started[phrase], 1);
    EXPECT_EQ(row.calls, std::vector<std::string>{"tooltip " + phrase + " 10,0 8x8"});
    ASSERT_EQ(visualizer.trail().size(), 1u);
    EXPECT_EQ(visualizer.trail()[0].x, 0);

    // Resting: 2.0 s, from the second step to the ninth.
    run(7);
    EXPECT_EQ(row.calls.size(), 1u);
    EXPECT_FALSE(visualizer.flights().front()->away);
    run(1);
    EXPECT_TRUE(visualizer.flights().front()->away);
    EXPECT_EQ(row.calls, (std::vector<std::string>{"tooltip " + phrase + " 10,0 8x8", "remove", "next"}));

    // The away path ends at the row's place, and the medal arrives at the row's height.
    const auto& path = *visualizer.flights().front()->path;
    EXPECT_EQ(path.position(path.size() - 1), Zesty::Point(100, 5));
    run(1);
    EXPECT_FLOAT_EQ(visualizer.flights().front()->scale, 0.5f);
    run(1);
    EXPECT_TRUE(visualizer.flights().empty());
    EXPECT_EQ(row.calls.back(), "add " + phrase);
}

TEST_F(MedalsVisualizerTest, ThreeMedalsStartOneAfterTheOtherWhenTheOneBeforeHasRestedDownToOneAndAQuarterSeconds)
{
    for (const char* id : {"new_row_1", "new_row_2", "new_row_3"})
        visualizer.add_medal(medal(id));
    auto it = visualizer.flights().begin();
    EXPECT_FALSE((*it++)->waiting);
    EXPECT_TRUE((*it++)->waiting);
    EXPECT_TRUE((*it)->waiting);

    run(30);
    // The first rests from step 2; at step 5 1.25 s are left and the second is released,
    // which moves from the step after; the third follows the second the same way.
    EXPECT_EQ(started[phrase_of("new_row_1")], 1);
    EXPECT_EQ(started[phrase_of("new_row_2")], 6);
    EXPECT_EQ(started[phrase_of("new_row_3")], 11);
    EXPECT_TRUE(visualizer.flights().empty());
    std::vector<std::string> added;
    for (const std::string& call : row.calls)
        if (call.rfind("add ", 0) == 0)
            added.push_back(call.substr(4));
    EXPECT_EQ(added, (std::vector<std::string>{phrase_of("new_row_1"), phrase_of("new_row_2"), phrase_of("new_row_3")}));
}

TEST_F(MedalsVisualizerTest, ClearDropsFlyingMedalsAndEmptiesTheRow)
{
    visualizer.add_medal(medal("new_row_1"));
    visualizer.add_medal(medal("new_row_2"));
    run(1);
    visualizer.clear();
    EXPECT_TRUE(visualizer.flights().empty());
    EXPECT_TRUE(visualizer.trail().empty());
    EXPECT_EQ(row.calls.back(), "clear");
    run(12);
    EXPECT_EQ(row.calls.back(), "clear");
}

TEST_F(MedalsVisualizerTest, TrailCopiesFadeByTenPerSecondAndGoOnTheUpdateAfterReachingZero)
{
    visualizer.add_medal(medal("new_row_1"));
    visualizer.update(0.001f); // 1 px of the 10: a copy, and the medal still moving
    ASSERT_EQ(visualizer.trail().size(), 1u);
    visualizer.update(0.05f);
    ASSERT_EQ(visualizer.trail().size(), 2u);
    EXPECT_NEAR(visualizer.trail()[0].alpha, 0.5f, 1e-5f);
    visualizer.update(0.25f); // the path's end: no new copy; both fade to 0
    ASSERT_EQ(visualizer.trail().size(), 2u);
    EXPECT_EQ(visualizer.trail()[0].alpha, 0.0f);
    visualizer.update(0.25f);
    EXPECT_TRUE(visualizer.trail().empty());
}

TEST_F(MedalsVisualizerTest, MedalWithoutPictureNeverFlies)
{
    visualizer.add_medal(medal("word_len_count_9_1"));
    EXPECT_TRUE(visualizer.flights().empty());
}

// A black canvas to draw on.
Zesty::MemoryImage canvas(int width, int height)
{
    Zesty::MemoryImage made;
    made.Create(width, height);
    for (int i = 0; i < width * height; ++i)
        made.GetPixels()[i] = 0xFF000000u;
    made.OnPixelsChanged();
    return made;
}

TEST_F(MedalsVisualizerTest, TrailCopyIsDrawnOnlyWhenItEndsBeforeTheTargetsRightAndBottomEdges)
{
    visualizer.add_medal(medal("new_row_1"));
    visualizer.update(0.001f); // a trail copy at (0, 0); the medal moves on to (1, 0)
    for (const auto& [width, trail_drawn] : {std::pair{8, false}, std::pair{9, true}}) {
        Zesty::MemoryImage target = canvas(width, 9);
        Zesty::Graphics graphics(&target);
        visualizer.draw(graphics);
        SCOPED_TRACE(width);
        EXPECT_EQ(controls_test::pixel_at(&target, 0, 0), trail_drawn ? 0xFFC07A3Eu : 0xFF000000u);
        EXPECT_EQ(controls_test::pixel_at(&target, 1, 0), 0xFFC07A3Eu);
    }
}

} // namespace
} // namespace medalstest
