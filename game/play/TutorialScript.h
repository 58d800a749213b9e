#pragma once
#include "game/play/Tutorial.h"
#include "tinbox/FlatXmlDocument.h"

#include <string>
#include <vector>

namespace quarn::lexorb {

// The tutorial's thirteen steps: three prepared words spelt cell by cell and submitted,
// a new row watched, then a free word of more than two letters and one with a dearer
// letter. The words come from the tutorial file, the phrases from the skin's texts under
// "root/tutorial". At the last step the current player's tutorial is done.
class TutorialScript {
public:
    static constexpr int last_step = 12;

    // Reads the file (the language's tutorial file by default) and puts the prepared
    // words' letters on the board. A file that cannot be read, lacks a word or names a
    // cell the board does not have is logged and ends the tutorial at once.
    explicit TutorialScript(Tutorial& tutorial);
    TutorialScript(Tutorial& tutorial, const std::string& file_name);

    // Runs the current step. A step on a board without the prepared words' cells does
    // nothing.
    void update(float seconds);
    void on_word_submitted();
    // For a restarted level: the prepared letters go on the rebuilt board again and the
    // script starts over, with no hints, every cell free and the input on. Nothing once
    // the tutorial is done.
    void restart();

    int step() const { return step_; }
    float timer() const { return timer_; }
    bool submitted() const { return submitted_; }
    int phase() const { return phase_; }
    const std::vector<CellCoordinate>& first_word() const { return first_word_; }
    const std::vector<CellCoordinate>& second_word() const { return second_word_; }
    const std::vector<CellCoordinate>& third_word() const { return third_word_; }
    // The prepared words could not be placed; the script only ends the tutorial.
    bool has_failed() const { return failed_; }

private:
    struct Letter {
        CellCoordinate cell;
        char value = 0;
    };

    void run_step(float seconds);
    void read_words(const std::string& file_name);
    bool place_letters();
    void fail(const std::string& reason);
    // False while the word is not complete: only the word's cells up to its first one
    // outside the current word can then be selected.
    bool guide(const std::vector<CellCoordinate>& word);
    void say(const char* name, float seconds);
    void hint_word(const std::vector<CellCoordinate>& word);
    void finish();

    Tutorial& tutorial_;
    int step_ = 0;
    float timer_ = 0.0f;
    bool submitted_ = false;
    tinbox::FlatXmlDocument file_;
    std::vector<CellCoordinate> first_word_;
    std::vector<CellCoordinate> second_word_;
    std::vector<CellCoordinate> third_word_;
    int phase_ = 0;
    std::vector<Letter> letters_;
    bool failed_ = false;
    std::string file_name_;
};

// Marks the current player's tutorial done; nothing without a current player.
void set_tutorial_done();
// The current player's name; empty without one.
std::string tutorial_player_name();

} // namespace quarn::lexorb
