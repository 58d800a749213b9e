#pragma once
#include "game/screens/Screen.h"

#include <memory>

namespace quarn::lexorb {

class SkillsManager;

// The map shown before each level; skills is null for a level restart (no skill choice).
std::unique_ptr<Screen> create_global_map_screen(int level, SkillsManager* skills);

} // namespace quarn::lexorb
