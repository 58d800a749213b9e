#pragma once
// A game of the tests that owns the board's parts over the game's own dictionary, letter
// weights and one level of the authored data; the games of the play tests add the parts
// they need around it. ScoringLevelGame adds the parts that a submitted word pays into.
#include "engine/graphics/Graphics.h"
#include "game/app/Paths.h"
#include "game/board/BonusManager.h"
#include "game/board/Controller.h"
#include "game/board/GameBoard.h"
#include "game/board/LevelDataBoardBuilder.h"
#include "game/bonuses/BonusGenerator.h"
#include "game/bonuses/CellBonusApplier.h"
#include "game/bonuses/PointsCalculator.h"
#include "game/cells/SimpleCellSkin.h"
#include "game/core/Bottle.h"
#include "game/core/GameStat.h"
#include "game/core/LevelTime.h"
#include "game/core/Lives.h"
#include "game/effects/FloatingPoints.h"
#include "game/effects/InterfaceHints.h"
#include "game/words/LevelData.h"
#include "game/words/SymbolStat.h"
#include "game/words/ValueGenerator.h"
#include "game/words/Vocabulary.h"
#include "support/GameDoubles.h"
#include "tinbox/FlatXmlDocument.h"
#include "tinbox/gui/AnimationSpot.h"

#include <memory>
#include <vector>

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

    // The board as the game screen draws it: the cells, their bonuses, the hints and the
    // board's animations.
    void draw_board(Zesty::Graphics& graphics)
    {
        grid->cell_view()->draw(graphics);
        for (const auto& [cell, bonus] : bonuses->entries())
            if (bonus->icon())
                bonus->icon()->draw(&graphics);
        grid->hints()->draw(graphics);
        quarn::lexorb::draw_spots(grid->effects(), graphics);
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

// The board's game with what a word pays into: the level clock (set to the level's time),
// lives, the bottle, the statistics (at the level's start), flying points, interface
// hints, the points calculator, the bonus applier and generator of the level, and the
// bottle bonus factors of the levels file. The board is still empty.
class ScoringLevelGame : public LevelBoardGame {
public:
    explicit ScoringLevelGame(int level_number = 1) : LevelBoardGame(level_number)
    {
        namespace lx = quarn::lexorb;
        clock->set(level->time());
        stat.start_level(lx::GameStat::level_key_of(level_number), level_number);
        applier = std::make_shared<lx::CellBonusApplier>(bonuses, link());
        bonus_generator = std::make_shared<lx::SimpleBonusGenerator>(calculator, link(), applier);
        lx::LevelDataBonusGeneratorIniter(level.get()).init(*bonus_generator);
        quarn::tinbox::FlatXmlDocument levels;
        if (levels.load(lx::levels_file_path().c_str()))
            lx::parse_float_list(levels.get("points_calculator/bottle/@groups_k", ""), bottle_factors);
    }
    ~ScoringLevelGame() override { unlink(); }

    quarn::lexorb::GameStat* game_stat() override { return &stat; }
    const quarn::lexorb::GameStat* game_stat() const override { return &stat; }
    quarn::lexorb::LevelTime* level_time() override { return clock.get(); }
    const quarn::lexorb::LevelTime* level_time() const override { return clock.get(); }
    quarn::lexorb::Lives* lives() override { return &life_count; }
    const quarn::lexorb::Lives* lives() const override { return &life_count; }
    quarn::lexorb::Bottle* bottle() override { return &jar; }
    const quarn::lexorb::Bottle* bottle() const override { return &jar; }
    quarn::lexorb::FloatingPointsList* floating_points() override { return &flying; }
    quarn::lexorb::InterfaceHintList* interface_hints() override { return &effects; }

    // The game step: the tick event, the bottle, the controllers, the falls, the clock,
    // the bonuses and the flying points.
    void update(float seconds) override
    {
        events()->on_tick(seconds);
        jar.update(seconds);
        controllers->update(seconds);
        fall_pass.run();
        clock->update(seconds);
        bonuses->update(seconds);
        flying.update(seconds);
    }

    std::shared_ptr<quarn::lexorb::SimpleLevelTime> clock = std::make_shared<quarn::lexorb::SimpleLevelTime>();
    quarn::lexorb::SimpleLives life_count;
    quarn::lexorb::Bottle jar;
    quarn::lexorb::GameStat stat{&life_count};
    quarn::lexorb::FloatingPointsList flying{0, 0, 800, 600};
    quarn::lexorb::InterfaceHintList effects;
    std::shared_ptr<quarn::lexorb::SimplePointsCalculator> calculator =
        std::make_shared<quarn::lexorb::SimplePointsCalculator>();
    std::shared_ptr<quarn::lexorb::CellBonusApplier> applier;
    std::shared_ptr<quarn::lexorb::SimpleBonusGenerator> bonus_generator;
    quarn::lexorb::GlobalBonusProbability probability{quarn::lexorb::levels_file_path()};
    std::vector<float> bottle_factors;
};

} // namespace gametest
