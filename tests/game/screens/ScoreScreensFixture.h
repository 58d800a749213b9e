#pragma once
// The score screens played through the program's own start-up: a plain screen stands for
// the main menu, the screen under test is pushed modal over it, and the frames are read
// back as pixels.
#include "game/app/App.h"
#include "game/profiles/User.h"
#include "game/screens/Screen.h"
#include "support/ScreenPlay.h"
#include "tinbox/gui/BasicScreen.h"
#include "tinbox/gui/Control.h"
#include "tinbox/gui/ScreenControl.h"
#include "tinbox/gui/ScreenSystem.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <ostream>
#include <string>

namespace scoretest {

namespace lx = quarn::lexorb;

// The main menu's stand-in: a full screen without a background.
class MenuScreen : public quarn::tinbox::BasicScreen {
public:
    explicit MenuScreen(quarn::tinbox::ScreenSystem& system) : BasicScreen(system, "root/score_test_menu")
    {
        control().set_position({0, 0});
        control().set_size({800, 600});
    }
};

// One way to close a screen: a key, or 0 for a click on its OK button.
struct CloseCase {
    std::string name;
    int key;
};

inline void PrintTo(const CloseCase& c, std::ostream* out) { *out << c.name; }

inline const CloseCase close_cases[] = {{"OkButton", 0}, {"Enter", 13}, {"Escape", 27}};

// A rectangle of the frame, relative to the shown screen's panel.
struct Box {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};

class ScoreScreenPlay : public gametest::ScreenPlayTest<MenuScreen> {
protected:
    void SetUp() override
    {
        ScreenPlayTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        profiles = std::make_unique<lx::UserManager>();
        harness->step(2);
        ASSERT_FALSE(harness->has_ended());
    }
    void TearDown() override
    {
        shown.reset();
        profiles.reset();
        ScreenPlayTest::TearDown();
    }

    lx::App& app() { return harness->app(); }
    // The player whose name the screens take as the current one.
    void log_in(const std::string& name)
    {
        auto user = std::make_shared<lx::User>();
        user->name = name;
        profiles->set(user);
    }
    // Pushes the screen modal over the menu and lets it show.
    void show(std::unique_ptr<lx::Screen> screen)
    {
        ASSERT_NE(screen, nullptr);
        shown = std::move(screen);
        app().screens().push_modal_screen(shown.get());
        harness->step(3);
        ASSERT_EQ(app().screens().top_screen(), shown.get());
    }
    MenuScreen* menu() const { return screen.get(); }
    // Closes the shown screen the case's way and lets the pop happen.
    void close(const CloseCase& way, const quarn::tinbox::Control& ok)
    {
        if (way.key != 0) {
            harness->press_key(static_cast<std::uint32_t>(way.key));
        } else {
            const Zesty::Point at = ok.absolute_position();
            const Zesty::Point size = ok.size();
            harness->click(at.mX + size.mX / 2, at.mY + size.mY / 2);
        }
        harness->step(3);
    }
    Zesty::Point panel() const { return shown->control().absolute_position(); }

    // Pixels of the last frame inside the box (panel coordinates) that pass the test.
    int count(const Box& box, const std::function<bool(std::uint32_t)>& test) const
    {
        const platform::Frame frame = harness->frame();
        const Zesty::Point origin = panel();
        int found = 0;
        for (int y = box.y; y < box.y + box.height; ++y)
            for (int x = box.x; x < box.x + box.width; ++x) {
                const int fx = origin.mX + x;
                const int fy = origin.mY + y;
                if (fx >= 0 && fy >= 0 && fx < frame.width && fy < frame.height &&
                    test(gametest::frame_pixel(frame, fx, fy)))
                    ++found;
            }
        return found;
    }
    void save(const std::string& name) const
    {
        const platform::Frame frame = harness->frame();
        std::string error;
        EXPECT_TRUE(gametest::save_pixels_png(first_look + "/" + name, frame.argb.data(), frame.width,
                                              frame.height, &error))
            << error;
    }

    std::unique_ptr<lx::UserManager> profiles;
    std::unique_ptr<lx::Screen> shown;
};

} // namespace scoretest
