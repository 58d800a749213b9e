// The marked literals of this file are read back by the reparse tests below: keep the
// file free of raw string literals, whose quotes the reparse does not know.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <vector>

#include "engine/misc/PathUtils.h"
#include "platform/system/folders.h"
#include "platform/system/message_box.h"
#include "support/TestSupport.h"

#include "engine/TweakMacros.h"

namespace Zesty {
namespace {

// Collects the message boxes the reparse shows.
class TweakTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Records each box as "caption|text" and answers ok at once, so a reparse never waits on a
        // dialog.
        platform::set_message_box_handler([this](const platform::MessageBoxRequest& request) {
            boxes.push_back(request.caption + "|" + request.text);
            return platform::message_ok;
        });
    }
    // The empty handler is installed again so that boxes shown after this test do not reach the
    // destroyed fixture's vector.
    void TearDown() override { platform::set_message_box_handler({}); }

    std::vector<std::string> boxes;
};

// Runs first: nothing in the program has used a marked literal yet.
TEST_F(TweakTest, FirstReparseWithNothingInUseWarnsWithNoFiles)
{
    // The expected result depends on this test running first: no file in the tweak table is in use
    // yet, so the reparse returns false and its warning lists no files.
    EXPECT_FALSE(ReparseTweakables());
    EXPECT_EQ(boxes, std::vector<std::string>{"ZURAVA WARNING!|WARNING: No file changes detected.  Files parsed: \r\n  none"});
}

struct SuffixCase {
    const char* name;
    const char* text;
    bool accepted;
    const char* path;
    int line;
    int counter;
};

class SplitTweakSuffixTest : public ::testing::TestWithParam<SuffixCase> {};

TEST_P(SplitTweakSuffixTest, CutsPathLineAndCounter)
{
    const SuffixCase& c = GetParam();
    std::string text = c.text;
    std::int32_t line = -1, counter = -1;
    // On rejection the text must come back exactly as passed in; on success it is cut down to the
    // path, and line and counter are filled in.
    EXPECT_EQ(SplitTweakSuffix(text, line, counter), c.accepted);
    if (c.accepted) {
        EXPECT_EQ(text, c.path);
        EXPECT_EQ(line, c.line);
        EXPECT_EQ(counter, c.counter);
    } else {
        EXPECT_EQ(text, c.text);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Table, SplitTweakSuffixTest,
    ::testing::Values(SuffixCase{"WindowsPath", "c:\\src\\board.cpp,120,3", true, "c:\\src\\board.cpp", 120, 3},
                      SuffixCase{"PathWithCommas", "a,1,2,3", true, "a,1", 2, 3},
                      SuffixCase{"NoCounter", "board.cpp,120", false, "", 0, 0},
                      SuffixCase{"NoDigitsAtTheEnd", "board.cpp", false, "", 0, 0},
                      SuffixCase{"DigitsOnly", "12,3", false, "", 0, 0},
                      SuffixCase{"Empty", "", false, "", 0, 0},
                      SuffixCase{"EmptyLine", "b.cpp,,3", false, "", 0, 0}),
    [](const ::testing::TestParamInfo<SuffixCase>& info) { return std::string(info.param.name); });

struct ParseCase {
    const char* name;
    const char* source;
    bool text;
    const char* textValue;
    bool integer;
    int intValue;
    bool floating;
    double doubleValue;
};

class ParseTweakTest : public ::testing::TestWithParam<ParseCase> {};

TEST_P(ParseTweakTest, ParsesEachKind)
{
    const ParseCase& c = GetParam();
    // Registers BOARD_WIDTH as 8 so that a name can be read as an integer; the clear at the end
    // keeps the name out of other tests.
    TweakConstantNames()["BOARD_WIDTH"] = 8;
    std::string text = "old";
    std::int32_t integer = -1;
    double floating = -1.0;
    // Each source is tried as text, as an integer and as a double in turn. Every source ends with
    // the ")" that closes the macro call.
    EXPECT_EQ(ParseTweakText(text, c.source), c.text);
    EXPECT_EQ(ParseTweakInt(integer, c.source), c.integer);
    EXPECT_EQ(ParseTweakDouble(floating, c.source), c.floating);
    if (c.text) {
        EXPECT_EQ(text, c.textValue);
    }
    // The integer and the double are compared even when parsing fails: those rows expect 0, not
    // the -1 set above, so a failed number parse still writes zero.
    EXPECT_EQ(integer, c.intValue);
    EXPECT_DOUBLE_EQ(floating, c.doubleValue);
    TweakConstantNames().clear();
}

INSTANTIATE_TEST_SUITE_P(
    Table, ParseTweakTest,
    ::testing::Values(ParseCase{"Integer", "7)", false, "", true, 7, true, 7.0},
                      ParseCase{"Negative", "-12)", false, "", true, -12, true, -12.0},
                      ParseCase{"Hexadecimal", "0x1F)", false, "", true, 31, false, 0.0},
                      ParseCase{"NegativeHexadecimal", "-0x10)", false, "", false, 0, false, 0.0},
                      ParseCase{"FloatSuffix", "3.5f)", false, "", false, 0, true, 3.5},
                      ParseCase{"Fraction", "-0.25)", false, "", false, 0, true, -0.25},
                      ParseCase{"TrailingText", "7 )", false, "", false, 0, false, 0.0},
                      ParseCase{"KnownName", "BOARD_WIDTH)", false, "", true, 8, false, 0.0},
                      ParseCase{"UnknownName", "HEIGHT)", false, "", false, 0, false, 0.0},
                      ParseCase{"TextWithTab", "\"a\\tb\")", true, "a\tb", false, 0, false, 0.0},
                      ParseCase{"TextEscapes", "\"q\\\"\\\\\\n\" )", true, "q\"\\\n", false, 0, false, 0.0},
                      ParseCase{"UnknownEscape", "\"a\\qb\")", false, "", false, 0, false, 0.0},
                      ParseCase{"OpenText", "\"abc", false, "", false, 0, false, 0.0}),
    [](const ::testing::TestParamInfo<ParseCase>& info) { return std::string(info.param.name); });

// A block laid out as a use site lays it out, in a buffer of the test.
std::vector<char> MakeBlock(const std::string& text)
{
    // The head before the marker is kTweakMarkerOffset bytes long, so the marker sits where
    // ScanTweakRange looks for it from the block start. The zero pushed last ends the text.
    std::vector<char> block(kTweakMarkerOffset, 0);
    block[0] = 1;
    block.insert(block.end(), kTweakMarker, kTweakMarker + kTweakMarkerLength);
    block.insert(block.end(), text.begin(), text.end());
    block.push_back(0);
    return block;
}

TEST(FindTweakMarkerTest, FindsMarkersThatEndInsideTheRange)
{
    std::vector<char> memory(64, 'x');
    // Markers at offsets 5 and 40; searches starting at start+6 begin past the first one.
    std::memcpy(&memory[5], kTweakMarker, kTweakMarkerLength);
    std::memcpy(&memory[40], kTweakMarker, kTweakMarkerLength);
    const char* start = memory.data();
    EXPECT_EQ(FindTweakMarker(start, memory.size(), start), start + 5);
    EXPECT_EQ(FindTweakMarker(start, memory.size(), start + 6), start + 40);
    EXPECT_EQ(FindTweakMarker(start, 50, start + 6), nullptr); // the second one ends at 51
    EXPECT_EQ(FindTweakMarker(start, 51, start + 6), start + 40);
    // A range of 8 bytes ends before the marker at offset 5 is complete, so nothing is found.
    EXPECT_EQ(FindTweakMarker(start, 8, start), nullptr);
}

TEST(ScanTweakRangeTest, RegistersEachBlockByFileAndLine)
{
    // Seven bytes of filler put the first block at an odd offset instead of at the buffer start.
    std::vector<char> memory(7, 'x');
    const std::vector<char> first = MakeBlock("/scan/a.cpp,10,1");
    // This text has no counter, so SplitTweakSuffix rejects it and the block is not registered.
    const std::vector<char> broken = MakeBlock("/scan/a.cpp,11");
    const std::vector<char> replacing = MakeBlock("/scan/a.cpp,10,4");
    const std::size_t firstAt = memory.size();
    memory.insert(memory.end(), first.begin(), first.end());
    memory.insert(memory.end(), broken.begin(), broken.end());
    const std::size_t replacingAt = memory.size();
    memory.insert(memory.end(), replacing.begin(), replacing.end());
    memory.insert(memory.end(), {'y', 'y'});

    ASSERT_TRUE(ScanTweakRange(memory.data(), memory.size()));
    const TweakFile& file = GetTweakTable().at("/scan/a.cpp");
    // Scanning only registers blocks; the file becomes used once a block is hooked, as checked
    // below.
    EXPECT_FALSE(file.mUsed);
    ASSERT_EQ(file.mLines.size(), 1u);
    EXPECT_EQ(file.mLines.at(10).mBlock, reinterpret_cast<TweakBlock*>(memory.data() + replacingAt));
    EXPECT_EQ(file.mLines.at(10).mCounter, 4);
    (void)firstAt;

    // The first block was replaced in the table, yet hooking it still makes a value, stores it in
    // the block and clears mUnhooked.
    auto* block = reinterpret_cast<TweakBlock*>(memory.data() + firstAt);
    TweakValue* value = HookTweakBlock(block);
    EXPECT_EQ(block->mUnhooked, 0);
    EXPECT_EQ(block->mValue, value);
    EXPECT_FALSE(value->mModified);
    EXPECT_TRUE(GetTweakTable().at("/scan/a.cpp").mUsed);
    // Removed because the buffers die with this test, and later reparses must not reach this
    // file's entries.
    GetTweakTable().erase("/scan/a.cpp");

    const std::vector<char> cut = MakeBlock("/scan/b.cpp,1,1");
    // The length stops before the closing zero, so the block is rejected; starting one byte in
    // leaves too little room for the head before the marker.
    EXPECT_FALSE(ScanTweakRange(cut.data(), cut.size() - 1)); // the zero byte lies outside
    EXPECT_FALSE(ScanTweakRange(cut.data() + 1, cut.size() - 1)); // no room for the head
}

TEST(TweakUseTest, MarkedLiteralsKeepTheirValueAndLieInTheProgramImage)
{
    // The three marked uses sit on the three lines after this one, which the loop below checks one
    // by one.
    const int line = __LINE__ + 1;
    const int seven = M(7);
    const double half = M2(0.5);
    const char* word = M("word");
    EXPECT_EQ(seven, 7);
    EXPECT_DOUBLE_EQ(half, 0.5);
    EXPECT_STREQ(word, "word");

    const TweakTable& table = GetTweakTable();
    // Running the macros marked this source file as used.
    ASSERT_EQ(table.count(__FILE__), 1u);
    EXPECT_TRUE(table.at(__FILE__).mUsed);
    // Scans the running program for the blocks the macros placed there. Each block's text must
    // start with this file's name and a comma, and rfind at position 0 is a prefix test.
    ScanImageForTweaks();
    const TweakFile& file = GetTweakTable().at(__FILE__);
    for (int l = line; l < line + 3; ++l) {
        ASSERT_EQ(file.mLines.count(l), 1u) << l;
        const TweakBlock* block = file.mLines.at(l).mBlock;
        EXPECT_EQ(block->mUnhooked, 0);
        EXPECT_EQ(std::string(block->Text()).rfind(__FILE__ ",", 0), 0u);
    }
}

TEST(TweakUseTest, UseSiteReadsTheStoredValueOnceModified)
{
    auto data = MakeTweakBlock("ZESTYZURAVA/use/x.cpp,3,0");
    // The first read hooks the block and, while the value is unmodified, returns the literal
    // passed in.
    EXPECT_FLOAT_EQ(ReadTweak(data, 2.5f), 2.5f);
    TweakValue* value = reinterpret_cast<TweakBlock*>(&data)->mValue;
    ASSERT_NE(value, nullptr);
    EXPECT_TRUE(GetTweakTable().at("/use/x.cpp").mUsed);
    GetTweakTable().erase("/use/x.cpp");

    // Once mModified is set, each read returns the stored value of the literal's type: double for
    // 2.5f, int for 1 and text for "old".
    value->mModified = true;
    value->mDoubleValue = 4.25;
    value->mIntValue = 9;
    value->mTextValue = "new";
    EXPECT_FLOAT_EQ(ReadTweak(data, 2.5f), 4.25f);
    EXPECT_EQ(ReadTweak(data, 1), 9);
    EXPECT_STREQ(ReadTweak(data, "old"), "new");
    // With the stored double at 0.0, a double read falls back to the stored int, so 9 comes back
    // as 9.0.
    value->mDoubleValue = 0.0; // an integer typed over a floating-point literal
    EXPECT_DOUBLE_EQ(ReadTweak(data, 2.5), 9.0);
}

// A source file of the test's, with blocks that name it.
class TweakReparseTest : public TweakTest {
protected:
    void SetUp() override
    {
        TweakTest::SetUp();
        path = dir.path() + "/board.cpp";
        for (int line = 2; line <= 9; ++line) {
            blocks.push_back(MakeBlock(path + "," + std::to_string(line) + ",0"));
            ScanTweakRange(blocks.back().data(), blocks.back().size());
        }
        // The use on line 2 has run: its file is in use.
        HookTweakBlock(Block(2));
    }
    void TearDown() override
    {
        GetTweakTable().erase(path);
        TweakTest::TearDown();
    }

    TweakBlock* Block(int line) { return reinterpret_cast<TweakBlock*>(blocks[static_cast<std::size_t>(line - 2)].data()); }
    const TweakValue& Value(int line) { return *Block(line)->mValue; }

    void Write(const std::string& text, int secondsAhead)
    {
        std::ofstream(path) << text;
        // Sets the modification time ahead of now by the given seconds, so the reparse sees a
        // newer time for the file than before.
        std::filesystem::last_write_time(path, std::filesystem::file_time_type::clock::now() +
                                                   std::chrono::seconds(secondsAhead));
    }

    testsupport::TempDir dir;
    std::string path;
    std::vector<std::vector<char>> blocks;
};

const char* const kSource = "// board\n"                       // 1
                            "  float speed = M(3.5f);\n"        // 2
                            "  auto s = M(\"a\\tb\");\n"        // 3
                            "  int n = M(7) + xM(5);\n"         // 4
                            "  /* M(9)\n"                       // 5
                            "     M(9) */ int k = _M(5);\n"    // 6
                            "  f(\"M(8)\", (M(6)), M1(4));\n"  // 7
                            "  // M(\\\n"                      // 8
                            "  M(1)\n";                         // 9

TEST_F(TweakReparseTest, ChangedFileStoresEachMarkedLiteral)
{
    Write(kSource, 30);
    EXPECT_TRUE(ReparseTweakables());
    EXPECT_TRUE(boxes.empty());

    // The float literal 3.5f is stored as the double 3.5, and the int stays 0.
    EXPECT_TRUE(Value(2).mModified);
    EXPECT_DOUBLE_EQ(Value(2).mDoubleValue, 3.5);
    EXPECT_EQ(Value(2).mIntValue, 0);
    EXPECT_EQ(Value(3).mTextValue, "a\tb");
    EXPECT_EQ(Value(4).mIntValue, 7);
    EXPECT_EQ(Value(6).mIntValue, 5);
    EXPECT_EQ(Value(7).mIntValue, 6); // the first marked literal of the line
    // Blocks met unhooked are hooked by the reparse; comments hold no literal.
    EXPECT_EQ(Block(5)->mUnhooked, 1);
    EXPECT_EQ(Block(8)->mUnhooked, 1);
    EXPECT_EQ(Block(9)->mUnhooked, 1); // line 9 continues the comment of line 8

    // Again without an edit: the values are read again, and the warning names the file.
    Block(4)->mValue->mIntValue = 99;
    EXPECT_FALSE(ReparseTweakables());
    EXPECT_EQ(Value(4).mIntValue, 7);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].rfind("ZURAVA WARNING!|WARNING: No file changes detected.  Files parsed: \r\n  ", 0), 0u);
    EXPECT_NE(boxes[0].find(path), std::string::npos);
}

struct ErrorCase {
    const char* name;
    const char* source;
    const char* message; // %s the path, %d the line
    int line;
};

class TweakReparseErrorTest : public TweakReparseTest, public ::testing::WithParamInterface<ErrorCase> {};

TEST_P(TweakReparseErrorTest, ErrorStopsTheReparseAndKeepsEarlierValues)
{
    const ErrorCase& c = GetParam();
    Write(c.source, 30);
    EXPECT_FALSE(ReparseTweakables());
    ASSERT_EQ(boxes.size(), 1u);
    char expected[512];
    std::snprintf(expected, sizeof expected, c.message, path.c_str(), c.line);
    EXPECT_EQ(boxes[0], std::string("ZURAVA ERROR|") + expected);
    EXPECT_TRUE(Value(2).mModified);
    EXPECT_EQ(Value(2).mIntValue, 11);
}

INSTANTIATE_TEST_SUITE_P(
    Table, TweakReparseErrorTest,
    ::testing::Values(ErrorCase{"ParsingError", "\n  a = M(11);\n  b = M(-0x10);\n",
                                "ERROR in %s on line %d.  Parsing Error.", 3},
                      ErrorCase{"OpenQuote", "\n  a = M(11);\n  s = \"open;\n",
                                "ERROR in %s on line %d: Error parsing quotes", 3},
                      ErrorCase{"OpenComment", "\n  a = M(11);\n  /* open\n\n",
                                "ERROR in %s on line %d: Error parsing c comment", 4},
                      ErrorCase{"OpenLineComment", "\n  a = M(11);\n  // open \\\n",
                                "ERROR in %s on line %d: Error parsing c++ comment", 3}),
    [](const ::testing::TestParamInfo<ErrorCase>& info) { return std::string(info.param.name); });

TEST_F(TweakTest, RelativeSourcePathIsFoundFromTheProgramsFolder)
{
    // The compiler names sources relative to the build folder, where the program lies.
    testsupport::TempDir dir;
    const std::string source = dir.path() + "/rel.cpp";
    // The path is taken relative to the program's folder; the assert makes sure it really is
    // relative.
    const std::string relative =
        std::filesystem::relative(source, platform::program_folder()).string();
    ASSERT_NE(relative[0], '/');
    std::vector<char> block = MakeBlock(relative + ",2,0");
    ASSERT_TRUE(ScanTweakRange(block.data(), block.size()));
    HookTweakBlock(reinterpret_cast<TweakBlock*>(block.data()));
    std::ofstream(source) << "\n  x = M(42);\n";

    const std::string cwd = platform::current_folder();
    testsupport::TempDir elsewhere;
    // With the current folder moved elsewhere, the relative path can only be found from the
    // program's folder.
    platform::set_current_folder(elsewhere.path());
    ReparseTweakables();
    // Restored before any check, so a failing expectation cannot leave the process in the other
    // folder.
    platform::set_current_folder(cwd);
    GetTweakTable().erase(relative);
    for (const std::string& box : boxes)
        EXPECT_EQ(box.find("ERROR"), std::string::npos) << box;
    EXPECT_EQ(reinterpret_cast<TweakBlock*>(block.data())->mValue->mIntValue, 42);
}

TEST_F(TweakReparseTest, MissingFileIsShownAndFails)
{
    // The fixture never writes board.cpp, so opening it fails: one error box, and the reparse
    // returns false.
    EXPECT_FALSE(ReparseTweakables());
    EXPECT_EQ(boxes, std::vector<std::string>{"ZURAVA ERROR!|ERROR: Unable to open " + path + " for reparsing."});
}

} // namespace
} // namespace Zesty
