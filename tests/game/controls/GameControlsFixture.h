#pragma once
// The in-game controls' skin: a counter strip whose digit k is a band of its own colour,
// a lives icon and font, task frames and progress pictures, the tooltip style and the
// mascot; and a screen to put the controls on.
#include "engine/graphics/MemoryImage.h"
#include "game/mascot/MascotDoubles.h"
#include "support/PictureSkin.h"
#include "tinbox/gui/ControlsFixture.h"
#include "tinbox/gui/StaticText.h"
#include "tinbox/gui/TextTooltip.h"

#include <memory>
#include <string>
#include <vector>

namespace controlstest {

namespace lx = quarn::lexorb;
using controls_test::Pixel;
using controls_test::solid;
using testsupport::SkinPicture;

constexpr int digit_height = 28;
constexpr int strip_width = 16;
// Digit k of the strip (the last band, the second 0, counts as 0).
inline Pixel digit_colour(int digit)
{
    return 0xFF000000u | static_cast<Pixel>(10 + digit * 20) << 16 | 0x40u;
}

constexpr int life_width = 10;
constexpr Pixel life_colour = 0xFF00C000;
constexpr Pixel not_complete_colour = 0xFF404040;
constexpr Pixel complete_colour = 0xFF00FF00;
constexpr int frame_width = 40;
constexpr int frame_height = 20;
constexpr int complete_height = 24;
// Progress picture k covers the frame's left 5 x k pixels.
inline Pixel progress_colour(int k)
{
    return 0xFF0000FFu | static_cast<Pixel>(k * 30) << 8;
}

inline std::vector<SkinPicture> control_pictures()
{
    std::vector<SkinPicture> pictures = mascottest::mascot_pictures();
    pictures.push_back({"root/game/stat/counter",
                        controls_test::tga(strip_width, 11 * digit_height,
                                           [](int, int y) { return digit_colour(y / digit_height % 10); })});
    pictures.push_back({"root/game/lives", solid(life_width, 10, life_colour)});
    pictures.push_back({"root/rpg_tasks/not_complete", solid(frame_width, frame_height, not_complete_colour)});
    pictures.push_back({"root/rpg_tasks/complete", solid(frame_width, complete_height, complete_colour)});
    for (int k = 1; k <= 7; ++k)
        pictures.push_back({"root/rpg_tasks/progress/p" + std::to_string(k),
                            controls_test::tga(frame_width, frame_height, [k](int x, int) {
                                return x < 5 * k ? progress_colour(k) : Pixel(0);
                            })});
    pictures.push_back({"root/tooltip", solid(20, 20, 0xFF3D2E5C)});
    return pictures;
}

inline std::string control_layout()
{
    return mascottest::mascot_layout(40) +
           "<game><lives position=\"300;10\" dimensions=\"50;16\" color=\"255;0;0\"/>"
           "<rpg_levels position=\"500;100\" dimensions=\"200;90\" offset=\"4;30\" first_line_x=\"10\"/>"
           "<bonus_tooltip position=\"50;40\" dimensions=\"700;500\"/></game>"
           "<screen dimensions=\"800;600\"/>"
           "<medals_control position=\"100;550\" dimensions=\"100;20\"/>"
           "<chameleon_click_phrase position=\"650;380\" dimensions=\"60;60\"/>"
           "<tooltip><border left=\"5\" top=\"5\" right=\"5\" bottom=\"5\"/><text color=\"255;251;238\"/></tooltip>\n";
}

inline std::string control_texts()
{
    return std::string(mascottest::mascot_texts) +
           "<chameleon_click_phrase p1=\"Only %count% rows to go!\" p2=\"%count% rows, keep going!\"/>"
           "<game><level_progress text=\"%progress% of %max_value% rows\"/></game>\n";
}

class ControlsSkin {
public:
    ControlsSkin()
        : skin(control_pictures(),
               {mascottest::phrase_font, "root/game/lives/font",
                "root/game/rpg_levels/font", "root/tooltip/font"},
               control_layout(), control_texts())
    {
    }
    testsupport::PictureSkin skin;
};

// The text of a tooltip of the tooltip style.
inline std::string tooltip_text(const std::shared_ptr<quarn::tinbox::Tooltip>& tooltip)
{
    auto* text = dynamic_cast<quarn::tinbox::TextTooltip*>(tooltip.get());
    return text ? text->text_control().spot().text() : "(not a text tooltip)";
}

// A picture of one colour the test owns.
inline std::unique_ptr<Zesty::MemoryImage> picture(int width, int height, Pixel colour)
{
    auto image = std::make_unique<Zesty::MemoryImage>();
    image->Create(width, height);
    for (int i = 0; i < width * height; ++i)
        image->GetPixels()[i] = colour;
    image->OnPixelsChanged();
    return image;
}

inline Pixel pixel(Zesty::MemoryImage& image, int x, int y)
{
    return controls_test::pixel_at(&image, x, y);
}

} // namespace controlstest
