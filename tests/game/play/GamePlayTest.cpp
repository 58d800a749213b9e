// The whole game played end to end through the real program off screen, by injected
// clicks and keys only: the packed game folder in a sandbox, started as the program
// starts (logos, loading, the main menu). A new player is made, plays the tutorial by
// clicking its hinted cells, wins level 1 with words the test finds in the game's own
// dictionary, chooses a skill on the map of level 2, lets the clock run out and restarts,
// leaves through the game menu and closes the window with its confirmation. A second start
// on the same folders continues the game where it was left, and the lives run out into
// the high-score table. Reading the program's state is allowed, changing it is not; the
// clock runs out by fixed steps without drawing. The profiles folder is fixed for the
// process at its first use, so the run is one test in a process of its own. Writes
// first_look/game/*.png.
#include "game/app/App.h"
#include "game/app/AppSeams.h"
#include "game/app/Paths.h"
#include "game/board/Cell.h"
#include "game/board/GameBoard.h"
#include "game/board/Word.h"
#include "game/core/Game.h"
#include "game/core/GameStat.h"
#include "game/core/LevelProgress.h"
#include "game/core/Lives.h"
#include "game/decor/SnowfallControl.h"
#include "game/flow/LevelFailedScreen.h"
#include "game/play/Tutorial.h"
#include "game/play/TutorialScript.h"
#include "game/profiles/User.h"
#include "game/profiles/UserList.h"
#include "game/records/HighScores.h"
#include "game/records/LevelRecords.h"
#include "game/screens/GameScreen.h"
#include "game/screens/HighScoresScreen.h"
#include "game/screens/MainMenuScreen.h"
#include "game/screens/SkillUpScreen.h"
#include "game/skills/Skill.h"
#include "game/words/Dictionary.h"
#include "platform/system/crt_random.h"
#include "support/GameHarness.h"
#include "support/ScreenPlay.h"
#include "support/TestSupport.h"
#include "tinbox/gui/BasicScreen.h"
#include "tinbox/gui/Control.h"
#include "tinbox/gui/EditBox.h"
#include "tinbox/gui/ImagePushButton.h"
#include "tinbox/gui/ScreenControl.h"
#include "tinbox/gui/ScreenSystem.h"
#include "tinbox/gui/StringPushButton.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <typeinfo>
#include <vector>

namespace {

namespace lx = quarn::lexorb;
namespace tb = quarn::tinbox;
namespace fs = std::filesystem;

constexpr std::uint32_t vk_space = 0x20;
const char* const player_name = "Ada";

// The skin path an engine widget was built from, for the controls and the edit box.
std::string widget_path(Zesty::Widget* widget)
{
    if (const tb::Control* control = tb::Control::of(widget))
        return control->skin_path();
    if (const auto* box = dynamic_cast<tb::EditBox*>(widget))
        return box->skin_path();
    return {};
}

Zesty::Widget* find_widget(const Zesty::WidgetContainer& from, const std::string& path)
{
    for (Zesty::Widget* child : from.Children()) {
        if (widget_path(child) == path)
            return child;
        if (Zesty::Widget* found = find_widget(*child, path))
            return found;
    }
    return nullptr;
}

// A word of the dictionary and the board cells, in its order, that spell it.
struct Spelling {
    std::string word;
    lx::CellList cells;
};

// The cells a player may click now: shown, not in the word, not locked, and inside the
// board's area.
lx::CellList free_cells(lx::GameBoard& board)
{
    lx::CellList cells;
    for (const lx::CellRef& cell : board.cells())
        if (!cell->is_hidden() && !cell->has_flags(lx::cell_selected) && board.is_selectable(cell) &&
            cell->position().mY >= 0)
            cells.push_back(cell);
    return cells;
}

// The line of the board a cell stands in (0 is the top line), the line count when none.
std::size_t line_of(lx::GameBoard& board, const lx::CellRef& cell)
{
    const lx::LineList& lines = board.lines();
    for (std::size_t k = 0; k < lines.size(); ++k) {
        const lx::CellList& in_line = lines[k]->cells();
        if (std::find(in_line.begin(), in_line.end(), cell) != in_line.end())
            return k;
    }
    return lines.size();
}

// Cells for the word from the free cells, preferring the upper lines (a new row comes
// when the top line is used up) and a star only where no letter is left; empty when the
// word cannot be spelt.
lx::CellList cells_for(lx::GameBoard& board, const lx::CellList& free, std::string_view word)
{
    lx::CellList sorted = free;
    std::stable_sort(sorted.begin(), sorted.end(), [&](const lx::CellRef& a, const lx::CellRef& b) {
        return line_of(board, a) < line_of(board, b);
    });
    lx::CellList chosen;
    std::vector<bool> used(sorted.size(), false);
    for (char letter : word) {
        std::size_t pick = sorted.size();
        for (std::size_t i = 0; i < sorted.size() && pick == sorted.size(); ++i)
            if (!used[i] && sorted[i]->letter() == letter)
                pick = i;
        for (std::size_t i = 0; i < sorted.size() && pick == sorted.size(); ++i)
            if (!used[i] && sorted[i]->letter() == '*')
                pick = i;
        if (pick == sorted.size())
            return {};
        used[pick] = true;
        chosen.push_back(sorted[pick]);
    }
    return chosen;
}

// The best word of the game's dictionary the board's free cells spell: the longest, then
// the one with most cells on the top line; with a wanted list, only its words. A word
// with a dearer letter first when asked.
Spelling find_word(lx::GameBoard& board, int max_length, bool priced_first = false,
                   const std::vector<std::string>& wanted = {})
{
    const lx::CellList free = free_cells(board);
    std::array<int, 256> have{};
    for (const lx::CellRef& cell : free)
        ++have[static_cast<unsigned char>(cell->letter())];
    const int stars = have[static_cast<unsigned char>('*')];
    Spelling best;
    int best_score = -1;
    for (const auto& [length, words] : lx::Dictionary::game().words_by_length()) {
        if (length < 3 || length > max_length || length > static_cast<int>(free.size()))
            continue;
        for (std::size_t i = 0; i < words.size(); ++i) {
            const std::string_view word = words[i];
            if (!wanted.empty() && std::find(wanted.begin(), wanted.end(), word) == wanted.end())
                continue;
            std::array<int, 256> need{};
            int missing = 0;
            for (char letter : word)
                if (++need[static_cast<unsigned char>(letter)] > have[static_cast<unsigned char>(letter)])
                    ++missing;
            if (missing > stars)
                continue;
            const lx::CellList cells = cells_for(board, free, word);
            if (cells.empty())
                continue;
            int top = 0;
            bool priced = false;
            for (const lx::CellRef& cell : cells) {
                top += line_of(board, cell) == 0 ? 1 : 0;
                priced = priced || cell->price_group() != 0;
            }
            const int score = (priced_first && priced ? 10000 : 0) + length * 100 + top * 10 - missing;
            if (score > best_score) {
                best_score = score;
                best = {std::string(word), cells};
            }
        }
    }
    return best;
}

class GamePlay : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (gametest::packed_game_folder().empty())
            GTEST_SKIP() << "this build assembles no packed game folder";
        // Taken before the harness points the data home into its sandbox.
        first_look = testsupport::first_look_folder() + "/game";
        sandbox = std::make_unique<gametest::GameSandbox>(gametest::packed_game_folder());
    }
    void TearDown() override
    {
        if (harness)
            harness->finish();
        harness.reset();
        lx::HighScores::reset_instance();
        lx::LevelRecords::reset_instance();
        sandbox.reset();
    }

    // The program on the sandbox as it starts, with the random generators seeded as the
    // main menu comes up (the engine seeds them from the clock before).
    void start()
    {
        lx::GameSeams seams = lx::installed_game_seams();
        const auto make_menu = seams.create_main_menu_screen;
        ASSERT_TRUE(make_menu);
        seams.create_main_menu_screen = [make_menu] {
            platform::crt_srand(20261215);
            std::srand(20261215);
            return make_menu();
        };
        harness = std::make_unique<gametest::GameHarness>(*sandbox, seams);
        ASSERT_EQ(harness->start_code(), 0) << ::testing::PrintToString(harness->messages());
        // The off-screen window starts without the focus; the player comes to it.
        platform::InputEvent focus;
        focus.kind = platform::InputEvent::Kind::FocusGained;
        harness->inject(focus);
    }

    tb::ScreenSystem& screens() { return harness->app().screens(); }
    quarn::screens::Screen* top() { return screens().top_screen(); }
    template <class Kind>
    Kind* top_as()
    {
        return dynamic_cast<Kind*>(top());
    }
    std::string top_root()
    {
        const auto* screen = dynamic_cast<tb::BasicScreen*>(top());
        return screen ? screen->root_path() : std::string("(no screen)");
    }
    std::vector<std::string> stack_roots()
    {
        std::vector<std::string> roots;
        for (quarn::screens::Screen* screen : screens().stack()) {
            const auto* basic = dynamic_cast<tb::BasicScreen*>(screen);
            roots.push_back(basic ? basic->root_path() : std::string("(other)"));
        }
        return roots;
    }
    lx::UserManager& profiles() { return *lx::app_user_manager(); }
    std::shared_ptr<lx::User> player() { return profiles().current_user(); }

    bool step_until(const std::function<bool()>& done, int limit = 300)
    {
        for (int i = 0; i < limit && !harness->has_ended(); ++i) {
            if (done())
                return true;
            harness->step();
        }
        return done();
    }
    // Fixed steps of the screens without drawing or input, for the level clock to run out
    // in a bearable time.
    bool run_undrawn_until(const std::function<bool()>& done, int limit)
    {
        for (int i = 0; i < limit; ++i) {
            if (done())
                return true;
            screens().update();
        }
        return done();
    }
    ::testing::AssertionResult comes_up(const std::string& root, int limit = 300)
    {
        if (step_until([&] { return top_root() == root; }, limit))
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << root << " did not come up; the top is " << top_root();
    }

    Zesty::Widget* widget(const std::string& path)
    {
        const auto* screen = dynamic_cast<tb::BasicScreen*>(top());
        return screen ? find_widget(*screen->control().widget(), path) : nullptr;
    }
    void click_point(Zesty::Point at)
    {
        harness->move_mouse(at.mX, at.mY);
        harness->step();
        harness->click(at.mX, at.mY);
        harness->step();
    }
    // A click in the middle of the top screen's widget built from the skin path.
    void click(const std::string& path)
    {
        Zesty::Widget* found = widget(path);
        ASSERT_NE(found, nullptr) << "no " << path << " on " << top_root();
        ASSERT_TRUE(found->mVisible) << path << " is hidden";
        ASSERT_FALSE(found->mDisabled) << path << " is disabled";
        const Zesty::Point at = found->ScreenPosition();
        click_point({at.mX + found->mWidth / 2, at.mY + found->mHeight / 2});
    }
    void click_control(const tb::Control& control)
    {
        ASSERT_TRUE(control.is_visible()) << control.skin_path();
        ASSERT_TRUE(control.is_enabled()) << control.skin_path();
        const Zesty::Point at = control.absolute_position();
        click_point({at.mX + control.size().mX / 2, at.mY + control.size().mY / 2});
    }
    void save_first_look(const std::string& name)
    {
        fs::create_directories(first_look);
        std::string error;
        EXPECT_TRUE(harness->save_frame_png(first_look + "/" + name, &error)) << error;
    }

    // The game screen, once it is on top with nothing over it.
    lx::GameScreen* game_screen() { return top_as<lx::GameScreen>(); }
    lx::Game& game() { return *player()->game; }
    lx::GameBoard& board() { return *game().board(); }
    int max_word_length()
    {
        auto* simple = dynamic_cast<lx::SimpleGameBoard*>(&board());
        return simple ? simple->max_word_length() : 8;
    }

    // The screens that come between the menu and the board, answered as a player does:
    // the how-to closed, the level's summary taken, the skill choice made with a click on
    // its second skill, the map played. Ends with the game screen on top.
    void to_the_board()
    {
        for (int round = 0; round < 12; ++round) {
            ASSERT_TRUE(step_until([&] { return screens().queued_requests().empty(); }, 30));
            harness->step(2);
            const std::string root = top_root();
            if (game_screen() && !game_screen()->child_screen())
                return;
            if (root == "root/how_to") {
                ASSERT_NO_FATAL_FAILURE(click("root/how_to/ok"));
            } else if (auto* skills = top_as<lx::SkillUpScreen>()) {
                if (skills->is_choice()) {
                    ASSERT_FALSE(skills->skill_controls().empty());
                    const std::size_t picked = skills->skill_controls().size() > 1 ? 1 : 0;
                    const lx::SkillControl& entry = *skills->skill_controls()[picked];
                    chosen_skill = entry.skill();
                    const Zesty::Point at = entry.absolute_position();
                    click_point({at.mX + entry.icon_size().mX / 2, at.mY + entry.icon_size().mY / 2});
                    EXPECT_EQ(skills->selected(), static_cast<int>(picked));
                    save_first_look("skill_choice.png");
                } else {
                    saw_level_summary = true;
                    save_first_look("level_complete.png");
                }
                ASSERT_NO_FATAL_FAILURE(click_control(skills->ok_button()));
            } else if (root == "root/global_map") {
                ++maps_seen;
                ASSERT_NO_FATAL_FAILURE(click("root/global_map/play"));
            } else if (root == "root/continue_game") {
                ASSERT_NO_FATAL_FAILURE(click("root/continue_game/continue"));
            } else {
                FAIL() << "unexpected screen on the way to the board: " << root << " over "
                       << ::testing::PrintToString(stack_roots());
            }
        }
        FAIL() << "the board did not come up; the top is " << top_root();
    }

    // Waits for the board to stand still: no cell moved over two steps.
    void settle()
    {
        std::vector<Zesty::Point> before;
        int still = 0;
        for (int i = 0; i < 400 && still < 2; ++i) {
            std::vector<Zesty::Point> now;
            for (const lx::CellRef& cell : board().cells())
                now.push_back(cell->position());
            still = now == before ? still + 1 : 0;
            before = std::move(now);
            harness->step();
        }
    }
    // Clicks the cell's centre.
    void click_cell(const lx::CellRef& cell)
    {
        const Zesty::Point at = gametest::cell_centre(cell);
        click_point(at);
        EXPECT_TRUE(cell->has_flags(lx::cell_selected)) << "the click at " << at.mX << ";" << at.mY << " took "
                                                        << cell->letter();
    }
    void submit()
    {
        ASSERT_TRUE(board().word()->validate()) << board().word()->letters();
        ASSERT_NO_FATAL_FAILURE(click_control(game_screen()->submit_button()));
        EXPECT_TRUE(board().word()->cells().empty()) << "the submit button took the word";
    }
    // Spells a found word cell by cell and submits it; false when the board spells none.
    bool play_word(bool priced_first = false, const std::vector<std::string>& wanted = {})
    {
        settle();
        const Spelling found = find_word(board(), max_word_length(), priced_first, wanted);
        if (found.word.empty())
            return false;
        for (const lx::CellRef& cell : found.cells) {
            click_cell(cell);
            if (::testing::Test::HasFailure())
                return false;
        }
        EXPECT_EQ(board().word()->letters().size(), found.word.size());
        words_played.push_back(found.word);
        submit();
        return !::testing::Test::HasFailure();
    }

    // The tutorial: the hinted cells clicked in turn, each prepared word submitted, then
    // free words (one with a dearer letter at the end) until the script is done.
    void play_tutorial()
    {
        lx::TutorialScript& script = *game_screen()->tutorial_script();
        ASSERT_TRUE(step_until([&] { return script.step() == 2; }, 600)) << script.step();
        harness->step(20);
        const lx::CellHint& hints = *board().hints();
        EXPECT_EQ(hints.entries().size(), script.first_word().size());
        save_first_look("tutorial_hints.png");
        const std::vector<lx::CellCoordinate>* words[] = {&script.first_word(), &script.second_word(),
                                                          &script.third_word()};
        const int word_steps[] = {2, 4, 6};
        for (int w = 0; w < 3; ++w) {
            SCOPED_TRACE("prepared word " + std::to_string(w + 1));
            ASSERT_TRUE(step_until([&] { return script.step() == word_steps[w]; }, 600)) << script.step();
            settle();
            for (const lx::CellCoordinate& at : *words[w]) {
                const lx::CellRef cell = board().lines().at(static_cast<std::size_t>(at.line))->cells().at(
                    static_cast<std::size_t>(at.index));
                bool hinted = false;
                for (const auto& entry : hints.entries())
                    hinted = hinted || entry.cell == cell;
                EXPECT_TRUE(hinted) << "cell " << at.line << ";" << at.index << " is not hinted";
                ASSERT_NO_FATAL_FAILURE(click_cell(cell));
            }
            harness->step(3);
            ASSERT_EQ(script.step(), word_steps[w] + 1);
            ASSERT_NO_FATAL_FAILURE(submit());
            harness->step(3);
        }
        ASSERT_TRUE(step_until([&] { return script.step() >= 9; }, 800)) << script.step();
        for (int i = 0; i < 12 && script.step() < lx::TutorialScript::last_step; ++i)
            ASSERT_TRUE(play_word(script.step() >= 10)) << "no word on the board at step " << script.step();
        harness->step(3);
        EXPECT_EQ(script.step(), lx::TutorialScript::last_step);
        EXPECT_TRUE(player()->tutorial_done);
    }

    std::string first_look;
    std::unique_ptr<gametest::GameSandbox> sandbox;
    std::unique_ptr<gametest::GameHarness> harness;
    lx::Skill* chosen_skill = nullptr;
    bool saw_level_summary = false;
    int maps_seen = 0;
    std::vector<std::string> words_played;
};

TEST_F(GamePlay, ANewPlayerPlaysThroughTheTutorialTwoLevelsAndTheHighScores)
{
    // 1. Logos, loading, then the main menu.
    ASSERT_NO_FATAL_FAILURE(start());
    {
        SCOPED_TRACE("logos and loading");
        std::vector<std::string> seen;
        ASSERT_TRUE(step_until(
            [&] {
                const std::string kind = top() ? typeid(*top()).name() : "none";
                if (seen.empty() || seen.back() != kind)
                    seen.push_back(kind);
                const auto& stack = screens().stack();
                return std::any_of(stack.begin(), stack.end(), [](quarn::screens::Screen* screen) {
                    return dynamic_cast<lx::MainMenuScreen*>(screen) != nullptr;
                });
            },
            3000))
            << ::testing::PrintToString(seen);
        ASSERT_GE(seen.size(), 3u) << ::testing::PrintToString(seen);
        EXPECT_NE(seen[1].find("LogoScreen"), std::string::npos) << seen[1];
        EXPECT_NE(seen[2].find("LS"), std::string::npos) << seen[2];
    }

    // 2. No player yet: the selection opens the new player's screen; a name and OK.
    {
        SCOPED_TRACE("a new player");
        ASSERT_TRUE(comes_up("root/new_user", 600));
        EXPECT_EQ(stack_roots(), (std::vector<std::string>{"root/main_menu", "root/select_user", "root/new_user"}));
        harness->step();
        harness->type_text(player_name);
        harness->step(2);
        ASSERT_NO_FATAL_FAILURE(click("root/new_user/ok"));
        ASSERT_TRUE(comes_up("root/main_menu"));
        ASSERT_NE(player(), nullptr);
        EXPECT_EQ(player()->name, player_name);
        EXPECT_FALSE(player()->tutorial_done);
        harness->step(10);
        auto* menu = top_as<lx::MainMenuScreen>();
        ASSERT_NE(menu, nullptr);
        EXPECT_TRUE(menu->greeting_button().is_visible());
        EXPECT_NE(menu->greeting_button().label().find(player_name), std::string::npos)
            << menu->greeting_button().label();
        save_first_look("greeting.png");
    }
}

} // namespace
