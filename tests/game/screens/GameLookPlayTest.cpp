// What the player sees on the game screen, played through the real program off screen on
// the packed game folder: the task rows with a task of every kind, and the tutorial's
// pictures under the pause curtain and the dialogs, with its balloon clear of the cells it
// points at, its hands whole over the top line and the game menu's curtain over the balloon
// of its later steps. The profiles folder is fixed for the process at its first use, so each suite
// holds one run. Writes first_look/game_look/*.png.
#include "engine/graphics/Graphics.h"
#include "engine/graphics/Image.h"
#include "engine/graphics/MemoryImage.h"
#include "game/app/App.h"
#include "game/app/AppSeams.h"
#include "game/board/BoardCells.h"
#include "game/board/Cell.h"
#include "game/board/GameBoard.h"
#include "game/board/Word.h"
#include "game/controls/RPGLevelControl.h"
#include "game/core/Game.h"
#include "game/mascot/Chameleon.h"
#include "game/play/Tutorial.h"
#include "game/play/TutorialScript.h"
#include "game/profiles/User.h"
#include "game/screens/GameScreen.h"
#include "game/screens/UserInfoScreen.h"
#include "game/tasks/RPGLevel.h"
#include "game/tasks/RPGTask.h"
#include "platform/system/crt_random.h"
#include "support/BoardWords.h"
#include "support/GameHarness.h"
#include "support/ScreenPlay.h"
#include "support/ScreenStackPlay.h"
#include "support/TestSupport.h"
#include "tinbox/gui/BasicScreen.h"
#include "tinbox/gui/ImagePushButton.h"
#include "tinbox/gui/Skin.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace gamelook {

namespace lx = quarn::lexorb;
namespace tb = quarn::tinbox;

class LookPlay : public gametest::ScreenStackPlay {
protected:
    void SetUp() override
    {
        if (!packed_sandbox({"show_load_progress", "show_global_map_screen"}))
            GTEST_SKIP() << "this build assembles no packed game folder";
        first_look = testsupport::first_look_folder() + "/game_look";
    }
    void TearDown() override
    {
        end_program();
        sandbox.reset();
    }

    // The program up to the board of a new player's first game.
    void start_game()
    {
        ASSERT_NO_FATAL_FAILURE(start_new_player(*sandbox, 20261217, 3));
        ASSERT_NO_FATAL_FAILURE(click("root/main_menu/game"));
        ASSERT_TRUE(step_until([&] { return game_screen() && !game_screen()->child_screen(); }, 300)) << top_root();
        harness->step(5);
    }
    lx::GameScreen* game_screen() { return top_as<lx::GameScreen>(); }
    lx::GameBoard& board() { return *game_screen()->game()->board(); }
    void save(const std::string& name)
    {
        std::filesystem::create_directories(first_look);
        std::string error;
        EXPECT_TRUE(harness->save_frame_png(first_look + "/" + name, &error)) << error;
    }

    std::string first_look;
};

int luminance(std::uint32_t p)
{
    return (gametest::red(p) * 3 + gametest::green(p) * 6 + gametest::blue(p)) / 10;
}

// The task rows with every kind of task: each row's picture stays inside its row and clear
// of the column's rim, and each icon is drawn at a readable size.
class TaskRowsOfEveryKind : public LookPlay {};

TEST_F(TaskRowsOfEveryKind, StayInsideTheirRowsAtAReadableSize)
{
    sandbox->set_switch("show_tutorial", "false");
    ASSERT_NO_FATAL_FAILURE(start_game());
    lx::RPGLevelControl& control = game_screen()->rpg_level_control();
    const int width = control.size().mX;
    const int pitch = 58;
    // The plate's rim: the lightest line near the column's right edge, 5 px inside it.
    const Zesty::Point origin = control.absolute_position();
    control.set_level(std::make_shared<lx::RPGLevel>());
    harness->step(2);
    ASSERT_TRUE(harness->frame_is_current());
    int rim = 0;
    {
        const platform::Frame bare = harness->frame();
        int lightest = -1;
        for (int x = width - 12; x < width; ++x) {
            const int l = luminance(gametest::frame_pixel(bare, origin.mX + x, origin.mY + pitch + pitch / 2));
            if (l > lightest) {
                lightest = l;
                rim = x;
            }
        }
    }
    ASSERT_EQ(rim, width - 5);

    struct Panel {
        std::string name;
        std::vector<lx::PricedTask> tasks;
    };
    const std::vector<Panel> panels = {
        {"tasks_points_length_letter.png",
         {{std::make_shared<lx::RPGTaskPoints>(), 40, 300},
          {std::make_shared<lx::RPGTaskWordLen>(5), 50, 3},
          {std::make_shared<lx::RPGTaskLetter>('e'), 30, 5}}},
        {"tasks_word_rows_long_length.png",
         {{std::make_shared<lx::RPGTaskConcreteWord>("plant"), 70, 1},
          {std::make_shared<lx::RPGFirstRowTask>(), 60, 3},
          {std::make_shared<lx::RPGTaskWordLen>(7), 90, 1}}},
        {"tasks_thousand_points.png",
         {{std::make_shared<lx::RPGTaskPoints>(), 80, 1000},
          {std::make_shared<lx::RPGTaskConcreteWord>("quiz"), 50, 1},
          {std::make_shared<lx::RPGTaskLetter>('z'), 80, 1}}}};
    for (const Panel& panel : panels) {
        SCOPED_TRACE(panel.name);
        auto level = std::make_shared<lx::RPGLevel>();
        for (const lx::PricedTask& task : panel.tasks)
            level->add_task(task);
        control.set_level(level);
        harness->step(2);
        save(panel.name);

        // The control alone, row by row.
        Zesty::MemoryImage picture;
        picture.Create(width + 20, pitch * 3 + 20);
        Zesty::Graphics graphics(&picture);
        control.draw(&graphics);
        const std::uint32_t* pixels = picture.GetPixels();
        for (int row = 0; row < 3; ++row) {
            int right = -1, right_y = -1, top = picture.mHeight, bottom = -1;
            for (int y = 0; y < picture.mHeight; ++y)
                for (int x = 0; x < picture.mWidth; ++x) {
                    if ((pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(picture.mWidth) +
                                static_cast<std::size_t>(x)] >>
                         24) == 0)
                        continue;
                    // What lies right of the dial (40 wide) belongs to the row it stands in.
                    if (x < 40 || y / pitch != row)
                        continue;
                    if (x >= right) { right = x; right_y = y; }
                    top = std::min(top, y);
                    bottom = std::max(bottom, y);
                }
            EXPECT_GE(right, 40) << "row " << row << " shows no icon";
            // Three clear pixels before the rim: scaled up to full screen, a count or icon
            // ending closer runs into the rim's line.
            EXPECT_LT(right, rim - 3) << "row " << row << " comes too close to the column's rim at y " << right_y;
            EXPECT_LT(bottom, (row + 1) * pitch) << "row " << row;
            // Icons of words up to five letters and of the other kinds stand at least 18
            // pixels high.
            EXPECT_GE(bottom - top + 1, 18) << "row " << row;
        }
    }
}

// The tutorial's balloon and hints: the balloon leaves the lines of the cells it points at
// in view, and the pause curtain and the dialogs lie over the balloon and the hints.
class TutorialPictures : public LookPlay {
protected:
    // The game screen's, also while a dialog is over it.
    lx::Chameleon& chameleon() { return playing->chameleon(); }
    lx::GameScreen* playing = nullptr;
    // Whether the balloon covers a line holding a hinted cell.
    std::string balloon_over_hints()
    {
        const Zesty::Rect balloon = chameleon().balloon_rect();
        for (const lx::CellHint::Data& entry : board().hints()->entries()) {
            const Zesty::Rect line(126, entry.cell->position().mY, 560, entry.cell->height());
            const Zesty::Rect common = balloon.Intersection(line);
            if (common.mWidth > 0 && common.mHeight > 0)
                return "the balloon at y " + std::to_string(balloon.mY) + " covers the line at y " +
                       std::to_string(line.mY);
        }
        return {};
    }
    // A point inside the balloon, outside the area given, that the balloon's own picture
    // lights in the frame.
    Zesty::Point bright_balloon_point(const platform::Frame& frame, const Zesty::Rect& outside = {})
    {
        const Zesty::Rect balloon = chameleon().balloon_rect();
        Zesty::Point best{balloon.mX + balloon.mWidth / 2, balloon.mY + balloon.mHeight / 2};
        int brightest = -1;
        for (int y = balloon.mY + 4; y < balloon.mY + balloon.mHeight - 4; y += 3)
            for (int x = balloon.mX + 4; x < std::min(balloon.mX + balloon.mWidth - 4, 686); x += 3) {
                if (x >= outside.mX && x < outside.mX + outside.mWidth && y >= outside.mY &&
                    y < outside.mY + outside.mHeight)
                    continue;
                const int l = luminance(gametest::frame_pixel(frame, x, y));
                if (l > brightest) {
                    brightest = l;
                    best = {x, y};
                }
            }
        return best;
    }
};

TEST_F(TutorialPictures, TheBalloonLeavesThePointedCellsInViewAndLiesUnderCurtainAndDialogs)
{
    ASSERT_NO_FATAL_FAILURE(start_game());
    playing = game_screen();
    lx::TutorialScript* script = game_screen()->tutorial_script();
    ASSERT_NE(script, nullptr);
    ASSERT_TRUE(step_until([&] { return script->step() == 2 && chameleon().is_talking(); }, 600)) << script->step();
    harness->step(10);
    EXPECT_EQ(balloon_over_hints(), "");
    save("tutorial_first_word.png");

    // A cell the balloon would cover at its own place: hinted, it is left in view.
    const Zesty::Rect own = chameleon().balloon_rect();
    lx::CellRef covered;
    for (const auto& line : board().lines())
        for (const lx::CellRef& cell : line->cells())
            if (!covered && cell->position().mY > own.mY + 20 && cell->position().mX + cell->width() > own.mX + 20)
                covered = cell;
    ASSERT_NE(covered, nullptr);
    board().hints()->add(covered);
    harness->step(2);
    EXPECT_EQ(balloon_over_hints(), "");
    EXPECT_NE(chameleon().balloon_shift(), 0);
    save("tutorial_balloon_moved.png");
    board().hints()->clear();
    game_screen()->tutorial()->show_submit_hint();
    harness->step(2);
    EXPECT_EQ(chameleon().balloon_shift(), 0) << "back at its own place";

    // The curtain: what the paused screen shows is the same with or without the balloon
    // and the hints.
    const Zesty::Point lit = bright_balloon_point(harness->frame());
    const int balloon_light = luminance(gametest::frame_pixel(harness->frame(), lit.mX, lit.mY));
    harness->press_key(0x20);
    harness->step(2);
    ASSERT_TRUE(game_screen()->is_paused());
    save("tutorial_paused.png");
    const platform::Frame paused = harness->frame();
    EXPECT_LT(luminance(gametest::frame_pixel(paused, lit.mX, lit.mY)), balloon_light);
    {
        SCOPED_TRACE("the paused frame without the tutorial's pictures");
        game_screen()->tutorial()->clear_hints();
        chameleon().stop_phrase();
        harness->step(2);
        const platform::Frame bare = harness->frame();
        std::size_t differing = 0;
        for (std::size_t i = 0; i < bare.argb.size(); ++i)
            differing += bare.argb[i] != paused.argb[i];
        EXPECT_EQ(differing, 0u) << "pixels the balloon or the hints change on the curtain";
    }
    harness->press_key(0x20);
    harness->step(2);
    ASSERT_FALSE(game_screen()->is_paused());

    // The dialogs: the game menu and the player's statistics darken or cover the balloon.
    game_screen()->chameleon().say("A long phrase of the tutorial that fills the large balloon over the board's "
                                   "lower right, as the tutorial's phrases do.",
                                   0.0f);
    game_screen()->tutorial()->show_submit_hint();
    harness->step(3);
    ASSERT_TRUE(chameleon().is_talking());
    const platform::Frame talking = harness->frame();
    save("tutorial_talking.png");
    struct Dialog {
        std::string name, close;
        std::function<void()> open;
    };
    // The third stands for the level's end: a dialog over the game screen that goes on
    // running (and repainting) under it.
    std::unique_ptr<quarn::screens::Screen> over_running;
    const std::vector<Dialog> dialogs = {
        {"root/game/menu_screen", "root/game/menu_screen/return", [&] { harness->press_key(27); }},
        {"root/user_info", "root/user_info/ok", [&] { game_screen()->show_user_info(); }},
        {"root/user_info", "", [&] {
             over_running = lx::create_user_info_screen(*lx::app_current_user(), *game_screen()->game()->skills());
             screens().push_modal_screen(over_running.get());
         }}};
    for (const Dialog& dialog : dialogs) {
        SCOPED_TRACE(dialog.name);
        dialog.open();
        ASSERT_TRUE(comes_up(dialog.name, 10));
        // The program's own painting, as it paints what changed.
        harness->run_for(600);
        // The dialogs' panels and stands end left of x 630: the balloon's part right of it
        // shows what lies over the balloon there.
        const Zesty::Point bright = bright_balloon_point(talking, Zesty::Rect(0, 0, 630, 600));
        const int light = luminance(gametest::frame_pixel(talking, bright.mX, bright.mY));
        const platform::Frame shown = harness->frame();
        save("tutorial_under_" + dialog.name.substr(dialog.name.rfind('/') + 1) +
             (dialog.close.empty() ? "_running" : "") + ".png");
        EXPECT_LT(luminance(gametest::frame_pixel(shown, bright.mX, bright.mY)), light * 7 / 10)
            << "the balloon stays bright over the dialog at " << bright.mX << ";" << bright.mY;
        if (dialog.close.empty())
            screens().pop_screen();
        else
            ASSERT_NO_FATAL_FAILURE(click(dialog.close));
        ASSERT_TRUE(step_until([&] { return game_screen() && !game_screen()->child_screen(); }, 10)) << top_root();
        harness->step(2);
    }
}

// The tutorial's later steps and its hands: the hands over the top line show whole under the
// cabinet's top frame, also once the balloon is gone; in the steps that ask for a word of
// the player's own, the game menu's curtain hides the balloon.
class TutorialSteps : public TutorialPictures {
protected:
    lx::TutorialScript& script() { return *game_screen()->tutorial_script(); }
    lx::CellRef cell_at(const lx::CellCoordinate& at)
    {
        return board().lines().at(static_cast<std::size_t>(at.line))->cells().at(static_cast<std::size_t>(at.index));
    }
    void click_submit()
    {
        ASSERT_TRUE(board().word()->validate()) << board().word()->letters();
        const tb::Control& submit = game_screen()->submit_button();
        const Zesty::Point at = submit.absolute_position();
        click_point({at.mX + submit.size().mX / 2, at.mY + submit.size().mY / 2});
    }
    void spell(const std::vector<lx::CellCoordinate>& word)
    {
        for (const lx::CellCoordinate& at : word)
            click_point(gametest::cell_centre(cell_at(at)));
    }
    // The whole picture as a repaint of everything gives it now.
    platform::Frame repainted()
    {
        EXPECT_TRUE(harness->frame_is_current());
        return harness->frame();
    }
    // Pixels inside the area that differ between two frames.
    static int differing(const platform::Frame& a, const platform::Frame& b, const Zesty::Rect& area)
    {
        int count = 0;
        for (int y = std::max(area.mY, 0); y < std::min(area.mY + area.mHeight, a.height); ++y)
            for (int x = std::max(area.mX, 0); x < std::min(area.mX + area.mWidth, a.width); ++x)
                count += gametest::frame_pixel(a, x, y) != gametest::frame_pixel(b, x, y);
        return count;
    }
    // Where the hand over a hinted cell is drawn, the whole of its cel.
    Zesty::Rect hand_area(const lx::CellRef& cell)
    {
        const Zesty::Point offset = tb::Skin::instance()->offset("root/hint");
        return {cell->position().mX + offset.mX, cell->position().mY + offset.mY, 48, 60};
    }
    // The fewest pixels a cel of the hand's animation covers (alpha of an eighth or more).
    static int least_hand_pixels()
    {
        Zesty::Image* sheet = tb::Skin::instance()->image("root/hint");
        Zesty::MemoryImage copy;
        copy.Create(sheet->GetWidth(), sheet->GetHeight());
        Zesty::Graphics graphics(&copy);
        graphics.DrawImage(sheet, 0, 0);
        const int cels = sheet->GetWidth() / 48;
        int least = 48 * 60;
        for (int cel = 0; cel < cels; ++cel) {
            int count = 0;
            for (int y = 0; y < 60; ++y)
                for (int x = cel * 48; x < cel * 48 + 48; ++x)
                    count += (copy.GetPixels()[static_cast<std::size_t>(y) * static_cast<std::size_t>(copy.mWidth) +
                                               static_cast<std::size_t>(x)] >>
                              24) >= 32;
            least = std::min(least, count);
        }
        return least;
    }
    // With the game menu open over the tutorial's phrase: what the menu shows is the same
    // with and without the balloon.
    void expect_menu_hides_balloon(const std::string& name)
    {
        ASSERT_TRUE(chameleon().is_talking());
        harness->press_key(27);
        ASSERT_TRUE(comes_up("root/game/menu_screen", 10));
        harness->run_for(600);
        save(name);
        const platform::Frame with_balloon = repainted();
        chameleon().stop_phrase();
        const platform::Frame without = repainted();
        EXPECT_EQ(differing(with_balloon, without, Zesty::Rect(0, 0, without.width, without.height)), 0)
            << "pixels the balloon changes over the menu's curtain";
        ASSERT_NO_FATAL_FAILURE(click("root/game/menu_screen/return"));
        ASSERT_TRUE(step_until([&] { return game_screen() && !game_screen()->child_screen(); }, 10)) << top_root();
        harness->step(2);
    }
};

TEST_F(TutorialSteps, HandsOverTheTopLineShowWholeAndTheMenuHidesTheBalloonOfTheLaterSteps)
{
    ASSERT_NO_FATAL_FAILURE(start_game());
    playing = game_screen();
    ASSERT_NE(game_screen()->tutorial_script(), nullptr);
    {
        SCOPED_TRACE("hands over the top line, once the balloon is gone");
        ASSERT_TRUE(step_until([&] { return script().step() == 2 && chameleon().is_talking(); }, 600)) << script().step();
        ASSERT_TRUE(step_until([&] { return !chameleon().is_talking(); }, 3000));
        harness->step(2);
        save("tutorial_hands_top_line.png");
        const std::vector<lx::CellCoordinate> word = script().first_word();
        ASSERT_EQ(word.front().line, 0);
        board().hints()->clear();
        harness->step();
        const platform::Frame bare = repainted();
        for (const lx::CellCoordinate& at : word)
            board().hints()->add(cell_at(at));
        harness->step();
        const platform::Frame hands = repainted();
        // What a whole hand changes: the pixels its least covering cel covers.
        const int whole = least_hand_pixels();
        ASSERT_GT(whole, 300);
        for (const lx::CellCoordinate& at : word)
            EXPECT_GT(differing(hands, bare, hand_area(cell_at(at))), whole * 95 / 100)
                << "the hand over line " << at.line << " cell " << at.index << " is cut off";
    }
    {
        SCOPED_TRACE("the prepared words");
        const std::vector<lx::CellCoordinate>* words[] = {&script().first_word(), &script().second_word(),
                                                          &script().third_word()};
        const int word_steps[] = {2, 4, 6};
        for (int w = 0; w < 3; ++w) {
            ASSERT_TRUE(step_until([&] { return script().step() == word_steps[w]; }, 600)) << script().step();
            harness->step(30);
            spell(*words[w]);
            harness->step(3);
            ASSERT_EQ(script().step(), word_steps[w] + 1);
            ASSERT_NO_FATAL_FAILURE(click_submit());
        }
        ASSERT_TRUE(step_until([&] { return script().step() == 9; }, 3000)) << script().step();
    }
    {
        SCOPED_TRACE("a word of the player's own, then the menu over \"Try a word of three letters or more\"");
        harness->step(60);
        const gametest::Spelling found = gametest::find_word(board(), 3, {.gentle = false, .priced = false, .among = {}});
        ASSERT_FALSE(found.word.empty());
        for (const lx::CellRef& cell : found.cells)
            click_point(gametest::cell_centre(cell));
        ASSERT_NO_FATAL_FAILURE(click_submit());
        ASSERT_TRUE(step_until([&] { return script().step() == 10 && chameleon().is_talking(); }, 300)) << script().step();
        harness->step(10);
        ASSERT_NO_FATAL_FAILURE(expect_menu_hides_balloon("tutorial_menu_try_a_word.png"));
    }
    {
        SCOPED_TRACE("three letters, then the menu over \"Use one in your next word!\"");
        harness->step(60);
        const gametest::Spelling found = gametest::find_word(board(), 3, {.gentle = false, .priced = false, .among = {}});
        ASSERT_FALSE(found.word.empty());
        for (const lx::CellRef& cell : found.cells)
            click_point(gametest::cell_centre(cell));
        ASSERT_TRUE(step_until([&] { return script().step() == 11 && chameleon().is_talking(); }, 300)) << script().step();
        harness->step(10);
        ASSERT_NO_FATAL_FAILURE(expect_menu_hides_balloon("tutorial_menu_rare_letter.png"));
    }
}

} // namespace gamelook
