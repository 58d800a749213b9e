#pragma once
#include "game/records/LevelRecords.h"

#include <memory>

namespace quarn::lexorb {

class HighScores;
class SkillsManager;

// A phase between levels in which the game stops playing and a screen takes over: the
// game starts it, asks it every step whether it still runs and finishes it when it no
// longer does; finishing carries out the consequence.
class GameInactiveMode {
public:
    virtual ~GameInactiveMode() = default;
    virtual void start() = 0;
    virtual void finish() = 0;
    virtual bool is_active(float seconds) = 0;
};

// Makes the modes of a game; each is owned by the caller. A record information is a
// level record; an empty name means none.
class GameInactiveModeFactory {
public:
    virtual ~GameInactiveModeFactory() = default;
    virtual std::unique_ptr<GameInactiveMode> level_failed() = 0;
    virtual std::unique_ptr<GameInactiveMode> level_complete(const LevelRecord& new_record,
                                                             const LevelRecord& old_record) = 0;
    virtual std::unique_ptr<GameInactiveMode> game_complete(const HighScores& scores, int place, int points) = 0;
    virtual std::unique_ptr<GameInactiveMode> skill_up(SkillsManager* skills) = 0;
};

} // namespace quarn::lexorb
