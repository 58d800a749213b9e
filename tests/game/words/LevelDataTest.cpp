/*
 * Tests how LevelTable reads the levels section of an XML game file, and how XmlParseLevelData
 * answers for one level by its 1-based number against that table. The tests also cover line
 * geometry, the save and load of a level, and how PointsSettings reads its section. Levels writes
 * a file to a temporary folder and loads it in its constructor, so every test starts from a
 * freshly read table. LogSink captures the game log for the duration of a test, so warnings and
 * error messages can be searched as text.
 */
#include "WordsTestSupport.h"

#include "core/ObjectStream.h"
#include "game/words/LevelData.h"
#include "game/words/PointsSettings.h"

#include <gtest/gtest.h>

#include <sstream>
#include <stdexcept>

using namespace quarn;
using namespace quarn::lexorb;

namespace {

// A levels table read from a file with this `levels` section body.
struct Levels {
    // The file wraps other_sections and then the levels body in a game root. The load result is
    // kept rather than asserted, so a test that expects a throw can build a Levels inside
    // EXPECT_THROW.
    explicit Levels(const std::string& levels_body, const std::string& other_sections = "")
    {
        testsupport::write_file(path, "<game>" + other_sections + "<levels>" + levels_body + "</levels></game>");
        loaded = table.load(path);
    }
    // dir must be declared before path: members are initialised in declaration order, and path's
    // initialiser calls dir.file.
    testsupport::TempDir dir;
    std::string path = dir.file("levels.xml");
    LevelTable table;
    bool loaded = false;
};

const char* five_lines = R"(<lines><line1 length="8" speed="10"/><line2 length="8" speed="20"/>)"
                         R"(<line3 length="8"/><line4 length="8"/><line5 length="8"/></lines>)";

TEST(LevelTableRead, LevelsStartFromTheLatestDefaultAndStateOnlyWhatDiffers)
{
    // Level 1 overrides only need_rows, so it gets time 120, board, bonuses and lines from the
    // first default. Level 2 overrides time, two bonuses and line2's speed. Level 3 overrides
    // nothing. Level 4 follows the second default.
    Levels levels(std::string(R"(<default time="120" need_rows="3"><board position="100;50" width="500"/>)") +
                  R"(<bonuses bomb="1.5" nothing="10"/>)" + five_lines + "</default>" +
                  R"(<level need_rows="4"/>)"
                  R"(<level time="90.5"><bonuses bomb="2" x2="0.5"/><lines><line2 speed="35"/></lines></level>)"
                  R"(<level/>)"
                  R"(<default time="60" need_rows="1"><lines><line1 length="6"/></lines></default>)"
                  R"(<level><board width="420"/></level>)");
    ASSERT_TRUE(levels.loaded);
    ASSERT_EQ(levels.table.levels().size(), 4u);

    XmlParseLevelData first(1, levels.table);
    EXPECT_TRUE(first.exists());
    EXPECT_FLOAT_EQ(first.time(), 120.0f);
    EXPECT_EQ(first.need_rows(), 4);
    EXPECT_EQ(first.position(), Zesty::Point(100, 50));
    EXPECT_EQ(first.width(), 500);
    EXPECT_EQ(first.lines(), (std::vector<LevelLine>{{8, 10}, {8, 20}, {8, 0}, {8, 0}, {8, 0}}));
    EXPECT_EQ(first.bonuses(), (std::map<std::string, float>{{"bomb", 1.5f}, {"nothing", 10.0f}}));

    XmlParseLevelData second(2, levels.table);
    EXPECT_FLOAT_EQ(second.time(), 90.5f);
    // Each level starts from the latest default, not from the previous level, so level 2 gets
    // need_rows 3 rather than level 1's 4.
    EXPECT_EQ(second.need_rows(), 3);
    EXPECT_EQ(second.lines()[1], (LevelLine{8, 35}));
    // Bonuses merge by key: bomb is replaced by 2, nothing keeps 10 from the default, and x2 is
    // added.
    EXPECT_EQ(second.bonuses(), (std::map<std::string, float>{{"bomb", 2.0f}, {"nothing", 10.0f}, {"x2", 0.5f}}));

    // The third level is the first default untouched by the second level.
    XmlParseLevelData third(3, levels.table);
    EXPECT_EQ(third.lines()[1], (LevelLine{8, 20}));
    EXPECT_EQ(third.bonuses().size(), 2u);

    // The second default starts from nothing and applies from level 4 on.
    XmlParseLevelData fourth(4, levels.table);
    EXPECT_FLOAT_EQ(fourth.time(), 60.0f);
    EXPECT_EQ(fourth.width(), 420);
    EXPECT_EQ(fourth.position(), Zesty::Point(0, 0));
    // The second default names only line1, so the list holds a single line, and its speed is 0
    // because none is given.
    EXPECT_EQ(fourth.lines(), (std::vector<LevelLine>{{6, 0}}));
    EXPECT_TRUE(fourth.bonuses().empty());

    // A number past the last level reports exists false but keeps the requested number, with zero
    // values and no lines.
    XmlParseLevelData beyond(5, levels.table);
    EXPECT_FALSE(beyond.exists());
    EXPECT_EQ(beyond.number(), 5);
    EXPECT_FLOAT_EQ(beyond.time(), 0.0f);
    EXPECT_EQ(beyond.need_rows(), 0);
    EXPECT_TRUE(beyond.lines().empty());
}

TEST(LevelTableRead, LinesNumberedZeroUnnumberedOrSkippingAreIgnoredWithAWarningNamingTheLevel)
{
    wordstest::LogSink log;
    // The default's line3 skips line2 and is dropped. In the level, line0 and extra are dropped,
    // and line9 skips too far. line2 is accepted because line1 comes from the default; its speed
    // "x" reads as 0 without a throw. line1's speed 12 merges onto the default's length 5, giving
    // {5,12}.
    Levels levels(R"(<default time="10" need_rows="1"><lines><line1 length="5"/><line3 length="9"/></lines></default>)"
                  R"(<level><lines><line0 length="7"/><extra length="7"/><line2 length="4" speed="x"/>)"
                  R"(<line9 length="3"/><line1 speed="12"/></lines></level>)");
    XmlParseLevelData level(1, levels.table);
    EXPECT_EQ(level.lines(), (std::vector<LevelLine>{{5, 12}, {4, 0}}));
    const std::string text = log.text();
    EXPECT_NE(text.find("default: line element <line3>"), std::string::npos) << text;
    EXPECT_NE(text.find("level 1: line element <line0>"), std::string::npos) << text;
    EXPECT_NE(text.find("level 1: line element <extra>"), std::string::npos) << text;
    EXPECT_NE(text.find("level 1: line element <line9>"), std::string::npos) << text;
}

TEST(LevelTableRead, ABonusWeightThatIsNotANumberThrowsLoggedWithItsLevelAndKey)
{
    wordstest::LogSink log;
    // The temporary Levels throws from its constructor while loading, so the test needs no named
    // object.
    EXPECT_THROW(Levels(R"(<level time="10" need_rows="1"><bonuses bomb="1" x2="often"/></level>)"),
                 std::domain_error);
    const std::string text = log.text();
    EXPECT_NE(text.find("level 1: bonuses/@x2 = \"often\""), std::string::npos) << text;
}

TEST(LevelTableRead, LevelsWithoutTimeRowsOrTopLineAreWarnedOfByNumber)
{
    wordstest::LogSink log;
    // Each level lacks one thing: level 1 is complete, level 2 has time 0, level 3 has need_rows
    // 0, level 4 has a top line of length 0. All four levels are still kept, as only warnings are
    // given.
    Levels levels(R"(<level time="30" need_rows="2"><lines><line1 length="3"/></lines></level>)"
                  R"(<level time="0" need_rows="2"><lines><line1 length="3"/></lines></level>)"
                  R"(<level time="30" need_rows="0"><lines><line1 length="3"/></lines></level>)"
                  R"(<level time="30" need_rows="2"><lines><line1 length="0"/><line2 length="3"/></lines></level>)");
    EXPECT_EQ(levels.table.levels().size(), 4u);
    const std::string text = log.text();
    EXPECT_EQ(text.find("Level 1 "), std::string::npos) << text;
    EXPECT_NE(text.find("Level 2 has no time limit"), std::string::npos) << text;
    EXPECT_NE(text.find("Level 3 needs no rows"), std::string::npos) << text;
    EXPECT_NE(text.find("Level 4 has an empty top line"), std::string::npos) << text;
}

TEST(LevelTableRead, NoFileOrNoLevelsSectionMeansNoLevel)
{
    wordstest::LogSink log;
    LevelTable table;
    testsupport::TempDir dir;
    EXPECT_FALSE(table.load(dir.file("missing.xml")));
    EXPECT_TRUE(table.levels().empty());
    EXPECT_FALSE(XmlParseLevelData(1, table).exists());

    testsupport::write_file(dir.file("other.xml"), R"(<game><lives count="3"/></game>)");
    // The same table is reused; a file without a levels section also loads as false, leaves no
    // level, and logs "has no levels".
    EXPECT_FALSE(table.load(dir.file("other.xml")));
    EXPECT_FALSE(XmlParseLevelData(1, table).exists());
    EXPECT_NE(log.text().find("has no levels"), std::string::npos);
}

TEST(LevelGeometry, LinesAreCentredWithOnePixelGapsAndRowsOverlapByOnePixel)
{
    Levels levels(R"(<level><board position="40;70" width="500"/><lines><line1 length="8"/><line2 length="7"/>)"
                  R"(<line3 length="0"/></lines></level>)");
    XmlParseLevelData level(1, levels.table);
    // With both size arguments 60, step is 61 (a one-pixel gap), and the next row sits 59 lower (a
    // one-pixel overlap).
    const LineGeometry top = line_geometry(level, 0, 60, 60);
    EXPECT_EQ(top.first_x, 40 + 6); // (500 - 8 x 61) / 2
    EXPECT_EQ(top.step, 61);
    EXPECT_EQ(top.y, 70);
    const LineGeometry second = line_geometry(level, 1, 60, 60);
    // 7 cells take 7 x 61 = 427; (500 - 427) / 2 = 36.5, truncated to 36.
    EXPECT_EQ(second.first_x, 40 + 36); // (500 - 427) / 2, truncated
    EXPECT_EQ(second.y, 70 + 59);
    // A line wider than the board starts left of it (truncating toward zero).
    Levels narrow(R"(<level><board position="0;0" width="100"/><lines><line1 length="3"/></lines></level>)");
    // (100 - 3 x 61) / 2 = -83 / 2 = -41.5, truncated toward zero to -41.
    EXPECT_EQ(line_geometry(XmlParseLevelData(1, narrow.table), 0, 60, 60).first_x, -41);
}

TEST(LevelDataSaving, SavesExistsAndNumberAndReadsValuesFromTheTableAgain)
{
    Levels levels(R"(<level time="45" need_rows="2"/>)");
    XmlParseLevelData level(1, levels.table);
    // The buffer is opened for both input and output so the bytes written here can be read back
    // from it below.
    std::stringbuf buffer(std::ios_base::in | std::ios_base::out | std::ios_base::binary);
    io::OStream out(&buffer);
    level.save(out);
    const std::string bytes = buffer.str();
    // Only 9 bytes are written; the last four match the number 1 as a little-endian 32-bit value.
    // No time is among them.
    ASSERT_EQ(bytes.size(), 9u);
    EXPECT_EQ(bytes.substr(0, 5), std::string("\0\0\0\0\1", 5));
    EXPECT_EQ(bytes.substr(5), std::string("\1\0\0\0", 4));

    io::IStream in(&buffer);
    // The level is built with number 7, so a number of 1 after load shows it came from the stream.
    // The time of 45 can only come from the table, since it is not saved.
    XmlParseLevelData loaded(7, levels.table);
    loaded.load(in);
    EXPECT_FALSE(in.failed());
    EXPECT_TRUE(loaded.exists());
    EXPECT_EQ(loaded.number(), 1);
    EXPECT_FLOAT_EQ(loaded.time(), 45.0f);
}

TEST(PointsSettingsRead, BoundsPointsAndLengthFactorsWithZeroOutsideTheConfiguredLengths)
{
    wordstest::LogSink log;
    testsupport::TempDir dir;
    const std::string path = dir.file("levels.xml");
    // Factors are given for lengths 3, 4 and 6 but not 5.
    testsupport::write_file(path, R"(<game><points_calculator><price_group_upper_bounds high="0.02" normal="0.05"/>)"
                                  R"(<group_points high="3" normal="2" low="1"/>)"
                                  R"(<word_len_k len3="1" len4="1.5" len6="3"/></points_calculator></game>)");
    PointsSettings settings;
    settings.load(path);
    EXPECT_FLOAT_EQ(settings.high_bound(), 0.02f);
    EXPECT_FLOAT_EQ(settings.normal_bound(), 0.05f);
    EXPECT_EQ(settings.high_points(), 3);
    EXPECT_EQ(settings.normal_points(), 2);
    EXPECT_EQ(settings.low_points(), 1);
    // The smallest and largest lengths come from the configured keys.
    EXPECT_EQ(settings.smallest_length(), 3);
    EXPECT_EQ(settings.largest_length(), 6);
    // Lengths below the smallest, above the largest, or in the gap all give 0.
    EXPECT_FLOAT_EQ(settings.length_factor(2), 0.0f);
    EXPECT_FLOAT_EQ(settings.length_factor(3), 1.0f);
    EXPECT_FLOAT_EQ(settings.length_factor(4), 1.5f);
    EXPECT_FLOAT_EQ(settings.length_factor(5), 0.0f);
    EXPECT_FLOAT_EQ(settings.length_factor(6), 3.0f);
    EXPECT_FLOAT_EQ(settings.length_factor(7), 0.0f);
    // The gap in the range is said once, when the file is read.
    const std::string text = log.text();
    const auto said = text.find("has no factor for length 5");
    ASSERT_NE(said, std::string::npos) << text;
    // Searching again past the first hit shows the warning appears only once.
    EXPECT_EQ(text.find("has no factor for length 5", said + 1), std::string::npos);
    EXPECT_EQ(text.find("for length 4"), std::string::npos);
}

TEST(PointsSettingsRead, NoFileKeepsTheInitialValuesAndABadNumberThrowsLoggedWithItsKey)
{
    wordstest::LogSink log;
    testsupport::TempDir dir;
    PointsSettings settings;
    settings.load(dir.file("missing.xml"));
    // With no file, smallest stays INT_MAX above largest 0, so no length falls in the range.
    EXPECT_EQ(settings.smallest_length(), INT_MAX);
    EXPECT_EQ(settings.largest_length(), 0);
    EXPECT_FLOAT_EQ(settings.length_factor(5), 0.0f);
    EXPECT_NE(log.text().find("no points_calculator; every word scores 0"), std::string::npos);

    const std::string path = dir.file("levels.xml");
    testsupport::write_file(path, R"(<game><points_calculator><group_points high="many"/></points_calculator></game>)");
    // Reloading the same object with a non-numeric group_points value throws domain_error. The log
    // names the attribute by its full path.
    EXPECT_THROW(settings.load(path), std::domain_error);
    EXPECT_NE(log.text().find("points_calculator/group_points/@high"), std::string::npos);
}

} // namespace
