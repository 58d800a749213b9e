/*
 * Checks the font generator from recipe text to output: colour and recipe-line parsing with their
 * error messages, quoting for the descriptor, the layers and descriptor commands built for a
 * recipe, glyph rectangles within the layer pictures, byte-for-byte repeatable output, and the
 * letters set that draws capitals in lower-case slots. Generation reads real font faces from
 * kFaces, so those checks need the DejaVu files there. DefinedGroups and DefinedWidths pull
 * numbers back out of the descriptor text for the checks.
 */
#include "tools/lib/FontGen.h"

#include <gtest/gtest.h>

#include <regex>
#include <sstream>
#include <vector>

using namespace lexorb::tools;

namespace {

const char* kFaces = "/usr/share/fonts/truetype/dejavu";

// Parses one recipe line and generates it only when exactly one recipe came out; failures are
// recorded without stopping the test, which then gets an empty font.
GeneratedFont Generate(const std::string& line)
{
    std::vector<FontRecipe> recipes;
    std::string error;
    EXPECT_TRUE(parse_font_recipes(line, recipes, error)) << error;
    GeneratedFont font;
    if (recipes.size() == 1) {
        EXPECT_TRUE(generate_font(recipes[0], kFaces, font, error)) << error;
    }
    return font;
}

} // namespace

TEST(FontGen, Colours)
{
    std::uint32_t c = 0;
    ASSERT_TRUE(parse_colour("#FF9F1C", c));
    // #RRGGBB comes out opaque, with FF in the top byte.
    EXPECT_EQ(c, 0xFFFF9F1Cu);
    ASSERT_TRUE(parse_colour("#00000066", c));
    // Two more digits give the alpha, which moves to the top byte: #00000066 becomes 0x66000000.
    EXPECT_EQ(c, 0x66000000u);
    ASSERT_TRUE(parse_colour("#abcdef", c));
    EXPECT_EQ(c, 0xFFABCDEFu);
    // Refused: no #, five or seven digits, a non-hex digit and the empty string.
    for (const char* bad : {"FF9F1C", "#FF9F1", "#FF9F1CA", "#GG0000", ""})
        EXPECT_FALSE(parse_colour(bad, c)) << bad;
}

TEST(FontGen, RecipeLinesReadEveryKey)
{
    std::vector<FontRecipe> recipes;
    std::string error;
    // Comment and blank lines are skipped and leading spaces allowed; fill takes a top and a
    // bottom colour, shadow an x,y offset.
    ASSERT_TRUE(parse_font_recipes("# fonts\n\n"
                                   "big face=A.ttf size=40 chars=digits fill=#FFFFFF,#000000 outline=3 "
                                   "outline_color=#112233 shadow=2,-3 shadow_color=#00000080\n"
                                   "  small face=B.ttf size=9\n",
        recipes, error)) << error;
    ASSERT_EQ(recipes.size(), 2u);
    const FontRecipe& big = recipes[0];
    EXPECT_EQ(big.name, "big");
    EXPECT_EQ(big.face, "A.ttf");
    EXPECT_EQ(big.size, 40);
    EXPECT_EQ(big.chars, "digits");
    EXPECT_EQ(big.fill_top, 0xFFFFFFFFu);
    EXPECT_EQ(big.fill_bottom, 0xFF000000u);
    EXPECT_EQ(big.outline, 3);
    EXPECT_EQ(big.outline_color, 0xFF112233u);
    EXPECT_EQ(big.shadow_x, 2);
    EXPECT_EQ(big.shadow_y, -3);
    EXPECT_EQ(big.shadow_color, 0x80000000u);
    // Keys left out keep their defaults: chars text, no outline and a zero shadow colour.
    EXPECT_EQ(recipes[1].chars, "text");
    EXPECT_EQ(recipes[1].outline, 0);
    EXPECT_EQ(recipes[1].shadow_color, 0u);
}

TEST(FontGen, BadRecipesNameTheLineAndKey)
{
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"f face=A.ttf", "face= and size="},
        {"f size=10", "face= and size="},
        {"f face=A.ttf size=0", "bad value for size"},
        {"f face=A.ttf size=10 chars=runes", "bad value for chars"},
        {"f face=A.ttf size=10 fill=red", "bad value for fill"},
        {"f face=A.ttf size=10 shadow=2", "bad value for shadow"},
        {"f face=A.ttf size=10 colour=#FFFFFF", "unknown key colour"},
        {"\nf face=A.ttf size=10 outline", "line 2: expected key=value"},
    };
    for (const auto& [text, message] : cases) {
        std::vector<FontRecipe> recipes;
        std::string error;
        EXPECT_FALSE(parse_font_recipes(text, recipes, error)) << text;
        EXPECT_NE(error.find(message), std::string::npos) << text << " gave " << error;
    }
}

TEST(FontGen, QuotedCharactersSurviveTheDescriptorReader)
{
    // Characters normally go in single quotes; the single quote itself goes in double quotes, and
    // a backslash is doubled.
    EXPECT_EQ(quote_character('A'), "'A'");
    EXPECT_EQ(quote_character('\''), "\"'\"");
    EXPECT_EQ(quote_character('\\'), "'\\\\'");
    EXPECT_EQ(quote_character('"'), "'\"'");
}

TEST(FontGen, LayersFollowTheRecipe)
{
    const GeneratedFont plain = Generate("plain face=DejaVuSans.ttf size=12 chars=digits fill=#FFFFFF");
    ASSERT_EQ(plain.layers.size(), 1u);
    EXPECT_EQ(plain.layers[0].first, "plain_fill.png");
    EXPECT_NE(plain.descriptor.find("CreateLayer fill;"), std::string::npos);
    // Without an outline there is only the fill picture and no shadow command.
    EXPECT_EQ(plain.descriptor.find("shadow"), std::string::npos);

    const GeneratedFont full = Generate("full face=DejaVuSans-Bold.ttf size=20 chars=text fill=#FFFFFF "
                                        "outline=2 outline_color=#000000 shadow=1,-2 shadow_color=#00000066");
    ASSERT_EQ(full.layers.size(), 2u);
    EXPECT_EQ(full.layers[0].first, "full_outline.png");
    EXPECT_EQ(full.layers[1].first, "full_fill.png");
    // The outline and fill pictures must have equal sizes; the fill layer is created from the
    // outline layer and only takes another image.
    for (const auto& [file, picture] : full.layers) {
        EXPECT_EQ(picture.width, full.layers[0].second.width) << file;
        EXPECT_EQ(picture.height, full.layers[0].second.height) << file;
    }
    // The shadow is the outline picture again: tinted, moved, drawn first.
    const std::string& d = full.descriptor;
    // The base orders put the shadow under the outline under the fill; the offset (1 -2) is the
    // recipe's shadow=1,-2 and the multipliers 0 0 0 come from the black shadow colour.
    for (const char* command : {"CreateLayer outline;", "LayerSetBaseOrder outline 1;", "CreateLayerFrom shadow outline;",
             "LayerSetColorMult shadow (0 0 0 0.4020);", "LayerSetOffset shadow (1 -2);", "LayerSetBaseOrder shadow 0;",
             "CreateLayerFrom fill outline;", "LayerSetImage fill 'full_fill.png';", "LayerSetBaseOrder fill 2;"})
        EXPECT_NE(d.find(command), std::string::npos) << command;
    // The shadow sets no image of its own, so it keeps the outline's.
    EXPECT_EQ(d.find("LayerSetImage shadow"), std::string::npos);
}

TEST(FontGen, GlyphRectanglesLieInsideTheLayerPictures)
{
    const GeneratedFont font = Generate("t face=DejaVuSans-Bold.ttf size=30 chars=text fill=#FFFFFF outline=3 outline_color=#000000");
    const std::string& d = font.descriptor;
    const auto start = d.find("Define GlyphRects (");
    ASSERT_NE(start, std::string::npos);
    // The list runs from the Define to the next semicolon; each rectangle is four numbers, x y
    // width height, checked against the first layer's size.
    const std::string rects = d.substr(start, d.find(';', start) - start);
    const std::regex rect(R"(\((\d+) (\d+) (\d+) (\d+)\))");
    int count = 0;
    const int w = font.layers[0].second.width;
    const int h = font.layers[0].second.height;
    for (auto it = std::sregex_iterator(rects.begin(), rects.end(), rect); it != std::sregex_iterator(); ++it) {
        const int x = std::stoi((*it)[1]), y = std::stoi((*it)[2]);
        const int rw = std::stoi((*it)[3]), rh = std::stoi((*it)[4]);
        EXPECT_LE(x + rw, w);
        EXPECT_LE(y + rh, h);
        ++count;
    }
    EXPECT_EQ(count, 95); // every printable ASCII character, space included
    // The glyphs are really drawn: the fill layer has opaque pixels.
    const auto& fill = font.layers.back().second.argb;
    EXPECT_TRUE(std::any_of(fill.begin(), fill.end(), [](std::uint32_t p) { return (p >> 24) == 255; }));
}

TEST(FontGen, SameRecipeGivesSameBytes)
{
    const std::string line = "g face=DejaVuSans-Bold.ttf size=24 chars=text fill=#FFE9A8,#FF9F1C outline=2 "
                             "outline_color=#5A2D0C shadow=2,3 shadow_color=#00000066";
    const GeneratedFont a = Generate(line);
    const GeneratedFont b = Generate(line);
    // The descriptor and the PNG bytes of every layer must match between two runs of one recipe.
    EXPECT_EQ(a.descriptor, b.descriptor);
    ASSERT_EQ(a.layers.size(), b.layers.size());
    for (std::size_t i = 0; i < a.layers.size(); ++i) {
        std::string pa, pb, error;
        ASSERT_TRUE(encode_png(a.layers[i].second, pa, error));
        ASSERT_TRUE(encode_png(b.layers[i].second, pb, error));
        EXPECT_EQ(pa, pb) << a.layers[i].first;
    }
}

TEST(FontGen, MissingFaceIsReported)
{
    std::vector<FontRecipe> recipes;
    std::string error;
    // Parsing does not look for the face; generation does, and its error names the missing file.
    ASSERT_TRUE(parse_font_recipes("x face=NoSuchFace.ttf size=10", recipes, error));
    GeneratedFont font;
    EXPECT_FALSE(generate_font(recipes[0], kFaces, font, error));
    EXPECT_NE(error.find("NoSuchFace.ttf"), std::string::npos);
}

namespace {

// The numbers of one "Define <name> (...)" list of the descriptor, in order.
std::vector<std::vector<int>> DefinedGroups(const std::string& descriptor, const std::string& name)
{
    // The list is cut at the next semicolon; each parenthesised group of digits, minus signs and
    // spaces becomes one vector of ints, read until the first token that is no number.
    const auto start = descriptor.find("Define " + name + " (");
    EXPECT_NE(start, std::string::npos) << name;
    const std::string list = descriptor.substr(start, descriptor.find(';', start) - start);
    std::vector<std::vector<int>> groups;
    const std::regex group(R"(\(([-\d ]+)\))");
    for (auto it = std::sregex_iterator(list.begin(), list.end(), group); it != std::sregex_iterator(); ++it) {
        std::istringstream numbers((*it)[1].str());
        std::vector<int> values;
        for (int v = 0; numbers >> v;)
            values.push_back(v);
        groups.push_back(values);
    }
    return groups;
}

std::vector<int> DefinedWidths(const std::string& descriptor)
{
    // 20 is the length of "Define GlyphWidths (", so reading starts at the first width and stops
    // at the closing parenthesis.
    const auto start = descriptor.find("Define GlyphWidths (") + 20;
    std::istringstream numbers(descriptor.substr(start, descriptor.find(')', start) - start));
    std::vector<int> values;
    for (int v = 0; numbers >> v;)
        values.push_back(v);
    return values;
}

} // namespace

TEST(FontGen, TheLettersSetDrawsCapitalsCentredOnTheirAdvance)
{
    std::string chars;
    ASSERT_TRUE(character_set("letters", chars));
    // The letters set is a star, a to z and a question mark, 28 glyphs, and only the letters are
    // drawn as capitals.
    EXPECT_EQ(chars, "*abcdefghijklmnopqrstuvwxyz?");
    EXPECT_EQ(drawn_character("letters", 'q'), 'Q');
    EXPECT_EQ(drawn_character("letters", '*'), '*');
    EXPECT_EQ(drawn_character("letters", '?'), '?');
    EXPECT_EQ(drawn_character("text", 'q'), 'q');

    const std::string style = " face=DejaVuSans-Bold.ttf size=40 fill=#FFFFFF outline=3 outline_color=#3B2418";
    const GeneratedFont letters = Generate("l chars=letters" + style);
    const GeneratedFont text = Generate("t chars=text" + style);
    const auto letter_rects = DefinedGroups(letters.descriptor, "GlyphRects");
    const auto text_rects = DefinedGroups(text.descriptor, "GlyphRects");
    const auto letter_offsets = DefinedGroups(letters.descriptor, "GlyphOffsets");
    const auto widths = DefinedWidths(letters.descriptor);
    ASSERT_EQ(letter_rects.size(), 28u);
    ASSERT_EQ(letter_offsets.size(), 28u);
    ASSERT_EQ(widths.size(), 28u);
    for (char c = 'a'; c <= 'z'; ++c) {
        // The star takes slot 0, so a is 1 and z is 26.
        const std::size_t i = static_cast<std::size_t>(1 + c - 'a');
        // In the text set a capital sits at its code minus 32: q gives 16 + 65 - 32 = 49, the slot
        // of Q.
        const std::size_t capital = static_cast<std::size_t>(c - 'a' + 'A' - 32);
        // The capital's picture, size for size.
        EXPECT_EQ(letter_rects[i][2], text_rects[capital][2]) << c;
        EXPECT_EQ(letter_rects[i][3], text_rects[capital][3]) << c;
        // Half the advance is the middle of the ink: left offset + width = advance - left offset.
        EXPECT_EQ(widths[i], 2 * letter_offsets[i][0] + letter_rects[i][2]) << c;
    }
    // The star's ink sits in the middle of the capitals' height (E's), not above it.
    const std::size_t e = 1 + 'e' - 'a';
    // Vertical middle is the top offset plus half the ink height, for the star (slot 0) and for E
    // (slot 5); they must agree within one pixel.
    const double star_middle = letter_offsets[0][1] + letter_rects[0][3] / 2.0;
    const double capital_middle = letter_offsets[e][1] + letter_rects[e][3] / 2.0;
    EXPECT_NEAR(star_middle, capital_middle, 1.0);
}
