/*
 * Checks the text push button. Built from a skin path, it renders its label once into one picture
 * per state (normal, active, selected, disabled) and sizes itself to the label's width and the
 * font's height. The shown picture changes as the screen harness moves the cursor and presses or
 * releases it. inked_box finds where the non-transparent pixels lie, so a test can compare the
 * shrunk ink of the selected picture with that of the active one. Further tests cover relabelling,
 * taking style and text from separate paths, and construction failing when the style has no font.
 */
#include "tinbox/gui/StringPushButton.h"

#include "ControlsFixture.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

using namespace quarn::tinbox;
using namespace controls_test;

// The box of the pixels that are not transparent.
Zesty::Rect inked_box(Zesty::MemoryImage* image)
{
    // The bounds start inverted so that the first inked pixel sets all four. On an empty 10-wide
    // image, left stays 10 and right stays -1, which gives a width of -10. A positive width
    // therefore proves that there is ink.
    int left = image->mWidth, top = image->mHeight, right = -1, bottom = -1;
    for (int y = 0; y < image->mHeight; ++y)
        for (int x = 0; x < image->mWidth; ++x)
            if ((image->GetPixels()[y * image->mWidth + x] >> 24) != 0) {
                left = std::min(left, x);
                top = std::min(top, y);
                right = std::max(right, x);
                bottom = std::max(bottom, y);
            }
    // Right and bottom are inclusive pixel indexes, hence the + 1. Ink in columns 3 to 7 gives a
    // width of 5.
    return Zesty::Rect(left, top, right - left + 1, bottom - top + 1);
}

class StringPushButtonTest : public ::testing::Test {
protected:
    void SetUp() override { fixture.load(); }

    SkinFixture fixture;
    ScreenHarness screen{&fixture.manager};
};

TEST_F(StringPushButtonTest, RendersItsLabelOnceAndTakesItsSize)
{
    StringPushButton button(screen.root(), "root/label");
    Zesty::Font* font = fixture.skin().font("root/label/font");
    EXPECT_EQ(button.label(), "Play");
    // The size comes from measuring the label with the style path's font, not from any size in the
    // skin.
    EXPECT_EQ(button.size(), Zesty::Point(font->GetStringWidth("Play"), font->GetHeight()));
    EXPECT_EQ(button.position(), Zesty::Point(10, 60));
    ASSERT_NE(button.normal_picture(), nullptr);
    EXPECT_EQ(button.shown_picture(), button.normal_picture());
    const Zesty::Rect ink = inked_box(button.normal_picture());
    EXPECT_GT(ink.mWidth, 0);
    // Colours per state: white, yellow, grey.
    auto opaque = [](Zesty::MemoryImage* image) {
        for (int i = 0; i < image->mWidth * image->mHeight; ++i)
            if ((image->GetPixels()[i] >> 24) == 0xFF)
                return image->GetPixels()[i];
        return 0u;
    };
    EXPECT_EQ(opaque(button.normal_picture()), White);
    EXPECT_EQ(opaque(button.active_picture()), Yellow);
    EXPECT_EQ(opaque(button.disabled_picture()), 0xFF808080u);
}

TEST_F(StringPushButtonTest, TheSelectedPictureShrinksAboutItsCentre)
{
    StringPushButton button(screen.root(), "root/label");
    EXPECT_FLOAT_EQ(button.on_select_scale(), 0.5f);
    const Zesty::Rect full = inked_box(button.active_picture());
    const Zesty::Rect half = inked_box(button.selected_picture());
    // Halving rounds, so widths and centres are only compared within 2 pixels.
    EXPECT_NEAR(half.mWidth, full.mWidth / 2, 2);
    const int w = button.size().mX, h = button.size().mY;
    // The shrunk ink lies about the centre of the picture.
    EXPECT_NEAR(half.mX + half.mWidth / 2.0, w / 2.0 + (full.mX + full.mWidth / 2.0 - w / 2.0) / 2, 2.0);
    EXPECT_NEAR(half.mY + half.mHeight / 2.0, h / 2.0 + (full.mY + full.mHeight / 2.0 - h / 2.0) / 2, 2.0);
}

TEST_F(StringPushButtonTest, StatePicturesFollowTheCursor)
{
    StringPushButton button(screen.root(), "root/label");
    // (12, 65) lies inside the button placed at (10, 60).
    screen.move(12, 65);
    EXPECT_EQ(button.shown_picture(), button.active_picture());
    screen.press();
    EXPECT_EQ(button.shown_picture(), button.selected_picture());
    screen.release();
    EXPECT_EQ(button.shown_picture(), button.active_picture());
    // Moving away without a press returns to the normal picture.
    screen.move(500, 500);
    EXPECT_EQ(button.shown_picture(), button.normal_picture());
    // Disabling shows the disabled picture even though the cursor state would select another.
    button.disable();
    EXPECT_EQ(button.shown_picture(), button.disabled_picture());
}

TEST_F(StringPushButtonTest, ALongerLabelMakesTheButtonWider)
{
    StringPushButton button(screen.root(), "root/label");
    const int width = button.size().mX;
    button.set_label("Play the game");
    EXPECT_GT(button.size().mX, width);
    // The state pictures are rebuilt at the new width.
    EXPECT_EQ(button.normal_picture()->mWidth, button.size().mX);
}

TEST_F(StringPushButtonTest, StyleAndLabelMayComeFromOtherPaths)
{
    StringPushButton styled(screen.root(), "root/styled", "root/label");
    EXPECT_EQ(styled.label(), "Options");
    // The position comes from the style path root/styled, while the second path supplies the text.
    EXPECT_EQ(styled.position(), Zesty::Point(12, 70));
    // Adding a fourth path changes the label text again while the style stays root/styled.
    StringPushButton labelled(screen.root(), "root/styled", "root/label", "root/other");
    EXPECT_EQ(labelled.label(), "Quit game");
}

TEST_F(StringPushButtonTest, AStyleWithoutAFontFailsToConstruct)
{
    try {
        StringPushButton button(screen.root(), "root/other");
        FAIL() << "no error";
    } catch (const std::runtime_error& e) {
        // The message names the style path with "/font" appended.
        EXPECT_STREQ(e.what(), "Font resource not found: root/other/font");
    }
}

} // namespace
