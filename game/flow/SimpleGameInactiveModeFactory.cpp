#include "game/flow/SimpleGameInactiveModeFactory.h"

// FILLED BY THE MODES WORK: until then the factory makes no modes.
namespace quarn::lexorb {

std::unique_ptr<GameInactiveMode> SimpleGameInactiveModeFactory::level_failed() { return nullptr; }
std::unique_ptr<GameInactiveMode> SimpleGameInactiveModeFactory::level_complete(const LevelRecord&,
                                                                                const LevelRecord&)
{
    return nullptr;
}
std::unique_ptr<GameInactiveMode> SimpleGameInactiveModeFactory::game_complete(const HighScores&, int, int)
{
    return nullptr;
}
std::unique_ptr<GameInactiveMode> SimpleGameInactiveModeFactory::skill_up(SkillsManager*) { return nullptr; }

} // namespace quarn::lexorb
