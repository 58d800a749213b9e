/*
 * Checks the framed text tooltip built by TextTooltip::create from a skin path. Borders and
 * paddings come from the skin. The frame image is cut into nine pieces and drawn with fixed
 * corners and stretched edges and centre. A text control placed inside the paddings wraps long
 * text at a maximum width. Other tests cover failure without a frame image, a tooltip open as the
 * widget manager's popup closing when it is destroyed, and a hovered button handing its tooltip to
 * the screen system. The screen system opens that tooltip as the popup near the cursor and drops
 * it once the cursor leaves.
 */
#include "tinbox/gui/TextTooltip.h"

#include "ControlsFixture.h"
#include "tinbox/gui/ImagePushButton.h"
#include "tinbox/gui/StaticText.h"

#include <gtest/gtest.h>

namespace {

using namespace quarn::tinbox;
using namespace controls_test;

// The text is long enough to need several lines at 200 pixels and more at 100.
const std::string long_text =
    "A rather long tooltip text that needs several lines at two hundred pixels of width, and more at less";

class TextTooltipTest : public ::testing::Test {
protected:
    void SetUp() override { fixture.load(); }

    SkinFixture fixture;
};

TEST_F(TextTooltipTest, BordersAndPaddingsComeFromTheSkin)
{
    auto tip = TextTooltip::create("root/tip");
    EXPECT_EQ(tip->padding_left(), 2);
    EXPECT_EQ(tip->padding_top(), 5); // no padding given: the border
    EXPECT_EQ(tip->padding_right(), 5);
    // Here all four paddings come from the skin and differ, and the text falls back to another
    // font.
    auto other = TextTooltip::create("root/tip_nopad");
    EXPECT_EQ(other->padding_left(), 5);
    EXPECT_EQ(other->padding_top(), 4);
    EXPECT_EQ(other->padding_right(), 3);
    EXPECT_EQ(other->padding_bottom(), 2);
    EXPECT_TRUE(other->uses_fallback_font());
    EXPECT_FALSE(tip->uses_fallback_font());
    EXPECT_TRUE(tip->widget()->mHasTransparentParts);
}

TEST_F(TextTooltipTest, TheFrameIsCutIntoNinePieces)
{
    auto tip = TextTooltip::create("root/tip");
    // The pieces are in row order: top-left, top, top-right, left, centre, right, bottom-left,
    // bottom, bottom-right. With 5-pixel borders around a 10 x 10 centre, the frame image is 20 x
    // 20.
    const Zesty::Point sizes[9] = {{5, 5}, {10, 5}, {5, 5}, {5, 10}, {10, 10}, {5, 10}, {5, 5}, {10, 5}, {5, 5}};
    const Pixel colours[9] = {Red, Green, Red, Green, Blue, Green, Red, Green, Red};
    for (int i = 0; i < 9; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(Zesty::Point(tip->piece(i)->mWidth, tip->piece(i)->mHeight), sizes[i]);
        EXPECT_EQ(pixel_at(tip->piece(i), 0, 0), colours[i]);
    }
}

TEST_F(TextTooltipTest, TheFrameIsDrawnWithCornersUnscaledAndTheCentreStretched)
{
    auto tip = TextTooltip::create("root/tip");
    tip->set_size({100, 40});
    Zesty::MemoryImage target;
    target.Create(100, 40);
    Zesty::Graphics graphics(&target);
    tip->draw(&graphics);
    struct Probe {
        int x, y;
        Pixel colour;
    };
    // At 100 x 40 the 5 x 5 corners stay unscaled. The top edge spans x 5 to 94, the side edges
    // span y 5 to 34, and the centre fills the rectangle between them.
    for (const Probe& p : {Probe{0, 0, Red}, Probe{4, 4, Red}, Probe{99, 39, Red}, Probe{95, 35, Red},
                           Probe{5, 0, Green}, Probe{94, 4, Green}, Probe{0, 5, Green}, Probe{99, 34, Green},
                           Probe{5, 5, Blue}, Probe{94, 34, Blue}, Probe{50, 20, Blue}}) {
        SCOPED_TRACE(std::to_string(p.x) + "," + std::to_string(p.y));
        EXPECT_EQ(pixel_at(&target, p.x, p.y), p.colour);
    }
}

TEST_F(TextTooltipTest, TheTextSitsInThePaddingsAndWrapsAtAQuarterOfTheApplication)
{
    auto tip = TextTooltip::create("root/tip");
    EXPECT_EQ(tip->text_control().spot().text(), "Short tip");
    // The text starts at the left and top paddings, (2, 5).
    EXPECT_EQ(tip->text_control().position(), Zesty::Point(2, 5));
    EXPECT_EQ(tip->size().mX, 2 + tip->text_control().size().mX + 5);
    // The bottom padding also falls back to the 5-pixel border.
    EXPECT_EQ(tip->size().mY, 5 + tip->text_control().size().mY + 5);

    tip->set_text(long_text);
    // The default limit wraps the long text at no more than 200 pixels.
    EXPECT_LE(tip->text_control().size().mX, 200);
    EXPECT_GT(tip->text_control().size().mX, 150);
    const int height = tip->size().mY;
    EXPECT_GT(height, 5 + 2 * tip->text_control().spot().lines().size());

    // Raising the limit makes fewer, wider lines, so the tooltip gets shorter; lowering it to 100
    // makes it taller.
    tip->set_max_width(300);
    EXPECT_GT(tip->text_control().size().mX, 200);
    EXPECT_LT(tip->size().mY, height);
    tip->set_max_width(100);
    EXPECT_GT(tip->size().mY, height);
}

TEST_F(TextTooltipTest, WithoutAFrameImageNoTooltipIsMade)
{
    // root/caption has no frame image.
    EXPECT_THROW(TextTooltip::create("root/caption"), std::runtime_error);
}

TEST_F(TextTooltipTest, ATooltipShownAsThePopupClosesItWhenDestroyed)
{
    Zesty::WidgetManager widgets{nullptr};
    auto tip = TextTooltip::create("root/tip");
    widgets.OpenPopup(tip->widget());
    EXPECT_EQ(widgets.mPopup, tip->widget());
    // Destroying the tooltip closes the popup and leaves the manager with no children.
    tip.reset();
    EXPECT_EQ(widgets.mPopup, nullptr);
    EXPECT_TRUE(widgets.Children().empty());
}

TEST_F(TextTooltipTest, AHoveredButtonOffersItsTooltipToTheScreenSystem)
{
    ScreenHarness screen(&fixture.manager);
    ImagePushButton button(screen.root(), "root/btn");
    auto tip = TextTooltip::create("root/tip");
    button.set_tooltip(tip);
    screen.move(30, 300);
    screen.system.dispatch_message(screen_msg::MouseHover, 0, point_param(30, 300));
    // A hover outside the button offers no tooltip.
    EXPECT_EQ(screen.system.current_tooltip(), nullptr); // not over the button
    screen.move(15, 25);
    screen.system.dispatch_message(screen_msg::MouseHover, 0, point_param(15, 25));
    ASSERT_EQ(screen.system.current_tooltip(), tip);
    EXPECT_EQ(screen.widgets.mPopup, tip->widget());
    // The tooltip is centred horizontally above the cursor, with each coordinate clamped at 0. For
    // a 60 x 20 tooltip, x = 15 - 30 clamps to 0 and y = 25 - 20 = 5.
    EXPECT_EQ(tip->position(), Zesty::Point(std::max(15 - tip->size().mX / 2, 0), std::max(25 - tip->size().mY, 0)));
    // A plain move away from the button is enough to drop the tooltip and its popup.
    screen.move(300, 300); // leaving the tooltip drops it
    EXPECT_EQ(screen.system.current_tooltip(), nullptr);
    EXPECT_EQ(screen.widgets.mPopup, nullptr);
}

} // namespace
