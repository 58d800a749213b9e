#include "game/screens/GlobalMapScreen.h"

namespace quarn::lexorb {

std::unique_ptr<Screen> create_global_map_screen(int, SkillsManager*)
{
    return std::make_unique<Screen>("root/global_map");
}

} // namespace quarn::lexorb
