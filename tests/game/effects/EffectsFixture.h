/*
 * Writes a resource manifest and a skin document into a temporary directory, points the
 * process-wide tinbox settings at them, creates the skin over a resource manager it owns and loads
 * the "effects" group. A test that holds an EffectsSkin can then look these pictures up by id. The
 * helper functions and constants are the sizes and colours the pictures are made with, so tests
 * can compute expected widths and pixel values. The destructor points the settings back and
 * creates the skin with no manager. RainGame pairs a bottle built over a path in its own temporary
 * directory with a hint list that tests can inspect.
 */
#pragma once
// A process-wide skin of small solid pictures for the effects: digit styles whose digit k
// is 4 + k % 3 pixels wide (the plus 7) and 12 high (14 in "submit"), a straight break
// path, five two-cel break pieces, a block path and a tooltip frame; and a game with a
// bottle and a hint list for the rain.
#include "game/board/Word.h"
#include "game/core/Bottle.h"
#include "game/effects/InterfaceHints.h"
#include "game/words/WordsTestSupport.h"
#include "support/GameDoubles.h"
#include "support/TestSupport.h"
#include "tinbox/gui/ControlsFixture.h"
#include "support/WordDoubles.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace effects_test {

namespace lx = quarn::lexorb;
using controls_test::Pixel;

// Built once, on the first call. A style's index here is the style number digit_colour takes:
// jewel_1 is 0, submit 3, tasks 4 and water_2 5.
inline const std::vector<std::string>& styles()
{
    static const std::vector<std::string> names = {"jewel_1", "jewel_2", "jewel_3", "submit", "tasks", "water_2",
        "water_3"};
    return names;
}

// Digits 0 to 9 get widths 4, 5, 6, 4, 5, 6, 4, 5, 6, 4, so the digits of 2045 take 6 + 4 + 5 + 6
// = 21 pixels.
inline int digit_width(int digit)
{
    return 4 + digit % 3;
}
constexpr int plus_width = 7;
constexpr int submit_height = 14;
constexpr int other_height = 12;
// Digit pictures are coloured by style (index in styles()) and digit.
inline Pixel digit_colour(int style, int digit)
{
    // Alpha is full, red is style + 1 and green is digit + 1, so water_2's 4 (style 5) is
    // 0xFF060500. Red stays at 7 or below, which keeps every digit colour apart from plus_colour
    // and piece_colour.
    return 0xFF000000u | static_cast<Pixel>(style + 1) << 16 | static_cast<Pixel>(digit + 1) << 8;
}
constexpr Pixel plus_colour = 0xFFFF00FF;
constexpr Pixel piece_colour = 0xFF20C040;
// Both path pictures are this many pixels wide, with one point per column.
constexpr int break_path_length = 40;
constexpr int piece_speed = 200;

// A path picture: the points in order are the pixel values 0xFF000001, 0xFF000002, ...
inline std::string path_picture(int width, int height, const std::vector<std::pair<int, int>>& points)
{
    // Each pixel searches the point list from the start, so a point listed twice takes its first
    // index. Pixels on no point stay 0, which is fully transparent.
    return controls_test::tga(width, height, [&](int x, int y) {
        for (std::size_t i = 0; i < points.size(); ++i)
            if (points[i].first == x && points[i].second == y)
                return static_cast<Pixel>(0xFF000001u + i);
        return Pixel(0);
    });
}

class EffectsSkin {
public:
    EffectsSkin()
    {
        app.mWidth = 800;
        app.mHeight = 600;
        // SetDefaults names the temporary directory, so each Image path below is a bare file name
        // inside it.
        std::string manifest = "<ResourceManifest>\n  <Resources id=\"effects\">\n    <SetDefaults path=\"" +
                               dir.path() + "\"/>\n";
        // Writes the bytes to a file and adds an Image entry for it. extra is pasted inside the
        // tag, as the cols attribute of the break pieces is.
        const auto picture = [&](const std::string& id, const std::string& file, const std::string& bytes,
                                 const std::string& extra = "") {
            testsupport::write_file(dir.file(file), bytes);
            manifest += "    <Image id=\"" + id + "\" path=\"" + file + "\"" + extra + "/>\n";
        };
        for (std::size_t s = 0; s < styles().size(); ++s) {
            const int height = styles()[s] == "submit" ? submit_height : other_height;
            const std::string base = "root/floating_points/" + styles()[s];
            for (int d = 0; d < 10; ++d)
                picture(base + "/n" + std::to_string(d), styles()[s] + std::to_string(d) + ".tga",
                    controls_test::solid(digit_width(d), height, digit_colour(static_cast<int>(s), d)));
            picture(base + "/plus", styles()[s] + "_plus.tga", controls_test::solid(plus_width, height, plus_colour));
        }
        std::vector<std::pair<int, int>> line;
        for (int x = 0; x < break_path_length; ++x)
            line.emplace_back(x, 2);
        picture("root/cell_broke/path", "break_path.tga", path_picture(break_path_length, 4, line));
        picture("root/task_complete_block_path", "block_path.tga", path_picture(break_path_length, 4, line));
        for (const char* piece : {"top_left", "top_right", "down_left", "down_right", "center"})
            picture(std::string("root/cell_broke/") + piece, std::string("piece_") + piece + ".tga",
                controls_test::solid(2 * 8, 8, piece_colour), " cols=\"2\"");
        picture("root/tooltip", "tip.tga", controls_test::solid(20, 20, 0xFF3D2E5C));
        manifest += "    <Font id=\"root/tooltip/font\" path=\"!sys:DejaVu Sans\" size=\"12\"/>\n"
                    "  </Resources>\n</ResourceManifest>\n";
        testsupport::write_file(dir.file("resources.xml"), manifest);
        std::string skin = "<root>\n  <cell_broke>\n";
        int k = 0;
        // Piece k gets the offset "k*10;k", so center, the fifth piece, gets "40;4". CellBreakTest
        // looks for the pieces at these places.
        for (const char* piece : {"top_left", "top_right", "down_left", "down_right", "center"}) {
            skin += std::string("    <") + piece + " speed=\"" + std::to_string(piece_speed) + "\" offset=\"" +
                    std::to_string(k * 10) + ";" + std::to_string(k) + "\" play_time=\"0.2\" loop=\"false\"/>\n";
            ++k;
        }
        skin += "  </cell_broke>\n"
                "  <tooltip>\n    <border left=\"5\" top=\"5\" right=\"5\" bottom=\"5\"/>\n"
                "    <text color=\"255;251;238\"/>\n  </tooltip>\n</root>\n";
        testsupport::write_file(dir.file("skin.xml"), skin);
        // Both files are written and named before create_skin, and load_resources asks for the
        // group id the manifest declares.
        quarn::tinbox::set_resources_file(dir.file("resources.xml"));
        skin_file = dir.file("skin.xml");
        quarn::tinbox::set_skin_file(skin_file.c_str());
        quarn::tinbox::set_strings_file("");
        quarn::tinbox::set_skin_base_size(800, 600);
        quarn::tinbox::create_skin(&manager);
        quarn::tinbox::Skin::instance()->load_resources("effects");
    }
    // Runs while manager and app still exist, so the skin lets go of the manager before the
    // manager is destroyed.
    ~EffectsSkin()
    {
        quarn::tinbox::set_resources_file("properties/resources.xml");
        quarn::tinbox::set_skin_file("");
        quarn::tinbox::create_skin(nullptr);
    }
    EffectsSkin(const EffectsSkin&) = delete;
    EffectsSkin& operator=(const EffectsSkin&) = delete;

    testsupport::TempDir dir;
    std::string skin_file;
    Zesty::ZestyAppBase app;
    // Declared after app, so &app points at a built object. Members are destroyed in reverse
    // order, so manager goes first.
    quarn::tinbox::ResourceManager manager{&app};
};

using FixedWord = gametest::LettersWord;

// A game with a bottle (no pictures) and a hint list.
class RainGame : public gametest::StubGame {
public:
    // dir is declared before bottle_, so it is already built when dir.file is called here.
    RainGame() : bottle_(dir.file("no_levels.xml"), nullptr) {}
    lx::Bottle* bottle() override { return &bottle_; }
    const lx::Bottle* bottle() const override { return &bottle_; }
    lx::InterfaceHintList* interface_hints() override { return &hints_; }

    testsupport::TempDir dir;

private:
    lx::Bottle bottle_;
    lx::InterfaceHintList hints_;
};

// What the game logs while it lives.
using LogSink = wordstest::LogSink;

} // namespace effects_test
