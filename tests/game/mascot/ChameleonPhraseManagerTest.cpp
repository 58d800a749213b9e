/*
 * Checks when ChameleonPhraseManager makes a real Chameleon speak, with the level time coming from
 * a FakeLevelTime and the player from a FakeProfile. Each test sets the clock's elapsed or limit
 * seconds and fires one of the manager's event handlers. It then reads the chameleon's phrase
 * queue and the manager's own counters: thresholds, last submit, quick submits and the long-word
 * bar. Chances are fixed in advance with next_chance, which reseeds the generator the manager
 * draws from. hush empties the queue so that the next event finds the chameleon free.
 */
#include "game/mascot/ChameleonPhraseManager.h"

#include "game/board/Cell.h"
#include "game/board/Word.h"
#include "game/core/EventsManager.h"
#include "game/mascot/Chameleon.h"
#include "game/mascot/ChameleonBonusDesc.h"
#include "MascotDoubles.h"
#include "support/WordDoubles.h"

#include <gtest/gtest.h>

#include <set>

namespace {

using namespace mascottest;

using PlainWord = gametest::LettersWord;

class PhraseManagerTest : public ::testing::Test {
protected:
    // The fixture's members are built in the order they are declared, so profile exists before
    // scope installs it as the active profile for the whole test.
    PhraseManagerTest() : scope(profile) {}

    // Returns an empty string when the queue is empty, so a comparison with an expected phrase
    // fails plainly instead of dereferencing a missing phrase.
    std::string spoken()
    {
        if (mascot.queue().empty())
            return "";
        return mascot.queue().back()->text->text();
    }
    void tick_at(float elapsed)
    {
        clock.elapsed_seconds = elapsed;
        // The tick length stays fixed at 0.05. The tests steer the manager only through the
        // clock's elapsed seconds set just above.
        manager.on_tick(0.05f);
    }
    // The default word "cat" has three letters, well under the long-word bar of five, so a plain
    // submit never triggers the long-word phrase.
    void submit_at(float elapsed, const std::string& word = "cat")
    {
        clock.elapsed_seconds = elapsed;
        PlainWord submitted(word);
        manager.on_word_submitted(&submitted);
    }
    // A tick of a player who submitted a short word six seconds before (so that the
    // slow-submit phrase stays away).
    void busy_tick_at(float elapsed)
    {
        submit_at(elapsed - 6.0f);
        tick_at(elapsed);
    }
    // The chameleon done with whatever it was saying.
    void hush() { mascot.clear_phrases(); }

    // Declared first so the skin exists before the Chameleon below is built; a Chameleon made
    // without its pictures throws.
    MascotSkin fixture;
    FakeProfile profile;
    ProfileScope scope;
    FakeLevelTime clock;
    lx::Chameleon mascot;
    // Holds raw pointers to mascot and clock. Both are declared earlier, so they outlive the
    // manager on destruction.
    lx::ChameleonPhraseManager manager{&mascot, &clock};
};

// With a 100 s limit the warnings come at 60 and 20 seconds left, which is 40 and 80 elapsed. At
// 39.9 s only 60.1 s are left, so nothing is said yet. The %name% in the text becomes the
// profile's "Ann".
TEST_F(PhraseManagerTest, LowTimeComesAtSixtySecondsLeftWithThePlayersName)
{
    clock.limit_seconds = 100.0f;
    busy_tick_at(35.0f);
    EXPECT_FALSE(mascot.is_busy()) << "65 s left";
    busy_tick_at(39.9f);
    EXPECT_FALSE(mascot.is_busy());
    busy_tick_at(40.0f);
    EXPECT_EQ(spoken(), "Hurry, Ann!");
    // A low-time warning is queued for three seconds, not left open-ended.
    EXPECT_FLOAT_EQ(mascot.queue().back()->seconds_left, 3.0f);
    hush();
    // The next warning waits for 20 s left.
    busy_tick_at(79.0f);
    EXPECT_FALSE(mascot.is_busy());
    busy_tick_at(80.0f);
    EXPECT_EQ(spoken(), "Hurry, Ann!");
    hush();
    busy_tick_at(99.0f);
    // Once both warnings have been given the threshold list is empty, so no third warning can
    // follow.
    EXPECT_TRUE(manager.thresholds().empty());
}

// When the 60 s mark finds the chameleon talking, the warning is not queued behind the busy
// phrase. Its threshold drops to 55 s left, so it comes at 45 elapsed: 44 elapsed still leaves 56
// s.
TEST_F(PhraseManagerTest, LowTimeWaitsFiveSecondsWhileTheChameleonIsBusy)
{
    clock.limit_seconds = 100.0f;
    mascot.say("busy", 0.0f);
    busy_tick_at(40.0f);
    EXPECT_EQ(mascot.queue().size(), 1u);
    // The threshold that was due is the last one in the list, and it is rewritten in place.
    EXPECT_FLOAT_EQ(manager.thresholds().back(), 55.0f);
    hush();
    busy_tick_at(44.0f);
    EXPECT_FALSE(mascot.is_busy()) << "56 s left";
    busy_tick_at(45.0f);
    EXPECT_EQ(spoken(), "Hurry, Ann!");
}

// The last submit was at 10. A tick at 40, exactly 30 s later, is still quiet, but at 40.5 one of
// the three slow-submit variants is said, and last_submit moves to the time of that phrase.
TEST_F(PhraseManagerTest, ASlowPlayerHearsAboutItAfterThirtySecondsOrTenMoreWhenBusy)
{
    clock.limit_seconds = 1000.0f;
    submit_at(10.0f);
    tick_at(40.0f);
    EXPECT_FALSE(mascot.is_busy());
    tick_at(40.5f);
    const std::set<std::string> variants = {"Slow1", "Slow2", "Slow3"};
    EXPECT_TRUE(variants.count(spoken())) << spoken();
    EXPECT_FLOAT_EQ(manager.last_submit(), 40.5f);

    // Busy: ten seconds more each time.
    tick_at(71.0f);
    EXPECT_EQ(mascot.queue().size(), 1u);
    EXPECT_FLOAT_EQ(manager.last_submit(), 50.5f);
}

// Each tick comes 31 s after the last phrase moved last_submit, so every pass speaks. Sixty draws
// from the unseeded generator are expected to cover all three variants. The 10000 s limit keeps
// low-time warnings out of the way.
TEST_F(PhraseManagerTest, EveryVariantOfAPhraseComesUp)
{
    clock.limit_seconds = 10000.0f;
    std::set<std::string> heard;
    for (int i = 1; i <= 60; ++i) {
        hush();
        tick_at(31.0f * static_cast<float>(i));
        heard.insert(spoken());
    }
    EXPECT_EQ(heard, (std::set<std::string>{"Slow1", "Slow2", "Slow3"}));
}

// Submits at 1, 3 and 6 each follow the previous one by a few seconds, counting 1, 2, 3. The
// fourth, at 9, is the one that rolls the one-in-five chance, and the count resets whether or not
// the phrase is said.
TEST_F(PhraseManagerTest, FourQuickSubmitsGiveAOneInFiveChanceAndTheCountRestarts)
{
    clock.limit_seconds = 1000.0f;
    submit_at(1.0f);
    submit_at(3.0f);
    submit_at(6.0f);
    EXPECT_EQ(manager.quick_submits(), 3);
    EXPECT_FALSE(mascot.is_busy());
    next_chance([](float chance) { return chance < 0.2f; });
    submit_at(9.0f);
    EXPECT_EQ(spoken(), "Quick");
    EXPECT_EQ(manager.quick_submits(), 0);
    hush();

    for (float at : {10.0f, 11.0f, 12.0f})
        submit_at(at);
    // This time the roll fails: nothing is said, but the count is still zeroed.
    next_chance([](float chance) { return chance >= 0.2f; });
    submit_at(13.0f);
    EXPECT_FALSE(mascot.is_busy());
    EXPECT_EQ(manager.quick_submits(), 0);

    // A slow submit starts the count again.
    submit_at(14.0f);
    submit_at(25.0f);
    // The submit at 25 comes 11 s after the one at 14, so the count restarts at zero instead of
    // reaching 2.
    EXPECT_EQ(manager.quick_submits(), 0);
}

// The bar starts at five letters, and a word must be strictly longer than it. "cats" (4) and
// "tiger" (5) pass silently. "monkey" (6) speaks and raises the bar to 6, so "donkey" (6) is
// silent afterwards.
TEST_F(PhraseManagerTest, EachLongWordPhraseNeedsALongerWord)
{
    submit_at(10.0f, "cats");
    submit_at(20.0f, "tiger");
    EXPECT_FALSE(mascot.is_busy()) << "five letters are not long";
    submit_at(30.0f, "monkey");
    EXPECT_EQ(spoken(), "Long");
    EXPECT_EQ(manager.long_word_length(), 6);
    hush();
    submit_at(40.0f, "donkey");
    EXPECT_FALSE(mascot.is_busy());
    // Busy: the longer word passes unmentioned and the bar stays.
    mascot.say("busy", 0.0f);
    // "giraffes" is longer, but the chameleon is busy, so it is neither said nor does it raise the
    // bar. The later "elephant" (8) then speaks and lifts the bar to 8.
    submit_at(50.0f, "giraffes");
    EXPECT_EQ(manager.long_word_length(), 6);
    hush();
    submit_at(60.0f, "elephant");
    EXPECT_EQ(spoken(), "Long");
    EXPECT_EQ(manager.long_word_length(), 8);
}

// The freeze phrase is queued behind a busy one, which is why the queue holds two phrases. It is
// not dropped the way low-time and long-word phrases are.
TEST_F(PhraseManagerTest, AFreezeIsMentionedByChanceEvenWhenBusy)
{
    clock.limit_seconds = 1000.0f;
    mascot.say("busy", 0.0f);
    clock.frozen = true;
    next_chance([](float chance) { return chance < 0.2f; });
    tick_at(1.0f);
    EXPECT_EQ(spoken(), "Freeze");
    EXPECT_EQ(mascot.queue().size(), 2u);
    // Only the start of a freeze counts.
    tick_at(2.0f);
    EXPECT_EQ(mascot.queue().size(), 2u);
    // Unfreezing and freezing again counts as a new start, but this time the one-in-five roll
    // fails, so the queue stays at two.
    clock.frozen = false;
    tick_at(3.0f);
    clock.frozen = true;
    next_chance([](float chance) { return chance >= 0.2f; });
    tick_at(4.0f);
    EXPECT_EQ(mascot.queue().size(), 2u);
}

// A new row speaks only if the roll is under 0.1 and the chameleon is free. While busy, even a
// passing roll adds nothing.
TEST_F(PhraseManagerTest, ANewRowIsMentionedOneTimeInTenWhenFree)
{
    next_chance([](float chance) { return chance < 0.1f; });
    manager.on_new_row();
    EXPECT_EQ(spoken(), "Row");
    hush();
    next_chance([](float chance) { return chance >= 0.1f; });
    manager.on_new_row();
    EXPECT_FALSE(mascot.is_busy());
    mascot.say("busy", 0.0f);
    next_chance([](float chance) { return chance < 0.1f; });
    manager.on_new_row();
    EXPECT_EQ(mascot.queue().size(), 1u);
}

// Before the loop the state is disturbed on purpose. The tick at 40 spends the 60 s threshold,
// "monkey" raises the bar and a phrase is queued. Each handler must then empty the queue and
// restore the thresholds {20, 60} (the next one due last), last_submit equal to the clock's 7 s,
// zero quick submits and a bar of five letters.
TEST_F(PhraseManagerTest, ALevelStartOrRestartClearsThePhrasesAndStartsTheCountsAfresh)
{
    clock.limit_seconds = 100.0f;
    tick_at(40.0f);
    submit_at(41.0f, "monkey");
    mascot.say("queued", 1.0f);
    // Pointers to member functions let the same checks run for both on_level_start and
    // on_level_restart.
    for (auto event : {&lx::ChameleonPhraseManager::on_level_start, &lx::ChameleonPhraseManager::on_level_restart}) {
        clock.elapsed_seconds = 7.0f;
        (manager.*event)();
        EXPECT_FALSE(mascot.is_busy());
        EXPECT_EQ(manager.thresholds(), (std::vector<float>{20.0f, 60.0f}));
        EXPECT_FLOAT_EQ(manager.last_submit(), 7.0f);
        EXPECT_EQ(manager.quick_submits(), 0);
        EXPECT_EQ(manager.long_word_length(), 5);
    }
}

// Both listeners ask the active profile whether it is in the tutorial. With no profile source at
// all they count as enabled.
TEST_F(PhraseManagerTest, NeitherListenerTakesEventsInTutorialMode)
{
    lx::ChameleonBonusDesc descriptions;
    EXPECT_TRUE(manager.is_enabled());
    EXPECT_TRUE(descriptions.is_enabled());
    profile.tutorial = true;
    EXPECT_FALSE(manager.is_enabled());
    EXPECT_FALSE(descriptions.is_enabled());
    // Nobody logged in: no tutorial.
    lx::set_active_profile_source({});
    EXPECT_TRUE(manager.is_enabled());
    EXPECT_TRUE(descriptions.is_enabled());
}

// EventsManager forwards each event to both listeners. With every chance forced to pass, 5 s left
// and a nine-letter word, the chameleon would otherwise have plenty to say.
TEST_F(PhraseManagerTest, InTutorialModeTheGamesEventsMakeTheChameleonSayNothing)
{
    lx::ChameleonBonusDesc descriptions;
    descriptions.set_chameleon(&mascot);
    lx::EventsManager events;
    events.add_listener(&manager);
    events.add_listener(&descriptions);
    profile.tutorial = true;
    clock.limit_seconds = 100.0f;
    clock.elapsed_seconds = 95.0f;
    PlainWord word("elephants");
    KindBonus bonus("bomb");
    // An always-true predicate accepts the first seed tried, so every roll made here passes.
    next_chance([](float) { return true; });
    events.on_tick(0.05f);
    events.on_word_submitted(&word);
    events.on_new_row();
    events.on_bonus_appeared(&bonus);
    EXPECT_FALSE(mascot.is_busy());
    EXPECT_TRUE(descriptions.described().empty());
    // Once the tutorial is done the same events are heard.
    profile.tutorial = false;
    events.on_tick(0.05f);
    // The same tick at 95 of 100 s now gives the low-time warning, so the thresholds were left
    // unspent while the tutorial ran.
    EXPECT_EQ(spoken(), "Hurry, Ann!");
    hush();
    events.on_bonus_appeared(&bonus);
    EXPECT_EQ(spoken(), "Bomb text");
}

// A manager given a null clock must handle ticks and submits without reading time, and stays
// silent.
TEST(PhraseManagerAlone, WithoutALevelClockItStaysQuiet)
{
    MascotSkin fixture;
    lx::Chameleon mascot;
    lx::ChameleonPhraseManager manager(&mascot, nullptr);
    manager.on_tick(1.0f);
    PlainWord word("elephants");
    manager.on_word_submitted(&word);
    EXPECT_FALSE(mascot.is_busy());
}

} // namespace
