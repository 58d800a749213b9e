// The level-end modes in the running program: the level-failed screen and its shutdown
// handler, the level result and the skill choice with the close confirmation, the mode
// factory. Writes first_look/level_failed.png.
#include "game/flow/LevelEndModes.h"
#include "game/flow/LevelFailedScreen.h"
#include "game/flow/SimpleGameInactiveModeFactory.h"
#include "game/screens/SkillUpScreen.h"
#include "game/skills/Skills.h"
#include "tinbox/gui/Event.h"

#include "game/flow/LevelEndFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <utility>

namespace {

namespace lx = quarn::lexorb;
using levelend::LevelEndPlay;

using testsupport::vk_return;
using testsupport::vk_escape;
using testsupport::vk_space;

// A mode of the test's, deleted with the game as the profile manager drops it.
template <class Mode>
class ModePlay : public LevelEndPlay {
protected:
    // Builds the mode from the test's arguments; owned is declared before mode, so the pointer is
    // set first and the reference binds to the object it already holds.
    template <class... Args>
    explicit ModePlay(Args&&... args) : owned(std::make_unique<Mode>(std::forward<Args>(args)...)), mode(*owned)
    {
        // ProbeProfiles runs drop_game from its destructor, so the mode and its screen are deleted
        // when the harness ends the program and drops the profile manager; owned is null from then
        // on, which ConfirmedCloseAppliesTheSelectionOnce relies on.
        drop_game = [this] { owned.reset(); };
    }
    // Started and shown.
    void start()
    {
        // The mode asks for its screen here, but the screen system carries out the push only on
        // the next step, so top() is checked after one harness step.
        mode.start();
        harness->step();
        ASSERT_NE(mode.screen(), nullptr);
        ASSERT_EQ(top(), mode.screen());
    }
    // What the game's update does with a mode every step.
    void game_step()
    {
        // Called once per simulated frame with a step time of 0.033; every call made while the
        // mode reports inactive finishes it again, which is why the tests count restarts and next
        // levels to see that a second finish adds nothing.
        if (!mode.is_active(0.033f))
            mode.finish();
    }

    // Owns the mode until drop_game resets it; mode is the reference the tests use.
    std::unique_ptr<Mode> owned;
    Mode& mode;
};

class LevelFailed : public ModePlay<lx::LevelFailedGameInactiveMode> {
protected:
    // The level-failed mode works on the fixture's EndGame, whose board starts with one line and
    // whose lives start at three.
    LevelFailed() : ModePlay(&game) {}
};

TEST_F(LevelFailed, StartClearsTheBoardAndPushesTheScreenModalWithoutFade)
{
    // The EndGame constructor added one line, so an empty board afterwards can only come from
    // start.
    ASSERT_FALSE(game.grid->lines().empty());
    mode.start();
    EXPECT_TRUE(game.grid->lines().empty());
    EXPECT_FALSE(mode.is_active(0.0f)) << "the push is carried out at the next step";
    harness->step();
    EXPECT_EQ(top(), mode.screen());
    EXPECT_TRUE(mode.screen()->is_modal());
    // A fade alpha of zero is what lets the host stay visible, unchanged, around the sign in
    // FirstLook.
    EXPECT_EQ(mode.screen()->fade_alpha(), 0.0f);
    EXPECT_TRUE(mode.is_active(0.0f));
    EXPECT_EQ(game.restarts, 0);
}

TEST_F(LevelFailed, ScreenTakesItsTextsAndPicturesFromTheSkin)
{
    ASSERT_NO_FATAL_FAILURE(start());
    const lx::LevelFailedScreen& screen = *mode.screen();
    quarn::tinbox::Skin& skin = *quarn::tinbox::Skin::instance();
    EXPECT_EQ(screen.text().text(), skin.text("root/game/level_failed/@text"));
    EXPECT_EQ(screen.press_any_key_text().text(), skin.text("root/game/level_failed/@press_any_key_text"));
    EXPECT_GT(screen.text().size().mX, 0);
    EXPECT_GT(screen.press_any_key_text().size().mY, 0);
    EXPECT_EQ(screen.text().position(), skin.position("root/game/level_failed/text"));
    EXPECT_EQ(screen.gag().position(), skin.position("root/game/level_failed/gag"));
    // The gag and the lower background are sized to their pictures rather than to positions from
    // the skin.
    EXPECT_EQ(screen.gag().size(), screen.gag().image_size());
    EXPECT_EQ(screen.background_up().image(), skin.image("root/game/level_failed/background_up"));
    EXPECT_EQ(screen.background_down().size(), screen.background_down().image_size());
}

TEST_F(LevelFailed, TheFirstKeyClosesTheScreenOnceAndTheNextStepRestartsTheLevel)
{
    ASSERT_NO_FATAL_FAILURE(start());
    harness->press_key(vk_space);
    harness->step();
    EXPECT_TRUE(mode.screen()->input_handler().is_closed());
    // The first key marks the input handler closed and pops the screen within the same step.
    EXPECT_EQ(top(), host.get());
    // A second key while the mode waits for the game must not pop the screen below.
    harness->press_key(vk_return);
    harness->step();
    EXPECT_EQ(top(), host.get());
    EXPECT_FALSE(harness->has_ended());

    // The screen is gone, so the mode reports inactive, and this first finish restarts the level.
    game_step();
    EXPECT_EQ(game.restarts, 1);
    // Neither this step nor the explicit finish restarts again: the restart happens once however
    // often finish runs.
    game_step();
    mode.finish();
    EXPECT_EQ(game.restarts, 1);
}

TEST_F(LevelFailed, AClickClosesTheScreenToo)
{
    ASSERT_NO_FATAL_FAILURE(start());
    // The point (20, 20) lies outside the sign, as FirstLook shows, so a click anywhere closes the
    // screen; the second click falls on the host and pops nothing more.
    harness->click(20, 20);
    harness->step();
    EXPECT_EQ(top(), host.get());
    EXPECT_FALSE(mode.is_active(0.0f));
    harness->click(400, 300);
    harness->step();
    EXPECT_EQ(top(), host.get());
}

// A control over the screen that takes every key.
class KeyTaker : public quarn::tinbox::Control {
public:
    explicit KeyTaker(Control* parent) : Control(parent, std::string()) {}
    // Claims only keyboard events, so mouse input still reaches the screen.
    quarn::tinbox::EventResult accept_event(quarn::events::Event& event) override
    {
        return quarn::tinbox::EventResult(dynamic_cast<quarn::events::KeyboardEvent*>(&event) != nullptr);
    }
    quarn::tinbox::EventResult handle_event(quarn::events::Event&) override
    {
        ++taken;
        return quarn::tinbox::EventResult(true);
    }
    int taken = 0;
};

TEST_F(LevelFailed, AKeyAnotherControlTookLeavesTheScreenOpen)
{
    ASSERT_NO_FATAL_FAILURE(start());
    {
        // The taker hangs under the screen's own control only inside this block; once it is
        // destroyed, the same key closes the screen.
        KeyTaker taker(&mode.screen()->control());
        harness->press_key(vk_space);
        harness->step();
        EXPECT_GT(taker.taken, 0);
        EXPECT_FALSE(mode.screen()->input_handler().is_closed());
        EXPECT_EQ(top(), mode.screen());
    }
    harness->press_key(vk_space);
    harness->step();
    EXPECT_EQ(top(), host.get());
}

TEST_F(LevelFailed, TheShutdownHandlerExistsOnlyBetweenStartAndFinish)
{
    // Before start no shutdown handler is installed, so the shutdown notice restarts nothing.
    app().ShutdownStarted();
    EXPECT_EQ(game.restarts, 0) << "no handler before the start";

    ASSERT_NO_FATAL_FAILURE(start());
    harness->press_key(vk_space);
    harness->step();
    game_step();
    ASSERT_EQ(game.restarts, 1);
    app().ShutdownStarted();
    EXPECT_EQ(game.restarts, 1) << "the finish cleared the handler";
}

TEST_F(LevelFailed, AShutdownWhileTheScreenIsUpRestartsTheLevelAndALaterFinishDoesNothing)
{
    ASSERT_NO_FATAL_FAILURE(start());
    // The handler restarts the level straight away; with the three starting lives no score is
    // entered, and the later finish neither restarts nor leaves a handler for the second notice.
    app().ShutdownStarted();
    EXPECT_EQ(game.restarts, 1);
    EXPECT_TRUE(lx::HighScores::instance().entries().empty()) << "lives were left";
    mode.finish();
    app().ShutdownStarted();
    EXPECT_EQ(game.restarts, 1);
}

TEST_F(LevelFailed, ConfirmedCloseWithNoLivesEntersTheTotalOnceUnderTheProfilesName)
{
    // With no lives left, the confirmed close enters the total under the name NamedProfile
    // reports, and the flag false as given in the expected entry.
    game.life_count.lives = 0;
    game.stat.add_points(1234);
    ASSERT_NO_FATAL_FAILURE(start());
    ASSERT_NO_FATAL_FAILURE(confirm_close());
    const std::vector<lx::HighScoreEntry> expected{{"Ada", 1234, false}};
    EXPECT_EQ(lx::HighScores::instance().entries(), expected);
    EXPECT_EQ(game.restarts, 1);

    // The step after the yes lets the harness end the program, and finish then returns its exit
    // code, zero here.
    harness->step();
    EXPECT_TRUE(harness->has_ended());
    EXPECT_EQ(harness->finish(), 0);
    EXPECT_EQ(game.restarts, 1);
    // The table ended with the program and reached its file, the total entered once.
    lx::HighScores::reset_instance(std::make_unique<lx::HighScores>(scores_dir.file("highscores.dat"), ""));
    EXPECT_EQ(lx::HighScores::instance().entries(), expected) << "the engine's shutdown ran the handler again";
}

TEST_F(LevelFailed, ConfirmedCloseWithLivesLeftOnlyRestarts)
{
    // Lives stay at the default three, so the handler restarts the level and the reloaded file has
    // no entry at all.
    game.stat.add_points(50);
    ASSERT_NO_FATAL_FAILURE(start());
    ASSERT_NO_FATAL_FAILURE(confirm_close());
    harness->step();
    EXPECT_EQ(harness->finish(), 0);
    EXPECT_EQ(game.restarts, 1);
    lx::HighScores::reset_instance(std::make_unique<lx::HighScores>(scores_dir.file("highscores.dat"), ""));
    EXPECT_TRUE(lx::HighScores::instance().entries().empty());
}

TEST_F(LevelFailed, ANoToTheCloseConfirmationLeavesTheScreenUpAndTheLevelAsItWas)
{
    game.life_count.lives = 0;
    game.stat.add_points(1234);
    ASSERT_NO_FATAL_FAILURE(start());
    app().enable_close_confirmation();
    harness->request_close();
    harness->step();
    ASSERT_NE(exit_screen(), nullptr);
    exit_screen()->answer(false);
    harness->step(2);
    EXPECT_FALSE(harness->has_ended());
    EXPECT_EQ(top(), mode.screen());
    EXPECT_EQ(game.restarts, 0);
    EXPECT_TRUE(lx::HighScores::instance().entries().empty());
    // The level-failed screen still covers the host, so the mode stays active and this step does
    // not finish it.
    game_step();
    EXPECT_EQ(game.restarts, 0) << "the screen is still up, so the mode still runs";
}

TEST_F(LevelFailed, AModeDroppedBeforeItsFinishTakesItsHandlerAlong)
{
    {
        // Destroyed at the end of the block without a finish; the next step shows its screen has
        // left the stack and its shutdown handler has gone with it.
        lx::LevelFailedGameInactiveMode dropped(&game);
        dropped.start();
        harness->step();
    }
    harness->step();
    EXPECT_EQ(top(), host.get()) << "the deleted screen left the stack";
    app().ShutdownStarted();
    EXPECT_EQ(game.restarts, 0);
}

TEST_F(LevelFailed, FirstLook)
{
    // Taken before the start, so it holds only the plum host to compare against.
    const platform::Frame before = harness->frame();
    ASSERT_EQ(before.width, 800);
    ASSERT_NO_FATAL_FAILURE(start());
    harness->step(2);
    save_first_look("level_failed.png");
    const platform::Frame frame = harness->frame();
    ASSERT_EQ(frame.width, 800);
    // The host shows unchanged around the sign (no fade); the sign covers the board's middle.
    EXPECT_EQ(gametest::frame_pixel(frame, 20, 20), gametest::frame_pixel(before, 20, 20));
    EXPECT_EQ(gametest::frame_pixel(frame, 780, 580), gametest::frame_pixel(before, 780, 580));
    // The point (406, 250) lies under the sign, so its colour must differ from the host's.
    EXPECT_NE(gametest::frame_pixel(frame, 406, 250), gametest::frame_pixel(before, 406, 250));
}

class LevelResult : public ModePlay<lx::SkillUpGameInactiveMode> {
protected:
    // The summary mode takes the game and two level records; its finish calls the game's
    // next_level.
    LevelResult() : ModePlay(&game, lx::LevelRecord{"Ada", 900, 61.0f}, lx::LevelRecord{"Bob", 700, 80.0f}) {}
};

TEST_F(LevelResult, StartClearsTheBoardAndShowsTheSummary)
{
    ASSERT_NO_FATAL_FAILURE(start());
    EXPECT_TRUE(game.grid->lines().empty());
    EXPECT_FALSE(mode.screen()->is_choice());
    EXPECT_TRUE(mode.screen()->is_modal());
    EXPECT_TRUE(mode.is_active(0.0f));
}

TEST_F(LevelResult, EnterClosesItAndTheNextStepGoesToTheNextLevelOnce)
{
    ASSERT_NO_FATAL_FAILURE(start());
    harness->press_key(vk_return);
    harness->step();
    // Enter ends the answer and pops the summary, but next_level waits for the game's update.
    EXPECT_TRUE(mode.is_done());
    EXPECT_EQ(top(), host.get());
    EXPECT_EQ(game.next_levels, 0);
    // Only the first of the two steps finishes the mode into the next level.
    game_step();
    game_step();
    EXPECT_EQ(game.next_levels, 1);
}

TEST_F(LevelResult, ClosedUnderTheCloseConfirmationGoesToTheNextLevelOnce)
{
    ASSERT_NO_FATAL_FAILURE(start());
    // The confirmed close finishes the mode itself, so next_level has run before any game step.
    ASSERT_NO_FATAL_FAILURE(confirm_close());
    EXPECT_TRUE(mode.is_finished());
    EXPECT_EQ(game.next_levels, 1);
    // The game's update still sees the mode inactive and finishes it.
    game_step();
    EXPECT_EQ(game.next_levels, 1);
    harness->step();
    EXPECT_EQ(harness->finish(), 0);
    EXPECT_EQ(game.next_levels, 1);
}

TEST_F(LevelResult, OnlyTheFirstAnswerCounts)
{
    ASSERT_NO_FATAL_FAILURE(start());
    // Two keys in one step: the pop waits for the next step, the screen is still on top.
    harness->press_key(vk_return);
    harness->press_key(vk_escape);
    harness->step();
    harness->step();
    // The escape pressed after Enter finds the summary already closed and must not pop the host
    // beneath it.
    EXPECT_EQ(top(), host.get());
    EXPECT_FALSE(harness->has_ended());
}

class SkillChoice : public ModePlay<lx::SkillUpGameInactiveMode> {
protected:
    // Built on the skills manager rather than the game, so finishing never reaches next_level.
    SkillChoice() : ModePlay(&game.skill_set) {}
    void SetUp() override
    {
        LevelEndPlay::SetUp();
        // The base SetUp may skip or fail before the harness exists, and loading skills then would
        // act on a fixture that is not ready.
        if (IsSkipped() || HasFatalFailure())
            return;
        game.skill_set.load_skills();
        ASSERT_FALSE(game.skill_set.skills().empty());
    }
    static int level_of(const lx::SkillRef& skill)
    {
        // Skills without a level give -1, so they still take a slot in levels() and the lists
        // compare position by position.
        const auto* leveled = dynamic_cast<const lx::LeveledSkill*>(skill.get());
        return leveled ? leveled->level() : -1;
    }
    std::vector<int> levels(const lx::SkillList& skills) const
    {
        std::vector<int> out;
        for (const lx::SkillRef& skill : skills)
            out.push_back(level_of(skill));
        return out;
    }

};

TEST_F(SkillChoice, OfferedSkillsShowTheirNextLevelAndTheChosenOneKeepsIt)
{
    const std::vector<int> before = levels(game.skill_set.skills());
    mode.start();
    // Starting previews each offered skill one level up, before the screen is shown, so the levels
    // seen here are already the raised ones.
    ASSERT_FALSE(mode.offered().empty());
    ASSERT_LE(mode.offered().size(), 4u);
    for (const lx::SkillRef& skill : mode.offered())
        EXPECT_GE(level_of(skill), 1) << "previewed one level up";
    harness->step();
    ASSERT_EQ(top(), mode.screen());
    ASSERT_TRUE(mode.screen()->is_choice());
    ASSERT_EQ(mode.screen()->skill_controls().size(), mode.offered().size());

    const lx::SkillRef second = mode.offered().size() > 1 ? mode.offered()[1] : mode.offered()[0];
    const int second_preview = level_of(second);
    // Choosing index 1 (or 0 when one skill is offered) keeps that skill's previewed level and
    // puts every other skill back to its level from before the start.
    mode.on_chosen(mode.offered().size() > 1 ? 1 : 0);
    EXPECT_TRUE(mode.is_done());
    EXPECT_FALSE(mode.is_active(0.0f));
    std::vector<int> expected = before;
    for (std::size_t i = 0; i < game.skill_set.skills().size(); ++i)
        if (game.skill_set.skills()[i] == second)
            expected[i] = second_preview;
    EXPECT_EQ(levels(game.skill_set.skills()), expected);
    mode.finish();
    EXPECT_EQ(game.next_levels, 0) << "a skill choice has no game";
}

TEST_F(SkillChoice, NoneChosenUndoesThePreview)
{
    const std::vector<int> before = levels(game.skill_set.skills());
    mode.start();
    // An index of -1 chooses nothing, so every preview is undone.
    mode.on_chosen(-1);
    EXPECT_EQ(levels(game.skill_set.skills()), before);
}

TEST_F(SkillChoice, AManagerOfferingNoSkillShowsNoScreenAndStaysActive)
{
    // A manager with no loaded skills offers nothing, so no screen is pushed and the mode stays
    // active whatever the step time.
    lx::SkillsManager empty;
    lx::SkillUpGameInactiveMode idle(&empty);
    idle.start();
    harness->step(2);
    EXPECT_EQ(idle.screen(), nullptr);
    EXPECT_EQ(top(), host.get());
    EXPECT_TRUE(idle.is_active(0.033f));
    EXPECT_TRUE(idle.is_active(10.0f));
}

TEST_F(SkillChoice, ConfirmedCloseAppliesTheSelectionOnce)
{
    const std::vector<int> before = levels(game.skill_set.skills());
    mode.start();
    harness->step();
    ASSERT_EQ(top(), mode.screen());
    // The first offered skill is the one the confirmed close applies, taken with its previewed
    // level before the close.
    const lx::SkillRef first = mode.offered()[0];
    const int preview = level_of(first);
    ASSERT_NO_FATAL_FAILURE(confirm_close());
    EXPECT_TRUE(mode.is_done());
    harness->step();
    EXPECT_EQ(harness->finish(), 0);
    // The harness finish dropped the profile manager, whose drop_game deleted the mode.
    EXPECT_EQ(owned, nullptr);
    std::vector<int> expected = before;
    for (std::size_t i = 0; i < game.skill_set.skills().size(); ++i)
        if (game.skill_set.skills()[i] == first)
            expected[i] = preview;
    EXPECT_EQ(levels(game.skill_set.skills()), expected);
}

TEST_F(SkillChoice, ClosingTheProgramAppliesTheSelectionBeforeTheProfileIsSaved)
{
    mode.start();
    harness->step();
    ASSERT_EQ(top(), mode.screen());
    // The last offered skill is selected on the screen but not chosen, so only the program's end
    // can apply it.
    const std::size_t pick = mode.offered().size() - 1;
    const lx::SkillRef picked = mode.offered()[pick];
    const int preview = level_of(picked);
    mode.screen()->select(static_cast<int>(pick));
    std::vector<int> saved;
    bool done_at_save = false;
    // Runs from the profile manager's destructor, recording the levels and the mode's state at the
    // moment the profile is saved.
    profile_saved = [&] {
        saved = levels(game.skill_set.skills());
        done_at_save = mode.is_done();
    };
    // Computed while the previews stand: the picked skill keeps its preview, other offered skills
    // drop one level back, the rest keep their levels.
    const std::vector<int> expected_after = [&] {
        std::vector<int> out;
        for (const lx::SkillRef& skill : game.skill_set.skills()) {
            const bool offered =
                std::find(mode.offered().begin(), mode.offered().end(), skill) != mode.offered().end();
            out.push_back(skill == picked ? preview : offered ? level_of(skill) - 1 : level_of(skill));
        }
        return out;
    }();
    // No confirmation yet: the close box ends the program at once.
    harness->request_close();
    harness->step();
    EXPECT_TRUE(harness->has_ended());
    EXPECT_EQ(harness->finish(), 0);
    EXPECT_TRUE(done_at_save);
    EXPECT_EQ(saved, expected_after);
}

TEST_F(LevelEndPlay, TheFactoryMakesTheModeOfEachCase)
{
    lx::SimpleGameInactiveModeFactory factory(&game);
    EXPECT_NE(dynamic_cast<lx::LevelFailedGameInactiveMode*>(factory.level_failed().get()), nullptr);
    EXPECT_NE(dynamic_cast<lx::SkillUpGameInactiveMode*>(factory.level_complete({}, {}).get()), nullptr);
    EXPECT_NE(dynamic_cast<lx::SkillUpGameInactiveMode*>(factory.skill_up(&game.skill_set).get()), nullptr);

    // The game-complete mode keeps the table, place and points it was given, and the checks read
    // them back.
    lx::HighScores table;
    table.insert({"Ada", 500, false});
    auto mode = factory.game_complete(table, 0, 500);
    auto* complete = dynamic_cast<lx::GameCompleteInactiveMode*>(mode.get());
    ASSERT_NE(complete, nullptr);
    EXPECT_EQ(complete->scores().entries(), table.entries());
    EXPECT_EQ(complete->place(), 0);
    EXPECT_EQ(complete->points(), 500);
}

TEST_F(LevelEndPlay, TheLevelResultOfTheFactoryGoesToItsGamesNextLevel)
{
    lx::SimpleGameInactiveModeFactory factory(&game);
    auto mode = factory.level_complete({}, {});
    // The factory's summary acts on the fixture's game, so the one finish after the escape reaches
    // its next_level.
    mode->start();
    harness->step();
    ASSERT_NE(top(), host.get());
    harness->press_key(vk_escape);
    harness->step();
    ASSERT_FALSE(mode->is_active(0.0f));
    mode->finish();
    EXPECT_EQ(game.next_levels, 1);
}

TEST_F(LevelEndPlay, TheGameCompleteFinishPopsTheTopScreenOnce)
{
    // Another screen over the host stands for the game screen under the score table.
    levelend::HostScreen game_screen(screens());
    // A second host over the first, so a finish that popped twice would leave the first host off
    // the stack too.
    screens().push_screen(&game_screen);
    harness->step();
    lx::GameCompleteInactiveMode mode(lx::HighScores(), 3, 120);
    // Two finishes and one step pop only the pushed screen, leaving the first host on top and the
    // program running.
    mode.finish();
    mode.finish();
    harness->step();
    EXPECT_EQ(top(), host.get());
    EXPECT_FALSE(harness->has_ended());
}

} // namespace
