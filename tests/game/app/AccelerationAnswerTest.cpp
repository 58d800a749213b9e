// The question about "Hardware Acceleration" at the end of a run, in the built program in a
// real X window, played by clicks and keys only: a start that draws in 3D because the
// options say so asks nothing at its end; the player's switch on in the options screen is
// asked about, and "No" holds at the next start, which draws in 2D with the box unticked
// and asks nothing at its end. Windowed: the desktop's 24 bits show which path drew the
// menu (full screen has 16 bits either way).
#include "support/FirstScreens.h"
#include "support/RealDisplay.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>

namespace acceleration_answer {

using realdisplay::GameProcess;
using realdisplay::Picture;
using realdisplay::Placement;
using realdisplay::Shows;
using realdisplay::XServer;
using realdisplay::registry_number_record;

// The engine's caption, its prefix empty.
constexpr const char* kCaption = " Hardware Acceleration Confirmation";

// Places of the options panel (480 x 470, centred), in the picture.
constexpr int kOptionsMenuItemX = 400, kOptionsMenuItemY = 260;
constexpr int kAccelerationBoxX = 230, kAccelerationBoxY = 341; // 32 x 32
constexpr int kOptionsOkX = 302, kOptionsOkY = 493;
constexpr int kOptionsCancelX = 498, kOptionsCancelY = 493;

enum class Drawn { in_2d, in_3d, unclear };

const char* name_of(Drawn drawn)
{
    return drawn == Drawn::in_3d ? "3D" : drawn == Drawn::in_2d ? "2D" : "unclear";
}

// At the main menu: the 3D path draws the opaque background from a texture of 5, 6 and 5
// bits a channel, whose low bits repeat the high ones; the surfaces draw it with the
// desktop's 24 bits, where few pixels do so by chance.
Drawn menu_drawn(const XServer& server, const std::string& window)
{
    Picture screen;
    if (!server.screenshot(screen))
        return Drawn::unclear;
    const Placement place = realdisplay::placement(server, window);
    const double share = realdisplay::pixel_share(screen, place.on_screen(0, 0, 800, 600), [](int r, int g, int b) {
        return (r & 7) == r >> 5 && (g & 3) == g >> 6 && (b & 7) == b >> 5;
    });
    return share >= 0.6 ? Drawn::in_3d : share <= 0.2 ? Drawn::in_2d : Drawn::unclear;
}

// The acceleration box of the options panel: shown (its cream inside), and ticked (its
// green mark).
struct Box {
    bool shown = false;
    bool ticked = false;
};

Box acceleration_box(const XServer& server, const std::string& window)
{
    Picture screen;
    if (!server.screenshot(screen))
        return {};
    const Placement place = realdisplay::placement(server, window);
    const realdisplay::Rect area = place.on_screen(kAccelerationBoxX, kAccelerationBoxY, 32, 32);
    const double cream =
        realdisplay::pixel_share(screen, area, [](int r, int g, int b) { return r >= 230 && g >= 214 && b >= 168; });
    const double green =
        realdisplay::pixel_share(screen, area, [](int r, int g, int b) { return g >= 120 && g > r + 30 && g > b + 30; });
    return Box{cream >= 0.4, green >= 0.03};
}

class AccelerationAnswer : public realdisplay::ProgramOnItsOwnServer<> {
protected:
    void SetUp() override
    {
        ProgramOnItsOwnServer::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        options_file_ = sandbox_->user_config_file();
        registry_ = sandbox_->config_home() + "/Quarnworks/Lexorb/registry/software/quarnworks/lexorb.key";
    }

    // The account's options as an earlier run left them: windowed, acceleration as given.
    void write_options(bool acceleration)
    {
        std::filesystem::create_directories(std::filesystem::path(options_file_).parent_path());
        testsupport::write_file(options_file_,
                                std::string("<?xml version=\"1.0\" encoding=\"windows-1251\"?>\n<root>\n  <options\n"
                                            "    acceleration=\"") +
                                    (acceleration ? "true" : "false") + "\"\n    full_screen=\"false\"/>\n</root>\n");
    }

    // The option in the account's options file: "true", "false", or "none" (the game
    // writes 1 and 0, the test true and false).
    std::string option_in_file() const
    {
        const std::string text = testsupport::read_file(options_file_);
        for (const char* value : {"true", "1"})
            if (text.find(std::string("acceleration=\"") + value + "\"") != std::string::npos)
                return "true";
        for (const char* value : {"false", "0"})
            if (text.find(std::string("acceleration=\"") + value + "\"") != std::string::npos)
                return "false";
        return "none";
    }
    // The engine's stored choice: "1", "0", or "none".
    std::string is3d_in_file() const
    {
        const std::string text = testsupport::read_file(registry_);
        if (text.find(registry_number_record("Is3D", 1)) != std::string::npos)
            return "1";
        if (text.find(registry_number_record("Is3D", 0)) != std::string::npos)
            return "0";
        return "none";
    }

    // A start up to the main menu, a player made on the first.
    void to_the_menu(GameProcess& game, std::string& window, bool first)
    {
        XServer& server = *server_;
        ASSERT_TRUE(realdisplay::game_window_shown(server, game, window));
        if (first) {
            ASSERT_TRUE(realdisplay::comes_to(server, window, game, Shows::NewPlayerDialog, 120)) << game.own_output();
            realdisplay::click_picture(server, window, 400, 296);
            server.tool({XServer::kXdotool, "type", "--delay", "60", "Ann"});
            server.key("Return");
        }
        ASSERT_TRUE(realdisplay::comes_to(server, window, game, Shows::MainMenu, 120)) << game.own_output();
    }

    // The options screen opened from the menu; its acceleration box as it comes up.
    void open_options(GameProcess& game, const std::string& window, Box& box)
    {
        realdisplay::click_picture(*server_, window, kOptionsMenuItemX, kOptionsMenuItemY);
        ASSERT_TRUE(realdisplay::wait_until(30, [&] {
            box = acceleration_box(*server_, window);
            return box.shown || game.ended();
        }, 200)) << "the options screen did not come up";
        ASSERT_FALSE(game.ended()) << game.own_output();
        // The box as it is once the panel has faded in.
        std::this_thread::sleep_for(std::chrono::seconds(1));
        box = acceleration_box(*server_, window);
    }

    // The player quits from the menu; whether the engine's question came up on the way out,
    // answered with "No" (Escape) when no is set, else with its default "Yes". The wait
    // status of the program goes to status.
    bool quit_and_answer(GameProcess& game, const std::string& window, bool no, int& status)
    {
        XServer& server = *server_;
        EXPECT_TRUE(realdisplay::quit_from_the_menu(server, window, game)) << "the menu's exit asked nothing";
        bool asked = false;
        EXPECT_TRUE(realdisplay::wait_until(60, [&] {
            if (game.ended(&status))
                return true;
            const std::string box = asked ? std::string() : realdisplay::box_on_screen(server, kCaption);
            if (!box.empty()) {
                asked = true;
                server.tool({XServer::kXdotool, "windowfocus", "--sync", box});
                server.key(no ? "Escape" : "Return");
            }
            return false;
        }, 200)) << "the game did not end\n" << game.own_output();
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status << "\n" << game.own_output();
        return asked;
    }

    std::string options_file_;
    std::string registry_;
};

TEST_F(AccelerationAnswer, ATickedOptionDrawsIn3DAndItsEndAsksNothing)
{
    write_options(true);
    GameProcess game(*server_, *sandbox_, {});
    std::string window;
    ASSERT_NO_FATAL_FAILURE(to_the_menu(game, window, true));
    EXPECT_EQ(name_of(menu_drawn(*server_, window)), std::string("3D"));

    int status = 0;
    const bool asked = quit_and_answer(game, window, false, status);
    std::printf("[ figures  ] option ticked in the file, start and quit: %s; after it Is3D %s, the option %s\n",
                asked ? "asked" : "not asked", is3d_in_file().c_str(), option_in_file().c_str());
    EXPECT_FALSE(asked) << "the player switched nothing";
    EXPECT_EQ(option_in_file(), "true");
    EXPECT_NE(is3d_in_file(), "0") << "3D is off for the next start";
}

TEST_F(AccelerationAnswer, NoToTheSwitchOnHoldsAtTheNextStart)
{
    write_options(false);
    {
        GameProcess game(*server_, *sandbox_, {});
        std::string window;
        ASSERT_NO_FATAL_FAILURE(to_the_menu(game, window, true));
        ASSERT_EQ(name_of(menu_drawn(*server_, window)), std::string("2D"));

        // The player ticks "3D acceleration" and confirms.
        Box box;
        ASSERT_NO_FATAL_FAILURE(open_options(game, window, box));
        ASSERT_FALSE(box.ticked);
        realdisplay::click_picture(*server_, window, kAccelerationBoxX + 16, kAccelerationBoxY + 16);
        ASSERT_TRUE(realdisplay::wait_until(10, [&] { return acceleration_box(*server_, window).ticked; }, 200))
            << "the box did not tick";
        realdisplay::click_picture(*server_, window, kOptionsOkX, kOptionsOkY);
        Drawn drawn = Drawn::unclear;
        ASSERT_TRUE(realdisplay::wait_until(30, [&] {
            drawn = menu_drawn(*server_, window);
            return (drawn == Drawn::in_3d && !acceleration_box(*server_, window).shown) || game.ended();
        }, 300)) << "still " << name_of(drawn) << " after OK\n" << game.own_output();
        ASSERT_TRUE(realdisplay::comes_to(*server_, window, game, Shows::MainMenu, 30)) << game.own_output();

        int status = 0;
        const bool asked = quit_and_answer(game, window, true, status);
        std::printf("[ figures  ] ticked in the options screen, quit: %s, \"No\"; after it Is3D %s, the option %s\n",
                    asked ? "asked" : "not asked", is3d_in_file().c_str(), option_in_file().c_str());
        ASSERT_TRUE(asked) << "no question after the player switched 3D on";
    }

    GameProcess game(*server_, *sandbox_, {});
    std::string window;
    ASSERT_NO_FATAL_FAILURE(to_the_menu(game, window, false));
    const Drawn drawn = menu_drawn(*server_, window);
    Box box;
    ASSERT_NO_FATAL_FAILURE(open_options(game, window, box));
    realdisplay::click_picture(*server_, window, kOptionsCancelX, kOptionsCancelY);
    ASSERT_TRUE(realdisplay::comes_to(*server_, window, game, Shows::MainMenu, 30)) << "the options screen stays";
    int status = 0;
    const bool asked = quit_and_answer(game, window, true, status);
    std::printf("[ figures  ] the next start: drawn in %s, the box %s; its quit: %s; after it Is3D %s, the option %s\n",
                name_of(drawn), box.ticked ? "ticked" : "unticked", asked ? "asked" : "not asked",
                is3d_in_file().c_str(), option_in_file().c_str());
    EXPECT_EQ(name_of(drawn), std::string("2D"));
    EXPECT_FALSE(box.ticked);
    EXPECT_FALSE(asked) << "the player switched nothing";
    EXPECT_EQ(option_in_file(), "false") << testsupport::read_file(options_file_);
    EXPECT_EQ(is3d_in_file(), "0");
}

} // namespace acceleration_answer
