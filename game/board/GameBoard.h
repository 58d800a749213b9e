#pragma once
#include "core/StreamObject.h"
#include "game/board/BoardCells.h"
#include "game/board/Cell.h"
#include "game/words/SymbolStat.h"

#include <memory>
#include <set>
#include <vector>

namespace quarn::tinbox {
class AnimationSpot;
}

namespace quarn::lexorb {

class BonusManager;
class VocabularySymbolStat;
class SimpleWord;
class Vocabulary;

using SpotList = std::vector<std::shared_ptr<tinbox::AnimationSpot>>;
using LineList = std::vector<std::shared_ptr<CellLine>>;

// The playing field: every cell of the level, its lines, the word being spelt, the
// hovered and the locked cells and the input switch. It tells the letter generator how
// much of it a letter fills.
class GameBoard : public BoardLetters {
public:
    virtual SimpleWord* word() = 0;
    virtual const CellList& cells() const = 0;
    virtual const CellList& selected_cells() const = 0;
    virtual BoardCells* cell_view() = 0;
    virtual CellHint* hints() = 0;
    virtual SpotList& effects() = 0;
    virtual void add_cell(const CellRef& cell) = 0;
    virtual void clear() = 0;
    virtual void add_line(const std::shared_ptr<CellLine>& line) = 0;
    virtual const LineList& lines() const = 0;
    virtual bool set_hovered(const CellRef& cell) = 0;
    virtual bool select_hovered() = 0;
    virtual bool deselect(const CellRef& cell) = 0;
    virtual bool clear_word() = 0;
    virtual void clear_word_marked() = 0;
    virtual bool take_word_cleared() = 0;
    virtual void lock_cell(const CellRef& cell) = 0;
    virtual void unlock_cell(const CellRef& cell) = 0;
    virtual void lock_cells(const CellList& cells) = 0;
    virtual void unlock_cells(const CellList& cells) = 0;
    virtual bool is_selectable(const CellRef& cell) const = 0;
    virtual void set_input_enabled(bool enabled) = 0;
    virtual bool input_enabled() const = 0;
};

class SimpleGameBoard : public GameBoard {
public:
    // For loading: no word until one is read.
    SimpleGameBoard();
    SimpleGameBoard(std::shared_ptr<Vocabulary> vocabulary, std::weak_ptr<VocabularySymbolStat> stats,
                    std::shared_ptr<BonusManager> bonuses, int max_word_length);
    ~SimpleGameBoard() override;

    void save(io::OStream& out) const override;
    void load(io::IStream& in) override;

    SimpleWord* word() override { return word_.get(); }
    const CellList& cells() const override { return cells_; }
    const CellList& selected_cells() const override { return selected_; }
    BoardCells* cell_view() override { return &cell_view_; }
    CellHint* hints() override { return &hints_; }
    SpotList& effects() override { return effects_; }
    void add_cell(const CellRef& cell) override;
    // Also forgets the locked cells: a finished level's cells would stay locked (and be
    // saved) for good.
    void clear() override;
    void add_line(const std::shared_ptr<CellLine>& line) override;
    const LineList& lines() const override { return lines_; }
    bool set_hovered(const CellRef& cell) override;
    bool select_hovered() override;
    bool deselect(const CellRef& cell) override;
    bool clear_word() override;
    void clear_word_marked() override;
    bool take_word_cleared() override;
    void lock_cell(const CellRef& cell) override;
    void unlock_cell(const CellRef& cell) override;
    void lock_cells(const CellList& cells) override;
    void unlock_cells(const CellList& cells) override;
    bool is_selectable(const CellRef& cell) const override;
    void set_input_enabled(bool enabled) override { input_enabled_ = enabled; }
    bool input_enabled() const override { return input_enabled_; }
    // Among the cells that are not hidden.
    Count count_letter(char letter) const override;

    const CellRef& hovered() const { return hovered_; }
    int max_word_length() const { return max_word_length_; }
    const std::shared_ptr<SimpleWord>& word_ref() const { return word_; }
    const std::shared_ptr<BonusManager>& bonus_manager() const { return bonuses_; }
    std::size_t locked_count() const { return locked_.size(); }

private:
    void mark_word_cells();

    CellList cells_;
    CellList selected_;
    std::set<CellRef> locked_;
    std::shared_ptr<SimpleWord> word_;
    std::shared_ptr<BonusManager> bonuses_;
    BoardCells cell_view_;
    CellHint hints_;
    SpotList effects_;
    int max_word_length_ = 0;
    bool input_enabled_ = true;
    CellRef hovered_;
    LineList lines_;
    bool word_cleared_ = false;
};

// Draws every spot of the list; advances those that still play and drops the others.
void draw_spots(const SpotList& effects, Zesty::Graphics& graphics);
void update_spots(SpotList& effects, float seconds);

} // namespace quarn::lexorb
