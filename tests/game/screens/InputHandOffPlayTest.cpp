// Clicks and keys around screens that open and close, played through the real program off
// screen on the packed game folder, with presses and releases placed in the application's
// steps as a quick player places them: the gesture that opens or closes a screen never
// reaches the screen that appears, a screen that comes back shows which of its controls
// lies under the pointer, and rapid clicks on letters and buttons all land. The profiles
// folder is fixed for the process at its first use, so each suite holds one run (ctest
// runs each suite in a process of its own).
#include "game/app/App.h"
#include "game/app/AppSeams.h"
#include "game/board/Cell.h"
#include "game/board/GameBoard.h"
#include "game/board/Word.h"
#include "game/core/Game.h"
#include "game/play/BoardInputEventHandler.h"
#include "game/profiles/User.h"
#include "game/screens/GameScreen.h"
#include "game/screens/MainMenuScreen.h"
#include "game/screens/OptionsScreens.h"
#include "engine/graphics/Rect.h"
#include "engine/widget/Widget.h"
#include "platform/system/crt_random.h"
#include "support/BoardWords.h"
#include "support/GameHarness.h"
#include "support/ScreenPlay.h"
#include "support/ScreenStackPlay.h"
#include "tinbox/gui/BasicButton.h"
#include "tinbox/gui/Control.h"
#include "tinbox/gui/ImagePushButton.h"
#include "tinbox/gui/Slidebar.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace inputhandoff {

namespace lx = quarn::lexorb;
namespace tb = quarn::tinbox;

constexpr std::uint32_t vk_escape = 27;
constexpr std::uint32_t vk_return = 13;

// How a click is placed in the steps of the application.
enum class Timing {
    OneStep,        // move, press and release all before one step
    PressThenStep,  // move and press in one step, the release in the next
    MoveThenClick,  // the move in one step, press and release in the next
    SpreadOut,      // move, press and release each in a step of its own
};

std::string name_of(Timing timing)
{
    switch (timing) {
    case Timing::OneStep:
        return "move, press and release in one step";
    case Timing::PressThenStep:
        return "release a step after the press";
    case Timing::MoveThenClick:
        return "press and release a step after the move";
    case Timing::SpreadOut:
        return "each in its own step";
    }
    return "?";
}

const Timing all_timings[] = {Timing::OneStep, Timing::PressThenStep, Timing::MoveThenClick, Timing::SpreadOut};

class InputPlay : public gametest::ScreenStackPlay {
protected:
    void SetUp() override
    {
        if (!packed_sandbox({"show_load_progress", "show_global_map_screen"}))
            GTEST_SKIP() << "this build assembles no packed game folder";
    }
    void TearDown() override
    {
        end_program();
        sandbox.reset();
    }

    // The program up to its main menu with a new player.
    void start()
    {
        ASSERT_NO_FATAL_FAILURE(start_new_player(*sandbox, 20261216, 5));
    }

    void button(platform::InputEvent::Kind kind, Zesty::Point at)
    {
        platform::InputEvent e;
        e.kind = kind;
        e.x = at.mX;
        e.y = at.mY;
        e.button = platform::MouseButton::Left;
        e.clicks = 1;
        harness->inject(e);
    }
    // A click at the point, placed in the steps as the timing says; ends with a step.
    void click_with(Timing timing, Zesty::Point at)
    {
        harness->move_mouse(at.mX, at.mY);
        if (timing == Timing::MoveThenClick || timing == Timing::SpreadOut)
            harness->step();
        button(platform::InputEvent::Kind::ButtonDown, at);
        if (timing == Timing::PressThenStep || timing == Timing::SpreadOut)
            harness->step();
        button(platform::InputEvent::Kind::ButtonUp, at);
        harness->step();
    }
    // The second click of a double click at the point, some steps after the first.
    void second_click(Zesty::Point at)
    {
        harness->step(3);
        platform::InputEvent e;
        e.kind = platform::InputEvent::Kind::ButtonDown;
        e.x = at.mX;
        e.y = at.mY;
        e.button = platform::MouseButton::Left;
        e.clicks = 2;
        harness->inject(e);
        harness->step();
        button(platform::InputEvent::Kind::ButtonUp, at);
        harness->step();
    }
    Zesty::Point middle_of(const std::string& path)
    {
        Zesty::Widget* found = widget(path);
        EXPECT_NE(found, nullptr) << path << " on " << top_root();
        if (!found)
            return {};
        const Zesty::Point at = found->ScreenPosition();
        return {at.mX + found->mWidth / 2, at.mY + found->mHeight / 2};
    }
    Zesty::Point middle_of(const tb::Control& control)
    {
        const Zesty::Point at = control.absolute_position();
        return {at.mX + control.size().mX / 2, at.mY + control.size().mY / 2};
    }
    const tb::BasicButton* menu_button(const std::string& path)
    {
        auto* menu = top_as<lx::MainMenuScreen>();
        if (!menu)
            return nullptr;
        return dynamic_cast<const tb::BasicButton*>(
            tb::Control::of(gametest::find_widget(*menu->control().widget(), path)));
    }
    // From the main menu to the board of a new game.
    void play()
    {
        ASSERT_NO_FATAL_FAILURE(click("root/main_menu/game"));
        ASSERT_TRUE(step_until([&] { return game_screen() && !game_screen()->child_screen(); }, 300))
            << top_root();
        harness->step(10);
    }
    lx::GameScreen* game_screen() { return top_as<lx::GameScreen>(); }
    lx::GameBoard& board() { return *game_screen()->game()->board(); }

};

// Options from the main menu: whichever way the click falls in the steps, and also when it
// is the first of a double click, the options open with the sliders at the stored volumes
// and nothing changed (the sound slider lies under the menu's Options item).
class OptionsOpenedByAClick : public InputPlay {};

TEST_F(OptionsOpenedByAClick, NoSliderMovesAndNothingIsChanged)
{
    ASSERT_NO_FATAL_FAILURE(start());
    // A point of the menu's item that the options' sound slider covers once they are open.
    const Zesty::Point item = middle_of("root/main_menu/options");
    Zesty::Widget* entry = widget("root/main_menu/options");
    ASSERT_NE(entry, nullptr);
    const Zesty::Point item_at = entry->ScreenPosition();
    click_with(Timing::SpreadOut, item);
    ASSERT_TRUE(comes_up("root/options", 10));
    harness->step(2);
    Zesty::Widget* slider = widget("root/options/sound_volume");
    ASSERT_NE(slider, nullptr);
    const Zesty::Point slider_at = slider->ScreenPosition();
    const Zesty::Rect common = Zesty::Rect(item_at.mX, item_at.mY, entry->mWidth, entry->mHeight)
                                   .Intersection(Zesty::Rect(slider_at.mX, slider_at.mY, slider->mWidth, slider->mHeight));
    ASSERT_GT(common.mWidth, 0) << "the sound slider lies elsewhere";
    ASSERT_GT(common.mHeight, 0) << "the sound slider lies elsewhere";
    const Zesty::Point at{common.mX + common.mWidth / 3, common.mY + common.mHeight / 2};
    ASSERT_NO_FATAL_FAILURE(click("root/options/cancel"));
    ASSERT_TRUE(comes_up("root/main_menu", 10));
    harness->step(3);

    for (const Timing timing : all_timings) {
        for (const bool twice : {false, true}) {
            SCOPED_TRACE(name_of(timing) + (twice ? ", double clicked" : ""));
            ASSERT_EQ(top_root(), "root/main_menu");
            click_with(timing, at);
            if (twice)
                second_click(at);
            ASSERT_TRUE(comes_up("root/options", 10));
            harness->step(3);
            auto* options = top_as<lx::OptionsScreen>();
            ASSERT_NE(options, nullptr);
            EXPECT_EQ(options->sound_slider().value(), options->initial_sound_volume());
            EXPECT_EQ(options->music_slider().value(), options->initial_music_volume());
            EXPECT_FALSE(options->ok_button().is_enabled()) << "the opening click changed an option";
            ASSERT_NO_FATAL_FAILURE(click("root/options/cancel"));
            ASSERT_TRUE(comes_up("root/main_menu", 10));
            harness->step(3);
        }
    }
}

// "How to play" from the game menu: the OK that closes it (a click, a double click or Enter)
// is the how-to's alone: no letter is taken, the game is not paused by it, and the next
// click on a letter takes that letter.
class HowToClosedOverTheBoard : public InputPlay {};

TEST_F(HowToClosedOverTheBoard, TheClosingClickOrKeyReachesNothingBelow)
{
    sandbox->set_switch("show_tutorial", "false");
    ASSERT_NO_FATAL_FAILURE(start());
    ASSERT_NO_FATAL_FAILURE(play());
    for (const Timing timing : all_timings) {
        for (const int way : {0, 1, 2}) {
            const bool by_key = way == 1, twice = way == 2;
            SCOPED_TRACE(name_of(timing) +
                         (by_key ? ", closed by Enter" : twice ? ", closed by a double click" : ", closed by a click"));
            ASSERT_NE(game_screen(), nullptr) << top_root();
            harness->press_key(vk_escape);
            ASSERT_TRUE(comes_up("root/game/menu_screen", 10));
            harness->step(2);
            click_with(timing, middle_of("root/game/menu_screen/how_to"));
            ASSERT_TRUE(comes_up("root/how_to", 10));
            harness->step(2);
            if (by_key) {
                harness->press_key(vk_return);
                harness->step();
            } else {
                const Zesty::Point ok = middle_of("root/how_to/ok");
                click_with(timing, ok);
                if (twice)
                    second_click(ok);
            }
            ASSERT_TRUE(step_until([&] { return game_screen() && !game_screen()->child_screen(); }, 10))
                << top_root();
            harness->step(3);
            EXPECT_TRUE(board().word()->cells().empty()) << "the closing gesture took " << board().word()->letters();
            EXPECT_FALSE(game_screen()->is_paused());
            EXPECT_FALSE(harness->app().is_paused());

            // The next click is the board's.
            const lx::CellRef cell = board().lines().at(2)->cells().at(2);
            click_with(timing, gametest::cell_centre(cell));
            EXPECT_TRUE(cell->has_flags(lx::cell_selected)) << "the click after the how-to was lost";
            game_screen()->cancel_word();
            harness->step(2);
        }
    }
}

// Back from the high scores (modal) and the trophy room (a full screen): the menu's item
// that opened them is highlighted only while the pointer is on it.
class MenuItemAfterReturning : public InputPlay {};

TEST_F(MenuItemAfterReturning, IsHighlightedOnlyUnderThePointer)
{
    ASSERT_NO_FATAL_FAILURE(start());
    struct Case {
        std::string item, screen, close;
    };
    const Case cases[] = {{"root/main_menu/highscores", "root/highscores", "root/highscores/ok"},
                          {"root/main_menu/trophy_room", "root/medals", "root/medals/back"}};
    for (const Case& c : cases) {
        for (const bool stay : {false, true}) {
            SCOPED_TRACE(c.item + (stay ? ", the pointer brought back onto it" : ""));
            ASSERT_EQ(top_root(), "root/main_menu");
            const Zesty::Point item = middle_of(c.item);
            click_with(Timing::SpreadOut, item);
            ASSERT_TRUE(comes_up(c.screen, 10));
            harness->step(3);
            click_with(Timing::SpreadOut, middle_of(c.close));
            if (stay)
                harness->move_mouse(item.mX, item.mY);
            ASSERT_TRUE(comes_up("root/main_menu", 10));
            harness->step(3);
            const tb::BasicButton* button = menu_button(c.item);
            ASSERT_NE(button, nullptr);
            EXPECT_EQ(button->is_hovered(), stay);
        }
    }
}

// Rapid clicks during play: every click on a letter takes it, whichever way it falls in
// the steps, and the submit and cancel buttons act on the first click.
class RapidClicksDuringPlay : public InputPlay {};

TEST_F(RapidClicksDuringPlay, EveryClickLands)
{
    sandbox->set_switch("show_tutorial", "false");
    ASSERT_NO_FATAL_FAILURE(start());
    ASSERT_NO_FATAL_FAILURE(play());
    int clicks = 0, landed = 0;
    std::vector<std::string> lost;
    for (int round = 0; round < 6; ++round) {
        for (const Timing timing : all_timings) {
            // Three cells of different lines, clicked without a pause between them.
            std::vector<lx::CellRef> cells;
            for (std::size_t line = 0; line < 3; ++line)
                cells.push_back(board().lines().at(line)->cells().at((static_cast<std::size_t>(round) + line) % 4));
            for (const lx::CellRef& cell : cells) {
                ++clicks;
                click_with(timing, gametest::cell_centre(cell));
                if (cell->has_flags(lx::cell_selected))
                    ++landed;
                else
                    lost.push_back(name_of(timing) + " on letter " + cell->letter());
            }
            // Cancel the word with its button, at once.
            ++clicks;
            click_with(timing, middle_of(game_screen()->cancel_word_button()));
            if (board().word()->cells().empty())
                ++landed;
            else
                lost.push_back(name_of(timing) + " on the cancel button");
            board().set_hovered(nullptr);
        }
    }
    EXPECT_EQ(landed, clicks) << ::testing::PrintToString(lost);

    // A release that falls while a screen request is queued is lost to the button pressed
    // (here the game menu opens by Escape between the press and the release): the next
    // click on the button still acts.
    const lx::CellRef cell = board().lines().at(1)->cells().at(1);
    click_with(Timing::SpreadOut, gametest::cell_centre(cell));
    ASSERT_TRUE(cell->has_flags(lx::cell_selected));
    const Zesty::Point cancel = middle_of(game_screen()->cancel_word_button());
    harness->move_mouse(cancel.mX, cancel.mY);
    harness->step();
    button(platform::InputEvent::Kind::ButtonDown, cancel);
    harness->step();
    harness->press_key(vk_escape);
    button(platform::InputEvent::Kind::ButtonUp, cancel);
    harness->step();
    ASSERT_TRUE(comes_up("root/game/menu_screen", 10));
    harness->step(2);
    ASSERT_NO_FATAL_FAILURE(click("root/game/menu_screen/return"));
    ASSERT_TRUE(step_until([&] { return game_screen() && !game_screen()->child_screen(); }, 10)) << top_root();
    harness->step(2);
    EXPECT_FALSE(board().word()->cells().empty()) << "the lost release cancelled the word";
    click_with(Timing::SpreadOut, cancel);
    EXPECT_TRUE(board().word()->cells().empty()) << "the click after a lost release was ignored";
}

} // namespace inputhandoff
