#pragma once
#include "tinbox/gui/BasicScreen.h"

#include <string>

namespace quarn::lexorb {

// Base of every screen of the game: a basic screen of the application's screen system
// under a skin root path such as "root/main_menu".
class Screen : public tinbox::BasicScreen {
public:
    explicit Screen(const std::string& root_path);
    ~Screen() override;

    // The application layer's fixed step in seconds; the default 33 ms step without an
    // application.
    static float app_step_seconds();

protected:
    // Pops the top screen of this screen's system; nothing once the system is gone.
    void pop_top();
    // Pushes the screen, modal or not; nothing for a null screen or without a system.
    void push(screens::Screen* screen, bool modal);
};

} // namespace quarn::lexorb
