// The application's profile manager, handed to it through its seams: made with the
// application, it reads the profile list of the profiles folder.
#include "game/app/AppSeams.h"
#include "game/profiles/User.h"

namespace quarn::lexorb {

namespace {

[[maybe_unused]] const bool installed = [] {
    installed_game_seams().make_user_manager = [] { return std::make_unique<UserManager>(); };
    return true;
}();

} // namespace

} // namespace quarn::lexorb
