#pragma once
#include "game/app/AppSeams.h"

#include <memory>
#include <string>

namespace quarn::lexorb {

class App;

// The engine's data sub-folder of the game, below the user's data folder.
inline constexpr const char* data_subfolder = "/Quarnworks/Lexorb/";
// The window icon, read through the engine's image loading.
inline constexpr const char* window_icon_file = "data/icon.png";
// What the program says when no screen of the game can be shown yet.
inline constexpr const char* no_screens_message =
    "Lexorb: the game's data is loaded, but the game's screens are not built yet; there is nothing to show, so "
    "the program ends.";

struct GameStart {
    // 1 after a start-up failure, which has been reported by then.
    int exit_code = 0;
    // Another copy of the game holds the profiles folder and was told to come forward:
    // this one ends at once with 0, writing nothing.
    bool handed_over = false;
    // Null when there is no screen to start with.
    std::unique_ptr<StartScreens> screens;
};

// Everything game_main does between constructing the application and its main loop:
// the application's start-up in the game folder (the working folder), the window icon,
// the language, skin, texts and resources, the options, the title, the first screen and
// the music list. A missing or unreadable language, skin, text or resources file, or a
// resource group that does not load, is reported with the file and the reader's error.
// The profiles folder is locked first after the application's own start-up: while
// another copy holds it, the start hands over to that copy, or, when it cannot be
// reached, fails saying so; either way nothing is written there.
GameStart start_game(App& app);
// What game_main does after the main loop: releases the start screens, keeps the
// screen mode in the options, clears the application pointer and the cell image cache.
void finish_game(App& app, GameStart& start);

// Logs "The game cannot start: " and the text and shows it in a message box.
void report_start_failure(App& app, const std::string& text);
// The failure text of a resource group that does not load: the resources file, the group
// and the loader's error.
std::string resource_group_failure(const std::string& group, const std::string& error);

// The program: 0 when it ran and ended, 1 when it could not start.
int game_main(int argc, const char* const* argv);

} // namespace quarn::lexorb
