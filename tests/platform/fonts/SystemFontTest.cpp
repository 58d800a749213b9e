#include "platform/fonts/system_font.h"

#include <gtest/gtest.h>

#include <vector>

using platform::FontRect;
using platform::SystemFont;

namespace {

struct Canvas {
    int width, height;
    std::vector<std::uint32_t> pixels;
    Canvas(int w, int h, std::uint32_t fill) : width(w), height(h), pixels(static_cast<std::size_t>(w) * h, fill) {}
    std::uint32_t at(int x, int y) const { return pixels[static_cast<std::size_t>(y) * width + x]; }
    void draw(const SystemFont& font, int x, int y, const std::string& text, std::uint32_t rgb, FontRect clip)
    {
        font.draw_text(pixels.data(), width, height, width * 4, x, y, text, rgb, clip);
    }
    void draw(const SystemFont& font, int x, int y, const std::string& text, std::uint32_t rgb)
    {
        draw(font, x, y, text, rgb, FontRect{0, 0, width, height});
    }
    // The bounding box of pixels that differ from fill; empty (right <= left) when none.
    FontRect ink(std::uint32_t fill) const
    {
        FontRect r{width, height, 0, 0};
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                if (at(x, y) != fill) {
                    r.left = std::min(r.left, x);
                    r.top = std::min(r.top, y);
                    r.right = std::max(r.right, x + 1);
                    r.bottom = std::max(r.bottom, y + 1);
                }
        return r;
    }
};

std::unique_ptr<SystemFont> Font(const std::string& face, int px, bool bold = false, bool italic = false, bool underline = false)
{
    auto f = SystemFont::create(face, px, bold, italic, underline);
    EXPECT_NE(f, nullptr) << face;
    return f;
}

} // namespace

TEST(SystemFont, RequestedFacesFallBackToAnInstalledSansFace)
{
    for (const char* face : {"Tahoma", "Arial Unicode MS", "", "No Such Face At All"}) {
        auto f = Font(face, 16);
        ASSERT_NE(f, nullptr);
        EXPECT_NE(f->family().find("Sans"), std::string::npos) << face << " -> " << f->family();
        EXPECT_FALSE(f->file().empty());
    }
    EXPECT_EQ(platform::screen_pixels_per_inch(), 96);
    EXPECT_EQ(SystemFont::create("Tahoma", 0, false, false, false), nullptr);
    EXPECT_EQ(SystemFont::create("Tahoma", -3, false, false, false), nullptr);
}

TEST(SystemFont, Metrics)
{
    auto small = Font("Tahoma", 12);
    auto large = Font("Tahoma", 24);
    ASSERT_TRUE(small && large);
    for (const SystemFont* f : {small.get(), large.get()}) {
        EXPECT_GT(f->ascent(), f->descent());
        EXPECT_GT(f->descent(), 0);
        EXPECT_EQ(f->height(), f->ascent() + f->descent());
    }
    EXPECT_GE(small->height(), 12);
    EXPECT_LE(small->height(), 18);
    EXPECT_GE(large->height(), 2 * small->height() - 2);
    EXPECT_LE(large->height(), 2 * small->height() + 2);

    auto copy = small->clone();
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->ascent(), small->ascent());
    EXPECT_EQ(copy->height(), small->height());
    EXPECT_EQ(copy->text_width("Hello"), small->text_width("Hello"));
}

TEST(SystemFont, Widths)
{
    auto f = Font("Arial Unicode MS", 16);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->text_width(""), 0);
    EXPECT_EQ(f->text_width("ab"), f->text_width("a") + f->text_width("b"));
    EXPECT_LT(f->text_width("iii"), f->text_width("WWW"));
    EXPECT_GT(f->text_width(" "), 0);
    // The widest line counts.
    EXPECT_EQ(f->text_width("ab\nabcd\r\nabc"), f->text_width("abcd"));
    EXPECT_EQ(f->text_width("abcd\rab"), f->text_width("abcd"));
    // Windows-1251 Cyrillic has glyphs of its own.
    EXPECT_GT(f->text_width("\xC6"), 0);

    auto bold = Font("Arial Unicode MS", 16, true);
    auto underline = Font("Arial Unicode MS", 16, false, false, true);
    ASSERT_TRUE(bold && underline);
    EXPECT_GT(bold->text_width("Hello world"), f->text_width("Hello world"));
    EXPECT_EQ(underline->text_width("Hello world"), f->text_width("Hello world"));
}

TEST(SystemFont, DrawsInsideTheCellAndBlendsByCoverage)
{
    auto f = Font("Tahoma", 20);
    ASSERT_NE(f, nullptr);
    const std::uint32_t fill = 0x80FFFFFFu; // white, with a top byte that must survive
    Canvas c(80, 40, fill);
    const int x = 10, y = 5;
    c.draw(*f, x, y, "Hg", 0x000000);

    const FontRect ink = c.ink(fill);
    ASSERT_LT(ink.left, ink.right);
    EXPECT_GE(ink.left, x - 1);
    EXPECT_LE(ink.right, x + f->text_width("Hg") + 1);
    EXPECT_GE(ink.top, y);
    EXPECT_LE(ink.bottom, y + f->height());
    // 'g' reaches below the baseline.
    EXPECT_GT(ink.bottom, y + f->ascent());

    int solid = 0, partial = 0;
    for (std::uint32_t p : c.pixels) {
        EXPECT_EQ(p >> 24, 0x80u);
        const std::uint32_t r = (p >> 16) & 0xFF, g = (p >> 8) & 0xFF, b = p & 0xFF;
        EXPECT_EQ(r, g);
        EXPECT_EQ(g, b);
        if (r == 0)
            ++solid;
        else if (r < 255)
            ++partial;
    }
    EXPECT_GT(solid, 10);
    EXPECT_GT(partial, 0);

    // Coloured text keeps its hue where the glyph is solid.
    Canvas red(80, 40, 0xFF000000u);
    red.draw(*f, x, y, "H", 0xFF0000);
    bool found = false;
    for (std::uint32_t p : red.pixels)
        found = found || (p & 0xFFFFFF) == 0xFF0000;
    EXPECT_TRUE(found);
}

TEST(SystemFont, ClipAndBufferEdges)
{
    auto f = Font("Tahoma", 20);
    ASSERT_NE(f, nullptr);
    Canvas c(60, 30, 0xFFFFFFFFu);
    c.draw(*f, 2, 2, "MMMM", 0x000000, FontRect{0, 0, 20, 30});
    const FontRect ink = c.ink(0xFFFFFFFFu);
    ASSERT_LT(ink.left, ink.right);
    EXPECT_LE(ink.right, 20);

    // Text hanging over every edge of the buffer stays inside it.
    Canvas tiny(8, 6, 0xFFFFFFFFu);
    tiny.draw(*f, -7, -9, "WWW", 0x000000);
    tiny.draw(*f, 5, 3, "WWW", 0x000000);
    tiny.draw(*f, 0, 0, "W", 0x000000, FontRect{-100, -100, 1000, 1000});
    tiny.draw(*f, 0, 0, "W", 0x000000, FontRect{5, 5, 2, 2});
    f->draw_text(nullptr, 8, 6, 32, 0, 0, "W", 0, FontRect{0, 0, 8, 6});
    f->draw_text(tiny.pixels.data(), 8, 6, 8, 0, 0, "W", 0, FontRect{0, 0, 8, 6}); // pitch too small
    SUCCEED();
}

TEST(SystemFont, StylesChangeTheGlyphs)
{
    auto plain = Font("Tahoma", 20);
    auto bold = Font("Tahoma", 20, true);
    auto italic = Font("Tahoma", 20, false, true);
    auto underline = Font("Tahoma", 20, false, false, true);
    ASSERT_TRUE(plain && bold && italic && underline);
    auto render = [](const SystemFont& f) {
        Canvas c(120, 40, 0xFFFFFFFFu);
        c.draw(f, 4, 4, "lmn", 0x000000);
        return c;
    };
    const Canvas p = render(*plain), b = render(*bold), i = render(*italic), u = render(*underline);
    EXPECT_NE(p.pixels, b.pixels);
    EXPECT_NE(p.pixels, i.pixels);
    EXPECT_NE(p.pixels, u.pixels);

    // The underline is a solid run below the baseline across the text.
    const int width = underline->text_width("lmn");
    bool row = false;
    for (int y = 4 + underline->ascent(); y < 40 && !row; ++y) {
        bool all = true;
        for (int x = 4; x < 4 + width; ++x)
            all = all && u.at(x, y) == 0xFF000000u;
        row = all;
    }
    EXPECT_TRUE(row);
}
