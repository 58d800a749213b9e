// The player's screens played end to end through the real program off screen, by clicks
// and keys only: the packed game folder in a sandbox and, in place of the main menu, a
// small hub screen that opens the screens the way the menu does (each kept as its only
// child, deleted when the hub is on top again) and the global map the way the game's
// screen does. The run makes two players, deletes one, opens and cancels the options,
// plays the map of level 2 with its skill choice, opens the in-game menu from the map and
// the options from the menu, and starts the level; the outcomes are checked on the screen
// stack, the profiles folder and the user configuration. The profiles folder is fixed for
// the process at its first use, so the run is one test in a process of its own. Writes
// first_look/player_screens/*.png.
#include "engine/graphics/Font.h"
#include "engine/graphics/Graphics.h"
#include "engine/widget/Widget.h"
#include "game/app/App.h"
#include "game/app/AppSeams.h"
#include "game/app/Options.h"
#include "game/app/Paths.h"
#include "game/play/SimpleGame.h"
#include "game/profiles/User.h"
#include "game/profiles/UserList.h"
#include "game/screens/GlobalMapScreen.h"
#include "game/screens/OptionsScreens.h"
#include "game/screens/ProfileScreens.h"
#include "game/screens/Screen.h"
#include "game/screens/SkillUpScreen.h"
#include "game/skills/Skill.h"
#include "platform/system/crt_random.h"
#include "support/GameHarness.h"
#include "support/ScreenPlay.h"
#include "support/ScreenStackPlay.h"
#include "support/TestSupport.h"
#include "tinbox/gui/Control.h"
#include "tinbox/gui/EditBox.h"
#include "tinbox/gui/ListBox.h"
#include "tinbox/gui/ScreenControl.h"
#include "tinbox/gui/ScreenSystem.h"
#include "tinbox/gui/Skin.h"
#include "tinbox/gui/Slidebar.h"
#include "tinbox/gui/StringPushButton.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <regex>
#include <string>
#include <utility>
#include <vector>

namespace {

namespace lx = quarn::lexorb;
namespace tb = quarn::tinbox;
namespace fs = std::filesystem;

using testsupport::vk_escape;
const char* const first_player = "Ada";
const char* const second_player = "Bea";

// A plain clickable area of the hub, drawn by the hub.
class HubButton : public tb::Control {
public:
    HubButton(Control* parent, std::string label, Zesty::Point at, std::function<void()> action)
        : Control(parent, ""), label_(std::move(label)), action_(std::move(action))
    {
        set_position(at);
        set_size({220, 56});
    }
    void on_left_press(int, int) override { action_(); }
    const std::string& label() const { return label_; }

private:
    std::string label_;
    std::function<void()> action_;
};

// Stands for the main menu: with no current player it opens the player selection; its
// buttons log the player off into the selection, open the options and open the global
// map of level 2 over the player's game (the game's screen would). Every screen it opens
// becomes its only child and is deleted when the hub is the top screen again.
class HubScreen : public lx::Screen {
public:
    HubScreen()
        : Screen("root/player_screens_test"),
          players_(&control(), "Players", {40, 536}, [this] { log_off(); }),
          options_(&control(), "Options", {290, 536}, [this] { open_options(); }),
          map_(&control(), "Map", {540, 536}, [this] { open_map(); })
    {
        control().set_position({0, 0});
        control().set_size({800, 600});
    }
    ~HubScreen() override { child_.reset(); }

    void on_activate() override
    {
        Screen::on_activate();
        child_.reset();
        if (!profiles().current_user())
            open(lx::create_select_user_screen(auto_select_), true);
    }
    void on_draw(Zesty::Graphics* graphics) override
    {
        graphics->SetColor(Zesty::Color(0xFF3D2E5C));
        graphics->FillRect(0, 0, 800, 600);
        Zesty::Font* font = tb::Skin::instance()->font("root/title/font");
        for (const HubButton* button : {&players_, &options_, &map_}) {
            const Zesty::Point at = button->position();
            const Zesty::Point size = button->size();
            graphics->SetColor(Zesty::Color(0xFF54447A));
            graphics->FillRect(at.mX, at.mY, size.mX, size.mY);
            graphics->SetColor(Zesty::Color(0xFFFFD166));
            graphics->DrawRect(at.mX, at.mY, size.mX - 1, size.mY - 1);
            graphics->SetFont(font);
            graphics->SetColor(Zesty::Color(0xFFFFFFFF));
            graphics->DrawString(button->label(), at.mX + (size.mX - font->GetStringWidth(button->label())) / 2,
                                 at.mY + (size.mY + font->GetAscent()) / 2 - 4);
        }
    }

    tb::ScreenSystem& screens() { return lx::App::instance()->screens(); }
    lx::UserManager& profiles() { return *lx::app_user_manager(); }
    lx::Screen* child() const { return child_.get(); }
    const HubButton& players_button() const { return players_; }
    const HubButton& options_button() const { return options_; }
    const HubButton& map_button() const { return map_; }

private:
    void open(std::unique_ptr<lx::Screen> screen, bool modal)
    {
        child_ = std::move(screen);
        if (modal)
            screens().push_modal_screen(child_.get());
        else
            screens().push_screen(child_.get());
    }
    // The player's profile and game are written, nobody is current, and the selection
    // waits for a choice.
    void log_off()
    {
        profiles().save();
        profiles().set(nullptr);
        auto_select_ = false;
        open(lx::create_select_user_screen(false), true);
    }
    void open_options() { open(lx::create_options_screen(), true); }
    // A new game for a player without one, as the menu starts it; the map comes before
    // the level as the game's screen shows it, not modal.
    void open_map()
    {
        const std::shared_ptr<lx::User> user = profiles().current_user();
        if (!user)
            return;
        if (!user->game)
            user->game = lx::SimpleGame::create();
        open(lx::create_global_map_screen(2, user->game->skills()), false);
    }

    HubButton players_;
    HubButton options_;
    HubButton map_;
    std::unique_ptr<lx::Screen> child_;
    bool auto_select_ = true;
};

// The attributes of a configuration file's text, flags as 1 or 0 however written.
std::map<std::string, std::string> config_values(const std::string& text)
{
    std::map<std::string, std::string> values;
    const std::regex attribute("(\\w+)=\"([^\"]*)\"");
    for (auto it = std::sregex_iterator(text.begin(), text.end(), attribute); it != std::sregex_iterator(); ++it) {
        const std::string value = (*it)[2];
        values[(*it)[1]] = value == "true" ? "1" : value == "false" ? "0" : value;
    }
    return values;
}

class PlayerScreensPlay : public gametest::ScreenStackPlay {
protected:
    void SetUp() override
    {
        // Straight to the main menu; players done with the tutorial keep their game.
        if (!packed_sandbox({"show_load_progress", "show_tutorial"}))
            GTEST_SKIP() << "this build assembles no packed game folder";
        // Taken before the harness points the data home into its sandbox.
        first_look = testsupport::first_look_folder() + "/player_screens";
        ASSERT_NO_FATAL_FAILURE(start());
    }
    // The program on the sandbox with the hub as its main menu.
    void start()
    {
        hub = nullptr;
        lx::GameSeams seams = lx::installed_game_seams();
        seams.create_main_menu_screen = [this]() -> std::unique_ptr<quarn::screens::Screen> {
            platform::crt_srand(20261215);
            std::srand(20261215);
            auto made = std::make_unique<HubScreen>();
            hub = made.get();
            return made;
        };
        harness = std::make_unique<gametest::GameHarness>(*sandbox, seams);
        ASSERT_EQ(harness->start_code(), 0) << ::testing::PrintToString(harness->messages());
        ASSERT_NE(hub, nullptr);
    }
    void TearDown() override
    {
        end_program();
        hub = nullptr;
        gametest::reset_score_tables();
        sandbox.reset();
    }

    void click_hub(const HubButton& button)
    {
        ASSERT_EQ(top(), hub);
        const Zesty::Point at = button.absolute_position();
        harness->click(at.mX + button.size().mX / 2, at.mY + button.size().mY / 2);
        harness->step();
    }
    // A click on the line of the list that reads the text.
    void click_line(const std::string& list_path, const std::string& text)
    {
        auto* list = dynamic_cast<tb::ListBox*>(widget(list_path));
        ASSERT_NE(list, nullptr) << "no list " << list_path << " on " << top_root();
        const auto line = std::find(list->mLines.begin(), list->mLines.end(), text);
        ASSERT_NE(line, list->mLines.end()) << text << " is not listed";
        const int row = list->mLineHeight != -1 ? list->mLineHeight : list->mFont->GetHeight();
        const int index = static_cast<int>(line - list->mLines.begin());
        ASSERT_NO_FATAL_FAILURE(click_at(list_path, list->mWidth / 2, 4 + row * index + row / 2));
        EXPECT_EQ(list->selection(), index);
    }
    // The new-player screen over the selection: the name typed, then OK.
    void make_player(const std::string& name)
    {
        ASSERT_TRUE(comes_up("root/new_user"));
        EXPECT_EQ(stack_roots(), (std::vector<std::string>{"root/player_screens_test", "root/select_user",
                                                           "root/new_user"}));
        harness->step();
        EXPECT_FALSE(can_click("root/new_user/ok")) << "OK without a name";
        harness->type_text(name);
        harness->step(2);
        auto* box = dynamic_cast<tb::EditBox*>(widget("root/new_user/edit"));
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->text(), name);
        save_first_look("new_player_" + name + ".png");
        ASSERT_NO_FATAL_FAILURE(click("root/new_user/ok"));
        // The new player pops; the selection below sees a current player and pops too.
        ASSERT_TRUE(step_until([&] { return top() == hub; })) << "the top is " << top_root();
        ASSERT_NE(profiles().current_user(), nullptr);
        EXPECT_EQ(profiles().current_user()->name, name);
    }

    lx::UserManager& profiles() { return *lx::app_user_manager(); }
    // The profiles folder as a list of its own reads it.
    lx::UserList read_list() { return lx::UserList(lx::profiles_dir()); }
    std::string profile_file(const lx::UserList& list, const std::string& name)
    {
        for (const auto& [entry_name, file] : list.entries())
            if (entry_name == name)
                return list.path_of(file);
        return {};
    }
    // The volumes as the application plays them, in percent.
    std::pair<int, int> volumes()
    {
        return {static_cast<int>(harness->app().GetMusicVolume() * 100.0 + 0.5),
                static_cast<int>(harness->app().GetSfxVolume() * 100.0 + 0.5)};
    }
    struct Settings {
        int music = 0;
        int sound = 0;
        bool full_screen = false;
        bool acceleration = false;
        bool custom_cursor = false;
        bool operator==(const Settings&) const = default;
    };
    static Settings settings()
    {
        return {lx::music_volume_option(), lx::sound_volume_option(), lx::full_screen_option(),
                lx::acceleration_option(), lx::custom_cursor_option()};
    }
    // The options open over the top screen: a click on the music slider plays the new
    // volume at once; cancel takes it back and stores nothing.
    void cancel_options(bool by_escape)
    {
        ASSERT_TRUE(comes_up("root/options"));
        harness->step();
        const Settings before = settings();
        const std::pair<int, int> heard = volumes();
        const bool how_to = profiles().current_user()->options.show_how_to_screen;
        EXPECT_FALSE(can_click("root/options/ok")) << "OK before anything changed";
        auto* slider = dynamic_cast<tb::Slidebar*>(widget("root/options/music_volume"));
        ASSERT_NE(slider, nullptr);
        // Away from the thumb, which stands at the stored volume.
        const int x = before.music > 50 ? slider->mWidth / 10 : slider->mWidth * 9 / 10;
        ASSERT_NO_FATAL_FAILURE(click_at("root/options/music_volume", x, slider->mHeight / 2));
        EXPECT_NE(slider->value(), before.music);
        EXPECT_EQ(volumes().first, slider->value()) << "the new music volume is heard at once";
        EXPECT_TRUE(can_click("root/options/ok"));
        save_first_look(by_escape ? "options_from_menu.png" : "options.png");
        if (by_escape) {
            harness->press_key(vk_escape);
            harness->step();
        } else {
            ASSERT_NO_FATAL_FAILURE(click("root/options/cancel"));
        }
        EXPECT_NE(top_root(), "root/options");
        EXPECT_EQ(volumes(), heard) << "cancel restores the volumes";
        EXPECT_EQ(settings(), before) << "cancel stores nothing";
        EXPECT_EQ(profiles().current_user()->options.show_how_to_screen, how_to);
    }

    // Red, green and blue of the last frame's pixel, added.
    int brightness(int x, int y) const
    {
        const std::uint32_t p = gametest::frame_pixel(harness->frame(), x, y);
        return gametest::red(p) + gametest::green(p) + gametest::blue(p);
    }
    void save_first_look(const std::string& name)
    {
        std::filesystem::create_directories(first_look);
        std::string error;
        EXPECT_TRUE(harness->save_frame_png(first_look + "/" + name, &error)) << error;
    }

    std::string first_look;
    // Owned by the program's main-menu holder.
    HubScreen* hub = nullptr;
};

TEST_F(PlayerScreensPlay, PlayersOptionsAndTheMapWithItsMenuPlayedByClicksAndKeys)
{
    const Settings initial = settings();
    // As the program's start wrote it.
    const std::string user_config_file = sandbox->user_config_file();
    const std::string initial_config = testsupport::read_file(user_config_file);
    ASSERT_EQ(config_values(initial_config).count("music_volume"), 1u) << initial_config;

    // A first start without players: the hub opens the selection, which opens the new
    // player's screen at once.
    {
        SCOPED_TRACE("the first player");
        ASSERT_NO_FATAL_FAILURE(make_player(first_player));
        EXPECT_EQ(stack_roots(), std::vector<std::string>{"root/player_screens_test"});
        const lx::UserList list = read_list();
        EXPECT_EQ(list.names(), (lx::UserList::Names{first_player}));
        EXPECT_EQ(list.current_name(), first_player);
    }

    // The hub's player button logs the first player off into the selection, where the
    // new button makes the second.
    {
        SCOPED_TRACE("the second player");
        ASSERT_NO_FATAL_FAILURE(click_hub(hub->players_button()));
        ASSERT_TRUE(comes_up("root/select_user"));
        EXPECT_EQ(profiles().current_user(), nullptr);
        EXPECT_TRUE(fs::exists(profile_file(read_list(), first_player))) << "the log-off saved the profile";
        harness->step();
        save_first_look("select_user.png");
        ASSERT_NO_FATAL_FAILURE(click("root/select_user/new"));
        ASSERT_NO_FATAL_FAILURE(make_player(second_player));
        const lx::UserList list = read_list();
        EXPECT_EQ(list.names(), (lx::UserList::Names{first_player, second_player}));
        EXPECT_EQ(list.current_name(), second_player);
        EXPECT_EQ(stack_roots(), std::vector<std::string>{"root/player_screens_test"});
    }

    // The first player deleted from the selection (delete, then yes); the second chosen.
    {
        SCOPED_TRACE("deleting a player");
        ASSERT_NO_FATAL_FAILURE(click_hub(hub->players_button()));
        ASSERT_TRUE(comes_up("root/select_user"));
        const std::string first_file = profile_file(read_list(), first_player);
        const std::string second_file = profile_file(read_list(), second_player);
        ASSERT_TRUE(fs::exists(first_file));
        ASSERT_TRUE(fs::exists(second_file)) << "the log-off saved the second profile";
        ASSERT_NO_FATAL_FAILURE(click_line("root/select_user/list_box", first_player));
        harness->step();
        ASSERT_NO_FATAL_FAILURE(click("root/select_user/delete"));
        ASSERT_TRUE(comes_up("root/confirm_delete_profile"));
        harness->step();
        save_first_look("confirm_delete.png");
        ASSERT_NO_FATAL_FAILURE(click("root/confirm_delete_profile/yes"));
        ASSERT_TRUE(comes_up("root/select_user"));
        EXPECT_FALSE(fs::exists(first_file));
        EXPECT_TRUE(fs::exists(second_file));
        EXPECT_EQ(read_list().names(), (lx::UserList::Names{second_player}));
        auto* list = dynamic_cast<tb::ListBox*>(widget("root/select_user/list_box"));
        ASSERT_NE(list, nullptr);
        EXPECT_EQ(list->mLines, std::vector<std::string>{second_player});

        ASSERT_NO_FATAL_FAILURE(click_line("root/select_user/list_box", second_player));
        harness->step();
        ASSERT_NO_FATAL_FAILURE(click("root/select_user/ok"));
        ASSERT_TRUE(step_until([&] { return top() == hub; })) << "the top is " << top_root();
        ASSERT_NE(profiles().current_user(), nullptr);
        EXPECT_EQ(profiles().current_user()->name, second_player);
        EXPECT_EQ(read_list().current_name(), second_player);
        EXPECT_EQ(stack_roots(), std::vector<std::string>{"root/player_screens_test"});
    }

    // The options opened and cancelled leave the volumes and the settings as they were.
    {
        SCOPED_TRACE("the options from the hub");
        const Settings before = settings();
        ASSERT_NO_FATAL_FAILURE(click_hub(hub->options_button()));
        ASSERT_NO_FATAL_FAILURE(cancel_options(false));
        ASSERT_TRUE(step_until([&] { return top() == hub; }));
        EXPECT_EQ(settings(), before);
        EXPECT_EQ(stack_roots(), std::vector<std::string>{"root/player_screens_test"});
    }

    // The map of level 2 starts the skill choice over itself; a click picks a skill and
    // OK takes it.
    const std::shared_ptr<lx::User> player = profiles().current_user();
    {
        SCOPED_TRACE("the map's skill choice");
        ASSERT_NO_FATAL_FAILURE(click_hub(hub->map_button()));
        ASSERT_NE(player->game, nullptr);
        lx::SkillsManager& skills = *player->game->skills();
        ASSERT_TRUE(step_until([&] { return dynamic_cast<lx::SkillUpScreen*>(top()) != nullptr; }))
            << "the top is " << top_root();
        auto* choice = dynamic_cast<lx::SkillUpScreen*>(top());
        EXPECT_TRUE(choice->is_choice());
        EXPECT_TRUE(choice->is_modal());
        EXPECT_EQ(stack_roots().at(1), "root/global_map");
        harness->step();
        ASSERT_FALSE(choice->skill_controls().empty());
        const std::size_t picked = choice->skill_controls().size() > 1 ? 1 : 0;
        const lx::SkillControl& entry = *choice->skill_controls()[picked];
        lx::Skill* const chosen = entry.skill();
        const Zesty::Point at = entry.absolute_position();
        harness->click(at.mX + entry.icon_size().mX / 2, at.mY + entry.icon_size().mY / 2);
        harness->step();
        EXPECT_EQ(choice->selected(), static_cast<int>(picked));
        save_first_look("skill_choice.png");
        const Zesty::Point ok = choice->ok_button().absolute_position();
        harness->click(ok.mX + choice->ok_button().size().mX / 2, ok.mY + choice->ok_button().size().mY / 2);
        ASSERT_TRUE(comes_up("root/global_map"));
        EXPECT_EQ(skills.count_owned(), 1);
        EXPECT_TRUE(chosen->is_owned()) << "the clicked skill was taken";
        harness->step(3);
        save_first_look("global_map.png");
    }
    // A spot of the map beside the menu's panel.
    const int map_brightness = brightness(60, 300);

    // The map's menu button opens the in-game menu over it, without a restart.
    {
        SCOPED_TRACE("the menu over the map");
        ASSERT_NO_FATAL_FAILURE(click("root/global_map/menu"));
        ASSERT_TRUE(comes_up("root/game/menu_screen"));
        EXPECT_TRUE(top()->is_modal());
        EXPECT_EQ(stack_roots(), (std::vector<std::string>{"root/player_screens_test", "root/global_map",
                                                           "root/game/menu_screen"}));
        const Zesty::Widget* restart = widget("root/game/menu_screen/restart");
        ASSERT_NE(restart, nullptr);
        EXPECT_FALSE(restart->mVisible) << "no restart from the map";
        harness->step(3);
        save_first_look("menu_over_map.png");
        EXPECT_LT(brightness(60, 300), map_brightness) << "the map stays drawn, darkened, under the menu";
        EXPECT_GT(brightness(60, 300), 0);
    }

    // Options from the menu: the menu gives way to the options over the map; Escape goes
    // back to the map with nothing stored.
    {
        SCOPED_TRACE("the options from the menu");
        const Settings before = settings();
        ASSERT_NO_FATAL_FAILURE(click("root/game/menu_screen/options"));
        ASSERT_TRUE(comes_up("root/options"));
        EXPECT_EQ(stack_roots(),
                  (std::vector<std::string>{"root/player_screens_test", "root/global_map", "root/options"}));
        ASSERT_NO_FATAL_FAILURE(cancel_options(true));
        ASSERT_TRUE(comes_up("root/global_map"));
        EXPECT_EQ(settings(), before);
        EXPECT_EQ(stack_roots(), (std::vector<std::string>{"root/player_screens_test", "root/global_map"}));
    }

    // Play closes the map; the hub deletes it when it is on top again.
    {
        SCOPED_TRACE("play");
        ASSERT_NO_FATAL_FAILURE(click("root/global_map/play"));
        ASSERT_TRUE(step_until([&] { return top() == hub; })) << "the top is " << top_root();
        harness->step();
        EXPECT_EQ(hub->child(), nullptr);
        EXPECT_EQ(stack_roots(), std::vector<std::string>{"root/player_screens_test"});
        EXPECT_EQ(player->game->skills()->count_owned(), 1) << "the choice stays with the game";
    }

    // The program's end saves the player with the game and the user configuration with
    // the settings it started with.
    EXPECT_EQ(settings(), initial);
    EXPECT_EQ(harness->finish(), 0);
    harness.reset();
    // The end writes the screen mode back from the window: the same value, as a number.
    EXPECT_EQ(config_values(testsupport::read_file(user_config_file)), config_values(initial_config));
    {
        const lx::UserList list = read_list();
        EXPECT_EQ(list.names(), (lx::UserList::Names{second_player}));
        EXPECT_EQ(list.current_name(), second_player);
    }

    // The next run's selection takes the remembered player by itself, with the game.
    {
        SCOPED_TRACE("the next run");
        ASSERT_NO_FATAL_FAILURE(start());
        ASSERT_TRUE(step_until([&] { return top() == hub && profiles().current_user() != nullptr; }))
            << "the top is " << top_root();
        EXPECT_EQ(profiles().current_user()->name, second_player);
        ASSERT_NE(profiles().current_user()->game, nullptr);
        EXPECT_EQ(profiles().current_user()->game->skills()->count_owned(), 1);
        EXPECT_EQ(stack_roots(), std::vector<std::string>{"root/player_screens_test"});
    }
}

} // namespace
