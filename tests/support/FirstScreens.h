#pragma once
// The first screens of the built program as a real X window shows them (the new-player
// dialog, the player list, the main menu), told by a few places of the game's picture
// wherever the window places it.
#include "support/RealDisplay.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <sys/wait.h>
#include <system_error>
#include <thread>

namespace realdisplay {

inline constexpr int kPictureWidth = 800;
inline constexpr int kPictureHeight = 600;

enum class Shows { NewPlayerDialog, PlayerList, MainMenu };

inline const char* name_of(Shows shows)
{
    return shows == Shows::NewPlayerDialog ? "the new-player dialog" : shows == Shows::PlayerList ? "the player list"
                                                                                                  : "the main menu";
}

// Where the picture lies in the window (as large as fits, centred in it), and on the
// screen: full screen fills the screen also where no window manager runs.
struct Placement {
    int in_window_x = 0, in_window_y = 0;
    int on_screen_x = 0, on_screen_y = 0;
    double scale = 1;

    int x(int picture_x) const { return static_cast<int>(picture_x * scale); }
    int y(int picture_y) const { return static_cast<int>(picture_y * scale); }
    // A rectangle of the picture, on the screen.
    Rect on_screen(int left, int top, int width, int height) const
    {
        return Rect{on_screen_x + x(left), on_screen_y + y(top), x(width), y(height)};
    }
};

inline Placement placement(const XServer& server, const std::string& window)
{
    Rect area;
    Placement place;
    if (!server.geometry(window, area))
        return place;
    place.scale = std::min(static_cast<double>(area.width) / kPictureWidth,
                           static_cast<double>(area.height) / kPictureHeight);
    place.in_window_x = (area.width - place.x(kPictureWidth)) / 2;
    place.in_window_y = (area.height - place.y(kPictureHeight)) / 2;
    place.on_screen_x = area.x + place.in_window_x;
    place.on_screen_y = area.y + place.in_window_y;
    return place;
}

// What the screen shows, told by a few places of the picture: the
// player list's light field above the middle, the same field (or the new-player dialog's
// name box, which lies over the faded list) in the middle, the main menu's gold "Exit",
// and its plum sky at the left (dark behind a dialog, black behind the logos).
inline bool screen_shows(const Picture& screen, const Placement& place, Shows shows)
{
    const auto cream = [](int r, int g, int b) { return r >= 230 && g >= 214 && b >= 168; };
    const auto gold = [](int r, int g, int b) { return r >= 217 && g >= 153 && g <= 235 && b <= 140; };
    const double list_field = pixel_share(screen, place.on_screen(288, 146, 200, 30), cream);
    const double middle = pixel_share(screen, place.on_screen(338, 286, 120, 25), cream);
    const double exit = pixel_share(screen, place.on_screen(371, 401, 60, 25), gold);
    const double sky = pixel_share(screen, place.on_screen(18, 216, 80, 60),
                                                [](int r, int, int b) { return b >= 60 && b > r + 10; });
    switch (shows) {
    case Shows::NewPlayerDialog: return middle >= 0.95 && list_field <= 0.05;
    case Shows::PlayerList: return middle >= 0.95 && list_field >= 0.8;
    case Shows::MainMenu: return middle <= 0.5 && list_field <= 0.05 && exit >= 0.18 && sky >= 0.9;
    }
    return false;
}

// A click at a point of the picture.
inline void click_picture(const XServer& server, const std::string& window, int x, int y)
{
    const Placement place = placement(server, window);
    server.click(window, place.in_window_x + place.x(x), place.in_window_y + place.y(y));
}

// Whether the screen shows it, twice in a row (a fade is over), within the time. The game
// is any run of the program that tells whether it has ended.
template <class Game>
bool comes_to(const XServer& server, const std::string& window, Game& game, Shows shows, double seconds)
{
    const Placement place = placement(server, window);
    int seen = 0;
    wait_until(seconds, [&] {
        Picture screen;
        seen = server.screenshot(screen) && screen_shows(screen, place, shows) ? seen + 1 : 0;
        return seen >= 2 || game.ended();
    }, 300);
    return seen >= 2;
}

// The question the main menu's "Exit" asks (quit, log off or stay): its light text stands
// where the menu has none.
inline bool exit_question_shown(const XServer& server, const std::string& window)
{
    Picture screen;
    if (!server.screenshot(screen))
        return false;
    const Placement place = placement(server, window);
    return pixel_share(screen, place.on_screen(211, 234, 375, 62), [](int r, int g, int b) {
               return r >= 230 && g >= 224 && b >= 204;
           }) >= 0.05;
}

// Quits from the main menu as a player does: "Exit", then "Quit" in its question; false
// when no question came.
inline bool quit_from_the_menu(const XServer& server, const std::string& window, GameProcess& game)
{
    click_picture(server, window, 400, 410);
    if (!wait_until(30, [&] { return exit_question_shown(server, window) || game.ended(); }, 200) || game.ended())
        return false;
    // The question fades in before it takes clicks.
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    click_picture(server, window, 265, 341);
    return true;
}

// The player files as they are, by name, less the lock and its pipe, which belong to the
// copy that runs.
inline std::map<std::string, std::string> player_files(const gametest::GameSandbox& sandbox)
{
    std::map<std::string, std::string> files;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(sandbox.profiles_folder(), ec)) {
        const std::string name = entry.path().filename().string();
        if (name != "lexorb.lock" && name != "lexorb.notify")
            files[name] = testsupport::read_file(entry.path().string());
    }
    return files;
}

// A player of the game's own making, "Ann", saved in order: the program is started, the
// name typed in the new-player dialog, and the program ended by SIGTERM at the main menu.
inline ::testing::AssertionResult make_player(const XServer& server, const gametest::GameSandbox& sandbox)
{
    GameProcess first(server, sandbox, {});
    std::string window;
    if (const auto shown = game_window_shown(server, first, window); !shown)
        return shown;
    if (!comes_to(server, window, first, Shows::NewPlayerDialog, 120))
        return ::testing::AssertionFailure() << "no new-player dialog\n" << first.own_output();
    click_picture(server, window, 400, 296);
    server.tool({XServer::kXdotool, "type", "--delay", "60", "Ann"});
    server.key("Return");
    if (!comes_to(server, window, first, Shows::MainMenu, 60))
        return ::testing::AssertionFailure() << "no main menu with the player\n" << first.own_output();
    ::kill(first.pid(), SIGTERM);
    int status = 0;
    if (!wait_until(30, [&] { return first.ended(&status); }, 20))
        return ::testing::AssertionFailure() << "still running 30 s after SIGTERM\n" << first.own_output();
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return ::testing::AssertionFailure() << "status " << status << "\n" << first.own_output();
    return ::testing::AssertionSuccess();
}

// A real-window test's own X server and a sandbox of the packed game folder that shows
// no loading screen; the test is skipped where the program cannot run here.
template <class Base = ::testing::Test>
class ProgramOnItsOwnServer : public Base {
protected:
    void SetUp() override
    {
        if (const std::string why = cannot_run_program(false); !why.empty())
            GTEST_SKIP() << why;
        server_.emplace(false);
        ASSERT_TRUE(server_->error().empty()) << server_->error();
        sandbox_.emplace(gametest::packed_game_folder());
        sandbox_->set_switch("show_load_progress", "false");
    }

    std::optional<XServer> server_;
    std::optional<gametest::GameSandbox> sandbox_;
};

} // namespace realdisplay
