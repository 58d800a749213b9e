/*
 * Three stream-saved controllers move cells on each update. StrafeFirstLine slides the whole top
 * line sideways while one of its end cells is hidden, and reverses when the outermost visible cell
 * passes the line's outer slot. StrafeLineController sweeps a line's slots and cells between a
 * left and right bound, snapping each cell onto its moving slot or pushing it clear of its
 * neighbour, and stores the direction on the line. WordEffectController follows the board's word:
 * it slides word cells into a row centred on a skin point, brings newcomers in from an arrival
 * point and sends a finished word's cells off as a leaving group.
 */
#include "game/board/Strafe.h"

#include "core/ContainerStream.h"
#include "core/Factory.h"
#include "core/SharedStream.h"
#include "game/board/BoardServices.h"
#include "game/words/SymbolStat.h"
#include "game/board/Word.h"

#include <algorithm>
#include <utility>

QUARN_STREAM_FACTORY(quarn::lexorb::StrafeLineController, "class quarn::lexorb::StrafeLineController");
QUARN_STREAM_FACTORY(quarn::lexorb::StrafeFirstLine, "class quarn::lexorb::StrafeFirstLine");
QUARN_STREAM_FACTORY(quarn::lexorb::WordEffectController, "class quarn::lexorb::WordEffectController");

namespace quarn::lexorb {

namespace {

bool contains(const CellList& cells, const CellRef& cell)
{
    return std::find(cells.begin(), cells.end(), cell) != cells.end();
}

float right_edge(const Cell& cell)
{
    return cell.exact_position().x + static_cast<float>(cell.width());
}

void move_by(Cell& cell, float dx)
{
    const PointF at = cell.exact_position();
    cell.set_exact_position({at.x + dx, at.y});
}

void put_x(Cell& cell, float x)
{
    cell.set_exact_position({x, cell.exact_position().y});
}

} // namespace

StrafeFirstLine::StrafeFirstLine(std::shared_ptr<CellLine> line, int speed) : line_(std::move(line)), speed_(speed) {}

void StrafeFirstLine::save(io::OStream& out) const
{
    out.write_u32(0);
    save_base(out);
    io::write_shared(out, line_);
    out.write(speed_);
}

void StrafeFirstLine::load(io::IStream& in)
{
    std::uint32_t version = 0;
    in.read_u32(version);
    load_base(in);
    io::read_shared(in, line_);
    in.read(speed_);
}

void StrafeFirstLine::update(float seconds)
{
    // With nothing to move the controller finishes; the front and back reads below rely on the
    // line not being empty.
    if (!line_ || line_->cells().empty() || speed_ == 0) {
        finish();
        return;
    }
    const CellList& cells = line_->cells();
    const std::vector<PointF>& slots = line_->slots();
    const bool first_hidden = cells.front()->is_hidden();
    const bool last_hidden = cells.back()->is_hidden();
    // A still line starts moving left when its first cell is hidden, or right when its last cell
    // is; a moving line stops once both ends are visible.
    if (line_->direction() == CellLine::still) {
        if (first_hidden)
            line_->set_direction(CellLine::moving_left);
        else if (last_hidden)
            line_->set_direction(CellLine::moving_right);
    } else if (!first_hidden && !last_hidden) {
        line_->set_direction(CellLine::still);
    }
    // For example, speed 40 over 0.05 s moves every cell, hidden ones included, by 2.
    const float d = static_cast<float>(speed_) * seconds;
    if (line_->direction() == CellLine::moving_left) {
        const auto first = std::find_if(cells.begin(), cells.end(), [](const CellRef& c) { return !c->is_hidden(); });
        // Once the first visible cell is left of the first slot, the line turns and does not move
        // on this update; the right branch mirrors this with the last slot.
        if (first != cells.end() && (*first)->exact_position().x < slots.front().x) {
            line_->set_direction(CellLine::moving_right);
            return;
        }
        for (const CellRef& cell : cells)
            move_by(*cell, -d);
    } else if (line_->direction() == CellLine::moving_right) {
        const auto last = std::find_if(cells.rbegin(), cells.rend(), [](const CellRef& c) { return !c->is_hidden(); });
        if (last != cells.rend() && (*last)->exact_position().x > slots.back().x) {
            line_->set_direction(CellLine::moving_left);
            return;
        }
        for (const CellRef& cell : cells)
            move_by(*cell, d);
    }
}

StrafeLineController::StrafeLineController(std::shared_ptr<CellLine> line, int left, int right, int speed)
    : line_(std::move(line)), left_(left), right_(right), speed_(speed)
{
}

void StrafeLineController::save(io::OStream& out) const
{
    out.write_u32(0);
    save_base(out);
    io::write_shared(out, line_);
    out.write(left_);
    out.write(right_);
    out.write(speed_);
    out.write(moving_left_);
    out.write(carried_);
}

void StrafeLineController::load(io::IStream& in)
{
    std::uint32_t version = 0;
    in.read_u32(version);
    load_base(in);
    io::read_shared(in, line_);
    in.read(left_);
    in.read(right_);
    in.read(speed_);
    in.read(moving_left_);
    in.read(carried_);
}

void StrafeLineController::update(float seconds)
{
    // Distance carried over from a turn is added to this update's. The line is set still first, so
    // a controller that finishes leaves it still; move_left or move_right then set the real
    // direction.
    const float shift = carried_ + static_cast<float>(speed_) * seconds;
    if (line_)
        line_->set_direction(CellLine::still);
    if (!line_ || line_->cells().empty() || speed_ == 0) {
        finish();
        return;
    }
    if (moving_left_)
        move_left(shift);
    else
        move_right(shift);
}

void StrafeLineController::move_left(float shift)
{
    CellLine& line = *line_;
    line.set_direction(CellLine::moving_left);
    const CellList& cells = line.cells();
    std::vector<PointF>& slots = line.slots();
    const std::size_t n = cells.size();
    // The line turns once the front cell is at or left of left_ and the back cell's right edge is
    // at or left of right_, e.g. left_ 100 with front x 99.5. The whole shift is carried into the
    // next update.
    if (static_cast<float>(left_) >= cells.front()->exact_position().x &&
        static_cast<float>(right_) >= right_edge(*cells.back())) {
        moving_left_ = false;
        carried_ = shift;
        return;
    }
    // The loop runs front to back, leading end first, so each cell judges the cell behind it
    // before that cell moves. Every slot moves by shift, and a cell sitting on its slot moves with
    // it.
    for (std::size_t i = 0; i < n; ++i) {
        const CellRef c = cells[i];
        const PointF at = c->exact_position();
        PointF& slot = slots[i];
        if (at == slot) {
            slot.x -= shift;
            c->set_exact_position(slot);
        } else {
            const float sx = slot.x;
            const float nsx = sx - shift;
            slot.x = nsx;
            // The slot passed over the cell during this update, so the cell snaps onto the slot.
            if (sx > at.x && at.x >= nsx) {
                c->set_exact_position({nsx, at.y});
            } else if (i + 1 < n) {
                const CellRef next = cells[i + 1];
                const float nnx = slots[i + 1].x - shift;
                const float c_right = at.x + static_cast<float>(c->width());
                // A hidden next cell whose shifted slot ends at or left of this cell's right edge
                // is swapped with it. This cell takes that slot's unshifted x, and the hidden cell
                // takes its shifted x.
                if (next->is_hidden() && nnx + static_cast<float>(next->width()) <= c_right) {
                    line.swap_cells(i, i + 1);
                    c->set_exact_position({slots[i + 1].x, at.y});
                    next->set_exact_position({nnx, slots[i + 1].y});
                } else if (!next->is_hidden() && next->exact_position().x - shift <= c_right) {
                    // Otherwise a visible neighbour in the way keeps this cell one pixel clear of
                    // its predicted x: next at 200, width 40 and shift 3 put the cell at 156.
                    c->set_exact_position({next->exact_position().x - static_cast<float>(c->width()) - 1.0f - shift, at.y});
                }
            }
        }
        // A cell off the row's y that overlaps the cell before it is nudged 2 to the right per
        // update.
        if (i > 0) {
            Cell& now = *cells[i];
            if (now.position().mY != line.row_y() && right_edge(*cells[i - 1]) >= now.exact_position().x)
                move_by(now, 2.0f);
        }
    }
    // The last cell never ends right of its slot.
    if (cells.back()->exact_position().x > slots.back().x)
        put_x(*cells.back(), slots.back().x);
    carried_ = 0.0f;
}

void StrafeLineController::move_right(float shift)
{
    CellLine& line = *line_;
    line.set_direction(CellLine::moving_right);
    const CellList& cells = line.cells();
    std::vector<PointF>& slots = line.slots();
    const std::size_t n = cells.size();
    // The line turns once the back right edge reaches right_ and the front x is at or past left_;
    // no shift is carried on this turn.
    if (static_cast<float>(right_) <= right_edge(*cells.back()) &&
        static_cast<float>(left_) <= cells.front()->exact_position().x) {
        moving_left_ = true;
        return;
    }
    // The loop runs back to front, so the leading right end goes first and cell k checks the cell
    // before it before that cell moves.
    for (std::size_t k = n; k-- > 0;) {
        const CellRef c = cells[k];
        const PointF at = c->exact_position();
        PointF& slot = slots[k];
        if (at == slot) {
            slot.x += shift;
            c->set_exact_position(slot);
        } else {
            const float sx = slot.x;
            const float nsx = sx + shift;
            slot.x = nsx;
            if (sx < at.x && at.x <= nsx) {
                c->set_exact_position({nsx, at.y});
            } else if (k > 0) {
                const Cell& prev = *cells[k - 1];
                const float width = static_cast<float>(prev.width());
                // If the cell before this one, hidden or visible, has a predicted right edge that
                // reaches this cell's x, this cell is pushed one pixel past that edge. No swap
                // happens in this direction.
                if (prev.is_hidden() && slots[k - 1].x + shift + width >= at.x)
                    c->set_exact_position({slots[k - 1].x + width + 1.0f + shift, at.y});
                else if (!prev.is_hidden() && prev.exact_position().x + shift + width >= at.x)
                    c->set_exact_position({prev.exact_position().x + width + 1.0f + shift, at.y});
            }
        }
        // A cell off the row's y that overlaps the next cell is nudged 2 to the left.
        if (k + 1 < n) {
            Cell& now = *cells[k];
            if (now.position().mY != line.row_y() && right_edge(now) >= cells[k + 1]->exact_position().x)
                move_by(now, -2.0f);
        }
    }
    // The first cell never ends left of its slot.
    if (cells.front()->exact_position().x < slots.front().x)
        put_x(*cells.front(), slots.front().x);
    carried_ = 0.0f;
}

// Both points are read here, so a controller created empty for loading still has them. The
// two-argument form delegates to this one before setting its links.
WordEffectController::WordEffectController()
    : word_point_(board_services().skin_position("root/game/word")),
      arrival_point_(board_services().skin_position("root/game/cell_arrive"))
{
}

WordEffectController::WordEffectController(std::weak_ptr<GameBoard> board, std::weak_ptr<VocabularySymbolStat> stats)
    : WordEffectController()
{
    board_ = std::move(board);
    stats_ = std::move(stats);
}

namespace {

void save_group(io::OStream& out, const WordEffectController::Group& group)
{
    out.write_u32(0);
    io::write_vector(out, group.cells);
    out.write(group.base_x);
    out.write(group.speed);
}

void load_group(io::IStream& in, WordEffectController::Group& group)
{
    std::uint32_t version = 0;
    in.read_u32(version);
    io::read_vector(in, group.cells);
    // Null cells read back are dropped, since the moves dereference every cell.
    std::erase(group.cells, nullptr);
    in.read(group.base_x);
    in.read(group.speed);
}

// Moves every cell of the group toward its place in the row; the speed grows while
// cells move.
void move_group(WordEffectController::Group& group, float seconds)
{
    bool moved = false;
    const float step = seconds * static_cast<float>(group.speed);
    for (std::size_t k = 0; k < group.cells.size(); ++k) {
        Cell& cell = *group.cells[k];
        // Cell k's place is base_x plus k widths: base_x 300, width 40 and k 2 give 380. A step of
        // 10 (speed 100 over 0.1 s) takes a cell at 375 straight to 380, never past it.
        const float target = static_cast<float>(static_cast<int>(k) * cell.width() + group.base_x);
        const float x = cell.exact_position().x;
        if (x < target) {
            put_x(cell, x + step >= target ? target : x + step);
            moved = true;
        } else if (x > target) {
            put_x(cell, x - step <= target ? target : x - step);
            moved = true;
        }
    }
    // Each update with any movement adds 50; an update with nothing left to move resets the speed
    // to 100.
    group.speed = moved ? group.speed + 50 : 100;
}

} // namespace

void WordEffectController::save(io::OStream& out) const
{
    out.write_u32(0);
    save_base(out);
    io::write_weak(out, board_);
    io::write_weak(out, stats_);
    save_group(out, word_);
    save_group(out, leaving_);
    out.write_string(last_letters_);
}

void WordEffectController::load(io::IStream& in)
{
    std::uint32_t version = 0;
    in.read_u32(version);
    load_base(in);
    io::read_weak(in, board_);
    io::read_weak(in, stats_);
    load_group(in, word_);
    load_group(in, leaving_);
    in.read_string(last_letters_);
}

void WordEffectController::update(float seconds)
{
    const std::shared_ptr<GameBoard> board = board_.lock();
    if (!board)
        return;
    move_group(word_, seconds);
    move_group(leaving_, seconds);

    BoardCells& view = *board->cell_view();
    CellList gone;
    // A leaving cell goes once its x is at or left of its place. Cells are collected first so the
    // group is not erased while being indexed.
    for (std::size_t k = 0; k < leaving_.cells.size(); ++k) {
        const CellRef& cell = leaving_.cells[k];
        if (static_cast<float>(static_cast<int>(k) * cell->width() + leaving_.base_x) >= cell->exact_position().x)
            gone.push_back(cell);
    }
    for (const CellRef& cell : gone) {
        view.remove(cell);
        std::erase(leaving_.cells, cell);
    }

    // follow_word runs before last_letters_ is refreshed, so an emptied word still finds the
    // letters it had on the previous update.
    follow_word(*board);
    if (const Word* word = board->word())
        last_letters_ = word->letters();
}

void WordEffectController::follow_word(GameBoard& board)
{
    const Word* word = board.word();
    if (!word)
        return;
    const CellList& cells = word->cells();
    const std::size_t n = cells.size();
    const std::size_t had = word_.cells.size();
    // Work happens only when the word's cell count differs from the group's.
    if (n == had)
        return;
    BoardCells& view = *board.cell_view();
    // An empty word takes its width from the group, which is non-empty here because the counts
    // differ.
    const int width = n > 0 ? cells.front()->width() : word_.cells.front()->width();
    // This centres the row on word_point_: x 400 with five cells of width 40 gives 400 minus 100,
    // which is 300.
    word_.base_x = word_point_.mX - static_cast<int>(n) * width / 2;

    if (n == 0) {
        // Taken whenever the word empties, so that a cancel never outlives its word.
        const bool cleared = board.take_word_cleared();
        // A marked cancel, or a word of fewer than two cells, vanishes at once. Otherwise the
        // cells become the leaving group, replacing any cells still leaving.
        if (cleared || had < 2) {
            view.remove_all(word_.cells);
            word_.cells.clear();
            return;
        }
        view.remove_all(leaving_.cells);
        leaving_.cells = std::move(word_.cells);
        word_.cells.clear();
        const std::shared_ptr<VocabularySymbolStat> stats = stats_.lock();
        // Each leaving cell is flagged valid and gets back its letter from the previous update's
        // word, then the price group for that letter.
        for (std::size_t k = 0; k < leaving_.cells.size(); ++k) {
            Cell& cell = *leaving_.cells[k];
            cell.set_flags(cell_valid);
            cell.clear_flags(cell_invalid);
            if (k < last_letters_.size())
                cell.set_letter(last_letters_[k]);
            cell.update_price_group(stats.get());
        }
        return;
    }

    // Cells dropped from the word leave the view at once, without moving.
    CellList left;
    for (const CellRef& cell : word_.cells)
        if (!contains(cells, cell))
            left.push_back(cell);
    for (const CellRef& cell : left) {
        view.remove(cell);
        std::erase(word_.cells, cell);
    }

    bool joined = false;
    for (const CellRef& cell : cells) {
        if (contains(word_.cells, cell))
            continue;
        // Each newcomer starts at the arrival point's y, at the greater of the arrival x and the
        // group's rightmost right edge. Several cells joining in one update therefore line up, and
        // move_group then slides them into place.
        float x = static_cast<float>(arrival_point_.mX);
        for (const CellRef& member : word_.cells)
            x = std::max(x, right_edge(*member));
        cell->set_exact_position({x, static_cast<float>(arrival_point_.mY)});
        cell->clear_flags(cell_active);
        word_.cells.push_back(cell);
        view.add(cell);
        joined = true;
    }
    // A joining cell also discards a mark set before this word, so that mark cannot make this word
    // vanish.
    if (joined)
        board.take_word_cleared();
}

} // namespace quarn::lexorb
