/*
 * Exercises the platform layer's clock, thread hooks, recursive lock, file, folder, error-text and
 * version functions through GoogleTest cases. Most cases make a folder of their own with TempDir,
 * lay out files, links or environment variables, call one platform function and check both its
 * return value and what is left on disk. The save tests share the temporary name
 * "<target>.tmp<pid>-<number>" that save_temporary_name builds and is_stale_save_temporary
 * recognises, and they age files with make_older so that stale_temporary_age decides what is
 * removed. The private-folder tests point TMPDIR at a test folder and use a known-ended process
 * id, the parent's id, this process's id or a forked child to decide which leftovers may go.
 */
#include "platform/system/clock.h"
#include "platform/system/error.h"
#include "platform/system/files.h"
#include "platform/system/folders.h"
#include "platform/system/lock.h"
#include "platform/system/thread.h"
#include "platform/system/version.h"

#include "support/ScopedEnvironment.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <string>
#include <vector>
#include <algorithm>
#include <csignal>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

using testsupport::TempDir;

TEST(Clock, MonotonicAndCounterAgree)
{
    const auto a = platform::milliseconds();
    const auto ca = platform::performance_counter();
    // The checks below ask for one millisecond less than the 5 ms slept, leaving slack for the
    // readings' granularity.
    platform::sleep_ms(5);
    const auto b = platform::milliseconds();
    const auto cb = platform::performance_counter();
    EXPECT_GE(b - a, 4u);
    // Ticks are scaled to milliseconds by multiplying by 1000 before dividing by the frequency, so
    // integer division does not drop a short interval to zero; for example 5000 ticks at 1,000,000
    // per second give 5.
    EXPECT_GE((cb - ca) * 1000 / platform::performance_frequency(), 4);
    // The tick count is expected to be the millisecond clock cut to 32 bits.
    EXPECT_EQ(platform::tick_count(), static_cast<std::uint32_t>(platform::milliseconds()));
}

namespace hooks {
// Records, across threads, the order in which hooks and thread bodies ran; the test compares it as
// a whole.
std::vector<std::string> events;
int token = 7;
// The start hook's return value is the data later handed to the end hook; the address of token
// lets the end hook tell it apart.
void* start()
{
    events.push_back("start");
    return &token;
}
void end(void* data)
{
    events.push_back(data == &token ? "end with the start's data" : "end with other data");
}
} // namespace hooks

TEST(ThreadHooks, RunAroundTheBodyOnTheThreadAndHandOverTheirData)
{
    hooks::events.clear();
    // Hooks are set before the thread is made, so this thread is expected to run them around its
    // body.
    platform::set_thread_hooks(hooks::start, hooks::end);
    {
        // Each Thread sits in its own block so it is destroyed before the next step; the expected
        // order assumes destruction waits for the body and the end hook.
        platform::Thread t([] { hooks::events.push_back("body"); });
    }
    // Null hooks turn the feature off, so the second thread adds only its body's event.
    platform::set_thread_hooks(nullptr, nullptr);
    {
        platform::Thread t([] { hooks::events.push_back("body without hooks"); });
    }
    EXPECT_EQ(hooks::events,
              (std::vector<std::string>{"start", "body", "end with the start's data", "body without hooks"}));
}

TEST(RecursiveLock, SameThreadMayEnterTwice)
{
    platform::RecursiveLock lock;
    platform::LockGuard a(lock);
    // A second guard on the same thread must not block, as the lock counts entries by its owner.
    platform::LockGuard b(lock);
    // Starts true so that a false result can only come from try_lock on the other thread, not from
    // the thread never running.
    std::atomic<bool> other_got_it{true};
    // Another thread must be refused while this one still holds both entries; join makes the
    // result visible before the check.
    platform::Thread t([&] { other_got_it = lock.try_lock(); });
    t.join();
    EXPECT_FALSE(other_got_it);
}

TEST(Files, NativePathFindsCaseInsensitively)
{
    TempDir dir;
    ASSERT_TRUE(platform::make_folders(dir.file("Data/Images")));
    std::ofstream(dir.file("Data/Images/Logo.PNG")) << "x";
    // A path with backslashes and the wrong case is matched entry by entry against the disk,
    // giving the real names with forward slashes.
    EXPECT_EQ(platform::native_path(dir.path() + "\\data\\images\\logo.png"), dir.file("Data/Images/Logo.PNG"));
    // Nothing to match: separators turned, nothing else.
    EXPECT_EQ(platform::native_path(dir.path() + "\\data\\none.png"), dir.path() + "/data/none.png");
}

TEST(Files, ReadOnlyFileIsNotDeleted)
{
    TempDir dir;
    const std::string f = dir.file("ro.txt");
    std::ofstream(f) << "keep";
    // Marking the file read-only is expected to make delete_file refuse it.
    ASSERT_TRUE(platform::set_read_only(f, true));
    EXPECT_FALSE(platform::delete_file(f));
    // last_error reports the failing call's errno value, here EACCES.
    EXPECT_EQ(platform::last_error(), static_cast<std::uint32_t>(EACCES));
    EXPECT_TRUE(platform::is_file(f));
    // Clearing the flag again lets the same delete succeed.
    ASSERT_TRUE(platform::set_read_only(f, false));
    EXPECT_TRUE(platform::delete_file(f));
    EXPECT_FALSE(platform::path_exists(f));
}

TEST(Files, ListFolderMarksLinksAndFolders)
{
    TempDir dir;
    platform::make_folder(dir.file("sub"));
    std::ofstream(dir.file("a.txt")) << "a";
    // The link names the listed folder itself, so following it would report a folder.
    ASSERT_EQ(symlink(dir.path().c_str(), dir.file("link").c_str()), 0);
    std::vector<platform::FolderEntry> entries;
    ASSERT_TRUE(platform::list_folder(dir.path(), entries));
    // Three entries means "." and ".." are not listed.
    ASSERT_EQ(entries.size(), 3u);
    for (const auto& e : entries) {
        // A link is marked only as a link, not as a folder, even though it names one.
        if (e.name == "sub")
            EXPECT_TRUE(e.is_folder && !e.is_link);
        else if (e.name == "link")
            EXPECT_TRUE(e.is_link && !e.is_folder);
        else
            EXPECT_TRUE(e.name == "a.txt" && !e.is_folder && !e.is_link);
    }
    // A missing folder gives false rather than an empty list.
    EXPECT_FALSE(platform::list_folder(dir.file("missing"), entries));
}

// The names in the folder.
std::vector<std::string> names_in(const std::string& folder)
{
    // Lists one level only and sorts, so comparisons do not depend on the order the directory
    // yields.
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

TEST(Files, WriteReplacingSwapsWholeFilesAndKeepsTheOldOneOnFailure)
{
    TempDir dir;
    const std::string path = dir.file("saved.txt");
    // Both modes, with and without syncing, must give the same result.
    for (const bool sync : {false, true}) {
        ASSERT_TRUE(platform::write_file_replacing(path, "first", sync));
        // The string is built with an explicit length of 6 so its embedded NUL is kept; the
        // read-back checks nothing is cut at it.
        ASSERT_TRUE(platform::write_file_replacing(path, std::string("sec\0nd", 6), sync));
        EXPECT_EQ(testsupport::read_file(path), std::string("sec\0nd", 6));
        // Only the target remains, so the temporary was renamed into place or removed.
        EXPECT_EQ(names_in(dir.path()), std::vector<std::string>{"saved.txt"}) << "a temporary file stayed";
    }
    // A temporary file that cannot be made (its name, longer than the target's, is too
    // long for the file system) leaves the target as it was.
    const std::string longest = dir.file(std::string(255, 'n'));
    testsupport::write_file(longest, "first");
    EXPECT_FALSE(platform::write_file_replacing(longest, "lost", true));
    // The error stays readable through last_error after the failed call.
    EXPECT_EQ(platform::error_text(platform::last_error()), "File name too long");
    EXPECT_EQ(testsupport::read_file(longest), "first");
    // A target in a missing folder is refused without leaving anything behind.
    EXPECT_FALSE(platform::write_file_replacing(dir.file("missing/x.txt"), "x", false));
    EXPECT_FALSE(platform::is_folder(dir.file("missing")));
}

TEST(Files, StaleSaveTemporariesAreThoseOfEndedProcesses)
{
    // The id of a process known to have ended; names carrying it count as left behind.
    const std::string ended = std::to_string(testsupport::ended_process_id());
    const std::string own = std::to_string(getpid());
    const struct {
        std::string name;
        bool stale;
    } cases[] = {
        {"0.dat.tmp" + ended + "-3", true},
        {"users.id.tmp" + ended + "-12", true},
        {"lexorb.key.tmp" + ended, true},
        {"0.dat.tmp" + own + "-1", false},        // this process may be writing it
        {"highscores.dat.tmp1-0", false},         // process 1 runs
        {"config.cfg.xml.tmp", false},            // no process named
        {"0.dat.tmp" + ended + "-", false},
        {"0.dat.tmp" + ended + "-x", false},
        {".tmp" + ended, false},
        {"0.dat", false},
        {"0.dat.tmp99999999999", false},          // no process id
    };
    // Stale means a ".tmp" suffix followed by an ended process's id and, if a '-' follows, at
    // least one digit, after a non-empty target name; an own id, a missing id, a bare '-', a
    // non-digit or an empty target are all kept.
    for (const auto& c : cases)
        EXPECT_EQ(platform::is_stale_save_temporary(c.name), c.stale) << c.name;
    // The name keeps the target's file name and appends this process's id and the given number;
    // find leaves the folder part unchecked.
    EXPECT_NE(platform::save_temporary_name("a/b.dat", 4).find("b.dat.tmp" + own + "-4"), std::string::npos);
}

// Sets a file's modification time that many seconds into the past.
void make_older(const std::string& path, std::int64_t seconds)
{
    namespace fs = std::filesystem;
    // Ages are measured against the file-time clock's now; a negative count sets the time into the
    // future.
    fs::last_write_time(path, fs::file_time_type::clock::now() - std::chrono::seconds(seconds));
}

TEST(Files, AStartRemovesStaleSaveTemporariesAndLeavesEverythingElse)
{
    TempDir dir;
    const std::string ended = std::to_string(testsupport::ended_process_id());
    // Stale temporaries are placed at three depths to tell the non-recursive pass from the
    // recursive one.
    ASSERT_TRUE(platform::make_folders(dir.file("sub/deeper")));
    const std::vector<std::string> stale{"0.dat.tmp" + ended + "-0", "sub/users.id.tmp" + ended + "-7",
                                         "sub/deeper/x.key.tmp" + ended};
    // Kept names cover a plain file, a temporary of this process, a ".tmp" name without a process
    // id and an ordinary nested file, all as old as the stale ones.
    const std::vector<std::string> kept{"0.dat", "0.dat.tmp" + std::to_string(getpid()) + "-0", "notes.tmp",
                                        "sub/x.key"};
    for (const auto& name : stale) {
        testsupport::write_file(dir.file(name), "cut short");
        // Sixty seconds past the threshold puts each file clearly beyond stale_temporary_age.
        make_older(dir.file(name), platform::stale_temporary_age + 60);
    }
    for (const auto& name : kept) {
        testsupport::write_file(dir.file(name), "kept");
        make_older(dir.file(name), platform::stale_temporary_age + 60);
    }
    // A link at a stale temporary's name (to a file elsewhere, or to a folder) is neither
    // removed nor followed, however old.
    TempDir elsewhere;
    testsupport::write_file(elsewhere.file("outside.tmp" + ended + "-1"), "not the game's");
    std::filesystem::create_directory(elsewhere.file("folder"));
    testsupport::write_file(elsewhere.file("folder/inside.tmp" + ended + "-2"), "not the game's");
    make_older(elsewhere.file("outside.tmp" + ended + "-1"), platform::stale_temporary_age + 60);
    make_older(elsewhere.file("folder/inside.tmp" + ended + "-2"), platform::stale_temporary_age + 60);
    // Both links carry names that would count as stale if they were regular files.
    const std::vector<std::string> links{"1.dat.tmp" + ended + "-3", "linked.tmp" + ended + "-4"};
    std::filesystem::create_symlink(elsewhere.file("outside.tmp" + ended + "-1"), dir.file(links[0]));
    std::filesystem::create_symlink(elsewhere.file("folder"), dir.file(links[1]));
    for (const auto& name : links) {
        // utimensat with AT_SYMLINK_NOFOLLOW ages the links' own times; make_older would follow a
        // link and age its target instead.
        const timespec old[2] = {{::time(nullptr) - platform::stale_temporary_age - 60, 0},
                                 {::time(nullptr) - platform::stale_temporary_age - 60, 0}};
        ASSERT_EQ(::utimensat(AT_FDCWD, dir.file(name).c_str(), old, AT_SYMLINK_NOFOLLOW), 0);
    }
    // Without recursion only the top-level stale temporary goes.
    EXPECT_EQ(platform::remove_stale_save_temporaries(dir.path(), false), 1);
    EXPECT_FALSE(platform::path_exists(dir.file(stale[0])));
    EXPECT_TRUE(platform::path_exists(dir.file(stale[1]))) << "not below the folder unless asked";
    // The recursive pass removes the two nested ones that remained.
    EXPECT_EQ(platform::remove_stale_save_temporaries(dir.path(), true), 2);
    for (const auto& name : stale)
        EXPECT_FALSE(platform::path_exists(dir.file(name))) << name;
    for (const auto& name : kept)
        EXPECT_TRUE(platform::path_exists(dir.file(name))) << name;
    // Links stay as links, and the files they name keep their content.
    for (const auto& name : links)
        EXPECT_TRUE(std::filesystem::is_symlink(dir.file(name))) << name;
    EXPECT_EQ(testsupport::read_file(elsewhere.file("outside.tmp" + ended + "-1")), "not the game's");
    EXPECT_EQ(testsupport::read_file(elsewhere.file("folder/inside.tmp" + ended + "-2")), "not the game's");
    // A missing folder yields a count of zero.
    EXPECT_EQ(platform::remove_stale_save_temporaries(dir.file("missing"), true), 0);
}

// A process that looks ended may be one of another process namespace or machine sharing
// the folder: its save in progress was written to a moment ago and must stay for its
// rename. Only a temporary that has also gone unchanged for a while is removed.
TEST(Files, ARecentTemporaryOfAProcessThatLooksEndedStays)
{
    TempDir dir;
    const std::string ended = std::to_string(testsupport::ended_process_id());
    const struct {
        const char* name;
        std::int64_t age;
        bool removed;
    } cases[] = {
        {"just_written", 0, false},
        {"a_minute_old", 60, false},
        {"nearly_old", platform::stale_temporary_age - 30, false},
        {"old", platform::stale_temporary_age + 30, true},
        {"a_day_old", 24 * 3600, true},
        {"from_the_future", -3600, false}, // a clock of another machine ahead of ours
    };
    // Counts the cases marked for removal, so the returned count is checked against the table.
    int expected = 0;
    for (const auto& c : cases) {
        const std::string path = dir.file(std::string(c.name) + ".dat.tmp" + ended + "-1");
        testsupport::write_file(path, "in progress");
        // A negative age from the table puts the modification time in the future, which must not
        // count as old.
        make_older(path, c.age);
        expected += c.removed ? 1 : 0;
    }
    // Only temporaries unchanged for longer than stale_temporary_age are removed, however dead
    // their process looks.
    EXPECT_EQ(platform::remove_stale_save_temporaries(dir.path(), false), expected);
    for (const auto& c : cases)
        EXPECT_EQ(platform::path_exists(dir.file(std::string(c.name) + ".dat.tmp" + ended + "-1")), !c.removed)
            << c.name;
}

// Whatever stands at the names a save may write under (a link to a file elsewhere, a
// dangling link, a file or a folder an earlier process with this id left there, and a
// link at "<file>.tmp") is left as it is, and so is what a link names: the save takes a
// name nothing holds, made new, and only its target changes.
TEST(Files, ASaveNeverWritesThroughOrOverWhatStandsAtATemporaryName)
{
    TempDir dir;
    TempDir elsewhere;
    const std::string path = dir.file("config_user.cfg.xml");
    testsupport::write_file(path, "old");
    const std::string outside = elsewhere.file("outside.txt");
    testsupport::write_file(outside, "not the game's");
    const std::vector<std::string> kinds{"link", "dangling link", "file", "folder"};
    std::vector<std::string> taken;
    // Takes temporary names 0 to 59 in turn with a link, a dangling link, a file and a folder
    // (number modulo 4).
    for (unsigned number = 0; number < 60; ++number) {
        const std::string name = platform::save_temporary_name(path, number);
        const std::string& kind = kinds[number % kinds.size()];
        if (kind == "link")
            std::filesystem::create_symlink(outside, name);
        else if (kind == "dangling link")
            std::filesystem::create_symlink(elsewhere.file("missing.txt"), name);
        else if (kind == "file")
            testsupport::write_file(name, "left");
        else
            std::filesystem::create_directory(name);
        taken.push_back(name);
    }
    // A link at the plain ".tmp" name is also in place and must survive.
    std::filesystem::create_symlink(outside, path + ".tmp");
    // Snapshot of the folder's names, compared after both saves.
    const std::vector<std::string> before = names_in(dir.path());
    for (const bool sync : {false, true}) {
        // The save succeeds although all sixty names are taken, so it must find a name no entry
        // holds.
        ASSERT_TRUE(platform::write_file_replacing(path, sync ? "synced" : "new", sync));
        EXPECT_EQ(testsupport::read_file(path), sync ? "synced" : "new");
        // The target ends as a regular file, not a link to the outside file.
        EXPECT_FALSE(std::filesystem::is_symlink(path));
    }
    EXPECT_EQ(testsupport::read_file(outside), "not the game's");
    // Writing through the dangling link would have created this file.
    EXPECT_FALSE(std::filesystem::exists(elsewhere.file("missing.txt"))) << "made through a dangling link";
    // The same names as before mean the temporary was renamed onto the target and nothing was
    // removed.
    EXPECT_EQ(names_in(dir.path()), before) << "something was added or taken away";
    EXPECT_TRUE(std::filesystem::is_symlink(path + ".tmp"));
    for (std::size_t i = 0; i < taken.size(); ++i) {
        const std::string& kind = kinds[i % kinds.size()];
        // symlink_status looks at the entry itself, so links are reported as links rather than as
        // what they name.
        const auto status = std::filesystem::symlink_status(taken[i]);
        if (kind == "file")
            EXPECT_EQ(testsupport::read_file(taken[i]), "left") << taken[i];
        else
            EXPECT_EQ(status.type(), kind == "folder" ? std::filesystem::file_type::directory
                                                      : std::filesystem::file_type::symlink)
                << taken[i];
    }
}

TEST(Files, AFolderIsSyncedByThePathOfAFileInIt)
{
    TempDir dir;
    // The file need not exist; only the folder that holds it is synced.
    EXPECT_TRUE(platform::sync_folder_of(dir.file("any.dat")));
    // A folder that does not exist gives false.
    EXPECT_FALSE(platform::sync_folder_of(dir.file("missing/any.dat")));
}

// A small limit reads the file's leading bytes and one more, so the caller knows it is
// longer; a link is read as the file it names.
TEST(Files, ReadRegularFileReadsNoFurtherThanOneBytePastItsLimit)
{
    TempDir dir;
    const std::string big = dir.file("big");
    {
        std::ofstream out(big, std::ios::binary);
        // Letters repeat 'a' to 'z', so every read begins "abc" whatever its length.
        for (int i = 0; i < 100000; ++i)
            out << static_cast<char>('a' + i % 26);
    }
    std::filesystem::create_symlink(big, dir.file("link"));
    struct Case {
        const char* name;
        std::string path;
        std::size_t limit;
        std::size_t got;
    };
    // A limit of 10 yields 11 bytes and 20000 yields 20001; a limit at or past the size yields the
    // whole 100000, since no further byte exists.
    for (const Case& c : {Case{"head", big, 10, 11}, Case{"head of a link", dir.file("link"), 10, 11},
                          Case{"limit past a chunk", big, 20000, 20001}, Case{"whole", big, 100000, 100000},
                          Case{"whole past the limit", big, 200000, 100000}}) {
        const platform::FileBytes read = platform::read_regular_file(c.path, c.limit);
        // Going past the limit still reports the read state; the caller sees it only from the
        // size.
        EXPECT_EQ(read.state, platform::FileReadState::read) << c.name;
        EXPECT_EQ(read.bytes.size(), c.got) << c.name;
        EXPECT_EQ(read.bytes.substr(0, 3), "abc") << c.name;
    }
}

TEST(Folders, FollowXdgEnvironment)
{
    TempDir dir;
    const char* old = std::getenv("XDG_DATA_HOME");
    // A copy is kept because setenv may change the storage getenv returned.
    const std::string saved = old ? old : "";
    setenv("XDG_DATA_HOME", (dir.path() + "/share/").c_str(), 1);
    // The trailing slash of the variable is dropped, and passing true creates the folder.
    EXPECT_EQ(platform::app_data_folder(true), dir.path() + "/share");
    EXPECT_TRUE(platform::is_folder(dir.path() + "/share"));
    // The variable is put back by hand, or removed if it was unset.
    if (old)
        setenv("XDG_DATA_HOME", saved.c_str(), 1);
    else
        unsetenv("XDG_DATA_HOME");
    EXPECT_FALSE(platform::program_folder().empty());
}

// Where the account's files go, from the environment and the account's entry in the user
// list: a program started with an empty environment still finds its home, and without one
// nothing is placed under the root or the working folder. A home named that is not a folder
// (Debian's system accounts name "/nonexistent") is none. The absolute paths of the table
// lie in a folder of the test's own, where "/home/ann" and "/home/pw" are folders and
// "/home/file" is a file.
struct FolderChoice {
    const char* name;
    const char* home;
    const char* data_home;
    const char* config_home;
    const char* account_home; // in the user list; null: the account has no entry
    const char* expected_home;
    const char* expected_data;
    const char* expected_config;
};

// Fixture type only; each table row below becomes one case.
class FolderChoices : public ::testing::TestWithParam<FolderChoice> {};

TEST_P(FolderChoices, FollowTheVariablesThenTheAccountsHome)
{
    const FolderChoice& c = GetParam();
    const TempDir root;
    // The two home folders and a plain file are made before the paths are resolved, since a home
    // must be an existing folder.
    std::filesystem::create_directories(root.file("home/ann"));
    std::filesystem::create_directories(root.file("home/pw"));
    testsupport::write_file(root.file("home/file"), "not a folder");
    testsupport::PlacedPaths placed(root.path());
    // Sets or clears the three variables for this case and restores them at scope end.
    const testsupport::ScopedEnvironment environment{
        {"HOME", placed(c.home)}, {"XDG_DATA_HOME", placed(c.data_home)}, {"XDG_CONFIG_HOME", placed(c.config_home)}};
    // Gives the account the table's user-list home for the case, or no entry when null.
    const testsupport::ScopedAccountHome account(placed(c.account_home));
    // All three results are compared after mapping the table's absolute paths into the test's
    // root; empty stays empty.
    EXPECT_EQ(platform::home_folder(), placed(c.expected_home));
    EXPECT_EQ(platform::app_data_folder(), placed(c.expected_data));
    EXPECT_EQ(platform::config_folder(), placed(c.expected_config));
}

// Rules the rows encode: an absolute HOME that is a folder is used, trailing slash dropped; an
// unset, empty or relative HOME falls back to the user list's home; a set HOME that is missing or
// a file gives no home and no fallback; an absolute XDG variable wins over the home; a relative
// one is ignored; otherwise data and config sit under ".local/share" and ".config" of the home, or
// are empty with no home.
INSTANTIATE_TEST_SUITE_P(
    Accounts, FolderChoices,
    ::testing::Values(
        FolderChoice{"HomeSet", "/home/ann", nullptr, nullptr, "/home/pw", "/home/ann", "/home/ann/.local/share",
                     "/home/ann/.config"},
        FolderChoice{"HomeWithATrailingSlash", "/home/ann/", nullptr, nullptr, "/home/pw", "/home/ann",
                     "/home/ann/.local/share", "/home/ann/.config"},
        FolderChoice{"XdgSet", "/home/ann", "/data/ann", "/settings/ann", "/home/pw", "/home/ann", "/data/ann",
                     "/settings/ann"},
        FolderChoice{"XdgRelativeIsNotUsed", "/home/ann", "data", "settings", "/home/pw", "/home/ann",
                     "/home/ann/.local/share", "/home/ann/.config"},
        FolderChoice{"HomeUnsetTheAccountsHome", nullptr, nullptr, nullptr, "/home/pw", "/home/pw",
                     "/home/pw/.local/share", "/home/pw/.config"},
        FolderChoice{"HomeEmptyTheAccountsHome", "", nullptr, nullptr, "/home/pw", "/home/pw", "/home/pw/.local/share",
                     "/home/pw/.config"},
        FolderChoice{"HomeRelativeTheAccountsHome", "ann", nullptr, nullptr, "/home/pw", "/home/pw",
                     "/home/pw/.local/share", "/home/pw/.config"},
        FolderChoice{"XdgSetWithoutAHome", nullptr, "/data/ann", "/settings/ann", nullptr, "", "/data/ann",
                     "/settings/ann"},
        FolderChoice{"NoHomeAtAll", nullptr, nullptr, nullptr, nullptr, "", "", ""},
        FolderChoice{"HomeUnsetAndARelativeAccountsHome", nullptr, nullptr, nullptr, "pw", "", "", ""},
        FolderChoice{"XdgRelativeAndNoHome", "", "data", "settings", nullptr, "", "", ""},
        // Set, it is the account's choice: the user list's home does not stand in for it.
        FolderChoice{"HomeMissing", "/home/gone", nullptr, nullptr, "/home/pw", "", "", ""},
        FolderChoice{"HomeAFile", "/home/file", nullptr, nullptr, "/home/pw", "", "", ""},
        FolderChoice{"HomeUnsetTheAccountsHomeMissing", nullptr, nullptr, nullptr, "/nonexistent", "", "", ""},
        FolderChoice{"XdgSetWithAMissingHome", "/home/gone", "/data/ann", "/settings/ann", "/home/pw", "",
                     "/data/ann", "/settings/ann"}),
    [](const ::testing::TestParamInfo<FolderChoice>& info) { return std::string(info.param.name); });

// The account's entry as the system's user list gives it.
TEST(Folders, WithoutHomeTheAccountsEntryNamesIt)
{
    // HOME is unset, so only the user list can supply the home.
    const testsupport::ScopedEnvironment environment{{"HOME", nullptr}};
    const passwd* entry = ::getpwuid(::getuid());
    // The skip mirrors what home_folder accepts: an entry whose home is absolute and an existing
    // folder.
    if (!entry || !entry->pw_dir || entry->pw_dir[0] != '/' || !std::filesystem::is_directory(entry->pw_dir))
        GTEST_SKIP() << "this account has no home folder in the user list";
    // The entry's path is compared in lexically normalised form.
    EXPECT_EQ(platform::home_folder(), std::filesystem::path(entry->pw_dir).lexically_normal().string());
}

// A folder of the run's own: only its account enters it, its name tells whose it is, and
// it goes with everything in it, with its object or when removed before.
TEST(Folders, APrivateTemporaryFolderIsTheAccountsAloneAndGoesWithItsObject)
{
    std::string path;
    {
        platform::PrivateTempFolder folder("lexorb-test-private-");
        path = folder.path();
        ASSERT_FALSE(path.empty());
        // Expected name: the temporary folder, the prefix, this process's id, a '-', then six more
        // characters.
        const std::string named = platform::temp_folder() + "/lexorb-test-private-" + std::to_string(::getpid()) + "-";
        EXPECT_EQ(path.rfind(named, 0), 0u) << path;
        EXPECT_EQ(path.size(), named.size() + 6) << path;
        // Only the owner may read, write or enter it (mode 0700).
        EXPECT_EQ(std::filesystem::status(path).permissions(), std::filesystem::perms::owner_all);
        // Nested content makes the removal at scope end have to take a whole tree.
        std::filesystem::create_directories(path + "/profiles");
        testsupport::write_file(path + "/profiles/users.id", "x");
    }
    // The destructor removed the folder with its content.
    EXPECT_FALSE(std::filesystem::exists(path));

    platform::PrivateTempFolder removed_early("lexorb-test-private-");
    path = removed_early.path();
    ASSERT_FALSE(path.empty());
    // Removing early clears the path, so the destructor has nothing left to remove.
    removed_early.remove();
    EXPECT_FALSE(std::filesystem::exists(path));
    EXPECT_TRUE(removed_early.path().empty());
}

// What a later process removes of the folders that runs left in the temporary folder
// (TMPDIR, a folder of the test's own here): those of processes that no longer exist, and
// nothing else.
enum class NamedProcess { ended, running, this_one, none };
enum class LeftThing { folder, link_to_a_folder, file };

// One row per kind of leftover; removed is the expected outcome and all other fields set up the
// case.
struct LeftFolder {
    const char* name;
    NamedProcess process;
    LeftThing thing;
    const char* ending; // after the process id and '-'
    bool lock_held;     // as by a run in another process namespace, where its id means nothing
    bool another_account;
    bool removed;
};

class StalePrivateFolders : public ::testing::TestWithParam<LeftFolder> {};

TEST_P(StalePrivateFolders, OnlyThoseOfEndedProcessesGo)
{
    const LeftFolder& c = GetParam();
    // Changing the owner to another account needs root, so the case is skipped otherwise.
    if (c.another_account && ::geteuid() != 0)
        GTEST_SKIP() << "needs root: a folder of another account";
    const TempDir temp;
    const TempDir elsewhere;
    const testsupport::ScopedEnvironment environment{{"TMPDIR", temp.path().c_str()}};
    const std::string prefix = "lexorb-test-run-";
    // The parent process stands in for a running process as it outlives this test; none leaves the
    // id out of the name.
    const long pid = c.process == NamedProcess::ended     ? testsupport::ended_process_id()
                     : c.process == NamedProcess::running ? static_cast<long>(::getppid())
                                                          : static_cast<long>(::getpid());
    // Without a process the name is the prefix followed directly by the ending.
    const std::string path =
        temp.file(prefix + (c.process == NamedProcess::none ? "" : std::to_string(pid) + "-") + c.ending);
    testsupport::write_file(elsewhere.file("kept"), "not the run's");
    switch (c.thing) {
    case LeftThing::folder:
        std::filesystem::create_directories(path + "/profiles");
        testsupport::write_file(path + "/profiles/users.id", "a player");
        break;
    case LeftThing::link_to_a_folder:
        std::filesystem::create_directory_symlink(elsewhere.path(), path);
        break;
    case LeftThing::file:
        testsupport::write_file(path, "a file");
        break;
    }
    // A held exclusive lock on the folder must keep it even when its id names an ended process.
    const int held = c.lock_held ? ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC) : -1;
    if (c.lock_held) {
        ASSERT_EQ(::flock(held, LOCK_EX | LOCK_NB), 0);
    }
    if (c.another_account) {
        // Hands the folder to another account, which the remover must leave alone.
        ASSERT_EQ(::chown(path.c_str(), 61000, 61000), 0);
    }

    EXPECT_EQ(platform::remove_stale_private_temp_folders(prefix), c.removed ? 1 : 0);
    // symlink_status checks the entry itself, so a link counts as present whatever it names.
    EXPECT_EQ(std::filesystem::exists(std::filesystem::symlink_status(path)), !c.removed);
    // Whatever happened, content reached through a link is untouched.
    EXPECT_EQ(testsupport::read_file(elsewhere.file("kept")), "not the run's");
    if (held >= 0)
        ::close(held);
}

// Only the first row is removed; each other row changes one condition and must be kept.
INSTANTIATE_TEST_SUITE_P(
    Runs, StalePrivateFolders,
    ::testing::Values(
        LeftFolder{"OfAnEndedProcess", NamedProcess::ended, LeftThing::folder, "Ab3xYz", false, false, true},
        LeftFolder{"ItsLockStillHeld", NamedProcess::ended, LeftThing::folder, "Ab3xYz", true, false, false},
        LeftFolder{"AnotherAccounts", NamedProcess::ended, LeftThing::folder, "Ab3xYz", false, true, false},
        LeftFolder{"OfARunningProcess", NamedProcess::running, LeftThing::folder, "Ab3xYz", false, false, false},
        LeftFolder{"OfThisProcess", NamedProcess::this_one, LeftThing::folder, "Ab3xYz", false, false, false},
        LeftFolder{"ALinkToAFolder", NamedProcess::ended, LeftThing::link_to_a_folder, "Ab3xYz", false, false, false},
        LeftFolder{"AFile", NamedProcess::ended, LeftThing::file, "Ab3xYz", false, false, false},
        LeftFolder{"ALongerName", NamedProcess::ended, LeftThing::folder, "Ab3xYz-more", false, false, false},
        LeftFolder{"NoProcessId", NamedProcess::none, LeftThing::folder, "Ab3xYz", false, false, false}),
    [](const ::testing::TestParamInfo<LeftFolder>& info) { return std::string(info.param.name); });

// A folder the object made is the run's own while it lives, and a leftover once its
// process has ended without removing it (killed, say).
TEST(Folders, ALiveRunsFolderStaysAndAKilledRunsGoes)
{
    const TempDir temp;
    const testsupport::ScopedEnvironment environment{{"TMPDIR", temp.path().c_str()}};
    const std::string prefix = "lexorb-test-run-";
    int ready[2];
    // The pipe carries one byte from the child once its folder exists, so the parent never lists
    // too early.
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::close(ready[0]);
        // The child makes its folder and keeps it while it lives.
        platform::PrivateTempFolder folder(prefix);
        const char made = folder.path().empty() ? '0' : '1';
        static_cast<void>(::write(ready[1], &made, 1));
        // pause keeps the child alive, holding its folder, until it is killed.
        for (;;)
            ::pause();
    }
    ::close(ready[1]);
    char made = 0;
    // Blocks until the child reports whether the folder was made.
    ASSERT_EQ(::read(ready[0], &made, 1), 1);
    ::close(ready[0]);
    ASSERT_EQ(made, '1');
    const auto folders = [&] {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(temp.path()))
            names.push_back(entry.path().filename().string());
        return names;
    };
    ASSERT_EQ(folders().size(), 1u);
    // The folder's name carries the child's process id.
    EXPECT_EQ(folders()[0].rfind(prefix + std::to_string(child) + "-", 0), 0u) << folders()[0];

    // The child still runs, so its folder is not stale.
    EXPECT_EQ(platform::remove_stale_private_temp_folders(prefix), 0);
    EXPECT_EQ(folders().size(), 1u);
    ::kill(child, SIGKILL);
    int status = 0;
    // Reaping the child matters: an unreaped child still has a process entry under its id.
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // Once the child is gone its folder is counted and removed.
    EXPECT_EQ(platform::remove_stale_private_temp_folders(prefix), 1);
    EXPECT_TRUE(folders().empty());
}

TEST(Errors, TextHasNoTrailingBreakAndUnknownIsEmpty)
{
    // ENOENT must have a text, without a trailing line break.
    const std::string t = platform::error_text(ENOENT);
    ASSERT_FALSE(t.empty());
    EXPECT_NE(t.back(), '\n');
    // Zero and an unknown code both give an empty string.
    EXPECT_EQ(platform::error_text(0), "");
    EXPECT_EQ(platform::error_text(999999), "");
}

TEST(Version, FourNumbers)
{
    // Four numbers joined by dots, so exactly three dots.
    const std::string v = platform::product_version();
    EXPECT_EQ(std::count(v.begin(), v.end(), '.'), 3);
}
