/*
 * Checks the skin-driven picture control. Built from a skin path under the screen root, it takes
 * its position and size from the skin entry and loads a picture whose own size is reported
 * separately. Drawing clips that picture to the control's box. Before each test the fixture loads
 * the skin, and the screen harness supplies the root parent. Other tests cover the path-only and
 * parent-only constructors, replacing or clearing the picture, a picture file read from a data
 * folder under the working directory with fallback to the path's resource, and scaled drawing.
 */
#include "tinbox/gui/StaticImage.h"

#include "ControlsFixture.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

using namespace quarn::tinbox;
using namespace controls_test;

class StaticImageTest : public ::testing::Test {
protected:
    // Controls read their entries from the skin while they are constructed, so the skin must be
    // loaded before any test body runs.
    void SetUp() override { fixture.load(); }

    // Draws the control into a fresh transparent target.
    Zesty::MemoryImage drawn(StaticImage& image, int width, int height)
    {
        Zesty::MemoryImage target;
        target.Create(width, height);
        Zesty::Graphics graphics(&target);
        // The probes expect yellow at (0, 0) although the control sits at (3, 4), so draw paints
        // from the graphics origin rather than from the control's position.
        image.draw(&graphics);
        return target;
    }

    SkinFixture fixture;
    // Members are built in declaration order, so the fixture exists before the harness takes the
    // address of its manager.
    ScreenHarness screen{&fixture.manager};
};

TEST_F(StaticImageTest, TakesTheResourceOfItsPathAndKeepsTheSkinSize)
{
    StaticImage image(screen.root(), "root/picture");
    EXPECT_EQ(image.parent(), screen.root());
    EXPECT_EQ(image.position(), Zesty::Point(3, 4));
    EXPECT_EQ(image.size(), Zesty::Point(30, 10)) << "not resized to the 64 x 32 picture";
    EXPECT_EQ(image.image_size(), Zesty::Point(64, 32));
    EXPECT_EQ(image.spot().size(), Zesty::Point(30, 10));

    // The 80 x 40 target is larger than the control, so any cut-off seen at 30 or 10 comes from
    // the control and not from the target's edge.
    Zesty::MemoryImage target = drawn(image, 80, 40);
    EXPECT_EQ(pixel_at(&target, 0, 0), Yellow);
    EXPECT_EQ(pixel_at(&target, 29, 9), Yellow);
    // The shift by 24 keeps the alpha byte. Zero at x = 30, one column past the 30-pixel width,
    // means nothing was painted there.
    EXPECT_EQ(pixel_at(&target, 30, 0) >> 24, 0u) << "clipped to the control";
    EXPECT_EQ(pixel_at(&target, 0, 10) >> 24, 0u);
}

TEST_F(StaticImageTest, WithoutDimensionsItDrawsNothingUntilAPictureIsSet)
{
    StaticImage image("root/picture_nosize");
    EXPECT_EQ(image.parent(), nullptr);
    EXPECT_EQ(image.size(), Zesty::Point(0, 0));
    EXPECT_EQ(image.image_size(), Zesty::Point(64, 32)) << "the picture loads all the same";
    // With a 0 x 0 size, the loaded picture is clipped away entirely.
    Zesty::MemoryImage target = drawn(image, 8, 8);
    EXPECT_EQ(pixel_at(&target, 0, 0) >> 24, 0u);

    Zesty::MemoryImage picture;
    picture.Create(64, 32);
    // A control of size zero takes the picture's 64 x 32 as its own size.
    image.set_image(&picture);
    EXPECT_EQ(image.size(), Zesty::Point(64, 32));
    EXPECT_EQ(image.spot().size(), Zesty::Point(64, 32));
    EXPECT_EQ(image.image(), &picture);

    // Null clears the picture and keeps the size.
    image.set_image(nullptr);
    EXPECT_EQ(image.size(), Zesty::Point(64, 32));
    EXPECT_EQ(image.image_size(), Zesty::Point(0, 0));
}

TEST_F(StaticImageTest, MissingPictureFileFallsBackToTheResourceOfThePath)
{
    // "absent.tga" does not exist: the resource of the path's own id shows.
    StaticImage fallback(screen.root(), "root/picture_file");
    EXPECT_EQ(fallback.image_size(), Zesty::Point(64, 32));
}

TEST_F(StaticImageTest, PictureFileUnderTheDataFolderWinsOverTheResource)
{
    const std::filesystem::path before = std::filesystem::current_path();
    testsupport::TempDir run;
    std::filesystem::create_directories(run.path() + "/data");
    testsupport::write_file(run.path() + "/data/absent.tga", solid(12, 6, Blue));
    // The picture file is looked up during construction, so the working directory only needs to
    // point at the temporary folder around that one line.
    std::filesystem::current_path(run.path());
    StaticImage from_file("root/picture_file");
    std::filesystem::current_path(before);
    EXPECT_EQ(from_file.image_size(), Zesty::Point(12, 6));
    // The 12 x 6 blue file replaces the 64 x 32 resource that the path alone would give.
    Zesty::MemoryImage target = drawn(from_file, 30, 10);
    EXPECT_EQ(pixel_at(&target, 0, 0), Blue);
}

TEST_F(StaticImageTest, ParentOnlyConstructorHasNoPictureAndNoSize)
{
    StaticImage image(screen.root());
    EXPECT_EQ(image.parent(), screen.root());
    EXPECT_TRUE(image.skin_path().empty());
    EXPECT_EQ(image.size(), Zesty::Point(0, 0));
    EXPECT_EQ(image.image(), nullptr);
}

TEST_F(StaticImageTest, ScaleOtherThanOneStretchesThePictureToTheScaledSize)
{
    Zesty::MemoryImage picture;
    picture.Create(10, 10);
    {
        Zesty::Graphics fill(&picture);
        fill.SetColor(Zesty::Color(255, 0, 0));
        fill.FillRect(0, 0, 10, 10);
    }
    StaticImage image(screen.root());
    image.set_image(&picture);
    image.set_image_scale(2.0f);
    Zesty::MemoryImage target = drawn(image, 30, 30);
    // The 10 x 10 picture at scale 2 covers (0, 0) to (19, 19). Pixel (21, 21) lies outside that
    // area and stays transparent.
    EXPECT_EQ(pixel_at(&target, 19, 19), Red);
    EXPECT_EQ(pixel_at(&target, 21, 21) >> 24, 0u);
}

} // namespace
