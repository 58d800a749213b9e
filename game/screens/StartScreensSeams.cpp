// The program's first screens, its close confirmation and the notice of a failed save,
// handed to the application through its seams.
#include "game/app/AppSeams.h"
#include "game/screens/ConfirmationScreens.h"
#include "game/screens/FirstScreens.h"
#include "game/screens/MainMenuScreen.h"
#include "game/screens/ProfileScreens.h"

namespace quarn::lexorb {

namespace {

// Wraps the free functions of the first screens behind the StartScreens interface. release frees
// the logo, loading and main menu screens.
class FirstScreens : public StartScreens {
public:
    void create_logo_screen() override { lexorb::create_logo_screen(); }
    void show_main_menu() override { lexorb::show_main_menu(); }
    void release() override
    {
        release_logo_screen();
        release_loading_screen();
        release_main_menu();
    }
    bool has_failed() const override { return first_screens_failed(); }
};

// Runs during static initialisation and stores the factories in the installed game seams before
// the application asks for them. The flag exists only to make the lambda run.
[[maybe_unused]] const bool installed = [] {
    GameSeams& seams = installed_game_seams();
    seams.make_start_screens = [] { return std::make_unique<FirstScreens>(); };
    // The close confirmation passes the player's yes-or-no answer to on_answer.
    seams.create_on_close_exit_screen = [](std::function<void(bool)> on_answer) -> std::unique_ptr<screens::Screen> {
        return create_on_close_exit_screen(std::move(on_answer));
    };
    seams.create_main_menu_screen = []() -> std::unique_ptr<screens::Screen> { return create_main_menu_screen(); };
    seams.create_save_failed_screen = [](const SaveFailure& failure) -> std::unique_ptr<screens::Screen> {
        return create_save_failed_screen(failure);
    };
    return true;
}();

} // namespace

} // namespace quarn::lexorb
