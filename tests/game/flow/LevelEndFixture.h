#pragma once
// The level end played through the real program off screen: the packed game folder with
// a plum host screen in place of the main menu, a stub game with a real board, lives,
// statistics, clock and skills as the active profile's game, a named profile, a stand-in
// close confirmation, and high scores in a folder of the test's.
#include "engine/graphics/Graphics.h"
#include "game/app/App.h"
#include "game/app/AppSeams.h"
#include "game/board/GameBoard.h"
#include "game/core/ActiveProfile.h"
#include "game/core/GameStat.h"
#include "game/core/LevelTime.h"
#include "game/core/Lives.h"
#include "game/records/HighScores.h"
#include "game/skills/Skill.h"
#include "support/GameDoubles.h"
#include "support/GameHarness.h"
#include "support/ScreenPlay.h"
#include "tinbox/gui/BasicScreen.h"
#include "tinbox/gui/ScreenControl.h"
#include "tinbox/gui/ScreenSystem.h"
#include "tinbox/gui/Skin.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

namespace levelend {

namespace lx = quarn::lexorb;

// Lives whose count the test sets.
class CountedLives : public lx::Lives {
public:
    void save(quarn::io::OStream&) const override {}
    void load(quarn::io::IStream&) override {}
    void add_points(int) override {}
    void add_life() override { ++lives; }
    void lose_life() override { --lives; }
    int count() const override { return lives; }
    int inc_points() const override { return 0; }
    void set_inc_points(int) override {}
    int lives = 3;
};

// A game of real parts where the level end looks, counting restarts and next levels.
class EndGame : public gametest::StubGame {
public:
    EndGame() : clock(nullptr)
    {
        grid->add_line(std::make_shared<lx::CellLine>());
        clock.set(120.0f);
    }
    lx::GameBoard* board() override { return grid.get(); }
    lx::SkillsManager* skills() override { return &skill_set; }
    lx::LevelTime* level_time() override { return &clock; }
    const lx::LevelTime* level_time() const override { return &clock; }
    lx::GameStat* game_stat() override { return &stat; }
    const lx::GameStat* game_stat() const override { return &stat; }
    lx::Lives* lives() override { return &life_count; }
    const lx::Lives* lives() const override { return &life_count; }
    void restart_level() override { ++restarts; }
    void next_level() override { ++next_levels; }

    std::shared_ptr<lx::SimpleGameBoard> grid = std::make_shared<lx::SimpleGameBoard>();
    CountedLives life_count;
    lx::GameStat stat{&life_count};
    lx::SimpleLevelTime clock;
    lx::SkillsManager skill_set;
    int restarts = 0;
    int next_levels = 0;
};

class NamedProfile : public lx::ActiveProfile {
public:
    int used_word_count() const override { return used; }
    std::string name() const override { return "Ada"; }
    bool in_tutorial() const override { return false; }
    int used = 0;
};

// The profile manager's view of the game. Its destruction stands for what the real one
// does when the application ends: it saves the active profile, then drops the game
// with its level-end mode and screen (before the application's screen system goes).
class ProbeProfiles : public gametest::StubProfiles {
public:
    ProbeProfiles(lx::Game** game, std::function<void()>* on_saved, std::function<void()>* drop_game)
        : StubProfiles(game), on_saved_(on_saved), drop_game_(drop_game)
    {
    }
    ~ProbeProfiles() override
    {
        if (*on_saved_)
            (*on_saved_)();
        if (*drop_game_)
            (*drop_game_)();
    }

private:
    std::function<void()>* on_saved_;
    std::function<void()>* drop_game_;
};

using testsupport::plum;

// Stands for the game screen under the modal level-end screens.
class HostScreen : public quarn::tinbox::BasicScreen {
public:
    explicit HostScreen(quarn::tinbox::ScreenSystem& system) : BasicScreen(system, "root/level_end_test")
    {
        control().set_position({0, 0});
        control().set_size({800, 600});
    }
    void on_draw(Zesty::Graphics* graphics) override
    {
        graphics->SetColor(Zesty::Color(plum));
        graphics->FillRect(0, 0, 800, 600);
    }
};

class LevelEndPlay : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (gametest::packed_game_folder().empty())
            GTEST_SKIP() << "this build assembles no packed game folder";
        first_look = testsupport::first_look_folder();
        std::srand(20261214);
        lx::HighScores::reset_instance(std::make_unique<lx::HighScores>(scores_dir.file("highscores.dat"), ""));
        lx::set_active_profile_source([this]() -> lx::ActiveProfile* { return &profile; });
        sandbox = std::make_unique<gametest::GameSandbox>(gametest::packed_game_folder());
        sandbox->set_switch("show_load_progress", "false");
        lx::GameSeams seams = lx::installed_game_seams();
        seams.make_start_screens = [this] {
            return std::make_unique<gametest::TestStartScreens<HostScreen>>(host);
        };
        seams.make_user_manager = [this] { return std::make_unique<ProbeProfiles>(&active, &profile_saved, &drop_game); };
        seams.create_on_close_exit_screen = [this](std::function<void(bool)> answer) {
            return std::make_unique<gametest::StubExitScreen>(app().screens(), std::move(answer));
        };
        harness = std::make_unique<gametest::GameHarness>(*sandbox, seams);
        ASSERT_EQ(harness->start_code(), 0) << ::testing::PrintToString(harness->messages());
        ASSERT_NE(host, nullptr);
        harness->step(2);
    }
    // Not in TearDown: the screens and modes of the derived fixtures go first, while the
    // application still lives.
    ~LevelEndPlay() override
    {
        harness.reset();
        sandbox.reset();
        lx::set_active_profile_source({});
        lx::HighScores::reset_instance();
    }

    lx::App& app() { return harness->app(); }
    quarn::tinbox::ScreenSystem& screens() { return app().screens(); }
    quarn::screens::Screen* top() { return screens().top_screen(); }
    gametest::StubExitScreen* exit_screen() { return dynamic_cast<gametest::StubExitScreen*>(app().exit_screen()); }
    // The close box, answered with yes on the stand-in confirmation.
    void confirm_close()
    {
        app().enable_close_confirmation();
        harness->request_close();
        harness->step();
        ASSERT_NE(exit_screen(), nullptr);
        ASSERT_TRUE(app().is_exit_dialog_shown());
        exit_screen()->answer(true);
    }
    void double_click(int x, int y)
    {
        harness->click(x, y);
        platform::InputEvent e;
        e.kind = platform::InputEvent::Kind::ButtonDown;
        e.x = x;
        e.y = y;
        e.clicks = 2;
        harness->inject(e);
        e.kind = platform::InputEvent::Kind::ButtonUp;
        harness->inject(e);
    }
    void save_first_look(const std::string& name)
    {
        std::filesystem::create_directories(first_look);
        std::string error;
        EXPECT_TRUE(harness->save_frame_png(first_look + "/" + name, &error)) << error;
    }

    testsupport::TempDir scores_dir;
    NamedProfile profile;
    std::string first_look;
    EndGame game;
    lx::Game* active = &game;
    // Run when the application drops its profile manager, which saves the profile.
    std::function<void()> profile_saved;
    // Deletes the test's modes and screens, as the real manager deletes the game.
    std::function<void()> drop_game;
    std::unique_ptr<gametest::GameSandbox> sandbox;
    std::unique_ptr<HostScreen> host;
    std::unique_ptr<gametest::GameHarness> harness;
};

} // namespace levelend
