// The profile screens played through the program's own start-up over a profiles folder of
// the test's: the player list, the new player, the delete question and the notice about a
// profile that cannot be opened, with the mouse, the keys and typed text; the profile
// files are checked on the disk.
#include "game/screens/ProfileScreens.h"

#include "core/Factory.h"
#include "engine/graphics/Font.h"
#include "game/app/App.h"
#include "game/app/AppSeams.h"
#include "game/profiles/ProfileFiles.h"
#include "game/records/RecordFiles.h"
#include "game/profiles/User.h"
#include "game/profiles/UserList.h"
#include "support/GameHarness.h"
#include "support/ScreenPlay.h"
#include "support/TestSupport.h"
#include "support/UnreadableFiles.h"
#include "tinbox/ConfigFile.h"
#include "tinbox/gui/BasicScreen.h"
#include "tinbox/gui/ScreenControl.h"
#include "tinbox/gui/ScreenSystem.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

namespace lx = quarn::lexorb;
using profilestest::exists;
using testsupport::read_file;
using testsupport::write_file;

const profilestest::GameFactory<profilestest::SavedGame> saved_game_factory("class profilestest::SavedGame");

// The main menu's stand-in: a full screen without a background.
class MenuScreen : public quarn::tinbox::BasicScreen {
public:
    explicit MenuScreen(quarn::tinbox::ScreenSystem& system) : BasicScreen(system, "root/profile_test_menu")
    {
        control().set_position({0, 0});
        control().set_size({800, 600});
    }
};

// The packed game with the menu's stand-in and a profile manager over the test's folder.
class ProfileScreensTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (gametest::packed_game_folder().empty())
            GTEST_SKIP() << "this build assembles no packed game folder";
        first_look = testsupport::first_look_folder();
        // Each case is a run of its own: what earlier cases told is forgotten.
        lx::reset_save_failure_notice();
        folder = dir.file("profiles");
        std::filesystem::create_directories(folder);
        sandbox = std::make_unique<gametest::GameSandbox>(gametest::packed_game_folder());
        sandbox->set_switch("show_load_progress", "false");
        lx::GameSeams seams = lx::installed_game_seams();
        seams.make_user_manager = [this] { return std::make_unique<lx::UserManager>(folder); };
        seams.make_start_screens = [this] { return std::make_unique<gametest::TestStartScreens<MenuScreen>>(menu); };
        harness = std::make_unique<gametest::GameHarness>(*sandbox, seams);
        ASSERT_EQ(harness->start_code(), 0) << ::testing::PrintToString(harness->messages());
        ASSERT_NE(menu, nullptr);
        ASSERT_NE(lx::app_user_manager(), nullptr);
        harness->step(2);
    }
    void TearDown() override
    {
        select_screen.reset();
        harness.reset();
        sandbox.reset();
    }

    lx::UserManager& manager() { return *lx::app_user_manager(); }
    lx::UserList& list() { return *manager().user_list(); }
    quarn::screens::Screen* top() { return harness->app().screens().top_screen(); }

    // A profile done with the tutorial, so that its file keeps a saved game.
    std::shared_ptr<lx::User> saved_profile(const std::string& name, std::shared_ptr<lx::Game> game = nullptr)
    {
        std::shared_ptr<lx::User> user = list().create(name);
        user->tutorial_done = true;
        user->records.game_record = 100 * static_cast<int>(name.size());
        user->game = std::move(game);
        EXPECT_TRUE(list().save_user(*user));
        return user;
    }
    // Ada, Bob, Cy and Dee saved, Bob the last player, and "users.id" then cut short inside
    // Bob's entry and read again; what was left of it.
    std::string damage_the_list()
    {
        for (const char* name : {"Ada", "Bob", "Cy", "Dee"})
            saved_profile(name);
        list().set_current("Bob");
        const std::string users = folder + "/users.id";
        const std::string whole = read_file(users);
        const std::string damaged = whole.substr(0, whole.find("Bob") + 2);
        write_file(users, damaged);
        list().load();
        return damaged;
    }
    // "users.id" that cannot be read (a folder in its place), read again: the players are
    // listed from their own files. The list's path.
    std::string make_the_list_unreadable()
    {
        const std::string users = folder + "/users.id";
        std::filesystem::remove(users);
        std::filesystem::create_directories(users + "/inside");
        list().load();
        return users;
    }
    std::string file_of(const std::string& name)
    {
        for (const lx::UserList::Entry& entry : list().entries())
            if (entry.first == name)
                return list().path_of(entry.second);
        return {};
    }

    // Pushes the player list modal over the menu, as the main menu does, and lets it show.
    void open(bool auto_select)
    {
        select_screen = lx::create_select_user_screen(auto_select);
        harness->app().screens().push_modal_screen(select_screen.get());
        harness->step(3);
    }
    lx::SelectUserScreen& select() { return static_cast<lx::SelectUserScreen&>(*select_screen); }
    // Opens the player list with auto-select, as the game's start does, and gives the
    // notice it shows first; null when it shows none.
    lx::ProfileUnreadableScreen* notice_at_start()
    {
        open(true);
        harness->step(2);
        return shown_child<lx::ProfileUnreadableScreen>();
    }
    template <class S>
    S* shown_child()
    {
        return top() == select().child() ? dynamic_cast<S*>(select().child()) : nullptr;
    }

    void click(const quarn::tinbox::Control& control)
    {
        const Zesty::Point at = control.absolute_position();
        const Zesty::Point size = control.size();
        harness->click(at.mX + size.mX / 2, at.mY + size.mY / 2);
        harness->step(3);
    }
    // The new player opened at once over an empty list, the name typed and OK clicked;
    // the new player's screen, null when it did not open.
    lx::NewUserScreen* make_player(const std::string& name)
    {
        open(false);
        auto* new_user = shown_child<lx::NewUserScreen>();
        if (!new_user)
            return nullptr;
        harness->type_text(name);
        harness->step(2);
        click(new_user->ok_button());
        return new_user;
    }
    void click_line(int index)
    {
        lx::ListBoxControl& box = select().list();
        const int row = box.mLineHeight != -1 ? box.mLineHeight : box.mFont->GetHeight();
        const Zesty::Point at = box.ScreenPosition();
        harness->click(at.mX + 40, at.mY + 4 + index * row + row / 2);
        harness->step(3);
    }
    std::vector<std::string> lines()
    {
        std::vector<std::string> out;
        for (int i = 0; i < select().list().line_count(); ++i)
            out.push_back(select().list().line(i));
        return out;
    }
    void save(const std::string& name)
    {
        const platform::Frame frame = harness->frame();
        std::string error;
        EXPECT_TRUE(
            gametest::save_pixels_png(first_look + "/" + name, frame.argb.data(), frame.width, frame.height, &error))
            << error;
    }

    testsupport::TempDir dir;
    std::string folder;
    std::string first_look;
    std::unique_ptr<gametest::GameSandbox> sandbox;
    std::unique_ptr<MenuScreen> menu;
    std::unique_ptr<gametest::GameHarness> harness;
    std::unique_ptr<lx::Screen> select_screen;
};

TEST_F(ProfileScreensTest, WithoutProfilesTheNewPlayerOpensAtOnceAndCancelLeavesAnEmptyList)
{
    open(false);
    auto* new_user = shown_child<lx::NewUserScreen>();
    ASSERT_NE(new_user, nullptr) << "the first activation opened the new player";

    click(new_user->cancel_button());
    ASSERT_EQ(top(), select_screen.get());
    EXPECT_EQ(select().list().line_count(), 0);
    EXPECT_FALSE(select().ok_button().is_enabled());
    EXPECT_FALSE(select().delete_button().is_enabled());
    EXPECT_TRUE(select().new_button().is_enabled());
    EXPECT_EQ(manager().current_user(), nullptr);

    // Enter and Escape change nothing: a player must be chosen or made.
    harness->press_key(13);
    harness->press_key(27);
    harness->step(3);
    EXPECT_EQ(top(), select_screen.get());

    // Only the first activation opens it by itself; the button opens it again.
    click(select().new_button());
    new_user = shown_child<lx::NewUserScreen>();
    ASSERT_NE(new_user, nullptr);
    harness->press_key(27);
    harness->step(3);
    EXPECT_EQ(top(), select_screen.get());
    EXPECT_TRUE(list().entries().empty());
}

// A name typed into the new player's box against a list that holds "Ada".
struct NameCase {
    const char* name;
    std::string typed;
    std::string kept;
    bool accepted;
};

void PrintTo(const NameCase& c, std::ostream* out) { *out << c.name; }

class TypedName : public ProfileScreensTest, public ::testing::WithParamInterface<NameCase> {};

TEST_P(TypedName, IsAcceptedOnlyWhenNewAndNotEmpty)
{
    const NameCase& c = GetParam();
    saved_profile("Ada");
    open(false);
    ASSERT_EQ(top(), select_screen.get());
    click(select().new_button());
    auto* new_user = shown_child<lx::NewUserScreen>();
    ASSERT_NE(new_user, nullptr);
    if (!c.typed.empty())
        harness->type_text(c.typed);
    harness->step(3);
    EXPECT_EQ(new_user->name_box().text(), c.kept);
    EXPECT_EQ(new_user->ok_button().is_enabled(), c.accepted);
    if (c.name == std::string("OtherCase"))
        save("profiles_new_user.png");

    // Enter does what the button does, and only when it is enabled.
    harness->press_key(13);
    harness->step(4);
    if (!c.accepted) {
        EXPECT_EQ(top(), new_user);
        EXPECT_EQ(manager().current_user(), nullptr);
        EXPECT_EQ(list().entries().size(), 1u);
        return;
    }
    ASSERT_NE(manager().current_user(), nullptr);
    EXPECT_EQ(manager().current_user()->name, c.kept);
    EXPECT_EQ(top(), menu.get()) << "the new player and the list both closed";
    const lx::UserList on_disk(folder);
    EXPECT_EQ(on_disk.current_name(), c.kept);
    ASSERT_EQ(on_disk.entries().size(), 2u);
    EXPECT_EQ(on_disk.entries()[1].first, c.kept);
}

INSTANTIATE_TEST_SUITE_P(ProfileScreens, TypedName,
                         ::testing::Values(NameCase{"Empty", "", "", false},
                                           NameCase{"Existing", "Ada", "Ada", false},
                                           NameCase{"OtherCase", "ada", "ada", true},
                                           NameCase{"EightCharacters", "Adelaide", "Adelaide", true},
                                           NameCase{"NinthCharacterRefused", "Alexandra", "Alexandr", true}),
                         [](const ::testing::TestParamInfo<NameCase>& info) { return std::string(info.param.name); });

TEST_F(ProfileScreensTest, TheOkButtonMakesTheTypedProfileCurrent)
{
    ASSERT_NE(make_player("Zoe"), nullptr);
    harness->step(2);
    ASSERT_NE(manager().current_user(), nullptr);
    EXPECT_EQ(manager().current_user()->name, "Zoe");
    EXPECT_EQ(top(), menu.get());
    EXPECT_EQ(lx::UserList(folder).names().count("Zoe"), 1u);
}

TEST_F(ProfileScreensTest, APlayerWhoCannotBeMadeIsToldAndTheNewPlayerStaysOpen)
{
    // "users.id" cannot be written: a folder has its name.
    std::filesystem::create_directories(folder + "/users.id");
    lx::NewUserScreen* new_user = make_player("Zoe");
    ASSERT_NE(new_user, nullptr);
    auto* notice = dynamic_cast<lx::ProfileUnreadableScreen*>(top());
    ASSERT_NE(notice, nullptr) << "the player is not told";
    EXPECT_EQ(notice, new_user->notice());
    EXPECT_NE(notice->notice().text().find("Zoe could not be made: the list of players cannot be saved (Is a "
                                           "directory). No player was added."),
              std::string::npos)
        << notice->notice().text();
    save("profiles_not_created.png");
    EXPECT_EQ(manager().current_user(), nullptr);
    EXPECT_TRUE(list().names().empty());
    EXPECT_TRUE(list().entries().empty());

    harness->press_key(13);
    harness->step(3);
    EXPECT_EQ(top(), new_user) << "the player may try again or cancel";
    EXPECT_EQ(new_user->name_box().text(), "Zoe");
}

// What the list does on its first showing with a remembered name.
struct RememberedCase {
    const char* name;
    bool auto_select;
    std::string remembered;
    int selected;
    bool chosen;
};

void PrintTo(const RememberedCase& c, std::ostream* out) { *out << c.name; }

class RememberedPlayer : public ProfileScreensTest, public ::testing::WithParamInterface<RememberedCase> {};

TEST_P(RememberedPlayer, IsChosenOnlyWithAutoSelect)
{
    const RememberedCase& c = GetParam();
    saved_profile("Dora");
    saved_profile("Bob");
    saved_profile("Cy");
    list().set_current(c.remembered);
    open(c.auto_select);
    harness->step(3);

    EXPECT_EQ(lines(), (std::vector<std::string>{"Bob", "Cy", "Dora"})) << "in name order";
    if (c.chosen) {
        ASSERT_NE(manager().current_user(), nullptr);
        EXPECT_EQ(manager().current_user()->name, c.remembered);
        EXPECT_EQ(manager().current_user()->records.game_record, 100 * static_cast<int>(c.remembered.size()))
            << "read from its file";
        EXPECT_EQ(top(), menu.get()) << "closed without a click";
        return;
    }
    EXPECT_EQ(manager().current_user(), nullptr);
    EXPECT_EQ(top(), select_screen.get());
    EXPECT_EQ(select().list().selection(), c.selected);
    EXPECT_EQ(select().ok_button().is_enabled(), c.selected >= 0);
    if (c.selected >= 0 && !c.auto_select) {
        save("profiles_list.png");
        // The selected player is chosen with OK.
        click(select().ok_button());
        ASSERT_NE(manager().current_user(), nullptr);
        EXPECT_EQ(manager().current_user()->name, c.remembered);
        EXPECT_EQ(top(), menu.get());
    }
}

INSTANTIATE_TEST_SUITE_P(
    ProfileScreens, RememberedPlayer,
    ::testing::Values(RememberedCase{"AutoSelect", true, "Cy", 1, true},
                      RememberedCase{"NoAutoSelect", false, "Cy", 1, false},
                      RememberedCase{"DeletedPlayerWithAutoSelect", true, "Eve", -1, false},
                      RememberedCase{"DeletedPlayer", false, "Eve", -1, false}),
    [](const ::testing::TestParamInfo<RememberedCase>& info) { return std::string(info.param.name); });

TEST_F(ProfileScreensTest, ADoubleClickedLineIsChosen)
{
    saved_profile("Ada");
    saved_profile("Bob");
    open(false);
    lx::ListBoxControl& box = select().list();
    const int row = box.mFont->GetHeight();
    const Zesty::Point at = box.ScreenPosition();
    const int x = at.mX + 40, y = at.mY + 4 + row + row / 2;
    harness->click(x, y);
    // The second press of a double click.
    platform::InputEvent press;
    press.kind = platform::InputEvent::Kind::ButtonDown;
    press.x = x;
    press.y = y;
    press.button = platform::MouseButton::Left;
    press.clicks = 2;
    harness->inject(press);
    press.kind = platform::InputEvent::Kind::ButtonUp;
    harness->inject(press);
    harness->step(4);
    ASSERT_NE(manager().current_user(), nullptr);
    EXPECT_EQ(manager().current_user()->name, "Bob");
    EXPECT_EQ(top(), menu.get());
}

class DeleteAnswer : public ProfileScreensTest, public ::testing::WithParamInterface<bool> {};

TEST_P(DeleteAnswer, YesDeletesTheProfileAndNoKeepsIt)
{
    const bool yes = GetParam();
    saved_profile("Ada");
    saved_profile("Bob");
    const std::string ada_file = file_of("Ada"), bob_file = file_of("Bob");
    const std::string ada_bytes = read_file(ada_file);
    open(false);
    click_line(1);
    ASSERT_EQ(select().list().selection(), 1);
    click(select().delete_button());
    auto* question = shown_child<lx::ConfirmDeleteProfileScreen>();
    ASSERT_NE(question, nullptr);
    EXPECT_NE(question->question().spot().text().find("Bob"), std::string::npos) << question->question().spot().text();
    if (yes)
        save("profiles_delete.png");

    click(yes ? question->yes_button() : question->no_button());
    ASSERT_EQ(top(), select_screen.get());
    EXPECT_EQ(read_file(ada_file), ada_bytes) << "the other profile is untouched";
    EXPECT_TRUE(exists(ada_file));
    if (yes) {
        EXPECT_EQ(lines(), std::vector<std::string>{"Ada"});
        EXPECT_FALSE(exists(bob_file));
        EXPECT_EQ(lx::UserList(folder).names().count("Bob"), 0u);
    } else {
        EXPECT_EQ(lines(), (std::vector<std::string>{"Ada", "Bob"}));
        EXPECT_TRUE(exists(bob_file));
        EXPECT_EQ(lx::UserList(folder).names().count("Bob"), 1u);
    }
    EXPECT_EQ(select().list().selection(), -1) << "the list was filled again";
    EXPECT_EQ(manager().current_user(), nullptr);
}

INSTANTIATE_TEST_SUITE_P(ProfileScreens, DeleteAnswer, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return std::string(info.param ? "Yes" : "No");
                         });

TEST_F(ProfileScreensTest, TheDeleteQuestionAnswersWithTheKeys)
{
    saved_profile("Ada");
    std::vector<int> answers;
    auto question = lx::create_confirm_delete_profile_screen(
        "Ada", [&answers](lx::ConfirmResult result) { answers.push_back(result); });
    harness->app().screens().push_modal_screen(question.get());
    harness->step(3);
    harness->press_key(27);
    harness->step(3);
    EXPECT_EQ(answers, std::vector<int>{lx::confirm_no});
    EXPECT_EQ(top(), menu.get());
    harness->app().screens().push_modal_screen(question.get());
    harness->step(3);
    harness->press_key(13);
    harness->step(3);
    EXPECT_EQ(answers, (std::vector<int>{lx::confirm_no, lx::confirm_yes}));
    EXPECT_EQ(top(), menu.get());
    // The question is centred in its panel.
    auto& asked = static_cast<lx::ConfirmDeleteProfileScreen&>(*question);
    const int left = asked.question().position().mX;
    const int right = asked.control().size().mX - left - asked.question().size().mX;
    EXPECT_LE(std::abs(left - right), 1);
}

// The game deletes no read-only file: the player asked to be deleted stays, and is told
// so, and does not come back later as a player deleted on purpose would.
TEST_F(ProfileScreensTest, AProfileWhoseFileCannotBeDeletedIsToldAndStays)
{
    saved_profile("Ada");
    saved_profile("Bob");
    const std::string bob_file = file_of("Bob");
    const std::string bob_bytes = read_file(bob_file);
    recordstest::ReadOnlyFile kept(bob_file);
    open(false);
    click_line(1);
    click(select().delete_button());
    auto* question = shown_child<lx::ConfirmDeleteProfileScreen>();
    ASSERT_NE(question, nullptr);
    click(question->yes_button());
    harness->step(2);
    auto* notice = shown_child<lx::ProfileUnreadableScreen>();
    ASSERT_NE(notice, nullptr) << "the player is not told";
    EXPECT_NE(notice->notice().text().find("Bob could not be deleted: the player's file 1.dat cannot be removed "
                                           "(Permission denied)."),
              std::string::npos)
        << notice->notice().text();
    save("profiles_not_deleted.png");
    click(notice->ok_button());
    ASSERT_EQ(top(), select_screen.get());
    EXPECT_EQ(lines(), (std::vector<std::string>{"Ada", "Bob"}));
    EXPECT_EQ(read_file(bob_file), bob_bytes);
    EXPECT_EQ(lx::UserList(folder).names(), (lx::UserList::Names{"Ada", "Bob"}));
}

// A listed player whose file is missing (the game was killed between deleting the file
// and saving the list, or the list could not be saved after a delete): chosen, the player
// is told that the file is missing before the name leaves the list, and another player can
// be chosen at once. While the list cannot be read the name cannot leave it, and the
// notice says why.
class ProfileWithoutItsFile : public ProfileScreensTest, public ::testing::WithParamInterface<bool> {};

TEST_P(ProfileWithoutItsFile, IsToldWhenChosenAndLeavesTheList)
{
    const bool list_unreadable = GetParam();
    saved_profile("Ada");
    saved_profile("Bob");
    const std::string bob_file = file_of("Bob");
    if (list_unreadable)
        make_the_list_unreadable();
    open(false);
    if (auto* unread = shown_child<lx::ProfileUnreadableScreen>())
        click(unread->ok_button());
    std::filesystem::remove(bob_file);
    click_line(1);
    click(select().ok_button());
    auto* notice = shown_child<lx::ProfileUnreadableScreen>();
    ASSERT_NE(notice, nullptr) << "the player vanished with no notice";
    const std::string text = notice->notice().text();
    EXPECT_NE(text.find("Bob cannot be played: its file 1.dat is missing"), std::string::npos) << text;
    if (list_unreadable) {
        EXPECT_NE(text.find("Bob stays in the list for now: the list of players cannot be read (Is a directory)."),
                  std::string::npos)
            << text;
    } else {
        EXPECT_NE(text.find("Bob has left the list."), std::string::npos) << text;
        save("profiles_missing_file.png");
    }
    click(notice->ok_button());
    ASSERT_EQ(top(), select_screen.get());
    const std::vector<std::string> left =
        list_unreadable ? std::vector<std::string>{"Ada", "Bob"} : std::vector<std::string>{"Ada"};
    EXPECT_EQ(lines(), left);
    if (!list_unreadable) {
        EXPECT_EQ(lx::UserList(folder).names().count("Bob"), 0u);
    }
    EXPECT_EQ(manager().current_user(), nullptr);
    EXPECT_FALSE(select().is_choosing());

    // Another profile can be chosen at once.
    click_line(0);
    click(select().ok_button());
    ASSERT_NE(manager().current_user(), nullptr);
    EXPECT_EQ(manager().current_user()->name, "Ada");
}

INSTANTIATE_TEST_SUITE_P(ProfileScreens, ProfileWithoutItsFile, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return std::string(info.param ? "WhileTheListCannotBeRead" : "ListSaved");
                         });

// "users.id" cut short inside its second entry: the list is made again from the profile
// files, the damaged list is kept as "users.id.bad" before the list is written, and the
// player is told once, before choosing.
TEST_F(ProfileScreensTest, ADamagedListIsToldKeptAndMadeAgainFromTheProfileFiles)
{
    const std::string users = folder + "/users.id";
    const std::string damaged = damage_the_list();
    EXPECT_EQ(read_file(users), damaged) << "reading writes nothing";

    auto* notice = notice_at_start();
    ASSERT_NE(notice, nullptr) << "the damaged list is told before anyone is chosen";
    const std::string text = notice->notice().text();
    EXPECT_NE(text.find("users.id.bad"), std::string::npos) << text;
    EXPECT_NE(text.find("and saved"), std::string::npos) << text;
    save("profiles_list_damaged.png");
    EXPECT_EQ(read_file(users + ".bad"), damaged) << "kept byte for byte";
    const lx::UserList on_disk(folder);
    EXPECT_FALSE(on_disk.damaged());
    EXPECT_EQ(on_disk.names(), (lx::UserList::Names{"Ada", "Bob", "Cy", "Dee"}));
    EXPECT_EQ(on_disk.current_name(), "Bob");

    click(notice->ok_button());
    ASSERT_EQ(top(), select_screen.get());
    EXPECT_EQ(lines(), (std::vector<std::string>{"Ada", "Bob", "Cy", "Dee"}));
    EXPECT_EQ(manager().current_user(), nullptr) << "the player chooses after the notice";
    click_line(3);
    click(select().ok_button());
    ASSERT_NE(manager().current_user(), nullptr);
    EXPECT_EQ(manager().current_user()->name, "Dee");
    EXPECT_EQ(manager().current_user()->records.game_record, 300);

    // Told once: the list opened again says nothing more.
    manager().set(nullptr);
    select_screen.reset();
    open(false);
    EXPECT_EQ(top(), select_screen.get());
    EXPECT_EQ(read_file(users + ".bad"), damaged);
}

// The same damage while the disk takes no file as long as the list made again (a full
// disk, a quota): the player is told that the list was made again but not saved, and
// why; the damaged list stays in place, so no player is lost at the next start.
TEST_F(ProfileScreensTest, ADamagedListThatCannotBeSavedIsToldSoAndNoPlayerIsLost)
{
    const std::string users = folder + "/users.id";
    const std::string damaged = damage_the_list();

    lx::ProfileUnreadableScreen* notice = nullptr;
    {
        // Room for the copy of the damaged list, not for the longer list made again.
        recordstest::FileSizeLimit full(damaged.size());
        notice = notice_at_start();
    }
    ASSERT_NE(notice, nullptr) << "the damaged list is told before anyone is chosen";
    const std::string text = notice->notice().text();
    EXPECT_NE(text.find("could not be saved: File too large."), std::string::npos) << text;
    EXPECT_NE(text.find("The damaged list stays in place"), std::string::npos) << text;
    EXPECT_EQ(text.find("and saved"), std::string::npos) << text;
    save("profiles_list_not_saved.png");
    EXPECT_EQ(read_file(users), damaged) << "the damaged list was not kept in place";
    EXPECT_EQ(read_file(users + ".bad"), damaged);

    click(notice->ok_button());
    ASSERT_EQ(top(), select_screen.get());
    EXPECT_EQ(lines(), (std::vector<std::string>{"Ada", "Bob", "Cy", "Dee"}));
    // The next start, before anything else is saved, finds every player again.
    const lx::UserList next_start(folder);
    EXPECT_EQ(next_start.names(), (lx::UserList::Names{"Ada", "Bob", "Cy", "Dee"}));
    // With room again, choosing a player writes the list made again.
    click_line(3);
    click(select().ok_button());
    ASSERT_NE(manager().current_user(), nullptr);
    EXPECT_EQ(manager().current_user()->name, "Dee");
    const lx::UserList on_disk(folder);
    EXPECT_FALSE(on_disk.damaged());
    EXPECT_EQ(on_disk.names(), (lx::UserList::Names{"Ada", "Bob", "Cy", "Dee"}));
    EXPECT_EQ(on_disk.current_name(), "Dee");
}

// Each notice about the players' files in the words the player reads: what happened, and
// for a list made again whether it was saved.
TEST_F(ProfileScreensTest, EachNoticeSaysWhatHappened)
{
    using Kind = lx::SaveFailure::Kind;
    using Trouble = lx::ProfileTrouble;
    struct Case {
        const char* name;
        std::function<std::unique_ptr<lx::Screen>()> make;
        std::vector<std::string> says;
        std::vector<std::string> never;
    };
    const auto profile = [](Trouble trouble, const char* name, const char* file, const char* reason,
                            const char* unread = "") {
        return [=] { return lx::create_profile_unreadable_screen(trouble, name, file, reason, unread); };
    };
    const auto file = [](Kind kind, const char* what, const char* reason, const char* kept, bool defaults) {
        return [=] { return lx::create_save_failed_screen({what, reason, kind, kept, defaults}); };
    };
    const std::vector<Case> cases{
        {"DamagedListSaved", profile(Trouble::damaged_list, "", "users.id.bad", ""),
         {"was damaged", "kept as users.id.bad", "made again", "and saved"}, {"could not be saved"}},
        // The longest reason the list gives.
        {"DamagedListNotSaved",
         profile(Trouble::damaged_list, "", "users.id",
                 "a copy of the damaged list could not be kept (No space left on device)"),
         {"was damaged", "could not be saved: a copy of the damaged list could not be kept (No space left on device).",
          "The damaged list stays in place"},
         {"and saved", "kept as"}},
        {"MissingListSaved", profile(Trouble::missing_list, "", "users.id", ""),
         {"was missing", "made again", "and saved"}, {"could not be saved", "damaged"}},
        {"MissingListNotSaved", profile(Trouble::missing_list, "", "users.id", "No space left on device"),
         {"was missing", "could not be saved: No space left on device.", "made again at the next start"},
         {"and saved"}},
        {"EmptyListSaved", profile(Trouble::empty_list, "", "users.id", ""),
         {"named no player", "made again", "and saved"}, {"could not be saved"}},
        {"EmptyListNotSaved", profile(Trouble::empty_list, "", "users.id", "Permission denied"),
         {"named no player", "could not be saved: Permission denied."}, {"and saved"}},
        {"UnreadableFile", profile(Trouble::unreadable_file, "Bob", "1.dat", "Permission denied"),
         {"Bob cannot be read: Permission denied.", "1.dat is left as it is", "Bob stays in the list"},
         {"damaged", ".bad", "has left"}},
        {"UnreadableList", profile(Trouble::unreadable_list, "", "users.id", "Is a directory"),
         {"cannot be read: Is a directory.", "left as it is", "listed from their own files"},
         {"damaged", "and saved", "kept as"}},
        {"ListedAgain", profile(Trouble::listed_again, "Bob, Cy", "users.id", ""),
         {"Bob, Cy were listed again", "saved with them"}, {"could not be saved"}},
        {"ListedAgainNotSaved", profile(Trouble::listed_again, "Bob, Cy", "users.id", "File too large"),
         {"Bob, Cy were listed again", "could not be saved: File too large.", "at the next start"}, {"saved with"}},
        // One player is one.
        {"OnePlayerListedAgain", profile(Trouble::listed_again_one, "Bob", "users.id", ""),
         {"The player Bob was listed again from their own file", "saved with Bob."},
         {"were listed", "The players", "could not be saved"}},
        {"OnePlayerListedAgainNotSaved", profile(Trouble::listed_again_one, "Bob", "users.id", "File too large"),
         {"The player Bob was listed again", "could not be saved: File too large.", "Bob is listed again at the next "
                                                                                    "start"},
         {"were listed", "The players", "saved with"}},
        {"UnreadFiles", profile(Trouble::unread_files, "", "users.id", "", "1.dat (Permission denied)"),
         {"cannot be read: 1.dat (Permission denied).", "left as they are", "listed again at a later start"},
         {"damaged", "saved"}},
        // Each notice tells its own event: the files that cannot be read are told on their
        // own, after the list's notice.
        {"DamagedListWithUnreadFiles",
         profile(Trouble::damaged_list, "", "users.id.bad", "",
                 "1.dat (Permission denied), 4.dat (not a regular file)"),
         {"was damaged", "and saved"}, {"cannot be read", "1.dat"}},
        {"SetAside", profile(Trouble::set_aside, "", "", "", "5.dat.bad (Ada), 7.dat.bad"),
         {"set aside under new names: 5.dat.bad (Ada), 7.dat.bad.", "nothing it held is lost"},
         {"stay as they are"}},
        {"NotSetAside", profile(Trouble::not_set_aside, "", "", "", "5.dat (Ada: Permission denied)"),
         {"stay as they are: 5.dat (Ada: Permission denied).", "at the next start"}, {"set aside under"}},
        {"MissingFile", profile(Trouble::missing_file, "Bob", "1.dat", ""),
         {"Bob cannot be played: its file 1.dat is missing", "Bob has left the list."}, {"stays"}},
        {"MissingFileStays", profile(Trouble::missing_file, "Bob", "1.dat", "the list of players cannot be read (Is a "
                                                                            "directory)"),
         {"Bob cannot be played: its file 1.dat is missing",
          "Bob stays in the list for now: the list of players cannot be read (Is a directory)."},
         {"has left"}},
        {"NotDeleted", profile(Trouble::not_deleted, "Ada", "", "the player's file 0.dat cannot be removed "
                                                                 "(Permission denied)"),
         {"Ada could not be deleted: the player's file 0.dat cannot be removed (Permission denied).",
          "Ada stays in the list"},
         {}},
        {"NotCreated", profile(Trouble::not_created, "Zoe", "", "the player's file cannot be written (File too large)"),
         {"Zoe could not be made: the player's file cannot be written (File too large).", "No player was added"},
         {"the player files in the profiles folder cannot be written"}},
        {"SaveFailed", file(Kind::not_saved, "your profile", "No space left on device", "", false),
         {"could not save your profile: No space left on device.", "Free some space"}, {}},
        // The options' advice fits why they could not be saved.
        {"OptionsNoSettingsFolder", file(Kind::options_not_saved, "your options", quarn::tinbox::no_settings_folder_reason,
                                         "", false),
         {"could not save your options: there is no folder for your settings", "with HOME set to your home folder"},
         {"Free some space", "writable", "move it away"}},
        {"OptionsFolderInTheFilesPlace", file(Kind::options_not_saved, "your options", "Is a directory", "", false),
         {"could not save your options: Is a directory.", "A folder stands where the file of your options belongs",
          "move it away"},
         {"Free some space", "writable", "HOME"}},
        {"OptionsFileInAFoldersPlace", file(Kind::options_not_saved, "your options", "Not a directory", "", false),
         {"could not save your options: Not a directory.", "A file stands where your settings folder", "move it away"},
         {"Free some space", "writable", "HOME"}},
        {"OptionsFullDisk", file(Kind::options_not_saved, "your options", "No space left on device", "", false),
         {"could not save your options: No space left on device.", "Free some space on the disk."},
         {"writable", "move it away", "HOME"}},
        {"OptionsOverQuota", file(Kind::options_not_saved, "your options", "Disk quota exceeded", "", false),
         {"Free some space on the disk."}, {"writable", "move it away", "HOME"}},
        {"OptionsReadOnlyFolder", file(Kind::options_not_saved, "your options", "Read-only file system", "", false),
         {"could not save your options: Read-only file system.", "Make your settings folder writable."},
         {"Free some space", "move it away", "HOME"}},
        {"OptionsNoPermission", file(Kind::options_not_saved, "your options", "Permission denied", "", false),
         {"Make your settings folder writable."}, {"Free some space", "move it away", "HOME"}},
        {"OptionsOtherReason", file(Kind::options_not_saved, "your options", "Input/output error", "", false),
         {"could not save your options: Input/output error.",
          "Free some space on the disk, or make your settings folder writable."},
         {"move it away", "HOME"}},
        // No home folder: the game is played, and the player knows that nothing of it stays.
        {"NothingKept", file(Kind::nothing_kept, "your players, scores and options", "there is no home folder", "",
                             false),
         {"no folder to keep anything in: there is no home folder.", "You can play", "nothing is kept",
          "with HOME set to your home folder"},
         {"Free some space", "writable", "could not save"}},
        {"ScoreFileUnread", file(Kind::not_read, "the high scores", "Is a directory", "", false),
         {"could not read the high scores: Is a directory.", "left as it is",
          "the high scores are not saved while it cannot be read"},
         {"Free some space", "writable", "progress is not being kept"}},
        {"HighScoresDamaged", file(Kind::damaged, "the high scores", "", "highscores.dat.bad", true),
         {"could not read the high scores: their file is damaged.", "kept as highscores.dat.bad",
          "start again from the game's own table"},
         {"Free some space"}},
        {"LevelRecordsDamaged", file(Kind::damaged, "the level records", "", "level_records.dat.bad", false),
         {"could not read the level records: their file is damaged.", "kept as level_records.dat.bad",
          "go on from what could still be read"},
         {"Free some space", "game's own"}},
        // No room for a copy of the damaged file: it is left in place.
        {"HighScoresDamagedNotKept", file(Kind::damaged, "the high scores", "No space left on device", "", true),
         {"could not read the high scores: their file is damaged, and no copy of it could be kept: No space left "
          "on device.",
          "left as it is", "start again from the game's own table", "are not saved"},
         {"kept as", ".bad"}},
        {"LevelRecordsDamagedNotKept", file(Kind::damaged, "the level records", "File too large", "", false),
         {"could not read the level records: their file is damaged, and no copy of it could be kept: File too "
          "large.",
          "left as it is", "go on from what could still be read", "are not saved"},
         {"kept as", ".bad", "game's own"}},
    };
    for (const Case& c : cases) {
        const std::unique_ptr<lx::Screen> screen = c.make();
        auto* notice = dynamic_cast<lx::ProfileUnreadableScreen*>(screen.get());
        ASSERT_NE(notice, nullptr) << c.name;
        const std::string text = notice->notice().text();
        EXPECT_EQ(text.find("root/"), std::string::npos) << c.name << ": no such text: " << text;
        for (const std::string& words : c.says)
            EXPECT_NE(text.find(words), std::string::npos) << c.name << ": " << text;
        for (const std::string& words : c.never)
            EXPECT_EQ(text.find(words), std::string::npos) << c.name << ": " << text;
        // Every line stands above the button.
        EXPECT_LE(notice->notice().position().mY + notice->notice().size().mY, notice->ok_button().position().mY)
            << c.name;
    }
}

// A profile file the list cannot read, made by the test's way.
struct DamageCase {
    const char* name;
    bool truncated;
};

void PrintTo(const DamageCase& c, std::ostream* out) { *out << c.name; }

class DamagedProfile : public ProfileScreensTest, public ::testing::WithParamInterface<DamageCase> {};

TEST_P(DamagedProfile, IsToldKeptByteForByteAndLeavesTheOthersAlone)
{
    saved_profile("Ada");
    if (GetParam().truncated) {
        saved_profile("Bob", std::make_shared<profilestest::SavedGame>());
        const std::string whole = read_file(file_of("Bob"));
        write_file(file_of("Bob"), whole.substr(0, whole.size() / 2));
    } else {
        // A game class of another version of the game: known while saving only.
        profilestest::GameFactory<profilestest::UnlistedGame> registered("class profilestest::UnlistedGame");
        saved_profile("Bob", std::make_shared<profilestest::UnlistedGame>());
    }
    saved_profile("Cy");
    const std::string ada_file = file_of("Ada"), bob_file = file_of("Bob"), cy_file = file_of("Cy");
    const std::string ada_bytes = read_file(ada_file), bob_bytes = read_file(bob_file),
                      cy_bytes = read_file(cy_file);
    list().set_current("Bob");
    auto* notice = notice_at_start();
    ASSERT_NE(notice, nullptr) << "the remembered player's damaged file is told";
    const std::string text = notice->notice().text();
    EXPECT_NE(text.find("Bob"), std::string::npos) << text;
    const std::string kept = std::filesystem::path(bob_file).filename().string() + ".bad";
    EXPECT_NE(text.find(kept), std::string::npos) << text;
    if (GetParam().truncated)
        save("profiles_unreadable.png");

    EXPECT_FALSE(exists(bob_file));
    EXPECT_EQ(read_file(bob_file + ".bad"), bob_bytes) << "kept byte for byte";
    EXPECT_EQ(read_file(ada_file), ada_bytes);
    EXPECT_EQ(read_file(cy_file), cy_bytes);
    EXPECT_EQ(lines(), (std::vector<std::string>{"Ada", "Cy"}));
    const lx::UserList on_disk(folder);
    EXPECT_EQ(on_disk.names().size(), 2u);
    EXPECT_EQ(on_disk.names().count("Bob"), 0u);
    EXPECT_EQ(manager().current_user(), nullptr);

    click(notice->ok_button());
    ASSERT_EQ(top(), select_screen.get());
    EXPECT_EQ(lines(), (std::vector<std::string>{"Ada", "Cy"}));
    EXPECT_EQ(read_file(bob_file + ".bad"), bob_bytes);
    // The others still play.
    click_line(1);
    click(select().ok_button());
    ASSERT_NE(manager().current_user(), nullptr);
    EXPECT_EQ(manager().current_user()->name, "Cy");
}

INSTANTIATE_TEST_SUITE_P(ProfileScreens, DamagedProfile,
                         ::testing::Values(DamageCase{"Truncated", true}, DamageCase{"UnknownGameClass", false}),
                         [](const ::testing::TestParamInfo<DamageCase>& info) {
                             return std::string(info.param.name);
                         });

// A profile file of another user that the game may not read: the player stays in the list,
// is told why each time the profile is chosen, and cannot be had in that run; the file is
// left as it is and plays at a later start.
TEST_F(ProfileScreensTest, AProfileThatCannotBeReadStaysListedAndIsToldWhenChosen)
{
    if (::geteuid() != 0 || !testsupport::permissions_hold())
        GTEST_SKIP() << "the test gives a file to another user and reads it without root's power over permissions";
    saved_profile("Ada");
    saved_profile("Bob");
    const std::string bob_file = file_of("Bob");
    const std::string bob_bytes = read_file(bob_file);
    ASSERT_EQ(::chown(bob_file.c_str(), 65534, 65534), 0);
    ASSERT_EQ(::chmod(bob_file.c_str(), 0), 0);
    open(false);
    for (int choice = 0; choice < 2; ++choice) {
        SCOPED_TRACE("choice " + std::to_string(choice));
        {
            // The game as a user who does not own the file.
            testsupport::WithoutPermissionOverride as_a_user;
            click_line(1);
            click(select().ok_button());
        }
        auto* notice = shown_child<lx::ProfileUnreadableScreen>();
        ASSERT_NE(notice, nullptr) << "the player is not told";
        const std::string text = notice->notice().text();
        EXPECT_NE(text.find("Bob cannot be read: Permission denied."), std::string::npos) << text;
        EXPECT_NE(text.find("Bob stays in the list"), std::string::npos) << text;
        if (choice == 0)
            save("profiles_profile_cannot_be_read.png");
        click(notice->ok_button());
        ASSERT_EQ(top(), select_screen.get());
        EXPECT_EQ(lines(), (std::vector<std::string>{"Ada", "Bob"}));
        EXPECT_EQ(manager().current_user(), nullptr);
    }
    EXPECT_EQ(testsupport::what_is_at(bob_file).substr(0, 4), "1 0 ") << "the file was changed";
    ASSERT_EQ(::chown(bob_file.c_str(), ::getuid(), ::getgid()), 0);
    ASSERT_EQ(::chmod(bob_file.c_str(), 0644), 0);
    EXPECT_EQ(read_file(bob_file), bob_bytes);
    EXPECT_FALSE(exists(bob_file + ".bad"));
    EXPECT_EQ(lx::UserList(folder).names(), (lx::UserList::Names{"Ada", "Bob"}));
}

// "users.id" that cannot be read (a folder in its place): the player is told before
// choosing, the players are listed from their files and play, and the list is left alone.
TEST_F(ProfileScreensTest, AListThatCannotBeReadIsToldAndLeftAlone)
{
    saved_profile("Ada");
    saved_profile("Bob");
    const std::string users = make_the_list_unreadable();

    auto* notice = notice_at_start();
    ASSERT_NE(notice, nullptr) << "the player is not told";
    const std::string text = notice->notice().text();
    EXPECT_NE(text.find("cannot be read: Is a directory."), std::string::npos) << text;
    EXPECT_EQ(text.find("damaged"), std::string::npos) << text;
    save("profiles_list_cannot_be_read.png");
    click(notice->ok_button());
    ASSERT_EQ(top(), select_screen.get());
    EXPECT_EQ(lines(), (std::vector<std::string>{"Ada", "Bob"}));
    click_line(1);
    click(select().ok_button());
    ASSERT_NE(manager().current_user(), nullptr);
    EXPECT_EQ(manager().current_user()->name, "Bob");
    EXPECT_TRUE(std::filesystem::is_directory(users + "/inside"));
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"0.dat", "1.dat", "users.id"})) << "written beside it";
}

// Deleting a player while "users.id" cannot be read (a folder in its place): the file would
// go while the list, once it reads again, still names the player. The delete is refused
// and told with the real reason; the file stays, and the player plays. A new player is
// refused with the same reason.
TEST_F(ProfileScreensTest, WhileTheListCannotBeReadNoPlayerIsDeletedOrMadeAndTheReasonIsTold)
{
    saved_profile("Ada");
    saved_profile("Bob");
    const std::string bob_file = file_of("Bob");
    const std::string bob_bytes = read_file(bob_file);
    make_the_list_unreadable();
    auto* notice = notice_at_start();
    ASSERT_NE(notice, nullptr);
    click(notice->ok_button());
    ASSERT_EQ(top(), select_screen.get());

    click_line(1);
    click(select().delete_button());
    auto* question = shown_child<lx::ConfirmDeleteProfileScreen>();
    ASSERT_NE(question, nullptr);
    click(question->yes_button());
    harness->step(2);
    notice = shown_child<lx::ProfileUnreadableScreen>();
    ASSERT_NE(notice, nullptr) << "the player is not told";
    const std::string text = notice->notice().text();
    EXPECT_NE(text.find("Bob could not be deleted: the list of players cannot be read (Is a directory)."),
              std::string::npos)
        << text;
    save("profiles_not_deleted_list_unread.png");
    click(notice->ok_button());
    ASSERT_EQ(top(), select_screen.get());
    EXPECT_EQ(lines(), (std::vector<std::string>{"Ada", "Bob"}));
    EXPECT_EQ(read_file(bob_file), bob_bytes) << "the file went though the list could not be saved";

    click(select().new_button());
    auto* new_user = shown_child<lx::NewUserScreen>();
    ASSERT_NE(new_user, nullptr);
    harness->type_text("Zoe");
    harness->step(2);
    click(new_user->ok_button());
    auto* not_made = dynamic_cast<lx::ProfileUnreadableScreen*>(top());
    ASSERT_NE(not_made, nullptr) << "the player is not told";
    EXPECT_NE(not_made->notice().text().find("Zoe could not be made: the list of players cannot be read (Is a "
                                             "directory)."),
              std::string::npos)
        << not_made->notice().text();
    harness->press_key(27);
    harness->step(3);
    harness->press_key(27);
    harness->step(3);
    ASSERT_EQ(top(), select_screen.get());
    click_line(1);
    click(select().ok_button());
    ASSERT_NE(manager().current_user(), nullptr);
    EXPECT_EQ(manager().current_user()->name, "Bob");
}

// A delete whose list cannot be saved after (a full disk): the player leaves the list and
// is told, as of every failed save, why the list was not saved; also when the player's
// profile failed to save on the same disk before, and was told (logging off first).
class DeleteNotSaved : public ProfileScreensTest, public ::testing::WithParamInterface<bool> {};

TEST_P(DeleteNotSaved, IsTold)
{
    const bool profile_failed_first = GetParam();
    const std::shared_ptr<lx::User> ada = saved_profile("Ada");
    saved_profile("Bob");
    const std::string bob_file = file_of("Bob");
    if (profile_failed_first) {
        {
            recordstest::FileSizeLimit full(0);
            EXPECT_FALSE(list().save_user(*ada));
        }
        harness->step(3);
        auto* failed = dynamic_cast<lx::ProfileUnreadableScreen*>(top());
        ASSERT_NE(failed, nullptr) << "the failed profile save is not told";
        EXPECT_NE(failed->notice().text().find("could not save your profile"), std::string::npos);
        click(failed->ok_button());
    }
    open(false);
    click_line(1);
    click(select().delete_button());
    auto* question = shown_child<lx::ConfirmDeleteProfileScreen>();
    ASSERT_NE(question, nullptr);
    {
        recordstest::FileSizeLimit full(0);
        click(question->yes_button());
    }
    harness->step(3);
    auto* notice = dynamic_cast<lx::ProfileUnreadableScreen*>(top());
    ASSERT_NE(notice, nullptr) << "the player is not told";
    const std::string text = notice->notice().text();
    EXPECT_NE(text.find("could not save the list of players: File too large."), std::string::npos) << text;
    if (!profile_failed_first)
        save("profiles_delete_not_saved.png");
    click(notice->ok_button());
    EXPECT_EQ(top(), select_screen.get());
    EXPECT_EQ(lines(), std::vector<std::string>{"Ada"});
    EXPECT_FALSE(exists(bob_file));
}

INSTANTIATE_TEST_SUITE_P(ProfileScreens, DeleteNotSaved, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return std::string(info.param ? "AfterTheProfileFailedToSave" : "FirstFailureOfTheRun");
                         });

// A sound list while a profile file it does not name cannot be read (a folder in its
// place): the player is told which file and why before choosing, and the file is left.
TEST_F(ProfileScreensTest, AProfileFileTheListDoesNotNameAndCannotBeReadIsTold)
{
    saved_profile("Ada");
    std::filesystem::create_directories(folder + "/7.dat/inside");
    list().load();
    auto* notice = notice_at_start();
    ASSERT_NE(notice, nullptr) << "the player is not told";
    const std::string text = notice->notice().text();
    EXPECT_NE(text.find("cannot be read: 7.dat (Is a directory)."), std::string::npos) << text;
    click(notice->ok_button());
    ASSERT_EQ(top(), select_screen.get());
    EXPECT_EQ(lines(), std::vector<std::string>{"Ada"});
    EXPECT_TRUE(std::filesystem::is_directory(folder + "/7.dat/inside"));
}

// The list names Ada at a file that is missing, while Ada's own file is there under a
// number the list does not name (a restore from a backup): at the start Ada's file takes
// the entry, the player is told Ada was listed again, and Ada plays.
TEST_F(ProfileScreensTest, APlayerWhoseListedFileIsMissingIsFoundInTheirOwnFile)
{
    saved_profile("Ada");
    saved_profile("Bob");
    const std::string ada_file = file_of("Ada");
    const std::string ada_bytes = read_file(ada_file);
    write_file(folder + "/5.dat", ada_bytes);
    std::filesystem::remove(ada_file);
    list().set_current("Ada");
    list().load();
    auto* notice = notice_at_start();
    ASSERT_NE(notice, nullptr) << "the player is not told";
    const std::string text = notice->notice().text();
    EXPECT_NE(text.find("The player Ada was listed again from their own file"), std::string::npos) << text;
    EXPECT_NE(text.find("saved with Ada."), std::string::npos) << text;
    save("profiles_found_again.png");
    click(notice->ok_button());
    ASSERT_EQ(top(), select_screen.get());
    EXPECT_EQ(lines(), (std::vector<std::string>{"Ada", "Bob"}));
    EXPECT_EQ(read_file(folder + "/5.dat"), ada_bytes) << "kept";
    EXPECT_FALSE(exists(folder + "/5.dat.bad")) << "the good file was set aside";
    click_line(0);
    click(select().ok_button());
    ASSERT_NE(manager().current_user(), nullptr);
    EXPECT_EQ(manager().current_user()->name, "Ada");
    EXPECT_EQ(manager().current_user()->records.game_record, 300);
    EXPECT_EQ(lx::UserList(folder).entries().front(), (lx::UserList::Entry{"Ada", "5.dat"}));
}

// What the start finds wrong with the player files is told one notice after the other,
// each on its own and each with its lines above the button: the damaged list, the files
// set aside (a damaged one, a second file of Cy), the files that cannot be read.
TEST_F(ProfileScreensTest, EachFileNoticeIsShownOnItsOwnAfterTheOther)
{
    const std::string damaged = damage_the_list();
    std::filesystem::create_directories(folder + "/7.dat/inside");
    write_file(folder + "/8.dat", "not a profile");
    write_file(folder + "/9.dat", read_file(file_of("Cy")));
    list().load();
    open(false);
    const std::vector<std::vector<std::string>> told{
        {"list of players in the profiles folder was damaged", "users.id.bad", "and saved"},
        {"set aside under new names: 8.dat.bad, 9.dat.bad (Cy)."},
        {"cannot be read: 7.dat (Is a directory)."}};
    for (std::size_t i = 0; i < told.size(); ++i) {
        SCOPED_TRACE("notice " + std::to_string(i));
        harness->step(2);
        auto* notice = shown_child<lx::ProfileUnreadableScreen>();
        ASSERT_NE(notice, nullptr) << "not told";
        const std::string text = notice->notice().text();
        for (const std::string& words : told[i])
            EXPECT_NE(text.find(words), std::string::npos) << text;
        for (std::size_t j = 0; j < told.size(); ++j)
            if (j != i) {
                EXPECT_EQ(text.find(told[j].front()), std::string::npos) << "told together: " << text;
            }
        EXPECT_LE(notice->notice().position().mY + notice->notice().size().mY, notice->ok_button().position().mY);
        save("profiles_notice_" + std::to_string(i + 1) + ".png");
        click(notice->ok_button());
    }
    harness->step(2);
    EXPECT_EQ(top(), select_screen.get()) << "more notices than news";
    EXPECT_EQ(lines(), (std::vector<std::string>{"Ada", "Bob", "Cy", "Dee"}));
    EXPECT_EQ(read_file(folder + "/8.dat.bad"), "not a profile");
    EXPECT_TRUE(std::filesystem::is_directory(folder + "/7.dat/inside"));
    EXPECT_EQ(read_file(folder + "/users.id.bad"), damaged);
}

// A long list of files that cannot be read (a folder restored with the wrong owner): the
// notice names the first few and how many more, and every line stands above the button.
TEST_F(ProfileScreensTest, ManyFilesAreNamedAsTheFirstFewAndHowManyMore)
{
    saved_profile("Ada");
    for (int i = 10; i < 40; ++i)
        std::filesystem::create_directories(folder + "/" + std::to_string(i) + ".dat/inside");
    list().load();
    auto* notice = notice_at_start();
    ASSERT_NE(notice, nullptr);
    const std::string text = notice->notice().text();
    EXPECT_NE(text.find("cannot be read: 10.dat (Is a directory), 11.dat (Is a directory)"), std::string::npos)
        << text;
    EXPECT_NE(text.find("17.dat (Is a directory) and 22 more."), std::string::npos) << text;
    EXPECT_EQ(text.find("18.dat"), std::string::npos) << text;
    EXPECT_LE(notice->notice().position().mY + notice->notice().size().mY, notice->ok_button().position().mY)
        << "the button covers the text";
    save("profiles_notice_many_files.png");
    click(notice->ok_button());
    EXPECT_EQ(top(), select_screen.get());
}

// A notice whose text is taller than its place (long reasons): the panel grows to hold
// every line above its button, and the button stays inside it.
TEST_F(ProfileScreensTest, ALongNoticeMakesItsPanelTallerWithTheButtonBelowTheText)
{
    std::string files;
    for (int i = 10; i < 18; ++i)
        files += (files.empty() ? "" : ", ") + std::to_string(i) + ".dat (Structure needs cleaning)";
    std::unique_ptr<lx::Screen> screen =
        lx::create_profile_unreadable_screen(lx::ProfileTrouble::unread_files, "", "", "", files);
    harness->app().screens().push_modal_screen(screen.get());
    harness->step(3);
    auto* notice = dynamic_cast<lx::ProfileUnreadableScreen*>(screen.get());
    ASSERT_NE(notice, nullptr);
    EXPECT_GT(notice->notice().size().mY, 160) << "the text fits its place: the case shows nothing";
    EXPECT_LE(notice->notice().position().mY + notice->notice().size().mY, notice->ok_button().position().mY)
        << "the button covers the text";
    EXPECT_LE(notice->ok_button().position().mY + notice->ok_button().size().mY, notice->control().size().mY)
        << "the button is outside its panel";
    EXPECT_LE(notice->control().size().mY, 600);
    EXPECT_GE(notice->control().position().mY, 0) << "the panel is not centred in the game area";
    save("profiles_notice_long.png");
    harness->press_key(13);
    harness->step(3);
    EXPECT_EQ(top(), menu.get());
}

TEST_F(ProfileScreensTest, AGameTheDataCannotRebuildIsToldAndNothingIsRemoved)
{
    saved_profile("Ada", std::make_shared<profilestest::SavedGame>());
    const std::string ada_file = file_of("Ada");
    const std::string bytes = read_file(ada_file);
    {
        profilestest::LevelMissing missing;
        open(false);
        click_line(0);
        click(select().ok_button());
        auto* notice = shown_child<lx::ProfileUnreadableScreen>();
        ASSERT_NE(notice, nullptr);
        EXPECT_NE(notice->notice().text().find("Ada"), std::string::npos);
        EXPECT_EQ(notice->notice().text().find(".bad"), std::string::npos);
        save("profiles_data_set.png");
        EXPECT_EQ(read_file(ada_file), bytes);
        EXPECT_EQ(lines(), std::vector<std::string>{"Ada"});
        EXPECT_EQ(lx::UserList(folder).names().count("Ada"), 1u);
        harness->press_key(27);
        harness->step(3);
        ASSERT_EQ(top(), select_screen.get());
        EXPECT_EQ(manager().current_user(), nullptr);
    }
    // With the data back the same profile plays.
    click_line(0);
    click(select().ok_button());
    ASSERT_NE(manager().current_user(), nullptr);
    EXPECT_EQ(manager().current_user()->name, "Ada");
}

TEST_F(ProfileScreensTest, AListLongerThanThePanelScrolls)
{
    for (const char* name : {"Ada", "Bob", "Cy", "Dora", "Eve", "Finn", "Gus", "Hal", "Ivy", "Jo", "Kit", "Lea",
                             "Max", "Nia", "Otto", "Pia"})
        saved_profile(name);
    open(false);
    auto* bar = dynamic_cast<lx::ScrollBarControl*>(select().list().scroll_bar());
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->mUpButton->mHeight, 20);
    // The lowest arrow moves the list by a line.
    const Zesty::Point at = bar->mDownButton->ScreenPosition();
    harness->click(at.mX + bar->mDownButton->mWidth / 2, at.mY + bar->mDownButton->mHeight - 4);
    harness->step(3);
    EXPECT_EQ(select().list().mScrollPosition, 1.0);
    save("profiles_list_scrolled.png");
}

} // namespace
