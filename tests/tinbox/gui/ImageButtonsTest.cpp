/*
 * Drives ImagePushButton and ImageCheckButton through a ScreenHarness with real mouse messages and
 * checks which skin picture each shows. The pictures are normal, active under the mouse, selected
 * while pressed, and disabled, plus the checked- variants for the check button after each toggle.
 * The fixture is declared before the harness because the harness is built from its manager.
 */
#include "tinbox/gui/ImageCheckButton.h"
#include "tinbox/gui/ImagePushButton.h"

#include "ControlsFixture.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using namespace quarn::tinbox;
using namespace controls_test;

class ImageButtonsTest : public ::testing::Test {
protected:
    void SetUp() override { fixture.load(); }
    // Pictures are looked up by full id, so the buttons' choice is compared by pointer.
    Zesty::Image* image(const char* id) { return fixture.skin().find_image(id); }

    SkinFixture fixture;
    ScreenHarness screen{&fixture.manager};
};

TEST_F(ImageButtonsTest, PushButtonShowsThePictureOfEachState)
{
    ImagePushButton button(screen.root(), "root/btn");
    ASSERT_NE(button.normal_image(), nullptr);
    EXPECT_EQ(button.shown_image(), image("root/btn/normal"));
    // (15, 25) is over the button and (300, 300) is well away from it.
    screen.move(15, 25);
    EXPECT_EQ(button.shown_image(), image("root/btn/active"));
    screen.press();
    EXPECT_EQ(button.shown_image(), image("root/btn/selected"));
    screen.move(300, 300);
    EXPECT_EQ(button.shown_image(), image("root/btn/normal"));
    screen.move(15, 25); // back over it while still pressed
    EXPECT_EQ(button.shown_image(), image("root/btn/selected"));
    screen.release();
    EXPECT_EQ(button.shown_image(), image("root/btn/active"));
    button.disable();
    EXPECT_EQ(button.shown_image(), image("root/btn/disabled"));
}

TEST_F(ImageButtonsTest, PushButtonStretchesItsPictureToItsSize)
{
    ImagePushButton button(screen.root(), "root/btn");
    button.set_size({80, 10});
    Zesty::MemoryImage target;
    target.Create(100, 50);
    Zesty::Graphics graphics(&target);
    // draw paints in the button's own coordinates, so the stretched 80x10 picture fills (0, 0) to
    // (79, 9) of the target and leaves alpha 0 at (80, 9) and (10, 10).
    button.draw(&graphics);
    EXPECT_EQ(pixel_at(&target, 0, 0), Red);
    EXPECT_EQ(pixel_at(&target, 79, 9), Red);
    EXPECT_EQ(pixel_at(&target, 80, 9) >> 24, 0u);
    EXPECT_EQ(pixel_at(&target, 10, 10) >> 24, 0u);
}

TEST_F(ImageButtonsTest, MissingPicturesDrawNothing)
{
    ImagePushButton button(screen.root(), "root/other");
    EXPECT_EQ(button.shown_image(), nullptr);
    Zesty::MemoryImage target;
    target.Create(4, 4);
    Zesty::Graphics graphics(&target);
    button.draw(&graphics);
    // Without pictures nothing is drawn, so the corner keeps its initial value.
    EXPECT_EQ(pixel_at(&target, 0, 0), 0u);
}

TEST_F(ImageButtonsTest, CheckButtonFlipsOnceAPressAndShowsThePressedVariantOfTheNewState)
{
    ImageCheckButton button(screen.root(), "root/check");
    std::vector<bool> toggles;
    button.set_on_toggle([&](bool checked) { toggles.push_back(checked); });
    EXPECT_EQ(button.shown_image(), image("root/check/normal"));
    // (115, 25) is over the check button.
    screen.move(115, 25);
    EXPECT_EQ(button.shown_image(), image("root/check/active"));
    screen.press();
    EXPECT_EQ(button.shown_image(), image("root/check/selected"));
    // The toggle happens on release, and the picture then is the pressed variant of the new
    // checked state.
    screen.release();
    EXPECT_TRUE(button.is_checked());
    EXPECT_EQ(toggles, std::vector<bool>{true});
    EXPECT_EQ(button.shown_image(), image("root/check/checked-selected"));
    screen.move(300, 300);
    EXPECT_EQ(button.shown_image(), image("root/check/checked-normal"));
    screen.move(115, 25);
    EXPECT_EQ(button.shown_image(), image("root/check/checked-active"));
}

TEST_F(ImageButtonsTest, CheckButtonTogglesAtEveryEndOfAPress)
{
    ImageCheckButton button(screen.root(), "root/check");
    int toggles = 0;
    button.set_on_toggle([&](bool) { ++toggles; });
    // A double click: press, release, press (with the open event), release.
    screen.move(115, 25);
    screen.press();
    screen.release();
    // The double-click message opens the second press, so two releases give two toggles and the
    // button ends unchecked.
    screen.double_click();
    screen.release();
    EXPECT_EQ(toggles, 2);
    EXPECT_FALSE(button.is_checked());
    // Released outside: it still toggles.
    screen.press();
    screen.move(300, 300);
    screen.release();
    EXPECT_TRUE(button.is_checked());
    EXPECT_EQ(toggles, 3);
}

TEST_F(ImageButtonsTest, SetCheckedCallsBackOnlyOnAChange)
{
    ImageCheckButton button(screen.root(), "root/check");
    std::vector<bool> toggles;
    button.set_on_toggle([&](bool checked) { toggles.push_back(checked); });
    // Setting the state it already has calls nothing, so false, true, true gives one callback.
    button.set_checked(false);
    button.set_checked(true);
    button.set_checked(true);
    EXPECT_EQ(toggles, std::vector<bool>{true});
    EXPECT_EQ(button.shown_image(), image("root/check/checked-normal"));
}

TEST_F(ImageButtonsTest, ADisabledCheckButtonPrefersTheUncheckedDisabledPicture)
{
    ImageCheckButton full(screen.root(), "root/check");
    full.set_checked(true);
    full.disable();
    // With both disabled pictures present, the unchecked one is shown even though the button is
    // checked.
    EXPECT_EQ(full.shown_image(), image("root/check/disabled"));

    // The current picture follows the state when the state changes.
    ImageCheckButton partial(screen.root(), "root/nodisabled");
    partial.disable();
    // root/nodisabled has no plain disabled picture, so once checked the button shows
    // checked-disabled.
    partial.set_checked(true);
    ASSERT_NE(image("root/nodisabled/checked-disabled"), nullptr);
    EXPECT_EQ(partial.shown_image(), image("root/nodisabled/checked-disabled"));
}

} // namespace
