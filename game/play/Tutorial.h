#pragma once
#include <memory>
#include <string>
#include <vector>

namespace quarn::lexorb {

class Chameleon;
class Game;
class InterfaceHint;
class VocabularySymbolStat;

// A cell by the index of its line in the board's line list and its index in that line.
struct CellCoordinate {
    int line = 0;
    int index = 0;
    friend bool operator==(const CellCoordinate&, const CellCoordinate&) = default;
};

// What the tutorial script may do to the running game: talk through the mascot, read the
// word, prepare and hint cells, lock them and point at parts of the screen. Operations
// taking a coordinate throw std::out_of_range ("vector") for a cell the board lacks.
class Tutorial {
public:
    virtual ~Tutorial() = default;
    // 0 seconds keeps the phrase until it is stopped.
    virtual void say(const std::string& text, float seconds) = 0;
    virtual bool is_talking() = 0;
    virtual void stop_phrase() = 0;
    virtual bool is_cell_in_word(const CellCoordinate& cell) = 0;
    virtual std::string word_letters() = 0;
    virtual bool word_has_priced_cell() = 0;
    virtual void set_cell_letter(const CellCoordinate& cell, char letter) = 0;
    virtual void hint_cell(const CellCoordinate& cell) = 0;
    virtual void show_submit_hint() = 0;
    virtual void show_bottle_hint() = 0;
    virtual void show_task_hint() = 0;
    virtual void clear_hints() = 0;
    virtual void lock_cell(const CellCoordinate& cell) = 0;
    virtual void unlock_cell(const CellCoordinate& cell) = 0;
    virtual void lock_all_cells() = 0;
    virtual void unlock_all_cells() = 0;
    virtual bool is_cell_selectable(const CellCoordinate& cell) = 0;
    // Off, the word's cells can be neither removed nor cleared.
    virtual void set_board_input_enabled(bool enabled) = 0;
    virtual void set_word_swap_enabled(bool enabled) = 0;
    // Reserved; throws "NOT IMPLEMENTED".
    virtual void reserved() = 0;
};

// The tutorial over the game screen's mascot and the running game. The game and the
// mascot must outlive it.
class SimpleTutorial : public Tutorial {
public:
    SimpleTutorial(Chameleon& chameleon, Game& game, VocabularySymbolStat* symbol_stat);
    ~SimpleTutorial() override;

    void say(const std::string& text, float seconds) override;
    bool is_talking() override;
    void stop_phrase() override;
    bool is_cell_in_word(const CellCoordinate& cell) override;
    std::string word_letters() override;
    bool word_has_priced_cell() override;
    void set_cell_letter(const CellCoordinate& cell, char letter) override;
    void hint_cell(const CellCoordinate& cell) override;
    void show_submit_hint() override;
    void show_bottle_hint() override;
    void show_task_hint() override;
    void clear_hints() override;
    void lock_cell(const CellCoordinate& cell) override;
    void unlock_cell(const CellCoordinate& cell) override;
    void lock_all_cells() override;
    void unlock_all_cells() override;
    bool is_cell_selectable(const CellCoordinate& cell) override;
    void set_board_input_enabled(bool enabled) override;
    void set_word_swap_enabled(bool enabled) override;
    void reserved() override;

    // The interface hints shown since the last clear_hints.
    const std::vector<std::shared_ptr<InterfaceHint>>& shown_hints() const { return hints_; }

private:
    void show_stroke_hint(const std::string& name);
    void add_hint(std::shared_ptr<InterfaceHint> hint);

    Chameleon& chameleon_;
    Game& game_;
    VocabularySymbolStat* symbol_stat_;
    std::vector<std::shared_ptr<InterfaceHint>> hints_;
};

} // namespace quarn::lexorb
