/*
 * Tests the high-score table: where insert places an entry (after equal scores, trimmed to ten),
 * how an in-progress entry for the same name is replaced, and how a table loads from its binary
 * file. A missing file is filled from the XML defaults and saved at once, while a damaged file is
 * copied beside it as ".bad" or ".bad.N" before anything is written, and left untouched when no
 * such name is free. Copies have no file and write nothing, a failed save is logged and leaves the
 * old file, and the shared instance can be swapped. Log text is captured by GameLogSink and
 * checked for fixed phrases.
 */
#include "game/records/HighScores.h"

#include "RecordFiles.h"
#include "game/app/Paths.h"
#include "support/GameLogSink.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace {

using quarn::lexorb::HighScoreEntry;
using quarn::lexorb::HighScores;
using recordstest::write_player_file;
using testsupport::read_file;
using testsupport::write_file;

// A table without a file, holding entries with these points named "p0", "p1" and so on.
HighScores table_of(const std::vector<int>& points)
{
    // The entries go through insert, so the table keeps insert's order rather than the order of
    // the list.
    HighScores table;
    for (std::size_t i = 0; i < points.size(); ++i)
        table.insert({"p" + std::to_string(i), points[i], false});
    return table;
}

std::vector<int> points_of(const HighScores& table)
{
    std::vector<int> points;
    for (const HighScoreEntry& entry : table.entries())
        points.push_back(entry.points);
    return points;
}

// Each test gets its own temporary folder. The defaults XML mixes in a non-score element, a score
// without a name and a points value "200x"; default_entries shows the loader reads "200x" as 200
// and skips the other two.
class HighScoresFileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        write_file(defaults, "<root><scores>"
                             "<score name=\"Low\" points=\"100\"/>"
                             "<score name=\"High\" points=\"300\"/>"
                             "<note text=\"no score\"/>"
                             "<score name=\"Mid\" points=\"200x\"/>"
                             "<score points=\"999\"/>"
                             "</scores></root>");
    }
    // Every call builds a new table on the same two paths, so it reads whatever is on disk at that
    // moment.
    std::unique_ptr<HighScores> load() { return std::make_unique<HighScores>(path, defaults); }

    testsupport::TempDir dir;
    // The folder does not exist yet: saving makes it.
    std::string path = dir.file("profiles/highscores.dat");
    std::string defaults = dir.file("default_scores.xml");
    gametest::GameLogSink log;
    const std::vector<HighScoreEntry> default_entries{{"High", 300, false}, {"Mid", 200, false}, {"Low", 100, false}};
};

// place is the index that insert is expected to return, or -1 when the entry is not kept; after is
// the points of the table once the insert is done.
struct InsertCase {
    std::string name;
    std::vector<int> table;
    int points;
    int place;
    std::vector<int> after;
};

// Lets gtest print a case by its name instead of dumping its bytes.
void PrintTo(const InsertCase& c, std::ostream* out)
{
    *out << c.name;
}

class HighScoresInsertTest : public ::testing::TestWithParam<InsertCase> {};

TEST_P(HighScoresInsertTest, PlacesTheEntryAfterEqualScoresAndTrims)
{
    const InsertCase& c = GetParam();
    HighScores table = table_of(c.table);
    EXPECT_EQ(table.insert({"new", c.points, false}), c.place);
    EXPECT_EQ(points_of(table), c.after);
    // Checking the name at the returned index confirms the entry really landed where insert said
    // it did.
    if (c.place >= 0) {
        EXPECT_EQ(table.entries()[static_cast<std::size_t>(c.place)].name, "new");
    }
}

// A full table: the cases below show that insert keeps at most ten entries.
const std::vector<int> ten{1000, 900, 800, 700, 600, 500, 400, 300, 200, 100};

// Examples: 500 into {900, 500, 500, 300} goes before the first lower score, 300, so it lands at
// index 3. 100 into the full table ties with the last entry, would go to index 10 and so is
// dropped, giving -1.
INSTANTIATE_TEST_SUITE_P(
    Cases, HighScoresInsertTest,
    ::testing::Values(
        InsertCase{"after both equal scores", {900, 500, 500, 300}, 500, 3, {900, 500, 500, 500, 300}},
        InsertCase{"into an empty table", {}, 0, 0, {0}},
        InsertCase{"best of all", {900, 500}, 901, 0, {901, 900, 500}},
        InsertCase{"appended below the last", {900, 500}, 20, 2, {900, 500, 20}},
        InsertCase{"lower than a full table", ten, 50, -1, ten},
        InsertCase{"equal to the last of a full table", ten, 100, -1, ten},
        InsertCase{"last place of a full table",
                   ten,
                   150,
                   9,
                   {1000, 900, 800, 700, 600, 500, 400, 300, 200, 150}},
        InsertCase{"top of a full table pushes out the last",
                   ten,
                   2000,
                   0,
                   {2000, 1000, 900, 800, 700, 600, 500, 400, 300, 200}}),
    testsupport::ByNameField());

// Trace: Ann 400 (running) sits at index 1. Ann 600 (running) replaces it, again at index 1. Ann
// 700 (final) replaces that, at index 1. Ann's finished 300 and Bob's running 250 stay, because
// only Ann's running entry is matched.
TEST(HighScoresTest, InProgressEntriesOfAPlayerAreReplaced)
{
    HighScores table = table_of({800, 100});
    table.insert({"Ann", 300, false});
    table.insert({"Bob", 250, true});
    // The high-score screen opened twice during one game.
    table.insert({"Ann", 400, true});
    EXPECT_EQ(table.insert({"Ann", 600, true}), 1);
    // The game ends: its final score takes the place of the running one.
    EXPECT_EQ(table.insert({"Ann", 700, false}), 1);

    const std::vector<HighScoreEntry> expected{{"p0", 800, false}, {"Ann", 700, false}, {"Ann", 300, false},
                                               {"Bob", 250, true},  {"p1", 100, false}};
    EXPECT_EQ(table.entries(), expected);
}

// The three names differ only in case or a trailing space, so no in-progress entry replaces
// another and all three stay.
TEST(HighScoresTest, InProgressNamesMatchByteForByte)
{
    HighScores table;
    table.insert({"ann", 300, true});
    table.insert({"Ann ", 200, true});
    table.insert({"Ann", 100, true});
    EXPECT_EQ(table.entries().size(), 3u);
}

// place_for ignores the ten-entry limit: a score below every entry gets the index one past the
// end, 4 here, and an empty table gives 0.
TEST(HighScoresTest, PlaceForIsTheFirstEntryWithFewerPoints)
{
    const HighScores table = table_of({900, 500, 500, 300});
    EXPECT_EQ(table.place_for(1000), 0);
    EXPECT_EQ(table.place_for(500), 3);
    EXPECT_EQ(table.place_for(301), 3);
    EXPECT_EQ(table.place_for(300), 4);
    EXPECT_EQ(table.place_for(-5), 4);
    EXPECT_EQ(HighScores().place_for(0), 0);
}

TEST_F(HighScoresFileTest, AMissingFileGetsTheDefaultsSaved)
{
    auto table = load();
    EXPECT_EQ(table->entries(), default_entries);
    // On disk at once, not only at exit: a second reader without defaults sees them.
    HighScores again(path, dir.file("no_defaults.xml"));
    EXPECT_EQ(again.entries(), default_entries);
}

TEST_F(HighScoresFileTest, MissingDefaultsLeaveTheTableEmptyAndAreLogged)
{
    // Two rounds: the defaults file is missing, then it exists but holds no scores element.
    for (const std::string& text : {std::string(), std::string("<root><other/></root>")}) {
        gametest::GameLogSink sink;
        // The empty table of the round before was saved at its end.
        std::remove(path.c_str());
        if (text.empty())
            std::remove(defaults.c_str());
        else
            write_file(defaults, text);
        EXPECT_TRUE(load()->entries().empty());
        EXPECT_NE(sink.text().find("No default high scores"), std::string::npos) << text;
    }
}

TEST_F(HighScoresFileTest, EntriesAndFlagsSurviveSaving)
{
    const std::vector<HighScoreEntry> entries{{"Zoë", 700, true}, {"", 600, false}, {"Max", -3, true}};
    {
        auto table = load();
        for (const HighScoreEntry& entry : entries)
            table->insert(entry);
    }
    auto expected = entries;
    expected.insert(expected.begin() + 2, default_entries.begin(), default_entries.end());
    EXPECT_EQ(load()->entries(), expected);
}

// This layout is a count followed by records of version 1, a name, points and a flag. All twelve
// are loaded past the limit; inserting 50 is refused (-1), yet it still trims the table to ten,
// leaving 1200 - 9 × 100 = 300 last.
TEST_F(HighScoresFileTest, ALongFileIsReadInFullAndTrimmedByTheNextInsertion)
{
    quarn::create_directories_for(path.c_str());
    write_player_file(path, [](quarn::io::OStream& out) {
        out.write(std::int32_t{12});
        for (std::int32_t i = 0; i < 12; ++i) {
            out.write(std::int32_t{1});
            out.write_string("n" + std::to_string(i));
            out.write(1200 - i * 100);
            out.write(false);
        }
    });
    auto table = load();
    ASSERT_EQ(table->entries().size(), 12u);
    EXPECT_EQ(table->entries()[11].points, 100);
    EXPECT_EQ(table->insert({"x", 50, false}), -1);
    EXPECT_EQ(table->entries().size(), 10u);
    EXPECT_EQ(table->entries()[9].points, 300);
}

// After the -2 marker, a version-0 record has no flag and takes the flag of the record before it.
// "old" follows "running" and so is true, "old too" follows "done" and so is false, and "first"
// has nothing before it and is false. None of this counts as damage, so nothing is logged.
TEST_F(HighScoresFileTest, OlderRecordsWithoutTheFlagKeepThePreviousOne)
{
    quarn::create_directories_for(path.c_str());
    write_player_file(path, [](quarn::io::OStream& out) {
        const auto record = [&](std::int32_t version, const char* name, std::int32_t points, int flag) {
            out.write(version);
            out.write_string(name);
            out.write(points);
            if (flag >= 0)
                out.write(flag != 0);
        };
        // The older form's marker in front of the count.
        out.write(std::int32_t{-2});
        out.write(std::int32_t{5});
        record(0, "first", 900, -1);
        record(1, "running", 800, 1);
        record(0, "old", 700, -1);
        record(1, "done", 600, 0);
        record(0, "old too", 500, -1);
    });
    const std::vector<HighScoreEntry> expected{{"first", 900, false}, {"running", 800, true}, {"old", 700, true},
                                               {"done", 600, false},  {"old too", 500, false}};
    EXPECT_EQ(load()->entries(), expected);
    EXPECT_EQ(log.text(), "");
}

// The table starts again from the defaults, and a score read before the cut stays
// among them; the damaged file is kept beside before anything is written.
TEST_F(HighScoresFileTest, AFileCutAnywhereStartsFromTheDefaultsWithTheEntriesBeforeTheCut)
{
    std::vector<HighScoreEntry> full;
    {
        auto table = load();
        table->insert({"Ann", 250, true});
        full = table->entries();
    }
    const std::string bytes = read_file(path);
    // Ann's record: version, name, points and flag.
    const std::size_t ann_read_from = bytes.find("Ann") + 3 + 4 + 1;
    // The loop starts at 0, so an empty file is also treated as damage, unlike a missing one.
    for (std::size_t cut = 0; cut < bytes.size(); ++cut) {
        SCOPED_TRACE("cut at " + std::to_string(cut));
        gametest::GameLogSink sink;
        write_file(path, bytes.substr(0, cut));
        {
            auto table = load();
            // A default entry read before the cut does not show up twice: a cut before Ann's
            // record ends yields exactly the defaults.
            EXPECT_EQ(table->entries(), cut >= ann_read_from ? full : default_entries);
            EXPECT_NE(sink.text().find("high scores file is damaged"), std::string::npos);
            EXPECT_EQ(read_file(path + ".bad"), bytes.substr(0, cut));
        }
        // Removing the kept copy lets the next round use the plain ".bad" name again instead of
        // ".bad.1".
        std::remove((path + ".bad").c_str());
    }
}

// ".bad" is already taken, so the damaged file must be kept as ".bad.1", and the earlier copy must
// not be overwritten.
TEST_F(HighScoresFileTest, ADamagedFileIsKeptBesideBeforeTheFirstWrite)
{
    {
        auto table = load();
    }
    const std::string bytes = read_file(path);
    const std::string damaged = bytes.substr(0, bytes.size() - 3);
    write_file(path + ".bad", "damaged earlier");
    write_file(path, damaged);
    std::vector<HighScoreEntry> read;
    {
        auto table = load();
        read = table->entries();
        EXPECT_NE(log.text().find("kept as " + path + ".bad.1"), std::string::npos) << log.text();
    }
    // Saved at the end, beside the damaged file and the one kept before it.
    EXPECT_EQ(read_file(path + ".bad.1"), damaged);
    EXPECT_EQ(read_file(path + ".bad"), "damaged earlier");
    // The table saved after the damage reloads to the same entries, so a valid file replaced the
    // damaged one.
    EXPECT_EQ(load()->entries(), read);
}

// ".bad" and ".bad.1" to ".bad.99" all exist, so no name is free to keep the damaged file. The
// table still works in memory, but the file stays as it was even after an insert.
TEST_F(HighScoresFileTest, ADamagedFileThatCannotBeKeptIsNeverWrittenOver)
{
    quarn::create_directories_for(path.c_str());
    write_file(path + ".bad", "kept");
    for (int i = 1; i < 100; ++i)
        write_file(path + ".bad." + std::to_string(i), "kept");
    write_file(path, "damaged");
    {
        auto table = load();
        table->insert({"Ann", 150, false});
        EXPECT_EQ(table->entries().size(), default_entries.size() + 1) << "the defaults and the new score";
    }
    EXPECT_EQ(read_file(path), "damaged");
    EXPECT_NE(log.text().find("cannot be kept"), std::string::npos) << log.text();
}

// Dropping the last 3 bytes cuts into Low's record, so Low comes back from the defaults, and Ann's
// 150 falls between Mid and Low.
TEST_F(HighScoresFileTest, ADamagedFileGetsAValidTableAtTheNextSave)
{
    {
        auto table = load();
    }
    std::string bytes = read_file(path);
    write_file(path, bytes.substr(0, bytes.size() - 3));
    load()->insert({"Ann", 150, false});
    EXPECT_EQ(read_file(path + ".bad"), bytes.substr(0, bytes.size() - 3));
    // The last default, cut off, comes back from the defaults.
    const std::vector<HighScoreEntry> expected{
        {"High", 300, false}, {"Mid", 200, false}, {"Ann", 150, false}, {"Low", 100, false}};
    EXPECT_EQ(load()->entries(), expected);
}

TEST_F(HighScoresFileTest, ANegativeCountIsDamage)
{
    quarn::create_directories_for(path.c_str());
    write_player_file(path, [](quarn::io::OStream& out) { out.write(std::int32_t{-7}); });
    EXPECT_EQ(load()->entries(), default_entries);
    EXPECT_NE(log.text().find("damaged"), std::string::npos);
}

// The file is removed first, so any file found afterwards could only have been written by the
// copy.
TEST_F(HighScoresFileTest, ACopyHasNoFileAndWritesNothing)
{
    auto table = load();
    std::remove(path.c_str());
    {
        HighScores copy(*table);
        EXPECT_EQ(copy.entries(), default_entries);
        EXPECT_EQ(copy.path(), "");
        copy.insert({"Ann", 1000, false});
        copy.save();
    }
    EXPECT_FALSE(std::ifstream(path).is_open());
    EXPECT_EQ(table->entries(), default_entries);
    table.reset();
    EXPECT_EQ(load()->entries(), default_entries);
}

// The file cannot be written inside this block, yet insert still returns place 0 and keeps the
// entry in memory, giving 3 defaults + 1 = 4 entries.
TEST_F(HighScoresFileTest, AFailedSaveIsLoggedAndLeavesTheOldFile)
{
    auto table = load();
    const std::string before = read_file(path);
    {
        recordstest::ReadOnlyFile locked(path);
        EXPECT_EQ(table->insert({"Ann", 1000, false}), 0);
    }
    EXPECT_NE(log.text().find("Saving the high scores failed"), std::string::npos);
    EXPECT_EQ(read_file(path), before);
    EXPECT_EQ(table->entries().size(), 4u);
}

// none.xml does not exist, so the table starts empty and Ann's entry is the only one that can
// reach hs.dat.
TEST(HighScoresInstanceTest, CanBeReplaced)
{
    testsupport::TempDir dir;
    auto table = std::make_unique<HighScores>(dir.file("hs.dat"), dir.file("none.xml"));
    HighScores* raw = table.get();
    // After reset_instance with a table, instance returns that same object on every call, checked
    // twice below.
    HighScores::reset_instance(std::move(table));
    EXPECT_EQ(&HighScores::instance(), raw);
    EXPECT_EQ(&HighScores::instance(), raw);
    HighScores::instance().insert({"Ann", 5, false});
    // The replaced table saves as it goes.
    HighScores::reset_instance();
    EXPECT_EQ(HighScores(dir.file("hs.dat"), "").entries().size(), 1u);
}

// Checks the shipped defaults file: ten entries, each with a non-empty unique name, positive
// points strictly falling, and none in progress.
TEST(DefaultScoresDataTest, TenNamedScoresBestFirst)
{
    testsupport::TempDir dir;
    const HighScores table(dir.file("hs.dat"), testsupport::data_dir() + "/../../data/xml/default_scores.xml");
    ASSERT_EQ(table.entries().size(), 10u);
    std::vector<std::string> names;
    for (std::size_t i = 0; i < table.entries().size(); ++i) {
        const HighScoreEntry& entry = table.entries()[i];
        EXPECT_FALSE(entry.name.empty());
        EXPECT_FALSE(entry.in_progress);
        EXPECT_GT(entry.points, 0);
        if (i > 0) {
            EXPECT_LT(entry.points, table.entries()[i - 1].points);
        }
        EXPECT_EQ(std::count(names.begin(), names.end(), entry.name), 0) << entry.name;
        names.push_back(entry.name);
    }
}

} // namespace
