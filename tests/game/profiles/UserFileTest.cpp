// A profile's file: its layout, byte for byte, in both versions and in tutorial mode, and
// what the list does with a file it cannot read.
#include "game/profiles/User.h"

#include "ProfileFiles.h"
#include "core/Factory.h"
#include "core/FileStream.h"
#include "core/ObjectStream.h"
#include "game/core/Game.h"
#include "support/GameLogSink.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <sstream>
#include <string>

namespace {

// The stream name registered here, "class profilestest::SavedGame", is the one a saved SavedGame
// is written under. Because this factory lives for the whole run, every test that saves a
// SavedGame can read it back.
const profilestest::GameFactory<profilestest::SavedGame> saved_game_factory("class profilestest::SavedGame");

namespace lx = quarn::lexorb;
using profilestest::Bytes;
using profilestest::exists;
using testsupport::read_file;
using testsupport::write_file;

// The medal record has a layout of its own, pinned by the medals' tests; here it is
// taken as a default manager writes it.
std::string default_medals_record()
{
    // The medals are written through an OStream into a string, from a default-constructed User.
    // The expected bytes therefore follow the medals' own save, whatever its layout.
    std::ostringstream bytes;
    quarn::io::OStream out(bytes.rdbuf());
    lx::User().medals.save(out);
    return bytes.str();
}

// A profile done with the tutorial, with something in every kept field but the game,
// the medals and the bonus descriptions.
std::shared_ptr<lx::User> played_user()
{
    // Every kept field is set away from its default. A field that is skipped, or written out of
    // order, then changes the file's bytes.
    auto user = std::make_shared<lx::User>();
    user->name = "Ada";
    user->tutorial_done = true;
    user->options.show_how_to_screen = false;
    user->records.max_points_at_once = 120;
    user->records.game_record = 4500;
    user->used_words = {"zebra", "\xE9t\xE9", "cat"};
    user->largest_word = "zebra";
    user->word_length_counts = {{3, 2}, {5, 1}};
    user->restart_warning_seen = true;
    return user;
}

// Everything after the keep flag of played_user's file.
Bytes& played_kept_part(Bytes& b)
{
    b.null_reference();                                  // no unfinished game
    b.i32(0).i32(120).i32(4500);                         // records
    b.u32(3).str("cat").str("zebra").str("\xE9t\xE9");   // used words, unsigned byte order
    b.str("zebra");                                      // longest word
    b.raw(default_medals_record());                      // medals
    b.i32(0).u32(0);                                     // bonus descriptions: none yet
    // The first i32 is the number of map entries (2), followed by key and value pairs: length 3
    // seen twice, length 5 once.
    b.i32(2).i32(3).i32(2).i32(5).i32(1);                // counts by length
    b.flag(true);                                        // restart warning seen
    return b;
}

std::string played_version_1_file()
{
    Bytes b;
    // The version is 1, then the name and tutorial_done. Next comes the options record: an i32 0
    // and show_how_to_screen false. The final true is the keep flag that played_kept_part
    // continues from.
    b.header().i32(1).str("Ada").flag(true).i32(0).flag(false).flag(true);
    return played_kept_part(b).text;
}

// The profile list of a folder in the test's temporary folder, with one entry "Ada".
class ProfileFileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // In a fresh folder, the first created profile takes number 0. profile_path relies on
        // that.
        list = std::make_unique<lx::UserList>(folder);
        list->create("Ada");
    }
    std::string profile_path() const { return folder + "/0.dat"; }

    testsupport::TempDir dir;
    // This member is initialised after dir because of declaration order, so dir.file already has a
    // folder to name.
    std::string folder = dir.file("profiles");
    gametest::GameLogSink log;
    std::unique_ptr<lx::UserList> list;
};

TEST_F(ProfileFileTest, AVersion1ProfileIsWrittenFieldByFieldAndReadsBack)
{
    const std::shared_ptr<lx::User> user = played_user();
    ASSERT_TRUE(list->save_user(*user));
    // The whole file is compared at once, so any extra, missing or reordered byte fails here
    // before any field is read back.
    EXPECT_EQ(read_file(profile_path()), played_version_1_file());

    const lx::LoadedUser loaded = list->load_user("Ada");
    ASSERT_EQ(loaded.outcome, lx::UserLoadOutcome::loaded) << loaded.reason;
    const lx::User& back = *loaded.user;
    EXPECT_EQ(back.name, "Ada");
    EXPECT_TRUE(back.tutorial_done);
    EXPECT_FALSE(back.options.show_how_to_screen);
    EXPECT_EQ(back.game, nullptr);
    EXPECT_EQ(back.records.max_points_at_once, 120);
    EXPECT_EQ(back.records.game_record, 4500);
    EXPECT_EQ(back.used_words, user->used_words);
    EXPECT_EQ(back.largest_word, "zebra");
    EXPECT_EQ(back.word_length_counts, user->word_length_counts);
    EXPECT_TRUE(back.restart_warning_seen);
}

TEST_F(ProfileFileTest, AVersion0ProfileReadsItsOptionsAfterTheRecordsAndDropsThem)
{
    Bytes b;
    // A version-0 file has tutorial_done and the keep flag directly after the name. Its options
    // come later, after the records.
    b.header().i32(0).str("Ada").flag(true).flag(true);
    b.null_reference();
    b.i32(0).i32(120).i32(4500);
    b.i32(0).flag(false); // the older file's options, dropped
    b.u32(3).str("cat").str("zebra").str("\xE9t\xE9");
    b.str("zebra");
    b.raw(default_medals_record());
    b.i32(0).u32(2).str("bomb").str("x2");
    b.i32(2).i32(3).i32(2).i32(5).i32(1);
    b.flag(true);
    write_file(profile_path(), b.text);

    const lx::LoadedUser loaded = list->load_user("Ada");
    ASSERT_EQ(loaded.outcome, lx::UserLoadOutcome::loaded) << loaded.reason;
    const lx::User& back = *loaded.user;
    EXPECT_TRUE(back.options.show_how_to_screen) << "the options record of a version-0 file is not used";
    EXPECT_EQ(back.records.game_record, 4500);
    EXPECT_EQ(back.used_words.size(), 3u);
    EXPECT_EQ(back.bonus_desc.described(), (std::set<std::string>{"bomb", "x2"}));
    EXPECT_EQ(back.word_length_counts, (std::map<int, int>{{3, 2}, {5, 1}}));
    EXPECT_TRUE(back.restart_warning_seen);

    // Saved again, it takes the current form with its options in front.
    ASSERT_TRUE(list->save_user(back));
    Bytes again;
    // The options stored now are the User's defaults (show_how_to_screen true), because the
    // dropped version-0 record never reached the User.
    again.header().i32(1).str("Ada").flag(true).i32(0).flag(true).flag(true);
    again.null_reference().i32(0).i32(120).i32(4500);
    again.u32(3).str("cat").str("zebra").str("\xE9t\xE9").str("zebra").raw(default_medals_record());
    again.i32(0).u32(2).str("bomb").str("x2");
    again.i32(2).i32(3).i32(2).i32(5).i32(1).flag(true);
    EXPECT_EQ(read_file(profile_path()), again.text);
}

TEST_F(ProfileFileTest, AProfileInTutorialModeKeepsItsNameFlagAndOptionsOnly)
{
    std::shared_ptr<lx::User> user = played_user();
    user->tutorial_done = false;
    // A game is attached while tutorial_done is false, and the profile still counts as in the
    // tutorial.
    user->game = std::make_shared<profilestest::SavedGame>();
    ASSERT_TRUE(user->in_tutorial());
    ASSERT_TRUE(list->save_user(*user));

    Bytes b;
    // The keep flag is false and the file ends after it. The game, records, words and medals are
    // not written, so they load as defaults.
    b.header().i32(1).str("Ada").flag(false).i32(0).flag(false).flag(false);
    EXPECT_EQ(read_file(profile_path()), b.text);

    const lx::LoadedUser loaded = list->load_user("Ada");
    ASSERT_EQ(loaded.outcome, lx::UserLoadOutcome::loaded) << loaded.reason;
    const lx::User& back = *loaded.user;
    EXPECT_EQ(back.name, "Ada");
    EXPECT_FALSE(back.tutorial_done);
    EXPECT_FALSE(back.options.show_how_to_screen) << "the options are kept in tutorial mode";
    EXPECT_EQ(back.game, nullptr);
    EXPECT_EQ(back.records.max_points_at_once, 0);
    EXPECT_EQ(back.records.game_record, 0);
    EXPECT_TRUE(back.used_words.empty());
    EXPECT_TRUE(back.largest_word.empty());
    EXPECT_TRUE(back.word_length_counts.empty());
    EXPECT_FALSE(back.restart_warning_seen);
    EXPECT_EQ(back.medals.levels_completed(), 0);
}

TEST_F(ProfileFileTest, TheUnfinishedGameComesBackAsAnObjectOfItsClass)
{
    std::shared_ptr<lx::User> user = played_user();
    user->game = std::make_shared<profilestest::SavedGame>();
    ASSERT_TRUE(list->save_user(*user));

    const lx::LoadedUser loaded = list->load_user("Ada");
    ASSERT_EQ(loaded.outcome, lx::UserLoadOutcome::loaded) << loaded.reason;
    ASSERT_NE(loaded.user->game, nullptr);
    EXPECT_NE(dynamic_cast<profilestest::SavedGame*>(loaded.user->game.get()), nullptr);
    // The loaded game's holder points back at that same game, so the link between them is rebuilt
    // on load rather than left empty.
    EXPECT_EQ(loaded.user->game->holder()->game(), loaded.user->game.get());
}

TEST(UserFactory, TheProfileIsRegisteredAsAStruct)
{
    // User is found under a name that begins with "struct". Its registered stream name must match
    // exactly for both the lookup and stream_name_of to succeed.
    quarn::AbstractFactory* factory = quarn::AbstractFactory::find("struct quarn::lexorb::User");
    ASSERT_NE(factory, nullptr);
    std::unique_ptr<quarn::io::Object> made(factory->create_object());
    EXPECT_NE(dynamic_cast<lx::User*>(made.get()), nullptr);
    const std::string* name = quarn::AbstractFactory::stream_name_of(typeid(lx::User));
    ASSERT_NE(name, nullptr);
    EXPECT_EQ(*name, "struct quarn::lexorb::User");
}

// A profile whose bytes cannot be read is set aside as it is and leaves the list.
class UnreadableProfileTest : public ProfileFileTest {
protected:
    void expect_set_aside(const std::string& bytes)
    {
        // Every check after the load looks at state the load itself changed. The file is renamed
        // to .bad, the entry is dropped both in memory and in the list file, and the log names the
        // kept copy.
        const lx::LoadedUser loaded = list->load_user("Ada");
        EXPECT_EQ(loaded.user, nullptr);
        EXPECT_EQ(loaded.outcome, lx::UserLoadOutcome::damaged);
        EXPECT_EQ(loaded.kept_as, "0.dat.bad");
        EXPECT_FALSE(loaded.reason.empty());
        EXPECT_FALSE(exists(profile_path()));
        EXPECT_EQ(read_file(folder + "/0.dat.bad"), bytes) << "kept byte for byte";
        EXPECT_TRUE(list->entries().empty());
        EXPECT_EQ(list->names().count("Ada"), 0u);
        // A new UserList reads the list file from disk, which proves the removal was written and
        // not only made in memory.
        EXPECT_TRUE(lx::UserList(folder).entries().empty()) << "the list file no longer has it";
        EXPECT_NE(log.text().find("0.dat.bad"), std::string::npos) << log.text();
    }
};

TEST_F(UnreadableProfileTest, ATruncatedProfileIsKeptAsBad)
{
    const std::string whole = played_version_1_file();
    // Only half the bytes are written, so the reader runs out partway through a record.
    const std::string truncated = whole.substr(0, whole.size() / 2);
    write_file(profile_path(), truncated);
    expect_set_aside(truncated);
}

TEST_F(UnreadableProfileTest, AProfileWhoseGameHasAnUnknownClassIsKeptAsBad)
{
    {
        // The factory exists only inside this block. The load after the block finds a game class
        // it cannot make, and the test expects that file to be set aside.
        profilestest::GameFactory<profilestest::UnlistedGame> registered("class profilestest::UnlistedGame");
        std::shared_ptr<lx::User> user = played_user();
        user->game = std::make_shared<profilestest::UnlistedGame>();
        ASSERT_TRUE(list->save_user(*user));
    }
    expect_set_aside(read_file(profile_path()));
}

TEST_F(UnreadableProfileTest, AnOlderBadFileIsNotReplaced)
{
    // An older .bad file already holds the name, so the new copy takes the suffix .1 and the older
    // file keeps its bytes.
    write_file(folder + "/0.dat.bad", "older");
    write_file(profile_path(), "junk");
    const lx::LoadedUser loaded = list->load_user("Ada");
    EXPECT_EQ(loaded.outcome, lx::UserLoadOutcome::damaged);
    EXPECT_EQ(loaded.kept_as, "0.dat.bad.1");
    EXPECT_EQ(read_file(folder + "/0.dat.bad"), "older");
    EXPECT_EQ(read_file(folder + "/0.dat.bad.1"), "junk");
}

TEST_F(ProfileFileTest, AGameTheDataCannotRebuildLeavesTheFileAndItsEntry)
{
    std::shared_ptr<lx::User> user = played_user();
    user->game = std::make_shared<profilestest::SavedGame>();
    ASSERT_TRUE(list->save_user(*user));
    const std::string bytes = read_file(profile_path());

    {
        // While this object lives, the SavedGame constructor throws during the load. That case
        // counts as data_failed: the file is not renamed and the entry stays. When the block ends,
        // refuse_level is reset, which lets the load at the end of the test succeed.
        profilestest::LevelMissing missing;
        const lx::LoadedUser loaded = list->load_user("Ada");
        EXPECT_EQ(loaded.user, nullptr);
        EXPECT_EQ(loaded.outcome, lx::UserLoadOutcome::data_failed);
        EXPECT_EQ(loaded.reason, "Can't load level");
        EXPECT_TRUE(loaded.kept_as.empty());
    }
    // After the failed load the file still has the bytes read before it, so the player's progress
    // survives.
    EXPECT_EQ(read_file(profile_path()), bytes);
    EXPECT_FALSE(exists(profile_path() + ".bad"));
    EXPECT_EQ(list->names().count("Ada"), 1u);
    EXPECT_EQ(lx::UserList(folder).entries().size(), 1u);

    // With the level back, the same file plays.
    EXPECT_EQ(list->load_user("Ada").outcome, lx::UserLoadOutcome::loaded);
}

TEST_F(ProfileFileTest, AMissingFileGivesNothingAndKeepsItsEntry)
{
    // Gone since it was made (or never written by an older game).
    std::filesystem::remove(profile_path());
    // The entry remains but its file is gone, which gives missing_file. A name with no entry, like
    // "Bob", gives no_entry instead.
    const lx::LoadedUser loaded = list->load_user("Ada");
    EXPECT_EQ(loaded.user, nullptr);
    EXPECT_EQ(loaded.outcome, lx::UserLoadOutcome::missing_file);
    EXPECT_EQ(list->entries().size(), 1u);
    EXPECT_EQ(list->load_user("Bob").outcome, lx::UserLoadOutcome::no_entry);
}

} // namespace
