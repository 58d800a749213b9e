/*
 * Implements the level's cell movers: a manager that advances controllers each step, a controller
 * that lets one cell fall to a target row, one that refills the top line once all its cells are
 * hidden, and a pass that drops resting cells into hidden cells of the line below. The refill and
 * the pass both hand each moving cell to a CellFallController in the manager. On landing, that
 * controller plays the fall sound and starts a puff through the board's cell view.
 */
#include "game/board/Controller.h"

#include "core/ContainerStream.h"
#include "core/Factory.h"
#include "core/SharedStream.h"
#include "game/board/BoardServices.h"
#include "game/words/SymbolStat.h"
#include "game/board/RPGLevelFwd.h"
#include "game/words/ValueGenerator.h"
#include "game/core/EventsManager.h"
#include "game/core/GameStat.h"
#include "game/core/LevelProgress.h"

#include <utility>

QUARN_STREAM_FACTORY(quarn::lexorb::CellFallController, "class quarn::lexorb::CellFallController");
QUARN_STREAM_FACTORY(quarn::lexorb::ArriveNewRowController, "class quarn::lexorb::ArriveNewRowController");
QUARN_STREAM_FACTORY(quarn::lexorb::ControllerManager, "class quarn::lexorb::ControllerManager");

namespace quarn::lexorb {

namespace {

constexpr const char* cell_fall_sound = "root/sounds/cell_fall";

} // namespace

void Controller::save_base(io::OStream& out) const
{
    out.write_u32(0);
    out.write(done_);
}

void Controller::load_base(io::IStream& in)
{
    std::uint32_t version = 0;
    in.read_u32(version);
    in.read(done_);
}

void ControllerManager::save(io::OStream& out) const
{
    out.write_u32(0);
    io::write_list(out, controllers_);
}

void ControllerManager::load(io::IStream& in)
{
    std::uint32_t version = 0;
    in.read_u32(version);
    io::read_vector(in, controllers_);
    // Null entries from the stream are removed, so update can dereference every controller without
    // a check.
    std::erase(controllers_, nullptr);
}

void ControllerManager::add(const ControllerRef& controller)
{
    if (controller)
        controllers_.push_back(controller);
}

void ControllerManager::clear()
{
    controllers_.clear();
}

void ControllerManager::update(float seconds)
{
    for (std::size_t i = 0; i < controllers_.size();) {
        // A controller that finished during one walk is erased at the start of its next turn, not
        // at once.
        if (controllers_[i]->is_done()) {
            controllers_.erase(controllers_.begin() + static_cast<std::ptrdiff_t>(i));
            continue;
        }
        // Held here: an update may clear the manager (a level rebuilt from a bonus).
        const ControllerRef controller = controllers_[i];
        controller->update(seconds);
        // The size is read again each round, so controllers added during an update are reached in
        // this walk, and a clear ends it.
        ++i;
    }
}

CellFallController::CellFallController(GameLink game, CellRef cell, int target_y, int speed)
    : game_(std::move(game)), cell_(std::move(cell)), target_y_(target_y), speed_(speed)
{
}

void CellFallController::save(io::OStream& out) const
{
    out.write_u32(0);
    io::write_weak(out, game_);
    io::write_shared(out, cell_);
    out.write(target_y_);
    out.write(speed_);
    out.write(accumulated_);
}

void CellFallController::load(io::IStream& in)
{
    std::uint32_t version = 0;
    in.read_u32(version);
    io::read_weak(in, game_);
    io::read_shared(in, cell_);
    in.read(target_y_);
    in.read(speed_);
    in.read(accumulated_);
    if (!in.failed() && !cell_)
        in.fail_data(io::Stream::failbit, "Falling cell controller without its cell.");
}

void CellFallController::update(float seconds)
{
    if (!cell_) {
        finish();
        return;
    }
    // The sum is never reset, so each step moves the cell by the whole sum; nothing moves until it
    // reaches 1. Example: speed 100 and 0.02 s steps give sums 2, 4 and 6, so from y 0 the cell
    // goes to 2, then 6, then 12.
    accumulated_ += static_cast<float>(speed_) * seconds;
    if (accumulated_ < 1.0f)
        return;
    const int new_y = static_cast<int>(static_cast<float>(cell_->position().mY) + accumulated_ + 0.5f);
    const float x = cell_->exact_position().x;
    if (new_y < target_y_) {
        cell_->set_exact_position({x, static_cast<float>(new_y)});
        return;
    }
    // Reaching or passing the target lands the cell: the sound plays, the board starts a puff over
    // it, and the cell snaps to the target so an overshoot never shows.
    board_services().play_sound(cell_fall_sound);
    if (Game* game = linked_game(game_))
        if (GameBoard* board = game->board())
            board->cell_view()->add_fall(cell_);
    cell_->set_exact_position({x, static_cast<float>(target_y_)});
    finish();
}

ArriveNewRowController::ArriveNewRowController(std::shared_ptr<CellLine> line, std::weak_ptr<ValueGenerator> generator,
                                               std::weak_ptr<ControllerManager> controllers,
                                               std::weak_ptr<VocabularySymbolStat> stats,
                                               std::weak_ptr<RPGLevelManager> rpg_levels, GameLink game)
    : line_(std::move(line)),
      generator_(std::move(generator)),
      controllers_(std::move(controllers)),
      stats_(std::move(stats)),
      rpg_levels_(std::move(rpg_levels)),
      game_(std::move(game))
{
}

void ArriveNewRowController::save(io::OStream& out) const
{
    out.write_u32(0);
    io::write_shared(out, line_);
    io::write_weak(out, generator_);
    io::write_weak(out, controllers_);
    io::write_weak(out, stats_);
    io::write_weak(out, rpg_levels_);
    io::write_weak(out, game_);
}

void ArriveNewRowController::load(io::IStream& in)
{
    std::uint32_t version = 0;
    in.read_u32(version);
    io::read_shared(in, line_);
    io::read_weak(in, generator_);
    io::read_weak(in, controllers_);
    io::read_weak(in, stats_);
    io::read_weak(in, rpg_levels_);
    io::read_weak(in, game_);
    if (!in.failed() && !line_)
        in.fail_data(io::Stream::failbit, "New-row controller without its line.");
}

void ArriveNewRowController::update(float)
{
    Game* game = linked_game(game_);
    if (!game || !line_)
        return;
    LevelProgress* progress = game->level_progress();
    if (progress && progress->is_target_shown())
        return;
    GameStat* stat = game->game_stat();
    // Once an empty line has completed a level, nothing more happens until the level number
    // changes.
    if (stat && stat->level_number() == completed_level_)
        return;
    for (const CellRef& cell : line_->cells())
        if (!cell->is_hidden())
            return;
    // Fires for each emptied line, including the one that completes the level, which gets no
    // refill.
    game->events()->on_new_row();
    if (progress && progress->rows_done() == progress->rows_needed()) {
        if (stat)
            completed_level_ = stat->level_number();
        return;
    }
    refill(*game);
}

void ArriveNewRowController::refill(Game& game)
{
    const CellList& cells = line_->cells();
    const std::vector<PointF>& slots = line_->slots();
    // Cells go back to their slots first, so each rise below is measured from the cell's home
    // position.
    for (std::size_t j = 0; j < cells.size() && j < slots.size(); ++j)
        cells[j]->set_exact_position(slots[j]);
    const std::shared_ptr<ValueGenerator> generator = generator_.lock();
    const std::shared_ptr<VocabularySymbolStat> stats = stats_.lock();
    const std::shared_ptr<ControllerManager> controllers = controllers_.lock();
    for (std::size_t j = 0; j < cells.size(); ++j) {
        Cell& cell = *cells[j];
        cell.set_letter(generator ? generator->generate() : char(0));
        cell.show();
        cell.update_price_group(stats.get());
        const PointF at = cell.exact_position();
        // Each cell starts higher than the one before: with a height of 40, cell 0 rises 40, cell
        // 1 rises 60 and cell 2 rises 80, so the cells land one after another in line order.
        const int rise = static_cast<int>((0.5f * static_cast<float>(j) + 1.0f) * static_cast<float>(cell.height()) + 0.5f);
        cell.set_exact_position({at.x, static_cast<float>(cell.position().mY - rise)});
        if (controllers)
            controllers->add(std::make_shared<CellFallController>(game.link(), cells[j], line_->row_y()));
    }
}

CellFallPass::CellFallPass(std::weak_ptr<ControllerManager> controllers, GameLink game)
    : controllers_(std::move(controllers)), game_(std::move(game))
{
}

void CellFallPass::save(io::OStream& out) const
{
    out.write_u32(0);
    io::write_list(out, lines_);
    io::write_weak(out, controllers_);
    io::write_weak(out, game_);
}

void CellFallPass::load(io::IStream& in)
{
    std::uint32_t version = 0;
    in.read_u32(version);
    io::read_vector(in, lines_);
    std::erase(lines_, nullptr);
    io::read_weak(in, controllers_);
    io::read_weak(in, game_);
}

void CellFallPass::run()
{
    const std::shared_ptr<ControllerManager> controllers = controllers_.lock();
    if (!controllers)
        return;
    for (std::size_t i = 0; i + 1 < lines_.size(); ++i)
        run_pair(*lines_[i], *lines_[i + 1], *controllers);
}

void CellFallPass::run_pair(CellLine& upper, CellLine& lower, ControllerManager& controllers)
{
    const std::size_t m = upper.cells().size();
    const std::size_t n = lower.cells().size();
    std::size_t i = 0;
    std::size_t j = 0;
    // A walk over both lines by x, as in a merge: two cells pair up when the upper cell's left
    // edge plus 10 lies inside the lower cell's span.
    while (i < m && j < n) {
        const CellRef a = upper.cells()[i];
        const CellRef b = lower.cells()[j];
        const int ax = a->position().mX;
        const int bx = b->position().mX;
        const bool over = ax + 10 >= bx && ax + 10 < bx + b->width();
        if (!over) {
            // Unpaired: the index whose cell lies further left moves on. Equal x with no overlap,
            // as with a lower cell 10 or fewer pixels wide, ends the walk for this pair of lines.
            if (bx < ax)
                ++j;
            else if (bx > ax)
                ++i;
            else
                return;
            continue;
        }
        // Only a visible upper cell resting on its row, not one still falling, may drop, and only
        // into a hidden lower cell.
        if (!a->is_hidden() && a->position().mY == upper.row_y() && b->is_hidden()) {
            const bool last = j + 1 == n;
            bool drops = false;
            if (last) {
                // For the last lower cell, a drop needs that cell to start at or to the right of
                // the upper one.
                drops = bx >= ax;
            } else {
                const Cell& c = *lower.cells()[j + 1];
                // The next lower cell must not reach under the upper cell. Example: with ax 100
                // and width 40, a next cell at 135 passes (135 > 130), while one at 125 blocks the
                // drop.
                drops = c.is_hidden() || c.position().mX > ax + a->width() - 10;
            }
            if (drops) {
                const PointF a_at = a->exact_position();
                // The cells trade places: the falling cell joins the lower line, and the hidden
                // one takes its place and exact position above.
                upper.set_cell(b, i);
                lower.set_cell(a, j);
                controllers.add(std::make_shared<CellFallController>(game_, a, lower.row_y()));
                b->set_exact_position(a_at);
            }
        }
        ++i;
        ++j;
    }
}

} // namespace quarn::lexorb
