/*
 * Tests how Control and ScreenControl connect tinbox screens to the engine's widgets. A screen's
 * control paints its background stretched to the control's size and then calls the screen's
 * on_draw. Engine mouse calls reach the control's operations, and layout is read from the
 * process-wide skin. DrawingScreen counts draws and records moves, and fill creates solid images
 * for background and target. The skin test loads a skin file and empties the skin again at its
 * end.
 */
#include "engine/graphics/Graphics.h"
#include "engine/graphics/MemoryImage.h"
#include "engine/widget/WidgetManager.h"
#include "tinbox/gui/BasicScreen.h"
#include "tinbox/gui/Control.h"
#include "tinbox/gui/ScreenControl.h"
#include "tinbox/gui/ScreenSystem.h"
#include "tinbox/gui/Skin.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace quarn::tinbox;

class DrawingScreen : public BasicScreen {
public:
    using BasicScreen::BasicScreen;
    // Paints one blue pixel at the origin, so the test can tell that on_draw ran after the
    // background was drawn.
    void on_draw(Zesty::Graphics* graphics) override
    {
        ++draws;
        // Drawn over the background.
        graphics->SetColor(Zesty::Color(0, 0, 255));
        graphics->FillRect(0, 0, 1, 1);
    }
    void on_mouse_move(int x, int y) override { moves.push_back(std::to_string(x) + "," + std::to_string(y)); }
    int draws = 0;
    std::vector<std::string> moves;
};

void fill(Zesty::MemoryImage& image, int width, int height, std::uint32_t argb)
{
    image.Create(width, height);
    std::uint32_t* pixels = image.GetPixels();
    // width * height is computed in size_t so the product is not formed in int.
    std::fill_n(pixels, static_cast<std::size_t>(width) * static_cast<std::size_t>(height), argb);
    image.OnPixelsChanged();
}

TEST(ScreenControlDrawTest, TheBackgroundIsStretchedToTheControlAndTheScreenDrawsOverIt)
{
    set_skin_base_size(800, 600);
    Zesty::WidgetManager manager(nullptr);
    ScreenSystem system(&manager, nullptr);
    DrawingScreen screen(system, "root/test");
    EXPECT_EQ(screen.control().background(), nullptr); // no skin: no background

    Zesty::MemoryImage background;
    // A 2x2 red image used as the background of a 4x4 control.
    fill(background, 2, 2, 0xFFFF0000u);
    screen.control().set_background(&background);
    screen.control().set_size({4, 4});

    Zesty::MemoryImage target;
    fill(target, 4, 4, 0xFF000000u);
    Zesty::Graphics graphics(&target);
    // Painting goes through the engine widget, which draws the background and then calls on_draw.
    screen.control().widget()->Paint(&graphics);

    EXPECT_EQ(screen.draws, 1);
    const std::uint32_t* pixels = target.GetPixels();
    // The mask drops the alpha byte; pixel 0 is blue because the screen drew over the background.
    EXPECT_EQ(pixels[0] & 0x00FFFFFFu, 0x0000FFu);
    for (int i = 1; i < 16; ++i)
        EXPECT_EQ(pixels[i] & 0x00FFFFFFu, 0xFF0000u) << "pixel " << i;

    // The widget's mouse coordinates reach on_mouse_move unchanged.
    screen.control().widget()->MouseMoved(3, 2);
    EXPECT_EQ(screen.moves, std::vector<std::string>{"3,2"});
}

// The engine's mouse calls reach the control's operations.
TEST(ControlMouseTest, ButtonsAndCountsReachTheirOperations)
{
    struct Recording : Control {
        void on_left_press(int, int) override { log.push_back("left press"); }
        void on_left_release(int, int) override { log.push_back("left release"); }
        void on_left_double_press(int, int) override { log.push_back("left double"); }
        void on_right_press(int, int) override { log.push_back("right press"); }
        void on_right_release(int, int) override { log.push_back("right release"); }
        void on_right_double_press(int, int) override { log.push_back("right double"); }
        void on_mouse_enter() override { log.push_back("enter"); }
        void on_mouse_leave() override { log.push_back("leave"); }
        std::vector<std::string> log;
    } control;
    Zesty::Widget& widget = *control.widget();
    widget.MouseEntered();
    // Arguments after x and y are button and click count: button 0 is left and 1 is right; count 1
    // is a press and 2 a double press.
    widget.MouseDownButton(1, 1, 0, 1);
    widget.MouseUpButton(1, 1, 0, 1);
    widget.MouseDownButton(1, 1, 0, 2);
    widget.MouseUpButton(1, 1, 0, 1);
    widget.MouseDownButton(1, 1, 1, 1);
    widget.MouseUpButton(1, 1, 1, 1);
    widget.MouseDownButton(1, 1, 1, 2);
    widget.MouseDownButton(1, 1, 2, 1); // middle: nothing
    widget.MouseUpButton(1, 1, 2, 1);
    // In the log, a press with count 3 and a release with count 2 produce nothing; only count-1
    // releases reach the release operations.
    widget.MouseDownButton(1, 1, 0, 3); // other counts: nothing
    widget.MouseUpButton(1, 1, 0, 2);
    widget.MouseLeft();
    EXPECT_EQ(control.log, (std::vector<std::string>{"enter", "left press", "left release", "left double",
                                                     "left release", "right press", "right release",
                                                     "right double", "leave"}));
}

// Layout comes from the process-wide skin; the test puts an empty one back afterwards.
TEST(ControlSkinTest, PositionAndSizeComeFromTheSkin)
{
    set_skin_file((testsupport::data_dir() + "/tinbox/skin.xml").c_str());
    set_strings_file("");
    // Builds the shared skin from the file set above, with an empty strings file.
    create_skin(nullptr);
    set_skin_base_size(800, 600);
    {
        Control menu("root/main_menu");
        // The skin gives root/main_menu position (10, 20) and size (300, 200).
        EXPECT_EQ(menu.position(), Zesty::Point(10, 20));
        EXPECT_EQ(menu.size(), Zesty::Point(300, 200));
        Control play(&menu, "root/main_menu/play"); // three numbers are no position
        EXPECT_EQ(play.position(), Zesty::Point(0, 0));
        Control absent(&menu, "root/nowhere");
        // A path missing from the skin gives zero size.
        EXPECT_EQ(absent.size(), Zesty::Point(0, 0));

        Zesty::WidgetManager manager(nullptr);
        ScreenSystem system(&manager, nullptr);
        DrawingScreen dialog(system, "root/main_menu");
        EXPECT_EQ(dialog.size(), Zesty::Point(300, 200));
        system.push_modal_screen(&dialog);
        system.update();
        // Centred in the 800x600 base size: ((800 - 300) / 2, (600 - 200) / 2) = (250, 200).
        EXPECT_EQ(dialog.control().position(), Zesty::Point(250, 200)); // centred in the base size
    }
    // Empties the shared skin so later tests do not see this skin file.
    set_skin_file("");
    create_skin(nullptr);
}

} // namespace
