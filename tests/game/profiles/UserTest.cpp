// The profile in memory: what a submitted word changes, and the game's view of the active
// profile through the manager.
#include "game/profiles/User.h"

#include "game/core/ActiveProfile.h"
#include "game/core/GameStat.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

namespace lx = quarn::lexorb;

// The later of two equal-length words replaces the earlier one as largest_word, so "dog" wins over
// "cat"; word_length_counts maps a length to how many words had it: "cat" and "dog" give 3 → 2,
// and "at" gives 2 → 1.
TEST(User, ALaterWordOfEqualLengthBecomesTheLongestAndLengthsAreCounted)
{
    lx::User user;
    user.note_submitted_length("cat");
    user.note_submitted_length("dog");
    user.note_submitted_length("at");
    EXPECT_EQ(user.largest_word, "dog");
    EXPECT_EQ(user.word_length_counts, (std::map<int, int>{{2, 1}, {3, 2}}));
}

TEST(User, WordsAreOrderedByTheirBytesAsUnsignedValues)
{
    lx::User user;
    // The expected order puts the "\xE0" byte after "b" and "ba", which holds only if the set
    // compares bytes as unsigned values; a signed comparison would put it first.
    user.used_words = {"\xE0", "b", "ba"};
    const std::vector<std::string> order(user.used_words.begin(), user.used_words.end());
    EXPECT_EQ(order, (std::vector<std::string>{"b", "ba", "\xE0"}));
}

TEST(UserManager, TheGameSeesTheActiveProfileAndNoProfileWithoutOne)
{
    EXPECT_EQ(lx::active_profile(), nullptr);
    testsupport::TempDir dir;
    {
        lx::UserManager manager(dir.path());
        EXPECT_EQ(lx::active_profile(), nullptr) << "nobody is logged in";
        auto user = std::make_shared<lx::User>();
        user->name = "Ada";
        user->used_words = {"cat", "dog"};
        // The view reads the same shared User that the test keeps, so later edits through user
        // (the tutorial flag, the new word) show through active_profile at once.
        manager.set(user);
        ASSERT_NE(lx::active_profile(), nullptr);
        EXPECT_EQ(lx::active_profile()->name(), "Ada");
        EXPECT_EQ(lx::active_profile()->used_word_count(), 2);
        EXPECT_TRUE(lx::active_profile()->in_tutorial()) << "the tutorial switch is on by default";
        user->tutorial_done = true;
        EXPECT_FALSE(lx::active_profile()->in_tutorial());

        // The statistics count new words against the profile's set.
        lx::GameStat stat;
        // The test expects unique_words to count only "fig", the word added to the profile's set
        // after start_level.
        stat.start_level("level_1", 1);
        user->used_words.insert("fig");
        EXPECT_EQ(stat.unique_words(), 1);

        // Setting null clears both the game's view and the manager's current user.
        manager.set(nullptr);
        EXPECT_EQ(lx::active_profile(), nullptr);
        EXPECT_EQ(manager.current_user(), nullptr);
    }
    EXPECT_EQ(lx::active_profile(), nullptr) << "the view goes with the manager";
}

} // namespace
