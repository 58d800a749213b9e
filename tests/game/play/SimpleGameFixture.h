#pragma once
// The running game over the build's packed game folder, started as the program starts
// it with a profile manager of its own, and the score tables kept in a folder of the
// test's.
#include "core/ObjectStream.h"
#include "core/SharedStream.h"
#include "game/app/AppSeams.h"
#include "game/play/SimpleGame.h"
#include "game/profiles/User.h"
#include "game/records/HighScores.h"
#include "game/records/LevelRecords.h"
#include "support/GameHarness.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>

namespace playtest {

namespace lx = quarn::lexorb;
namespace io = quarn::io;

class SimpleGameTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (gametest::packed_game_folder().empty())
            GTEST_SKIP() << "this build assembles no packed game folder";
        sandbox = std::make_unique<gametest::GameSandbox>(gametest::packed_game_folder());
        lx::GameSeams seams = lx::installed_game_seams();
        seams.make_user_manager = [] { return std::make_unique<lx::UserManager>(); };
        // No first screens: the start loads every resource group itself and the game is
        // driven by the tests, not by a screen.
        seams.make_start_screens = {};
        harness = std::make_unique<gametest::GameHarness>(*sandbox, seams);
        ASSERT_EQ(harness->start_code(), 0) << ::testing::PrintToString(harness->messages());
        lx::HighScores::reset_instance(
            std::make_unique<lx::HighScores>(scores_path(), tables.file("no_default_scores.xml")));
        lx::LevelRecords::reset_instance(std::make_unique<lx::LevelRecords>(records_path()));
    }
    void TearDown() override
    {
        if (lx::UserManager* profiles = lx::app_user_manager())
            profiles->set(nullptr);
        game.reset();
        // Saved while the tables' folder still exists.
        lx::HighScores::reset_instance();
        lx::LevelRecords::reset_instance();
        harness.reset();
        sandbox.reset();
    }

    std::string scores_path() const { return tables.file("highscores.dat"); }
    std::string records_path() const { return tables.file("level_records.dat"); }

    lx::SimpleGame& new_game()
    {
        game = lx::SimpleGame::create();
        return *game;
    }
    // A profile of this name becomes the active one, holding the game.
    std::shared_ptr<lx::User> log_in(const std::string& name)
    {
        auto user = std::make_shared<lx::User>();
        user->name = name;
        user->game = game;
        lx::app_user_manager()->set(user);
        return user;
    }

    static std::string saved(const lx::Game& source)
    {
        std::stringbuf buffer(std::ios_base::in | std::ios_base::out | std::ios_base::binary);
        {
            io::OStream out(&buffer);
            out.write_header();
            source.save(out);
            EXPECT_FALSE(out.failed());
        }
        return buffer.str();
    }
    static void load(lx::Game& target, const std::string& bytes)
    {
        std::stringbuf buffer(bytes, std::ios_base::in | std::ios_base::binary);
        io::IStream in(&buffer);
        in.read_header();
        target.load(in);
        EXPECT_FALSE(in.failed());
    }

    testsupport::TempDir tables;
    std::unique_ptr<gametest::GameSandbox> sandbox;
    std::unique_ptr<gametest::GameHarness> harness;
    std::shared_ptr<lx::SimpleGame> game;
};

} // namespace playtest
