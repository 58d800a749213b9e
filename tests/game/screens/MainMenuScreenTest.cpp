// The main menu as the program starts it in the packed game folder, with the program's
// profile manager: the player selection without a profile, the greeting, the game start
// with and without a saved game, the how-to screen before a game, the scores shown
// without touching their file, log-off and the logo buttons.
#include "game/screens/MainMenuScreen.h"

#include "game/app/App.h"
#include "game/app/AppSeams.h"
#include "game/app/Paths.h"
#include "game/core/Game.h"
#include "game/core/GameStat.h"
#include "game/play/SimpleGame.h"
#include "game/profiles/User.h"
#include "game/records/HighScores.h"
#include "game/screens/ConfirmationScreens.h"
#include "game/screens/FirstScreens.h"
#include "game/screens/HighScoresScreen.h"
#include "game/screens/OptionsScreens.h"
#include "game/screens/ProfileScreens.h"
#include "game/screens/TrophyRoomScreen.h"
#include "support/GameHarness.h"
#include "support/TestSupport.h"
#include "tinbox/MusicPlayer.h"
#include "tinbox/gui/ScreenSystem.h"
#include "tinbox/gui/Skin.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

using gametest::GameHarness;
using gametest::GameSandbox;
namespace lx = quarn::lexorb;

// A screen standing in for the game screen, which the menu pushes for the player's game.
class GameScreenStandIn : public lx::Screen {
public:
    // Built on its own skin path. The factory in `SetUp` returns it in place of the real game
    // screen, so starting a game shows no board.
    GameScreenStandIn() : lx::Screen("root/game_stand_in") {}
};

class MainMenu : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Everything below needs the packed folder, so without one the whole suite is skipped.
        if (gametest::packed_game_folder().empty())
            GTEST_SKIP() << "this build assembles no packed game folder";
        first_look = testsupport::first_look_folder();
        // `source_folder()` is virtual so that `MainMenuLogoFile` can run on the loose folder
        // instead. The call happens in `SetUp`, after construction, so the override is used.
        sandbox = std::make_unique<GameSandbox>(source_folder());
        sandbox->set_switch("show_load_progress", "false");
        lx::set_game_screen_factory([this](const std::shared_ptr<lx::Game>& game) -> std::unique_ptr<lx::Screen> {
            started.push_back(game);
            return std::make_unique<GameScreenStandIn>();
        });
    }
    virtual std::string source_folder() const { return gametest::packed_game_folder(); }
    void TearDown() override
    {
        // The harness was built on `*sandbox`, so it is released first. The factory is then reset
        // to empty so that no later test gets this fixture's lambda, which captures `this`.
        harness.reset();
        sandbox.reset();
        lx::set_game_screen_factory({});
    }

    // The program's start with the main menu from the program's seam; a profile of the
    // name is made current first when one is given.
    void start(const std::string& player = {})
    {
        // Starts with the installed game seams, as the program does. A nonzero start code fails
        // the test with the harness messages.
        harness = std::make_unique<GameHarness>(*sandbox, lx::installed_game_seams());
        ASSERT_EQ(harness->start_code(), 0) << ::testing::PrintToString(harness->messages());
        // Borrowed from the program; the screen system owns the menu, and the pointer is only
        // valid while the harness lives.
        menu = dynamic_cast<lx::MainMenuScreen*>(lx::main_menu_screen());
        ASSERT_NE(menu, nullptr);
        manager = lx::app_user_manager();
        ASSERT_NE(manager, nullptr);
        // The profile is created and made current before the first steps, so the menu takes over
        // with a player and opens no selection.
        if (!player.empty()) {
            user = manager->user_list()->create(player);
            ASSERT_NE(user, nullptr);
            manager->set(user);
        }
        harness->step(2);
    }
    quarn::tinbox::ScreenSystem& screens() { return harness->app().screens(); }
    quarn::screens::Screen* top() { return screens().top_screen(); }
    // Pops the top screen and lets the screen below take over.
    void pop()
    {
        // The two steps let the screen below become active again and run its reactions, such as
        // starting a pending game.
        screens().pop_screen();
        harness->step(2);
    }
    // A saved game with the points.
    std::shared_ptr<lx::Game> game_with(int points)
    {
        // Stands in for a saved game: a new `SimpleGame` whose statistics hold the given points.
        std::shared_ptr<lx::Game> game = lx::SimpleGame::create();
        game->game_stat()->add_points(points);
        return game;
    }
    template <class T>
    T* child_as()
    {
        // Null when the menu has no child or the child is of another type.
        return dynamic_cast<T*>(menu->child());
    }

    std::string first_look;
    std::unique_ptr<GameSandbox> sandbox;
    std::unique_ptr<GameHarness> harness;
    lx::MainMenuScreen* menu = nullptr;
    lx::UserManager* manager = nullptr;
    std::shared_ptr<lx::User> user;
    std::vector<std::shared_ptr<lx::Game>> started;
};

// Without a profile the menu opens the player selection with automatic choice, and hides the
// greeting and the trophy room. Setting Ann and popping the new-player screen brings the menu back
// with no child.
TEST_F(MainMenu, WithoutAProfileItOpensThePlayerSelectionAndGreetsThePlayerChosen)
{
    start();
    EXPECT_TRUE(harness->app().music_player().is_started());
    ASSERT_NE(child_as<lx::SelectUserScreen>(), nullptr);
    EXPECT_TRUE(menu->auto_select());
    EXPECT_FALSE(menu->greeting_button().is_visible());
    EXPECT_FALSE(menu->trophy_room_button().is_visible()) << "hidden while a dialog covers the menu";

    // The selection opened the new-player screen over itself, the list being empty.
    user = manager->user_list()->create("Ann");
    manager->set(user);
    pop();
    harness->step(2);
    ASSERT_EQ(top(), menu);
    EXPECT_EQ(menu->child(), nullptr) << "the selection is deleted once the menu is on top";
    EXPECT_TRUE(menu->trophy_room_button().is_visible());
    ASSERT_TRUE(menu->greeting_button().is_visible());
    EXPECT_EQ(menu->greeting_button().label(), "Hello, Ann! Not you? Log off");
    const int centre = quarn::tinbox::Skin::instance()->position("root/main_menu/logoff").mX;
    // The greeting is centred on the skin's `logoff` x. With a centre of 400 and a width of 200,
    // for example, it starts at 300.
    EXPECT_EQ(menu->greeting_button().position().mX, centre - menu->greeting_button().size().mX / 2);
    std::string error;
    EXPECT_TRUE(harness->save_frame_png(first_look + "/main_menu.png", &error)) << error;
}

TEST_F(MainMenu, TheGreetingLogsOffAndOpensTheSelectionWithoutAutomaticChoice)
{
    start("Ann");
    ASSERT_EQ(top(), menu);
    // Logging off clears the current player and turns automatic choice off. After stepping, the
    // selection is on top and no remembered player has been taken.
    menu->on_logoff();
    EXPECT_EQ(manager->current_user(), nullptr);
    EXPECT_FALSE(menu->auto_select());
    EXPECT_NE(child_as<lx::SelectUserScreen>(), nullptr);
    harness->step(2);
    // The remembered player is not taken by itself: the selection waits.
    EXPECT_EQ(top(), menu->child());
    EXPECT_EQ(manager->current_user(), nullptr);
    // The profile was written as it was logged off.
    ASSERT_EQ(manager->user_list()->entries().size(), 1u);
    // Looks up the file of the only profile by the second element of its entry; it must exist on
    // disk after the log-off.
    const std::string file = manager->user_list()->path_of(manager->user_list()->entries()[0].second);
    EXPECT_TRUE(std::filesystem::exists(file)) << file;
}

TEST_F(MainMenu, ATutorialProfilesSavedGameIsDroppedAndANewGameStarts)
{
    sandbox->set_switch("show_tutorial", "true");
    start("Ann");
    ASSERT_TRUE(user->in_tutorial());
    const std::shared_ptr<lx::Game> saved = game_with(500);
    user->game = saved;
    menu->on_game();
    EXPECT_EQ(child_as<lx::ContinueGameScreen>(), nullptr) << "no question in tutorial mode";
    ASSERT_NE(user->game, nullptr);
    EXPECT_NE(user->game, saved);
    EXPECT_EQ(user->game->game_stat()->total(), 0);
    ASSERT_EQ(started.size(), 1u);
    EXPECT_EQ(started[0], user->game);
    EXPECT_EQ(menu->game(), user->game);
    EXPECT_NE(dynamic_cast<GameScreenStandIn*>(menu->child()), nullptr);
}

// Choosing a new game over a saved one enters the old 123457 points as a finished score for Ann,
// which the test expects at the top. The pending start then clears, and the new game starts once
// after the steps.
TEST_F(MainMenu, ANewGameOverASavedOneEntersTheOldScoreAsFinished)
{
    sandbox->set_switch("show_tutorial", "false");
    start("Ann");
    const std::shared_ptr<lx::Game> saved = game_with(123457);
    user->game = saved;
    menu->on_game();
    ASSERT_NE(child_as<lx::ContinueGameScreen>(), nullptr);
    EXPECT_TRUE(menu->start_pending());
    harness->step(2);
    menu->on_continue_answer(lx::start_new_game);
    ASSERT_NE(user->game, saved);
    const std::vector<lx::HighScoreEntry>& entries = lx::HighScores::instance().entries();
    ASSERT_FALSE(entries.empty());
    EXPECT_EQ(entries[0], (lx::HighScoreEntry{"Ann", 123457, false}));
    harness->step(2);
    // The question went; the menu's activation started the new game.
    EXPECT_FALSE(menu->start_pending());
    ASSERT_EQ(started.size(), 1u);
    EXPECT_EQ(started[0], user->game);
}

// Continuing keeps the same game object, leaves the scores equal to those before, and starts that
// saved game.
TEST_F(MainMenu, ContinuingKeepsTheSavedGameAndEntersNoScore)
{
    sandbox->set_switch("show_tutorial", "false");
    start("Ann");
    const std::shared_ptr<lx::Game> saved = game_with(123457);
    user->game = saved;
    const std::vector<lx::HighScoreEntry> before = lx::HighScores::instance().entries();
    menu->on_game();
    harness->step(2);
    menu->on_continue_answer(lx::continue_saved_game);
    harness->step(2);
    EXPECT_EQ(user->game, saved);
    EXPECT_EQ(lx::HighScores::instance().entries(), before);
    ASSERT_EQ(started.size(), 1u);
    EXPECT_EQ(started[0], saved);
}

// The shown table holds Ann's running game at the top, marked in progress, with no highlight and
// no extra points. The scores held in memory must stay unchanged, and saving them again must write
// the same bytes the file held before.
TEST_F(MainMenu, ViewingTheScoresShowsTheRunningGameButLeavesTheFileAlone)
{
    sandbox->set_switch("show_tutorial", "false");
    start("Ann");
    lx::HighScores& table = lx::HighScores::instance();
    const std::vector<lx::HighScoreEntry> before = table.entries();
    const std::string file_before = testsupport::read_file(lx::high_scores_file_path());
    ASSERT_FALSE(file_before.empty());
    user->game = game_with(999999);

    menu->on_highscores();
    auto* shown = child_as<lx::HighScoresScreen>();
    ASSERT_NE(shown, nullptr);
    ASSERT_FALSE(shown->table().entries().empty());
    EXPECT_EQ(shown->table().entries()[0], (lx::HighScoreEntry{"Ann", 999999, true}));
    EXPECT_EQ(shown->highlighted(), -1);
    EXPECT_EQ(shown->extra_points(), -1);
    harness->step(2);
    EXPECT_FALSE(menu->trophy_room_button().is_visible());
    pop();
    EXPECT_EQ(table.entries(), before);
    table.save();
    EXPECT_EQ(testsupport::read_file(lx::high_scores_file_path()), file_before);
}

// One setting of the how-to: whether the game has a how-to (the `how_to_exist` switch), whether
// the player wants it, and whether it is expected on screen.
struct HowToCase {
    const char* name;
    bool how_to_exists;
    bool wanted;
    bool shown;
};

// Makes gtest print only the case's name in messages.
void PrintTo(const HowToCase& c, std::ostream* os) { *os << c.name; }

class MainMenuHowTo : public MainMenu, public ::testing::WithParamInterface<HowToCase> {};

// The how-to screen comes before a new game only when the player wants it and the game
// has one; the game starts when it is popped, or at once.
TEST_P(MainMenuHowTo, ANewGameShowsTheHowToFirstOnlyWhenWantedAndAllowed)
{
    const HowToCase& c = GetParam();
    sandbox->set_switch("show_tutorial", "false");
    sandbox->set_switch("how_to_exist", c.how_to_exists ? "true" : "false");
    start("Ann");
    user->options.show_how_to_screen = c.wanted;
    menu->on_game();
    // Without the how-to the game must start at once, within `on_game`, with no steps in between.
    if (!c.shown) {
        EXPECT_EQ(child_as<lx::HowToScreen>(), nullptr);
        EXPECT_EQ(started.size(), 1u);
        return;
    }
    // With the how-to the start waits: it is pending and nothing is recorded until the how-to is
    // popped.
    ASSERT_NE(child_as<lx::HowToScreen>(), nullptr);
    EXPECT_TRUE(menu->start_pending());
    EXPECT_TRUE(started.empty());
    harness->step(2);
    pop();
    EXPECT_FALSE(menu->start_pending());
    ASSERT_EQ(started.size(), 1u);
    EXPECT_EQ(started[0], user->game);
}

// A new game chosen over a saved one shows the how-to when the player wants it, carried
// across the question by the pending flags.
TEST_P(MainMenuHowTo, ANewGameOverASavedOneShowsTheHowToOnlyWhenWantedAndAllowed)
{
    const HowToCase& c = GetParam();
    sandbox->set_switch("show_tutorial", "false");
    sandbox->set_switch("how_to_exist", c.how_to_exists ? "true" : "false");
    start("Ann");
    user->options.show_how_to_screen = c.wanted;
    user->game = game_with(10);
    menu->on_game();
    harness->step(2);
    menu->on_continue_answer(lx::start_new_game);
    // The pending flag follows only the player's wish, even where the game has no how-to. It is
    // cleared by the next steps, whether or not a how-to then appears.
    EXPECT_EQ(menu->how_to_pending(), c.wanted);
    harness->step(2);
    EXPECT_FALSE(menu->how_to_pending());
    if (!c.shown) {
        EXPECT_EQ(started.size(), 1u);
        return;
    }
    ASSERT_NE(child_as<lx::HowToScreen>(), nullptr);
    EXPECT_TRUE(started.empty());
    pop();
    EXPECT_EQ(started.size(), 1u);
}

// Three settings: shown only when the how-to both exists and is wanted.
INSTANTIATE_TEST_SUITE_P(Settings, MainMenuHowTo,
                         ::testing::Values(HowToCase{"wanted_and_allowed", true, true, true},
                                           HowToCase{"wanted_but_not_in_the_game", false, true, false},
                                           HowToCase{"allowed_but_not_wanted", true, false, false}),
                         [](const auto& info) { return std::string(info.param.name); });

// Options, exit and the trophy room each become the menu's child. Popping a dialog leaves the menu
// with no child.
TEST_F(MainMenu, TheDialogsAndTheTrophyRoomBecomeTheOnlyChild)
{
    start("Ann");
    menu->on_options();
    EXPECT_NE(child_as<lx::OptionsScreen>(), nullptr);
    harness->step(2);
    EXPECT_EQ(top(), menu->child());
    pop();
    EXPECT_EQ(menu->child(), nullptr);
    menu->on_exit();
    EXPECT_NE(child_as<lx::MenuExitScreen>(), nullptr);
    harness->step(2);
    EXPECT_EQ(top(), menu->child());
    pop();
    EXPECT_EQ(menu->child(), nullptr);
    menu->on_trophy_room();
    EXPECT_NE(child_as<lx::TrophyRoomScreen>(), nullptr);
}

// The shipped logo file gives no links and centres the two logos at (100, 565) and (700, 565); the
// centre is the position plus half the size.
TEST_F(MainMenu, TheShippedLogoFileCentresBothLogosWithoutLinks)
{
    start("Ann");
    for (quarn::tinbox::LogoButton* logo : {&menu->publisher_logo(), &menu->developer_logo()}) {
        EXPECT_TRUE(logo->url().empty());
        EXPECT_GT(logo->size().mX, 0);
    }
    EXPECT_EQ(menu->publisher_logo().position().mX + menu->publisher_logo().size().mX / 2, 100);
    EXPECT_EQ(menu->publisher_logo().position().mY + menu->publisher_logo().size().mY / 2, 565);
    EXPECT_EQ(menu->developer_logo().position().mX + menu->developer_logo().size().mX / 2, 700);
    EXPECT_EQ(menu->developer_logo().position().mY + menu->developer_logo().size().mY / 2, 565);
}

// The logo file as a player could leave it, in the loose game folder (whose files are
// read from the disk): a centre is taken only when it gives exactly two integers, and
// without the file the logos have neither picture nor link.
struct LogoFileCase {
    const char* name;
    // Null means the file is deleted before the start, so the game runs without it.
    const char* file; // null: no file
    bool has_image;
    int centre_x;
    int centre_y;
    const char* url;
};

void PrintTo(const LogoFileCase& c, std::ostream* os) { *os << c.name; }

class MainMenuLogoFile : public MainMenu, public ::testing::WithParamInterface<LogoFileCase> {
protected:
    // The build's loose game folder beside the packed one.
    std::string source_folder() const override
    {
        // Strips a trailing "_packed" from the packed folder's path: ".../game_packed", for
        // example, becomes ".../game". A path without that suffix is returned unchanged.
        const std::string packed = gametest::packed_game_folder();
        const std::string suffix = "_packed";
        if (packed.size() < suffix.size() || packed.compare(packed.size() - suffix.size(), suffix.size(), suffix) != 0)
            return packed;
        return packed.substr(0, packed.size() - suffix.size());
    }
};

TEST_P(MainMenuLogoFile, CentresAndLinksComeOnlyFromWhatTheFileGives)
{
    const LogoFileCase& c = GetParam();
    const std::string path = sandbox->file("xml/logo_url.xml");
    // The file must exist in the loose folder before it is replaced or removed.
    ASSERT_TRUE(std::filesystem::exists(path)) << "the loose folder ships the file";
    if (c.file)
        testsupport::write_file(path, c.file);
    else
        std::filesystem::remove(path);
    start("Ann");
    quarn::tinbox::LogoButton& logo = menu->publisher_logo();
    // The logo counts as having a picture exactly when its width is positive.
    EXPECT_EQ(logo.size().mX > 0, c.has_image);
    EXPECT_EQ(logo.position().mX + logo.size().mX / 2, c.centre_x);
    EXPECT_EQ(logo.position().mY + logo.size().mY / 2, c.centre_y);
    EXPECT_EQ(logo.url(), c.url);
}

// Builds the file by string-literal pasting. `center` goes inside the quotes, and `url` is either
// empty or a whole attribute with its leading space.
#define LOGO_FILE(center, url) \
    "<logo_url><logo><publisher_small center=\"" center "\"" url "/></logo></logo_url>"

// Only "120;45" gives a centre. Three integers, "12;" and "a;5" still load the picture but leave
// the computed centre at (0, 0) and no link; with no file there is neither a picture nor a link.
INSTANTIATE_TEST_SUITE_P(
    Files, MainMenuLogoFile,
    ::testing::Values(LogoFileCase{"no_file", nullptr, false, 0, 0, ""},
                      LogoFileCase{"two_integers_and_a_link", LOGO_FILE("120;45", " url=\"https://example.org/\""),
                                   true, 120, 45, "https://example.org/"},
                      LogoFileCase{"three_integers", LOGO_FILE("1;2;3", ""), true, 0, 0, ""},
                      LogoFileCase{"one_integer", LOGO_FILE("12;", ""), true, 0, 0, ""},
                      LogoFileCase{"not_a_number", LOGO_FILE("a;5", ""), true, 0, 0, ""}),
    [](const auto& info) { return std::string(info.param.name); });

#undef LOGO_FILE

} // namespace
