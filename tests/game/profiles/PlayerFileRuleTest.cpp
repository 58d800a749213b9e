// One rule for every file the player owns ("users.id", a profile file, the two score
// tables), tried with real files in a temporary folder: a file that cannot be read (another
// user's file without permissions, a folder, a pipe, a socket, an I/O error) is left
// exactly as it is, never written over in that run and told with the system's reason;
// only damage sets a file aside; a list made again lists every player it can, and a player
// whose file can be read again comes back; no write leaves the folder without a file or
// loses what the old file held.
#include "game/profiles/User.h"

#include "ProfileFiles.h"
#include "game/app/SaveFailureNotice.h"
#include "game/records/HighScores.h"
#include "game/records/LevelRecords.h"
#include "game/records/RecordFiles.h"
#include "support/GameLogSink.h"
#include "support/TestSupport.h"
#include "support/UnreadableFiles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <sys/stat.h>
#include <tuple>
#include <unistd.h>
#include <vector>

namespace playerfilerule {
namespace {

namespace fs = std::filesystem;
namespace lx = quarn::lexorb;
using testsupport::read_file;
using testsupport::write_file;

// The uid and gid of nobody, the other user whose file the game finds in its folder.
constexpr uid_t other_user = 65534;

// Names a case of two tables by both rows' names.
struct PairName {
    template <class Info>
    std::string operator()(const Info& info) const
    {
        return std::string(std::get<0>(info.param).name) + "_" + std::get<1>(info.param).name;
    }
};

// What stands at a player file's path that the game cannot read.
struct Unreadable {
    const char* name;
    // Puts it at the path, where a sound file stands.
    void (*make)(const std::string& path);
    // Whether the sound file stays there, to be read once it is the game's again.
    bool keeps_the_file;
    const char* reason; // the system's words for the failure
};

void PrintTo(const Unreadable& kind, std::ostream* out)
{
    *out << kind.name;
}

void replace_with(const std::string& path, const std::function<void()>& make)
{
    fs::remove(path);
    make();
}

const Unreadable unreadable_kinds[] = {
    // Read on a thread without root's power over permissions, as the other user's (a test
    // not run as root cannot give it away, and reads its own file without permissions as
    // little).
    {"AnotherUsersFile",
     [](const std::string& path) {
         if (::geteuid() == 0) {
             ASSERT_EQ(::chown(path.c_str(), other_user, other_user), 0);
         }
         ASSERT_EQ(::chmod(path.c_str(), 0), 0);
     },
     true, "Permission denied"},
    {"AFolderInItsPlace",
     [](const std::string& path) { replace_with(path, [&] { fs::create_directories(path + "/inside"); }); }, false,
     "Is a directory"},
    // Opening a pipe for reading waits for a writer that never comes.
    {"AFifoInItsPlace",
     [](const std::string& path) { replace_with(path, [&] { ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0); }); },
     false, "not a regular file"},
    {"ASocketInItsPlace", [](const std::string& path) { replace_with(path, [&] { testsupport::bind_socket(path); }); },
     false, "No such device or address"},
    // Reading the memory of a process at address 0 fails with EIO.
    {"ReadFailsWithAnIOError",
     [](const std::string& path) { replace_with(path, [&] { fs::create_symlink("/proc/self/mem", path); }); },
     false, "Input/output error"},
};

// The file is the game's and readable again, with the bytes it held.
void make_readable_again(const Unreadable& kind, const std::string& path, const std::string& bytes)
{
    if (kind.keeps_the_file) {
        if (::geteuid() == 0) {
            ASSERT_EQ(::chown(path.c_str(), ::getuid(), ::getgid()), 0);
        }
        ASSERT_EQ(::chmod(path.c_str(), 0644), 0);
    } else {
        fs::remove_all(path);
        write_file(path, bytes);
    }
    ASSERT_EQ(read_file(path), bytes);
}

// Skips a test whose file is another user's where this process reads past permissions.
#define SKIP_WHERE_PERMISSIONS_DO_NOT_HOLD(kind)                                                               \
    if ((kind).keeps_the_file && !testsupport::permissions_hold())                                             \
        GTEST_SKIP() << "this process reads files past their permissions and cannot drop that power, so no file " \
                    "of another user is unreadable here"

// Runs the reading part as the game would run it for a user who does not own the file:
// without root's power over permissions, and on a thread that a pipe cannot hold.
void read_as_another_user(const std::string& path, const std::function<void()>& body)
{
    testsupport::run_without_waiting_on(path, [&] {
        testsupport::WithoutPermissionOverride as_a_user;
        body();
    });
}

// "users.id" laid out as the list writes it.
std::string users_file(std::int32_t next_id, const std::string& current,
                       const std::vector<std::pair<std::string, std::string>>& entries)
{
    profilestest::Bytes b;
    b.header().i32(0).i32(next_id).str(current).i32(static_cast<std::int32_t>(entries.size()));
    for (const auto& [name, file] : entries)
        b.str(name).str(file);
    return b.text;
}

// The names in a folder, sorted.
std::vector<std::string> names_in(const std::string& folder)
{
    std::vector<std::string> names;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// Whether the player loads from the list with the record made for them.
bool plays(lx::UserList& list, const std::string& name)
{
    const lx::LoadedUser loaded = list.load_user(name);
    return loaded.outcome == lx::UserLoadOutcome::loaded &&
           loaded.user->records.game_record == 100 * static_cast<int>(name.size());
}

// A profiles folder with Ada (0.dat), Bob (1.dat, the last player, with a record) and Cy
// (2.dat), a high score of Bob's and a level record of his; a defaults file beside it.
class PlayerFolder {
protected:
    PlayerFolder()
    {
        fs::create_directories(folder);
        write_file(defaults, "<root><scores><score name=\"Low\" points=\"100\"/></scores></root>");
    }
    void make_players()
    {
        lx::UserList list(folder);
        for (const char* name : {"Ada", "Bob", "Cy"}) {
            std::shared_ptr<lx::User> user = list.create(name);
            ASSERT_NE(user, nullptr);
            user->tutorial_done = true;
            user->records.game_record = 100 * static_cast<int>(std::string(name).size());
            ASSERT_TRUE(list.save_user(*user));
        }
        list.set_current("Bob");
        lx::HighScores(scores(), defaults).insert({"Bob", 900, false});
        lx::LevelRecords(records()).set("level_1", {"Bob", 80, 20.0f});
    }
    std::string users() const { return folder + "/users.id"; }
    std::string scores() const { return folder + "/highscores.dat"; }
    std::string records() const { return folder + "/level_records.dat"; }
    testsupport::TempDir dir;
    const std::string folder = dir.file("profiles");
    const std::string defaults = dir.file("default_scores.xml");
    gametest::GameLogSink log;
};

// One kind of player file: which it is, what a run of the game does with it while it
// cannot be read (checking what it must along the way, and giving back the reason the
// player is told), and what a later run reads from it once it can be read again.
struct PlayerFileKind {
    const char* name;
    const char* file_name;
    std::function<std::string(const std::string& folder, const std::string& defaults)> run_unread;
    std::function<void(const std::string& folder, const std::string& defaults)> reads_it_all;
};

void PrintTo(const PlayerFileKind& kind, std::ostream* out)
{
    *out << kind.name;
}

// What the score tables told the player, checked to be the one "cannot be read" notice.
std::string told_unread(const char* what)
{
    const auto told = lx::take_save_failure();
    if (!told)
        return "(nothing told)";
    EXPECT_EQ(told->kind, lx::SaveFailure::Kind::not_read) << "told as " << static_cast<int>(told->kind);
    EXPECT_EQ(told->what, what);
    EXPECT_FALSE(lx::take_save_failure().has_value()) << "told more than once";
    return told->reason;
}

const PlayerFileKind file_kinds[] = {
    {"TheListOfPlayers", "users.id",
     [](const std::string& folder, const std::string&) {
         lx::UserList list(folder);
         EXPECT_EQ(list.trouble(), lx::ListTrouble::unreadable);
         EXPECT_FALSE(list.damaged());
         EXPECT_EQ(list.names(), (lx::UserList::Names{"Ada", "Bob", "Cy"})) << "listed from their files";
         EXPECT_TRUE(list.take_damage_notice()) << "the player is not told";
         EXPECT_FALSE(list.save());
         list.set_current("Ada");
         // Told as the list was read; it is never written in this run.
         EXPECT_FALSE(lx::take_save_failure().has_value()) << "told again as a failed save";
         EXPECT_EQ(list.create("Zed"), nullptr) << "a player was made over the list";
         EXPECT_EQ(list.change_failure(), "the list of players cannot be read (" + list.list_read_failure() + ")");
         // The list would name Cy again once it reads: Cy is not deleted.
         EXPECT_FALSE(list.remove("Cy")) << "deleted while the list cannot be saved";
         EXPECT_EQ(list.change_failure(), "the list of players cannot be read (" + list.list_read_failure() + ")");
         EXPECT_EQ(list.names(), (lx::UserList::Names{"Ada", "Bob", "Cy"}));
         return list.list_read_failure();
     },
     [](const std::string& folder, const std::string&) {
         lx::UserList list(folder);
         EXPECT_EQ(list.trouble(), lx::ListTrouble::none);
         EXPECT_EQ(list.current_name(), "Bob");
         EXPECT_EQ(list.next_id(), 3);
         EXPECT_EQ(list.names(), (lx::UserList::Names{"Ada", "Bob", "Cy"}));
         for (const char* name : {"Ada", "Bob", "Cy"})
             EXPECT_TRUE(plays(list, name)) << name;
     }},
    {"AProfile", "1.dat",
     [](const std::string& folder, const std::string&) {
         lx::UserList list(folder);
         EXPECT_EQ(list.names(), (lx::UserList::Names{"Ada", "Bob", "Cy"})) << "the player left the list";
         const lx::LoadedUser loaded = list.load_user("Bob");
         EXPECT_EQ(loaded.outcome, lx::UserLoadOutcome::unreadable);
         EXPECT_EQ(loaded.user, nullptr);
         EXPECT_TRUE(loaded.kept_as.empty());
         EXPECT_EQ(list.load_user("Bob").outcome, lx::UserLoadOutcome::unreadable) << "chosen in the same run";
         EXPECT_FALSE(list.remove("Bob")) << "deleted";
         EXPECT_TRUE(plays(list, "Ada"));
         list.set_current("Ada");
         EXPECT_EQ(lx::UserList(folder).names(), (lx::UserList::Names{"Ada", "Bob", "Cy"}));
         return loaded.reason;
     },
     [](const std::string& folder, const std::string&) {
         lx::UserList list(folder);
         EXPECT_TRUE(plays(list, "Bob"));
     }},
    {"TheHighScores", "highscores.dat",
     [](const std::string& folder, const std::string& defaults) {
         {
             lx::HighScores table(folder + "/highscores.dat", defaults);
             EXPECT_TRUE(table.entries().empty());
             table.insert({"Ann", 500, false});
         }
         return told_unread("the high scores");
     },
     [](const std::string& folder, const std::string& defaults) {
         const lx::HighScores table(folder + "/highscores.dat", defaults);
         EXPECT_EQ(table.entries(), (std::vector<lx::HighScoreEntry>{{"Bob", 900, false}, {"Low", 100, false}}));
     }},
    {"TheLevelRecords", "level_records.dat",
     [](const std::string& folder, const std::string&) {
         {
             lx::LevelRecords table(folder + "/level_records.dat");
             EXPECT_TRUE(table.records().empty());
             table.set("level_2", {"Ann", 10, 5.0f});
         }
         return told_unread("the level records");
     },
     [](const std::string& folder, const std::string&) {
         const lx::LevelRecords table(folder + "/level_records.dat");
         ASSERT_EQ(table.records().size(), 1u);
         EXPECT_EQ(table.records().begin()->second.points, 80);
     }},
};

class UnreadablePlayerFile : public PlayerFolder,
                             public ::testing::TestWithParam<std::tuple<PlayerFileKind, Unreadable>> {};

TEST_P(UnreadablePlayerFile, IsLeftAsItIsNeverWrittenOverAndToldWithTheSystemsReason)
{
    const auto& [file, unreadable] = GetParam();
    SKIP_WHERE_PERMISSIONS_DO_NOT_HOLD(unreadable);
    ASSERT_NO_FATAL_FAILURE(make_players());
    const std::string path = folder + "/" + file.file_name;
    const std::string bytes = read_file(path);
    ASSERT_NO_FATAL_FAILURE(unreadable.make(path));
    const std::string before = testsupport::what_is_at(path);
    const std::vector<std::string> names = names_in(folder);

    lx::reset_save_failure_notice();
    std::string told;
    read_as_another_user(path, [&] { told = file.run_unread(folder, defaults); });
    EXPECT_EQ(told, unreadable.reason);
    EXPECT_EQ(testsupport::what_is_at(path), before) << "the file was changed";
    EXPECT_EQ(names_in(folder), names) << "a file was set aside or left beside it";
    const std::string text = log.text();
    EXPECT_EQ(text.find("damaged"), std::string::npos) << text;

    // Once it can be read again, the next run reads everything it held.
    ASSERT_NO_FATAL_FAILURE(make_readable_again(unreadable, path, bytes));
    file.reads_it_all(folder, defaults);
}

INSTANTIATE_TEST_SUITE_P(
    PlayerFiles, UnreadablePlayerFile,
    ::testing::Combine(::testing::ValuesIn(file_kinds), ::testing::ValuesIn(unreadable_kinds)),
    PairName{});

// How the list is lost, so that it is made again from the profile files.
struct LostList {
    const char* name;
    std::function<void(const std::string& users)> lose;
    lx::ListTrouble trouble;
};

void PrintTo(const LostList& c, std::ostream* out)
{
    *out << c.name;
}

const LostList lost_lists[] = {
    {"Missing", [](const std::string& users) { fs::remove(users); }, lx::ListTrouble::missing},
    {"Damaged", [](const std::string& users) { write_file(users, "not a list of players"); },
     lx::ListTrouble::damaged},
    {"NamingNobody", [](const std::string& users) { write_file(users, users_file(3, "Bob", {})); },
     lx::ListTrouble::names_nobody},
};

class ListMadeAgainWhileAProfileCannotBeRead
    : public PlayerFolder,
      public ::testing::TestWithParam<std::tuple<LostList, Unreadable>> {};

TEST_P(ListMadeAgainWhileAProfileCannotBeRead, ListsEveryOtherPlayerAndThatOneOnceItCanBeRead)
{
    const auto& [lost, unreadable] = GetParam();
    SKIP_WHERE_PERMISSIONS_DO_NOT_HOLD(unreadable);
    ASSERT_NO_FATAL_FAILURE(make_players());
    const std::string bob = folder + "/1.dat";
    const std::string bytes = read_file(bob);
    lost.lose(users());
    ASSERT_NO_FATAL_FAILURE(unreadable.make(bob));
    const std::string before = testsupport::what_is_at(bob);

    read_as_another_user(bob, [&] {
        lx::UserList list(folder);
        EXPECT_EQ(list.trouble(), lost.trouble);
        EXPECT_EQ(list.names(), (lx::UserList::Names{"Ada", "Cy"}));
        EXPECT_EQ(list.unread_files(), (std::vector<std::pair<std::string, std::string>>{{"1.dat", unreadable.reason}}))
            << "the player is not told";
        EXPECT_TRUE(list.take_damage_notice());
        EXPECT_TRUE(list.save()) << list.save_failure();
        EXPECT_EQ(list.next_id(), 3) << "a number of the folder's files is handed out again";
    });
    EXPECT_EQ(testsupport::what_is_at(bob), before);

    ASSERT_NO_FATAL_FAILURE(make_readable_again(unreadable, bob, bytes));
    {
        lx::UserList next(folder);
        EXPECT_EQ(next.names(), (lx::UserList::Names{"Ada", "Bob", "Cy"})) << "the player never comes back";
        EXPECT_EQ(next.trouble(), lx::ListTrouble::listed_again);
        EXPECT_EQ(next.listed_again(), std::vector<std::string>{"Bob"});
        EXPECT_TRUE(next.take_damage_notice()) << "the player is not told";
        EXPECT_TRUE(next.save()) << next.save_failure();
    }
    lx::UserList after(folder);
    EXPECT_EQ(after.trouble(), lx::ListTrouble::none);
    EXPECT_FALSE(after.take_damage_notice());
    for (const char* name : {"Ada", "Bob", "Cy"})
        EXPECT_TRUE(plays(after, name)) << name;
}

INSTANTIATE_TEST_SUITE_P(
    PlayerFiles, ListMadeAgainWhileAProfileCannotBeRead,
    ::testing::Combine(::testing::ValuesIn(lost_lists), ::testing::ValuesIn(unreadable_kinds)),
    PairName{});

// A list made again takes the number one past the highest profile file of the folder,
// whatever number the lost list held; the list it replaces is kept first when it still
// held something (a current player, a next number).
struct NumberCase {
    const char* name;
    std::function<void(const std::string& users)> lose;
    // Whether the old list is kept as "users.id.bad".
    bool kept;
};

void PrintTo(const NumberCase& c, std::ostream* out)
{
    *out << c.name;
}

class ListMadeAgain : public PlayerFolder, public ::testing::TestWithParam<NumberCase> {};

TEST_P(ListMadeAgain, TakesTheNextNumberFromTheFolderAndKeepsTheOldList)
{
    ASSERT_NO_FATAL_FAILURE(make_players());
    // A player made by an older copy of the folder, under a higher number.
    fs::copy_file(folder + "/2.dat", folder + "/7.dat");
    fs::remove(folder + "/2.dat");
    GetParam().lose(users());
    const bool had_list = fs::exists(users());
    const std::string old = had_list ? read_file(users()) : "";
    {
        lx::UserList list(folder);
        EXPECT_NE(list.trouble(), lx::ListTrouble::none);
        EXPECT_EQ(list.names(), (lx::UserList::Names{"Ada", "Bob", "Cy"}));
        EXPECT_EQ(list.next_id(), 8);
        EXPECT_TRUE(list.save()) << list.save_failure();
    }
    EXPECT_EQ(fs::exists(users() + ".bad"), GetParam().kept);
    if (GetParam().kept) {
        EXPECT_EQ(read_file(users() + ".bad"), old) << "kept byte for byte";
    }
    lx::UserList next(folder);
    EXPECT_EQ(next.next_id(), 8);
    ASSERT_NE(next.create("Dee"), nullptr);
    EXPECT_EQ(next.entries().back(), (lx::UserList::Entry{"Dee", "8.dat"}));
}

INSTANTIATE_TEST_SUITE_P(
    PlayerFiles, ListMadeAgain,
    ::testing::Values(NumberCase{"missing", [](const std::string& users) { fs::remove(users); }, false},
                      // A next number of -1309257894 and an entry count past the bytes.
                      NumberCase{"damaged",
                                 [](const std::string& users) {
                                     std::string bytes = users_file(-1309257894, "Bob", {{"Ada", "0.dat"}});
                                     write_file(users, bytes.substr(0, bytes.size() - 2));
                                 },
                                 true},
                      NumberCase{"naming_nobody",
                                 [](const std::string& users) { write_file(users, users_file(3, "Bob", {})); }, true},
                      NumberCase{"naming_nobody_with_a_negative_next_number",
                                 [](const std::string& users) { write_file(users, users_file(-5, "Bob", {})); },
                                 true},
                      // Names past 32 bits made by hand (here folders, which stay where they are):
                      // such a name counts as none, the others still count.
                      NumberCase{"missing_with_numbers_past_32_bits",
                                 [](const std::string& users) {
                                     const std::string folder = fs::path(users).parent_path().string();
                                     for (const char* number : {"2147483648", "3000000000", "4294967296"})
                                         fs::create_directories(folder + "/" + number + ".dat/inside");
                                     fs::remove(users);
                                 },
                                 false}),
    testsupport::ByNameField{});

// A damaged score table is replaced only by the rename of a complete save, after a copy of
// it is kept: a disk too full for either leaves the damaged file in place, never no file.
// Either way the player is told as the table is read, while the screen shows it, though a
// failed save of another file was told earlier in the run.
struct FullDisk {
    const char* name;
    // The bytes the disk takes, for a damaged file of that many.
    rlim_t (*room)(std::size_t damaged);
    // Whether the damaged bytes can be copied beside the file.
    bool copied;
};

void PrintTo(const FullDisk& c, std::ostream* out)
{
    *out << c.name;
}

struct ScoreTable {
    const char* name;
    const char* file_name;
    // Whether a damaged table starts again from the game's defaults.
    bool from_defaults;
    // Loads the table (which saves as it goes) and runs `while_open` while it is in use;
    // the rows it holds.
    std::function<std::size_t(const std::string& path, const std::string& defaults,
                              const std::function<void()>& while_open)>
        load;
};

void PrintTo(const ScoreTable& c, std::ostream* out)
{
    *out << c.name;
}

const ScoreTable score_tables[] = {
    {"HighScores", "highscores.dat", true,
     [](const std::string& path, const std::string& defaults, const std::function<void()>& while_open) {
         const lx::HighScores table(path, defaults);
         while_open();
         return table.entries().size();
     }},
    {"LevelRecords", "level_records.dat", false,
     [](const std::string& path, const std::string&, const std::function<void()>& while_open) {
         const lx::LevelRecords table(path);
         while_open();
         return table.records().size();
     }},
};

class DamagedTableOnAFullDisk : public PlayerFolder,
                                public ::testing::TestWithParam<std::tuple<ScoreTable, FullDisk>> {};

TEST_P(DamagedTableOnAFullDisk, LeavesTheDamagedFileInPlaceAndIsTold)
{
    const auto& [table, disk] = GetParam();
    const std::string path = folder + "/" + table.file_name;
    // Cut inside the first record.
    recordstest::write_player_file(path, [](quarn::io::OStream& out) {
        out.write(std::int32_t{3});
        out.write(std::int32_t{1});
    });
    const std::string damaged = read_file(path);
    lx::reset_save_failure_notice();
    // Logging off on the full disk failed first, and the player was told.
    lx::report_save_failure("your profile", "File too large");
    ASSERT_TRUE(lx::take_save_failure().has_value());
    std::vector<lx::SaveFailure> told;
    {
        recordstest::FileSizeLimit full(disk.room(damaged.size()));
        table.load(path, defaults, [&] {
            while (auto notice = lx::take_save_failure())
                told.push_back(*notice);
        });
    }
    ASSERT_TRUE(fs::exists(path)) << "the folder lacks the table";
    const std::string now = read_file(path);
    if (now != damaged) {
        EXPECT_EQ(read_file(path + ".bad"), damaged) << "replaced before a copy was kept";
    }
    EXPECT_EQ(fs::exists(path + ".bad"), disk.copied);
    // A copy kept, the table made again may still not fit where the damaged file did.
    const bool save_failed = disk.copied && now == damaged;
    ASSERT_EQ(told.size(), save_failed ? 2u : 1u) << "the player is not told while the table is in use";
    EXPECT_EQ(told[0].kind, lx::SaveFailure::Kind::damaged);
    EXPECT_EQ(told[0].kept_as, disk.copied ? std::string(table.file_name) + ".bad" : "");
    EXPECT_EQ(told[0].reason, disk.copied ? "" : "File too large") << "why it is left in place";
    EXPECT_EQ(told[0].from_defaults, table.from_defaults);
    if (save_failed) {
        EXPECT_EQ(told[1].kind, lx::SaveFailure::Kind::not_saved);
        EXPECT_EQ(told[1].reason, "File too large");
    }
    EXPECT_FALSE(lx::take_save_failure().has_value()) << "told again as the table went";

    // The next start, with room again, reads the damaged file again and replaces it.
    const auto nothing = [] {};
    const std::size_t rows = table.load(path, defaults, nothing);
    EXPECT_EQ(rows, table.from_defaults ? 1u : 0u);
    EXPECT_EQ(read_file(path + ".bad"), damaged);
    EXPECT_FALSE(fs::exists(path + ".bad.1")) << "the same copy twice";
    EXPECT_EQ(table.load(path, defaults, nothing), rows) << "the table saved is sound";
    lx::reset_save_failure_notice();
}

INSTANTIATE_TEST_SUITE_P(
    PlayerFiles, DamagedTableOnAFullDisk,
    ::testing::Combine(::testing::ValuesIn(score_tables),
                       ::testing::Values(FullDisk{"NoRoomForTheCopy", [](std::size_t) { return rlim_t{0}; }, false},
                                         FullDisk{"RoomForTheCopyOnly",
                                                  [](std::size_t damaged) { return rlim_t{damaged}; }, true})),
    PairName{});

// A delete whose list cannot be saved after is told as every failed save is, also after
// another save failed and was told in the same run (logging off on the full disk).
struct FailingSave {
    const char* name;
    std::function<std::shared_ptr<void>(const std::string& users)> fail;
    const char* reason;
    // Whether the player's own profile failed to save, and was told, first.
    bool profile_failed_first;
};

void PrintTo(const FailingSave& c, std::ostream* out)
{
    *out << c.name;
}

class DeleteNotSaved : public PlayerFolder, public ::testing::TestWithParam<FailingSave> {};

TEST_P(DeleteNotSaved, IsToldWithTheSystemsReason)
{
    ASSERT_NO_FATAL_FAILURE(make_players());
    lx::UserList list(folder);
    const lx::LoadedUser ada = list.load_user("Ada");
    ASSERT_NE(ada.user, nullptr);
    lx::reset_save_failure_notice();
    {
        const std::shared_ptr<void> failing = GetParam().fail(users());
        if (GetParam().profile_failed_first) {
            EXPECT_FALSE(list.save_user(*ada.user));
            const auto first = lx::take_save_failure();
            ASSERT_TRUE(first.has_value()) << "the failed profile save is not told";
            EXPECT_EQ(first->what, "your profile");
        }
        EXPECT_FALSE(list.remove("Bob")) << "reported as done";
    }
    EXPECT_EQ(list.names(), (lx::UserList::Names{"Ada", "Cy"}));
    const auto told = lx::take_save_failure();
    ASSERT_TRUE(told.has_value()) << "the player is not told";
    EXPECT_EQ(told->kind, lx::SaveFailure::Kind::not_saved);
    EXPECT_EQ(told->what, "the list of players");
    EXPECT_EQ(told->reason, GetParam().reason);
}

INSTANTIATE_TEST_SUITE_P(
    PlayerFiles, DeleteNotSaved,
    ::testing::Values(FailingSave{"full_disk",
                                  [](const std::string&) {
                                      return std::make_shared<recordstest::FileSizeLimit>(rlim_t{0});
                                  },
                                  "File too large", false},
                      FailingSave{"full_disk_after_the_profile_failed",
                                  [](const std::string&) {
                                      return std::make_shared<recordstest::FileSizeLimit>(rlim_t{0});
                                  },
                                  "File too large", true},
                      FailingSave{"read_only_list",
                                  [](const std::string& users) {
                                      return std::make_shared<recordstest::ReadOnlyFile>(users);
                                  },
                                  "Permission denied", false}),
    testsupport::ByNameField{});

// A profile file left out of the list because its player's name is listed already (a copy
// of Bob's file under another number) is set aside under a name no profile file has, so
// that it does not come back as Bob once Bob is deleted and the list names nobody.
class LeftOutProfile : public PlayerFolder, public ::testing::TestWithParam<LostList> {};

TEST_P(LeftOutProfile, NeverComesBackAsADeletedPlayer)
{
    ASSERT_NO_FATAL_FAILURE(make_players());
    fs::copy_file(folder + "/1.dat", folder + "/5.dat");
    GetParam().lose(users());
    {
        lx::UserList list(folder);
        list.settle();
        EXPECT_EQ(list.names(), (lx::UserList::Names{"Ada", "Bob", "Cy"}));
        EXPECT_FALSE(fs::exists(folder + "/5.dat")) << "left as a profile file";
        EXPECT_EQ(read_file(folder + "/5.dat.bad"), read_file(folder + "/1.dat")) << "not kept";
        for (const char* name : {"Ada", "Bob", "Cy"})
            EXPECT_TRUE(list.remove(name)) << name;
    }
    lx::UserList next(folder);
    EXPECT_TRUE(next.names().empty()) << "a deleted player came back";
    EXPECT_EQ(next.trouble(), lx::ListTrouble::none);
}

INSTANTIATE_TEST_SUITE_P(PlayerFiles, LeftOutProfile,
                         ::testing::Values(LostList{"SoundList", [](const std::string&) {}, lx::ListTrouble::none},
                                           lost_lists[0], lost_lists[1], lost_lists[2]),
                         [](const ::testing::TestParamInfo<LostList>& info) { return std::string(info.param.name); });

// "users.id" names Ada at "0.dat", which does not play as Ada; Ada's good file is "5.dat",
// which the list does not name (a restore from a backup leaves such a folder). The file
// that plays takes Ada's entry and the player is told Ada was found again; "0.dat" is set
// aside when damaged and left as it is when it cannot be read, and told. While "0.dat"
// does play as Ada, "5.dat" is the one set aside, and told. Each with the list sound, and
// with the list lost and made again from the files.
struct ListedFileCase {
    const char* name;
    // Spoils Ada's listed file "0.dat".
    std::function<void(const std::string& folder)> spoil;
    // The files left out of the list, as file, player and the name each is kept under.
    std::vector<std::array<std::string, 3>> left_out;
    // Whether the listed file is told as one that cannot be read.
    bool listed_unread;
    // Whether the listed file plays as Ada, so that the unlisted one is set aside.
    bool listed_plays;
    // Whether the listed file is read as another user's.
    const Unreadable* read_as = nullptr;
};

void PrintTo(const ListedFileCase& c, std::ostream* out)
{
    *out << c.name;
}

const ListedFileCase listed_file_cases[] = {
    {"ListedFileMissing", [](const std::string& folder) { fs::remove(folder + "/0.dat"); }, {}, false, false},
    {"ListedFileCutShort",
     [](const std::string& folder) {
         const std::string whole = read_file(folder + "/0.dat");
         write_file(folder + "/0.dat", whole.substr(0, whole.size() / 2));
     },
     {{"0.dat", "Ada", "0.dat.bad"}}, false, false},
    {"ListedFileAnotherUsers", [](const std::string& folder) { unreadable_kinds[0].make(folder + "/0.dat"); }, {},
     true, false, &unreadable_kinds[0]},
    {"ListedFileAFolder", [](const std::string& folder) { unreadable_kinds[1].make(folder + "/0.dat"); }, {}, true,
     false},
    // A copy of Bob's file: the list is damaged, and made again with Bob at "0.dat"; Bob's
    // own "1.dat" is then the second file of Bob.
    {"ListedFileAnotherPlayers",
     [](const std::string& folder) {
         fs::copy_file(folder + "/1.dat", folder + "/0.dat", fs::copy_options::overwrite_existing);
     },
     {{"1.dat", "Bob", "1.dat.bad"}}, false, false},
    {"ListedFilePlays", [](const std::string&) {}, {{"5.dat", "Ada", "5.dat.bad"}}, false, true},
};

class ListedFileThatDoesNotPlay : public PlayerFolder,
                                  public ::testing::TestWithParam<std::tuple<ListedFileCase, LostList>> {};

TEST_P(ListedFileThatDoesNotPlay, YieldsToThePlayersFileThatPlaysAndEveryFileIsTold)
{
    const auto& [c, list_state] = GetParam();
    if (c.read_as)
        SKIP_WHERE_PERMISSIONS_DO_NOT_HOLD(*c.read_as);
    ASSERT_NO_FATAL_FAILURE(make_players());
    const std::string ada = read_file(folder + "/0.dat");
    write_file(folder + "/5.dat", ada);
    ASSERT_NO_FATAL_FAILURE(c.spoil(folder));
    // What stands at "0.dat" now: an unreadable one must stay exactly so.
    const std::string spoiled = testsupport::what_is_at(folder + "/0.dat");
    list_state.lose(users());
    const bool sound_list = list_state.trouble == lx::ListTrouble::none;

    const auto start = [&] {
        lx::UserList list(folder);
        list.settle();
        EXPECT_EQ(list.names(), (lx::UserList::Names{"Ada", "Bob", "Cy"}));
        for (const char* name : {"Ada", "Bob", "Cy"})
            EXPECT_TRUE(plays(list, name)) << name << " does not play";
        EXPECT_TRUE(list.take_damage_notice()) << "the player is not told";
        const std::vector<std::string>& again = list.listed_again();
        if (!c.listed_plays) {
            EXPECT_NE(std::find(again.begin(), again.end(), "Ada"), again.end()) << "Ada is not told found again";
        }
        if (sound_list && !c.listed_plays && list.trouble() != lx::ListTrouble::damaged) {
            EXPECT_EQ(list.trouble(), lx::ListTrouble::listed_again);
            EXPECT_EQ(again, std::vector<std::string>{"Ada"});
        }
        std::vector<std::array<std::string, 3>> left_out;
        for (const lx::LeftOutFile& out : list.left_out())
            left_out.push_back({out.file, out.player, out.kept_as});
        EXPECT_EQ(left_out, c.left_out) << "a file left out of the list is not told";
        if (c.listed_unread) {
            ASSERT_EQ(list.unread_files().size(), 1u) << "the unreadable file is not told";
            EXPECT_EQ(list.unread_files()[0].first, "0.dat");
        } else {
            EXPECT_TRUE(list.unread_files().empty());
        }
        EXPECT_TRUE(list.save()) << list.save_failure();
    };
    if (c.read_as)
        read_as_another_user(folder + "/0.dat", start);
    else
        start();

    // Ada's good bytes are in the folder, as a profile file or a file kept aside; each
    // file set aside is kept whole.
    if (c.listed_plays) {
        EXPECT_EQ(read_file(folder + "/5.dat.bad"), ada);
        EXPECT_FALSE(fs::exists(folder + "/5.dat"));
    } else {
        EXPECT_EQ(read_file(folder + "/5.dat"), ada) << "the good file was set aside";
        EXPECT_FALSE(fs::exists(folder + "/5.dat.bad"));
    }
    for (const auto& [file, player, kept_as] : c.left_out) {
        EXPECT_FALSE(fs::exists(folder + "/" + file)) << file;
        EXPECT_TRUE(fs::exists(folder + "/" + kept_as)) << kept_as;
    }
    if (c.listed_unread) {
        EXPECT_EQ(testsupport::what_is_at(folder + "/0.dat"), spoiled) << "the unreadable file was changed";
    }

    // The next start finds everything in order and has nothing to say but what still
    // cannot be read.
    const auto next = [&] {
        lx::UserList list(folder);
        list.settle();
        EXPECT_EQ(list.trouble(), lx::ListTrouble::none);
        EXPECT_TRUE(list.left_out().empty());
        EXPECT_TRUE(list.listed_again().empty()) << log.text();
        for (const char* name : {"Ada", "Bob", "Cy"})
            EXPECT_TRUE(plays(list, name)) << name;
    };
    if (c.read_as)
        read_as_another_user(folder + "/0.dat", next);
    else
        next();
}

INSTANTIATE_TEST_SUITE_P(
    PlayerFiles, ListedFileThatDoesNotPlay,
    ::testing::Combine(::testing::ValuesIn(listed_file_cases),
                       ::testing::Values(LostList{"SoundList", [](const std::string&) {}, lx::ListTrouble::none},
                                         lost_lists[0])),
    PairName{});

// A profile file that is a symbolic link to a regular file (a profile kept elsewhere) is
// read as the file it names wherever a profile is read: a list made again from the files
// lists its player, and a sound list that does not name it takes it in.
class ProfileFileLink : public PlayerFolder, public ::testing::TestWithParam<LostList> {};

TEST_P(ProfileFileLink, IsReadAsTheFileItNames)
{
    ASSERT_NO_FATAL_FAILURE(make_players());
    const std::string kept_elsewhere = dir.file("elsewhere/bob.dat");
    fs::create_directories(dir.file("elsewhere"));
    fs::rename(folder + "/1.dat", kept_elsewhere);
    if (GetParam().trouble == lx::ListTrouble::none) {
        // The list names Ada and Cy only; Bob's file is a link it does not name.
        write_file(users(), users_file(3, "Bob", {{"Ada", "0.dat"}, {"Cy", "2.dat"}}));
        fs::create_symlink(kept_elsewhere, folder + "/7.dat");
    } else {
        fs::create_symlink(kept_elsewhere, folder + "/1.dat");
        GetParam().lose(users());
    }
    for (int start = 0; start < 2; ++start) {
        SCOPED_TRACE("start " + std::to_string(start));
        lx::UserList list(folder);
        list.settle();
        EXPECT_EQ(list.names(), (lx::UserList::Names{"Ada", "Bob", "Cy"})) << "the link was left out";
        EXPECT_TRUE(plays(list, "Bob"));
        EXPECT_TRUE(list.left_out().empty());
        EXPECT_TRUE(list.save()) << list.save_failure();
    }
    EXPECT_TRUE(fs::is_regular_file(kept_elsewhere));
}

INSTANTIATE_TEST_SUITE_P(PlayerFiles, ProfileFileLink,
                         ::testing::Values(LostList{"SoundList", [](const std::string&) {}, lx::ListTrouble::none},
                                           lost_lists[0], lost_lists[1], lost_lists[2]),
                         [](const ::testing::TestParamInfo<LostList>& info) { return std::string(info.param.name); });

// The bytes this process has read through read() and its kind so far.
std::uint64_t bytes_read_so_far()
{
    const std::string io = read_file("/proc/self/io");
    const std::size_t at = io.find("rchar: ");
    return at == std::string::npos ? 0 : std::stoull(io.substr(at + 7));
}

// Reading the list reads of each unlisted profile file only the name at its head, however
// large the file: here 20 copies of Ada's profile head and 20 damaged files, each a sparse
// 64 MB, of which a whole read would take 16 MB each.
class UnlistedProfileFiles : public PlayerFolder, public ::testing::Test {};

TEST_F(UnlistedProfileFiles, AreReadOnlyAsFarAsTheNameAtTheirHead)
{
    ASSERT_NO_FATAL_FAILURE(make_players());
    const std::string head = read_file(folder + "/0.dat").substr(0, 40);
    constexpr std::uintmax_t sparse_size = std::uintmax_t{64} << 20;
    for (int i = 10; i < 50; ++i) {
        const std::string path = folder + "/" + std::to_string(i) + ".dat";
        write_file(path, i < 30 ? head : std::string());
        fs::resize_file(path, sparse_size);
    }
    ASSERT_NE(bytes_read_so_far(), 0u) << "this system does not count the bytes read";
    const std::uint64_t before = bytes_read_so_far();
    lx::UserList list(folder);
    const std::uint64_t read = bytes_read_so_far() - before;
    std::printf("[ figures  ] reading the list with 40 unlisted sparse 64 MB files read %llu bytes\n",
                static_cast<unsigned long long>(read));
    EXPECT_LT(read, 1u << 20);
    EXPECT_EQ(list.names(), (lx::UserList::Names{"Ada", "Bob", "Cy"}));
    // The damaged ones are set aside and told; the copies of Ada wait for the game to
    // load them whole.
    EXPECT_EQ(list.left_out().size(), 20u);
    EXPECT_TRUE(fs::exists(folder + "/30.dat.bad"));
    EXPECT_TRUE(fs::exists(folder + "/10.dat"));
}

// A name longer than the first read of a file's head (a profile made by hand) is read to
// its end: its player is listed again, not taken for damage and set aside.
TEST_F(UnlistedProfileFiles, ANameLongerThanTheFirstReadIsReadToItsEnd)
{
    ASSERT_NO_FATAL_FAILURE(make_players());
    const std::string long_name(1000, 'z');
    {
        lx::UserList list(folder);
        const std::shared_ptr<lx::User> user = list.create(long_name);
        ASSERT_NE(user, nullptr);
    }
    write_file(users(), users_file(4, "Bob", {{"Ada", "0.dat"}, {"Bob", "1.dat"}, {"Cy", "2.dat"}}));
    lx::UserList list(folder);
    EXPECT_EQ(list.listed_again(), std::vector<std::string>{long_name});
    EXPECT_TRUE(list.left_out().empty());
    EXPECT_EQ(list.load_user(long_name).outcome, lx::UserLoadOutcome::loaded);
}

// While "users.id" cannot be read it may name any file of the folder as a player's: no
// unlisted file is set aside then, damaged or a second file of a player; each stays as it
// is and is told, with the reason.
TEST_F(UnlistedProfileFiles, StayAsTheyAreWhileTheListCannotBeRead)
{
    ASSERT_NO_FATAL_FAILURE(make_players());
    write_file(folder + "/7.dat", "not a profile");
    fs::copy_file(folder + "/0.dat", folder + "/9.dat");
    fs::remove(users());
    fs::create_directories(users() + "/inside");
    const std::vector<std::string> names = names_in(folder);
    lx::UserList list(folder);
    list.settle();
    EXPECT_EQ(list.trouble(), lx::ListTrouble::unreadable);
    EXPECT_EQ(list.names(), (lx::UserList::Names{"Ada", "Bob", "Cy"}));
    std::vector<std::array<std::string, 4>> left_out;
    for (const lx::LeftOutFile& out : list.left_out())
        left_out.push_back({out.file, out.player, out.kept_as, out.reason});
    EXPECT_EQ(left_out, (std::vector<std::array<std::string, 4>>{
                            {"7.dat", "", "", "the list of players cannot be read"},
                            {"9.dat", "Ada", "", "the list of players cannot be read"}}));
    EXPECT_TRUE(list.take_damage_notice());
    EXPECT_EQ(names_in(folder), names) << "a file was set aside";
}

} // namespace
} // namespace playerfilerule

#undef SKIP_WHERE_PERMISSIONS_DO_NOT_HOLD
