#pragma once
// A game of the tests that owns the board's parts over the game's own dictionary, letter
// weights and one level of the authored data; the games of the play tests add the parts
// they need around it.
#include "game/board/BonusManager.h"
#include "game/board/Controller.h"
#include "game/board/GameBoard.h"
#include "game/board/LevelDataBoardBuilder.h"
#include "game/cells/SimpleCellSkin.h"
#include "game/words/LevelData.h"
#include "game/words/SymbolStat.h"
#include "game/words/ValueGenerator.h"
#include "game/words/Vocabulary.h"
#include "support/GameDoubles.h"

#include <memory>

namespace gametest {

class LevelBoardGame : public StubGame {
public:
    // The parts, with the board still empty.
    explicit LevelBoardGame(int level_number = 1)
    {
        namespace lx = quarn::lexorb;
        vocabulary = std::make_shared<lx::SimpleVocabulary>();
        stats = std::make_shared<lx::VocabularySymbolStat>(*vocabulary);
        bonuses = std::make_shared<lx::BonusManager>(link());
        grid = std::make_shared<lx::SimpleGameBoard>(vocabulary, stats, bonuses, stats->max_word_length());
        board_stat = std::make_shared<lx::BoardStat>(grid);
        task = std::make_shared<lx::TaskLetterProbMultiplier>(std::weak_ptr<lx::LetterDemandSource>());
        generator = std::make_shared<lx::SymbolStatValueGenerator>(*stats, task, board_stat);
        controllers = std::make_shared<lx::ControllerManager>();
        fall_pass = lx::CellFallPass(controllers, link());
        level = std::make_shared<lx::XmlParseLevelData>(level_number);
    }
    ~LevelBoardGame() override { unlink(); }

    // The level's lines built into the board, once the game's listeners are in place.
    void build_board()
    {
        quarn::lexorb::LevelDataBoardBuilder(level, stats, std::make_shared<quarn::lexorb::SimpleCellSkin>(),
                                             generator, link(), controllers, {}, fall_pass)
            .build(grid);
    }

    quarn::lexorb::GameBoard* board() override { return grid.get(); }
    quarn::lexorb::BonusManager* bonus_manager() override { return bonuses.get(); }
    quarn::lexorb::VocabularySymbolStat* symbol_stat() override { return stats.get(); }
    quarn::lexorb::ValueGenerator* letter_generator() override { return generator.get(); }
    quarn::lexorb::LevelData* level_data() override { return level.get(); }

    std::shared_ptr<quarn::lexorb::SimpleVocabulary> vocabulary;
    std::shared_ptr<quarn::lexorb::VocabularySymbolStat> stats;
    std::shared_ptr<quarn::lexorb::BonusManager> bonuses;
    std::shared_ptr<quarn::lexorb::SimpleGameBoard> grid;
    std::shared_ptr<quarn::lexorb::BoardStat> board_stat;
    std::shared_ptr<quarn::lexorb::TaskLetterProbMultiplier> task;
    std::shared_ptr<quarn::lexorb::SymbolStatValueGenerator> generator;
    std::shared_ptr<quarn::lexorb::ControllerManager> controllers;
    quarn::lexorb::CellFallPass fall_pass;
    std::shared_ptr<quarn::lexorb::XmlParseLevelData> level;
};

} // namespace gametest
