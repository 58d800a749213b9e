// The lives, the mascot's click area and the level progress tooltip.
#include "GameControlsFixture.h"

#include "engine/graphics/Font.h"
#include "engine/graphics/Graphics.h"
#include "game/controls/GameControls.h"
#include "game/core/LevelProgress.h"
#include "game/core/Lives.h"
#include "game/mascot/Chameleon.h"
#include "platform/system/crt_random.h"
#include "tinbox/gui/Event.h"
#include "tinbox/gui/Skin.h"

#include <gtest/gtest.h>

namespace {

using namespace controlstest;

// Keeps a plain count; set() calls changed() so listeners hear of it, while writing lives directly
// tells no one.
class CountedLives : public lx::Lives {
public:
    void save(quarn::io::OStream&) const override {}
    void load(quarn::io::IStream&) override {}
    void add_points(int) override {}
    void add_life() override { set(lives + 1); }
    void lose_life() override { set(lives - 1); }
    int count() const override { return lives; }
    int inc_points() const override { return 0; }
    void set_inc_points(int) override {}
    void set(int count)
    {
        lives = count;
        changed();
    }

    int lives = 0;
};

// What the control draws into a picture of its own size.
std::unique_ptr<Zesty::MemoryImage> drawn(quarn::tinbox::Control& control)
{
    // The picture has the control's own size, so pixel (0, 0) is the control's top-left corner.
    auto target = std::make_unique<Zesty::MemoryImage>();
    target->Create(control.size().mX, control.size().mY);
    Zesty::Graphics graphics(target.get());
    control.draw(&graphics);
    return target;
}

// Pictures match only if they have equal sizes and every pixel is exactly equal.
bool same_pixels(Zesty::MemoryImage& a, Zesty::MemoryImage& b)
{
    if (a.mWidth != b.mWidth || a.mHeight != b.mHeight)
        return false;
    for (int i = 0; i < a.mWidth * a.mHeight; ++i)
        if (a.GetPixels()[i] != b.GetPixels()[i])
            return false;
    return true;
}

// Lives in a control 50 pixels wide (room for five 10-pixel icons) or narrower.
struct LivesCase {
    const char* name;
    int width;
    int lives;
    int icons;       // icons drawn in a row
    bool with_count; // one icon and "x" with the count
};

// Lets gtest print a case by its name.
void PrintTo(const LivesCase& c, std::ostream* out) { *out << c.name; }

class LivesDisplay : public ::testing::TestWithParam<LivesCase> {
protected:
    ControlsSkin skin;
    quarn::tinbox::Control root;
    CountedLives lives;
};

TEST_P(LivesDisplay, ShowsIconsOrOneIconAndTheCount)
{
    const LivesCase& c = GetParam();
    // The count is written straight into the field, with no change event, before the control
    // exists.
    lives.lives = c.lives;
    lx::LivesControl control(lives, &root, "root/game/lives");
    EXPECT_EQ(control.position(), Zesty::Point(300, 10));
    control.set_size({c.width, 16});
    auto target = drawn(control);
    // Checks the middle of each 10-pixel icon: for three icons, x = 5, 15 and 25, at y = 5.
    for (int i = 0; i < c.icons; ++i)
        EXPECT_EQ(pixel(*target, i * life_width + 5, 5), life_colour) << "icon " << i;
    // Only a control wide enough for five icons has an empty slot to check: for three lives that
    // is x = 35.
    if (c.icons < 5 && c.width >= 5 * life_width) {
        EXPECT_EQ(pixel(*target, c.icons * life_width + 5, 5), 0u) << "no icon past the count";
    }
    if (!c.with_count)
        return;
    // The count in the control's colour right of the one icon, as the font draws it.
    Zesty::MemoryImage expected;
    // The expected picture is the icon at (0, 0), then "x" and the count at x = 10, centred in the
    // 16-pixel height and drawn in the layout's red.
    expected.Create(c.width, 16);
    Zesty::Graphics graphics(&expected);
    Zesty::Font* font = skin.skin.skin().font("root/game/lives/font");
    graphics.DrawImage(skin.skin.skin().image("root/game/lives"), 0, 0);
    font->DrawString(&graphics, life_width, font->GetAscent() + (16 - font->GetHeight()) / 2,
                     "x" + std::to_string(c.lives), Zesty::Color(255, 0, 0), Zesty::Rect());
    EXPECT_TRUE(same_pixels(*target, expected));
    bool red = false;
    // The mask ignores alpha and blue, so a pixel counts as red when its red channel is 255 and
    // its green channel is 0.
    for (int y = 0; y < 16; ++y)
        for (int x = life_width; x < c.width; ++x)
            red = red || (pixel(*target, x, y) & 0x00FFFF00u) == 0x00FF0000u;
    EXPECT_TRUE(red) << "the count is drawn in the skin's colour";
}

// A 30-pixel control has room for only three icons, so four lives show as one icon and "x4"; six
// lives overflow the five slots of a 50-pixel control in the same way.
INSTANTIATE_TEST_SUITE_P(Controls, LivesDisplay,
    ::testing::Values(LivesCase{"three_of_five", 50, 3, 3, false}, LivesCase{"five_fill_the_room", 50, 5, 5, false},
                      LivesCase{"four_without_room", 30, 4, 1, true}, LivesCase{"six_past_the_room", 50, 6, 1, true},
                      LivesCase{"none", 50, 0, 0, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(LivesControl, AChangedCountRedrawsTheControlUntilItGoes)
{
    ControlsSkin skin;
    quarn::tinbox::Control root;
    CountedLives lives;
    lives.lives = 2;
    {
        lx::LivesControl control(lives, &root, "root/game/lives");
        // The flag is cleared first, so only the change in the count can set it again.
        control.widget()->mInvalid = false;
        lives.add_life();
        EXPECT_TRUE(control.widget()->mInvalid);
    }
    // The lives outlive the control and no longer reach it.
    lives.lose_life();
    EXPECT_EQ(lives.count(), 2);
}

class ChameleonClick : public ::testing::Test {
protected:
    // With 7 rows needed and 2 added, 5 rows are left, which is the number the phrase tests
    // expect.
    ChameleonClick()
    {
        chameleon.show();
        progress.set_rows_needed(7);
        progress.add_row();
        progress.add_row();
    }
    void press(int x, int y, bool expect_handled)
    {
        harness.move(x, y);
        quarn::tinbox::SelectPressEvent event(harness.system.input());
        // The control has to accept the left press wherever it lands; whether it handles it
        // depends on where the cursor is.
        ASSERT_TRUE(control.accept_event(event).handled());
        EXPECT_EQ(control.handle_event(event).handled(), expect_handled);
        // A queued phrase becomes the current one.
        chameleon.update(0.0f);
    }

    ControlsSkin skin;
    controls_test::ScreenHarness harness{&skin.skin.manager};
    lx::Chameleon chameleon;
    lx::LevelProgress progress{lx::LevelProgress::WithoutPictures{}};
    // The control is declared last, so it is built after the chameleon and the progress it is
    // given.
    lx::ChameleonClickPhraseControl control{harness.root(), "root/chameleon_click_phrase", chameleon, progress};
};

TEST_F(ChameleonClick, WantsLeftPressesOnly)
{
    quarn::tinbox::Input input;
    quarn::tinbox::SelectReleaseEvent release(input);
    quarn::tinbox::PositionEvent move(input, 0, 0);
    quarn::tinbox::ContextPressEvent right(input);
    EXPECT_FALSE(control.accept_event(release).handled());
    EXPECT_FALSE(control.accept_event(move).handled());
    EXPECT_FALSE(control.accept_event(right).handled());
}

TEST_F(ChameleonClick, APressOnTheMascotTellsTheRowsLeftForFiveSeconds)
{
    // (660, 390) lies inside the mascot's area, which runs from (650, 380) to (710, 440).
    press(660, 390, true);
    ASSERT_NE(chameleon.current_phrase(), nullptr);
    const std::string said = chameleon.current_phrase()->text->text();
    EXPECT_TRUE(said == "Only 5 rows to go!" || said == "5 rows, keep going!") << said;
    EXPECT_FLOAT_EQ(chameleon.current_phrase()->seconds_left, 5.0f);
    EXPECT_EQ(chameleon.current_phrase()->icon, nullptr);
}

TEST_F(ChameleonClick, APressDropsWhatTheMascotWasSaying)
{
    chameleon.say("Something long", 0.0f);
    chameleon.say("And more", 3.0f);
    chameleon.update(0.1f);
    ASSERT_TRUE(chameleon.is_busy());
    // The press must drop both the current phrase and the queued one.
    press(700, 430, true);
    ASSERT_NE(chameleon.current_phrase(), nullptr);
    EXPECT_NE(chameleon.current_phrase()->text->text(), "Something long");
    EXPECT_TRUE(chameleon.queue().empty());
}

TEST_F(ChameleonClick, APressBesideTheMascotIsLeftAlone)
{
    chameleon.say("Keep", 3.0f);
    chameleon.update(0.1f);
    // x = 640 is left of the area, which starts at 650, so the press is not handled and the phrase
    // stays.
    press(640, 390, false);
    ASSERT_NE(chameleon.current_phrase(), nullptr);
    EXPECT_EQ(chameleon.current_phrase()->text->text(), "Keep");
}

TEST(LevelProgressTooltip, TellsTheRowsOfTheMomentEachTime)
{
    ControlsSkin skin;
    lx::LevelProgress progress{lx::LevelProgress::WithoutPictures{}};
    progress.set_rows_needed(6);
    lx::LevelProgressTooltipControl control(progress);
    // The text comes from the "%progress% of %max_value% rows" template, filled with the progress
    // at the moment of the call.
    EXPECT_EQ(tooltip_text(control.tooltip()), "0 of 6 rows");
    progress.add_row();
    const auto tooltip = control.tooltip();
    EXPECT_EQ(tooltip_text(tooltip), "1 of 6 rows");
    EXPECT_NE(tooltip, control.tooltip()) << "a new tooltip each time";
    EXPECT_TRUE(control.skin_path().empty());
}

} // namespace
