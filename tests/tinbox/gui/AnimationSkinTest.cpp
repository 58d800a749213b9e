/*
 * Tests building an animation spot from a skin. SetUp writes a 16 x 2 grey TGA and a manifest that
 * declares two images cut from it in four columns, points the resources file at that manifest,
 * builds the skin from the test data's skin file and loads the "game" resources.
 * apply_animation_skin then copies position, image and timing settings for one skin path onto a
 * spot. TearDown destroys the skin before putting the default resources path back.
 */
#include "tinbox/gui/AnimationSpot.h"

#include "SpotTestSupport.h"
#include "engine/ZestyAppBase.h"
#include "engine/resources/ResourceManager.h"
#include "support/TestSupport.h"
#include "tinbox/gui/Skin.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>

namespace {

using quarn::tinbox::AnimationSpot;
using quarn::tinbox::Skin;
using testsupport::write_file;
using Zesty::Point;
using Zesty::Rect;

// An uncompressed 32-bit TGA of width x height opaque grey pixels, top row first.
std::string grey_tga(int width, int height)
{
    std::string bytes = {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    bytes += static_cast<char>(width);
    bytes += static_cast<char>(0);
    bytes += static_cast<char>(height);
    bytes += static_cast<char>(0);
    bytes += static_cast<char>(32);
    bytes += static_cast<char>(0x28);
    for (int i = 0; i < width * height; ++i)
        bytes += std::string("\x80\x80\x80\xff", 4);
    return bytes;
}

// Sheets of four cels 4 x 2 pixels each, loaded through a manifest from the skin paths.
class AnimationSkinTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        write_file(dir.file("sheet.tga"), grey_tga(16, 2));
        write_file(dir.file("resources.xml"),
                   "<ResourceManifest>\n"
                   "  <Resources id=\"game\">\n"
                   "    <SetDefaults path=\"" + dir.path() + "\"/>\n"
                   "    <Image id=\"root/game/flame\" path=\"sheet.tga\" cols=\"4\"/>\n"
                   "    <Image id=\"root/game/smoke\" path=\"sheet.tga\" cols=\"4\"/>\n"
                   "  </Resources>\n"
                   "</ResourceManifest>\n");
        quarn::tinbox::set_resources_file(dir.file("resources.xml"));
        skin = std::make_unique<Skin>(&manager, testsupport::data_dir() + "/tinbox/spots/skin.xml", "", "");
        skin->load_resources("game");
    }
    void TearDown() override
    {
        // Runs before the members are destroyed, so the skin is gone before the manager and app it
        // uses.
        skin.reset();
        quarn::tinbox::set_resources_file("properties/resources.xml");
    }

    testsupport::TempDir dir;
    Zesty::ZestyAppBase app;
    // Built from the app and declared after it, so it is destroyed first.
    Zesty::ResourceManager manager{&app};
    std::unique_ptr<Skin> skin;
};

// The settings come from the skin: position (12, 34), and 4 x 2 cels from 16 pixels cut into 4
// columns. The 0.1 s play time over four cels gives 25 ms per cel. Applying the skin does not
// start playing.
TEST_F(AnimationSkinTest, BuildsFromTheSkinPathWithoutStarting)
{
    AnimationSpot spot;
    quarn::tinbox::apply_animation_skin(spot, "root/game/flame", *skin);
    EXPECT_EQ(spot.position(), Point(12, 34));
    EXPECT_EQ(spot.image(), skin->image("root/game/flame"));
    EXPECT_EQ(spot.frame_size(), Point(4, 2));
    EXPECT_EQ(spot.size(), Point(4, 2));
    EXPECT_FLOAT_EQ(spot.play_time(), 0.1f);
    EXPECT_EQ(spot.frame_time_ms(), 25);
    EXPECT_TRUE(spot.loops());
    EXPECT_TRUE(spot.is_additive());
    EXPECT_FALSE(spot.is_playing());
}

TEST_F(AnimationSkinTest, LoopWrapsToTheStartDroppingTheExcess)
{
    AnimationSpot spot;
    quarn::tinbox::apply_animation_skin(spot, "root/game/flame", *skin);
    spot.play();
    spot.update(0.099f);
    EXPECT_EQ(spot.elapsed_ms(), 99);
    // 99 / 25 = 3, so cel 3 at x = 3 * 4 = 12.
    EXPECT_EQ(spot.cel_rect(), Rect(12, 0, 4, 2));
    EXPECT_TRUE(spot.update(0.033f)); // 132 > 100: back to 0, not 32
    EXPECT_EQ(spot.elapsed_ms(), 0);
    EXPECT_EQ(spot.cel_rect(), Rect(0, 0, 4, 2));
    EXPECT_TRUE(spot.is_playing());
    EXPECT_FALSE(spot.is_finished());

    // Backward it wraps to the end.
    spot.set_direction(1);
    // With direction 1 the run starts at the end, 100 ms; 0.1 s brings it down to 0, and one more
    // millisecond wraps it back to 100 instead of ending.
    spot.play();
    spot.update(0.1f);
    EXPECT_EQ(spot.elapsed_ms(), 0);
    spot.update(0.001f);
    EXPECT_EQ(spot.elapsed_ms(), 100);
    EXPECT_TRUE(spot.is_playing());
}

TEST_F(AnimationSkinTest, AdditiveSpotDrawsAdditivelyAndPutsTheModeBack)
{
    spottest::RecordingImage screen;
    Zesty::Graphics graphics(&screen);
    AnimationSpot flame;
    quarn::tinbox::apply_animation_skin(flame, "root/game/flame", *skin);
    flame.play();
    flame.draw(&graphics);
    // One draw gives a single blit of the current cel, placed at the spot's position with the
    // frame size.
    ASSERT_EQ(screen.blits.size(), 1u);
    EXPECT_EQ(screen.blits[0].mode, Zesty::DRAWMODE_ADDITIVE);
    EXPECT_EQ(screen.blits[0].dest, Rect(12, 34, 4, 2));
    EXPECT_EQ(graphics.GetDrawMode(), Zesty::DRAWMODE_NORMAL);

    // A later skin without additive leaves it on; loop follows the skin.
    quarn::tinbox::apply_animation_skin(flame, "root/game/smoke", *skin);
    EXPECT_TRUE(flame.is_additive());
    EXPECT_FALSE(flame.loops());

    // Copies take loop and switch additive on, never off.
    AnimationSpot plain;
    quarn::tinbox::apply_animation_skin(plain, "root/game/smoke", *skin);
    EXPECT_FALSE(plain.is_additive());
    plain.copy_from(flame);
    EXPECT_TRUE(plain.is_additive());
    AnimationSpot looping;
    quarn::tinbox::apply_animation_skin(looping, "root/game/flame", *skin);
    std::unique_ptr<AnimationSpot> copy(looping.clone());
    EXPECT_TRUE(copy->loops());
    EXPECT_TRUE(copy->is_additive());
    copy->copy_from(plain);
    EXPECT_FALSE(copy->loops());
    EXPECT_TRUE(copy->is_additive());
}

// The skin gives this path a position (7, 8) but the manifest has no image for it, so the call
// throws after setting only the position.
TEST_F(AnimationSkinTest, MissingImageThrowsAfterOnlyThePositionIsSet)
{
    AnimationSpot spot;
    EXPECT_THROW(quarn::tinbox::apply_animation_skin(spot, "root/game/ghost", *skin), std::runtime_error);
    EXPECT_EQ(spot.position(), Point(7, 8));
    EXPECT_EQ(spot.image(), nullptr);
    EXPECT_FALSE(spot.loops());
}

} // namespace
