// The in-game menu in the running program: what each button and Escape answer, when the
// restart is offered, the notice before a player's first restart, the layout over the game
// and over the map, and the how-to button without how-to pages (a small skin of the test's).
// Writes first_look/menu/game_menu.png and first_look/menu/game_menu_from_map.png.
#include "game/screens/GameMenuScreen.h"

#include "engine/graphics/Graphics.h"
#include "game/app/App.h"
#include "game/app/AppSeams.h"
#include "game/flow/LevelEndFixture.h"
#include "game/profiles/User.h"
#include "game/screens/ConfirmationScreens.h"
#include "support/GameDoubles.h"
#include "support/GameHarness.h"
#include "support/LevelBoardGame.h"
#include "support/PictureSkin.h"
#include "support/ScreenPlay.h"
#include "support/TestSupport.h"
#include "tinbox/gui/BasicScreen.h"
#include "tinbox/gui/ControlsFixture.h"
#include "tinbox/gui/ScreenControl.h"
#include "tinbox/gui/ScreenSystem.h"
#include "tinbox/gui/Skin.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

namespace lx = quarn::lexorb;
using quarn::tinbox::Skin;
using quarn::tinbox::StringPushButton;

using testsupport::vk_return;
using testsupport::vk_escape;
// Skin key prefix for the menu's pictures, positions and labels; SmallMenuSkin below writes the
// same keys as game/menu_screen under its own layout and texts.
const std::string root = "root/game/menu_screen";

// A game whose lives the test counts.
class LivesGame : public gametest::StubGame {
public:
    // Both overloads hand out the same counted lives, so a test sets life_count.lives before
    // open() and the menu, given &game, sees that count when it decides on the restart.
    lx::Lives* lives() override { return &life_count; }
    const lx::Lives* lives() const override { return &life_count; }
    // Written directly by the tests; the restart cases put 0 to 3 here.
    levelend::CountedLives life_count;
};

// Stands for the game screen (or the map) under the menu: the plum host of the level-end
// tests with, for the first look, a board of the first level.
class GameStandIn : public levelend::HostScreen {
public:
    using HostScreen::HostScreen;
    // The host draws first and the board over it, so the first look shows a level under the menu;
    // without a board only the host is drawn.
    void on_draw(Zesty::Graphics* graphics) override
    {
        HostScreen::on_draw(graphics);
        if (board)
            board->draw_board(*graphics);
    }
    // Empty by default; only the first-look test builds one, for level 1.
    std::unique_ptr<gametest::LevelBoardGame> board;
};

// The packed game with the program's own profile manager, the stand-in screen in place of
// the main menu and a logged-in player who has finished the tutorial.
class GameMenuPlay : public ::testing::Test {
protected:
    // Gives up with a skip when no packed folder exists. It replaces only the start screens, with
    // a GameStandIn kept in host, then logs in "Ada" with the tutorial finished, so by default
    // nothing keeps the restart from being offered.
    void start(bool show_tutorial = true)
    {
        if (gametest::packed_game_folder().empty())
            GTEST_SKIP() << "this build assembles no packed game folder";
        first_look = testsupport::first_look_folder();
        sandbox = std::make_unique<gametest::GameSandbox>(gametest::packed_game_folder());
        sandbox->set_switch("show_load_progress", "false");
        sandbox->set_switch("show_tutorial", show_tutorial ? "true" : "false");
        lx::GameSeams seams = lx::installed_game_seams();
        // The lambda captures this, so host is filled while the harness starts; the assertion
        // after start checks that it was.
        seams.make_start_screens = [this] {
            return std::make_unique<gametest::TestStartScreens<GameStandIn>>(host);
        };
        harness = std::make_unique<gametest::GameHarness>(*sandbox, seams);
        // On a failed start the harness messages are printed with the failure.
        ASSERT_EQ(harness->start_code(), 0) << ::testing::PrintToString(harness->messages());
        ASSERT_NE(host, nullptr);
        ASSERT_NE(lx::app_user_manager(), nullptr);
        player = lx::app_user_manager()->user_list()->create("Ada");
        ASSERT_NE(player, nullptr);
        // Set before the player becomes current; the restart cases change it again after start().
        player->tutorial_done = true;
        lx::app_user_manager()->set(player);
        // Two steps let the login reach the screens before any test opens the menu.
        harness->step(2);
    }
    // The menu goes first, while the harness and its application still exist, then the harness,
    // then the sandbox folder it ran in.
    ~GameMenuPlay() override
    {
        menu.reset();
        harness.reset();
        sandbox.reset();
    }

    lx::App& app() { return harness->app(); }
    quarn::tinbox::ScreenSystem& screens() { return app().screens(); }
    quarn::screens::Screen* top() { return screens().top_screen(); }
    // open() checks the type with dynamic_cast, so this static cast relies on open() having run.
    lx::GameMenuScreen& shown() { return static_cast<lx::GameMenuScreen&>(*menu); }

    // Opened as its openers open it: made, kept as the child screen, pushed modal.
    void open(bool from_map = false)
    {
        // Every answer the menu gives is appended to answers; the menu never closes itself, so
        // more than one answer would show up here as a longer vector.
        menu = lx::create_game_menu_screen([this](lx::GameMenuDialogResult result) { answers.push_back(result); },
                                           &game, from_map);
        ASSERT_NE(dynamic_cast<lx::GameMenuScreen*>(menu.get()), nullptr);
        // The fixture keeps the menu in its unique_ptr; the screen system gets only the raw
        // pointer, which is why dropping menu can end the screen while it is shown.
        screens().push_modal_screen(menu.get());
        harness->step(2);
        ASSERT_EQ(top(), menu.get());
    }
    // Clicks the centre of a control in window coordinates, using integer halves: at (350,220)
    // with size (101,30), the click lands on (400,235).
    void click(const quarn::tinbox::Control& control)
    {
        const Zesty::Point at = control.absolute_position();
        const Zesty::Point size = control.size();
        harness->click(at.mX + size.mX / 2, at.mY + size.mY / 2);
        harness->step(2);
    }
    // Creates first_look/menu when missing; a failed save fails the test and prints the harness's
    // error text.
    void save_first_look(const std::string& name)
    {
        std::filesystem::create_directories(first_look + "/menu");
        std::string error;
        EXPECT_TRUE(harness->save_frame_png(first_look + "/menu/" + name, &error)) << error;
    }

    std::string first_look;
    LivesGame game;
    std::shared_ptr<lx::User> player;
    // Holds GameMenuDialogResult values as ints, in the order the menu sent them.
    std::vector<int> answers;
    std::unique_ptr<gametest::GameSandbox> sandbox;
    std::unique_ptr<GameStandIn> host;
    std::unique_ptr<gametest::GameHarness> harness;
    std::unique_ptr<lx::Screen> menu;
};

// The four menu buttons, plus the Escape key, which should answer like the return button.
enum class Press { return_button, options_button, how_to_button, exit_button, escape };

struct AnswerCase {
    const char* name;
    Press press;
    int answer;
};

// Lets gtest print the case by its name instead of its raw bytes.
void PrintTo(const AnswerCase& c, std::ostream* os) { *os << c.name; }

class GameMenuAnswers : public GameMenuPlay, public ::testing::WithParamInterface<AnswerCase> {};

TEST_P(GameMenuAnswers, EachChoiceGoesToTheOpenerWhichClosesTheMenu)
{
    const AnswerCase& c = GetParam();
    ASSERT_NO_FATAL_FAILURE(start());
    ASSERT_NO_FATAL_FAILURE(open());
    // Each branch presses exactly one thing, so exactly one answer is expected below.
    switch (c.press) {
    case Press::return_button:
        click(shown().return_button());
        break;
    case Press::options_button:
        click(shown().options_button());
        break;
    case Press::how_to_button:
        click(shown().how_to_button());
        break;
    case Press::exit_button:
        click(shown().exit_button());
        break;
    case Press::escape:
        // Escape goes through the key path, not a click, and the table expects GameMenuResume for
        // it.
        harness->press_key(vk_escape);
        harness->step(2);
        break;
    }
    EXPECT_EQ(answers, std::vector<int>{c.answer});
    // The menu does not close itself.
    EXPECT_EQ(top(), menu.get());
}

// The last argument supplies the name of each instance.
INSTANTIATE_TEST_SUITE_P(Choices, GameMenuAnswers,
                         ::testing::Values(AnswerCase{"return resumes", Press::return_button, lx::GameMenuResume},
                                           AnswerCase{"escape resumes", Press::escape, lx::GameMenuResume},
                                           AnswerCase{"options", Press::options_button, lx::GameMenuOptions},
                                           AnswerCase{"how to", Press::how_to_button, lx::GameMenuHowTo},
                                           AnswerCase{"exit", Press::exit_button, lx::GameMenuExit}),
                         testsupport::ByNameField{});

// lives is the count put in the game, has_player false logs the player out, the two tutorial flags
// feed the player and the show_tutorial switch, and offered is whether the restart must be enabled
// and answered.
struct RestartCase {
    const char* name;
    int lives;
    bool has_player;
    bool tutorial_done;
    bool show_tutorial;
    bool offered;
};

void PrintTo(const RestartCase& c, std::ostream* os) { *os << c.name; }

class GameMenuRestartOffer : public GameMenuPlay, public ::testing::WithParamInterface<RestartCase> {};

TEST_P(GameMenuRestartOffer, TheRestartNeedsALifeToSpareAndNoTutorial)
{
    const RestartCase& c = GetParam();
    ASSERT_NO_FATAL_FAILURE(start(c.show_tutorial));
    // The notice is marked as seen, so with a player an enabled restart answers at once.
    player->tutorial_done = c.tutorial_done;
    player->restart_warning_seen = true;
    if (!c.has_player)
        lx::app_user_manager()->set(nullptr);
    // Set before open(), because the menu reads the game's lives when it is shown.
    game.life_count.lives = c.lives;
    ASSERT_NO_FATAL_FAILURE(open());
    EXPECT_EQ(shown().restart_button().is_enabled(), c.offered);
    // A restart that is not offered stays visible but disabled.
    EXPECT_TRUE(shown().restart_button().is_visible());
    // Clicked even when disabled; then no answer may arrive.
    click(shown().restart_button());
    // Without a player nothing remembers the notice: it comes every time.
    if (c.offered && !c.has_player) {
        ASSERT_NE(shown().restart_warning(), nullptr);
        click(shown().restart_warning()->ok_button());
    }
    if (c.offered)
        EXPECT_EQ(answers, std::vector<int>{lx::GameMenuRestart});
    else
        EXPECT_TRUE(answers.empty());
}

// "two lives" is offered and "one life" is not, so a restart needs more than one life. An
// unfinished tutorial blocks it only while show_tutorial is on, and with no player it is offered
// behind the notice.
INSTANTIATE_TEST_SUITE_P(
    Players, GameMenuRestartOffer,
    ::testing::Values(RestartCase{"three lives", 3, true, true, true, true},
                      RestartCase{"two lives", 2, true, true, true, true},
                      RestartCase{"one life", 1, true, true, true, false},
                      RestartCase{"no life", 0, true, true, true, false},
                      RestartCase{"tutorial mode", 3, true, false, true, false},
                      RestartCase{"tutorial not finished with the tutorial off", 3, true, false, false, true},
                      RestartCase{"no player", 3, false, true, true, true}),
    testsupport::ByNameField{});

TEST_F(GameMenuPlay, TheFirstRestartShowsTheNoticeAndRestartsWhenItCloses)
{
    ASSERT_NO_FATAL_FAILURE(start());
    ASSERT_NO_FATAL_FAILURE(open());
    // A fresh player has not seen the notice, so the click shows it instead of answering.
    ASSERT_FALSE(player->restart_warning_seen);
    click(shown().restart_button());
    EXPECT_TRUE(answers.empty()) << "the notice comes first";
    // The flag is set when the notice appears, before the player closes it.
    EXPECT_TRUE(player->restart_warning_seen);
    lx::RestartWarningScreen* notice = shown().restart_warning();
    ASSERT_NE(notice, nullptr);
    EXPECT_EQ(top(), notice);
    // The notice stands over the menu as a plain screen, not a modal one.
    EXPECT_FALSE(notice->is_modal());

    // Closing the notice gives the delayed restart answer and clears the menu's pointer to it.
    click(notice->ok_button());
    EXPECT_EQ(answers, std::vector<int>{lx::GameMenuRestart});
    EXPECT_EQ(shown().restart_warning(), nullptr);
    EXPECT_EQ(top(), menu.get());

    // The opener closes the menu and restarts; the next menu restarts at once.
    screens().pop_screen();
    harness->step(2);
    answers.clear();
    ASSERT_NO_FATAL_FAILURE(open());
    // The flag is kept on the player, so this click answers at once, with no notice.
    click(shown().restart_button());
    EXPECT_EQ(answers, std::vector<int>{lx::GameMenuRestart});
    EXPECT_EQ(shown().restart_warning(), nullptr);
    EXPECT_EQ(top(), menu.get());
}

TEST_F(GameMenuPlay, EscapeOnTheNoticeStillRestarts)
{
    ASSERT_NO_FATAL_FAILURE(start());
    ASSERT_NO_FATAL_FAILURE(open());
    click(shown().restart_button());
    ASSERT_NE(shown().restart_warning(), nullptr);
    // Escape on the notice counts as closing it, so the restart still follows.
    harness->press_key(vk_escape);
    harness->step(2);
    EXPECT_EQ(answers, std::vector<int>{lx::GameMenuRestart});
    EXPECT_EQ(top(), menu.get());
}

TEST_F(GameMenuPlay, TheSeenNoticeIsKeptInThePlayersFile)
{
    ASSERT_NO_FATAL_FAILURE(start());
    ASSERT_NO_FATAL_FAILURE(open());
    click(shown().restart_button());
    click(shown().restart_warning()->ok_button());
    ASSERT_EQ(answers, std::vector<int>{lx::GameMenuRestart});
    // Saved and read back as the profile list does.
    lx::app_user_manager()->save();
    lx::UserListHolder& list = lx::app_user_manager()->user_list();
    const lx::LoadedUser loaded = list->load_user("Ada");
    ASSERT_NE(loaded.user, nullptr);
    EXPECT_TRUE(loaded.user->restart_warning_seen);
}

// The centre of a button, where the skin places it (integer halves of its size).
void expect_centred_on(const StringPushButton& button, Zesty::Point centre, const char* which)
{
    // Uses position(), which is relative to the parent: at (350,215) with size (101,30), the
    // centre is (400,230).
    const Zesty::Point at = button.position();
    const Zesty::Point size = button.size();
    EXPECT_GT(size.mX, 0) << which;
    EXPECT_EQ(at.mX + size.mX / 2, centre.mX) << which;
    EXPECT_EQ(at.mY + size.mY / 2, centre.mY) << which;
}

TEST_F(GameMenuPlay, OverTheGameEveryPieceStandsWhereTheSkinPutsIt)
{
    ASSERT_NO_FATAL_FAILURE(start());
    game.life_count.lives = 2;
    ASSERT_NO_FATAL_FAILURE(open());
    const Skin& skin = *Skin::instance();
    lx::GameMenuScreen& m = shown();
    // Over the game the menu's root covers the whole 800 by 600 window from the origin.
    EXPECT_EQ(m.control().position(), Zesty::Point(0, 0));
    EXPECT_EQ(m.control().size(), Zesty::Point(800, 600));
    // The three pictures are sized by their images and placed at their skin keys; the cover spot
    // is read from the key named gag.
    const std::vector<std::pair<const quarn::tinbox::ImageSpot*, const char*>> spots = {
        {&m.back(), "/back"}, {&m.down_back(), "/down_back"}, {&m.cover(), "/gag"}};
    for (const auto& [spot, path] : spots) {
        EXPECT_TRUE(spot->is_visible()) << path;
        EXPECT_EQ(spot->position(), skin.position(root + path)) << path;
        EXPECT_EQ(spot->size(), spot->image_size()) << path;
        EXPECT_GT(spot->size().mX, 0) << path;
    }
    const std::vector<std::pair<StringPushButton*, const char*>> buttons = {{&m.return_button(), "/return"},
                                                                          {&m.options_button(), "/options"},
                                                                          {&m.how_to_button(), "/how_to"},
                                                                          {&m.restart_button(), "/restart"},
                                                                          {&m.exit_button(), "/exit"}};
    // The back picture is the panel, and every button must sit inside it.
    const Zesty::Point panel = m.back().position();
    const Zesty::Point panel_size = m.back().size();
    // Bottom of the previous button; it starts at 0, so for the first button only the panel margin
    // counts.
    int previous_bottom = 0;
    for (const auto& [button, path] : buttons) {
        EXPECT_TRUE(button->is_visible()) << path;
        EXPECT_EQ(button->label(), skin.text(root + path + "/@label")) << path;
        // A label equal to its own key counts as a missing text.
        EXPECT_NE(button->label(), root + path + "/@label") << path << " has no label";
        expect_centred_on(*button, skin.position(root + path), path);
        // Inside the panel, one under the other, not overlapping.
        const Zesty::Point at = button->position();
        const Zesty::Point size = button->size();
        // Keeps a margin of 20 pixels inside every edge of the panel.
        EXPECT_GE(at.mX, panel.mX + 20) << path;
        EXPECT_LE(at.mX + size.mX, panel.mX + panel_size.mX - 20) << path;
        EXPECT_GE(at.mY, std::max(previous_bottom, panel.mY + 20)) << path;
        EXPECT_LE(at.mY + size.mY, panel.mY + panel_size.mY - 20) << path;
        previous_bottom = at.mY + size.mY;
    }
}

TEST_F(GameMenuPlay, FromTheMapTheMenuHasNoRestartAndStandsCentred)
{
    ASSERT_NO_FATAL_FAILURE(start());
    ASSERT_NO_FATAL_FAILURE(open(true));
    const Skin& skin = *Skin::instance();
    lx::GameMenuScreen& m = shown();
    EXPECT_FALSE(m.restart_button().is_visible());
    EXPECT_TRUE(m.back().is_visible());
    EXPECT_FALSE(m.down_back().is_visible());
    EXPECT_FALSE(m.cover().is_visible());
    // From the map the root shrinks to the back picture and is centred: a 300 by 200 back puts it
    // at (250,200).
    EXPECT_EQ(m.back().position(), Zesty::Point(0, 0));
    const Zesty::Point size = m.back().size();
    EXPECT_EQ(m.control().size(), size);
    EXPECT_EQ(m.control().position(), Zesty::Point((800 - size.mX) / 2, (600 - size.mY) / 2));

    // shifted turns a skin position into one relative to the panel and adds a vertical nudge. With
    // back at (250,200), return at (400,230) and 5 down, it gives (150,35); exit moves 10 up.
    const Zesty::Point p = skin.position(root + "/back");
    const auto shifted = [&](const char* path, int down) {
        const Zesty::Point at = skin.position(root + path);
        return Zesty::Point(at.mX - p.mX, at.mY - p.mY + down);
    };
    expect_centred_on(m.return_button(), shifted("/return", 5), "return");
    expect_centred_on(m.options_button(), shifted("/options", 10), "options");
    expect_centred_on(m.how_to_button(), shifted("/how_to", 15), "how to");
    expect_centred_on(m.exit_button(), shifted("/exit", -10), "exit");

    // The centred buttons answer where they are drawn.
    click(m.exit_button());
    EXPECT_EQ(answers, std::vector<int>{lx::GameMenuExit});
    // Enter after the exit click adds no second answer.
    harness->press_key(vk_return);
    harness->step(2);
    EXPECT_EQ(answers, std::vector<int>{lx::GameMenuExit}) << "Enter chooses nothing";
}

// The buttons stand evenly down the panel, over the game with five and over the map with
// the four left when restart is hidden: no gap where restart would be.
TEST_F(GameMenuPlay, TheButtonsAreEvenlySpacedOverTheGameAndOverTheMap)
{
    // Measures centre-to-centre vertical distances between neighbouring buttons: centres 230, 260
    // and 290 give {30, 30}.
    const auto gaps = [](const std::vector<StringPushButton*>& buttons) {
        std::vector<int> between;
        for (std::size_t i = 1; i < buttons.size(); ++i) {
            const int upper = buttons[i - 1]->position().mY + buttons[i - 1]->size().mY / 2;
            const int lower = buttons[i]->position().mY + buttons[i]->size().mY / 2;
            between.push_back(lower - upper);
        }
        return between;
    };
    ASSERT_NO_FATAL_FAILURE(start());
    game.life_count.lives = 2;
    ASSERT_NO_FATAL_FAILURE(open());
    {
        lx::GameMenuScreen& m = shown();
        const std::vector<int> between = gaps({&m.return_button(), &m.options_button(), &m.how_to_button(),
                                               &m.restart_button(), &m.exit_button()});
        const auto [least, most] = std::minmax_element(between.begin(), between.end());
        // Over the game the five gaps may differ by up to 4 pixels; from the map the four may
        // differ by only 1.
        EXPECT_LE(*most - *least, 4) << ::testing::PrintToString(between);
    }
    // Closes the first menu before opening a second one from the map.
    screens().pop_screen();
    harness->step(2);
    ASSERT_NO_FATAL_FAILURE(open(true));
    lx::GameMenuScreen& m = shown();
    const std::vector<int> between =
        gaps({&m.return_button(), &m.options_button(), &m.how_to_button(), &m.exit_button()});
    const auto [least, most] = std::minmax_element(between.begin(), between.end());
    EXPECT_LE(*most - *least, 1) << ::testing::PrintToString(between);
    // And the four stand in the middle of the panel.
    const int top = m.return_button().position().mY;
    const int bottom = m.exit_button().position().mY + m.exit_button().size().mY;
    EXPECT_LE(std::abs((top + bottom) / 2 - m.back().size().mY / 2), 12) << top << ".." << bottom;
}

TEST_F(GameMenuPlay, TheNoticeIsDeletedWithTheMenu)
{
    ASSERT_NO_FATAL_FAILURE(start());
    ASSERT_NO_FATAL_FAILURE(open());
    click(shown().restart_button());
    ASSERT_NE(shown().restart_warning(), nullptr);
    // The opener drops the menu (the game ends) while the notice is up.
    menu.reset();
    harness->step(2);
    EXPECT_EQ(top(), host.get());
    EXPECT_TRUE(answers.empty());
}

TEST_F(GameMenuPlay, FirstLookOverTheGameAndOverTheMap)
{
    ASSERT_NO_FATAL_FAILURE(start());
    // Builds level 1 on the host and marks the host dirty, so the steps that follow redraw it with
    // the board.
    host->board = std::make_unique<gametest::LevelBoardGame>(1);
    host->board->build_board();
    host->control().mark_dirty();
    harness->step(2);
    const platform::Frame before = harness->frame();
    // With one life, the first-look picture shows the restart disabled.
    game.life_count.lives = 1;
    ASSERT_NO_FATAL_FAILURE(open());
    const platform::Frame after = harness->frame();
    // The game below is darkened, the panel drawn over it.
    const std::uint32_t was = gametest::frame_pixel(before, 20, 20);
    const std::uint32_t now = gametest::frame_pixel(after, 20, 20);
    EXPECT_LT(gametest::red(now) + gametest::green(now) + gametest::blue(now),
              gametest::red(was) + gametest::green(was) + gametest::blue(was));
    // A pixel near the centre must change once the panel is drawn over it.
    EXPECT_NE(gametest::frame_pixel(after, 400, 280), gametest::frame_pixel(before, 400, 280));
    save_first_look("game_menu.png");

    screens().pop_screen();
    harness->step(2);
    ASSERT_NO_FATAL_FAILURE(open(true));
    save_first_look("game_menu_from_map.png");
}

// A skin of the test's own: plain pictures for the menu's pieces, a system font for the
// labels and a how-to background of the given width (none for 0), in a game application
// that is not started.
class SmallMenuSkin {
public:
    // Members are built in declaration order: the app, then the global instance pointer to it,
    // then the skin. On destruction the skin goes first and the instance is cleared before the app
    // dies.
    explicit SmallMenuSkin(int how_to_width)
        : set_instance_(app), skin_(pictures(how_to_width), {"root/button/normal/font"}, layout, texts)
    {
    }
    SmallMenuSkin(const SmallMenuSkin&) = delete;
    SmallMenuSkin& operator=(const SmallMenuSkin&) = delete;

private:
    // Three solid pictures for the panel, the lower strip and the cover; the how-to background is
    // added only for a width above 0.
    static std::vector<testsupport::SkinPicture> pictures(int how_to_width)
    {
        std::vector<testsupport::SkinPicture> list = {
            {root + "/back", controls_test::solid(300, 200, controls_test::Grey)},
            {root + "/down_back", controls_test::solid(300, 20, controls_test::Blue)},
            {root + "/gag", controls_test::solid(20, 20, controls_test::Red)},
        };
        if (how_to_width > 0)
            list.push_back({"root/how_to/background", controls_test::solid(how_to_width, 10, controls_test::White)});
        return list;
    }
    // A full-window screen with the back at (250,200) and the five buttons centred at x 400, 30
    // pixels apart from y 230 down.
    static constexpr const char* layout = "<game><menu_screen position=\"0;0\" dimensions=\"800;600\">"
                                          "<back position=\"250;200\"/><down_back position=\"250;400\"/>"
                                          "<gag position=\"390;190\"/><return position=\"400;230\"/>"
                                          "<options position=\"400;260\"/><how_to position=\"400;290\"/>"
                                          "<restart position=\"400;320\"/><exit position=\"400;350\"/>"
                                          "</menu_screen></game>\n";
    // One label per button, under the same keys that the layout places.
    static constexpr const char* texts = "<game><menu_screen><return label=\"Resume\"/><options label=\"Options\"/>"
                                         "<how_to label=\"How to\"/><restart label=\"Restart\"/>"
                                         "<exit label=\"Exit\"/></menu_screen></game>\n";

    // The screens reach the game's application; the skin's own application serves the
    // pictures and fonts.
    struct Instance {
        // Makes the given app the process-wide instance for this object's lifetime, and clears it
        // to null afterwards.
        explicit Instance(lx::App& app) { lx::App::set_instance(&app); }
        ~Instance() { lx::App::set_instance(nullptr); }
    };
    // Built with empty seams and never started; it only has to exist as the instance.
    lx::App app{lx::GameSeams{}};
    Instance set_instance_;
    testsupport::PictureSkin skin_;
};

// background_width 0 means no how-to background; shown is whether the how-to button must be
// visible.
struct HowToCase {
    const char* name;
    int background_width;
    bool from_map;
    bool shown;
};

void PrintTo(const HowToCase& c, std::ostream* os) { *os << c.name; }

// Needs no harness or packed game, only the small skin.
class GameMenuHowTo : public ::testing::TestWithParam<HowToCase> {};

TEST_P(GameMenuHowTo, AOnePixelHowToBackgroundMeansThereAreNoPagesToShow)
{
    const HowToCase& c = GetParam();
    // The skin must outlive the screen, so the screen lives in the inner block and is destroyed
    // first.
    SmallMenuSkin skin(c.background_width);
    ASSERT_NE(Skin::instance(), nullptr);
    {
        // No callback and no game: nothing receives answers, and no lives are there to count.
        std::unique_ptr<lx::Screen> screen = lx::create_game_menu_screen({}, nullptr, c.from_map);
        auto& m = static_cast<lx::GameMenuScreen&>(*screen);
        EXPECT_EQ(m.how_to_button().is_visible(), c.shown);
        EXPECT_TRUE(m.return_button().is_visible());
        EXPECT_TRUE(m.options_button().is_visible());
        EXPECT_TRUE(m.exit_button().is_visible());
        // Without a game nothing forbids the restart.
        EXPECT_EQ(m.restart_button().is_visible(), !c.from_map);
        // With a null game the restart stays enabled, and from the map it is hidden only.
        EXPECT_TRUE(m.restart_button().is_enabled());
    }
}

// Only a width of exactly 1 hides the how-to button; widths 2 and 800, and no background at all,
// leave it shown.
INSTANTIATE_TEST_SUITE_P(Pages, GameMenuHowTo,
                         ::testing::Values(HowToCase{"one pixel wide", 1, false, false},
                                           HowToCase{"one pixel wide from the map", 1, true, false},
                                           HowToCase{"two pixels wide", 2, false, true},
                                           HowToCase{"a real background", 800, false, true},
                                           HowToCase{"no background", 0, false, true}),
                         testsupport::ByNameField{});

} // namespace
