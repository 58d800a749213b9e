#pragma once
#include "game/core/EventsManager.h"
#include "game/core/Game.h"
#include "game/core/LevelProgress.h"
#include "game/effects/CommonSoundsManager.h"
#include "game/effects/FloatingPoints.h"
#include "game/effects/InterfaceHints.h"
#include "game/effects/RainManager.h"
#include "game/medals/MedalsVisualizer.h"
#include "game/skills/Skill.h"
#include "game/board/Controller.h"
#include "engine/graphics/Point.h"

#include <deque>
#include <memory>
#include <vector>

namespace quarn::lexorb {

class BonusGenerator;
class CellBonusApplier;
class CellSkin;
class GameInactiveMode;
class GameInactiveModeFactory;
class GlobalBonusProbability;
class PointsCalculator;
class TaskLetterProbMultiplier;
class BoardStat;
class Vocabulary;

// The running game: owns every part of a game in progress, builds them from the levels
// file, wires them together, saves and loads them as one object graph and runs the
// level flow between levels.
class SimpleGame : public Game {
public:
    // A fresh game at level 1. Throws "Can't load level" when the levels file has no
    // level 1.
    SimpleGame();
    // Refused ("NOT IMPLEMENTED"): a game is never copied.
    SimpleGame(const SimpleGame& other);
    SimpleGame& operator=(const SimpleGame&) = delete;
    ~SimpleGame() override;

    // A new game at level 1; the caller owns it.
    static std::unique_ptr<SimpleGame> create();

    void save(io::OStream& out) const override;
    // Reads into a constructed game; the newly read task manager hears the events.
    void load(io::IStream& in) override;

    GameBoard* board() override { return board_.get(); }
    RPGLevelManager* rpg_level_manager() override { return rpg_levels_.get(); }
    SkillsManager* skills() override { return &skills_; }
    VocabularySymbolStat* symbol_stat() override { return symbol_stat_.get(); }
    ValueGenerator* letter_generator() override { return letter_generator_.get(); }
    FloatingPointsList* floating_points() override { return &floating_points_; }
    BonusManager* bonus_manager() override { return bonus_manager_.get(); }
    const BonusManager* bonus_manager() const override { return bonus_manager_.get(); }
    LevelTime* level_time() override { return level_time_.get(); }
    const LevelTime* level_time() const override { return level_time_.get(); }
    GameStat* game_stat() override { return game_stat_.get(); }
    const GameStat* game_stat() const override { return game_stat_.get(); }
    LevelData* level_data() override { return level_data_.get(); }
    Lives* lives() override { return lives_.get(); }
    const Lives* lives() const override { return lives_.get(); }
    Bottle* bottle() override { return bottle_.get(); }
    const Bottle* bottle() const override { return bottle_.get(); }
    InterfaceHintList* interface_hints() override { return &interface_hints_; }
    EventsManager* events() override { return &events_; }
    MedalsVisualizer* medals_visualizer() override { return &medals_visualizer_; }
    FreezeSetting* freeze_setting() override { return &freeze_setting_; }
    int high_score_place() override { return high_score_place_; }
    // The current level's record is held by a player and has fewer points than the
    // level has now (the time bonus left out).
    bool is_level_record_beaten() override;
    void mark_level_record_medal() override { level_record_medal_given_ = true; }
    bool level_record_medal_given() override { return level_record_medal_given_; }
    LevelProgress* level_progress() override { return &level_progress_; }
    // False while the level's end is pending on a screen that plays it: off screen (the
    // player left through the menu) nothing would ever let the program close.
    bool can_close() override { return can_close_ || !on_screen_; }
    float snowfall_seconds() override { return snowfall_seconds_; }
    void set_snowfall_seconds(float seconds) override { snowfall_seconds_ = seconds; }
    void submit_word() override;
    // After a lost life: the same level again, or game over without lives.
    void restart_level() override;
    // The following level; past the last one the last repeats with a higher factor.
    void next_level() override;
    void set_high_score_place(int place) override { high_score_place_ = place; }
    void update(float seconds) override;
    void on_screen_activated() override { on_screen_ = true; }
    void on_screen_deactivated() override { on_screen_ = false; }

    // The level progress's two callbacks.
    void target_reached();
    void animation_finished();

    // Parts the game interface does not hand out.
    Vocabulary* vocabulary() { return vocabulary_.get(); }
    PointsCalculator* points_calculator() { return points_calculator_.get(); }
    BonusGenerator* bonus_generator() { return bonus_generator_.get(); }
    CellBonusApplier* bonus_applier() { return bonus_applier_.get(); }
    ControllerManager* controllers() { return controllers_.get(); }
    const CellFallPass& cell_fall_pass() const { return cell_fall_pass_; }
    const RainManager& rain() const { return rain_; }
    GameInactiveMode* current_mode() { return current_mode_.get(); }
    std::size_t queued_modes() const { return mode_queue_.size(); }
    bool is_game_over() const { return game_over_; }
    float difficulty_factor() const { return difficulty_factor_; }
    float difficulty_increment() const { return difficulty_increment_; }
    const std::vector<float>& bottle_bonus_factors() const { return bottle_bonus_factors_; }
    Zesty::Point submit_points_position() const { return submit_points_position_; }
    Zesty::Point bottle_points_position() const { return bottle_points_position_; }

private:
    // The saved items in order, into the parts.
    void load_parts(io::IStream& in);
    void clear_level_effects();
    // The rows the level needs have arrived (the bar may still be climbing to them).
    bool target_met() const;
    void level_complete();
    void queue(std::unique_ptr<GameInactiveMode> mode);
    void build_board();
    void init_bonus_generator();

    std::shared_ptr<LevelTime> level_time_;
    std::shared_ptr<Bottle> bottle_;
    std::shared_ptr<PointsCalculator> points_calculator_;
    std::shared_ptr<RPGLevelManager> rpg_levels_;
    std::shared_ptr<Vocabulary> vocabulary_;
    std::shared_ptr<VocabularySymbolStat> symbol_stat_;
    std::shared_ptr<TaskLetterProbMultiplier> task_letter_multiplier_;
    std::shared_ptr<BonusManager> bonus_manager_;
    std::shared_ptr<CellBonusApplier> bonus_applier_;
    std::shared_ptr<GameBoard> board_;
    std::shared_ptr<BoardStat> board_stat_;
    std::shared_ptr<ValueGenerator> letter_generator_;
    std::shared_ptr<BonusGenerator> bonus_generator_;
    std::shared_ptr<CellSkin> cell_skin_;
    std::shared_ptr<LevelData> level_data_;
    std::shared_ptr<GameInactiveModeFactory> mode_factory_;
    std::shared_ptr<GameInactiveMode> current_mode_;
    std::shared_ptr<ControllerManager> controllers_;
    std::shared_ptr<GlobalBonusProbability> bonus_probability_;
    std::shared_ptr<Lives> lives_;
    std::shared_ptr<GameStat> game_stat_;
    FloatingPointsList floating_points_;
    CellFallPass cell_fall_pass_;
    SkillsManager skills_;
    InterfaceHintList interface_hints_;
    EventsManager events_;
    MedalsVisualizer medals_visualizer_;
    FreezeSetting freeze_setting_;
    LevelProgress level_progress_;
    RainManager rain_;
    CommonSoundsManager common_sounds_;
    int high_score_place_ = 1000;
    bool game_over_ = false;
    bool level_record_medal_given_ = false;
    float difficulty_factor_ = 1.0f;
    float difficulty_increment_ = 0.0f;
    bool can_close_ = true;
    // A game screen plays the game (until one says otherwise, it is taken to).
    bool on_screen_ = true;
    float snowfall_seconds_ = 0.0f;
    Zesty::Point submit_points_position_;
    Zesty::Point bottle_points_position_;
    std::deque<std::shared_ptr<GameInactiveMode>> mode_queue_;
    std::vector<float> bottle_bonus_factors_;
};

} // namespace quarn::lexorb
