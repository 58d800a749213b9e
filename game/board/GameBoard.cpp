/*
 * Keeps a level's cells and lines, the word being spelt, and the locked and hovered cells, and
 * streams them in one fixed field order. Selection runs through set_hovered, which moves the
 * cell_active flag, then select_hovered, which puts a linked copy of the hovered cell into the
 * word and selected_ and flags the board cell cell_selected. deselect and clear_word undo this
 * through the links. After each change mark_word_cells flags every word cell valid or invalid, and
 * clear_word_marked leaves a one-shot mark that take_word_cleared hands out once.
 */
#include "game/board/GameBoard.h"

#include "core/ContainerStream.h"
#include "core/Factory.h"
#include "core/SharedStream.h"
#include "game/board/BonusManager.h"
#include "game/board/Word.h"
#include "tinbox/gui/AnimationSpot.h"

#include <algorithm>
#include <utility>

QUARN_STREAM_FACTORY(quarn::lexorb::SimpleGameBoard, "class quarn::lexorb::SimpleGameBoard");

namespace quarn::lexorb {

SimpleGameBoard::SimpleGameBoard() = default;

SimpleGameBoard::SimpleGameBoard(std::shared_ptr<Vocabulary> vocabulary, std::weak_ptr<VocabularySymbolStat> stats,
                                 std::shared_ptr<BonusManager> bonuses, int max_word_length)
    : word_(std::make_shared<SimpleWord>(std::move(vocabulary), std::move(stats))),
      bonuses_(std::move(bonuses)),
      max_word_length_(max_word_length)
{
}

SimpleGameBoard::~SimpleGameBoard() = default;

void SimpleGameBoard::save(io::OStream& out) const
{
    // Version 0 goes first; load reads it but never branches on it, so load must read the fields
    // in exactly this order.
    out.write_u32(0);
    io::write_vector(out, cells_);
    io::write_set(out, locked_);
    io::write_vector(out, lines_);
    io::write_vector(out, selected_);
    io::write_shared(out, word_);
    io::write_shared(out, bonuses_);
    cell_view_.save(out);
    hints_.save(out);
    out.write(max_word_length_);
    out.write(input_enabled_);
}

void SimpleGameBoard::load(io::IStream& in)
{
    std::uint32_t version = 0;
    in.read_u32(version);
    io::read_vector(in, cells_);
    io::read_set(in, locked_);
    // A null entry read back is dropped, since lock_cell never admits one.
    locked_.erase(nullptr);
    io::read_vector(in, lines_);
    io::read_vector(in, selected_);
    io::read_shared(in, word_);
    io::read_shared(in, bonuses_);
    cell_view_.load(in);
    hints_.load(in);
    in.read(max_word_length_);
    in.read(input_enabled_);
    // The hover and the cleared mark are not saved, so a loaded board starts with neither.
    hovered_.reset();
    word_cleared_ = false;
    // Nulls are dropped here because count_letter dereferences every cell without a check.
    std::erase(cells_, nullptr);
    std::erase(lines_, nullptr);
    std::erase(selected_, nullptr);
    // A stream with no word still leaves the board holding an empty one.
    if (!word_)
        word_ = std::make_shared<SimpleWord>();
}

void SimpleGameBoard::add_cell(const CellRef& cell)
{
    cells_.push_back(cell);
    cell_view_.add(cell);
}

void SimpleGameBoard::clear()
{
    cells_.clear();
    selected_.clear();
    locked_.clear();
    if (word_)
        word_->clear();
    hovered_.reset();
    cell_view_.clear();
    lines_.clear();
}

void SimpleGameBoard::add_line(const std::shared_ptr<CellLine>& line)
{
    lines_.push_back(line);
}

bool SimpleGameBoard::set_hovered(const CellRef& cell)
{
    // The result tells the caller whether the hover changed; passing a null cell just drops the
    // hover.
    if (hovered_ == cell)
        return false;
    if (hovered_)
        hovered_->clear_flags(cell_active);
    hovered_ = cell;
    if (hovered_)
        hovered_->set_flags(cell_active);
    return true;
}

bool SimpleGameBoard::select_hovered()
{
    if (!hovered_ || !word_ || !is_selectable(hovered_))
        return false;
    // With max_word_length_ 6 and six cells already spelt, a seventh is refused; the default of 0
    // refuses every cell. A cell already flagged cell_selected cannot go in twice.
    if (static_cast<int>(word_->cells().size()) >= max_word_length_ || hovered_->has_flags(cell_selected))
        return false;
    const CellRef board_cell = hovered_;
    // The copy is made before the board cell gets cell_selected, so it cannot take that flag from
    // it. deselect tells the two apart by that flag and reaches the other cell through the two-way
    // link.
    const CellRef copy = std::make_shared<Cell>(*board_cell);
    board_cell->set_flags(cell_selected);
    selected_.push_back(copy);
    board_cell->set_linked(copy);
    copy->set_linked(board_cell);
    word_->append(copy);
    // The bonus is cloned onto the copy, and deselect detaches it from the copy.
    if (bonuses_)
        if (const BonusRef bonus = bonuses_->bonus_at(board_cell))
            bonuses_->attach(copy, bonus->clone());
    mark_word_cells();
    return true;
}

bool SimpleGameBoard::deselect(const CellRef& cell)
{
    if (!input_enabled_ || !cell || !word_)
        return false;
    const bool is_board_cell = cell->has_flags(cell_selected);
    const CellRef board_cell = is_board_cell ? cell : cell->linked();
    const CellRef word_cell = is_board_cell ? cell->linked() : cell;
    // Only a word cell still in selected_ changes anything; otherwise the result is still true and
    // the flags are just refreshed.
    const auto it = std::find(selected_.begin(), selected_.end(), word_cell);
    if (it != selected_.end()) {
        if (board_cell)
            board_cell->clear_flags(cell_selected);
        selected_.erase(it);
        word_->remove(word_cell);
        if (bonuses_)
            bonuses_->detach(word_cell);
    }
    // The removed copy is no longer in the word, so it keeps its last valid or invalid flag.
    mark_word_cells();
    return true;
}

bool SimpleGameBoard::clear_word()
{
    // This check must stay before the loop: with input disabled, deselect removes nothing, so the
    // loop would never end.
    if (!input_enabled_)
        return false;
    while (!selected_.empty()) {
        const CellRef last = selected_.back();
        deselect(last);
    }
    return true;
}

void SimpleGameBoard::clear_word_marked()
{
    clear_word();
    word_cleared_ = true;
}

bool SimpleGameBoard::take_word_cleared()
{
    return std::exchange(word_cleared_, false);
}

void SimpleGameBoard::lock_cell(const CellRef& cell)
{
    if (cell)
        locked_.insert(cell);
}

void SimpleGameBoard::unlock_cell(const CellRef& cell)
{
    locked_.erase(cell);
}

void SimpleGameBoard::lock_cells(const CellList& cells)
{
    for (const CellRef& cell : cells)
        lock_cell(cell);
}

void SimpleGameBoard::unlock_cells(const CellList& cells)
{
    for (const CellRef& cell : cells)
        unlock_cell(cell);
}

bool SimpleGameBoard::is_selectable(const CellRef& cell) const
{
    // Every cell outside the locked set counts as selectable, null included.
    return locked_.count(cell) == 0;
}

BoardLetters::Count SimpleGameBoard::count_letter(char letter) const
{
    // For example, ten cells with two hidden and three visible 'e' give visible 8 and with_letter
    // 3.
    Count count;
    for (const CellRef& cell : cells_) {
        if (cell->is_hidden())
            continue;
        ++count.visible;
        if (cell->letter() == letter)
            ++count.with_letter;
    }
    return count;
}

void SimpleGameBoard::mark_word_cells()
{
    if (!word_)
        return;
    // Validity is judged once for the whole word, and every word cell gets the same flag.
    const bool valid = word_->validate();
    for (const CellRef& cell : word_->cells()) {
        cell->clear_flags(cell_normal);
        if (valid) {
            cell->clear_flags(cell_invalid);
            cell->set_flags(cell_valid);
        } else {
            cell->clear_flags(cell_valid);
            cell->set_flags(cell_invalid);
        }
    }
}

void draw_spots(const SpotList& effects, Zesty::Graphics& graphics)
{
    for (const auto& spot : effects)
        spot->draw(&graphics);
}

void update_spots(SpotList& effects, float seconds)
{
    // A spot that has stopped playing is removed without a final update; the rest advance by
    // seconds.
    std::erase_if(effects, [seconds](const std::shared_ptr<tinbox::AnimationSpot>& spot) {
        if (!spot->is_playing())
            return true;
        spot->update(seconds);
        return false;
    });
}

} // namespace quarn::lexorb
