#pragma once
#include "game/flow/GameInactiveMode.h"

namespace quarn::lexorb {

class Game;

// The modes of one game: level failed, level result, final scores, skill choice.
class SimpleGameInactiveModeFactory : public GameInactiveModeFactory {
public:
    explicit SimpleGameInactiveModeFactory(Game* game) : game_(game) {}

    std::unique_ptr<GameInactiveMode> level_failed() override;
    std::unique_ptr<GameInactiveMode> level_complete(const LevelRecord& new_record,
                                                     const LevelRecord& old_record) override;
    std::unique_ptr<GameInactiveMode> game_complete(const HighScores& scores, int place, int points) override;
    std::unique_ptr<GameInactiveMode> skill_up(SkillsManager* skills) override;

private:
    Game* game_;
};

} // namespace quarn::lexorb
