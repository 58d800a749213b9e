/*
 * Tests SystemFont's face fallback, metrics, widths, drawing into 32-bit pixel buffers (clipping
 * and coverage blending), styles, glyph cache budget, use from several threads, and pixel
 * fingerprints recorded for specific face files. Canvas holds packed row-major pixels and hands
 * them to draw_text with a byte pitch of width*4. Its ink() box is how most tests tell what a draw
 * touched. Font() records a failed create but does not stop, so each test asserts the pointer
 * again before using it. The pinned cases skip themselves when the system resolves a face to a
 * file other than the one they were recorded with.
 */
#include "platform/fonts/system_font.h"

#include <gtest/gtest.h>

#include <atomic>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "support/TestSupport.h"

using platform::FontRect;
using platform::SystemFont;

namespace {

struct Canvas {
    int width, height;
    std::vector<std::uint32_t> pixels;
    // w is cast to size_t before the multiply, so the pixel count is computed in size_t and not in
    // int.
    Canvas(int w, int h, std::uint32_t fill) : width(w), height(h), pixels(static_cast<std::size_t>(w) * h, fill) {}
    // No bounds check: callers keep x in [0, width) and y in [0, height).
    std::uint32_t at(int x, int y) const { return pixels[static_cast<std::size_t>(y) * width + x]; }
    void draw(const SystemFont& font, int x, int y, const std::string& text, std::uint32_t rgb, FontRect clip)
    {
        // The pitch is in bytes: four per pixel, with no row padding.
        font.draw_text(pixels.data(), width, height, width * 4, x, y, text, rgb, clip);
    }
    void draw(const SystemFont& font, int x, int y, const std::string& text, std::uint32_t rgb)
    {
        // Without a clip, the whole canvas is the clip.
        draw(font, x, y, text, rgb, FontRect{0, 0, width, height});
    }
    // The bounding box of pixels that differ from fill; empty (right <= left) when none.
    FontRect ink(std::uint32_t fill) const
    {
        // The box starts inverted so the first differing pixel sets all four edges; for a single
        // pixel at (3,2) it becomes {3,2,4,3}, and with no ink right stays 0, at or below left.
        FontRect r{width, height, 0, 0};
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                if (at(x, y) != fill) {
                    r.left = std::min(r.left, x);
                    r.top = std::min(r.top, y);
                    // Right and bottom are exclusive, hence the +1.
                    r.right = std::max(r.right, x + 1);
                    r.bottom = std::max(r.bottom, y + 1);
                }
        return r;
    }
};

// EXPECT_NE logs the face that failed without aborting; callers follow with their own ASSERT
// before dereferencing.
std::unique_ptr<SystemFont> Font(const std::string& face, int px, bool bold = false, bool italic = false, bool underline = false)
{
    auto f = SystemFont::create(face, px, bold, italic, underline);
    EXPECT_NE(f, nullptr) << face;
    return f;
}

} // namespace

TEST(SystemFont, RequestedFacesFallBackToAnInstalledSansFace)
{
    // Known names, an empty name and an unknown name must each resolve to a family containing
    // "Sans" that has a font file behind it.
    for (const char* face : {"Tahoma", "Arial Unicode MS", "", "No Such Face At All"}) {
        auto f = Font(face, 16);
        ASSERT_NE(f, nullptr);
        EXPECT_NE(f->family().find("Sans"), std::string::npos) << face << " -> " << f->family();
        EXPECT_FALSE(f->file().empty());
    }
    EXPECT_EQ(platform::screen_pixels_per_inch(), 96);
    // A zero or negative pixel size yields no font.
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
    // Height is bounded for 12 px, and 24 px must give about twice it: with a small height of 14,
    // large must be 26 to 30.
    EXPECT_GE(small->height(), 12);
    EXPECT_LE(small->height(), 18);
    EXPECT_GE(large->height(), 2 * small->height() - 2);
    EXPECT_LE(large->height(), 2 * small->height() + 2);

    // A clone must measure exactly like its source.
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
    // Widths add up character by character, so for these letters no kerning is applied between
    // glyphs.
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
    // Bold widens the advance; underline leaves it unchanged.
    EXPECT_GT(bold->text_width("Hello world"), f->text_width("Hello world"));
    EXPECT_EQ(underline->text_width("Hello world"), f->text_width("Hello world"));
}

TEST(SystemFont, DrawsInsideTheCellAndBlendsByCoverage)
{
    auto f = Font("Tahoma", 20);
    ASSERT_NE(f, nullptr);
    // draw_text must write only the low 24 bits and keep the top byte.
    const std::uint32_t fill = 0x80FFFFFFu; // white, with a top byte that must survive
    Canvas c(80, 40, fill);
    const int x = 10, y = 5;
    // y is the top of the text cell, not the baseline: ink starts at or below y, and the baseline
    // is y + ascent.
    c.draw(*f, x, y, "Hg", 0x000000);

    const FontRect ink = c.ink(fill);
    ASSERT_LT(ink.left, ink.right);
    // One pixel of slack on each side allows for antialiased overhang past the advance.
    EXPECT_GE(ink.left, x - 1);
    EXPECT_LE(ink.right, x + f->text_width("Hg") + 1);
    EXPECT_GE(ink.top, y);
    EXPECT_LE(ink.bottom, y + f->height());
    // 'g' reaches below the baseline.
    EXPECT_GT(ink.bottom, y + f->ascent());

    int solid = 0, partial = 0;
    for (std::uint32_t p : c.pixels) {
        // Every pixel, touched or not, keeps the 0x80 top byte.
        EXPECT_EQ(p >> 24, 0x80u);
        const std::uint32_t r = (p >> 16) & 0xFF, g = (p >> 8) & 0xFF, b = p & 0xFF;
        // Black over white blends all three channels equally, so every pixel stays grey; 0 means
        // full coverage, anything between 0 and 255 partial coverage.
        EXPECT_EQ(r, g);
        EXPECT_EQ(g, b);
        if (r == 0)
            ++solid;
        else if (r < 255)
            ++partial;
    }
    // Enough fully covered pixels, plus at least one partial one, shows that blending is by
    // coverage rather than a hard mask.
    EXPECT_GT(solid, 10);
    EXPECT_GT(partial, 0);

    // Coloured text keeps its hue where the glyph is solid.
    Canvas red(80, 40, 0xFF000000u);
    // Red over black: a fully covered pixel must come out exactly 0xFF0000 in its colour bits.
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
    // "MMMM" from x=2 runs well past 20, so only the clip can stop the ink at column 20.
    c.draw(*f, 2, 2, "MMMM", 0x000000, FontRect{0, 0, 20, 30});
    const FontRect ink = c.ink(0xFFFFFFFFu);
    ASSERT_LT(ink.left, ink.right);
    EXPECT_LE(ink.right, 20);

    // Text hanging over every edge of the buffer stays inside it.
    Canvas tiny(8, 6, 0xFFFFFFFFu);
    // Each draw hangs off the buffer: a negative origin, past the bottom-right corner, a clip
    // larger than the buffer, and an inverted clip. Passing means nothing crashes.
    tiny.draw(*f, -7, -9, "WWW", 0x000000);
    tiny.draw(*f, 5, 3, "WWW", 0x000000);
    tiny.draw(*f, 0, 0, "W", 0x000000, FontRect{-100, -100, 1000, 1000});
    tiny.draw(*f, 0, 0, "W", 0x000000, FontRect{5, 5, 2, 2});
    // A null buffer, and a pitch of 8 bytes where 32 are needed, must be tolerated without
    // writing.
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
    // Each style is drawn identically, so any difference in pixels comes from the style alone.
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
    // Rows are scanned from the baseline down for one that is opaque black across the whole
    // advance; black text on the 0xFFFFFFFF fill keeps the top byte 0xFF.
    for (int y = 4 + underline->ascent(); y < 40 && !row; ++y) {
        bool all = true;
        for (int x = 4; x < 4 + width; ++x)
            all = all && u.at(x, y) == 0xFF000000u;
        row = all;
    }
    EXPECT_TRUE(row);
}

namespace {

// Every printable byte of the code page, in order.
std::string PrintableBytes()
{
    // 0x20 through 0xFF is 224 bytes, one per printable code.
    std::string text;
    for (int c = 0x20; c <= 0xFF; ++c)
        text += static_cast<char>(c);
    return text;
}

} // namespace

TEST(SystemFont, GlyphCacheStaysWithinItsBudgetAndGlyphsPastItStillDraw)
{
    // 240 px glyphs are large enough that the printable set cannot all fit in the cache budget.
    auto warm = Font("Tahoma", 240);
    auto fresh = Font("Tahoma", 240);
    ASSERT_TRUE(warm && fresh);
    EXPECT_EQ(warm->glyph_cache_bytes(), 0u);
    const std::string all = PrintableBytes();
    const std::string last = all.substr(all.size() - 1);
    // The canvas is only 16x16, so the test relies on glyphs being cached even when they fall
    // almost entirely outside it.
    Canvas scratch(16, 16, 0);
    scratch.draw(*warm, 0, 0, all.substr(0, all.size() - 1), 0x000000);
    const std::size_t kept = warm->glyph_cache_bytes();
    // The cache is more than half full but never over its budget.
    EXPECT_LE(kept, SystemFont::glyph_cache_budget);
    EXPECT_GT(kept, SystemFont::glyph_cache_budget / 2);

    // The last glyph no longer fits in the warm font's cache; the fresh one keeps it.
    Canvas a(300, 300, 0xFF808080u), b(300, 300, 0xFF808080u);
    a.draw(*warm, 5, 5, last, 0x102030);
    b.draw(*fresh, 5, 5, last, 0x102030);
    // The warm font's cache does not grow for the last glyph, while the fresh font caches it;
    // together they exceed the budget, so caching it in the warm font would have gone over.
    EXPECT_EQ(warm->glyph_cache_bytes(), kept);
    EXPECT_GT(kept + fresh->glyph_cache_bytes(), SystemFont::glyph_cache_budget);
    // A right edge of 0 would mean no ink at all.
    EXPECT_NE(a.ink(0xFF808080u).right, 0);
    // A glyph drawn without the cache must match the cached one pixel for pixel, also on a second
    // pass blended over the first.
    EXPECT_TRUE(a.pixels == b.pixels);
    a.draw(*warm, 5, 5, last, 0x102030);
    b.draw(*fresh, 5, 5, last, 0x102030);
    EXPECT_TRUE(a.pixels == b.pixels);
    EXPECT_EQ(warm->text_width(all), fresh->text_width(all));
}

TEST(SystemFont, OneFontMeasuresAndDrawsFromSeveralThreadsAtOnce)
{
    const std::string all = PrintableBytes();
    // Three slices cover the printable bytes (0-59, 60-119 and 120 to the end), plus a line with
    // descenders.
    const std::vector<std::string> lines = {all.substr(0, 60), all.substr(60, 60), all.substr(120), "Lexorb 2048 gjq"};
    // What each line looks like, from a font no other thread touches.
    auto reference = Font("Tahoma", 15, false, false, true);
    ASSERT_NE(reference, nullptr);
    std::vector<Canvas> expected;
    for (const std::string& line : lines) {
        expected.emplace_back(520, 24, 0xFFFFFFFFu);
        expected.back().draw(*reference, 1, 2, line, 0x000000);
    }

    auto shared = Font("Tahoma", 15, false, false, true);
    ASSERT_NE(shared, nullptr);
    std::atomic<int> mismatches{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&, t] {
            for (int round = 0; round < 8; ++round) {
                // In round r, thread t draws line (t + r) % 4, so the four threads draw different
                // lines at the same time, and over the rounds every thread draws every line.
                const std::size_t i = static_cast<std::size_t>(t + round) % lines.size();
                Canvas c(520, 24, 0xFFFFFFFFu);
                c.draw(*shared, 1, 2, lines[i], 0x000000);
                // Any pixel or width difference from the reference counts as a mismatch; the
                // counter is atomic because all threads add to it.
                if (c.pixels != expected[i].pixels || shared->text_width(lines[i]) != reference->text_width(lines[i]))
                    ++mismatches;
                // Fonts made and dropped meanwhile share the library with the others.
                auto other = shared->clone();
                if (!other || other->text_width(lines[i]) != reference->text_width(lines[i]))
                    ++mismatches;
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    // Threads have joined, so the count is final.
    EXPECT_EQ(mismatches.load(), 0);
}

namespace {

// Text drawn onto a patterned background, pinned by the fingerprint of every pixel. The
// fingerprints were taken from the glyph-by-glyph FreeType rendering with the DejaVu
// faces; glyph caching must not change a single pixel.
struct PinnedText {
    const char* name;
    const char* face;
    int px;
    bool bold, italic, underline;
    int x, y;
    const char* text;
    std::uint32_t rgb;
    FontRect clip; // all-zero: the whole canvas
    const char* file; // the face file the fingerprint was taken with
    std::uint64_t expected;
    int width = -1;   // of the text, as measured then
};

// gtest prints just the case name instead of dumping the struct's bytes.
void PrintTo(const PinnedText& c, std::ostream* os) { *os << c.name; }

// The line mixes ASCII, high bytes, punctuation, a tab and a newline, so the pinned cases cover
// control bytes and a second line.
constexpr const char* kLine = "Lexorb: \xC6\xE8\xE2\xEE\xE9 WAV fj gjq 0123 ,.;!? \x98\t\n|";

// Cases vary face, size, style, colour, origin (negative, and past the right edge at x=300) and
// clip; width is the text_width recorded for kLine.
const PinnedText kPinned[] = {
    {"Plain9", "Tahoma", 9, false, false, false, 3, 2, kLine, 0x000000, {}, "DejaVuSans.ttf", 0x3dcdaf75e7ad27a0ULL, 178},
    {"Plain16", "Tahoma", 16, false, false, false, 3, 2, kLine, 0x203040, {}, "DejaVuSans.ttf", 0x7874a77ea961c1beULL, 303},
    {"Plain27", "Arial Unicode MS", 27, false, false, false, -5, -3, kLine, 0xFFFFFF, {}, "DejaVuSans.ttf", 0xd03381eb418b4b0dULL, 522},
    {"Bold16", "Tahoma", 16, true, false, false, 3, 2, kLine, 0xC01020, {}, "DejaVuSans-Bold.ttf", 0x9777f9ac8df60f47ULL, 341},
    {"Italic16", "Tahoma", 16, false, true, false, 3, 2, kLine, 0x000000, {}, "DejaVuSans-Oblique.ttf", 0xf490cb9bff1bcfcbULL, 303},
    {"Underline13", "Tahoma", 13, false, false, true, 3, 2, kLine, 0x0000FF, {}, "DejaVuSans.ttf", 0x5c4a8c2457941beeULL, 246},
    {"SyntheticBoldItalic18", "DejaVu Math TeX Gyre", 18, true, true, true, 3, 2, kLine, 0x106010, {},
     "DejaVuMathTeXGyre.ttf", 0xdcd12032845b7f5eULL, 321},
    {"Clipped16", "Tahoma", 16, false, false, true, 3, 2, kLine, 0x000000, {40, 5, 170, 14}, "DejaVuSans.ttf", 0xb93573f8303cbf9cULL, 303},
    {"OverTheRightEdge20", "Tahoma", 20, false, false, false, 300, 10, kLine, 0x000000, {}, "DejaVuSans.ttf", 0xbd91aeb310563a93ULL, 384},
};

class SystemFontPinned : public ::testing::TestWithParam<PinnedText> {};

} // namespace

TEST_P(SystemFontPinned, PixelsMatchTheRecordedRendering)
{
    const PinnedText& c = GetParam();
    auto f = Font(c.face, c.px, c.bold, c.italic, c.underline);
    ASSERT_NE(f, nullptr);
    // Only the name after the last '/' is compared; with no '/', npos + 1 wraps to 0 and the whole
    // path is compared.
    if (f->file().substr(f->file().find_last_of('/') + 1) != c.file)
        GTEST_SKIP() << "recorded with " << c.file << ", this system serves " << f->file();
    // The patterned background makes every blend visible: alpha 0x40, red x*5, green y*9, blue
    // x+y, each mod 256. Pixel (10,3), for example, is 0x40321B0D.
    Canvas canvas(420, 40, 0);
    for (int y = 0; y < canvas.height; ++y)
        for (int x = 0; x < canvas.width; ++x)
            canvas.pixels[static_cast<std::size_t>(y) * canvas.width + x] =
                0x40000000u | static_cast<std::uint32_t>((x * 5) & 0xFF) << 16 |
                static_cast<std::uint32_t>((y * 9) & 0xFF) << 8 | static_cast<std::uint32_t>((x + y) & 0xFF);
    // An all-zero clip selects the whole canvas.
    const bool whole = c.clip.left == 0 && c.clip.top == 0 && c.clip.right == 0 && c.clip.bottom == 0;
    // Twice over the same place: the second pass blends over the first.
    for (int pass = 0; pass < 2; ++pass)
        canvas.draw(*f, c.x + pass, c.y, c.text, c.rgb, whole ? FontRect{0, 0, canvas.width, canvas.height} : c.clip);
    EXPECT_EQ(f->text_width(c.text), c.width);
    // The fingerprint covers every byte of the canvas; on failure the actual value is printed in
    // hex.
    EXPECT_EQ(testsupport::fingerprint(canvas.pixels.data(), canvas.pixels.size() * 4), c.expected)
        << std::hex << "0x" << testsupport::fingerprint(canvas.pixels.data(), canvas.pixels.size() * 4);
}

// Each instantiated test is named after its case.
INSTANTIATE_TEST_SUITE_P(Recorded, SystemFontPinned, ::testing::ValuesIn(kPinned),
                         [](const ::testing::TestParamInfo<PinnedText>& info) { return std::string(info.param.name); });
