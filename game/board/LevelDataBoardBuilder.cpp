/*
 * Rebuilds a board for one level. It empties the controller manager, the fall pass and the board,
 * then creates each level line's cells with generated letters and their price group. Every line is
 * registered with both the board and the fall pass. The top line gets an arrival controller and a
 * StrafeFirstLine, and each other line gets a StrafeLineController bounded by the level's x span.
 * A WordEffectController linked to the board is added last.
 */
#include "game/board/LevelDataBoardBuilder.h"

#include "engine/graphics/Image.h"
#include "game/board/CellSkin.h"
#include "game/board/Controller.h"
#include "game/words/SymbolStat.h"
#include "game/words/LevelData.h"
#include "game/board/Strafe.h"
#include "game/words/ValueGenerator.h"

#include <utility>

namespace quarn::lexorb {

LevelDataBoardBuilder::LevelDataBoardBuilder(std::shared_ptr<LevelData> level, std::weak_ptr<VocabularySymbolStat> stats,
                                             std::shared_ptr<CellSkin> skin, std::weak_ptr<ValueGenerator> generator,
                                             GameLink game, std::shared_ptr<ControllerManager> controllers,
                                             std::weak_ptr<RPGLevelManager> rpg_levels, CellFallPass& fall_pass)
    : level_(std::move(level)),
      stats_(std::move(stats)),
      skin_(std::move(skin)),
      generator_(std::move(generator)),
      game_(std::move(game)),
      controllers_(std::move(controllers)),
      rpg_levels_(std::move(rpg_levels)),
      fall_pass_(fall_pass)
{
}

void LevelDataBoardBuilder::build(const std::shared_ptr<GameBoard>& board)
{
    controllers_->clear();
    fall_pass_.clear();
    board->clear();

    // Cells take the size of the skin's normal image; with no skin or image they are 0 by 0.
    const Zesty::Image* normal = skin_ ? skin_->normal() : nullptr;
    const int w = normal ? normal->GetWidth() : 0;
    const int h = normal ? normal->GetHeight() : 0;
    const Zesty::Point origin = level_->position();
    const int board_width = level_->width();
    // Both weak links are locked once for the whole build; with no generator every letter is 0.
    const std::shared_ptr<ValueGenerator> generator = generator_.lock();
    const std::shared_ptr<VocabularySymbolStat> stats = stats_.lock();

    const std::vector<LevelLine>& lines = level_->lines();
    for (std::size_t k = 0; k < lines.size(); ++k) {
        const LevelLine& entry = lines[k];
        // line_geometry supplies each line's first x, its row y and the step between cells.
        const LineGeometry geometry = line_geometry(*level_, k, w, h);
        auto line = std::make_shared<CellLine>();
        int x = geometry.first_x;
        for (int i = 0; i < entry.length; ++i) {
            auto cell = std::make_shared<Cell>(skin_);
            cell->set_letter(generator ? generator->generate() : char(0));
            cell->update_price_group(stats.get());
            cell->set_size(w, h);
            cell->set_position({x, geometry.y});
            board->add_cell(cell);
            line->add_cell(cell);
            x += geometry.step;
        }
        if (k == 0) {
            controllers_->add(std::make_shared<ArriveNewRowController>(line, generator_, controllers_, stats_,
                                                                      rpg_levels_, game_));
            controllers_->add(std::make_shared<StrafeFirstLine>(line, entry.speed));
        } else {
            // The bounds run from the level's x to that x plus its width, e.g. 40 to 520 for x 40
            // and width 480.
            controllers_->add(
                std::make_shared<StrafeLineController>(line, origin.mX, origin.mX + board_width, entry.speed));
        }
        fall_pass_.add_line(line);
        board->add_line(line);
    }
    controllers_->add(std::make_shared<WordEffectController>(board, stats_));
}

} // namespace quarn::lexorb
