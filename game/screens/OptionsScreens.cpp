#include "game/screens/OptionsScreens.h"

namespace quarn::lexorb {

std::unique_ptr<Screen> create_options_screen()
{
    return std::make_unique<Screen>("root/options");
}

std::unique_ptr<Screen> create_how_to_screen()
{
    return std::make_unique<Screen>("root/how_to");
}

} // namespace quarn::lexorb
