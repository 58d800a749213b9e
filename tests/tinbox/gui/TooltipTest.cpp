/*
 * Checks that a Tooltip built on a skin frame picture wraps any content control in that frame: the
 * content becomes its child, sits inside the paddings, sets the tooltip's size and draws over the
 * frame. A frame path with no picture refuses construction, and a tooltip with no frame paints
 * nothing.
 */
#include "tinbox/gui/Tooltip.h"

#include "ControlsFixture.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

using namespace quarn::tinbox;
using namespace controls_test;

class TooltipFrameTest : public ::testing::Test {
protected:
    // The skin is loaded before each test, so frame paths such as root/tip resolve when a tooltip
    // is constructed.
    void SetUp() override { fixture.load(); }

    SkinFixture fixture;
};

// A tooltip with content of its own, as the game derives them.
class BoxTooltip : public Tooltip {
public:
    BoxTooltip() : Tooltip("root/tip")
    {
        box->set_size({30, 10});
        set_content(box);
    }
    std::shared_ptr<Control> box = std::make_shared<Control>();
};

TEST_F(TooltipFrameTest, AnyContentGetsTheFrameAndThePaddings)
{
    BoxTooltip tip;
    EXPECT_EQ(tip.frame_path(), "root/tip");
    EXPECT_EQ(tip.box->parent(), &tip);
    EXPECT_EQ(tip.box->position(), Zesty::Point(2, 5)) << "padding left 2, top from the border";
    // Width 2 + 30 + 5 = 37 and height 5 + 10 + 5 = 20, so the right and bottom paddings are both
    // 5.
    EXPECT_EQ(tip.size(), Zesty::Point(2 + 30 + 5, 5 + 10 + 5));
    EXPECT_TRUE(tip.widget()->mHasTransparentParts);

    Zesty::MemoryImage target;
    target.Create(tip.size().mX, tip.size().mY);
    Zesty::Graphics graphics(&target);
    tip.draw(&graphics);
    EXPECT_EQ(pixel_at(&target, 0, 0), Red);                 // corner
    EXPECT_EQ(pixel_at(&target, 20, 0), Green);              // top edge
    EXPECT_EQ(pixel_at(&target, 20, 10), Blue);              // centre
    // (36, 19) is the last pixel of the 37 by 20 target.
    EXPECT_EQ(pixel_at(&target, 36, 19), Red);               // bottom-right corner
}

TEST_F(TooltipFrameTest, WithoutAFramePictureItIsNotCreated)
{
    EXPECT_THROW(Tooltip("root/absent"), std::exception);
}

TEST_F(TooltipFrameTest, ABareTooltipDrawsNothing)
{
    Tooltip tip;
    tip.set_size({10, 10});
    Zesty::MemoryImage target;
    target.Create(10, 10);
    Zesty::Graphics graphics(&target);
    tip.draw(&graphics);
    // Only the alpha byte is compared: zero means nothing was painted there.
    EXPECT_EQ(pixel_at(&target, 5, 5) >> 24, 0u);
}

} // namespace
