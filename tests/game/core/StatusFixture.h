#pragma once
// A skin for the clock and the bottle made of small flat pictures whose colours tell
// which picture (and which row of it) was drawn, a levels file of the test's own, and the
// game's log collected while a test runs.
#include "engine/ZestyAppBase.h"
#include "engine/graphics/Graphics.h"
#include "engine/graphics/MemoryImage.h"
#include "engine/resources/ResourceManager.h"
#include "core/ObjectStream.h"
#include "support/GameLogSink.h"
#include "support/TestSupport.h"
#include "tinbox/gui/ControlsFixture.h"
#include "tinbox/gui/Skin.h"

#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace statustest {

using controls_test::Pixel;

using LogSink = gametest::GameLogSink;

// Digit sets: the set in the green byte, the character in the blue byte (':' is 10).
constexpr Pixel normal_set = 0xFF001000, slow_set = 0xFF002000, frozen_set = 0xFF003000;
constexpr int digit_width = 4, separator_width = 2, digit_height = 6;
constexpr Pixel freeze_panel = 0xFFC0C0C0, frost_colour = 0xFF404040;
// The glass is 20 x 40 and transparent but for its two side walls.
constexpr int glass_width = 20, glass_height = 40;
constexpr Pixel glass_wall = 0xFF303030;
// Water: the level in the green byte (0x10, 0x20, 0x30), the picture's row in the blue byte.
constexpr Pixel water_base = 0xFF800000;
constexpr Pixel surface_colour = 0xFF00FFFF;
constexpr int surface_height = 2;
constexpr Pixel bleb_colour[3] = {0xFF0000F1, 0xFF0000F2, 0xFF0000F3};
constexpr Pixel mark_2_colour = 0xFFF00002, mark_3_colour = 0xFFF00003, mark_gag_colour = 0xFFF000AA;
// The bottle stands at 5;7, its marks at 30;17 and 30;27.
constexpr int bottle_x = 5, bottle_y = 7;

inline Pixel digit_colour(Pixel set, char c)
{
    return set | static_cast<Pixel>(c == ':' ? 10 : c - '0');
}

inline Pixel water_colour(int level, int row)
{
    return water_base | static_cast<Pixel>((level + 1) << 12) | static_cast<Pixel>(row);
}

// A path picture: the n-th point has the value 0xFF000000 + n + 1.
inline std::string path_picture(int width, int height, const std::vector<Zesty::Point>& points)
{
    return controls_test::tga(width, height, [&](int x, int y) {
        for (std::size_t i = 0; i < points.size(); ++i)
            if (points[i].mX == x && points[i].mY == y)
                return static_cast<Pixel>(0xFF000000u + i + 1);
        return Pixel(0);
    });
}

// A bubble path straight up the middle of the glass, past its top.
inline std::vector<Zesty::Point> upward_path()
{
    std::vector<Zesty::Point> points;
    for (int y = 0; y < glass_height + 6; ++y)
        points.emplace_back(glass_width / 2, y);
    return points;
}

class StatusSkin {
public:
    // left_out: a resource id the manifest does not list.
    explicit StatusSkin(const std::vector<Zesty::Point>& bleb_path = upward_path(), const std::string& left_out = "")
    {
        std::string images;
        const auto add = [&](const std::string& id, const std::string& bytes, int cols = 1) {
            if (id == left_out)
                return;
            const std::string file = "p" + std::to_string(count_++) + ".tga";
            testsupport::write_file(dir.file(file), bytes);
            images += "    <Image id=\"" + id + "\" path=\"" + file + "\" cols=\"" + std::to_string(cols) + "\"/>\n";
        };
        const std::pair<const char*, Pixel> sets[] = {
            {"normal", normal_set}, {"normal_slow", slow_set}, {"freezed", frozen_set}};
        for (const auto& [name, set] : sets) {
            const std::string base = std::string("root/level_time/") + name;
            for (char c = '0'; c <= '9'; ++c)
                add(base + "/n" + c, controls_test::solid(digit_width, digit_height, digit_colour(set, c)));
            add(base + "/separator", controls_test::solid(separator_width, digit_height, digit_colour(set, ':')));
        }
        add("root/level_time/freeze", controls_test::solid(10, 4, freeze_panel));
        add("root/level_time/frost", controls_test::solid(6, 6, frost_colour));

        add("root/bottle/glass", controls_test::tga(glass_width, glass_height, [](int x, int) {
                return x == 0 || x == glass_width - 1 ? glass_wall : Pixel(0);
            }));
        const char* const water[] = {"/water", "/water_2", "/water_3"};
        const char* const tops[] = {"/water_top", "/water_top_2", "/water_top_3"};
        const char* const blebs[] = {"/bleb", "/bleb_2", "/bleb_3"};
        for (int i = 0; i < 3; ++i) {
            add(std::string("root/bottle") + water[i],
                controls_test::tga(glass_width, glass_height, [i](int, int y) { return water_colour(i, y); }));
            add(std::string("root/bottle") + tops[i],
                controls_test::solid(2 * glass_width, surface_height, surface_colour), 2);
            add(std::string("root/bottle") + blebs[i], controls_test::solid(2, 2, bleb_colour[i]));
        }
        add("root/bottle/mark_2", controls_test::solid(4, 4, mark_2_colour));
        add("root/bottle/mark_3", controls_test::solid(4, 4, mark_3_colour));
        add("root/bottle/mark_gag", controls_test::solid(4, 4, mark_gag_colour));
        int path_width = 1, path_height = 1;
        for (const Zesty::Point& p : bleb_path) {
            path_width = std::max(path_width, p.mX + 1);
            path_height = std::max(path_height, p.mY + 1);
        }
        add("root/bottle/bleb_path", path_picture(path_width, path_height, bleb_path));

        testsupport::write_file(dir.file("resources.xml"),
            "<ResourceManifest>\n  <Resources id=\"status\">\n    <SetDefaults path=\"" + dir.path() +
                "\"/>\n" + images + "  </Resources>\n</ResourceManifest>\n");
        testsupport::write_file(dir.file("skin.xml"),
            "<root>\n"
            "  <game><time position=\"0;0\">\n"
            "    <freeze additive=\"false\" offset=\"-2;-3\"/>\n"
            "    <freezed_nums additive=\"true\" approach=\"1\" offset=\"20;1\"/>\n"
            "  </time></game>\n"
            "  <bottle position=\"5;7\">\n"
            "    <mark_1 offset=\"25;10\"/><mark_2 offset=\"25;20\"/>\n"
            "    <water_top play_time=\"0.4\" loop=\"true\"/>\n"
            "    <water_top_2 play_time=\"0.4\" loop=\"true\"/>\n"
            "    <water_top_3 play_time=\"0.4\" loop=\"true\"/>\n"
            "  </bottle>\n"
            "</root>\n");
        quarn::tinbox::set_resources_file(dir.file("resources.xml"));
        skin = std::make_unique<quarn::tinbox::Skin>(&manager, dir.file("skin.xml"), "", "");
        quarn::tinbox::set_resources_file("properties/resources.xml");
        skin->load_resources("status");
    }

    testsupport::TempDir dir;
    Zesty::ZestyAppBase app;
    Zesty::ResourceManager manager{&app};
    std::unique_ptr<quarn::tinbox::Skin> skin;

private:
    int count_ = 0;
};

// The fixture's skin as the process-wide one while it lives (parts made by the object
// stream's factories take their pictures from there). Afterwards a skin without
// resources stands in, so no later test reaches pictures of a manager that is gone.
class ProcessSkin {
public:
    explicit ProcessSkin(StatusSkin& status)
    {
        quarn::tinbox::set_skin_file((status.dir.file("skin.xml")).c_str());
        quarn::tinbox::set_resources_file(status.dir.file("resources.xml"));
        quarn::tinbox::create_skin_and_load(&status.manager, "status");
    }
    ~ProcessSkin()
    {
        quarn::tinbox::set_skin_file(saved_skin_file_.c_str());
        quarn::tinbox::set_resources_file(saved_resources_file_);
        quarn::tinbox::create_skin(nullptr);
    }
    ProcessSkin(const ProcessSkin&) = delete;
    ProcessSkin& operator=(const ProcessSkin&) = delete;

private:
    std::string saved_skin_file_ = quarn::tinbox::skin_file();
    std::string saved_resources_file_ = quarn::tinbox::resources_file();
};

// A target to draw on, filled with a ground colour.
struct Canvas {
    static constexpr Pixel ground = 0xFF000000;
    explicit Canvas(int width = 64, int height = 64) : image(make(width, height)), graphics(&image) {}
    Pixel at(int x, int y) { return controls_test::pixel_at(&image, x, y); }

    static Zesty::MemoryImage make(int width, int height)
    {
        Zesty::MemoryImage made;
        made.Create(width, height);
        for (int i = 0; i < width * height; ++i)
            made.GetPixels()[i] = ground;
        made.OnPixelsChanged();
        return made;
    }
    Zesty::MemoryImage image;
    Zesty::Graphics graphics;
};

// The record an object writes.
template <class T>
std::string saved(const T& object)
{
    std::ostringstream bytes;
    quarn::io::OStream out(bytes.rdbuf());
    object.save(out);
    return bytes.str();
}

// Reads a record into an object.
template <class T>
void load(T& object, const std::string& bytes)
{
    std::istringstream in_bytes(bytes);
    quarn::io::IStream in(in_bytes.rdbuf());
    object.load(in);
}

// A levels file of the test's own.
inline std::string levels_file(const testsupport::TempDir& dir, const std::string& body)
{
    const std::string path = dir.file("levels.xml");
    testsupport::write_file(path, "<levels_file>\n" + body + "\n</levels_file>\n");
    return path;
}

} // namespace statustest
