#pragma once
#include "game/flow/GameInactiveMode.h"
#include "game/flow/LevelFailedScreen.h"
#include "game/records/HighScores.h"
#include "game/records/LevelRecords.h"
#include "game/screens/SkillUpScreen.h"
#include "game/skills/Skill.h"

#include <memory>

namespace quarn::lexorb {

class Game;

// What the program does when it shuts down while the level-failed screen is up: the
// level restarts (with no lives left this ends the game), and a game that had no lives
// left enters its total into the high scores under the profile's name.
void level_failed_shutdown(Game& game);

// After the time ran out: the level-failed screen until a key or click closes it, then
// the level restarts. Every mode here is finished once: later calls of finish do nothing.
class LevelFailedGameInactiveMode : public GameInactiveMode {
public:
    explicit LevelFailedGameInactiveMode(Game* game) : game_(game) {}
    // A mode dropped between start and finish takes its shutdown handler with it.
    ~LevelFailedGameInactiveMode() override;

    // Sets the shutdown handler, clears the board and pushes a new screen modal.
    void start() override;
    // Restarts the level, then clears the shutdown handler.
    void finish() override;
    // While its screen is the top screen.
    bool is_active(float seconds) override;

    LevelFailedScreen* screen() const { return screen_.get(); }
    bool is_finished() const { return finished_; }

private:
    Game* game_;
    std::unique_ptr<LevelFailedScreen> screen_;
    bool handler_set_ = false;
    bool finished_ = false;
};

// The level result (with a game) or the skill choice (with a skills manager).
class SkillUpGameInactiveMode : public GameInactiveMode {
public:
    // The skill choice.
    explicit SkillUpGameInactiveMode(SkillsManager* skills) : skills_(skills) {}
    // The level result of the game.
    SkillUpGameInactiveMode(Game* game, const LevelRecord& new_record, const LevelRecord& old_record)
        : game_(game), new_record_(new_record), old_record_(old_record)
    {
    }
    ~SkillUpGameInactiveMode() override;

    // With a game: clears its board. With skills: the offered skills level up as a
    // preview; none offered shows no screen. Then the screen is pushed modal.
    void start() override;
    // With a game: the next level.
    void finish() override;
    // Until a choice was reported.
    bool is_active(float seconds) override;

    // The screen's answer: undoes the preview and levels the chosen skill up for good,
    // finishes at once under the close confirmation, pops the screen. Only the first
    // answer counts.
    void on_chosen(int index);

    SkillUpScreen* screen() const { return screen_.get(); }
    const SkillList& offered() const { return offered_; }
    bool is_done() const { return done_; }
    bool is_finished() const { return finished_; }

private:
    SkillsManager* skills_ = nullptr;
    Game* game_ = nullptr;
    SkillList offered_;
    std::unique_ptr<SkillUpScreen> screen_;
    bool done_ = false;
    LevelRecord new_record_;
    LevelRecord old_record_;
    bool finished_ = false;
};

// After the last life: the high-score table until it closes itself; finishing pops the
// game's screen.
class GameCompleteInactiveMode : public GameInactiveMode {
public:
    GameCompleteInactiveMode(const HighScores& scores, int place, int points)
        : scores_(scores), place_(place), points_(points)
    {
    }
    ~GameCompleteInactiveMode() override;

    void start() override;
    void finish() override;
    bool is_active(float seconds) override;

    Screen* screen() const { return screen_.get(); }
    const HighScores& scores() const { return scores_; }
    int place() const { return place_; }
    int points() const { return points_; }

private:
    HighScores scores_;
    int place_;
    int points_;
    std::unique_ptr<Screen> screen_;
    bool finished_ = false;
};

} // namespace quarn::lexorb
