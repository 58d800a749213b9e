/*
 * Checks how Graphics lays out text: single lines with caret colour codes, justification and
 * substring ranges through DrawTextLine, and wrapping, clipping, character limits and measuring
 * through DrawWrappedText and MeasureWrappedText. Each test draws through a Graphics over a
 * RecordingImage with a TestFont. It then compares the font's recorded calls (text, position,
 * colour, clip, translation) and the returned width or height with expected values. Table loops
 * clear the shared call list before each row.
 */
#include <gtest/gtest.h>

#include "RecordingImage.h"
#include "engine/graphics/Graphics.h"

using namespace Zesty;
using gfxtest::RecordingImage;
using gfxtest::TestFont;
using Calls = std::vector<std::string>;

namespace {

// Characters 6 wide, ascent 8, height 10: descent 2, line spacing 10.
struct TextFixture : ::testing::Test {
    RecordingImage dest{200, 100};
    TestFont font{6, 8, 10};
    // Declared after dest and font so both exist when the Graphics takes &dest; the constructor
    // body then installs the font that every text call needs.
    Graphics g{&dest};
    TextFixture() { g.SetFont(&font); }
};

using TextLine = TextFixture;

// Each visible character is 6 wide: coloured "ab^^cd" collapses the doubled caret and measures 5 x
// 6 = 30, while uncoloured it keeps all 6 characters for 36. Codes change only red, green and
// blue, so alpha 200 stays on every segment, and a line that opens with a code first records an
// empty segment in the entry colour.
TEST_F(TextLine, CaretsAndColourCodes) {
    struct Case {
        const char* text;
        bool colored;
        int width;
        Calls drawn;
    } cases[] = {
        {"ab^^cd", true, 30, {"'ab^cd' 0,0 0/0/255/200 clip(0,0,200,100) t0,0"}},
        {"ab^^cd", false, 36, {"'ab^^cd' 0,0 0/0/255/200 clip(0,0,200,100) t0,0"}},
        // A code cut off by the end of the line stops the line at the caret.
        {"abc^FF0000", true, 18, {"'abc' 0,0 0/0/255/200 clip(0,0,200,100) t0,0"}},
        {"abc^FF0000", false, 60, {"'abc^FF0000' 0,0 0/0/255/200 clip(0,0,200,100) t0,0"}},
        {"^FF0000^red^oldclr^x", true, 24,
         {"'' 0,0 0/0/255/200 clip(0,0,200,100) t0,0", "'red' 0,0 255/0/0/200 clip(0,0,200,100) t0,0",
          "'x' 18,0 0/0/255/200 clip(0,0,200,100) t0,0"}},
        // 'o' without "oldclr" is black; other characters in a code count as 0.
        {"a^oxxxxx^b^zz12gg!c", true, 18,
         {"'a' 0,0 0/0/255/200 clip(0,0,200,100) t0,0", "'b' 6,0 0/0/0/200 clip(0,0,200,100) t0,0",
          "'c' 12,0 0/18/0/200 clip(0,0,200,100) t0,0"}},
        {"a^00ff80Xb", true, 12,
         {"'a' 0,0 0/0/255/200 clip(0,0,200,100) t0,0", "'b' 6,0 0/255/128/200 clip(0,0,200,100) t0,0"}},
    };
    // A code is six characters plus one closing character of any kind: the '!' in "^zz12gg!c" and
    // the 'X' in "^00ff80Xb" are consumed, giving green 0x12 = 18 and 0/255/128.
    for (const Case& c : cases) {
        font.drawn.clear();
        g.SetColor(Color(0, 0, 255, 200));
        g.mWriteColoredString = c.colored;
        EXPECT_EQ(g.DrawTextLine(c.text, 0, 0, 0, -1), c.width) << c.text;
        EXPECT_EQ(font.drawn, c.drawn) << c.text;
    }
}

// Code 102030 becomes 16/32/48 while the alpha 77 set before is kept.
TEST_F(TextLine, LastCodeStaysInTheState) {
    g.SetColor(Color(1, 2, 3, 77));
    g.DrawTextLine("a^102030^b", 0, 0, 0, -1);
    EXPECT_EQ(g.GetColor(), Color(16, 32, 48, 77));
}

// The extra arguments are the draw flag, offset, length and an old colour; ^oldclr^ takes
// 0x40/0x50/0x60 = 64/80/96 from it, but alpha 255 from the context rather than the packed top
// byte.
TEST_F(TextLine, OldColourArgument) {
    g.SetColor(Color(1, 2, 3, 255));
    g.DrawTextLine("^FF0000^a^oldclr^b", 0, 0, 0, -1, true, 0, -1, 0x00405060);
    EXPECT_EQ(font.drawn.back(), "'b' 6,0 64/80/96/255 clip(0,0,200,100) t0,0");
}

// False as the sixth argument only measures: "abcd" gives 4 x 6 = 24, nothing is recorded and the
// red code is not left behind.
TEST_F(TextLine, MeasuringDrawsNothingAndKeepsTheColour) {
    g.SetColor(Color(1, 2, 3, 255));
    EXPECT_EQ(g.DrawTextLine("ab^FF0000^cd", 0, 0, 100, 0, false), 24);
    EXPECT_TRUE(font.drawn.empty());
    EXPECT_EQ(g.GetColor(), Color(1, 2, 3, 255));
}

// At x 10 with width 100, "abcd" (24 wide) goes to 10 + (100 - 24) / 2 = 48 for 0 and to 10 + 100
// - 24 = 86 for 1; 2 keeps x as -1 does.
TEST_F(TextLine, Justification) {
    struct Case {
        int justification;
        const char* text;
        int x;
    } cases[] = {
        {-1, "abcd", 10}, {0, "abcd", 10 + 38}, {1, "abcd", 10 + 76}, {2, "abcd", 10},
        {0, "^FF0000^ab", 10 + 44}, // codes take no width
        {0, "abc", 10 + 41},        // (100 - 18) / 2
    };
    for (const Case& c : cases) {
        font.drawn.clear();
        g.SetColor(Color::Black);
        g.DrawTextLine(c.text, 10, 5, 100, c.justification);
        ASSERT_FALSE(font.drawn.empty());
        const std::string& first = font.drawn.front();
        EXPECT_NE(first.find(" " + std::to_string(c.x) + ",5 "), std::string::npos) << c.text << ": " << first;
    }
}

// In "hello world" offset 6 starts "world"; a length of -1 or one past the end stops at the end,
// an offset past the end or a length of 0 still records one empty call, and offset -3 starts at 0.
TEST_F(TextLine, OffsetAndLength) {
    struct Case {
        int offset, length;
        const char* drawn;
    } cases[] = {
        {6, 5, "'world'"}, {6, -1, "'world'"}, {6, 100, "'world'"}, {6, 2, "'wo'"},
        {0, 0, "''"},      {20, 3, "''"},      {-3, 2, "'he'"},
    };
    for (const Case& c : cases) {
        font.drawn.clear();
        g.DrawTextLine("hello world", 0, 0, 0, -1, true, c.offset, c.length);
        ASSERT_EQ(font.drawn.size(), 1u);
        EXPECT_EQ(font.drawn[0].substr(0, font.drawn[0].find(' ')), c.drawn) << c.offset << "+" << c.length;
    }
}

TEST_F(TextLine, WithoutAFontNothingHappens) {
    Graphics bare(&dest);
    EXPECT_EQ(bare.DrawTextLine("abc", 0, 0, 100, 0), 0);
    EXPECT_EQ(bare.DrawWrappedText(Rect(0, 0, 100, 100), "abc"), 0);
    EXPECT_EQ(bare.MeasureWrappedText(100, "abc"), 0);
}

using WrappedText = TextFixture;

std::vector<std::string> Texts(const Calls& drawn) {
    std::vector<std::string> texts;
    for (const std::string& call : drawn)
        texts.push_back(call.substr(0, call.find(" clip")));
    return texts;
}

// Rect(5, 7, ...) puts the first baseline at 7 + ascent 8 = 15 and each later one 10 lower; the
// height returned is 8 + (lines - 1) x 10 + descent 2, so two lines give 20. At width 20, 3 x 6 =
// 18 fits and 24 does not, so three characters go on each line; width 4 still places one.
TEST_F(WrappedText, BreaksAtSpacesAndInsideLongWords) {
    struct Case {
        const char* text;
        int width;
        int height;
        std::vector<std::string> lines;
    } cases[] = {
        // Room for "aaa", the space and one more character.
        {"aaa bbb", 30, 20, {"'aaa' 5,15 0/0/0/255", "'bbb' 5,25 0/0/0/255"}},
        // The line runs to the last space that fit; spaces after the break are skipped.
        {"aaa    bbb", 30, 20, {"'aaa  ' 5,15 0/0/0/255", "'bbb' 5,25 0/0/0/255"}},
        {"abcdefgh", 20, 30, {"'abc' 5,15 0/0/0/255", "'def' 5,25 0/0/0/255", "'gh' 5,35 0/0/0/255"}},
        {"abc", 4, 30, {"'a' 5,15 0/0/0/255", "'b' 5,25 0/0/0/255", "'c' 5,35 0/0/0/255"}}, // one per line
        {"ab\ncd", 100, 20, {"'ab' 5,15 0/0/0/255", "'cd' 5,25 0/0/0/255"}},
        {"ab", 100, 10, {"'ab' 5,15 0/0/0/255"}},
        {"ab\n", 100, 20, {"'ab' 5,15 0/0/0/255"}}, // a final newline adds a line
        {"ab\ncd\n", 100, 30, {"'ab' 5,15 0/0/0/255", "'cd' 5,25 0/0/0/255"}},
        {"", 100, 0, {}},
    };
    for (const Case& c : cases) {
        font.drawn.clear();
        g.SetColor(Color::Black);
        EXPECT_EQ(g.DrawWrappedText(Rect(5, 7, c.width, 50), c.text), c.height) << c.text;
        EXPECT_EQ(Texts(font.drawn), c.lines) << c.text;
    }
}

// Padding 3 lifts the first baseline to 8 - 3 = 5, and the spacing argument 14 replaces 10, so
// line two sits at 19.
TEST_F(WrappedText, LineSpacingAndAscentPadding) {
    font.mAscentPadding = 3;
    EXPECT_EQ(g.DrawWrappedText(Rect(0, 0, 30, 50), "aaa bbb", 14), 8 - 3 + 14 + 2);
    EXPECT_EQ(Texts(font.drawn), (std::vector<std::string>{"'aaa' 0,5 0/0/0/255", "'bbb' 0,19 0/0/0/255"}));
}

TEST_F(WrappedText, LinesOutsideTheClipAreSkippedWithTheirCodes) {
    // Clip rows 0..4: with line spacing 10 a line is drawn when its baseline is below 15.
    g.IntersectClip(0, 0, 200, 5);
    g.DrawWrappedText(Rect(0, 0, 30, 50), "aaa ^FF0000^bbb ccc");
    // "bbb" (baseline 18) is skipped with its code; the last line is drawn whatever the clip.
    EXPECT_EQ(Texts(font.drawn), (std::vector<std::string>{"'aaa' 0,8 0/0/0/255", "'ccc' 0,28 0/0/0/255"}));

    Graphics open(&dest);
    open.SetFont(&font);
    font.drawn.clear();
    open.DrawWrappedText(Rect(0, 0, 30, 50), "aaa ^FF0000^bbb ccc");
    // Drawn, the code carries over to the later line.
    EXPECT_EQ(Texts(font.drawn),
              (std::vector<std::string>{"'aaa' 0,8 0/0/0/255", "'' 0,18 0/0/0/255", "'bbb' 0,18 255/0/0/255",
                                        "'ccc' 0,28 255/0/0/255"}));
    EXPECT_EQ(open.GetColor(), Color(0, 0, 0, 255)); // the entry colour comes back
}

TEST_F(WrappedText, OldColourRestoresTheEntryColour) {
    g.SetColor(Color(0, 0, 255, 255));
    g.DrawWrappedText(Rect(0, 0, 200, 50), "^FF0000^ab ^oldclr^cd");
    EXPECT_EQ(Texts(font.drawn), (std::vector<std::string>{"'' 0,8 0/0/255/255", "'ab ' 0,8 255/0/0/255",
                                                           "'cd' 18,8 0/0/255/255"}));
}

TEST_F(WrappedText, CharacterLimit) {
    // The limit of 5 counts "aaa " as four characters and 'b' as the fifth; the height, 20, covers
    // only the two lines drawn.
    EXPECT_EQ(g.DrawWrappedText(Rect(0, 0, 30, 50), "aaa bbb ccc", -1, -1, nullptr, 5), 20);
    EXPECT_EQ(Texts(font.drawn), (std::vector<std::string>{"'aaa' 0,8 0/0/0/255", "'b' 0,18 0/0/0/255"}));
    font.drawn.clear();
    EXPECT_EQ(g.DrawWrappedText(Rect(0, 0, 12, 50), "abcdef", -1, -1, nullptr, 3), 20);
    EXPECT_EQ(Texts(font.drawn), (std::vector<std::string>{"'ab' 0,8 0/0/0/255", "'c' 0,18 0/0/0/255"}));
}

TEST_F(WrappedText, WidestAndLastWidth) {
    int widest = -1;
    int last = 12; // the first line continues after 12 pixels of earlier text
    // last is read and written: 12 shifts the first line so "aaa" ends at exactly 30, widest
    // becomes 12 + 18 = 30, and last becomes the final line's width, "bbbb" = 4 x 6 = 24.
    g.DrawWrappedText(Rect(0, 0, 30, 50), "aaa bbbb", -1, -1, &widest, -1, &last);
    EXPECT_EQ(Texts(font.drawn), (std::vector<std::string>{"'aaa' 12,8 0/0/0/255", "'bbbb' 0,18 0/0/0/255"}));
    EXPECT_EQ(widest, 30);
    EXPECT_EQ(last, 24);

    last = 5;
    g.DrawWrappedText(Rect(0, 0, 30, 50), "ab\n", -1, -1, nullptr, -1, &last);
    EXPECT_EQ(last, 0); // ends on a newline
}

TEST_F(WrappedText, CentredLines) {
    g.DrawWrappedText(Rect(10, 0, 30, 50), "aaa bb", -1, 0);
    EXPECT_EQ(Texts(font.drawn), (std::vector<std::string>{"'aaa' 16,8 0/0/0/255", "'bb' 19,18 0/0/0/255"}));
}

TEST_F(WrappedText, MeasureDrawsNothingAndMatchesTheDrawnHeight) {
    const char* text = "aaa bbb ccc\nd";
    // A zero-height rect still returns the full layout: "aaa", "bbb", "ccc" and "d" give 8 + 3 x
    // 10 + 2 = 40.
    const int drawnHeight = g.DrawWrappedText(Rect(0, 0, 30, 0), text);
    font.drawn.clear();
    int widest = 0;
    EXPECT_EQ(g.MeasureWrappedText(30, text, -1, &widest), drawnHeight);
    EXPECT_EQ(drawnHeight, 2 + 8 + 30);
    EXPECT_EQ(widest, 18);
    for (const std::string& call : font.drawn)
        EXPECT_NE(call.find("clip(0,0,0,0)"), std::string::npos) << call;
    EXPECT_TRUE(dest.calls.empty());
}

// Texts made of spaces, newlines, carets and code characters, at every width from 0:
// the layout always ends, stays inside the text, and measuring gives the drawn height.
TEST_F(WrappedText, AnyTextEndsAndMeasuresAsDrawn) {
    const char alphabet[] = "ab ^F0o\n";
    uint32_t state = 12345;
    // A fixed-seed linear congruential generator, so every run sees the same 400 cases; 15 high
    // bits of the state are reduced modulo range.
    auto next = [&state](uint32_t range) {
        state = state * 214013u + 2531011u;
        return ((state >> 16) & 0x7FFF) % range;
    };
    for (int round = 0; round < 400; ++round) {
        std::string text;
        const uint32_t length = next(24);
        for (uint32_t i = 0; i < length; ++i)
            text += alphabet[next(sizeof alphabet - 1)];
        const int width = static_cast<int>(next(40));
        const int maxChars = static_cast<int>(next(30)) - 5;
        font.drawn.clear();
        int widest = 0;
        const int drawn = g.DrawWrappedText(Rect(0, 0, width, 100), text, -1, static_cast<int>(next(3)) - 1,
                                            &widest, -1);
        EXPECT_EQ(g.MeasureWrappedText(width, text), drawn) << "'" << text << "' width " << width;
        EXPECT_GE(widest, 0);
        g.DrawWrappedText(Rect(0, 0, width, 100), text, -1, 0, nullptr, maxChars);
        g.DrawTextLine(text, 0, 0, width, static_cast<int>(next(3)) - 1, true, static_cast<int>(next(30)) - 3,
                       static_cast<int>(next(30)) - 3);
    }
}

} // namespace
