#pragma once
#include "game/screens/Screen.h"

#include <memory>

namespace quarn::lexorb {

// The player list; with auto_select the remembered player is chosen without a click.
std::unique_ptr<Screen> create_select_user_screen(bool auto_select);

} // namespace quarn::lexorb
