/*
 * SimpleWord keeps the word's cells next to two strings: typed_, the letters as they were typed
 * with stars kept, and resolved_, the letters after a dictionary lookup. append, remove, clear and
 * swap edit cells_ and typed_ in step and mark the word for a new check. validate then asks the
 * vocabulary once per change, writes the found letters into the star cells and refreshes their
 * price groups. save and load stream the same fields in one fixed order, and load refuses a word
 * whose cells and typed letters differ in number.
 */
#include "game/board/Word.h"

#include "core/ContainerStream.h"
#include "core/Factory.h"
#include "core/SharedStream.h"
#include "game/words/SymbolStat.h"
#include "game/words/Vocabulary.h"

#include <algorithm>
#include <utility>

QUARN_STREAM_FACTORY(quarn::lexorb::SimpleWord, "class quarn::lexorb::SimpleWord");

namespace quarn::lexorb {

SimpleWord::SimpleWord(std::shared_ptr<Vocabulary> vocabulary, std::weak_ptr<VocabularySymbolStat> stats)
    : vocabulary_(std::move(vocabulary)), stats_(std::move(stats)), swap_enabled_(true)
{
}

void SimpleWord::save(io::OStream& out) const
{
    // The version tag is always written as 0; load reads it but never branches on it. Fields
    // follow in the order load expects.
    out.write_u32(0);
    io::write_shared(out, vocabulary_);
    io::write_weak(out, stats_);
    io::write_vector(out, cells_);
    out.write_string(typed_);
    out.write_string(resolved_);
    out.write(swap_enabled_);
}

void SimpleWord::load(io::IStream& in)
{
    std::uint32_t version = 0;
    in.read_u32(version);
    io::read_shared(in, vocabulary_);
    io::read_weak(in, stats_);
    io::read_vector(in, cells_);
    in.read_string(typed_);
    in.read_string(resolved_);
    in.read(swap_enabled_);
    // The hovered cell and the validation cache are not streamed, so they are reset here and the
    // next validate queries the vocabulary again.
    hovered_.reset();
    needs_validation_ = true;
    valid_ = false;
    if (in.failed())
        return;
    if (typed_.size() != cells_.size()) {
        // Each typed letter belongs to the cell at its position.
        cells_.clear();
        typed_.clear();
        resolved_.clear();
        // All three are emptied together, so a later swap or validate never indexes typed_ at a
        // cell position past its end.
        in.fail_data(io::Stream::failbit, "Word has a different number of cells and letters.");
    }
}

void SimpleWord::append(const CellRef& cell)
{
    cells_.push_back(cell);
    // typed_ takes the letter the cell shows right now, so a star cell enters as star_letter and
    // is resolved later by validate.
    typed_.push_back(cell->letter());
    needs_validation_ = true;
}

void SimpleWord::remove(const CellRef& cell)
{
    needs_validation_ = true;
    // A cell that is not in the word leaves the word unchanged, but the next validate still
    // queries again.
    const auto it = std::find(cells_.begin(), cells_.end(), cell);
    if (it == cells_.end())
        return;
    // typed_ is trimmed at the same index before cells_.erase invalidates the iterator, which
    // keeps both aligned; removing the second cell of "CAT" leaves "CT".
    typed_.erase(static_cast<std::size_t>(it - cells_.begin()), 1);
    cells_.erase(it);
}

void SimpleWord::clear()
{
    cells_.clear();
    typed_.clear();
    hovered_.reset();
    needs_validation_ = true;
}

bool SimpleWord::set_hovered(const CellRef& cell)
{
    if (hovered_ == cell)
        return false;
    // The old cell loses cell_active before the new one gets it, so at most one cell carries the
    // flag; passing a null cell just clears it.
    if (hovered_)
        hovered_->clear_flags(cell_active);
    hovered_ = cell;
    if (hovered_)
        hovered_->set_flags(cell_active);
    return true;
}

void SimpleWord::swap(const CellRef& a, const CellRef& b)
{
    if (!swap_enabled_)
        return;
    const auto ia = std::find(cells_.begin(), cells_.end(), a);
    const auto ib = std::find(cells_.begin(), cells_.end(), b);
    if (ia == cells_.end() || ib == cells_.end())
        return;
    const std::size_t i = static_cast<std::size_t>(ia - cells_.begin());
    const std::size_t j = static_cast<std::size_t>(ib - cells_.begin());
    std::swap(typed_[i], typed_[j]);
    // resolved_ can be shorter than typed_ (it is empty before the first validate), so it is
    // swapped only when both indexes fit.
    if (i < resolved_.size() && j < resolved_.size())
        std::swap(resolved_[i], resolved_[j]);
    // The cell_from_star flags are rebuilt from typed_, so each flag moves with its star to the
    // new position.
    for (std::size_t k = 0; k < cells_.size(); ++k) {
        if (typed_[k] == star_letter)
            cells_[k]->set_flags(cell_from_star);
        else
            cells_[k]->clear_flags(cell_from_star);
    }

    const char letter = a->letter();
    a->set_letter(b->letter());
    b->set_letter(letter);
    const int group = a->price_group();
    a->set_price_group(b->price_group());
    b->set_price_group(group);

    // Each word cell links to a board cell. The links are crossed in both directions, so each
    // board cell points at the word cell that now shows its letter.
    const CellRef board_a = a->linked();
    const CellRef board_b = b->linked();
    a->set_linked(board_b);
    b->set_linked(board_a);
    if (board_a)
        board_a->set_linked(b);
    if (board_b)
        board_b->set_linked(a);
    needs_validation_ = true;
}

bool SimpleWord::validate()
{
    if (!needs_validation_)
        return valid_;
    needs_validation_ = false;
    // Without a vocabulary the lookup result is "", which makes the word invalid.
    const std::string found = vocabulary_ ? vocabulary_->find(typed_) : std::string();
    const std::shared_ptr<VocabularySymbolStat> stats = stats_.lock();
    resolved_ = typed_;
    // A match must also have the typed length; typed "C*T" with found "CAT" is valid and resolves
    // to "CAT".
    valid_ = !found.empty() && found.size() == typed_.size();
    for (std::size_t k = 0; k < cells_.size() && k < typed_.size(); ++k) {
        if (typed_[k] != star_letter)
            continue;
        Cell& cell = *cells_[k];
        if (valid_) {
            cell.set_letter(found[k]);
            cell.set_flags(cell_from_star);
            resolved_[k] = found[k];
        } else {
            // On a miss the star cells go back to star_letter, which undoes letters written by an
            // earlier successful check.
            cell.set_letter(star_letter);
            cell.clear_flags(cell_from_star);
        }
        // When the stats object is gone, the lock yields null and null is passed here.
        cell.update_price_group(stats.get());
    }
    return valid_;
}

} // namespace quarn::lexorb
