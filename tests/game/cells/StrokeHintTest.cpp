/*
 * Checks StrokeHint, which reads a path picture named after its animation with _path appended and
 * places one looping copy of the animation at each marked point. SetUp writes a four-cel sheet, an
 * 8 by 4 path picture with five marked pixels, a blank path picture, a manifest and a skin file,
 * then loads them. The tests show that the copies are made on the first update at the hint's
 * position at that moment, all start together, and stay put afterwards. They also show that a
 * missing path picture makes construction throw the skin's error.
 */
#include "game/cells/StrokeHint.h"

#include "engine/ZestyAppBase.h"
#include "engine/resources/ResourceManager.h"
#include "support/TestSupport.h"
#include "tinbox/gui/ControlsFixture.h"
#include "tinbox/gui/Skin.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <stdexcept>
#include <string>

namespace {

using quarn::lexorb::StrokeHint;
using quarn::tinbox::Skin;
using testsupport::write_file;
using Zesty::Point;

// A 32-bit TGA whose pixels not listed are 0.
std::string sparse_tga(int width, int height, const std::map<std::pair<int, int>, std::uint32_t>& pixels)
{
    // Every pixel not in the map is 0, so only the listed points are marked.
    return controls_test::tga(width, height, [&pixels](int x, int y) {
        const auto found = pixels.find({x, y});
        return found == pixels.end() ? 0u : found->second;
    });
}

// A four-cel pointer sheet "root/tutorial/bottle_hint" with a five-point path drawn as
// a colour ramp (numbered out of reading order), and "root/tutorial/empty" whose path
// picture marks nothing.
class StrokeHintTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        write_file(dir.file("sheet.tga"), sparse_tga(16, 2, {{{0, 0}, 0xFF808080u}}));
        // The five marks hold values 1 to 5, which give the path order (6, 3), (1, 0), (4, 2), (0,
        // 3), (7, 0).
        write_file(dir.file("path.tga"), sparse_tga(8, 4,
            {{{6, 3}, 0xFF000001u}, {{1, 0}, 0xFF000002u}, {{4, 2}, 0xFF000003u}, {{0, 3}, 0xFF000004u},
                {{7, 0}, 0xFF000005u}}));
        write_file(dir.file("blank.tga"), sparse_tga(4, 4, {}));
        write_file(dir.file("resources.xml"),
            "<ResourceManifest>\n"
            "  <Resources id=\"game\">\n"
            "    <SetDefaults path=\"" + dir.path() + "\"/>\n"
            "    <Image id=\"root/tutorial/bottle_hint\" path=\"sheet.tga\" cols=\"4\"/>\n"
            "    <Image id=\"root/tutorial/bottle_hint_path\" path=\"path.tga\"/>\n"
            "    <Image id=\"root/tutorial/empty\" path=\"sheet.tga\" cols=\"4\"/>\n"
            "    <Image id=\"root/tutorial/empty_path\" path=\"blank.tga\"/>\n"
            "  </Resources>\n"
            "</ResourceManifest>\n");
        // bottle_hint's skin position of 500;500 is not kept by the copies; each copy's position
        // comes from the hint and the path point instead.
        write_file(dir.file("skin.xml"),
            "<root><tutorial>\n"
            "  <bottle_hint position=\"500;500\" play_time=\"0.4\" loop=\"true\"/>\n"
            "  <empty play_time=\"0.4\" loop=\"true\"/>\n"
            "</tutorial></root>\n");
        quarn::tinbox::set_resources_file(dir.file("resources.xml"));
        skin = std::make_unique<Skin>(&manager, dir.file("skin.xml"), "", "");
        skin->load_resources("game");
    }
    void TearDown() override
    {
        skin.reset();
        quarn::tinbox::set_resources_file("properties/resources.xml");
    }

    testsupport::TempDir dir;
    Zesty::ZestyAppBase app;
    Zesty::ResourceManager manager{&app};
    std::unique_ptr<Skin> skin;
};

TEST_F(StrokeHintTest, OneStartedCopyPerPathPointInPathOrder)
{
    StrokeHint hint("root/tutorial/bottle_hint", *skin);
    EXPECT_EQ(hint.name(), "root/tutorial/bottle_hint");
    // The path is read at construction, but no copies exist until the first update.
    ASSERT_EQ(hint.path().size(), 5);
    EXPECT_TRUE(hint.spots().empty());
    hint.set_position(Point(100, 200));

    EXPECT_TRUE(hint.update(0.1f));
    ASSERT_EQ(hint.spots().size(), 5u);
    // Hint (100, 200) plus each path point in path order: (6, 3) gives (106, 203), (1, 0) gives
    // (101, 200), and so on.
    const Point expected[] = {{106, 203}, {101, 200}, {104, 202}, {100, 203}, {107, 200}};
    for (std::size_t i = 0; i < 5; ++i) {
        const auto& spot = *hint.spots()[i];
        // The skin's position is replaced by the hint's plus the point.
        EXPECT_EQ(spot.position(), expected[i]) << i;
        EXPECT_EQ(spot.image(), skin->image("root/tutorial/bottle_hint")) << i;
        EXPECT_TRUE(spot.is_playing()) << i;
        EXPECT_TRUE(spot.loops()) << i;
        // All started at once and advanced together.
        EXPECT_EQ(spot.elapsed_ms(), 100) << i;
    }
    // The hint has no picture of its own; only its copies draw.
    EXPECT_EQ(hint.image(), nullptr);
}

TEST_F(StrokeHintTest, SpotsStayWhereTheyWereBuiltWhenTheHintMoves)
{
    StrokeHint hint("root/tutorial/bottle_hint", *skin);
    hint.update(0.05f);
    // The copies were built during the first update, before any position was set, and the first
    // sits at its bare path point (6, 3).
    const auto first = hint.spots()[0];
    hint.set_position(Point(300, 300));
    hint.update(0.05f);
    ASSERT_EQ(hint.spots().size(), 5u);
    EXPECT_EQ(hint.spots()[0], first);
    EXPECT_EQ(first->position(), Point(6, 3));
    // 50 ms from each update: the same copy kept advancing after the hint moved.
    EXPECT_EQ(first->elapsed_ms(), 100);
}

TEST_F(StrokeHintTest, AnEmptyPathDrawsNothingAndTriesAgainEachUpdate)
{
    StrokeHint hint("root/tutorial/empty", *skin);
    // The blank picture marks no point, so the path is empty; every update still returns true and
    // makes no copies.
    EXPECT_EQ(hint.path().size(), 0);
    for (int i = 0; i < 3; ++i) {
        EXPECT_TRUE(hint.update(0.1f));
        EXPECT_TRUE(hint.spots().empty());
    }
}

TEST_F(StrokeHintTest, AMissingPathPictureIsTheSkinsError)
{
    try {
        // The error names the _path picture, so that lookup is the one that fails during
        // construction.
        StrokeHint hint("root/tutorial/task_hint", *skin);
        FAIL() << "no error";
    } catch (const std::runtime_error& error) {
        EXPECT_EQ(std::string(error.what()), "Image resource not found: root/tutorial/task_hint_path");
    }
}

} // namespace
