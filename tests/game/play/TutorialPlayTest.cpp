// The tutorial over the running game of the packed folder: the shipped words on the first
// level's board, the script played as the game screen drives it, the hints and the
// decided endings (a bad file, a restarted level).
#include "SimpleGameFixture.h"

#include "game/app/App.h"
#include "game/board/Cell.h"
#include "game/board/GameBoard.h"
#include "game/board/Word.h"
#include "game/cells/StrokeHint.h"
#include "game/core/LevelProgress.h"
#include "game/effects/InterfaceHints.h"
#include "game/mascot/Chameleon.h"
#include "game/play/Tutorial.h"
#include "game/play/TutorialScript.h"
#include "game/words/LevelData.h"
#include "support/GameLogSink.h"
#include "tinbox/gui/Skin.h"
#include "tinbox/gui/TextSpot.h"

#include <set>
#include <stdexcept>

namespace {

using namespace playtest;
using lx::CellCoordinate;

using testsupport::step_seconds;

// Builds a game, a logged-in player, a shown mascot, a tutorial on both and a script on the
// tutorial, then drives them by hand in the game screen's order. A test calls start (or sets the
// members itself) before any helper, because each helper dereferences the members start fills.
class TutorialPlay : public SimpleGameTest {
protected:
    // An empty name lets the script read its own default source. Any other name goes to the
    // script's constructor, which ends the tutorial at once when the file is missing or places a
    // cell off the board.
    void start(const std::string& file = {})
    {
        new_game();
        user = log_in("Zoe");
        chameleon = std::make_unique<lx::Chameleon>();
        chameleon->show();
        tutorial = std::make_unique<lx::SimpleTutorial>(*chameleon, *game, game->symbol_stat());
        script = file.empty() ? std::make_unique<lx::TutorialScript>(*tutorial)
                              : std::make_unique<lx::TutorialScript>(*tutorial, file);
    }
    lx::GameBoard& board() { return *game->board(); }
    // Both lookups use at(), so a line or index off the board throws std::out_of_range instead of
    // reading past the vectors.
    lx::CellRef cell(const CellCoordinate& at) { return board().lines().at(at.line)->cells().at(at.index); }
    // One fixed step in the game screen's order.
    void step()
    {
        // Each call advances script, mascot and game by one step_seconds tick, so a count of steps
        // in a test is a fixed amount of game time.
        script->update(step_seconds);
        chameleon->update(step_seconds);
        game->update(step_seconds);
    }
    void run_to(int wanted)
    {
        // Stops at the wanted step or after 2000 ticks. The assert also fails when the script has
        // already gone past wanted, because the loop stops at any step at or above it.
        for (int i = 0; i < 2000 && script->step() < wanted; ++i)
            step();
        ASSERT_EQ(script->step(), wanted);
    }
    bool select(const CellCoordinate& at)
    {
        // Selection goes through hover as a click would, so both the board and the tutorial's rule
        // on selectable cells decide; the result tells whether the cell was taken.
        board().set_hovered(cell(at));
        return board().select_hovered();
    }
    void spell(const std::vector<CellCoordinate>& cells)
    {
        // A tick before each cell lets the script react between selections. The final tick lets it
        // see the finished word, for example moving from 4 to 5 after the second word.
        for (const CellCoordinate& at : cells) {
            step();
            ASSERT_TRUE(select(at)) << at.line << ";" << at.index;
        }
        step();
    }
    // The game screen's submit: the script hears it before the game takes the word.
    void submit()
    {
        // Checked first so that a failure names the selected letters, rather than showing up later
        // as a script step that never advances.
        ASSERT_TRUE(board().word()->validate()) << board().word()->letters();
        // The script is told before the game takes the word; the tests rely on this order to see
        // the step go from 3 to 4.
        script->on_word_submitted();
        harness->app().set_paused(false);
        game->submit_word();
        step();
    }
    // Joins the letters of the given cells in order, to compare a word before and after the board
    // moves or restarts.
    std::string letters_at(const std::vector<CellCoordinate>& cells)
    {
        std::string text;
        for (const CellCoordinate& at : cells)
            text += cell(at)->letter();
        return text;
    }

    // Declared in this order so the script is destroyed first, then the tutorial, then the
    // chameleon, each before what it was built on.
    std::shared_ptr<lx::User> user;
    std::unique_ptr<lx::Chameleon> chameleon;
    std::unique_ptr<lx::SimpleTutorial> tutorial;
    std::unique_ptr<lx::TutorialScript> script;
};

// A row takes as many used letters as the top line holds. Before the tutorial's last step
// a player uses the prepared words and sends at most three free words (one ends the wait
// for the new row, one is asked for, one follows the three-letter selection): with the
// shortest words, that must leave the first level unwon.
TEST_F(TutorialPlay, TheFirstLevelLeavesMinutesAndOutlastsTheTutorial)
{
    start();
    EXPECT_GE(game->level_data()->time(), 180.0f);
    const std::size_t prepared =
        script->first_word().size() + script->second_word().size() + script->third_word().size();
    // This allows three free words of three letters. If the prepared words held 11 letters, that
    // makes 20, so rows needed times the top line's width must exceed 20; 3 rows of 8 cells give
    // 24.
    const std::size_t before_the_end = prepared + 3 * 3;
    const std::size_t top_line = board().lines().at(0)->cells().size();
    EXPECT_GT(static_cast<std::size_t>(game->level_data()->need_rows()) * top_line, before_the_end);
}

TEST_F(TutorialPlay, TheShippedWordsValidateWhereTheyArePlaced)
{
    start();
    // The shipped file was read and placed without failing.
    ASSERT_FALSE(script->has_failed());
    // The first two fill the top line, the third lies in the line below.
    std::set<int> top;
    // The first two words together use each top-line cell once. insert returns false on a repeat,
    // and the size check then matches the line's width.
    for (const auto* word : {&script->first_word(), &script->second_word()})
        for (const CellCoordinate& at : *word) {
            EXPECT_EQ(at.line, 0);
            EXPECT_TRUE(top.insert(at.index).second) << "a cell used twice: " << at.index;
        }
    EXPECT_EQ(top.size(), board().lines().at(0)->cells().size());
    for (const CellCoordinate& at : script->third_word())
        EXPECT_EQ(at.line, 1);

    // No step runs here, so the script stays at its start and each word is selected straight on
    // the dealt board, then cleared before the next.
    for (const auto* word : {&script->first_word(), &script->second_word(), &script->third_word()}) {
        ASSERT_GE(word->size(), 3u);
        for (const CellCoordinate& at : *word)
            ASSERT_TRUE(select(at));
        const std::string letters = board().word()->letters();
        EXPECT_EQ(letters.find('*'), std::string::npos) << letters;
        EXPECT_TRUE(board().word()->validate()) << letters;
        EXPECT_TRUE(board().clear_word());
    }
}

TEST_F(TutorialPlay, TheScriptPlaysThroughTheRunningGame)
{
    start();
    const std::string third = letters_at(script->third_word());
    // One step starts the greeting, whose text has the player's name in place of %name%.
    step();
    ASSERT_TRUE(chameleon->is_talking());
    const std::string hello = chameleon->current_phrase()->text->text();
    EXPECT_NE(hello.find("Hello, Zoe!"), std::string::npos) << "the hello names the player: " << hello;
    run_to(2);
    // At step 2 the board shows one hint entry per cell of the first word.
    EXPECT_EQ(board().hints()->entries().size(), script->first_word().size());

    // Only the word's next cell can be taken.
    step();
    const CellCoordinate elsewhere{2, 0};
    EXPECT_FALSE(select(elsewhere));
    // The word's second cell is refused before its first is taken, so order is enforced, not just
    // membership.
    EXPECT_FALSE(select(script->first_word()[1]));
    ASSERT_TRUE(select(script->first_word()[0]));
    step();
    EXPECT_TRUE(tutorial->is_cell_selectable(script->first_word()[1]));
    EXPECT_FALSE(tutorial->is_cell_selectable(script->first_word()[2]));
    EXPECT_FALSE(tutorial->is_cell_selectable(elsewhere));
    // After the last cell the script is at step 3: the cell hints are gone and only the submit
    // hint shows.
    for (std::size_t i = 1; i < script->first_word().size(); ++i) {
        ASSERT_TRUE(select(script->first_word()[i]));
        step();
    }
    ASSERT_EQ(script->step(), 3);
    ASSERT_EQ(tutorial->shown_hints().size(), 1u) << "the submit hint";
    const auto submit_hint = tutorial->shown_hints()[0];
    EXPECT_TRUE(board().hints()->entries().empty());
    EXPECT_FALSE(select(elsewhere));

    submit();
    ASSERT_EQ(script->step(), 4);
    EXPECT_TRUE(submit_hint->is_finished());
    // Input is off right after the submit; the ticks inside spell give the script time to reopen
    // it for the second word.
    EXPECT_FALSE(board().input_enabled());
    spell(script->second_word());
    ASSERT_EQ(script->step(), 5);
    submit();
    ASSERT_EQ(script->step(), 6);

    // The refill of the top line is the first row; the third word has not moved.
    for (int i = 0; i < 300 && game->level_progress()->rows_done() < 1; ++i)
        step();
    EXPECT_EQ(game->level_progress()->rows_done(), 1);
    EXPECT_EQ(letters_at(script->third_word()), third);
    spell(script->third_word());
    ASSERT_EQ(script->step(), 7);
    submit();
    ASSERT_EQ(script->step(), 8);
    EXPECT_TRUE(board().input_enabled());
    EXPECT_TRUE(tutorial->is_cell_selectable(elsewhere));
    // Step 8 hands the board back to the player. The script passes to 9 within 400 ticks, yet the
    // player is not yet marked done.
    for (int i = 0; i < 400 && script->step() == 8; ++i)
        step();
    EXPECT_EQ(script->step(), 9);
    EXPECT_FALSE(user->tutorial_done);
}

TEST_F(TutorialPlay, TheHintsComeFromTheShippedSkin)
{
    start();
    // Each show call adds one shown hint and one interface hint, three of each.
    tutorial->show_submit_hint();
    tutorial->show_bottle_hint();
    tutorial->show_task_hint();
    ASSERT_EQ(tutorial->shown_hints().size(), 3u);
    EXPECT_EQ(game->interface_hints()->hints().size(), 3u);
    const quarn::tinbox::Skin& skin = *quarn::tinbox::Skin::instance();
    // A stroke path of more than four points and a nonzero skin position show that the skin
    // defines these two hints.
    for (const char* name : {"root/tutorial/bottle_hint", "root/tutorial/task_hint"}) {
        lx::StrokeHint hint(name);
        EXPECT_GT(hint.path().size(), 4) << name;
        const Zesty::Point place = skin.position(name);
        EXPECT_FALSE(place.mX == 0 && place.mY == 0) << name;
    }
    // After one update, hinting a cell and then clearing removes the shown hints and the board
    // entries, and leaves the interface hints finished rather than removed.
    game->interface_hints()->update(step_seconds);
    tutorial->hint_cell({0, 0});
    tutorial->clear_hints();
    EXPECT_TRUE(tutorial->shown_hints().empty());
    EXPECT_TRUE(board().hints()->entries().empty());
    for (const auto& hint : game->interface_hints()->hints())
        EXPECT_TRUE(hint->is_finished());
}

TEST_F(TutorialPlay, EveryPhraseIsAShippedText)
{
    // Only a game is needed, since the phrases are looked up in the skin without a tutorial.
    new_game();
    const quarn::tinbox::Skin& skin = *quarn::tinbox::Skin::instance();
    for (const char* name : {"hello", "select_first_word", "submit_after_first_word", "select_second_word",
                             "task_phrase", "submit_after_second_word", "select_third_word",
                             "submit_after_third_word", "new_row_arrive", "select_manual_1",
                             "after_select_manual_1", "after_select_manual_3", "cell_price_group"})
        EXPECT_TRUE(skin.has_text(std::string("root/tutorial/@") + name)) << name;
    // The hello text keeps the placeholder that the greeting fills with the player's name.
    EXPECT_NE(skin.text("root/tutorial/@hello").find("%name%"), std::string::npos);
}

TEST_F(TutorialPlay, CellsOffTheBoardAndTheReservedOperationThrow)
{
    start();
    for (const CellCoordinate at : {CellCoordinate{-1, 0}, CellCoordinate{99, 0}, CellCoordinate{0, 99}}) {
        try {
            tutorial->hint_cell(at);
            ADD_FAILURE() << at.line << ";" << at.index;
        } catch (const std::out_of_range& e) {
            EXPECT_STREQ(e.what(), "vector");
        }
    }
    try {
        // Any std::exception is accepted, as long as its message matches.
        tutorial->reserved();
        ADD_FAILURE();
    } catch (const std::exception& e) {
        EXPECT_STREQ(e.what(), "NOT IMPLEMENTED");
    }
}

TEST_F(TutorialPlay, ABadFileEndsTheTutorialWithoutAnError)
{
    gametest::GameLogSink log;
    testsupport::TempDir dir;
    testsupport::write_file(dir.file("off.xml"), R"(<f><tutorial>
        <first_word><letter_1 line="0" index="0" value="a"/></first_word>
        <second_word><letter_1 line="0" index="1" value="b"/></second_word>
        <third_word><letter_1 line="40" index="0" value="c"/></third_word></tutorial></f>)");
    // Two failing sources: a file that does not exist, and one that places a cell off the board.
    for (const std::string& file : {dir.file("missing.xml"), dir.file("off.xml")}) {
        SCOPED_TRACE(file);
        new_game();
        // The dealt letters are taken before the script exists, to show that the failing script
        // leaves the board untouched.
        const std::string dealt = [&] {
            std::string text;
            for (const lx::CellRef& c : game->board()->cells())
                text += c->letter();
            return text;
        }();
        user = log_in("Zoe");
        ASSERT_FALSE(user->tutorial_done);
        chameleon = std::make_unique<lx::Chameleon>();
        chameleon->show();
        tutorial = std::make_unique<lx::SimpleTutorial>(*chameleon, *game, game->symbol_stat());
        // The constructor itself ends the tutorial: no exception, and the player is marked done at
        // once.
        ASSERT_NO_THROW(script = std::make_unique<lx::TutorialScript>(*tutorial, file));
        EXPECT_TRUE(user->tutorial_done);
        std::string after;
        for (const lx::CellRef& c : game->board()->cells())
            after += c->letter();
        EXPECT_EQ(after, dealt);
        step();
        // One step later the mascot is idle and the board takes input, so play goes on as if there
        // were no tutorial.
        EXPECT_FALSE(chameleon->is_busy());
        EXPECT_TRUE(board().input_enabled());
    }
    // The sink collects the game's log; at least one of the two runs must have logged the message.
    EXPECT_NE(log.text().find("The tutorial ends at once"), std::string::npos);
}

TEST_F(TutorialPlay, ARestartedLevelStartsTheScriptAgain)
{
    start();
    run_to(2);
    spell(script->first_word());
    submit();
    ASSERT_EQ(script->step(), 4);
    step();
    // At step 4 input is off, so the restart below must reopen it.
    ASSERT_FALSE(board().input_enabled());

    // The level restarts first, then the script; the script returns to step 0 and unlocks the
    // board.
    game->restart_level();
    script->restart();
    EXPECT_EQ(script->step(), 0);
    EXPECT_TRUE(board().input_enabled());
    EXPECT_TRUE(board().hints()->entries().empty());
    for (const lx::CellRef& c : board().cells())
        EXPECT_TRUE(board().is_selectable(c));
    // The restarted board is dealt the prepared words again, the first two filling the top line in
    // order.
    EXPECT_EQ(letters_at(script->first_word()) + letters_at(script->second_word()),
              [&] {
                  std::string text;
                  for (const lx::CellRef& c : board().lines().at(0)->cells())
                      text += c->letter();
                  return text;
              }());
    // The script replays from its start, and the first word brings it to step 3 again.
    run_to(2);
    spell(script->first_word());
    EXPECT_EQ(script->step(), 3);
}

} // namespace
