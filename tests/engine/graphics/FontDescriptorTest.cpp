/*
 * Tests for the descriptor parser and the font data loaded from it. A RecordingParser captures
 * each split command's text and starting line, and Parse runs it on text written to a temporary
 * file, returning success, the commands and the error. The FontDataTest fixture writes descriptor
 * text to a file, loads it into a fresh FontData and collects the popups a PopupApp receives, so
 * tests can inspect layers, defines and the char map. The last tests cover width-list loading and
 * a repeatable loop that loads, renders and measures fonts from mutated descriptors.
 */
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "FontTestSupport.h"
#include "engine/graphics/Graphics.h"
#include "engine/graphics/MemoryImage.h"
#include "engine/resources/MutationSupport.h"
#include "engine/graphics/FontDescriptor.h"
#include "engine/graphics/ImageFont.h"

using Zesty::Color;
using Zesty::DataElement;
using Zesty::DescParser;
using Zesty::FontData;
using Zesty::ListDataElement;
using Zesty::Rect;
using Zesty::SingleDataElement;

namespace {

// Writes each command down as its text form; a command named "fail" fails.
class RecordingParser : public DescParser {
public:
    // Called once for each split command; the text and line are recorded before the "fail" check,
    // so the failing command still appears in commands.
    bool HandleCommand(const ListDataElement& params) override
    {
        commands.push_back(ElementToText(&params));
        // mCurrentLine is read while the command is handled; CommandLinesAreCountedFromOne expects
        // it to be the line where the command starts.
        lines.push_back(mCurrentLine);
        // The cast assumes the first element is a single word; the split tests expect a leading
        // list to be rejected earlier with "Missing Command".
        const auto* first = static_cast<const SingleDataElement*>(params.at(0));
        if (first->mString == "fail")
            return Error("failed");
        return true;
    }
    std::vector<std::string> commands;
    std::vector<int> lines;
};

// The outcome of one Parse call: the load result, every command handled up to the stop, and the
// parser's error text.
struct ParseRun {
    bool ok;
    std::vector<std::string> commands;
    std::string error;
};

// Each call makes its own TempDir, so cases never share a file. The commands and error are copied
// out before the parser goes out of scope.
ParseRun Parse(const std::string& text)
{
    testsupport::TempDir dir;
    testsupport::write_file(dir.file("d.txt"), text);
    RecordingParser parser;
    ParseRun run;
    run.ok = parser.LoadDescriptor(dir.file("d.txt"));
    run.commands = parser.commands;
    run.error = parser.mError;
    return run;
}

} // namespace

// The expected texts use ElementToText's form: parentheses, ", " separators and quotes kept. Lines
// whose first non-blank character is '#' are comments, but a mid-line '#' is an ordinary token.
// Commas act like spaces and empty items vanish ("1,2,,3" gives 1, 2, 3). Newlines and CRLF do not
// end a command; only ';' does.
TEST(DescParser, SplitsFilesIntoCommands)
{
    struct Case {
        const char* text;
        std::vector<std::string> commands;
    } cases[] = {
        {"# only a comment\n\n   # another\n\t\n", {}},
        {"", {}},
        {"A 1; B 2", {"(A, 1)", "(B, 2)"}},
        {"A 'x;y' \"p;q\"; B", {"(A, 'x;y', \"p;q\")", "(B)"}},
        {"A 1 # not a comment\n", {"(A, 1, #, not, a, comment)"}},
        {"Cmd (1 2\n 3)\n;Next", {"(Cmd, (1, 2, 3))", "(Next)"}},
        {"A 1,2,,3", {"(A, 1, 2, 3)"}},
        {"A (1 (2 3) ())", {"(A, (1, (2, 3), ()))"}},
        {"A\r\n B\r\n;C", {"(A, B)", "(C)"}},
        {"A x\\ y", {"(A, x y)"}},                  // outside quotes a backslash escapes in the splitter
        {"A 'it\\'s'", {"(A, 'it's')"}},           // an escaped quote neither opens nor closes
        {"A \"a\\\\b\"", {"(A, \"a\\b\")"}},
        {";;  ; A", {"(A)"}},
    };
    // Each message includes the input text, so a failing case can be identified among the table
    // rows.
    for (const Case& c : cases) {
        const ParseRun run = Parse(c.text);
        EXPECT_TRUE(run.ok) << c.text << ": " << run.error;
        EXPECT_EQ(run.commands, c.commands) << c.text;
    }
}

// A ')' with no open list, a '(' glued to a word, an unclosed list or quote, and a command that
// starts with a list are each rejected with their own message.
TEST(DescParser, SplitErrors)
{
    struct Case {
        const char* text;
        const char* error;
    } cases[] = {
        {"A 1)", "Unexpected List End"},
        {"A x(1)", "Unexpected List Start"},
        {"A (1 2", "Unterminated List"},
        {"A 'abc", "Unterminated Single Quotes"},
        {"A \"abc", "Unterminated Double Quotes"},
        {"(A) 1", "Missing Command"},
    };
    for (const Case& c : cases) {
        const ParseRun run = Parse(c.text);
        EXPECT_FALSE(run.ok) << c.text;
        EXPECT_EQ(run.error, c.error) << c.text;
    }
}

// B is never handled, so the recorded commands stop at "(fail)" and the load reports failure.
TEST(DescParser, AFailedCommandStopsTheFile)
{
    const ParseRun run = Parse("A; fail; B");
    EXPECT_FALSE(run.ok);
    EXPECT_EQ(run.commands, (std::vector<std::string>{"(A)", "(fail)"}));
}

// A path that cannot be opened makes LoadDescriptor return false without any command being
// handled.
TEST(DescParser, MissingFileFails)
{
    RecordingParser parser;
    EXPECT_FALSE(parser.LoadDescriptor("/no/such/folder/descriptor.txt"));
}

// Nesting beyond kMaxListDepth is expected to be refused with the same "Unexpected List Start"
// message instead of recursing 100000 levels. Exactly kMaxListDepth levels must still parse, so
// the limit is inclusive.
TEST(DescParser, DeepNestingIsRefusedWithoutExhaustingTheStack)
{
    const ParseRun run = Parse("A " + std::string(100000, '(') + std::string(100000, ')'));
    EXPECT_FALSE(run.ok);
    EXPECT_EQ(run.error, "Unexpected List Start");
    EXPECT_TRUE(Parse("A " + std::string(DescParser::kMaxListDepth, '(') +
                      std::string(DescParser::kMaxListDepth, ')'))
                    .ok);
}

TEST(DescParser, CommandLinesAreCountedFromOne)
{
    testsupport::TempDir dir;
    testsupport::write_file(dir.file("d.txt"), "A\n\n# c\nB; C\nD\n  E 1\n;F");
    RecordingParser parser;
    ASSERT_TRUE(parser.LoadDescriptor(dir.file("d.txt")));
    EXPECT_EQ(parser.commands, (std::vector<std::string>{"(A, B)", "(C, D, E, 1)", "(F)"}));
    EXPECT_EQ(parser.lines, (std::vector<int>{1, 4, 7}));
    EXPECT_EQ(parser.mCurrentLine, 0);
    EXPECT_TRUE(parser.mCurrentLineText.empty());
}

// Unquote removes one pair of matching outer quotes and collapses a doubled double quote to one.
// The test expects the bare token "" to unquote to a single double quote. IsLiteral accepts signed
// numbers and quoted strings, but not names, empty text or lists.
TEST(DescParser, UnquoteAndLiterals)
{
    struct Case {
        const char* token;
        const char* unquoted;
    } cases[] = {
        {"\"abc\"", "abc"}, {"'abc'", "abc"}, {"\"a\"\"b\"", "a\"b"}, {"\"\"", "\""},
        {"'a\"b'", "a\"b"}, {"plain", "plain"}, {"", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DescParser::Unquote(c.token), c.unquoted) << c.token;
    for (const char* literal : {"1", "-3", "+4", "'x'", "\"y\""})
        EXPECT_TRUE(DescParser::IsLiteral(literal)) << literal;
    for (const char* name : {"name", "_x", "", "(1)"})
        EXPECT_FALSE(DescParser::IsLiteral(name)) << name;
}

// Define keys are stored upper-case here while lookups use "nums", "Pair" and "pair", so name
// resolution is expected to ignore case. A word naming a list define expands to that list, so
// "(pair)" yields a list holding the list.
TEST(DescParser, ValuesResolveThroughDefines)
{
    RecordingParser parser;
    parser.mDefineMap["NUMS"] = std::make_unique<SingleDataElement>("7");
    auto list = std::make_unique<ListDataElement>();
    list->mElementVector.push_back(std::make_unique<SingleDataElement>("1"));
    list->mElementVector.push_back(std::make_unique<SingleDataElement>("0x10"));
    parser.mDefineMap["PAIR"] = std::move(list);

    ListDataElement source;
    std::size_t pos = 0;
    ASSERT_TRUE(parser.ParseToList("(nums 'q' -2 Pair (pair))", &source, false, &pos));
    ListDataElement resolved;
    ASSERT_TRUE(parser.ElementToList(source.at(0), resolved));
    EXPECT_EQ(parser.ElementToText(&resolved), "(7, q, -2, (1, 0x10), ((1, 0x10)))");

    std::vector<int> ints;
    SingleDataElement pairName("pair");
    // The define's "0x10" is read as hexadecimal, giving 16.
    ASSERT_TRUE(parser.ElementToIntList(&pairName, ints));
    EXPECT_EQ(ints, (std::vector<int>{1, 16}));

    SingleDataElement unknown("nothing");
    std::vector<std::string> strings;
    // An unknown name fails and sets mError to the quoted name, which later assertions compare
    // exactly.
    EXPECT_FALSE(parser.ElementToStringList(&unknown, strings));
    EXPECT_EQ(parser.mError, "Unable to Dereference \"nothing\"");

    SingleDataElement numsName("NUMS");
    std::string text;
    ASSERT_TRUE(parser.ElementToString(&numsName, text));
    EXPECT_EQ(text, "7");
    EXPECT_FALSE(parser.ElementToString(&pairName, text)); // a list is no string
    EXPECT_FALSE(parser.ElementToStringList(&numsName, strings)); // a single define is no list

    ListDataElement bad;
    pos = 0;
    // "x2" is neither a literal nor a define, so the whole int list fails with the dereference
    // error for that entry.
    ASSERT_TRUE(parser.ParseToList("(1 x2)", &bad, false, &pos));
    EXPECT_FALSE(parser.ElementToIntList(bad.at(0), ints));
    EXPECT_EQ(parser.mError, "Unable to Dereference \"x2\"");
    std::vector<double> doubles;
    ListDataElement reals;
    pos = 0;
    // The text parses into two lists. The second holds "1e3", which ElementToDoubleList is
    // expected to reject, so exponent notation is not a valid real here.
    ASSERT_TRUE(parser.ParseToList("(0.5 -1 2.25) (1e3)", &reals, false, &pos));
    ASSERT_TRUE(parser.ElementToDoubleList(reals.at(0), doubles));
    EXPECT_EQ(doubles, (std::vector<double>{0.5, -1.0, 2.25}));
    EXPECT_FALSE(parser.ElementToDoubleList(reals.at(1), doubles));
}

// FontData commands

namespace {

// The outcome of one fixture Load: whether the data ended up initialised, the popups shown, and
// FontData's error text.
struct FontRun {
    bool loaded;
    std::vector<std::string> popups;
    std::string error;
};

// Each test owns one PopupApp and descriptor folder. data is replaced on every Load, so tests can
// read the state left by their last load.
class FontDataTest : public ::testing::Test {
protected:
    // A new FontData is made per call because a FontData loads only once (LoadsOnlyOnce). The
    // return value is checked against mInitialized so that loaded means both.
    FontRun Load(const std::string& text)
    {
        const std::string path = files.Write(text);
        data = std::make_unique<FontData>();
        app.popups.clear();
        const bool result = data->LoadDescriptorFile(&app, path);
        EXPECT_EQ(result, data->mInitialized);
        return FontRun{data->mInitialized, app.popups, data->mError};
    }
    fonttest::PopupApp app;
    fonttest::DescriptorDir files;
    std::unique_ptr<FontData> data;
};

} // namespace

// Command and layer names match regardless of case ("createlayer l" then "L"). Error strings are
// compared exactly as the loader emits them. glyphs.png is 12 pixels wide
// (EscapedPathInsideQuotes), so a width of 13 from x 0, or a negative x, is out of bounds. Char
// widths take one-character strings and kerning pairs take two-character strings.
TEST_F(FontDataTest, CommandErrors)
{
    struct Case {
        const char* text;
        const char* error; // empty: loads
    } cases[] = {
        {"CreateLayer L; LayerSetHeight L 3", ""},
        {"createlayer l; LAYERSETHEIGHT L 3", ""},
        {"Frobnicate 1", "Unknown Command"},
        {"CreateLayer", "Invalid Number of Parameters"},
        {"SetDefaultPointSize 1 2", "Invalid Number of Parameters"},
        {"SetDefaultPointSize x", "Invalid Paramater Type"},
        {"SetDefaultPointSize (1)", "Invalid Paramater Type"},
        {"Define 1abc 3", "Invalid Paramater Type"},
        {"Define (a) 3", "Invalid Paramater Type"},
        {"Define a (b)", "Unable to Dereference \"b\""},
        {"LayerSetHeight Nope 3", "Invalid Paramater Type"},
        {"CreateLayer L; LayerSetHeight (L) 3", "Invalid Paramater Type"},
        {"CreateLayer L; LayerSetDrawMode L 2", "Invalid Paramater Type"},
        {"CreateLayer L; LayerSetDrawMode L 1", ""},
        {"CreateLayer L; LayerSetOffset L (1 2 3)", "Invalid Paramater Type"},
        {"CreateLayer L; LayerSetCharWidths L ('a' 'b' 'c') (1 2)", "List Size Mismatch"},
        {"CreateLayer L; LayerSetCharWidths L ('a' 'bb') (1 2)", "Invalid Paramater Type"},
        {"CreateLayer L; LayerSetImageMap L ('a') ((0 0 1 1))", "Layer image not set"},
        {"CreateLayer L; LayerSetImage L 'missing.png'", "Failed to Load Image"},
        {"CreateLayer L; LayerSetImage L 'glyphs.png'; LayerSetImageMap L ('a') ((0 0 13 1))",
         "Image rectangle out of bounds"},
        {"CreateLayer L; LayerSetImage L 'glyphs.png'; LayerSetImageMap L ('a') ((-1 0 1 1))",
         "Image rectangle out of bounds"},
        {"CreateLayer L; LayerSetImage L 'glyphs.png'; LayerSetImageMap L ('a') ((0 0 1))", "Invalid Paramater Type"},
        {"CreateLayer L; LayerSetColorMult L (1 1 1)", "Invalid Paramater Type"},
        {"CreateLayer L; LayerSetColorMult L (1 1 1 2)", "Invalid Paramater Type"},
        {"CreateLayer L; LayerSetKerningPairs L ('ab' 'c') (1 2)", "Invalid Paramater Type"},
        {"SetCharMap ('a' 'b') ('c')", "List Size Mismatch"},
        {"CreateLayerFrom X Nope", "Invalid Paramater Type"},
        {"CreateHorzSpanRectList R (0 0 0) (1 2)", "Invalid Paramater Type"},
    };
    // A case must load exactly when it expects no error, and every failing case must have shown at
    // least one popup.
    for (const Case& c : cases) {
        const FontRun run = Load(c.text);
        const std::string expected = c.error;
        EXPECT_EQ(run.loaded, expected.empty()) << c.text;
        if (!expected.empty()) {
            EXPECT_EQ(run.error, expected) << c.text;
            ASSERT_FALSE(run.popups.empty()) << c.text;
        }
    }
}

// Each "Define A (A A)" doubles the list, so 40 rounds would reach 2^41 entries; the load is
// expected to stop with a type error first. The 200-level chain of single-element lists is
// expected to fail as well.
TEST_F(FontDataTest, DefinesCannotDoubleWithoutBound)
{
    std::string text = "Define A (1 2);";
    for (int i = 0; i < 40; ++i)
        text += "Define A (A A);";
    const FontRun run = Load(text);
    EXPECT_FALSE(run.loaded);
    EXPECT_EQ(run.error, "Invalid Paramater Type");

    text = "Define A 1;";
    for (int i = 0; i < 200; ++i)
        text += "Define A (A);";
    EXPECT_FALSE(Load(text).loaded); // nesting through defines is bounded too
}

// For an undefined layer, the conversion popup comes first and the command's own type error
// follows, giving two popups. Define reports only the dereference failure.
TEST_F(FontDataTest, ConversionErrorsAreReportedBeforeTheCommandFails)
{
    FontRun run = Load("LayerSetAscent Ghost 3");
    ASSERT_EQ(run.popups.size(), 2u);
    EXPECT_NE(run.popups[0].find("Undefined Layer"), std::string::npos);
    EXPECT_NE(run.popups[1].find("Invalid Paramater Type"), std::string::npos);

    run = Load("Define a (b)");
    ASSERT_EQ(run.popups.size(), 1u); // Define stops after the dereference error alone
}

TEST_F(FontDataTest, ErrorMessagesNameTheFileLineAndCommand)
{
    const FontRun run = Load("# header\n\n\n\n\n\n\n\n\n\n\nCreateLayer A;\nLayerSetAscent A\n  oops");
    ASSERT_FALSE(run.loaded);
    ASSERT_EQ(run.popups.size(), 1u);
    EXPECT_EQ(run.popups[0], "Font Descriptor Error in " + files.dir.file("font.txt") +
                                 "\r\nInvalid Paramater Type on Line 13:\r\n\r\nLayerSetAscent A\noops");
}

// "a" clashes with "A" regardless of case: a popup is shown but loading continues. The list still
// gains a second layer, whose ascent stays 0, while "LayerSetAscent A" reaches the first.
TEST_F(FontDataTest, ExistingLayerNameIsReportedAndIgnored)
{
    const FontRun run = Load("CreateLayer A; CreateLayer a; LayerSetAscent A 4");
    EXPECT_TRUE(run.loaded);
    ASSERT_EQ(run.popups.size(), 1u);
    EXPECT_NE(run.popups[0].find("Layer Already Exists"), std::string::npos);
    ASSERT_EQ(data->mFontLayerList.size(), 2u);
    EXPECT_EQ(data->mFontLayerList.front().mAscent, 4);
    EXPECT_EQ(data->mFontLayerList.back().mAscent, 0);
}

// Trace: the widths 5, 6 and 7 are laid side by side from x 0, giving x values 0, 5 and 11, each
// with y 0 and height 20. Define copies the value named by Rects, and a quoted string define keeps
// its quotes.
TEST_F(FontDataTest, SpanRectListsAndDefines)
{
    ASSERT_TRUE(Load("CreateHorzSpanRectList Rects (0 0 0 20) (5 6 7); Define Copy Rects; Define Word \"hi\"").loaded);
    EXPECT_EQ(data->ElementToText(data->FindDefine("rects")), "((0, 0, 5, 20), (5, 0, 6, 20), (11, 0, 7, 20))");
    EXPECT_EQ(data->ElementToText(data->FindDefine("COPY")), "((0, 0, 5, 20), (5, 0, 6, 20), (11, 0, 7, 20))");
    EXPECT_EQ(data->ElementToText(data->FindDefine("word")), "\"hi\"");
}

// Hex colours are 0xAARRGGBB, so 0x80FF0000 gives red 255 and alpha 128. The test expects alpha
// 255 for 0x0000FF00, whose top byte is zero. List channels scale by 255, and 0.5 gives 127.
TEST_F(FontDataTest, Colours)
{
    ASSERT_TRUE(Load("CreateLayer A; LayerSetColorMult A 0x80FF0000; LayerSetColorAdd A 0x0000FF00;"
                     "CreateLayer B; LayerSetColorMult B (0.5, 1, 0, 1.0)")
                    .loaded);
    const auto& a = data->mFontLayerList.front();
    const auto& b = data->mFontLayerList.back();
    auto channels = [](const Color& c) { return std::vector<int>{c.mRed, c.mGreen, c.mBlue, c.mAlpha}; };
    EXPECT_EQ(channels(a.mColorMult), (std::vector<int>{255, 0, 0, 128}));
    EXPECT_EQ(channels(a.mColorAdd), (std::vector<int>{0, 255, 0, 255}));
    EXPECT_EQ(channels(b.mColorMult), (std::vector<int>{127, 255, 0, 255}));
}

// The invalid 'bc' entry fails the load, but 'a' and 'd' are still assigned. A length mismatch is
// detected before any entry is assigned.
TEST_F(FontDataTest, ListCommandsAssignTheValidEntries)
{
    EXPECT_FALSE(Load("CreateLayer L; LayerSetCharWidths L ('a' 'bc' 'd') (1 2 3)").loaded);
    const auto& layer = data->mFontLayerList.front();
    EXPECT_EQ(layer.mCharData['a'].mWidth, 1);
    EXPECT_EQ(layer.mCharData['b'].mWidth, 0);
    EXPECT_EQ(layer.mCharData['d'].mWidth, 3);

    EXPECT_FALSE(Load("CreateLayer L; LayerSetCharWidths L ('a' 'b' 'c') (1 2)").loaded);
    EXPECT_EQ(data->mFontLayerList.front().mCharData['a'].mWidth, 0); // a mismatch assigns nothing
}

// With a 12-pixel-wide image, (8 0 5 8) reaches x 13, so 'a' is assigned and both later entries,
// including 'c', are skipped. In the second load, the default height is the largest of height plus
// y offset over the glyphs: 'a' gives 8 + 0 and 'x' gives 2 + 3, so the result is 8.
TEST_F(FontDataTest, ImageMapStopsAtTheFirstRectangleOutsideTheImage)
{
    EXPECT_FALSE(Load("CreateLayer L; LayerSetImage L 'glyphs.png'; LayerSetCharOffsets L ('x') ((0 3));"
                      "LayerSetImageMap L ('a' 'b' 'c') ((0 0 4 8) (8 0 5 8) (0 0 1 1))")
                     .loaded);
    const auto& layer = data->mFontLayerList.front();
    EXPECT_EQ(layer.mCharData['a'].mImageRect, Rect(0, 0, 4, 8));
    EXPECT_EQ(layer.mCharData['c'].mImageRect, Rect());

    ASSERT_TRUE(Load("CreateLayer L; LayerSetImage L 'glyphs.png'; LayerSetCharOffsets L ('x') ((0 3));"
                     "LayerSetImageMap L ('a' 'x') ((0 0 4 8) (4 0 4 2))")
                    .loaded);
    EXPECT_EQ(data->mFontLayerList.front().mDefaultHeight, 8); // max(8 + 0, 2 + 3)
}

// An unquoted word inside a list is read as a define name. Undefined, it yields a dereference
// popup followed by the command's error. Defined as 'heavy', the tag is upper-cased with its
// quotes kept.
TEST_F(FontDataTest, UnquotedWordsInListsNameDefines)
{
    const FontRun run = Load("CreateLayer L; LayerRequireTags L (bold)");
    EXPECT_FALSE(run.loaded);
    ASSERT_EQ(run.popups.size(), 2u);
    EXPECT_NE(run.popups[0].find("Unable to Dereference \"bold\""), std::string::npos);
    ASSERT_TRUE(Load("Define Bold 'heavy'; CreateLayer L; LayerRequireTags L (bold)").loaded);
    EXPECT_EQ(data->mFontLayerList.front().mRequiredTags, (std::vector<std::string>{"'HEAVY'"}));
}

// 0x1FF is expected to be stored as -1, which matches its low byte 0xFF read as a signed 8-bit
// value. Tags are stored upper-case. CreateLayerFrom copies L's data, including 'b''s order, into
// a new last layer that mFontLayerMap lists under "M".
TEST_F(FontDataTest, KerningOrdersCharMapAndTags)
{
    ASSERT_TRUE(Load("CreateLayer L; LayerSetKerningPairs L ('AV' 'To') (-3 0x1FF);"
                     "LayerSetCharOrders L ('a' 'b') (-200 200); LayerRequireTags L ('bold' 'Big');"
                     "LayerExcludeTags L ('x'); LayerPointRange L 10 12; SetCharMap ('a') ('b');"
                     "CreateLayerFrom M L")
                    .loaded);
    const auto& layer = data->mFontLayerList.front();
    EXPECT_EQ(layer.mCharData['A'].mKerningOffsets['V'], -3);
    EXPECT_EQ(layer.mCharData['T'].mKerningOffsets['o'], -1);
    EXPECT_EQ(layer.mCharData['a'].mOrder, -200);
    EXPECT_EQ(layer.mRequiredTags, (std::vector<std::string>{"BOLD", "BIG"}));
    EXPECT_EQ(layer.mExcludedTags, (std::vector<std::string>{"X"}));
    EXPECT_EQ(layer.mMinPointSize, 10);
    EXPECT_EQ(layer.mMaxPointSize, 12);
    EXPECT_EQ(data->mCharMap['a'], 'b');
    EXPECT_EQ(data->mFontLayerList.back().mCharData['b'].mOrder, 200); // the copy
    EXPECT_EQ(data->mFontLayerMap.at("M"), &data->mFontLayerList.back());
}

// The file holds 'sub\\glyphs.png'; the backslash escape inside quotes leaves sub\glyphs.png,
// which is expected to reach the copy under sub.
TEST_F(FontDataTest, EscapedPathInsideQuotes)
{
    std::filesystem::create_directory(files.dir.file("sub"));
    std::filesystem::copy_file(files.dir.file("glyphs.png"), files.dir.file("sub/glyphs.png"));
    ASSERT_TRUE(Load("CreateLayer L; LayerSetImage L 'sub\\\\glyphs.png'").loaded) << data->mError;
    ASSERT_NE(data->mFontLayerList.front().mImage.GetImage(), nullptr);
    EXPECT_EQ(data->mFontLayerList.front().mImage.GetImage()->mWidth, 12);
}

TEST_F(FontDataTest, LayerImagesThatNameAFolderFailToLoad)
{
    // The folder itself (an empty file name), and folders named like pictures, which
    // open for reading on this system.
    std::filesystem::create_directory(files.dir.file("layer.tga"));
    std::filesystem::create_directory(files.dir.file("layer.gif"));
    // "./" names the folder itself and "layer" names nothing created here; every name must fail
    // with the same image error.
    for (const char* name : {"./", "layer.tga", "layer.gif", "layer"}) {
        const FontRun run = Load(std::string("CreateLayer L; LayerSetImage L '") + name + "'");
        EXPECT_FALSE(run.loaded) << name;
        EXPECT_EQ(run.error, "Failed to Load Image") << name;
    }
}

// A second load on the same FontData fails and keeps the point size from the first load.
TEST_F(FontDataTest, LoadsOnlyOnce)
{
    ASSERT_TRUE(Load("SetDefaultPointSize 9").loaded);
    EXPECT_FALSE(data->LoadDescriptorFile(&app, files.Write("SetDefaultPointSize 11")));
    EXPECT_EQ(data->mDefaultPointSize, 9);
}

// Trace: the first line "4 7" sets the space width to 4 and the ascent to 7. The glyphs a, b, c
// and Z are laid left to right at x 0, 3, 8 and 10, filling the 16-pixel-wide image. Their height
// comes from the 9-pixel image.
TEST(FontDataWidthList, ReadsWidthsAndMapsMissingCase)
{
    testsupport::TempDir dir;
    testsupport::write_file(dir.file("widths.txt"), "4 7\na 3\nb 5\nc 2\nZ 6\n");
    Zesty::MemoryImage image;
    std::vector<std::uint32_t> pixels(16 * 9, 0xFFFFFFFF);
    image.SetPixels(pixels.data(), 16, 9, true);
    FontData data;
    ASSERT_TRUE(data.LoadWidthList(&image, dir.file("widths.txt")));
    ASSERT_EQ(data.mFontLayerList.size(), 1u);
    const auto& layer = data.mFontLayerList.front();
    EXPECT_EQ(layer.mCharData[' '].mWidth, 4);
    EXPECT_EQ(layer.mAscent, 7);
    EXPECT_EQ(layer.mDefaultHeight, 9);
    EXPECT_EQ(layer.mCharData['a'].mImageRect, Rect(0, 0, 3, 9));
    EXPECT_EQ(layer.mCharData['b'].mImageRect, Rect(3, 0, 5, 9));
    EXPECT_EQ(layer.mCharData['c'].mImageRect, Rect(8, 0, 2, 9));
    EXPECT_EQ(layer.mCharData['Z'].mImageRect, Rect(10, 0, 6, 9));
    // Missing cases are mapped to the defined letter (A to a, z to Z), while a letter with no
    // glyph in either case, like D, maps to itself.
    EXPECT_EQ(data.mCharMap['A'], 'a');
    EXPECT_EQ(data.mCharMap['C'], 'c');
    EXPECT_EQ(data.mCharMap['z'], 'Z');
    EXPECT_EQ(data.mCharMap['D'], 'D');
    EXPECT_EQ(layer.mImage.GetImage(), &image);
    // The layer uses the caller's image without owning it, so image must outlive data.
    EXPECT_FALSE(layer.mImage.mOwnsUnshared);

    EXPECT_FALSE(data.LoadWidthList(&image, dir.file("widths.txt"))); // loaded already
    FontData missing;
    EXPECT_FALSE(missing.LoadWidthList(&image, dir.file("none.txt")));
    FontData absent;
    // A missing file with a null app is expected to fail without setting mInitialized.
    EXPECT_FALSE(absent.LoadDescriptorFile(nullptr, dir.file("none.txt")));
    EXPECT_FALSE(absent.mInitialized);
}

// The fixed seed makes the 900 mutated descriptors repeatable. Every third input starts from the
// folder-image fixture, which can reach the layer.tga folder created here. Each font is loaded,
// tagged, given a point size from 0 to 63, rendered into a 32x16 canvas and measured. At least one
// mutated file must still load.
TEST(FontDescriptorRobustness, MutatedDescriptorsNeverCrash)
{
    fonttest::PopupApp app;
    fonttest::DescriptorDir files;
    std::filesystem::create_directory(files.dir.file("layer.tga"));
    const std::string original = testsupport::read_file(fonttest::FixtureDir() + "/font.txt");
    const std::string folderImage = testsupport::read_file(fonttest::FixtureDir() + "/folder_image.txt");
    mutation::Mutator mutator(20261214);
    int loaded = 0;
    for (int i = 0; i < 900; ++i) {
        const std::string path = files.Write(mutator.mutate(i % 3 == 2 ? folderImage : original));
        Zesty::ImageFont font(&app, path);
        loaded += font.IsLoaded();
        font.AddTag("outlined");
        font.SetPointSize(static_cast<int>(mutator.next() % 64));
        auto canvas = std::make_unique<Zesty::MemoryImage>();
        canvas->Create(32, 16);
        Zesty::Graphics g(canvas.get());
        std::vector<Rect> areas;
        int width = 0;
        font.RenderString(&g, 1, 12, "ABC abc", Color(255, 255, 255, 255), g.mClipRect, &areas, &width);
        EXPECT_GE(font.GetStringWidth("CBA"), -1000000);
        // Popups are cleared after each iteration so they do not pile up across all 900 loads.
        app.popups.clear();
    }
    EXPECT_GT(loaded, 0);
}
