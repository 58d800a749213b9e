/*
 * Checks the Chameleon itself against the small MascotSkin, whose phrase box holds two lines. say
 * queues a phrase laid out in the small or the large balloon, with an optional cloned icon. A
 * phrase leaves the queue and starts only on an update after show. It ends after its seconds, or
 * on stop_phrase when it has zero seconds, and the next phrase starts one update later. Other
 * tests follow the mouth and eye animations, the drawn pixels and the errors a missing picture or
 * font raises.
 */
#include "game/mascot/Chameleon.h"

#include "engine/graphics/Graphics.h"
#include "MascotDoubles.h"

#include <gtest/gtest.h>

namespace {

using namespace mascottest;
using controls_test::pixel_at;
using Zesty::Point;

// Twenty steps make one second, which is how the timing tests count.
constexpr float step = 0.05f;
constexpr Pixel ground = 0xFF102030;

class ChameleonTest : public ::testing::Test {
protected:
    // The balloon's origin: 700;400 and -100;-60.
    const Point origin{600, 340};

    MascotSkin fixture;
    lx::Chameleon mascot;

    void steps(int count)
    {
        for (int i = 0; i < count; ++i)
            mascot.update(step);
    }
    // Returns the most recently queued phrase, which is the one just laid out by say.
    const lx::Chameleon::Phrase& said()
    {
        EXPECT_FALSE(mascot.queue().empty());
        return *mascot.queue().back();
    }
};

TEST_F(ChameleonTest, APhraseThatFitsTheBoxIsCentredInTheSmallBalloon)
{
    // The two characters backslash and n in the text mark a line break, so this is two lines.
    mascot.say("a\\nb", 3.0f);
    const lx::Chameleon::Phrase& phrase = said();
    EXPECT_FALSE(phrase.large);
    EXPECT_EQ(phrase.icon, nullptr);
    const Point size = phrase.text->size();
    EXPECT_EQ(size.mY, fixture.line_pair);
    const int box_height = fixture.line_pair + 2;
    // The box is at offset 10;30 and 150 wide, and line_pair + 2 high. The text is centred in both
    // directions: a text exactly line_pair high sits (2 / 2) = 1 pixel below the box top.
    EXPECT_EQ(phrase.text->position(),
              Point(origin.mX + 10 + (150 - size.mX) / 2, origin.mY + 30 + (box_height - size.mY) / 2));
    EXPECT_FLOAT_EQ(phrase.seconds_left, 3.0f);
}

// Three lines are taller than the two-line box, so the phrase moves to the large box: 150 by 100
// at offset 10;5, still centred.
TEST_F(ChameleonTest, OneLineTooManyTakesTheLargeBoxAndBalloon)
{
    mascot.say("a\\nb\\nc", 3.0f);
    const lx::Chameleon::Phrase& phrase = said();
    EXPECT_TRUE(phrase.large);
    const Point size = phrase.text->size();
    EXPECT_GT(size.mY, fixture.line_pair + 2);
    EXPECT_EQ(phrase.text->position(),
              Point(origin.mX + 10 + (150 - size.mX) / 2, origin.mY + 5 + (100 - size.mY) / 2));
}

// The icon is cloned, not shared: a different pointer, started and placed by the phrase. In the
// small layout it sits at offset 8;32, which is (608, 372). The text moves into the box with an
// icon, at offset 50 and 110 wide.
TEST_F(ChameleonTest, AnIconIsClonedStartedAndPlacedForEachLayout)
{
    KindBonus bonus("bomb");
    mascot.say("a", 3.0f, bonus.icon());
    const lx::Chameleon::Phrase& small = said();
    ASSERT_NE(small.icon, nullptr);
    EXPECT_NE(small.icon.get(), bonus.icon());
    EXPECT_TRUE(small.icon->is_playing());
    EXPECT_EQ(small.icon->position(), Point(origin.mX + 8, origin.mY + 32));
    // The text sits in the box beside the icon.
    EXPECT_GE(small.text->position().mX, origin.mX + 50);
    // The caller's icon is untouched.
    EXPECT_FALSE(bonus.icon()->is_playing());
    EXPECT_EQ(bonus.icon()->position(), Point(0, 0));

    // In the large layout the icon uses its own offset of 8;20, and the text must end within the
    // 110-pixel box.
    mascot.say("a\\nb\\nc", 3.0f, bonus.icon());
    const lx::Chameleon::Phrase& large = said();
    EXPECT_TRUE(large.large);
    EXPECT_EQ(large.icon->position(), Point(origin.mX + 8, origin.mY + 20));
    EXPECT_GE(large.text->position().mX, origin.mX + 50);
    EXPECT_LE(large.text->position().mX + large.text->size().mX, origin.mX + 50 + 110);
}

// say only queues, so the chameleon is busy but not yet talking until the first update after show.
// Starting a phrase removes it from the queue, which is why one phrase is left.
TEST_F(ChameleonTest, APhraseOfNoSecondsStaysUntilStoppedAndTheQueueWaits)
{
    mascot.show();
    mascot.say("stays", 0.0f);
    mascot.say("next", 1.0f);
    EXPECT_TRUE(mascot.is_busy());
    EXPECT_FALSE(mascot.is_talking());
    steps(1);
    ASSERT_TRUE(mascot.is_talking());
    EXPECT_EQ(mascot.current_phrase()->text->text(), "stays");
    // 400 steps is 20 s: a zero-second phrase never runs out on its own.
    steps(400);
    EXPECT_EQ(mascot.current_phrase()->text->text(), "stays");
    EXPECT_EQ(mascot.queue().size(), 1u);

    // Stopping clears the mouth pattern at once. The queued phrase keeps the chameleon busy, and
    // it starts on the next update.
    mascot.stop_phrase();
    EXPECT_FALSE(mascot.is_talking());
    EXPECT_TRUE(mascot.mouth_delays().empty());
    EXPECT_TRUE(mascot.is_busy());
    steps(1);
    EXPECT_EQ(mascot.current_phrase()->text->text(), "next");
}

TEST_F(ChameleonTest, ATimedPhraseEndsAfterItsSecondsAndTheNextStartsOneUpdateLater)
{
    mascot.show();
    mascot.say("first", 1.0f);
    mascot.say("second", 1.0f);
    steps(1);
    ASSERT_EQ(mascot.current_phrase()->text->text(), "first");
    // Together with the first step, nineteen more make 0.95 s of the 1 s phrase. The twentieth
    // reaches 1 s and ends it.
    steps(19);
    EXPECT_TRUE(mascot.is_talking()) << "0.95 s of 1 s";
    steps(1);
    EXPECT_FALSE(mascot.is_talking());
    EXPECT_TRUE(mascot.mouth_delays().empty());
    steps(1);
    EXPECT_EQ(mascot.current_phrase()->text->text(), "second");
    mascot.clear_phrases();
    EXPECT_FALSE(mascot.is_busy());
}

TEST_F(ChameleonTest, TheMouthOpensAndClosesWhileAPhraseIsSpoken)
{
    mascot.show();
    mascot.say("talk", 0.0f);
    steps(1);
    // Starting a phrase draws a pattern of sixteen mouth delays, taken from the back.
    ASSERT_EQ(mascot.mouth_delays().size(), 16u);
    // The pattern's last delay (up to 0.2 s) comes first.
    EXPECT_LE(mascot.mouth_delays().back(), 0.2f);
    bool opened = false;
    bool closing = false;
    for (int i = 0; i < 200 && !closing; ++i) {
        steps(1);
        if (const auto* mouth = mascot.mouth()) {
            opened = true;
            // The mouth is placed at body 700;400 plus its offset 2;12.
            EXPECT_EQ(mouth->position(), Point(702, 412));
            closing = mouth->direction() == 1;
            // The mouth's play time in the skin is 0.1 s. Closing is played at 0.2 s, direction 1,
            // and the loop stops as soon as closing is seen.
            if (closing) {
                EXPECT_NEAR(mouth->play_time(), 0.2f, 1e-6f) << "twice the opening time";
            }
        }
    }
    EXPECT_TRUE(opened);
    EXPECT_TRUE(closing);
    // Stopping the phrase shuts the mouth at the next update.
    mascot.stop_phrase();
    steps(1);
    EXPECT_EQ(mascot.mouth(), nullptr);
    steps(100);
    EXPECT_EQ(mascot.mouth(), nullptr);
}

// A fixed seed makes the blink delay repeatable. 84 steps are 4.2 s, and the eye sits at 700;400
// plus 5;4.
TEST_F(ChameleonTest, TheEyesBlinkWithinFourSeconds)
{
    mascot.show();
    platform::crt_srand(7);
    bool blinked = false;
    for (int i = 0; i < 84 && !blinked; ++i) {
        steps(1);
        if (mascot.eye()) {
            blinked = true;
            EXPECT_EQ(mascot.eye()->position(), Point(705, 404));
        }
    }
    EXPECT_TRUE(blinked);
    // The blink plays its 0.2 s and goes.
    steps(5);
    EXPECT_EQ(mascot.eye(), nullptr);
}

// Before show, updates neither start the queued phrase nor schedule blinks. Drawing leaves the
// cleared target at zero where the eye would be.
TEST_F(ChameleonTest, NothingMovesOrShowsUntilItIsShown)
{
    mascot.say("wait", 1.0f);
    steps(100);
    EXPECT_FALSE(mascot.is_talking());
    EXPECT_EQ(mascot.eye(), nullptr);
    EXPECT_TRUE(mascot.eye_delays().empty());
    Zesty::MemoryImage target;
    target.Create(800, 600);
    target.Clear();
    Zesty::Graphics graphics(&target);
    mascot.draw(graphics);
    EXPECT_EQ(pixel_at(&target, 705, 405), 0u);
}

TEST_F(ChameleonTest, DrawsTheBodyAndTheBalloonOfThePhrase)
{
    Zesty::MemoryImage target;
    target.Create(800, 600);
    // Refills the whole target with the ground colour before each draw, so any pixel that differs
    // was drawn.
    const auto clear = [&] {
        for (int i = 0; i < 800 * 600; ++i)
            target.GetPixels()[i] = ground;
        target.OnPixelsChanged();
    };
    Zesty::Graphics graphics(&target);
    mascot.show();
    mascot.say("a", 0.0f);
    mascot.update(0.01f);
    clear();
    mascot.draw(graphics);
    // The body picture is 20 by 30 at 700;400, so 719;429 is its last pixel. The small balloon is
    // 50 by 20 at 600;340, so row 361 lies below it.
    EXPECT_EQ(pixel_at(&target, 719, 429), body_colour);
    EXPECT_EQ(pixel_at(&target, 601, 341), balloon_colour);
    EXPECT_EQ(pixel_at(&target, 601, 361), ground) << "the small balloon is 20 high";

    mascot.clear_phrases();
    mascot.say("a\\nb\\nc", 0.0f);
    mascot.update(0.01f);
    clear();
    mascot.draw(graphics);
    // The large balloon is 40 high, so the same pixel below the small one is now covered.
    EXPECT_EQ(pixel_at(&target, 601, 361), large_balloon_colour);
}

// Leaving out the large balloon makes the Chameleon constructor itself throw, and the message
// carries the missing id.
TEST(ChameleonSkin, AMissingPictureGivesTheSkinErrorNamingIt)
{
    testsupport::PictureSkin skin(mascot_pictures("root/chameleon/baloon_large"), {phrase_font},
                                  mascot_layout(30), mascot_texts);
    try {
        lx::Chameleon mascot;
        FAIL() << "made without its large balloon";
    } catch (const std::exception& e) {
        EXPECT_STREQ(e.what(), "Image resource not found: root/chameleon/baloon_large");
    }
}

// Without fonts the Chameleon is still built. The error comes from say, and the failed phrase
// leaves nothing queued.
TEST(ChameleonSkin, AMissingFontGivesTheSkinErrorWhenAPhraseIsSaid)
{
    testsupport::PictureSkin skin(mascot_pictures(), {}, mascot_layout(30), mascot_texts);
    lx::Chameleon mascot;
    try {
        mascot.say("hello", 1.0f);
        FAIL() << "said without a font";
    } catch (const std::exception& e) {
        EXPECT_STREQ(e.what(), "Font resource not found: root/chameleon/phrase");
    }
    EXPECT_FALSE(mascot.is_busy());
}

} // namespace
