/*
 * Runs the tutorial as a numbered step machine on top of the Tutorial operations. Construction
 * reads three words of letter cells from a settings file and writes those letters into the board.
 * Any failure logs the reason, jumps to the last step and marks the tutorial done. update, called
 * each frame, runs the current step, and steps that wait for a submission rely on the flag set by
 * on_word_submitted. restart resets the step state and writes the letters again after the level
 * starts over.
 */
#include "game/play/TutorialScript.h"

#include "core/Log.h"
#include "core/TextArguments.h"
#include "game/app/GameLog.h"
#include "game/app/Paths.h"
#include "game/profiles/User.h"
#include "tinbox/gui/Skin.h"

#include <stdexcept>

namespace quarn::lexorb {

namespace {

// Text keys in the skin are this prefix plus the phrase name.
const std::string text_root = "root/tutorial/@";

// Without a skin, the key itself is shown.
std::string skin_text(const std::string& key)
{
    const tinbox::Skin* skin = tinbox::Skin::instance();
    return skin ? skin->text(key) : key;
}

} // namespace

// Does nothing when there is no current user.
void set_tutorial_done()
{
    if (const std::shared_ptr<User> user = app_current_user())
        user->tutorial_done = true;
}

std::string tutorial_player_name()
{
    const std::shared_ptr<User> user = app_current_user();
    return user ? user->name : std::string();
}

TutorialScript::TutorialScript(Tutorial& tutorial) : TutorialScript(tutorial, tutorial_file_path()) {}

TutorialScript::TutorialScript(Tutorial& tutorial, const std::string& file_name)
    : tutorial_(tutorial), file_name_(file_name)
{
    // Letters are placed only when the file read without failure.
    read_words(file_name);
    if (!failed_)
        place_letters();
}

// Going through finish marks the tutorial done, so a broken file ends it for good.
void TutorialScript::fail(const std::string& reason)
{
    log_text(game_log(), "The tutorial ends at once: ") << reason << '\n';
    failed_ = true;
    finish();
}

void TutorialScript::read_words(const std::string& file_name)
{
    if (!file_.load(file_name.c_str())) {
        fail("cannot read " + file_name);
        return;
    }
    // The words are read in this order, and each letter goes both into letters_ and into its
    // word's cell list.
    const struct {
        const char* name;
        std::vector<CellCoordinate>* cells;
    } words[] = {{"first_word", &first_word_}, {"second_word", &second_word_}, {"third_word", &third_word_}};
    try {
        for (const auto& word : words) {
            const std::string base = std::string("tutorial/") + word.name + "/letter_";
            // Letters are numbered from 1 until the first one without a line attribute. With
            // letter_1, letter_2 and letter_4 present, only two are read.
            for (int number = 1;; ++number) {
                const std::string key = base + std::to_string(number);
                if (!file_.has_key(key + "/@line"))
                    break;
                Letter letter;
                letter.cell.line = file_.get_int((key + "/@line").c_str(), 0);
                letter.cell.index = file_.get_int((key + "/@index").c_str(), 0);
                const std::string value = file_.get_string(key + "/@value");
                if (value.empty()) {
                    fail(file_name + ": " + key + " has no letter");
                    return;
                }
                // Only the first character of the value is used.
                letter.value = value[0];
                letters_.push_back(letter);
                word.cells->push_back(letter.cell);
            }
            // Each word needs at least one letter.
            if (word.cells->empty()) {
                fail(file_name + ": no " + word.name);
                return;
            }
        }
    } catch (const std::domain_error& error) {
        // A std::domain_error raised while reading ends the tutorial like any other bad file.
        fail(file_name + ": " + error.what());
    }
}

bool TutorialScript::place_letters()
{
    // Every cell is checked before any letter changes, so a bad file leaves the board as
    // it was dealt.
    try {
        for (const Letter& letter : letters_)
            tutorial_.is_cell_selectable(letter.cell);
    } catch (const std::out_of_range&) {
        fail(file_name_ + " names a cell the board does not have");
        return false;
    }
    for (const Letter& letter : letters_)
        tutorial_.set_cell_letter(letter.cell, letter.value);
    return true;
}

void TutorialScript::finish()
{
    step_ = last_step;
    set_tutorial_done();
}

void TutorialScript::restart()
{
    // A finished or failed tutorial stays finished.
    if (step_ == last_step)
        return;
    tutorial_.stop_phrase();
    tutorial_.clear_hints();
    tutorial_.unlock_all_cells();
    tutorial_.set_board_input_enabled(true);
    step_ = 0;
    timer_ = 0.0f;
    submitted_ = false;
    phase_ = 0;
    // If the restarted board lacks a named cell, this fails and finishes the tutorial.
    place_letters();
}

void TutorialScript::on_word_submitted()
{
    // Input is re-enabled here, and the steps that wait for a submission consume the flag.
    tutorial_.set_board_input_enabled(true);
    submitted_ = true;
}

void TutorialScript::say(const char* name, float seconds)
{
    tutorial_.say(skin_text(text_root + name), seconds);
}

void TutorialScript::hint_word(const std::vector<CellCoordinate>& word)
{
    for (const CellCoordinate& cell : word)
        tutorial_.hint_cell(cell);
}

// Finds the first cell of the word that is not yet selected, locks the whole board, then unlocks
// the cells up to and including it. With three cells and only the first selected, cells 0 and 1
// stay open. Returns true once every cell is in the word.
bool TutorialScript::guide(const std::vector<CellCoordinate>& word)
{
    for (std::size_t next = 0; next < word.size(); ++next) {
        if (tutorial_.is_cell_in_word(word[next]))
            continue;
        tutorial_.lock_all_cells();
        for (std::size_t i = 0; i <= next; ++i)
            tutorial_.unlock_cell(word[i]);
        return false;
    }
    return true;
}

void TutorialScript::update(float seconds)
{
    try {
        run_step(seconds);
    } catch (const std::out_of_range&) {
        // The board has lost the prepared words' cells: the level failed and its board was
        // cleared. The step waits; the restarted level puts the words back.
    }
}

void TutorialScript::run_step(float seconds)
{
    switch (step_) {
    case 0: {
        step_ = 1;
        // The greeting is given 0 seconds, so it lasts until step 1 stops it when its six seconds
        // run out.
        timer_ = 6.0f;
        TextArguments arguments;
        arguments.add("%name%", tutorial_player_name().c_str());
        const tinbox::Skin* skin = tinbox::Skin::instance();
        const std::string key = text_root + "hello";
        tutorial_.say(skin ? skin->text_with_args(key, arguments) : key, 0.0f);
        break;
    }
    case 1:
        // During the last half second the phrase is cut short, so it ends before the next one
        // starts.
        timer_ -= seconds;
        if (timer_ > 0.0f) {
            if (timer_ < 0.5f)
                tutorial_.stop_phrase();
            break;
        }
        step_ = 2;
        tutorial_.stop_phrase();
        say("select_first_word", 10.0f);
        hint_word(first_word_);
        break;
    case 2:
        if (!guide(first_word_))
            break;
        step_ = 3;
        tutorial_.lock_all_cells();
        tutorial_.clear_hints();
        tutorial_.show_submit_hint();
        tutorial_.stop_phrase();
        say("submit_after_first_word", 0.0f);
        break;
    case 3:
        if (!submitted_)
            break;
        // Input stays off until on_word_submitted turns it back on.
        tutorial_.set_board_input_enabled(false);
        submitted_ = false;
        step_ = 4;
        tutorial_.stop_phrase();
        tutorial_.clear_hints();
        say("select_second_word", 10.0f);
        hint_word(second_word_);
        phase_ = 0;
        break;
    case 4: {
        // phase_ makes each reaction happen once: the first letter stops the phrase, and the
        // second shows the task hint and its phrase.
        const std::size_t length = tutorial_.word_letters().size();
        if (phase_ == 0 && length == 1) {
            phase_ = 1;
            tutorial_.stop_phrase();
        } else if (phase_ == 1 && length == 2) {
            phase_ = 2;
            tutorial_.show_task_hint();
            tutorial_.stop_phrase();
            say("task_phrase", 15.0f);
        }
        if (!guide(second_word_))
            break;
        step_ = 5;
        tutorial_.clear_hints();
        tutorial_.stop_phrase();
        say("submit_after_second_word", 15.0f);
        break;
    }
    case 5:
        if (!submitted_)
            break;
        submitted_ = false;
        step_ = 6;
        tutorial_.unlock_all_cells();
        tutorial_.set_board_input_enabled(false);
        tutorial_.stop_phrase();
        say("select_third_word", 0.0f);
        hint_word(third_word_);
        break;
    case 6:
        if (!guide(third_word_))
            break;
        step_ = 7;
        tutorial_.clear_hints();
        tutorial_.stop_phrase();
        say("submit_after_third_word", 15.0f);
        break;
    case 7:
        if (!submitted_)
            break;
        submitted_ = false;
        step_ = 8;
        tutorial_.unlock_all_cells();
        tutorial_.stop_phrase();
        say("new_row_arrive", 0.0f);
        // The new-row phrase gets up to eleven seconds.
        timer_ = 11.0f;
        break;
    case 8:
        timer_ -= seconds;
        // Moves on when the time runs out, a word is submitted or the mascot stops talking. The
        // phrase is cut during the last second.
        if (timer_ > 0.0f && !submitted_ && tutorial_.is_talking()) {
            if (timer_ < 1.0f)
                tutorial_.stop_phrase();
            break;
        }
        submitted_ = false;
        step_ = 9;
        tutorial_.stop_phrase();
        say("select_manual_1", 10.0f);
        tutorial_.set_board_input_enabled(true);
        tutorial_.set_word_swap_enabled(true);
        break;
    case 9:
        if (!submitted_)
            break;
        submitted_ = false;
        step_ = 10;
        tutorial_.clear_hints();
        tutorial_.show_bottle_hint();
        tutorial_.stop_phrase();
        say("after_select_manual_1", 10.0f);
        phase_ = 0;
        break;
    case 10: {
        const std::size_t length = tutorial_.word_letters().size();
        if (phase_ == 0 && length == 1) {
            phase_ = 1;
            tutorial_.stop_phrase();
            break;
        }
        // Waits for a word of three or more letters.
        if (length <= 2)
            break;
        step_ = 11;
        tutorial_.clear_hints();
        tutorial_.stop_phrase();
        say("after_select_manual_3", 10.0f);
        phase_ = 0;
        break;
    }
    case 11:
        // A submission opens phase 1, after which the step waits for a word holding a priced cell.
        if (submitted_) {
            submitted_ = false;
            phase_ = 1;
        }
        if (phase_ != 1 || !tutorial_.word_has_priced_cell())
            break;
        step_ = 12;
        tutorial_.clear_hints();
        tutorial_.stop_phrase();
        say("cell_price_group", 10.0f);
        break;
    default:
        // Every step past the last handled one marks the tutorial done on each update.
        set_tutorial_done();
        break;
    }
}

} // namespace quarn::lexorb
