#pragma once
#include "game/screens/Screen.h"

#include <functional>
#include <memory>

namespace quarn::lexorb {

class Game;

// The in-game menu's answers, as its opener receives them.
enum GameMenuDialogResult {
    GameMenuExit = 1,
    GameMenuOptions = 2,
    GameMenuResume = 3,
    GameMenuHowTo = 4,
    GameMenuRestart = 5,
};

using GameMenuResultCallback = std::function<void(GameMenuDialogResult)>;

// The in-game menu over the running game; the opener pushes it modal and pops it when it
// answers. Opened from the global map, it has no restart and stands centred.
std::unique_ptr<Screen> create_game_menu_screen(GameMenuResultCallback on_result, Game* game, bool from_global_map);

} // namespace quarn::lexorb
