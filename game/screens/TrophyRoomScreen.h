#pragma once
#include "game/screens/Screen.h"

#include <memory>

namespace quarn::lexorb {

class MedalsManager;

// The current player's medals, each with a tooltip of what it asks for.
std::unique_ptr<Screen> create_trophy_room_screen(MedalsManager& medals);

} // namespace quarn::lexorb
