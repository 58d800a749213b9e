// A save that fails while the program runs, played through the real program off screen on
// the packed game folder: the player's profile file is made read-only (which the game
// never replaces, whoever runs it), and the player's own actions save it. The player is
// told once, with the system's reason, and plays on. Before it, a damaged high-score file
// is found as the player opens the high scores: told, kept beside, and the table starts
// from the game's defaults; then a high-score file that cannot be read at all is told as
// such. The failed save is told after those notices are closed. Writes
// first_look/scores_damaged.png, scores_unread.png and save_failed.png.
// The profiles folder is fixed for the process at its first use: one run per suite.
#include "game/app/App.h"
#include "game/app/Paths.h"
#include "game/app/SaveFailureNotice.h"
#include "game/controls/ListBoxControl.h"
#include "game/profiles/User.h"
#include "game/profiles/UserList.h"
#include "game/records/HighScores.h"
#include "game/screens/HighScoresScreen.h"
#include "game/records/RecordFiles.h"
#include "game/screens/ProfileScreens.h"
#include "support/GameHarness.h"
#include "support/ScreenStackPlay.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

namespace savefailed {

namespace lx = quarn::lexorb;
namespace fs = std::filesystem;

constexpr std::uint32_t vk_return = 13;

class SaveFailedNotice : public gametest::ScreenStackPlay {
protected:
    void SetUp() override
    {
        if (!packed_sandbox({"show_load_progress"}))
            GTEST_SKIP() << "this build assembles no packed game folder";
        // Read before the harness points the data home into its sandbox.
        first_look = testsupport::first_look_folder();
        fs::create_directories(first_look);
        lx::reset_save_failure_notice();
        ASSERT_NO_FATAL_FAILURE(start_new_player(*sandbox, 7, 5));
    }
    void TearDown() override
    {
        if (!profile_file.empty())
            fs::permissions(profile_file, fs::perms::owner_write, fs::perm_options::add);
        harness.reset();
    }

    // The player's profile file, written once and then made read-only.
    void lock_profile_file()
    {
        lx::UserManager& manager = *lx::app_user_manager();
        lx::UserList& list = *manager.user_list();
        ASSERT_EQ(list.entries().size(), 1u);
        profile_file = list.path_of(list.entries().front().second);
        manager.save();
        ASSERT_TRUE(fs::exists(profile_file));
        fs::permissions(profile_file, fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                        fs::perm_options::remove);
    }
    lx::ProfileUnreadableScreen* notice() { return top_as<lx::ProfileUnreadableScreen>(); }

    // The first line of the player list, then a step.
    void click_first_player()
    {
        auto* list = top_as<lx::SelectUserScreen>();
        ASSERT_NE(list, nullptr) << top_root();
        lx::ListBoxControl& box = list->list();
        const int row = box.mLineHeight != -1 ? box.mLineHeight : box.mFont->GetHeight();
        const Zesty::Point at = box.ScreenPosition();
        harness->click(at.mX + 40, at.mY + 4 + row / 2);
        harness->step(3);
    }

    std::string first_look;
    std::string profile_file;
};

TEST_F(SaveFailedNotice, TellsThePlayerOnceWithTheReasonAndPlayGoesOn)
{
    // The high scores as a later start finds them: damaged, cut inside a record.
    lx::HighScores::instance();
    lx::HighScores::reset_instance();
    const std::string scores = lx::high_scores_file_path();
    const std::string whole = testsupport::read_file(scores);
    ASSERT_GT(whole.size(), 40u);
    const std::string damaged = whole.substr(0, 40);
    testsupport::write_file(scores, damaged);
    ASSERT_NO_FATAL_FAILURE(click("root/main_menu/highscores"));
    ASSERT_TRUE(step_until([&] { return notice() != nullptr; })) << "the damaged scores are not told; the top is "
                                                                 << top_root();
    const std::string told = notice()->notice().text();
    EXPECT_NE(told.find("could not read the high scores: their file is damaged."), std::string::npos) << told;
    EXPECT_NE(told.find("kept as highscores.dat.bad"), std::string::npos) << told;
    harness->step(3);
    std::string error;
    EXPECT_TRUE(harness->save_frame_png(first_look + "/scores_damaged.png", &error)) << error;
    EXPECT_EQ(testsupport::read_file(scores + ".bad"), damaged);
    harness->press_key(vk_return);
    ASSERT_TRUE(comes_up("root/highscores"));
    auto* shown = top_as<lx::HighScoresScreen>();
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->table().entries().size(), 10u) << "the table starts again from the game's defaults";
    EXPECT_EQ(lx::HighScores(scores, "").entries(), shown->table().entries()) << "and is saved at once";
    harness->press_key(vk_return);
    ASSERT_TRUE(comes_up("root/main_menu"));

    // A later start that cannot read the file at all (a folder in its place): told so, not
    // as a failed save; the file is left as it is.
    lx::HighScores::reset_instance();
    fs::remove(scores);
    fs::create_directories(scores + "/inside");
    ASSERT_NO_FATAL_FAILURE(click("root/main_menu/highscores"));
    ASSERT_TRUE(step_until([&] { return notice() != nullptr; })) << "the unreadable scores are not told; the top is "
                                                                 << top_root();
    const std::string unread = notice()->notice().text();
    EXPECT_NE(unread.find("could not read the high scores: Is a directory."), std::string::npos) << unread;
    EXPECT_EQ(unread.find("Free some space"), std::string::npos) << unread;
    harness->step(3);
    EXPECT_TRUE(harness->save_frame_png(first_look + "/scores_unread.png", &error)) << error;
    harness->press_key(vk_return);
    ASSERT_TRUE(comes_up("root/highscores"));
    harness->press_key(vk_return);
    ASSERT_TRUE(comes_up("root/main_menu"));
    EXPECT_TRUE(fs::is_directory(scores + "/inside"));

    ASSERT_NO_FATAL_FAILURE(lock_profile_file());
    const std::string before = testsupport::read_file(profile_file);

    // Changing the player saves the profile first.
    ASSERT_NO_FATAL_FAILURE(click("root/main_menu/logoff"));
    ASSERT_TRUE(step_until([&] { return notice() != nullptr; })) << "the player is not told; the top is " << top_root();
    const std::string text = notice()->notice().text();
    EXPECT_NE(text.find("could not save your profile: Permission denied."), std::string::npos) << text;
    EXPECT_EQ(notice(), harness->app().save_failed_screen());
    harness->step(3);
    EXPECT_TRUE(harness->save_frame_png(first_look + "/save_failed.png", &error)) << error;
    EXPECT_EQ(testsupport::read_file(profile_file), before) << "the old file stays";

    // Closed, the player list the player asked for is there, and play goes on.
    harness->press_key(vk_return);
    ASSERT_TRUE(comes_up("root/select_user"));
    ASSERT_NO_FATAL_FAILURE(click_first_player());
    ASSERT_NO_FATAL_FAILURE(click("root/select_user/ok"));
    ASSERT_TRUE(comes_up("root/main_menu"));
    ASSERT_NE(lx::app_current_user(), nullptr);
    EXPECT_EQ(lx::app_current_user()->name, "Ada");

    // The next failed save is only logged.
    ASSERT_NO_FATAL_FAILURE(click("root/main_menu/logoff"));
    ASSERT_TRUE(comes_up("root/select_user"));
    harness->step(10);
    EXPECT_EQ(top_root(), "root/select_user") << "told twice";
    EXPECT_EQ(testsupport::read_file(profile_file), before);
}

// A damaged high-score file found on a full disk, after the player's profile could not be
// saved there (told first): no copy of it can be kept, so it is left in place and never
// written over, and the player is told so as the high scores open, not left to read the
// game's own table as theirs. Writes first_look/scores_damaged_not_kept.png.
class ScoresDamagedOnAFullDisk : public SaveFailedNotice {};

TEST_F(ScoresDamagedOnAFullDisk, AreToldAsTheHighScoresOpen)
{
    lx::HighScores::instance();
    lx::HighScores::reset_instance();
    const std::string scores = lx::high_scores_file_path();
    const std::string damaged = testsupport::read_file(scores).substr(0, 40);
    testsupport::write_file(scores, damaged);
    std::string error;
    {
        recordstest::FileSizeLimit full(0);
        lx::app_user_manager()->save();
        ASSERT_TRUE(step_until([&] { return notice() != nullptr; })) << "the failed profile save is not told";
        EXPECT_NE(notice()->notice().text().find("could not save your profile: File too large."), std::string::npos)
            << notice()->notice().text();
        harness->press_key(vk_return);
        ASSERT_TRUE(comes_up("root/main_menu"));

        ASSERT_NO_FATAL_FAILURE(click("root/main_menu/highscores"));
        ASSERT_TRUE(step_until([&] { return notice() != nullptr; }))
            << "the damaged scores are not told; the top is " << top_root();
    }
    const std::string told = notice()->notice().text();
    EXPECT_NE(told.find("could not read the high scores: their file is damaged, and no copy of it could be kept: "
                        "File too large."),
              std::string::npos)
        << told;
    EXPECT_NE(told.find("left as it is"), std::string::npos) << told;
    EXPECT_EQ(told.find(".bad"), std::string::npos) << told;
    harness->step(3);
    EXPECT_TRUE(harness->save_frame_png(first_look + "/scores_damaged_not_kept.png", &error)) << error;
    EXPECT_LE(notice()->notice().position().mY + notice()->notice().size().mY,
              notice()->ok_button().position().mY)
        << "the button covers the text";
    harness->press_key(vk_return);
    ASSERT_TRUE(comes_up("root/highscores"));
    harness->press_key(vk_return);
    ASSERT_TRUE(comes_up("root/main_menu"));
    lx::HighScores::reset_instance();
    EXPECT_EQ(testsupport::read_file(scores), damaged) << "written over";
    EXPECT_FALSE(fs::exists(scores + ".bad"));
}

} // namespace savefailed
