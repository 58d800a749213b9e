#include "tinbox/gui/TextSpot.h"

#include "SpotTestSupport.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

namespace {

using quarn::tinbox::TextSpot;
using spottest::TestFont;
using Zesty::Color;
using Zesty::Point;
using Zesty::Rect;

struct EscapeCase {
    const char* input;
    std::string output;
};

class TextSpotEscapeTest : public ::testing::TestWithParam<EscapeCase> {};

// The text on one line without backslashes (test listings read a backslash as an escape):
// line breaks, tabs and backslashes written as <nl>, <tab> and <bs>.
std::string one_line(const std::string& text)
{
    std::string line;
    for (const char c : text)
        line += c == '\n' ? "<nl>" : c == '\t' ? "<tab>" : c == '\\' ? "<bs>" : std::string(1, c);
    return line;
}

void PrintTo(const EscapeCase& c, std::ostream* os)
{
    *os << "input " << one_line(c.input);
}

TEST_P(TextSpotEscapeTest, ReplacesBackslashPairs)
{
    TextSpot spot;
    spot.set_text(GetParam().input);
    EXPECT_EQ(spot.text(), GetParam().output);
    EXPECT_EQ(spot.shown_count(), static_cast<int>(GetParam().output.size()));
}

INSTANTIATE_TEST_SUITE_P(Cases, TextSpotEscapeTest,
                         ::testing::Values(EscapeCase{"a\\tb", "a b"}, EscapeCase{"a\\nb", "a\nb"},
                                           EscapeCase{"\\n\\n", "\n\n"}, EscapeCase{"x\\t\\ty", "x  y"},
                                           EscapeCase{"a\\b\\", "a\\b\\"}, EscapeCase{"", ""}),
                         [](const ::testing::TestParamInfo<EscapeCase>& info) {
                             return testsupport::case_name(info.param.input);
                         });

struct WrapCase {
    int width;
    const char* text;
    std::vector<std::string> lines;
};

class TextSpotWrapTest : public ::testing::TestWithParam<WrapCase> {};

void PrintTo(const WrapCase& c, std::ostream* os)
{
    *os << "width " << c.width << ", text " << one_line(c.text);
}

TEST_P(TextSpotWrapTest, LaysTheTextOutToTheSpotWidth)
{
    TestFont font;
    TextSpot spot;
    spot.set_font(&font);
    spot.set_size(Point(GetParam().width, 100));
    spot.set_text(GetParam().text);
    EXPECT_EQ(spot.lines(), GetParam().lines);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TextSpotWrapTest,
    ::testing::Values(
        // The space at the wrap point is dropped.
        WrapCase{70, "aaa bbb ccc", {"aaa bbb", "ccc"}},
        WrapCase{69, "aaa bbb ccc", {"aaa", "bbb", "ccc"}},
        WrapCase{200, "aaa bbb ccc", {"aaa bbb ccc"}},
        // A word with no space before it splits before the overflowing character.
        WrapCase{30, "abcdefg", {"abc", "def", "g"}},
        WrapCase{40, "ab abcdefg", {"ab", "abcd", "efg"}},
        // A character wider than the spot: an empty line, then the character alone.
        WrapCase{5, "ab", {"", "a", "b"}},
        WrapCase{25, "W", {"", "W"}},
        // Line breaks: a trailing one adds nothing, consecutive ones give empty lines,
        // leading spaces after a break stay.
        WrapCase{100, "one\ntwo\n", {"one", "two"}},
        WrapCase{100, "a\n\nb", {"a", "", "b"}},
        WrapCase{100, "a\n  b", {"a", "  b"}},
        WrapCase{100, "a\\nb\\tc", {"a", "b c"}},
        WrapCase{100, "", {}}),
    [](const ::testing::TestParamInfo<WrapCase>& info) {
        return "width" + std::to_string(info.param.width) + "_" + testsupport::case_name(info.param.text);
    });

TEST(TextSpotTest, ExtentCountsLinesWithSpacingBetweenThem)
{
    TestFont font;
    TextSpot spot;
    spot.set_font(&font);
    spot.set_size(Point(70, 0));
    spot.set_text("aaa bbb ccc");
    EXPECT_EQ(spot.extent(), Point(70, 12 + 2 + 12));
    spot.set_text("iii");
    EXPECT_EQ(spot.extent(), Point(12, 12));

    // Fitting takes the extent; a width change lays the text out again.
    spot.set_text("aaa bbb ccc dd");
    spot.fit_to_text();
    EXPECT_EQ(spot.size(), Point(70, 26));
    EXPECT_EQ(spot.lines(), (std::vector<std::string>{"aaa bbb", "ccc dd"}));
    spot.set_size(Point(40, 26));
    EXPECT_EQ(spot.lines(), (std::vector<std::string>{"aaa", "bbb", "ccc", "dd"}));

    // A new font lays out again too.
    TestFont wide;
    wide.mHeight = 20;
    spot.set_font(&wide);
    EXPECT_EQ(spot.extent(), Point(30, 4 * 20 + 3 * 2));
}

// The test font's text records, without the colours and clips.
std::vector<std::pair<Point, std::string>> texts(const TestFont& font)
{
    std::vector<std::pair<Point, std::string>> out;
    for (const spottest::Text& t : font.drawn)
        out.emplace_back(Point(t.x, t.y), t.text);
    return out;
}

class TextSpotDrawTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        spot.set_font(&font);
        spot.set_position(Point(100, 200));
        spot.set_size(Point(40, 50));
        spot.set_color(Color(10, 20, 30, 255));
        // Two lines: "abcd" and "afgh".
        spot.set_text("abcd afgh");
    }

    spottest::RecordingImage screen;
    Zesty::Graphics graphics{&screen};
    TestFont font;
    TextSpot spot;
};

TEST_F(TextSpotDrawTest, AllShownDrawsEveryLineInFullColour)
{
    spot.draw(&graphics);
    ASSERT_EQ(font.drawn.size(), 2u);
    EXPECT_EQ(texts(font), (std::vector<std::pair<Point, std::string>>{{Point(100, 209), "abcd"},
                                                                        {Point(100, 223), "afgh"}}));
    for (const auto& t : font.drawn) {
        EXPECT_EQ(t.color, Color(10, 20, 30, 255));
        EXPECT_EQ(t.clip, Rect(0, 0, 40, 50));
    }
}

TEST_F(TextSpotDrawTest, RevealShowsHeadThenFadesTheNextCharacters)
{
    spot.set_shown_count(5);
    spot.set_fading(3, 0.5f);
    graphics.Translate(7, 3);
    spot.draw(&graphics);
    // The faded part starts after the head, moved by the kerning of 'f' after 'a' (1 pixel).
    EXPECT_EQ(texts(font), (std::vector<std::pair<Point, std::string>>{
                               {Point(100, 209), "abcd"}, {Point(100, 223), "a"}, {Point(109, 223), "fgh"}}));
    ASSERT_EQ(font.drawn.size(), 3u);
    EXPECT_EQ(font.drawn[1].color.mAlpha, 255);
    EXPECT_EQ(font.drawn[2].color, Color(10, 20, 30, 127));
    // The clip sits at the context's translation with the spot's size.
    EXPECT_EQ(font.drawn[2].clip, Rect(7, 3, 40, 50));
}

TEST_F(TextSpotDrawTest, FadingStopsInsideALine)
{
    spot.set_shown_count(2);
    spot.set_fading(1, 0.25f);
    spot.draw(&graphics);
    EXPECT_EQ(texts(font), (std::vector<std::pair<Point, std::string>>{{Point(100, 209), "ab"},
                                                                        {Point(120, 209), "c"}}));
    EXPECT_EQ(font.drawn[1].color.mAlpha, 63);
}

TEST_F(TextSpotDrawTest, FadingCarriesOverToTheNextLine)
{
    spot.set_shown_count(4);
    spot.set_fading(6, 0.5f);
    spot.draw(&graphics);
    // The whole first line is full; "afgh" is faded, and 2 fading characters go unused.
    EXPECT_EQ(texts(font), (std::vector<std::pair<Point, std::string>>{{Point(100, 209), "abcd"},
                                                                        {Point(100, 223), "afgh"}}));
    EXPECT_EQ(font.drawn[1].color.mAlpha, 127);
}

TEST_F(TextSpotDrawTest, NothingShownDrawsNothing)
{
    for (const auto& [shown, fading] : std::vector<std::pair<int, int>>{{0, 0}, {-1, 3}, {-5, 0}}) {
        spot.set_shown_count(shown);
        spot.set_fading(fading, 0.5f);
        spot.draw(&graphics);
    }
    EXPECT_TRUE(font.drawn.empty());

    // Zero shown with fading reveals the start faded.
    spot.set_shown_count(0);
    spot.set_fading(2, 0.5f);
    spot.draw(&graphics);
    EXPECT_EQ(texts(font), (std::vector<std::pair<Point, std::string>>{{Point(100, 209), "ab"}}));
}

TEST_F(TextSpotDrawTest, NoFontOrNoTextDrawsNothing)
{
    TextSpot bare;
    bare.set_text("abc");
    bare.set_size(Point(100, 20));
    bare.draw(&graphics);
    TextSpot empty;
    empty.set_font(&font);
    empty.set_size(Point(100, 20));
    empty.draw(&graphics);
    EXPECT_TRUE(font.drawn.empty());
}

TEST_F(TextSpotDrawTest, UnusableFadeFactorGivesTransparentFade)
{
    spot.set_shown_count(1);
    spot.set_fading(1, std::numeric_limits<float>::quiet_NaN());
    spot.draw(&graphics);
    ASSERT_EQ(font.drawn.size(), 2u);
    EXPECT_EQ(font.drawn[1].color.mAlpha, 0);
}

} // namespace
