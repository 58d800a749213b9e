// A score file that is there but cannot be opened or read is no damaged file: both tables
// leave it where and as it is, and write nothing over it in that run, and the player is
// told that it cannot be read. Made so that it fails even for root: a read that the
// system refuses with an I/O error, a socket that cannot be opened as a file, and a
// folder in the file's place. A save that fails is for the player to know: the first of
// the run waits to be told. A file that was read and is damaged is kept beside, the
// player is told, and the table starts again from its defaults.
#include "game/records/HighScores.h"
#include "game/records/LevelRecords.h"

#include "RecordFiles.h"
#include "game/app/SaveFailureNotice.h"

#include "support/GameLogSink.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <tuple>

namespace {

namespace fs = std::filesystem;
using quarn::lexorb::HighScores;
using quarn::lexorb::LevelRecords;
using quarn::lexorb::SaveFailure;

struct UnreadableKind {
    const char* name;
    std::function<void(const std::string& path)> make;
    const char* reason; // the system's text for the failure
};

void PrintTo(const UnreadableKind& kind, std::ostream* out)
{
    *out << kind.name;
}

const UnreadableKind unreadable_kinds[] = {
    // Reading the memory of a process at address 0 fails with EIO.
    {"ReadFailsWithAnIOError", [](const std::string& path) { fs::create_symlink("/proc/self/mem", path); },
     "Input/output error"},
    {"OpenFailsOnASocket", testsupport::bind_socket, "No such device or address"},
    {"AFolderInItsPlace", [](const std::string& path) { fs::create_directories(path + "/inside"); },
     "Is a directory"},
};

// A table over a file: loaded, given a new score, and destroyed (which saves once more).
struct TableKind {
    const char* name;
    const char* file_name;
    // Loads the table and tells how many rows it holds.
    std::function<std::size_t(const std::string& path, const std::string& defaults)> load_and_add;
    const char* logged; // the log's words for the file
    const char* told;   // the player's words for it
};

void PrintTo(const TableKind& kind, std::ostream* out)
{
    *out << kind.name;
}

const TableKind table_kinds[] = {
    {"HighScores", "highscores.dat",
     [](const std::string& path, const std::string& defaults) {
         auto table = std::make_unique<HighScores>(path, defaults);
         const std::size_t rows = table->entries().size();
         table->insert({"Ann", 500, false});
         table->save();
         return rows;
     },
     "The high scores file ", "the high scores"},
    {"LevelRecords", "level_records.dat",
     [](const std::string& path, const std::string&) {
         auto table = std::make_unique<LevelRecords>(path);
         const std::size_t rows = table->records().size();
         table->set("level_1", {"Ann", 80, 20.0f});
         table->get("level_2");
         return rows;
     },
     "The level records file ", "the level records"},
};

// A fresh profiles folder, and beside it a defaults file of one score.
class ScoreFolder {
protected:
    ScoreFolder()
    {
        fs::create_directories(folder);
        testsupport::write_file(defaults, "<root><scores><score name=\"Low\" points=\"100\"/></scores></root>");
    }
    // The table's file in the folder.
    std::string path_of(const TableKind& table) const { return folder + "/" + table.file_name; }

    testsupport::TempDir dir;
    const std::string folder = dir.file("profiles");
    const std::string defaults = dir.file("default_scores.xml");
};

class UnreadableScoreFile : public ScoreFolder,
                            public ::testing::TestWithParam<std::tuple<TableKind, UnreadableKind>> {};

TEST_P(UnreadableScoreFile, IsLeftAsItIsAndNotWrittenOverInThatRun)
{
    const auto& [table, kind] = GetParam();
    const std::string path = path_of(table);
    ASSERT_NO_FATAL_FAILURE(kind.make(path));
    const fs::file_type made = fs::symlink_status(path).type();

    gametest::GameLogSink log;
    quarn::lexorb::reset_save_failure_notice();
    EXPECT_EQ(table.load_and_add(path, defaults), 0u) << "nothing was read, and no defaults stand in";
    const auto told = quarn::lexorb::take_save_failure();
    ASSERT_TRUE(told.has_value()) << "the player is not told that the scores are not kept";
    EXPECT_EQ(told->what, table.told);
    EXPECT_EQ(told->reason, kind.reason);
    EXPECT_EQ(told->kind, SaveFailure::Kind::not_read) << "told as a failed save";
    EXPECT_FALSE(quarn::lexorb::take_save_failure().has_value()) << "told twice";

    EXPECT_EQ(fs::symlink_status(path).type(), made) << "the file was replaced";
    std::size_t files = 0;
    for ([[maybe_unused]] const fs::directory_entry& entry : fs::directory_iterator(folder))
        ++files;
    EXPECT_EQ(files, 1u) << "nothing was set aside or saved beside it";
    const std::string text = log.text();
    EXPECT_NE(text.find(table.logged + path + " cannot be read (" + kind.reason), std::string::npos) << text;
    EXPECT_EQ(text.find("damaged"), std::string::npos) << text;
}

INSTANTIATE_TEST_SUITE_P(
    Records, UnreadableScoreFile, ::testing::Combine(::testing::ValuesIn(table_kinds), ::testing::ValuesIn(unreadable_kinds)),
    [](const ::testing::TestParamInfo<UnreadableScoreFile::ParamType>& info) {
        return std::string(std::get<0>(info.param).name) + "_" + std::get<1>(info.param).name;
    });

class FailedScoreSave : public ScoreFolder, public ::testing::TestWithParam<TableKind> {};

TEST_P(FailedScoreSave, IsToldOncePerRunWithTheSystemsReason)
{
    const TableKind& table = GetParam();
    const std::string path = path_of(table);
    table.load_and_add(path, defaults);
    const std::string before = testsupport::read_file(path);

    gametest::GameLogSink log;
    quarn::lexorb::reset_save_failure_notice();
    // The game replaces no read-only file.
    recordstest::ReadOnlyFile locked(path);
    table.load_and_add(path, defaults);
    const auto told = quarn::lexorb::take_save_failure();
    ASSERT_TRUE(told.has_value()) << log.text();
    EXPECT_EQ(told->what, table.told);
    EXPECT_EQ(told->reason, "Permission denied");
    EXPECT_EQ(told->kind, SaveFailure::Kind::not_saved);
    EXPECT_EQ(testsupport::read_file(path), before);

    table.load_and_add(path, defaults);
    EXPECT_FALSE(quarn::lexorb::take_save_failure().has_value()) << "told twice";
}

INSTANTIATE_TEST_SUITE_P(Records, FailedScoreSave, ::testing::ValuesIn(table_kinds),
                         [](const ::testing::TestParamInfo<TableKind>& info) { return std::string(info.param.name); });

// A table's file cut short inside its first record, and one whose count is negative: both
// fail the checks after they were read.
struct DamageKind {
    const char* name;
    std::function<void(const std::string& path)> make;
};

void PrintTo(const DamageKind& kind, std::ostream* out)
{
    *out << kind.name;
}

const DamageKind damage_kinds[] = {
    {"CutInItsFirstRecord",
     [](const std::string& path) {
         recordstest::write_player_file(path, [](quarn::io::OStream& out) {
             out.write(std::int32_t{3});
             out.write(std::int32_t{1});
         });
     }},
    {"NegativeCount",
     [](const std::string& path) {
         recordstest::write_player_file(path, [](quarn::io::OStream& out) { out.write(std::int32_t{-4}); });
     }},
};

class DamagedScoreFile : public ScoreFolder, public ::testing::TestWithParam<std::tuple<TableKind, DamageKind>> {};

TEST_P(DamagedScoreFile, IsKeptBesideToldAndTheTableStartsFromItsDefaults)
{
    const auto& [table, damage] = GetParam();
    const std::string path = path_of(table);
    damage.make(path);
    const std::string damaged = testsupport::read_file(path);

    gametest::GameLogSink log;
    quarn::lexorb::reset_save_failure_notice();
    // The level records have no defaults: they start empty.
    const bool high_scores = table.name == std::string("HighScores");
    EXPECT_EQ(table.load_and_add(path, defaults), high_scores ? 1u : 0u) << "the rows the table starts with";
    EXPECT_EQ(testsupport::read_file(path + ".bad"), damaged) << "kept byte for byte";
    const auto told = quarn::lexorb::take_save_failure();
    ASSERT_TRUE(told.has_value()) << "the player is not told: " << log.text();
    EXPECT_EQ(told->kind, SaveFailure::Kind::damaged);
    EXPECT_EQ(told->what, table.told);
    EXPECT_EQ(told->kept_as, std::string(table.file_name) + ".bad");
    EXPECT_EQ(told->from_defaults, high_scores);
    EXPECT_FALSE(quarn::lexorb::take_save_failure().has_value()) << "told twice";

    // The next start reads a sound table: the default and the score added, or the two
    // records of the last run.
    EXPECT_EQ(table.load_and_add(path, dir.file("no_defaults.xml")), 2u);
    EXPECT_FALSE(quarn::lexorb::take_save_failure().has_value()) << log.text();
}

INSTANTIATE_TEST_SUITE_P(
    Records, DamagedScoreFile, ::testing::Combine(::testing::ValuesIn(table_kinds), ::testing::ValuesIn(damage_kinds)),
    [](const ::testing::TestParamInfo<DamagedScoreFile::ParamType>& info) {
        return std::string(std::get<0>(info.param).name) + "_" + std::get<1>(info.param).name;
    });

} // namespace
