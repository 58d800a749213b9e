#pragma once
#include "game/screens/Screen.h"

#include <memory>

namespace quarn::lexorb {

// The options (volumes, full screen, acceleration, cursors, the how-to switch), stored on OK.
std::unique_ptr<Screen> create_options_screen();
// The rules page with its do-not-show box.
std::unique_ptr<Screen> create_how_to_screen();

} // namespace quarn::lexorb
