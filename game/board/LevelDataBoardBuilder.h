#pragma once
#include "game/core/Game.h"

#include <memory>

namespace quarn::lexorb {

class CellFallPass;
class CellSkin;
class ControllerManager;
class GameBoard;
class VocabularySymbolStat;
class LevelData;
class RPGLevelManager;
class ValueGenerator;

// Builds one level onto the board: its lines of cells, centred in the board's width,
// and the controllers that move them.
class LevelDataBoardBuilder {
public:
    LevelDataBoardBuilder(std::shared_ptr<LevelData> level, std::weak_ptr<VocabularySymbolStat> stats,
                          std::shared_ptr<CellSkin> skin, std::weak_ptr<ValueGenerator> generator, GameLink game,
                          std::shared_ptr<ControllerManager> controllers, std::weak_ptr<RPGLevelManager> rpg_levels,
                          CellFallPass& fall_pass);
    virtual ~LevelDataBoardBuilder() = default;

    // The board must be held by a shared pointer: the word controller links to it.
    virtual void build(const std::shared_ptr<GameBoard>& board);

private:
    std::shared_ptr<LevelData> level_;
    std::weak_ptr<VocabularySymbolStat> stats_;
    std::shared_ptr<CellSkin> skin_;
    std::weak_ptr<ValueGenerator> generator_;
    GameLink game_;
    std::shared_ptr<ControllerManager> controllers_;
    std::weak_ptr<RPGLevelManager> rpg_levels_;
    CellFallPass& fall_pass_;
};

} // namespace quarn::lexorb
