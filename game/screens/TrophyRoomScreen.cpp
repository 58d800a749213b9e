#include "game/screens/TrophyRoomScreen.h"

namespace quarn::lexorb {

std::unique_ptr<Screen> create_trophy_room_screen(MedalsManager&)
{
    return std::make_unique<Screen>("root/medals");
}

} // namespace quarn::lexorb
