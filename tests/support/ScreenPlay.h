#pragma once
// Plays a screen of the test's through the real program off screen: the packed game
// folder started in a sandbox, with the screen standing in for the main menu, the board's
// mouse input, and small helpers for the frames the harness presents.
#include "game/app/App.h"
#include "game/app/AppSeams.h"
#include "game/board/Cell.h"
#include "game/board/GameBoard.h"
#include "platform/display/display.h"
#include "platform/system/crt_random.h"
#include "support/GameHarness.h"
#include "tinbox/gui/Control.h"
#include "tinbox/gui/ScreenSystem.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>

namespace gametest {

// The board's mouse input: the cell under the cursor is hovered; a click adds it to the
// word, or takes it out when it is already there.
class BoardInput : public quarn::tinbox::Control {
public:
    BoardInput(Control* parent, quarn::lexorb::GameBoard& board) : Control(parent, ""), board_(board) {}
    void on_mouse_move(int x, int y) override
    {
        board_.set_hovered(quarn::lexorb::cell_at_point(board_.cells(), {x, y}));
    }
    void on_left_press(int x, int y) override
    {
        const quarn::lexorb::CellRef cell = quarn::lexorb::cell_at_point(board_.cells(), {x, y});
        board_.set_hovered(cell);
        if (cell && cell->has_flags(quarn::lexorb::cell_selected))
            board_.deselect(cell);
        else
            board_.select_hovered();
    }

private:
    quarn::lexorb::GameBoard& board_;
};

// The program's start shows the test's screen in place of the main menu; the screen is
// made from the application's screen system.
template <class TestScreen>
class TestStartScreens : public quarn::lexorb::StartScreens {
public:
    explicit TestStartScreens(std::unique_ptr<TestScreen>& screen) : screen_(screen) {}
    void create_logo_screen() override { show_main_menu(); }
    void show_main_menu() override
    {
        screen_ = std::make_unique<TestScreen>(quarn::lexorb::App::instance()->screens());
        quarn::lexorb::App::instance()->screens().push_screen(screen_.get());
    }
    void release() override { screen_.reset(); }

private:
    std::unique_ptr<TestScreen>& screen_;
};

// Starts the packed game folder with the screen in place of the main menu ("Common"
// loaded) and a fixed random seed; skipped when the build assembles no packed folder.
template <class TestScreen>
class ScreenPlayTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (packed_game_folder().empty())
            GTEST_SKIP() << "this build assembles no packed game folder";
        // Taken before the harness points the data home into its sandbox.
        first_look = testsupport::first_look_folder();
        sandbox = std::make_unique<GameSandbox>(packed_game_folder());
        sandbox->set_switch("show_load_progress", "false");
        quarn::lexorb::GameSeams seams = quarn::lexorb::installed_game_seams();
        seams.make_start_screens = [this] {
            // The engine seeds the program's generator from the clock as it starts; the
            // start screens come after that and before anything of the test draws.
            platform::crt_srand(20261214);
            std::srand(20261214);
            return std::make_unique<TestStartScreens<TestScreen>>(screen);
        };
        harness = std::make_unique<GameHarness>(*sandbox, seams);
        ASSERT_EQ(harness->start_code(), 0) << ::testing::PrintToString(harness->messages());
        ASSERT_NE(screen, nullptr);
    }
    void TearDown() override
    {
        harness.reset();
        sandbox.reset();
    }

    // Steps, letting the test watch after each, until the test holds or the steps run out.
    bool step_until(const std::function<bool()>& done, int limit = 600)
    {
        for (int i = 0; i < limit; ++i) {
            if (done())
                return true;
            harness->step();
            watch();
        }
        return done();
    }
    // What the test notes after each step of step_until.
    virtual void watch() {}

    std::string first_look;
    std::unique_ptr<GameSandbox> sandbox;
    // Declared before the harness: the start screens' release drops it as the harness ends.
    std::unique_ptr<TestScreen> screen;
    std::unique_ptr<GameHarness> harness;
};

inline Zesty::Point cell_centre(const quarn::lexorb::CellRef& cell)
{
    return {cell->position().mX + cell->width() / 2, cell->position().mY + cell->height() / 2};
}

inline std::uint32_t frame_pixel(const platform::Frame& frame, int x, int y)
{
    return frame.argb[static_cast<std::size_t>(y) * static_cast<std::size_t>(frame.width) +
                      static_cast<std::size_t>(x)];
}

inline int red(std::uint32_t p) { return static_cast<int>(p >> 16 & 0xFF); }
inline int green(std::uint32_t p) { return static_cast<int>(p >> 8 & 0xFF); }
inline int blue(std::uint32_t p) { return static_cast<int>(p & 0xFF); }

} // namespace gametest
