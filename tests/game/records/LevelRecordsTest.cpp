/*
 * Tests the level records table: the rule for when a new score beats a stored record, the ordering
 * of level keys, and the file the table keeps. read_stored parses a saved file by hand in its
 * stored layout, a count and then a key, version, name, points and seconds per record, so tests
 * check order and contents without the table's own loader. The file fixture gives each test a
 * temporary path and a log sink. The last tests run in a child or fresh process to see the
 * process-wide instance written when it ends and placed in the profiles folder.
 */
#include "game/records/LevelRecords.h"

#include "RecordFiles.h"
#include "game/app/Paths.h"
#include "game/records/HighScores.h"
#include "support/GameHarness.h"
#include "support/GameLogSink.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <limits>
#include <memory>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace {

using quarn::lexorb::LevelKeyOrder;
using quarn::lexorb::LevelRecord;
using quarn::lexorb::LevelRecords;
using recordstest::write_player_file;
using testsupport::read_file;
using testsupport::write_file;

// Cases use it as a new or stored time. They show that equal points never beat when either time is
// NaN, while more points still beat.
constexpr float nan = std::numeric_limits<float>::quiet_NaN();

// One record as laid out in the file. The version is read here because the stored layout has it,
// but LevelRecord holds no version.
struct StoredRecord {
    std::string key;
    std::int32_t version;
    LevelRecord record;
};

// The records of a file in the order they are stored.
std::vector<StoredRecord> read_stored(const std::string& path)
{
    quarn::io::IFStream in(path.c_str(), quarn::open_in, quarn::io::Stream::default_exceptions);
    std::int32_t count = 0;
    in.read(count);
    // Sized from the stored count, then each slot is filled in the order the records follow it.
    std::vector<StoredRecord> stored(static_cast<std::size_t>(count));
    for (StoredRecord& s : stored) {
        in.read_string(s.key);
        in.read(s.version);
        in.read_string(s.record.name);
        in.read(s.record.points);
        in.read(s.record.seconds);
    }
    // Every byte must be used up: bytes after the last record mean the count and the records
    // disagree.
    EXPECT_EQ(in.bytes_left(), 0);
    return stored;
}

void expect_record(const LevelRecord& record, const std::string& name, std::int32_t points, float seconds)
{
    EXPECT_EQ(record.name, name);
    EXPECT_EQ(record.points, points);
    // Compared exactly, so the floats chosen must come back bit for bit from the file.
    EXPECT_EQ(record.seconds, seconds);
}

class LevelRecordsFileTest : public ::testing::Test {
protected:
    // Each call builds a new table from the same path, so a test can drop one table and load
    // another to see what was written.
    std::unique_ptr<LevelRecords> load() { return std::make_unique<LevelRecords>(path); }

    testsupport::TempDir dir;
    // The profiles subfolder does not exist at first. The table's saves create it, while tests
    // that write the file by hand make it first.
    std::string path = dir.file("profiles/level_records.dat");
    // Collects the log for the whole test, for checks that a message was or was not written.
    gametest::GameLogSink log;
};

// old_points and old_seconds are the stored record; score and time are the new try.
struct RuleCase {
    std::string name;
    std::int32_t old_points;
    float old_seconds;
    std::int32_t score;
    float time;
    bool beaten;
};

// Names each case by its name field in gtest's output.
void PrintTo(const RuleCase& c, std::ostream* out)
{
    *out << c.name;
}

class RecordRuleTest : public ::testing::TestWithParam<RuleCase> {};

TEST_P(RecordRuleTest, MorePointsOrAsManyInLessTime)
{
    const RuleCase& c = GetParam();
    // A stored record of -1 points and -1 seconds is the empty one that get returns for a level
    // never set.
    EXPECT_EQ(LevelRecords::is_beaten({"Bob", c.old_points, c.old_seconds}, c.score, c.time), c.beaten);
}

// Example: with 500 points stored in 30 seconds, 500 in 29.5 beats it, while 500 in exactly 30
// does not.
INSTANTIATE_TEST_SUITE_P(Cases, RecordRuleTest,
                         ::testing::Values(RuleCase{"zero beats no record", -1, -1.0f, 0, 90.0f, true},
                                           RuleCase{"more points in more time", 500, 30.0f, 501, 99.0f, true},
                                           RuleCase{"fewer points in less time", 500, 30.0f, 499, 1.0f, false},
                                           RuleCase{"equal points in less time", 500, 30.0f, 500, 29.5f, true},
                                           RuleCase{"equal points in equal time", 500, 30.0f, 500, 30.0f, false},
                                           RuleCase{"equal points in more time", 500, 30.0f, 500, 30.5f, false},
                                           RuleCase{"equal points in a time not a number", 500, 30.0f, 500, nan, false},
                                           RuleCase{"equal points over a stored time not a number", 500, nan, 500,
                                                    1.0f, false},
                                           RuleCase{"more points in a time not a number", 500, 30.0f, 600, nan,
                                                    true}),
                         testsupport::ByNameField());

// Keys compare byte by byte as unsigned, and a key that is a prefix of another comes first. So
// "level_10" sorts before "level_2", because '1' is less than '2'.
TEST(LevelKeyOrderTest, ComparesUnsignedBytesWithAKeyBeforeItsExtensions)
{
    const LevelKeyOrder less;
    EXPECT_TRUE(less("level_1", "level_10"));
    EXPECT_TRUE(less("level_10", "level_2"));
    EXPECT_FALSE(less("level_2", "level_10"));
    EXPECT_FALSE(less("level_1", "level_1"));
    EXPECT_TRUE(less("", "a"));
    // '\xE9' is above 0x7F, so it sorts after 'z' only when compared as unsigned.
    EXPECT_TRUE(less("z", "\xE9"));
    // The explicit length keeps the NUL and the byte after it, so the comparison goes past the
    // NUL.
    EXPECT_TRUE(less(std::string("a\0b", 3), std::string("a\0c", 3)));
}

TEST_F(LevelRecordsFileTest, RecordsAreWrittenInKeyOrderAndReadBack)
{
    {
        auto table = load();
        table->set("level_2", {"Ann", 300, 41.5f});
        table->set("level_10", {"Bob", 1000, 120.25f});
        table->set("level_1", {"Cy", 10, 9.0f});
        // A later record of a level replaces the earlier one.
        table->set("level_2", {"Dee", 350, 40.0f});
    }
    // Read after the block, once the table is destroyed.
    const std::vector<StoredRecord> stored = read_stored(path);
    ASSERT_EQ(stored.size(), 3u);
    EXPECT_EQ(stored[0].key, "level_1");
    EXPECT_EQ(stored[1].key, "level_10");
    EXPECT_EQ(stored[2].key, "level_2");
    for (const StoredRecord& s : stored)
        EXPECT_EQ(s.version, 0);

    auto table = load();
    ASSERT_EQ(table->records().size(), 3u);
    expect_record(table->get("level_1"), "Cy", 10, 9.0f);
    expect_record(table->get("level_10"), "Bob", 1000, 120.25f);
    expect_record(table->get("level_2"), "Dee", 350, 40.0f);
}

// The file is read while the table still lives, which shows that set writes at once.
TEST_F(LevelRecordsFileTest, SetSavesAtOnce)
{
    auto table = load();
    table->set("level_3", {"Ann", 5, 1.5f});
    const std::vector<StoredRecord> stored = read_stored(path);
    ASSERT_EQ(stored.size(), 1u);
    expect_record(stored[0].record, "Ann", 5, 1.5f);
}

TEST_F(LevelRecordsFileTest, AskingForAMissingRecordAddsTheEmptyOneWrittenAtTheEnd)
{
    {
        auto table = load();
        table->set("level_1", {"Ann", 80, 20.0f});
        // get on a missing key adds an empty record with no name, -1 points and -1 seconds.
        expect_record(table->get("level_4"), "", -1, -1.0f);
        // Not saved by asking.
        EXPECT_EQ(read_stored(path).size(), 1u);
    }
    const std::vector<StoredRecord> stored = read_stored(path);
    ASSERT_EQ(stored.size(), 2u);
    EXPECT_EQ(stored[1].key, "level_4");
    expect_record(stored[1].record, "", -1, -1.0f);
}

// A file written by hand with versions 7, -1 and 0 and "level_5" twice. The load keeps the later
// "level_5", ignores each version and logs nothing.
TEST_F(LevelRecordsFileTest, ALaterDuplicateReplacesAndTheVersionIsIgnored)
{
    quarn::create_directories_for(path.c_str());
    write_player_file(path, [](quarn::io::OStream& out) {
        const auto record = [&](const char* key, std::int32_t version, const char* name, std::int32_t points) {
            out.write_string(key);
            out.write(version);
            out.write_string(name);
            out.write(points);
            out.write(2.5f);
        };
        // The count matches the three records that follow.
        out.write(std::int32_t{3});
        record("level_5", 7, "Old", 10);
        record("level_6", -1, "Six", 60);
        record("level_5", 0, "New", 20);
    });
    auto table = load();
    EXPECT_EQ(table->records().size(), 2u);
    expect_record(table->get("level_5"), "New", 20, 2.5f);
    expect_record(table->get("level_6"), "Six", 60, 2.5f);
    EXPECT_EQ(log.text(), "");
}

TEST_F(LevelRecordsFileTest, AMissingFileIsAnEmptyTableWithoutComplaint)
{
    EXPECT_TRUE(load()->records().empty());
    EXPECT_EQ(log.text(), "");
}

// Cuts the file at every length from 0 to one short of whole. Each cut must load fewer than three
// records, in their stored order, log the damage and keep the cut bytes as path + ".bad".
TEST_F(LevelRecordsFileTest, AFileCutAnywhereKeepsTheRecordsBeforeTheCut)
{
    {
        auto table = load();
        table->set("level_1", {"Ann", 80, 20.0f});
        table->set("level_2", {"Bob", 90, 30.0f});
        // An empty record is stored last, so the final bytes of the file belong to its fields.
        table->set("level_3", {"", -1, -1.0f});
    }
    const std::string bytes = read_file(path);
    const std::vector<std::string> keys{"level_1", "level_2", "level_3"};
    for (std::size_t cut = 0; cut < bytes.size(); ++cut) {
        SCOPED_TRACE("cut at " + std::to_string(cut));
        // A fresh sink for each cut, so the damage message checked is this cut's own.
        gametest::GameLogSink sink;
        write_file(path, bytes.substr(0, cut));
        auto table = load();
        ASSERT_LT(table->records().size(), keys.size());
        std::size_t i = 0;
        for (const auto& [key, record] : table->records())
            EXPECT_EQ(key, keys[i++]);
        EXPECT_NE(sink.text().find("level records file is damaged"), std::string::npos);
        // Destroying the table saves its records over the path. The next cut rewrites the path
        // anyway.
        table.reset();
        // Kept beside before the table wrote its records over it.
        EXPECT_EQ(read_file(path + ".bad"), bytes.substr(0, cut));
        // Removed so the next cut's check sees only its own copy.
        std::remove((path + ".bad").c_str());
    }
}

TEST_F(LevelRecordsFileTest, AFailedSaveIsLoggedAndLeavesTheOldFile)
{
    auto table = load();
    table->set("level_1", {"Ann", 80, 20.0f});
    const std::string before = read_file(path);
    {
        // While locked is in scope the path is read-only, so this set's save fails. The table
        // still keeps the new record in memory.
        recordstest::ReadOnlyFile locked(path);
        table->set("level_1", {"Bob", 90, 10.0f});
    }
    EXPECT_NE(log.text().find("Saving the level records failed"), std::string::npos);
    EXPECT_EQ(read_file(path), before);
    expect_record(table->get("level_1"), "Bob", 90, 10.0f);
}

TEST(LevelRecordsInstanceTest, CanBeReplaced)
{
    testsupport::TempDir dir;
    auto table = std::make_unique<LevelRecords>(dir.file("lr.dat"));
    LevelRecords* raw = table.get();
    // The table now owns the object, and instance returns it until the next reset.
    LevelRecords::reset_instance(std::move(table));
    EXPECT_EQ(&LevelRecords::instance(), raw);
    LevelRecords::instance().get("level_7");
    // The replaced table saves as it goes.
    LevelRecords::reset_instance();
    EXPECT_EQ(LevelRecords(dir.file("lr.dat")).records().count("level_7"), 1u);
}

// The process-wide tables at the process's ends, each in a process of its own.
class RecordsProcessTest : public ::testing::Test {};

// std::exit runs the destructors of static objects. The parent then finds both records in the
// file, the one asked for last at the end.
TEST_F(RecordsProcessTest, RecordsAskedForAreWrittenAtExit)
{
    // Forked, so that the child writes where the parent looks.
    GTEST_FLAG_SET(death_test_style, "fast");
    testsupport::TempDir dir;
    const std::string path = dir.file("level_records.dat");
    EXPECT_EXIT(
        {
            LevelRecords::reset_instance(std::make_unique<LevelRecords>(path));
            LevelRecords::instance().set("level_1", {"Ann", 80, 20.0f});
            LevelRecords::instance().get("level_4");
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "");
    const std::vector<StoredRecord> stored = read_stored(path);
    ASSERT_EQ(stored.size(), 2u);
    EXPECT_EQ(stored[1].key, "level_4");
    expect_record(stored[1].record, "", -1, -1.0f);
}

// The threadsafe style runs the test again in a new process, where the profiles folder is not yet
// fixed. That child ends with std::_Exit, which runs no destructors. So both instances are reset
// first, which saves them, and output is flushed by hand.
TEST_F(RecordsProcessTest, TheTablesAreMadeInTheProfilesFolder)
{
    // The profiles folder is fixed at its first use, so this runs in a fresh process.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    gametest::GameSandbox sandbox(gametest::fixture_game_folder());
    EXPECT_EXIT(
        {
            gametest::GameHarness harness(sandbox);
            const std::string dir = sandbox.profiles_folder();
            bool ok = harness.start_code() == 0;
            ok = ok && quarn::lexorb::HighScores::instance().path() == dir + "/highscores.dat";
            ok = ok && LevelRecords::instance().path() == dir + "/level_records.dat";
            LevelRecords::instance().get("level_1");
            quarn::lexorb::HighScores::reset_instance();
            LevelRecords::reset_instance();
            ok = ok && LevelRecords(dir + "/level_records.dat").records().size() == 1;
            ok = ok && std::ifstream(dir + "/highscores.dat").is_open();
            std::fflush(nullptr);
            std::_Exit(ok ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

} // namespace
