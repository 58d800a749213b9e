// The player's options belong to the account that runs the game, played through the real
// program off screen on the packed game folder: each start is an account (a settings home
// of its own) on one installed copy, whose music volume is chosen on the options screen
// and confirmed. Two accounts keep their own; a game folder that cannot be written keeps
// them; a new account starts from the game folder's file, which nothing writes; a player
// whose options cannot be saved is told so as they confirm them, once.
#include "engine/widget/SliderListener.h"
#include "game/app/App.h"
#include "game/app/AppSeams.h"
#include "game/app/Options.h"
#include "game/app/SaveFailureNotice.h"
#include "game/screens/OptionsScreens.h"
#include "game/screens/ProfileScreens.h"
#include "support/GameHarness.h"
#include "support/TestSupport.h"
#include "tinbox/gui/BasicScreen.h"
#include "tinbox/gui/ScreenSystem.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <sched.h>
#include <string>
#include <sys/mount.h>
#include <unistd.h>

namespace accountoptions {

namespace lx = quarn::lexorb;
namespace fs = std::filesystem;
using gametest::GameHarness;
using gametest::GameSandbox;

constexpr std::uint32_t vk_return = 13;

// A game folder's file of options, as an installer or an earlier version left it.
void write_options(const std::string& path, const std::string& options)
{
    testsupport::write_file(path, "<?xml version=\"1.0\" encoding=\"windows-1251\"?>\n<root>\n  <options " + options +
                                      "/>\n</root>\n");
}

// One start of the game as an account: a plain screen of the skin, over which the options
// screen opens when asked, and the notices of failed saves.
class AccountRun {
public:
    explicit AccountRun(const GameSandbox& account)
    {
        lx::GameSeams seams;
        seams.create_save_failed_screen = lx::installed_game_seams().create_save_failed_screen;
        harness_ = std::make_unique<GameHarness>(account, seams);
        if (harness_->start_code() != 0)
            return;
        base_ = std::make_unique<quarn::tinbox::BasicScreen>(harness_->app().screens(), "root/restart_warning_screen");
        harness_->app().screens().push_screen(base_.get());
        harness_->step(2);
    }
    ~AccountRun()
    {
        options_.reset();
        base_.reset();
        harness_->finish();
    }

    bool started() const { return harness_->start_code() == 0; }
    GameHarness& harness() { return *harness_; }

    // The music volume moved on the options screen and confirmed with Enter, which closes
    // the options.
    void choose_music_volume(int percent)
    {
        options_ = lx::create_options_screen();
        harness_->app().screens().push_modal_screen(options_.get());
        harness_->step(2);
        auto& screen = static_cast<lx::OptionsScreen&>(*options_);
        quarn::tinbox::Slidebar& slider = screen.music_slider();
        slider.set_value(percent);
        slider.mListener->SliderValueChanged(slider.mId, percent * 0.01);
        harness_->step();
        harness_->press_key(vk_return);
        harness_->step(3);
        ASSERT_FALSE(harness_->app().screens().contains(options_.get())) << "OK closes the options";
    }

    // The text of the notice on top within a few steps; none when it does not come.
    std::optional<std::string> notice()
    {
        for (int i = 0; i < 10; ++i) {
            if (auto* shown = dynamic_cast<lx::ProfileUnreadableScreen*>(harness_->app().screens().top_screen()))
                return shown->notice().text();
            harness_->step();
        }
        return std::nullopt;
    }
    void close_notice()
    {
        harness_->press_key(vk_return);
        harness_->step(3);
    }

private:
    std::unique_ptr<GameHarness> harness_;
    std::unique_ptr<quarn::tinbox::BasicScreen> base_;
    std::unique_ptr<lx::Screen> options_;
};

// The music volume an account starts with.
int music_at_start(const GameSandbox& account)
{
    AccountRun run(account);
    EXPECT_TRUE(run.started()) << ::testing::PrintToString(run.harness().messages());
    return lx::music_volume_option();
}

// The files of a folder with their bytes, and the folder's own time of change: what shows
// that nothing was written, made, replaced or removed in it.
struct FolderState {
    std::map<std::string, std::string> files;
    fs::file_time_type changed;

    explicit FolderState(const std::string& folder) : changed(fs::last_write_time(folder))
    {
        for (const fs::directory_entry& entry : fs::directory_iterator(folder))
            files[entry.path().filename().string()] =
                entry.is_regular_file() ? testsupport::read_file(entry.path().string()) : std::string("(folder)");
    }
    bool operator==(const FolderState& other) const { return files == other.files && changed == other.changed; }
};

void PrintTo(const FolderState& state, std::ostream* out)
{
    for (const auto& [name, bytes] : state.files)
        *out << name << " (" << bytes.size() << " bytes) ";
}

class AccountOptions : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (gametest::packed_game_folder().empty())
            GTEST_SKIP() << "this build assembles no packed game folder";
        lx::reset_save_failure_notice();
        install = std::make_unique<GameSandbox>(gametest::packed_game_folder());
    }

    std::string default_options() const { return install->file("config/config_user.cfg.xml"); }

    // The first account is the installing sandbox's own.
    std::unique_ptr<GameSandbox> install;
};

TEST_F(AccountOptions, TwoAccountsOnOneGameFolderKeepTheirOwnOptions)
{
    write_options(default_options(), "music_volume=\"20\"");
    GameSandbox other(gametest::packed_game_folder());
    other.share_game_folder(*install);
    const FolderState installed(install->file("config"));

    {
        AccountRun ann(*install);
        ASSERT_TRUE(ann.started());
        EXPECT_EQ(lx::music_volume_option(), 20) << "a first start takes the game folder's options";
        ASSERT_NO_FATAL_FAILURE(ann.choose_music_volume(10));
    }
    {
        AccountRun bob(other);
        ASSERT_TRUE(bob.started());
        EXPECT_EQ(lx::music_volume_option(), 20) << "another account's choice reached this one";
        ASSERT_NO_FATAL_FAILURE(bob.choose_music_volume(80));
    }
    EXPECT_EQ(music_at_start(*install), 10);
    EXPECT_EQ(music_at_start(other), 80);
    EXPECT_EQ(FolderState(install->file("config")), installed) << "the game folder was written";
    EXPECT_FALSE(lx::take_save_failure().has_value());
}

TEST_F(AccountOptions, ANewAccountStartsFromTheGameFoldersFileAndKeepsItsOwnCopy)
{
    write_options(default_options(), "music_volume=\"20\" full_screen=\"false\" custom_cursor=\"true\"");
    const std::string shipped = testsupport::read_file(default_options());
    {
        AccountRun first(*install);
        ASSERT_TRUE(first.started());
        lx::App& app = first.harness().app();
        EXPECT_TRUE(app.mIsWindowed);
        EXPECT_TRUE(app.mCustomCursorsEnabled);
        EXPECT_DOUBLE_EQ(app.GetMusicVolume(), 0.2);
    }
    const std::string own = testsupport::read_file(install->user_config_file());
    for (const char* kept : {"music_volume=\"20\"", "custom_cursor=\"true\""})
        EXPECT_NE(own.find(kept), std::string::npos) << kept << " in " << own;
    EXPECT_EQ(testsupport::read_file(default_options()), shipped);

    // From then on the account's own file counts, whatever the game folder's says.
    write_options(default_options(), "music_volume=\"90\"");
    EXPECT_EQ(music_at_start(*install), 20);
}

// A game folder that nobody running the game may write, whoever that is: root writes
// through any permission, so the folder is mounted read-only in a mount namespace of this
// test program's own (made before any start, while the program runs one thread); any other
// user loses the write permissions. Empty when done, else why it cannot be.
class ReadOnlyFolder {
public:
    explicit ReadOnlyFolder(const std::string& folder) : folder_(folder)
    {
        if (::geteuid() != 0) {
            for (const std::string& each : {folder_, folder_ + "/config"})
                fs::permissions(each, fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                                fs::perm_options::remove);
            chmodded_ = true;
            return;
        }
        if (!namespace_error().empty()) {
            error_ = namespace_error();
            return;
        }
        if (::mount(folder_.c_str(), folder_.c_str(), nullptr, MS_BIND, nullptr) != 0) {
            error_ = std::string("bind mount: ") + std::strerror(errno);
            return;
        }
        mounted_ = true;
        if (::mount(nullptr, folder_.c_str(), nullptr, MS_BIND | MS_REMOUNT | MS_RDONLY, nullptr) != 0)
            error_ = std::string("read-only remount: ") + std::strerror(errno);
    }
    ~ReadOnlyFolder()
    {
        if (mounted_)
            ::umount2(folder_.c_str(), MNT_DETACH);
        if (chmodded_)
            for (const std::string& each : {folder_, folder_ + "/config"})
                fs::permissions(each, fs::perms::owner_write, fs::perm_options::add);
    }
    const std::string& error() const { return error_; }

    // The mount namespace, had once per program: a program with threads cannot have one.
    static const std::string& namespace_error()
    {
        static const std::string error = [] {
            if (::unshare(CLONE_NEWNS) != 0)
                return std::string("no mount namespace of its own: ") + std::strerror(errno);
            // Nothing mounted here reaches the system's namespace.
            if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
                return std::string("mounts not private: ") + std::strerror(errno);
            return std::string();
        }();
        return error;
    }

private:
    std::string folder_;
    std::string error_;
    bool mounted_ = false;
    bool chmodded_ = false;
};

// How the game folder cannot be written.
enum class Unwritable {
    // The whole folder read-only.
    read_only_folder,
    // A folder where the game folder's file of options would be: nothing replaces it, and
    // it cannot be read either.
    options_file_is_a_folder,
};

class UnwritableGameFolder : public AccountOptions, public ::testing::WithParamInterface<Unwritable> {
public:
    static void SetUpTestSuite()
    {
        // Before any start of the game: its threads would keep the namespace from this program.
        if (::geteuid() == 0)
            ReadOnlyFolder::namespace_error();
    }
};

TEST_P(UnwritableGameFolder, KeepsTheOptionsAcrossARestart)
{
    std::unique_ptr<ReadOnlyFolder> read_only;
    if (GetParam() == Unwritable::read_only_folder) {
        read_only = std::make_unique<ReadOnlyFolder>(install->game_folder());
        if (!read_only->error().empty())
            GTEST_SKIP() << "the game folder cannot be made read-only here: " << read_only->error();
        std::FILE* probe = std::fopen(install->file("config/probe").c_str(), "wb");
        if (probe)
            std::fclose(probe);
        ASSERT_EQ(probe, nullptr) << "the game folder is still writable";
    } else {
        fs::create_directories(default_options());
    }
    {
        AccountRun ann(*install);
        ASSERT_TRUE(ann.started()) << ::testing::PrintToString(ann.harness().messages());
        EXPECT_EQ(lx::music_volume_option(), 50);
        ASSERT_NO_FATAL_FAILURE(ann.choose_music_volume(10));
        EXPECT_FALSE(ann.notice().has_value()) << *ann.notice();
    }
    EXPECT_EQ(music_at_start(*install), 10);
}

INSTANTIATE_TEST_SUITE_P(Ways, UnwritableGameFolder,
                         ::testing::Values(Unwritable::read_only_folder, Unwritable::options_file_is_a_folder),
                         [](const ::testing::TestParamInfo<Unwritable>& info) {
                             return info.param == Unwritable::read_only_folder ? "ReadOnlyFolder"
                                                                               : "OptionsFileIsAFolder";
                         });

TEST_F(AccountOptions, OptionsThatCannotBeSavedAreToldAsTheyAreConfirmedOncePerReason)
{
    // The account's folder for the game's settings is taken by a file.
    const std::string settings = install->config_home() + "/Quarnworks/Lexorb";
    fs::create_directories(install->config_home() + "/Quarnworks");
    testsupport::write_file(settings, "not a folder");
    {
        AccountRun ann(*install);
        ASSERT_TRUE(ann.started()) << ::testing::PrintToString(ann.harness().messages());
        // The start's own save of the defaults loses nothing the player chose: only logged.
        EXPECT_FALSE(ann.notice().has_value()) << *ann.notice();
        ASSERT_NO_FATAL_FAILURE(ann.choose_music_volume(10));
        const std::optional<std::string> told = ann.notice();
        ASSERT_TRUE(told.has_value()) << "the failed save of the options is not told";
        EXPECT_NE(told->find("The game could not save your options: Not a directory."), std::string::npos) << *told;
        ann.close_notice();
        EXPECT_EQ(lx::music_volume_option(), 10) << "the options hold while the game runs";
        EXPECT_DOUBLE_EQ(ann.harness().app().GetMusicVolume(), 0.1);
        ASSERT_NO_FATAL_FAILURE(ann.choose_music_volume(30));
        EXPECT_FALSE(ann.notice().has_value()) << "the same failure told again: " << *ann.notice();
    }
    EXPECT_EQ(testsupport::read_file(settings), "not a folder");

    // Once the folder can be made, the options confirmed are saved and nothing is told.
    fs::remove(settings);
    {
        AccountRun ann(*install);
        ASSERT_TRUE(ann.started());
        ASSERT_NO_FATAL_FAILURE(ann.choose_music_volume(70));
        EXPECT_FALSE(ann.notice().has_value()) << *ann.notice();
        EXPECT_NE(testsupport::read_file(install->user_config_file()).find("music_volume=\"70\""), std::string::npos);
    }
}

} // namespace accountoptions
