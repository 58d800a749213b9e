#include "game/screens/ProfileScreens.h"

namespace quarn::lexorb {

std::unique_ptr<Screen> create_select_user_screen(bool)
{
    return std::make_unique<Screen>("root/select_user");
}

} // namespace quarn::lexorb
