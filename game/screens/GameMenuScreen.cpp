#include "game/screens/GameMenuScreen.h"

namespace quarn::lexorb {

std::unique_ptr<Screen> create_game_menu_screen(GameMenuResultCallback, Game*, bool)
{
    return std::make_unique<Screen>("root/game/menu_screen");
}

} // namespace quarn::lexorb
