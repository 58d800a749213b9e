// The profile list ("users.id") and the manager's save points: a fresh installation,
// file numbers, refused file names, removal, logging off and failed writes.
#include "game/profiles/User.h"

#include "ProfileFiles.h"
#include "game/app/App.h"
#include "game/app/AppSeams.h"
#include "game/app/Paths.h"
#include "game/app/SaveFailureNotice.h"
#include "game/records/RecordFiles.h"
#include "support/GameHarness.h"
#include "support/GameLogSink.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <filesystem>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace {

namespace lx = quarn::lexorb;
using profilestest::Bytes;
using profilestest::exists;
using testsupport::read_file;
using testsupport::write_file;

struct Listed {
    std::string name;
    std::string file;
};

// "users.id" as the tables lay it out.
std::string users_file(std::int32_t next_id, const std::string& current, const std::vector<Listed>& entries)
{
    Bytes b;
    b.header().i32(0).i32(next_id).str(current).i32(static_cast<std::int32_t>(entries.size()));
    for (const Listed& entry : entries)
        b.str(entry.name).str(entry.file);
    return b.text;
}

const std::vector<std::string> players{"Ada", "Bob", "Cy", "Dee"};

class UserListTest : public ::testing::Test {
protected:
    std::string users() const { return folder + "/users.id"; }

    // The players made and saved with some progress, "Cy" played last.
    void make_players()
    {
        lx::UserList list(folder);
        for (const std::string& name : players) {
            std::shared_ptr<lx::User> user = list.create(name);
            ASSERT_NE(user, nullptr);
            user->tutorial_done = true;
            user->records.game_record = 10 * static_cast<int>(name.size());
            ASSERT_TRUE(list.save_user(*user));
        }
        list.set_current("Cy");
    }
    // The players whose profile loads, with their progress, from the list.
    static int players_that_load(lx::UserList& list)
    {
        int kept = 0;
        for (const std::string& name : players) {
            const lx::LoadedUser loaded = list.load_user(name);
            kept += loaded.outcome == lx::UserLoadOutcome::loaded && loaded.user->name == name &&
                    loaded.user->records.game_record == 10 * static_cast<int>(name.size());
        }
        return kept;
    }

    testsupport::TempDir dir;
    // Not made yet: the first save makes it.
    std::string folder = dir.file("profiles");
    gametest::GameLogSink log;
};

TEST_F(UserListTest, TheFirstProfileOfAFreshInstallationGetsFile0)
{
    lx::UserManager manager(folder);
    EXPECT_FALSE(exists(users())) << "reading makes nothing";

    std::shared_ptr<lx::User> user = manager.user_list()->create("Ada");
    ASSERT_NE(user, nullptr);
    EXPECT_EQ(user->name, "Ada");
    EXPECT_EQ(read_file(users()), users_file(1, "", {{"Ada", "0.dat"}})) << "create writes the list";

    manager.set(user);
    EXPECT_EQ(read_file(users()), users_file(1, "Ada", {{"Ada", "0.dat"}})) << "set writes it again";
    EXPECT_TRUE(exists(folder + "/0.dat")) << "the profile file is written as the player is made";
    EXPECT_EQ(manager.user_list()->names(), (lx::UserList::Names{"Ada"}));

    manager.save();
    EXPECT_TRUE(exists(folder + "/0.dat"));

    // A second profile takes the next number; the list reads back as written.
    manager.user_list()->create("Bob");
    const lx::UserList again(folder);
    EXPECT_EQ(again.next_id(), 2);
    EXPECT_EQ(again.current_name(), "Ada");
    EXPECT_EQ(again.entries(), (std::vector<lx::UserList::Entry>{{"Ada", "0.dat"}, {"Bob", "1.dat"}}));
}

TEST_F(UserListTest, CreateSkipsNumbersWhoseFileExists)
{
    std::filesystem::create_directories(folder);
    write_file(folder + "/1.dat.bad", "set aside");
    lx::UserList list(folder);
    // Written after the list was read (by hand, or by a copy of the game elsewhere).
    write_file(folder + "/0.dat", "someone else's");
    list.create("Ada");
    EXPECT_EQ(list.entries(), (std::vector<lx::UserList::Entry>{{"Ada", "2.dat"}}));
    EXPECT_EQ(list.next_id(), 3);
    EXPECT_EQ(read_file(folder + "/0.dat"), "someone else's");
}

TEST_F(UserListTest, NumbersCountOnFromZeroPastTheLargest)
{
    std::filesystem::create_directories(folder);
    write_file(users(), users_file(2147483646, "", {}));
    write_file(folder + "/0.dat", "someone else's");
    lx::UserList list(folder);
    for (const char* name : {"Ada", "Bob", "Cy"})
        ASSERT_NE(list.create(name), nullptr) << name;
    EXPECT_EQ(list.entries(), (std::vector<lx::UserList::Entry>{
                                  {"Ada", "2147483646.dat"}, {"Bob", "2147483647.dat"}, {"Cy", "1.dat"}}));
    EXPECT_EQ(list.next_id(), 2);
    const lx::UserList again(folder);
    EXPECT_EQ(again.entries(), list.entries());
    EXPECT_EQ(again.next_id(), 2);
}

TEST_F(UserListTest, AProfileTheListCannotBeWrittenForIsNotMade)
{
    lx::UserList list(folder);
    ASSERT_NE(list.create("Ada"), nullptr);
    const std::string before = read_file(users());
    {
        recordstest::ReadOnlyFile read_only(users());
        EXPECT_EQ(list.create("Bob"), nullptr);
    }
    EXPECT_EQ(read_file(users()), before);
    EXPECT_EQ(list.entries(), (std::vector<lx::UserList::Entry>{{"Ada", "0.dat"}}));
    EXPECT_EQ(list.names(), (lx::UserList::Names{"Ada"}));
    EXPECT_EQ(list.next_id(), 1);
    EXPECT_FALSE(exists(folder + "/1.dat")) << "the file written first goes again";
    EXPECT_NE(log.text().find("\"Bob\" cannot be made"), std::string::npos) << log.text();
    // With the list writable again the same name is made, under the same number.
    ASSERT_NE(list.create("Bob"), nullptr);
    EXPECT_EQ(lx::UserList(folder).entries(),
              (std::vector<lx::UserList::Entry>{{"Ada", "0.dat"}, {"Bob", "1.dat"}}));
}

// The game ended (killed, crashed) after a player was made and before any save point:
// the list names the player, and the player's file is there to be read.
TEST_F(UserListTest, ANewPlayerIsThereAfterACrashBeforeTheFirstSave)
{
    {
        lx::UserList list(folder);
        std::shared_ptr<lx::User> user = list.create("Alice");
        ASSERT_NE(user, nullptr);
        list.set_current("Alice");
        // No save_user: the process ends here.
    }
    lx::UserList next(folder);
    EXPECT_EQ(next.names(), (lx::UserList::Names{"Alice"}));
    const lx::LoadedUser loaded = next.load_user("Alice");
    ASSERT_EQ(loaded.outcome, lx::UserLoadOutcome::loaded) << loaded.reason;
    EXPECT_EQ(loaded.user->name, "Alice");
    EXPECT_FALSE(loaded.user->tutorial_done);
}

TEST_F(UserListTest, LoggingOffWritesTheProfileAndKeepsTheCurrentName)
{
    lx::UserManager manager(folder);
    std::shared_ptr<lx::User> user = manager.user_list()->create("Ada");
    manager.set(user);
    user->tutorial_done = true;
    user->records.game_record = 777;

    manager.save();
    manager.set(nullptr);
    EXPECT_EQ(manager.current_user(), nullptr);
    EXPECT_EQ(read_file(users()), users_file(1, "Ada", {{"Ada", "0.dat"}}));
    const lx::LoadedUser loaded = lx::UserList(folder).load_user("Ada");
    ASSERT_EQ(loaded.outcome, lx::UserLoadOutcome::loaded) << loaded.reason;
    EXPECT_EQ(loaded.user->records.game_record, 777);
}

TEST_F(UserListTest, TheManagerSavesTheActiveProfileWhenItGoes)
{
    {
        lx::UserManager manager(folder);
        std::shared_ptr<lx::User> user = manager.user_list()->create("Ada");
        manager.set(user);
        user->options.show_how_to_screen = false;
    }
    const lx::LoadedUser loaded = lx::UserList(folder).load_user("Ada");
    ASSERT_EQ(loaded.outcome, lx::UserLoadOutcome::loaded) << loaded.reason;
    EXPECT_FALSE(loaded.user->options.show_how_to_screen);
}

TEST_F(UserListTest, RemovingTheLastPlayedProfileLeavesItsNameCurrent)
{
    lx::UserManager manager(folder);
    lx::UserList& list = *manager.user_list();
    manager.set(list.create("Ada"));
    list.create("Bob");
    manager.save();
    ASSERT_TRUE(exists(folder + "/0.dat"));
    manager.set(nullptr);

    list.remove("Ada");
    EXPECT_FALSE(exists(folder + "/0.dat"));
    EXPECT_EQ(list.names(), (lx::UserList::Names{"Bob"}));
    EXPECT_EQ(read_file(users()), users_file(2, "Ada", {{"Bob", "1.dat"}}));

    // An unknown name changes nothing but still writes the list.
    std::filesystem::remove(users());
    list.remove("Cid");
    EXPECT_EQ(read_file(users()), users_file(2, "Ada", {{"Bob", "1.dat"}}));
}

TEST_F(UserListTest, AProfileWithoutAnEntryIsNeverWritten)
{
    lx::UserList list(folder);
    lx::User stranger;
    stranger.name = "Eve";
    EXPECT_FALSE(list.save_user(stranger));
    EXPECT_FALSE(exists(folder + "/0.dat"));
    EXPECT_NE(log.text().find("Eve"), std::string::npos);
}

TEST_F(UserListTest, AFailedProfileWriteKeepsTheOldFileAndIsLogged)
{
    lx::UserList list(folder);
    std::shared_ptr<lx::User> user = list.create("Ada");
    ASSERT_TRUE(list.save_user(*user));
    const std::string before = read_file(folder + "/0.dat");

    user->tutorial_done = true;
    {
        recordstest::ReadOnlyFile read_only(folder + "/0.dat");
        EXPECT_FALSE(list.save_user(*user));
    }
    EXPECT_EQ(read_file(folder + "/0.dat"), before);
    const std::string text = log.text();
    EXPECT_NE(text.find("Saving the profile " + folder + "/0.dat failed"), std::string::npos) << text;
    EXPECT_NE(text.find("Permission denied"), std::string::npos) << "the reason is given: " << text;
}

TEST_F(UserListTest, AProfileFileThatIsAFolderIsLeftAlone)
{
    lx::UserList list(folder);
    std::shared_ptr<lx::User> user = list.create("Ada");
    std::filesystem::remove(folder + "/0.dat");
    std::filesystem::create_directories(folder + "/0.dat/inside");
    EXPECT_FALSE(list.save_user(*user));
    EXPECT_TRUE(std::filesystem::is_directory(folder + "/0.dat/inside"));
    EXPECT_NE(log.text().find(folder + "/0.dat"), std::string::npos) << log.text();
}

TEST_F(UserListTest, AFailedListWriteKeepsTheOldListAndIsLoggedAndTold)
{
    lx::UserList list(folder);
    list.create("Ada");
    const std::string before = read_file(users());
    lx::reset_save_failure_notice();
    {
        recordstest::ReadOnlyFile read_only(users());
        list.set_current("Ada");
    }
    EXPECT_EQ(read_file(users()), before);
    EXPECT_NE(log.text().find("Saving the profile list " + users() + " failed"), std::string::npos) << log.text();
    EXPECT_EQ(list.current_name(), "Ada") << "the list in memory is written at the next save";
    const std::optional<lx::SaveFailure> told = lx::take_save_failure();
    ASSERT_TRUE(told.has_value()) << "the player is not told";
    EXPECT_EQ(told->kind, lx::SaveFailure::Kind::not_saved);
    EXPECT_EQ(told->what, "the list of players");
    EXPECT_EQ(told->reason, "Permission denied");
}

// The save as the run ends: its failure comes back with the system's reason for the
// caller to tell (the notice it queues would never be shown), once, and the file saved
// before stays; a save that is kept gives nothing back.
TEST_F(UserListTest, TheEndSaveGivesBackWhyItFailed)
{
    {
        lx::UserManager manager(folder);
        manager.set(manager.user_list()->create("Ada"));
        manager.save();
    }
    const std::string before = read_file(folder + "/0.dat");
    {
        lx::UserManager manager(folder);
        manager.set(manager.user_list()->load_user("Ada").user);
        ASSERT_NE(manager.current_user(), nullptr);
        manager.current_user()->tutorial_done = true;
        recordstest::ReadOnlyFile read_only(folder + "/0.dat");
        EXPECT_EQ(manager.save_at_end(), "Permission denied");
        EXPECT_EQ(manager.save_at_end(), "") << "told twice";
    }
    EXPECT_EQ(read_file(folder + "/0.dat"), before);
    {
        lx::UserManager manager(folder);
        manager.set(manager.user_list()->load_user("Ada").user);
        ASSERT_NE(manager.current_user(), nullptr);
        manager.current_user()->tutorial_done = true;
        EXPECT_EQ(manager.save_at_end(), "");
    }
    EXPECT_NE(read_file(folder + "/0.dat"), before);
}

TEST_F(UserListTest, ADamagedListKeepsWhatWasReadAndStaysAsItIs)
{
    std::filesystem::create_directories(folder);
    const std::string whole = users_file(5, "Bob", {{"Ada", "0.dat"}, {"Bob", "3.dat"}});
    // Cut inside the second entry's file name.
    const std::string damaged = whole.substr(0, whole.size() - 2);
    write_file(users(), damaged);

    const lx::UserList list(folder);
    // Not the damaged bytes' next number: one past the folder's highest profile file.
    EXPECT_EQ(list.next_id(), 0);
    EXPECT_EQ(list.current_name(), "Bob");
    EXPECT_EQ(list.entries(), (std::vector<lx::UserList::Entry>{{"Ada", "0.dat"}}));
    EXPECT_EQ(list.names(), (lx::UserList::Names{"Ada"}));
    EXPECT_EQ(read_file(users()), damaged);
    EXPECT_NE(log.text().find("damaged"), std::string::npos) << log.text();
}

// A "users.id" of four players, damaged in many ways: after the next start (which
// writes the list) and the one after it, every player whose profile file loads is still
// there, and a list found damaged was kept byte for byte as "users.id.bad" first.
struct ListDamage {
    std::string name;
    // The damaged versions of the whole file.
    std::function<std::vector<std::string>(const std::string&)> versions;
};

void PrintTo(const ListDamage& c, std::ostream* out)
{
    *out << c.name;
}

std::vector<std::string> truncations(const std::string& whole)
{
    std::vector<std::string> out;
    for (std::size_t size = 1; size < whole.size(); ++size)
        out.push_back(whole.substr(0, size));
    return out;
}

std::vector<std::string> flips(const std::string& whole, unsigned char mask)
{
    std::vector<std::string> out;
    for (std::size_t at = 0; at < whole.size(); ++at) {
        std::string bytes = whole;
        bytes[at] = static_cast<char>(static_cast<unsigned char>(bytes[at]) ^ mask);
        out.push_back(bytes);
    }
    return out;
}

// The list as the test's players make it; the entry count sits after the header, the
// version, the next number and the current name.
std::size_t count_offset(const std::string& current)
{
    return Bytes().header().i32(0).i32(0).str(current).text.size();
}

std::string with_count(const std::string& whole, std::uint32_t count)
{
    std::string bytes = whole;
    const std::size_t at = count_offset("Cy");
    std::memcpy(bytes.data() + at, &count, 4);
    return bytes;
}

class DamagedList : public UserListTest, public ::testing::WithParamInterface<ListDamage> {
protected:
    // The next start as the game makes it (it writes the list as a player is chosen),
    // and the start after it: the players that load then.
    int players_kept()
    {
        {
            lx::UserList next(folder);
            next.set_current(next.current_name());
        }
        lx::UserList after(folder);
        return players_that_load(after);
    }
};

TEST_P(DamagedList, NoPlayerWhoseProfileLoadsIsLost)
{
    make_players();
    const std::string whole = read_file(users());
    const std::vector<std::string> versions = GetParam().versions(whole);
    ASSERT_FALSE(versions.empty());
    int kept_total = 0;
    int all_kept = 0;
    for (std::size_t i = 0; i < versions.size(); ++i) {
        for (const auto& entry : std::filesystem::directory_iterator(folder))
            if (entry.path().filename().string().starts_with("users.id"))
                std::filesystem::remove(entry.path());
        write_file(users(), versions[i]);
        const bool readable = [&] {
            // Damage the reader cannot see leaves the list as it reads.
            const lx::UserList as_read(folder);
            return !as_read.damaged();
        }();
        const int kept = players_kept();
        kept_total += kept;
        all_kept += kept == 4;
        EXPECT_EQ(kept, 4) << GetParam().name << " version " << i;
        if (!readable) {
            EXPECT_EQ(read_file(users() + ".bad"), versions[i]) << GetParam().name << " version " << i;
        }
    }
    std::printf("[ figures  ] %s: %zu versions, %d of %zu players kept, all four kept in %d\n",
                GetParam().name.c_str(), versions.size(), kept_total, 4 * versions.size(), all_kept);
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, DamagedList,
    ::testing::Values(
        ListDamage{"truncated_at_every_length", truncations},
        ListDamage{"zero_length", [](const std::string&) { return std::vector<std::string>{""}; }},
        ListDamage{"every_byte_inverted", [](const std::string& w) { return flips(w, 0xFF); }},
        ListDamage{"every_byte_with_its_low_bit_flipped", [](const std::string& w) { return flips(w, 0x01); }},
        ListDamage{"garbage",
                   [](const std::string& w) {
                       std::vector<std::string> out;
                       std::uint32_t seed = 12345;
                       for (std::size_t size : {1u, 7u, 64u, 4096u}) {
                           std::string bytes;
                           for (std::size_t i = 0; i < size; ++i) {
                               seed = seed * 1103515245u + 12345u;
                               bytes.push_back(static_cast<char>(seed >> 24));
                           }
                           out.push_back(bytes);
                       }
                       // The header is right, the rest is not.
                       out.push_back(w.substr(0, Bytes().header().text.size()) + out[2]);
                       return out;
                   }},
        ListDamage{"huge_counts",
                   [](const std::string& w) {
                       return std::vector<std::string>{with_count(w, 0x7FFFFFFFu), with_count(w, 0x80000000u),
                                                       with_count(w, 0xFFFFFFFFu), with_count(w, 5),
                                                       with_count(w, 0x00010004u)};
                   }},
        ListDamage{"counts_too_small",
                   [](const std::string& w) {
                       return std::vector<std::string>{with_count(w, 0), with_count(w, 1), with_count(w, 3)};
                   }},
        ListDamage{"bytes_appended", [](const std::string& w) { return std::vector<std::string>{w + "x", w + w}; }}),
    testsupport::ByNameField{});

// The list made again from the profile files cannot be written over the damaged one (a
// full disk, a quota, a read-only list): the damaged list stays in place, so the next
// start finds every player again, and the player learns why.
struct FailingWrite {
    std::string name;
    // The failure while the list is saved, for the damaged list of that many bytes.
    std::function<std::shared_ptr<void>(const std::string& users, std::size_t damaged_size)> fail;
    std::string reason;
    // Whether the damaged bytes could be copied beside it first.
    bool copied;
};

void PrintTo(const FailingWrite& c, std::ostream* out)
{
    *out << c.name;
}

class DamagedListNotSaved : public UserListTest, public ::testing::WithParamInterface<FailingWrite> {};

TEST_P(DamagedListNotSaved, StaysInPlaceAndNoPlayerIsLost)
{
    const FailingWrite& c = GetParam();
    make_players();
    const std::string whole = read_file(users());
    const std::string damaged = whole.substr(0, whole.find("Bob") + 2);
    write_file(users(), damaged);
    {
        lx::UserList list(folder);
        ASSERT_TRUE(list.damaged());
        EXPECT_EQ(players_that_load(list), 4);
        {
            const std::shared_ptr<void> failing = c.fail(users(), damaged.size());
            EXPECT_FALSE(list.save());
        }
        EXPECT_NE(list.save_failure().find(c.reason), std::string::npos) << list.save_failure();
        EXPECT_EQ(read_file(users()), damaged) << "the damaged list was not kept in place";
        EXPECT_EQ(exists(users() + ".bad"), c.copied);
        if (c.copied) {
            EXPECT_EQ(read_file(users() + ".bad"), damaged);
        }
    }
    // The next start makes the list again, and this time it is written.
    lx::UserList next(folder);
    EXPECT_TRUE(next.damaged());
    EXPECT_EQ(next.names(), (lx::UserList::Names{"Ada", "Bob", "Cy", "Dee"}));
    EXPECT_TRUE(next.save()) << next.save_failure();
    EXPECT_EQ(next.save_failure(), "");
    EXPECT_EQ(read_file(users() + ".bad"), damaged);
    EXPECT_FALSE(exists(users() + ".bad.1")) << "the copy of the start before is the same: one is enough";
    lx::UserList after(folder);
    EXPECT_FALSE(after.damaged());
    EXPECT_EQ(players_that_load(after), 4);
}

INSTANTIATE_TEST_SUITE_P(
    Failures, DamagedListNotSaved,
    ::testing::Values(
        FailingWrite{"room_for_the_copy_only",
                     [](const std::string&, std::size_t size) {
                         return std::make_shared<recordstest::FileSizeLimit>(static_cast<rlim_t>(size));
                     },
                     "File too large", true},
        FailingWrite{"no_room_for_the_copy",
                     [](const std::string&, std::size_t size) {
                         return std::make_shared<recordstest::FileSizeLimit>(static_cast<rlim_t>(size - 1));
                     },
                     "a copy of the damaged list could not be kept (File too large)", false},
        FailingWrite{"read_only_list",
                     [](const std::string& users, std::size_t) {
                         return std::make_shared<recordstest::ReadOnlyFile>(users);
                     },
                     "Permission denied", true}),
    testsupport::ByNameField{});

// A list lost while the players' files are there: missing, or naming no player. It is
// made again from the files and the player told once; a save that fails leaves it to be
// made again at the next start. A list that names nobody still holds the current player
// and the next number: it is kept beside before it is written over.
struct LostList {
    std::string name;
    std::function<void(const std::string& users)> lose;
    lx::ListTrouble trouble;
    // What a save on a full disk says.
    std::string failure;
    bool kept;
};

void PrintTo(const LostList& c, std::ostream* out)
{
    *out << c.name;
}

class LostListTest : public UserListTest, public ::testing::WithParamInterface<LostList> {};

TEST_P(LostListTest, IsMadeAgainFromTheProfileFiles)
{
    make_players();
    GetParam().lose(users());
    const std::string lost = exists(users()) ? read_file(users()) : "";
    {
        lx::UserList list(folder);
        EXPECT_EQ(list.trouble(), GetParam().trouble);
        EXPECT_FALSE(list.damaged());
        EXPECT_EQ(list.names(), (lx::UserList::Names{"Ada", "Bob", "Cy", "Dee"}));
        EXPECT_TRUE(list.take_damage_notice());
        EXPECT_FALSE(list.take_damage_notice()) << "told twice";
        {
            recordstest::FileSizeLimit full(0);
            EXPECT_FALSE(list.save());
        }
        EXPECT_EQ(list.save_failure(), GetParam().failure);
        EXPECT_EQ(exists(users()) ? read_file(users()) : "", lost) << "the list was written over";
    }
    lx::UserList next(folder);
    EXPECT_EQ(next.trouble(), GetParam().trouble) << "made again at the next start";
    EXPECT_TRUE(next.save()) << next.save_failure();
    EXPECT_EQ(exists(users() + ".bad"), GetParam().kept);
    if (GetParam().kept) {
        EXPECT_EQ(read_file(users() + ".bad"), lost);
    }
    lx::UserList after(folder);
    EXPECT_EQ(after.trouble(), lx::ListTrouble::none);
    EXPECT_FALSE(after.take_damage_notice());
    EXPECT_EQ(players_that_load(after), 4);
}

INSTANTIATE_TEST_SUITE_P(Kinds, LostListTest,
                         ::testing::Values(LostList{"missing", [](const std::string& users) { std::filesystem::remove(users); },
                                                    lx::ListTrouble::missing, "File too large", false},
                                           LostList{"names_nobody",
                                                    [](const std::string& users) {
                                                        write_file(users, users_file(4, "Cy", {}));
                                                    },
                                                    lx::ListTrouble::names_nobody,
                                                    "a copy of the list that named no player could not be kept "
                                                    "(File too large)",
                                                    true}),
                         testsupport::ByNameField{});

// Deleting a player deletes the file, and the list names the player no more: the player
// does not come back when a list that names nobody is made again from the files. A file
// the game may not delete keeps its player, who is not deleted then.
TEST_F(UserListTest, DeletedPlayersDoNotComeBack)
{
    make_players();
    lx::UserList list(folder);
    for (const char* name : {"Bob", "Cy", "Dee"})
        EXPECT_TRUE(list.remove(name)) << name;
    {
        // The game replaces or deletes no read-only file, whoever runs it.
        recordstest::ReadOnlyFile kept(folder + "/0.dat");
        EXPECT_FALSE(list.remove("Ada"));
    }
    EXPECT_EQ(list.names(), (lx::UserList::Names{"Ada"}));
    EXPECT_NE(log.text().find("0.dat of \"Ada\" cannot be deleted (Permission denied)"), std::string::npos)
        << log.text();
    {
        lx::UserList next(folder);
        EXPECT_EQ(next.trouble(), lx::ListTrouble::none);
        EXPECT_EQ(next.names(), (lx::UserList::Names{"Ada"}));
    }

    EXPECT_TRUE(list.remove("Ada"));
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        EXPECT_FALSE(lx::UserList::is_profile_file_name(entry.path().filename().string())) << entry.path();
    lx::UserList next(folder);
    EXPECT_EQ(next.trouble(), lx::ListTrouble::none);
    EXPECT_TRUE(next.names().empty());
    EXPECT_FALSE(next.take_damage_notice());
}

// A stored file that is not a plain file name of the folder.
struct RefusedCase {
    std::string name;
    std::string file;
};

void PrintTo(const RefusedCase& c, std::ostream* out)
{
    *out << c.name;
}

class RefusedFileTest : public UserListTest, public ::testing::WithParamInterface<RefusedCase> {};

TEST_P(RefusedFileTest, TheEntryIsDroppedAndNothingIsOpenedOrDeleted)
{
    // Files the stored names could reach from the profiles folder.
    std::filesystem::create_directories(folder + "/a");
    write_file(dir.file("x"), "outside");
    write_file(folder + "/a/b", "inside a folder");
    write_file(folder + "/highscores.dat", "scores");
    write_file(users(), users_file(3, "Evil", {{"Ada", "0.dat"}, {"Evil", GetParam().file}, {"Bob", "1.dat"}}));

    lx::UserList list(folder);
    EXPECT_EQ(list.entries(), (std::vector<lx::UserList::Entry>{{"Ada", "0.dat"}, {"Bob", "1.dat"}}));
    EXPECT_EQ(list.names().count("Evil"), 0u);
    EXPECT_EQ(list.current_name(), "Evil");
    EXPECT_NE(log.text().find("Evil"), std::string::npos) << log.text();

    const lx::LoadedUser loaded = list.load_user("Evil");
    EXPECT_EQ(loaded.outcome, lx::UserLoadOutcome::no_entry);
    list.remove("Evil");
    EXPECT_EQ(read_file(dir.file("x")), "outside");
    EXPECT_EQ(read_file(folder + "/a/b"), "inside a folder");
    EXPECT_TRUE(exists("/etc/passwd"));
    EXPECT_EQ(read_file(folder + "/highscores.dat"), "scores");
    // Made again: the next number is one past the folder's highest profile file (none).
    EXPECT_EQ(read_file(users()), users_file(0, "Evil", {{"Ada", "0.dat"}, {"Bob", "1.dat"}}));
}

INSTANTIATE_TEST_SUITE_P(StoredFiles, RefusedFileTest,
                         ::testing::Values(RefusedCase{"absolute path", "/etc/passwd"},
                                           RefusedCase{"parent folder", "../x"},
                                           RefusedCase{"sub folder", "a/b"},
                                           RefusedCase{"backslash folder", "a\\b"},
                                           RefusedCase{"empty", ""},
                                           RefusedCase{"dot", "."},
                                           RefusedCase{"dot dot", ".."},
                                           RefusedCase{"the list itself", "users.id"},
                                           RefusedCase{"the high scores", "highscores.dat"},
                                           RefusedCase{"a name with a folder's number", "0.dat/"},
                                           RefusedCase{"a path cut by a NUL", std::string("../x\0.dat", 9)},
                                           RefusedCase{"another profile's file", "0.dat"}),
                         testsupport::ByNameField{});

TEST(ProfileSeams, TheApplicationsProfileManagerIsAUserManager)
{
    const lx::GameSeams& seams = lx::installed_game_seams();
    ASSERT_TRUE(seams.make_user_manager);
    const std::unique_ptr<lx::ProfileGameSource> made = seams.make_user_manager();
    auto* manager = dynamic_cast<lx::UserManager*>(made.get());
    ASSERT_NE(manager, nullptr);
    EXPECT_EQ(manager->user_list()->folder(), lx::profiles_dir());
    EXPECT_EQ(manager->active_game(), nullptr);
}

// The profiles folder is fixed at its first use for the process, so the application's
// manager is checked in a fresh process of its own.
class FreshProcess : public ::testing::Test {
protected:
    void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};

TEST_F(FreshProcess, TheApplicationReadsTheListAndSavesTheActiveProfileAtTheEnd)
{
    gametest::GameSandbox sandbox(gametest::fixture_game_folder());
    const std::string profiles = sandbox.profiles_folder();
    std::filesystem::create_directories(profiles);
    write_file(profiles + "/users.id", users_file(1, "Ada", {{"Ada", "0.dat"}}));
    EXPECT_EXIT(
        {
            bool ok = false;
            {
                gametest::GameHarness harness(sandbox, lx::installed_game_seams());
                lx::UserManager* manager = lx::app_user_manager();
                ok = harness.start_code() == 0 && manager && manager->user_list()->current_name() == "Ada";
                if (ok) {
                    std::shared_ptr<lx::User> user = std::make_shared<lx::User>();
                    user->name = "Ada";
                    manager->set(user);
                }
            }
            ok = ok && exists(profiles + "/0.dat");
            std::fflush(nullptr);
            std::_Exit(ok ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

} // namespace
