/*
 * Builds an in-memory skin and a game double for the snowfall and decor tests. `decor_pictures`
 * supplies the picture sheets and `decor_layout` supplies the matching XML fragment. Both walk
 * `piece_names` in the same order, so each decor sheet has a layout element at the same index.
 * `DecorSkin` hands both to `PictureSkin`, and the drip's numbers come from a `DripTiming`.
 * `DecorGame` returns its own clock, board and `snowfall` field through the overrides, so tests
 * can read or seed those values directly on the members.
 */
#pragma once
// A process-wide skin for the snowfall and the decor: an 8 x 8 snowflake, ten two-cel
// decor sheets placed at (10 k, k), and two drips whose timing each test writes; a game
// with a level clock (no pictures), a board and the snowfall time it keeps.
#include "game/board/Cell.h"
#include "game/board/GameBoard.h"
#include "game/core/LevelTime.h"
#include "support/GameDoubles.h"
#include "support/PictureSkin.h"
#include "support/TestSupport.h"
#include "tinbox/gui/ControlsFixture.h"

#include <memory>
#include <string>
#include <vector>

namespace decor_test {

namespace lx = quarn::lexorb;
using controls_test::Pixel;

// Draw tests compare pixels against this exact value, so a flake must be drawn unscaled and
// opaque.
constexpr Pixel flake_colour = 0xFFF0F8FF;
constexpr Pixel drop_colour = 0xFF2090C0;
// The cel is square: the sheet is 2 × 8 wide and 8 high, split into two cels of 8 × 8.
constexpr int flake_size = 8;
constexpr int piece_size = 4;

// Built once as a function-local static and returned by reference, so the pictures and the layout
// see the same order. Index k places the piece at (10 k, k); for example, "golden_wheel" at k = 2
// gets position "20;2".
inline const std::vector<std::string>& piece_names()
{
    static const std::vector<std::string> names = {"center_gear", "right_gear", "golden_wheel", "jewel_wheel",
        "top_two_stones", "left_rope_wheel", "right_two_gears", "left_rope_wheel_shadow", "right_gear_shadow",
        "right_two_gears_shadow"};
    return names;
}

// The timing of the drip "root/drops/left".
struct DripTiming {
    int min_delay = 2;
    int max_delay = 2;
    float anim_seconds = 0.3f;
    // Written into the falling element's fall_speed attribute as given.
    int fall_speed = 15;
    int delta_speed = 16;
    int start_x = 100;
    // The falling element is placed here, and the anim element 6 pixels higher.
    int start_y = 500;
};

// With the default timing, the anim sits at "100;494" and the falling drop at "100;500".
// `std::to_string` writes `anim_seconds` 0.3f as "0.300000".
inline std::string drip_layout(const DripTiming& t)
{
    return "  <drops>\n    <left min_time_delay=\"" + std::to_string(t.min_delay) + "\" max_time_delay=\"" +
           std::to_string(t.max_delay) + "\">\n      <anim position=\"" + std::to_string(t.start_x) + ";" +
           std::to_string(t.start_y - 6) + "\" play_time=\"" + std::to_string(t.anim_seconds) +
           "\" loop=\"false\"/>\n      <falling position=\"" + std::to_string(t.start_x) + ";" +
           std::to_string(t.start_y) + "\" fall_speed=\"" + std::to_string(t.fall_speed) + "\" delta_speed=\"" +
           std::to_string(t.delta_speed) + "\"/>\n    </left>\n  </drops>\n";
}

inline std::vector<testsupport::SkinPicture> decor_pictures()
{
    // Each sheet's width is its cel count times the cel width: the drip anim is 3 cels of 6 × 6,
    // and the falling drop is one 4 × 6 cel.
    std::vector<testsupport::SkinPicture> pictures = {
        {"root/snowfall/snowflake", controls_test::solid(2 * flake_size, flake_size, flake_colour), 2},
        {"root/drops/left/anim", controls_test::solid(3 * 6, 6, drop_colour), 3},
        {"root/drops/left/falling", controls_test::solid(4, 6, drop_colour), 1},
    };
    for (const std::string& name : piece_names())
        pictures.push_back({"root/decor_animations/" + name, controls_test::solid(2 * piece_size, piece_size,
                                                                 0xFF806040), 2});
    return pictures;
}

inline std::string decor_layout(const DripTiming& drip)
{
    // The snowfall tests rely on these numbers: three flakes per spawn, at most five, 0.5 s
    // between spawns and a 10 s run.
    std::string layout = "  <snowfall flakes_delay=\"0.5\" flakes_at_once=\"3\" max_flakes=\"5\" time_to_stop=\"10\">\n"
                         "    <snowflake play_time=\"1\" loop=\"true\"/>\n  </snowfall>\n  <decor_animations>\n";
    for (std::size_t k = 0; k < piece_names().size(); ++k)
        layout += "    <" + piece_names()[k] + " position=\"" + std::to_string(10 * k) + ";" + std::to_string(k) +
                  "\" play_time=\"0.2\" loop=\"true\"/>\n";
    // `decor_animations` is closed before the drip is appended, so `drops` ends up a sibling
    // element rather than a child.
    return layout + "  </decor_animations>\n" + drip_layout(drip);
}

class DecorSkin : public testsupport::PictureSkin {
public:
    explicit DecorSkin(const DripTiming& drip = {}) : PictureSkin(decor_pictures(), {}, decor_layout(drip), "") {}
};

// A game with a clock, a board of lines and the snowfall time the game would save.
class DecorGame : public gametest::StubGame {
public:
    DecorGame() : time(nullptr) {}

    lx::LevelTime* level_time() override { return &time; }
    const lx::LevelTime* level_time() const override { return &time; }
    lx::GameBoard* board() override { return &grid; }
    float snowfall_seconds() override { return snowfall; }
    void set_snowfall_seconds(float seconds) override { snowfall = seconds; }

    // Creates a line, gives it the direction (still by default) and registers it with the board.
    // The shared pointer is returned so a test can keep filling the line after it is on the board.
    std::shared_ptr<lx::CellLine> add_line(int direction = lx::CellLine::still)
    {
        auto line = std::make_shared<lx::CellLine>();
        line->set_direction(direction);
        grid.add_line(line);
        return line;
    }

    lx::SimpleLevelTime time;
    lx::SimpleGameBoard grid;
    // Zero means no saved snowfall. A test sets it before calling `start` to resume one.
    float snowfall = 0.0f;
};

} // namespace decor_test
