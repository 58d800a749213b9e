// Builds a small screen from the fixture skin, paints it off-screen through the widget
// tree and keeps the frame as a PNG under the build folder for a look by eye.
#include "ControlsFixture.h"
#include "engine/resources/ImageLib.h"
#include "support/TestSupport.h"
#include "tinbox/gui/AnimationSpot.h"
#include "tinbox/gui/ImagePushButton.h"
#include "tinbox/gui/StaticText.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

using namespace quarn::tinbox;
using namespace controls_test;

// Cel colours that no fixture picture uses, so the animation probes cannot match a button or the
// background.
constexpr Pixel Cyan = 0xFF00FFFF, Magenta = 0xFFFF00FF;

// A control that shows an animation spot.
class AnimationControl : public Control {
public:
    // Draws only its spot, with no skin picture of its own.
    explicit AnimationControl(Control* parent) : Control(parent, "") {}
    void draw(Zesty::Graphics* graphics) override { spot.draw(graphics); }
    AnimationSpot spot;
};

TEST(FirstLookTest, AScreenOfSkinControlsPaintsAsExpected)
{
    SkinFixture fixture;
    fixture.load();
    ScreenHarness screen(&fixture.manager);
    ASSERT_NE(screen.screen.control().background(), nullptr);

    ImagePushButton normal(screen.root(), "root/btn");
    ImagePushButton hovered(screen.root(), "root/btn");
    ImagePushButton pressed(screen.root(), "root/btn");
    ImagePushButton disabled(screen.root(), "root/btn");
    // The normal button keeps its skin place, 40x20 at (10, 20) by the probes below, so the others
    // sit at x 55, 100 and 145 with gaps between them.
    hovered.set_position({55, 20});
    pressed.set_position({100, 20});
    disabled.set_position({145, 20});
    disabled.disable();
    // Pressing over the third button and then moving onto the second leaves one button pressed and
    // another hovered in the same frame.
    screen.move(110, 25);
    screen.press();
    screen.move(60, 25); // the pressed button keeps its press, away from the cursor
    pressed.on_selected();

    StaticText text(screen.root(), "root/caption");
    text.set_position({10, 50});

    // Two cels: cyan, then magenta.
    Zesty::MemoryImage strip;
    strip.Create(20, 10);
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 20; ++x)
            strip.GetPixels()[y * 20 + x] = x < 10 ? Cyan : Magenta;
    strip.OnPixelsChanged();
    // Two columns split the 20x10 strip into two 10x10 cels, cyan on the left and magenta on the
    // right.
    strip.mNumCols = 2;
    AnimationControl animation(screen.root());
    animation.set_position({170, 80});
    animation.set_size({10, 10});
    animation.spot.set_image(&strip);
    animation.spot.set_play_time(0.2f);
    animation.spot.play();

    Zesty::MemoryImage frame;
    frame.Create(200, 100);
    // Painting goes into frame. The pointer is cleared at the end because frame is destroyed
    // before the harness.
    screen.widgets.mScreenImage = &frame;
    screen.widgets.MarkAllDirty();
    screen.widgets.PaintScreen();

    std::filesystem::create_directories(testsupport::first_look_folder());
    const std::string png = testsupport::first_look_folder() + "/controls_screen.png";
    Zesty::ImageLib::Image copy(200, 100, frame.GetPixels());
    EXPECT_TRUE(Zesty::ImageLib::WritePNG(png, copy)) << png;

    struct Probe {
        int x, y;
        Pixel colour;
        const char* what;
    };
    // (49, 39) is the normal button's last pixel, (52, 30) falls in the gap before the hovered
    // one, and (195, 95) lies right of and below the 10x10 animation at (170, 80).
    for (const Probe& p : {Probe{2, 2, Black, "background"}, Probe{12, 22, Red, "normal button"},
                           Probe{49, 39, Red, "normal button corner"}, Probe{60, 25, Green, "hovered button"},
                           Probe{110, 30, Blue, "pressed button"}, Probe{150, 30, Grey, "disabled button"},
                           Probe{52, 30, Black, "between buttons"}, Probe{175, 85, Cyan, "first cel"},
                           Probe{195, 95, Black, "beside the animation"}}) {
        SCOPED_TRACE(p.what);
        EXPECT_EQ(pixel_at(&frame, p.x, p.y), p.colour);
    }
    bool text_inked = false;
    // The caption's glyphs depend on the system font, so the test only looks for any non-black
    // pixel in the caption's area.
    for (int y = 50; y < 90 && !text_inked; ++y)
        for (int x = 10; x < 130 && !text_inked; ++x)
            text_inked = pixel_at(&frame, x, y) != Black;
    EXPECT_TRUE(text_inked) << "the caption";

    // The next cel after its frame time.
    animation.spot.update(0.15f);
    // The spot is marked dirty so the next paint redraws it with its new cel.
    animation.mark_dirty();
    screen.widgets.PaintScreen();
    EXPECT_EQ(pixel_at(&frame, 175, 85), Magenta);
    screen.widgets.mScreenImage = nullptr;
}

} // namespace
