#pragma once
// A fixture that starts the program in a sandboxed copy of the build's packed game folder
// with the program's seams, for the suites that check the authored data through the
// program's own start-up; skipped when the build assembles no packed folder.
#include "game/app/AppSeams.h"
#include "support/GameHarness.h"
#include "tinbox/gui/Skin.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace gametest {

class PackedGameTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (packed_game_folder().empty())
            GTEST_SKIP() << "this build assembles no packed game folder";
        // Taken before the harness points the data home into its sandbox.
        first_look = testsupport::first_look_folder();
        sandbox = std::make_unique<GameSandbox>(packed_game_folder());
        // "Common" loaded at start, without the logo and loading screens.
        sandbox->set_switch("show_load_progress", "false");
        set_switches(*sandbox);
        // The suites push the screens they check; the program's main menu is left out.
        quarn::lexorb::GameSeams seams = quarn::lexorb::installed_game_seams();
        seams.create_main_menu_screen = {};
        harness = std::make_unique<GameHarness>(*sandbox, seams);
        ASSERT_EQ(harness->start_code(), 0) << ::testing::PrintToString(harness->messages());
        ASSERT_NE(quarn::tinbox::Skin::instance(), nullptr);
    }
    void TearDown() override
    {
        harness.reset();
        sandbox.reset();
    }
    // Further switches of the suite's, set before the program starts.
    virtual void set_switches(GameSandbox&) {}

    std::string first_look;
    std::unique_ptr<GameSandbox> sandbox;
    std::unique_ptr<GameHarness> harness;
};

} // namespace gametest
