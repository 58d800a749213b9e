// The tutorial script's steps over a recording tutorial: timings, guiding, the steps that
// wait for the mascot, a submission or a dearer letter, bad files and the restart.
#include "game/play/TutorialScript.h"

#include "support/GameLogSink.h"
#include "support/TestSupport.h"
#include "tinbox/gui/Skin.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace {

namespace lx = quarn::lexorb;
using lx::CellCoordinate;

using Key = std::pair<int, int>;
// Packs a cell as (line, index) so cells can be kept in std::set and std::map. These order by line
// first, then index, which is the order the expected sets are written in.
Key key_of(const CellCoordinate& cell)
{
    return {cell.line, cell.index};
}

// A board of lines of the given lengths with a word, the mascot's talk and every hint
// and lock recorded.
class RecordingTutorial : public lx::Tutorial {
public:
    // The default board has four lines of six cells, 24 in all. NewRowStep checks that every one
    // of them is free again.
    explicit RecordingTutorial(std::vector<int> line_lengths = {6, 6, 6, 6}) : lengths(std::move(line_lengths)) {}

    // Phrases never run out here. Talking stays true until stop_phrase runs or a test clears it,
    // so only the script's own timers end a phrase.
    void say(const std::string& text, float seconds) override
    {
        said.emplace_back(text, seconds);
        talking = true;
    }
    bool is_talking() override { return talking; }
    void stop_phrase() override
    {
        talking = false;
        ++stops;
    }
    // Every override that takes a cell goes through check. A cell off the board therefore throws
    // instead of silently growing a set or map.
    bool is_cell_in_word(const CellCoordinate& cell) override { return word.count(check(cell)) != 0; }
    std::string word_letters() override { return letters; }
    bool word_has_priced_cell() override { return priced; }
    void set_cell_letter(const CellCoordinate& cell, char letter) override { board_letters[check(cell)] = letter; }
    void hint_cell(const CellCoordinate& cell) override { hinted.insert(check(cell)); }
    void show_submit_hint() override { shown.push_back("submit"); }
    void show_bottle_hint() override { shown.push_back("bottle"); }
    void show_task_hint() override { shown.push_back("task"); }
    void clear_hints() override
    {
        hinted.clear();
        shown.clear();
        ++clears;
    }
    void lock_cell(const CellCoordinate& cell) override { locked.insert(check(cell)); }
    void unlock_cell(const CellCoordinate& cell) override { locked.erase(check(cell)); }
    void lock_all_cells() override
    {
        for (int line = 0; line < static_cast<int>(lengths.size()); ++line)
            for (int index = 0; index < lengths[line]; ++index)
                locked.insert({line, index});
    }
    void unlock_all_cells() override { locked.clear(); }
    bool is_cell_selectable(const CellCoordinate& cell) override { return locked.count(check(cell)) == 0; }
    void set_board_input_enabled(bool enabled) override { input = enabled; }
    void set_word_swap_enabled(bool enabled) override { swap = enabled; }
    // Any call from the script throws, which fails the test.
    void reserved() override { throw std::runtime_error("NOT IMPLEMENTED"); }

    // Accepts a line in [0, lengths.size()) and an index in [0, lengths[line]). On the default
    // board {1, 5} passes, while {4, 0}, {1, 6} and {-1, 0} throw std::out_of_range.
    Key check(const CellCoordinate& cell) const
    {
        if (cell.line < 0 || cell.line >= static_cast<int>(lengths.size()) || cell.index < 0 ||
            cell.index >= lengths[cell.line])
            throw std::out_of_range("vector");
        return key_of(cell);
    }
    // The cells that can be selected, of all the board.
    std::set<Key> free_cells() const
    {
        std::set<Key> result;
        for (int line = 0; line < static_cast<int>(lengths.size()); ++line)
            for (int index = 0; index < lengths[line]; ++index)
                if (!locked.count({line, index}))
                    result.insert({line, index});
        return result;
    }
    // Adds the cell to the word and appends the letter the script put there. operator[] yields
    // '\0' for a cell that never got a letter. Unlike the overrides, there is no bounds check.
    void pick(const CellCoordinate& cell)
    {
        word.insert(key_of(cell));
        letters += board_letters[key_of(cell)];
    }
    void empty_word()
    {
        word.clear();
        letters.clear();
    }
    // Gives an empty string when nothing was said, so comparisons with a phrase simply fail.
    std::string last_said() const { return said.empty() ? std::string() : said.back().first; }

    std::vector<int> lengths;
    std::vector<std::pair<std::string, float>> said;
    // Tests set this directly to stand for a mascot that keeps talking or has fallen silent.
    bool talking = false;
    int stops = 0;
    int clears = 0;
    std::set<Key> word;
    std::string letters;
    bool priced = false;
    std::map<Key, char> board_letters;
    std::set<Key> hinted;
    std::vector<std::string> shown;
    std::set<Key> locked;
    // Starts enabled. A script that fails on load must leave it so, as BadTutorialFile checks.
    bool input = true;
    bool swap = false;
};

// Three words of 3, 3 and 4 cells, ten distinct cells in all. The second word's first value is
// longer than one character, and only its first character reaches the board.
const char* const three_words = R"(<?xml version="1.0"?>
<tutorial_file>
  <tutorial>
    <first_word>
      <letter_1 line="0" index="0" value="f"/>
      <letter_2 line="0" index="1" value="u"/>
      <letter_3 line="0" index="2" value="n"/>
    </first_word>
    <second_word>
      <letter_1 line="0" index="3" value="now"/>
      <letter_2 line="0" index="4" value="o"/>
      <letter_3 line="0" index="5" value="w"/>
    </second_word>
    <third_word>
      <letter_1 line="1" index="1" value="p"/>
      <letter_2 line="1" index="2" value="l"/>
      <letter_3 line="1" index="3" value="a"/>
      <letter_4 line="1" index="4" value="y"/>
    </third_word>
  </tutorial>
</tutorial_file>
)";

using testsupport::step_seconds;

// The phrase of that name as the script says it: the text of the skin the process holds
// (other suites of this program may have left one), else the key.
std::string phrase(const char* name)
{
    const std::string key = std::string("root/tutorial/@") + name;
    const quarn::tinbox::Skin* skin = quarn::tinbox::Skin::instance();
    return skin ? skin->text(key) : key;
}

class TutorialScriptTest : public ::testing::Test {
protected:
    // Writes the text, then builds a new script over the recording. The constructor already places
    // the letters, since board_letters is checked right after. Assigning script destroys any
    // earlier one first.
    lx::TutorialScript& make(const std::string& text = three_words)
    {
        testsupport::write_file(file, text);
        script = std::make_unique<lx::TutorialScript>(tutorial, file);
        return *script;
    }
    // Steps until the script reaches the step (at most a minute of steps).
    void run_to(int step)
    {
        // Stops as soon as the step is reached or passed. The assertion after the loop catches
        // both an overshoot and a step never reached.
        for (int i = 0; i < 2000 && script->step() < step; ++i)
            advance();
        ASSERT_EQ(script->step(), step);
    }
    void advance(float seconds = step_seconds) { script->update(seconds); }
    // Updates before each pick so the script has unlocked the next cell. The assertion checks that
    // guiding allowed that cell. The last update lets the script see the finished word.
    void spell(const std::vector<CellCoordinate>& cells)
    {
        for (const CellCoordinate& cell : cells) {
            advance();
            ASSERT_TRUE(tutorial.is_cell_selectable(cell));
            tutorial.pick(cell);
        }
        advance();
    }
    // Tells the script, then empties the word as the game would after a submission, then updates
    // so the script can react.
    void submit()
    {
        script->on_word_submitted();
        tutorial.empty_word();
        advance();
    }

    // Members are built in declaration order, so dir exists before file asks it for a path. They
    // are destroyed in reverse order, so the script goes before the tutorial it was built over.
    testsupport::TempDir dir;
    std::string file = dir.file("tutorial.xml");
    RecordingTutorial tutorial;
    std::unique_ptr<lx::TutorialScript> script;
};

TEST_F(TutorialScriptTest, ThePreparedWordsGoOnTheBoardInFileOrder)
{
    lx::TutorialScript& made = make();
    EXPECT_EQ(made.step(), 0);
    ASSERT_EQ(made.first_word().size(), 3u);
    ASSERT_EQ(made.second_word().size(), 3u);
    ASSERT_EQ(made.third_word().size(), 4u);
    EXPECT_EQ(made.third_word()[0], (CellCoordinate{1, 1}));
    EXPECT_EQ(made.third_word()[3], (CellCoordinate{1, 4}));
    // Board letters come from the file: 'n' at {0, 3} and 'y' at {1, 4}.
    EXPECT_EQ(tutorial.board_letters.at({0, 3}), 'n') << "a value's first character is the letter";
    EXPECT_EQ(tutorial.board_letters.at({1, 4}), 'y');
    // Ten letters: 3 + 3 + 4, one per cell of the three words.
    EXPECT_EQ(tutorial.board_letters.size(), 10u);
    EXPECT_FALSE(made.has_failed());
}

TEST_F(TutorialScriptTest, TheHelloLastsSixSecondsAndStopsHalfASecondBeforeTheEnd)
{
    make();
    advance();
    ASSERT_EQ(script->step(), 1);
    ASSERT_EQ(tutorial.said.size(), 1u);
    EXPECT_EQ(tutorial.said[0].second, 0.0f) << "kept until stopped";
    // The six seconds count from the update that entered step 1. After 5.25 s, 0.75 s remain and
    // the mascot still talks. After 5.75 s, only 0.25 s remain, inside the last half second, so
    // the phrase is stopped. The final 0.25 s reaches six seconds and step 2 starts.
    advance(5.25f);
    EXPECT_TRUE(tutorial.talking) << "0.75 s left";
    advance(0.5f);
    EXPECT_FALSE(tutorial.talking) << "0.25 s left";
    EXPECT_EQ(script->step(), 1);
    advance(0.25f);
    EXPECT_EQ(script->step(), 2);
    EXPECT_EQ(tutorial.last_said(), phrase("select_first_word"));
    // The first word's prompt lasts ten seconds, and all three of its cells are hinted at once.
    EXPECT_EQ(tutorial.said.back().second, 10.0f);
    EXPECT_EQ(tutorial.hinted, (std::set<Key>{{0, 0}, {0, 1}, {0, 2}}));
}

TEST_F(TutorialScriptTest, GuidingUnlocksOnlyTheWordUpToItsNextCell)
{
    make();
    run_to(2);
    advance();
    // Only the first cell is open. Each pick opens the next one and keeps the earlier ones open.
    EXPECT_EQ(tutorial.free_cells(), (std::set<Key>{{0, 0}}));
    tutorial.pick({0, 0});
    advance();
    EXPECT_EQ(tutorial.free_cells(), (std::set<Key>{{0, 0}, {0, 1}}));
    tutorial.pick({0, 1});
    advance();
    EXPECT_EQ(tutorial.free_cells(), (std::set<Key>{{0, 0}, {0, 1}, {0, 2}}));
    EXPECT_EQ(script->step(), 2);
    tutorial.pick({0, 2});
    advance();
    EXPECT_EQ(script->step(), 3);
    // Once the word is complete every cell is locked and the hints give way to the submit hint.
    EXPECT_TRUE(tutorial.free_cells().empty()) << "the word waits for its submission";
    EXPECT_TRUE(tutorial.hinted.empty());
    EXPECT_EQ(tutorial.shown, (std::vector<std::string>{"submit"}));
    EXPECT_EQ(tutorial.last_said(), phrase("submit_after_first_word"));
}

TEST_F(TutorialScriptTest, TheSecondWordShowsTheTasksAtItsSecondLetterWithInputOff)
{
    make();
    run_to(2);
    spell(script->first_word());
    // Thirty updates without a submission leave the script waiting at step 3.
    for (int i = 0; i < 30; ++i)
        advance();
    EXPECT_EQ(script->step(), 3) << "nothing until a submission";
    submit();
    ASSERT_EQ(script->step(), 4);
    EXPECT_FALSE(tutorial.input) << "the second word's letters cannot be taken back";
    EXPECT_TRUE(tutorial.shown.empty());
    EXPECT_EQ(tutorial.hinted, (std::set<Key>{{0, 3}, {0, 4}, {0, 5}}));
    EXPECT_EQ(tutorial.last_said(), phrase("select_second_word"));

    // The first letter of the second word moves to phase 1 and silences the mascot. The second
    // moves to phase 2, with the task hint and a 15-second phrase.
    tutorial.pick({0, 3});
    advance();
    EXPECT_EQ(script->phase(), 1);
    EXPECT_FALSE(tutorial.talking);
    tutorial.pick({0, 4});
    advance();
    EXPECT_EQ(script->phase(), 2);
    EXPECT_EQ(tutorial.shown, (std::vector<std::string>{"task"}));
    EXPECT_EQ(tutorial.said.back(), std::make_pair(phrase("task_phrase"), 15.0f));
    tutorial.pick({0, 5});
    advance();
    EXPECT_EQ(script->step(), 5);
    EXPECT_TRUE(tutorial.shown.empty()) << "the task hint is cleared";
    EXPECT_EQ(tutorial.last_said(), phrase("submit_after_second_word"));

    submit();
    ASSERT_EQ(script->step(), 6);
    EXPECT_FALSE(tutorial.input);
    EXPECT_EQ(tutorial.hinted, (std::set<Key>{{1, 1}, {1, 2}, {1, 3}, {1, 4}}));
    advance();
    // The third word is guided like the first, starting from its first cell {1, 1}.
    EXPECT_EQ(tutorial.free_cells(), (std::set<Key>{{1, 1}}));
}

// Plays the three prepared words to the new-row step.
class NewRowStep : public TutorialScriptTest {
protected:
    void SetUp() override
    {
        make();
        run_to(2);
        spell(script->first_word());
        submit();
        spell(script->second_word());
        submit();
        advance();
        spell(script->third_word());
        ASSERT_EQ(script->step(), 7);
        EXPECT_EQ(tutorial.last_said(), phrase("submit_after_third_word"));
        submit();
        ASSERT_EQ(script->step(), 8);
        // 24 = 4 lines × 6 cells, all unlocked once the third word is submitted.
        EXPECT_TRUE(tutorial.free_cells().size() == 24u) << "every cell free again";
        EXPECT_EQ(tutorial.said.back(), std::make_pair(phrase("new_row_arrive"), 0.0f));
    }
};

TEST_F(NewRowStep, EndsAfterElevenSecondsWhileTheMascotTalks)
{
    // The step lasts eleven seconds. At 9.9 s more than a second remains and the mascot talks. At
    // 10.1 s the step is inside its last second, so the phrase is stopped.
    advance(9.9f);
    EXPECT_TRUE(tutorial.talking);
    advance(0.2f);
    EXPECT_FALSE(tutorial.talking) << "stopped in its last second";
    // Once stopped, the silent mascot ends the step at the next update.
    advance(0.01f);
    EXPECT_EQ(script->step(), 9);
}

TEST_F(NewRowStep, EndsAfterElevenSecondsAtTheLatest)
{
    // Setting talking before every second stands for a mascot that never falls silent. Ten seconds
    // keep step 8, and the eleventh ends it.
    for (int i = 0; i < 10; ++i) {
        tutorial.talking = true;
        advance(1.0f);
        EXPECT_EQ(script->step(), 8) << i;
    }
    tutorial.talking = true;
    advance(1.0f);
    EXPECT_EQ(script->step(), 9);
}

TEST_F(NewRowStep, EndsAtOnceWhenTheMascotFallsSilent)
{
    // Silence ends the step at the next update, however little time has passed.
    advance(1.0f);
    EXPECT_EQ(script->step(), 8);
    tutorial.talking = false;
    advance(0.01f);
    EXPECT_EQ(script->step(), 9);
}

TEST_F(NewRowStep, EndsAtOnceOnASubmissionAndForgetsIt)
{
    advance(1.0f);
    // A submission in step 8 ends it at the next update, and the flag is cleared. Step 9 therefore
    // does not count this submission as its own.
    script->on_word_submitted();
    advance(0.01f);
    ASSERT_EQ(script->step(), 9);
    EXPECT_FALSE(script->submitted()) << "step 9 waits for a word of its own";
    EXPECT_TRUE(tutorial.input);
    EXPECT_TRUE(tutorial.swap);
    // Step 9 gives back board input, turns on word swapping and says a ten-second phrase.
    EXPECT_EQ(tutorial.said.back(), std::make_pair(phrase("select_manual_1"), 10.0f));
    advance();
    EXPECT_EQ(script->step(), 9);
}

TEST_F(NewRowStep, TheFreeWordsEndTheTutorialWithADearerLetter)
{
    // Falling silent reaches step 9 at once, without waiting out the eleven seconds.
    tutorial.talking = false;
    advance();
    ASSERT_EQ(script->step(), 9);
    submit();
    ASSERT_EQ(script->step(), 10);
    EXPECT_EQ(tutorial.shown, (std::vector<std::string>{"bottle"}));
    // Letters are set directly, because the script reads word_letters(). One letter gives phase 1,
    // and three are needed to leave step 10.
    tutorial.letters = "a";
    advance();
    EXPECT_EQ(script->phase(), 1);
    tutorial.letters = "ab";
    advance();
    EXPECT_EQ(script->step(), 10) << "two letters are not enough";
    tutorial.letters = "abc";
    advance();
    ASSERT_EQ(script->step(), 11);
    EXPECT_TRUE(tutorial.shown.empty());
    EXPECT_EQ(tutorial.last_said(), phrase("after_select_manual_3"));

    // A dearer letter counts only after a submission.
    tutorial.priced = true;
    advance();
    EXPECT_EQ(script->step(), 11);
    tutorial.priced = false;
    // The submission alone only sets phase 1. The dearer letter seen on the next update then moves
    // to step 12.
    submit();
    EXPECT_EQ(script->phase(), 1);
    EXPECT_EQ(script->step(), 11);
    tutorial.priced = true;
    advance();
    ASSERT_EQ(script->step(), 12);
    EXPECT_EQ(tutorial.said.back(), std::make_pair(phrase("cell_price_group"), 10.0f));
    // Step 12 is the last, and further updates keep it.
    advance();
    EXPECT_EQ(script->step(), 12) << "the last step stays";
}

// name labels the case. An empty text means no file is written. logged must appear in the game
// log.
struct BadFile {
    const char* name;
    std::string text;
    const char* logged;
};

std::string with_third_word(const std::string& third)
{
    return std::string(R"(<tutorial_file><tutorial>
  <first_word><letter_1 line="0" index="0" value="f"/></first_word>
  <second_word><letter_1 line="0" index="1" value="n"/></second_word>
  <third_word>)") + third + "</third_word></tutorial></tutorial_file>";
}

class BadTutorialFile : public TutorialScriptTest, public ::testing::WithParamInterface<BadFile> {};

TEST_P(BadTutorialFile, IsLoggedEndsTheTutorialAndLeavesTheBoard)
{
    gametest::GameLogSink log;
    // An empty text opens a path where no file was ever written.
    if (GetParam().text.empty())
        script = std::make_unique<lx::TutorialScript>(tutorial, dir.file("missing.xml"));
    else
        make(GetParam().text);
    EXPECT_TRUE(script->has_failed());
    EXPECT_EQ(script->step(), lx::TutorialScript::last_step);
    // Even in the cases where the first two words are valid, no letter is written. Every cell is
    // checked before any letter is placed.
    EXPECT_TRUE(tutorial.board_letters.empty()) << "no letter is changed";
    EXPECT_NE(log.text().find(GetParam().logged), std::string::npos) << log.text();
    // After a failure, updates stay at the last step and say, lock and disable nothing.
    for (int i = 0; i < 3; ++i)
        advance();
    EXPECT_EQ(script->step(), lx::TutorialScript::last_step);
    EXPECT_TRUE(tutorial.said.empty());
    EXPECT_TRUE(tutorial.locked.empty());
    EXPECT_TRUE(tutorial.input);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BadTutorialFile,
    ::testing::Values(BadFile{"Missing", "", "cannot read"},
                      BadFile{"LineOffTheBoard", with_third_word(R"(<letter_1 line="4" index="0" value="a"/>)"),
                              "does not have"},
                      BadFile{"IndexOffTheLine", with_third_word(R"(<letter_1 line="1" index="6" value="a"/>)"),
                              "does not have"},
                      BadFile{"NegativeLine", with_third_word(R"(<letter_1 line="-1" index="0" value="a"/>)"),
                              "does not have"},
                      BadFile{"NoThirdWord", with_third_word(""), "no third_word"},
                      BadFile{"EmptyLetter", with_third_word(R"(<letter_1 line="1" index="0" value=""/>)"),
                              "has no letter"},
                      BadFile{"LineNotANumber", with_third_word(R"(<letter_1 line="one" index="0" value="a"/>)"),
                              "Cannot convert"}),
    [](const ::testing::TestParamInfo<BadFile>& info) { return std::string(info.param.name); });

TEST_F(TutorialScriptTest, ARestartPutsTheLettersBackAndStartsOver)
{
    make();
    run_to(2);
    spell(script->first_word());
    submit();
    ASSERT_EQ(script->step(), 4);
    ASSERT_FALSE(tutorial.input);
    // Clearing the board shows that restart writes all ten letters again.
    tutorial.board_letters.clear();
    tutorial.empty_word();

    script->restart();
    EXPECT_EQ(script->step(), 0);
    EXPECT_EQ(script->phase(), 0);
    EXPECT_FALSE(script->submitted());
    EXPECT_TRUE(tutorial.input);
    EXPECT_TRUE(tutorial.locked.empty());
    EXPECT_TRUE(tutorial.hinted.empty());
    EXPECT_TRUE(tutorial.shown.empty());
    EXPECT_FALSE(tutorial.talking);
    EXPECT_EQ(tutorial.board_letters.size(), 10u);
    EXPECT_EQ(tutorial.board_letters.at({0, 0}), 'f');

    advance();
    EXPECT_EQ(script->step(), 1) << "the hello again";
    // After the restart the hello plays again, then the first word is guided from its first cell.
    run_to(2);
    advance();
    EXPECT_EQ(tutorial.free_cells(), (std::set<Key>{{0, 0}})) << "the first word again";
}

TEST_F(TutorialScriptTest, ARestartAfterTheEndChangesNothing)
{
    // A missing file leaves the script failed at the last step. The restart then keeps the lock
    // the test made and places no letter.
    script = std::make_unique<lx::TutorialScript>(tutorial, dir.file("missing.xml"));
    tutorial.lock_cell({0, 0});
    script->restart();
    EXPECT_EQ(script->step(), lx::TutorialScript::last_step);
    EXPECT_TRUE(tutorial.board_letters.empty());
    EXPECT_EQ(tutorial.locked.size(), 1u);
}

TEST_F(TutorialScriptTest, ARestartOnABoardThatLacksTheCellsEndsTheTutorial)
{
    make();
    run_to(2);
    tutorial.lengths = {6};
    tutorial.board_letters.clear();
    script->restart();
    EXPECT_TRUE(script->has_failed());
    EXPECT_EQ(script->step(), lx::TutorialScript::last_step);
    EXPECT_TRUE(tutorial.board_letters.empty());
}

} // namespace
