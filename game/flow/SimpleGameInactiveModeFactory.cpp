/*
 * Makes each mode new and owned by the caller, handing it the factory's game pointer unchecked.
 * Level results and skill choices share one mode class and are told apart by which constructor
 * runs.
 */
#include "game/flow/SimpleGameInactiveModeFactory.h"

#include "game/flow/LevelEndModes.h"

namespace quarn::lexorb {

std::unique_ptr<GameInactiveMode> SimpleGameInactiveModeFactory::level_failed()
{
    return std::make_unique<LevelFailedGameInactiveMode>(game_);
}

std::unique_ptr<GameInactiveMode> SimpleGameInactiveModeFactory::level_complete(const LevelRecord& new_record,
                                                                                const LevelRecord& old_record)
{
    return std::make_unique<SkillUpGameInactiveMode>(game_, new_record, old_record);
}

std::unique_ptr<GameInactiveMode> SimpleGameInactiveModeFactory::game_complete(const HighScores& scores, int place,
                                                                               int points)
{
    return std::make_unique<GameCompleteInactiveMode>(scores, place, points);
}

// Only the skills manager is passed, so start shows the skill choice instead of the level result.
std::unique_ptr<GameInactiveMode> SimpleGameInactiveModeFactory::skill_up(SkillsManager* skills)
{
    return std::make_unique<SkillUpGameInactiveMode>(skills);
}

} // namespace quarn::lexorb
