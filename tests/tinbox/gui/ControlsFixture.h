/*
 * Builds a throwaway skin for the control tests. The constructor writes each fixture picture as a
 * TGA file into a temporary folder and writes a resource manifest naming those pictures and a set
 * of system fonts. It then points the tinbox settings for resources, skin, strings and base size
 * at them and creates the skin, while the destructor resets those settings. Tests call load()
 * after construction to bring in the "controls" group. ScreenHarness wraps a WidgetManager, a
 * ScreenSystem and one pushed PlainScreen, and turns mouse calls into window messages.
 */
#pragma once
// A skin built from the controls fixture, with a resource group of small solid pictures
// written as TGA files, so controls can be built as the game builds them.
#include "engine/ZestyAppBase.h"
#include "engine/graphics/Graphics.h"
#include "engine/graphics/Image.h"
#include "engine/graphics/MemoryImage.h"
#include "engine/widget/WidgetManager.h"
#include "platform/window/messages.h"
#include "support/TestSupport.h"
#include "tinbox/ResourceManager.h"
#include "tinbox/gui/BasicScreen.h"
#include "tinbox/gui/ScreenControl.h"
#include "tinbox/gui/ScreenSystem.h"
#include "tinbox/gui/Skin.h"

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace controls_test {

using Pixel = std::uint32_t; // ARGB

// An uncompressed 32-bit TGA, top row first.
inline std::string tga(int width, int height, const std::function<Pixel(int, int)>& pixel)
{
    // The header fields before the size are fixed. Width and height follow as little-endian 16-bit
    // values, so a width of 300 is written as 0x2C then 0x01.
    std::string bytes = {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    bytes += static_cast<char>(width & 0xFF);
    bytes += static_cast<char>(width >> 8);
    bytes += static_cast<char>(height & 0xFF);
    bytes += static_cast<char>(height >> 8);
    bytes += static_cast<char>(32);
    bytes += static_cast<char>(0x28);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            // Each ARGB value is written low byte first, so Red 0xFFFF0000 lands as 0x00, 0x00,
            // 0xFF, 0xFF.
            const Pixel p = pixel(x, y);
            bytes += static_cast<char>(p & 0xFF);
            bytes += static_cast<char>((p >> 8) & 0xFF);
            bytes += static_cast<char>((p >> 16) & 0xFF);
            bytes += static_cast<char>(p >> 24);
        }
    return bytes;
}

inline std::string solid(int width, int height, Pixel colour)
{
    return tga(width, height, [colour](int, int) { return colour; });
}

inline std::string fixture(const char* name)
{
    return testsupport::data_dir() + "/tinbox/controls/" + name;
}

// Packs a point for the mouse messages' last parameter, with x in the low 16 bits and y in the
// high 16, so (15, 25) gives 0x0019000F. Each coordinate is masked to 16 bits first, so -1 becomes
// 0xFFFF.
inline std::int32_t point_param(int x, int y)
{
    return static_cast<std::int32_t>((static_cast<std::uint32_t>(y & 0xFFFF) << 16) |
                                     static_cast<std::uint32_t>(x & 0xFFFF));
}

// Pixel of an image's ARGB copy.
inline Pixel pixel_at(Zesty::Image* image, int x, int y)
{
    // Only a MemoryImage exposes its pixels here. Any other image, or a point outside it, yields
    // the fixed marker below, so a probe comparison fails instead of reading out of bounds.
    auto* memory = dynamic_cast<Zesty::MemoryImage*>(image);
    if (!memory || x < 0 || y < 0 || x >= memory->mWidth || y >= memory->mHeight)
        return 0xDEADBEEF;
    return memory->GetPixels()[y * memory->mWidth + x];
}

// Colours of the fixture pictures.
constexpr Pixel Red = 0xFFFF0000, Green = 0xFF00FF00, Blue = 0xFF0000FF, Grey = 0xFF808080;
constexpr Pixel CheckedRed = 0xFF800000, CheckedGreen = 0xFF008000, CheckedBlue = 0xFF000080,
                CheckedGrey = 0xFF404040;
constexpr Pixel Yellow = 0xFFFFFF00, White = 0xFFFFFFFF, Black = 0xFF000000;

// One fixture picture: its resource id, the file name in the temporary folder, and the TGA bytes
// to write. The bytes are left empty when the entry reuses a file another entry writes.
struct Picture {
    std::string id;
    std::string file;
    std::string bytes;
};

inline std::vector<Picture> pictures()
{
    // Entries with empty bytes share a file with another entry, as root/masked/normal uses
    // btn_n.tga, so one picture is loaded under several ids. Paths such as root/nodisabled and
    // root/bar_partial deliberately lack some states.
    std::vector<Picture> list = {
        {"root/btn/normal", "btn_n.tga", solid(40, 20, Red)},
        {"root/btn/active", "btn_a.tga", solid(40, 20, Green)},
        {"root/btn/selected", "btn_s.tga", solid(40, 20, Blue)},
        {"root/btn/disabled", "btn_d.tga", solid(40, 20, Grey)},
        {"root/masked/normal", "btn_n.tga", ""},
        // Left half transparent: only the right half is clickable.
        {"root/masked/input_mask", "mask.tga",
         tga(40, 20, [](int x, int) { return x < 20 ? 0x00FFFFFFu : 0xFFFFFFFFu; })},
        {"root/check/normal", "c_n.tga", solid(16, 16, Red)},
        {"root/check/active", "c_a.tga", solid(16, 16, Green)},
        {"root/check/selected", "c_s.tga", solid(16, 16, Blue)},
        {"root/check/disabled", "c_d.tga", solid(16, 16, Grey)},
        {"root/check/checked-normal", "cc_n.tga", solid(16, 16, CheckedRed)},
        {"root/check/checked-active", "cc_a.tga", solid(16, 16, CheckedGreen)},
        {"root/check/checked-selected", "cc_s.tga", solid(16, 16, CheckedBlue)},
        {"root/check/checked-disabled", "cc_d.tga", solid(16, 16, CheckedGrey)},
        {"root/nodisabled/normal", "c_n.tga", ""},
        {"root/nodisabled/checked-disabled", "cc_d.tga", ""},
        {"root/screen/background", "back.tga", solid(200, 100, Black)},
        {"root/picture", "pic.tga", solid(64, 32, Yellow)},
        {"root/picture_file", "pic.tga", ""},
        {"root/picture_nosize", "pic.tga", ""},
        {"root/tip", "tip.tga",
         tga(20, 20, [](int x, int y) {
             // Corners of the 20x20 tip are red, the rest of the 5-pixel border green, and the
             // 10x10 middle blue. At (2, 2) both edges hold, at (10, 2) only edge_y holds, and at
             // (10, 10) neither does.
             const bool edge_x = x < 5 || x >= 15, edge_y = y < 5 || y >= 15;
             return edge_x && edge_y ? Red : (edge_x || edge_y ? Green : Blue);
         })},
        {"root/tip_nopad", "tip.tga", ""},
        {"root/bar/thumb_normal", "t_n.tga", solid(12, 10, Red)},
        {"root/bar/thumb_active", "t_a.tga", solid(12, 10, Green)},
        {"root/bar/thumb_selected", "t_s.tga", solid(12, 10, Blue)},
        {"root/bar/background", "t_b.tga", solid(12, 60, Grey)},
        {"root/bar/buttons/up/normal", "b_n.tga", solid(12, 12, Red)},
        {"root/bar/buttons/up/active", "b_a.tga", solid(12, 12, Green)},
        {"root/bar/buttons/up/selected", "b_s.tga", solid(12, 12, Blue)},
        {"root/bar_partial/thumb_normal", "t_n.tga", ""},
        {"root/edit_image", "e_b.tga", solid(100, 20, White)},
        {"root/slider/thumb", "s_t.tga", solid(10, 16, Red)},
        {"root/slider/track", "s_b.tga", solid(100, 16, Grey)},
    };
    return list;
}

// Copying is deleted because each instance sets and resets process-wide tinbox settings.
class SkinFixture {
public:
    explicit SkinFixture(const std::string& extra_groups = "")
    {
        app.mWidth = 800;
        app.mHeight = 600;
        std::string manifest = "<ResourceManifest>\n  <Resources id=\"controls\">\n    <SetDefaults path=\"" +
                               dir.path() + "\"/>\n";
        for (const Picture& p : pictures()) {
            // Shared files are written once, by their non-empty entry, but every entry still gets
            // its own Image line under its own id.
            if (!p.bytes.empty())
                testsupport::write_file(dir.file(p.file), p.bytes);
            manifest += "    <Image id=\"" + p.id + "\" path=\"" + p.file + "\"/>\n";
        }
        manifest += "    <Font id=\"root/label/font\" path=\"!sys:DejaVu Sans\" size=\"12\"/>\n"
                    "    <Font id=\"root/caption/font\" path=\"!sys:DejaVu Sans\" size=\"12\"/>\n"
                    "    <Font id=\"root/caption_noid/font\" path=\"!sys:DejaVu Sans\" size=\"12\"/>\n"
                    "    <Font id=\"root/tip/font\" path=\"!sys:DejaVu Sans\" size=\"12\"/>\n"
                    "    <Font id=\"root/list/font\" path=\"!sys:DejaVu Sans\" size=\"12\"/>\n"
                    "    <Font id=\"root/edit/font\" path=\"!sys:DejaVu Sans\" size=\"12\"/>\n"
                    "  </Resources>\n" +
                    extra_groups + "</ResourceManifest>\n";
        testsupport::write_file(dir.file("resources.xml"), manifest);
        quarn::tinbox::set_resources_file(dir.file("resources.xml"));
        const std::string skin = fixture("skin.xml"), strings = fixture("strings.xml");
        quarn::tinbox::set_skin_file(skin.c_str());
        quarn::tinbox::set_strings_file(strings.c_str());
        quarn::tinbox::set_skin_base_size(800, 600);
        quarn::tinbox::create_skin(&manager);
    }
    ~SkinFixture()
    {
        // Sets the resource file path to a fixed value and clears skin and strings, then drops the
        // skin with a null manager, so later code does not read this test's temporary folder.
        quarn::tinbox::set_resources_file("properties/resources.xml");
        quarn::tinbox::set_skin_file("");
        quarn::tinbox::set_strings_file("");
        quarn::tinbox::create_skin(nullptr);
    }
    SkinFixture(const SkinFixture&) = delete;
    SkinFixture& operator=(const SkinFixture&) = delete;

    void load() { quarn::tinbox::Skin::instance()->load_resources("controls"); }
    quarn::tinbox::Skin& skin() { return *quarn::tinbox::Skin::instance(); }

    // Declaration order matters. manager is built from &app, so app must come before it, and the
    // destructor's create_skin(nullptr) runs before manager is destroyed.
    testsupport::TempDir dir;
    Zesty::ZestyAppBase app;
    quarn::tinbox::ResourceManager manager{&app};
};

// A plain screen of the fixture skin.
class PlainScreen : public quarn::tinbox::BasicScreen {
public:
    explicit PlainScreen(quarn::tinbox::ScreenSystem& system, const std::string& path = "root/screen")
        : BasicScreen(system, path)
    {
    }
};

// A screen system with one shown screen, fed with window messages.
class ScreenHarness {
public:
    explicit ScreenHarness(quarn::tinbox::ResourceManager* manager) : system(&widgets, manager)
    {
        // The screen is pushed and the system updated in the constructor, so the screen's control
        // exists to serve as root() before any test control is added.
        system.push_screen(&screen);
        system.update();
    }

    quarn::tinbox::Control* root() { return &screen.control(); }
    // Sent twice, like a mouse that comes to rest: the second move is a still one at
    // the same point, which controls must take calmly too.
    void move(int x, int y)
    {
        system.dispatch_message(platform::msg::MouseMove, 0, point_param(x, y));
        system.dispatch_message(platform::msg::MouseMove, 0, point_param(x, y));
    }
    // Button messages carry zero parameters; click_at sends a move to (x, y) before them.
    void press() { system.dispatch_message(platform::msg::LButtonDown, 0, 0); }
    void release() { system.dispatch_message(platform::msg::LButtonUp, 0, 0); }
    void double_click() { system.dispatch_message(platform::msg::LButtonDoubleClick, 0, 0); }
    void click_at(int x, int y)
    {
        move(x, y);
        press();
        release();
    }

    // widgets is declared first because system is built from &widgets, and screen comes last
    // because it is built from system.
    Zesty::WidgetManager widgets{nullptr};
    quarn::tinbox::ScreenSystem system;
    PlainScreen screen{system};
};

} // namespace controls_test
