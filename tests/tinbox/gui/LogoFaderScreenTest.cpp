/*
 * Tests a screen that shows logo objects one after another, each fading in, holding and fading
 * out, then calls a finished callback. It also tests a clickable logo button that opens a web
 * address through the platform URL opener. The fader tests set fade, hold and step times before
 * pushing the screen. They drive it with update steps and on_draw frames and use RecordingLogo to
 * capture the alpha of each draw. The button tests place a LogoButton on a ScreenHarness root and
 * swap in an opener that writes opened addresses into a temporary folder; TearDown puts back the
 * empty opener.
 */
#include "tinbox/gui/LogoFaderScreen.h"

#include "ControlsFixture.h"
#include "platform/system/open_url.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <memory>
#include <thread>
#include <vector>

namespace {

using namespace quarn::tinbox;
using namespace controls_test;

// Writes down the alpha of every draw.
class RecordingLogo : public LogoFaderObject {
public:
    // Keeps a reference to the caller's vector, which must outlive the logo; several logos may
    // share one vector, as the skip test does.
    explicit RecordingLogo(std::vector<float>& alphas) : alphas(alphas) {}
    void draw(Zesty::Graphics*, float alpha) override { alphas.push_back(alpha); }
    std::vector<float>& alphas;
};

class LogoFaderScreenTest : public ::testing::Test {
protected:
    // One step and one frame.
    void frame()
    {
        // The step runs before the draw in each frame; the stalled-drawing test shows that updates
        // without draws stop advancing the fade after two steps.
        system.update();
        screen.on_draw(nullptr);
    }

    SkinFixture fixture;
    Zesty::WidgetManager widgets{nullptr};
    ScreenSystem system{&widgets, &fixture.manager};
    // Declared after system, so the screen is built against an already-constructed ScreenSystem.
    LogoFaderScreen screen{system};
    int finished = 0;
};

TEST_F(LogoFaderScreenTest, WithoutLogosTheFinishedCallbackRunsAtEveryStep)
{
    screen.set_on_finished([&] { ++finished; });
    EXPECT_EQ(screen.control().size(), Zesty::Point(800, 600));
    system.push_screen(&screen);
    // With no logos the screen is done at once, and the callback runs again at each later update.
    system.update();
    EXPECT_EQ(finished, 1);
    system.update();
    EXPECT_EQ(finished, 2);
    system.pop_screen();
    system.update();
}

TEST_F(LogoFaderScreenTest, EachLogoFadesInHoldsAndFadesOut)
{
    std::vector<float> alphas;
    screen.add_logo(std::make_shared<RecordingLogo>(alphas));
    screen.set_fade_time(0.1f);
    screen.set_hold_time(0.05f);
    screen.set_step_seconds(0.025f);
    screen.set_on_finished([&] { ++finished; });
    system.push_screen(&screen);
    std::vector<int> phases;
    // At most 20 frames run, and the loop stops as soon as the finished callback has run.
    for (int i = 0; i < 20 && finished == 0; ++i) {
        frame();
        phases.push_back(screen.phase());
    }
    EXPECT_EQ(finished, 1);
    EXPECT_EQ(screen.logo_count(), 0u);
    // The fade-in alone takes four frames (0.1 / 0.025); with the hold and the fade-out, at least
    // eight draws are expected.
    ASSERT_GE(alphas.size(), 8u);
    // First frame: 0.025 / 0.1 = 0.25.
    EXPECT_NEAR(alphas.front(), 0.25f, 1e-5); // step / fade time
    // After four steps of 0.025 the elapsed time reaches the 0.1 fade time, so the fourth alpha is
    // 1.0.
    EXPECT_NEAR(alphas[3], 1.0f, 1e-5);       // the fade-in ends at full
    EXPECT_LT(alphas.back(), 0.3f); // the fade-out ends near empty
    for (float alpha : alphas)
        EXPECT_TRUE(alpha > 0.0f && alpha <= 1.0f) << alpha; // nothing drawn at 0, nothing above 1
    // The last recorded phase, taken after the final frame, is Idle.
    EXPECT_EQ(phases.back(), LogoFaderScreen::Idle);
    system.pop_screen();
    system.update();
}

TEST_F(LogoFaderScreenTest, TheDefaultFirstFrameAndStalledDrawing)
{
    std::vector<float> alphas;
    screen.add_logo(std::make_shared<RecordingLogo>(alphas));
    system.push_screen(&screen);
    frame();
    ASSERT_EQ(alphas.size(), 1u);
    // With no times set, the first frame draws at alpha 0.016.
    EXPECT_NEAR(alphas[0], 0.016f, 1e-6);
    // Steps without a draw do not advance the fade.
    const float left = screen.time_left();
    system.update();
    system.update();
    // Exact float comparison: two draw-less steps take exactly 0.032 off time_left, and a third
    // step takes nothing more.
    EXPECT_EQ(screen.time_left(), left - 0.032f);
    system.update();
    EXPECT_EQ(screen.time_left(), left - 0.032f);
    system.pop_screen();
    system.update();
}

TEST_F(LogoFaderScreenTest, AClickOrAKeySkipsEveryLogo)
{
    std::vector<float> alphas;
    screen.add_logo(std::make_shared<RecordingLogo>(alphas));
    screen.add_logo(std::make_shared<RecordingLogo>(alphas));
    screen.set_on_finished([&] { ++finished; });
    system.push_screen(&screen);
    frame();
    // The click is handled during dispatch: both logos are dropped and the finished callback runs
    // without waiting for an update.
    system.dispatch_message(platform::msg::LButtonDown, 0, 0);
    EXPECT_EQ(screen.logo_count(), 0u);
    EXPECT_EQ(finished, 1);
    system.update();
    // With no logos left, the next update runs the callback again, as in the no-logo test.
    EXPECT_EQ(finished, 2);

    LogoFaderScreen second(system);
    second.add_logo(std::make_shared<RecordingLogo>(alphas));
    system.push_screen(&second);
    system.update();
    // A key press on the top screen skips its logo in the same way; both screens are then popped.
    system.dispatch_message(platform::msg::KeyDown, 'A', 0);
    EXPECT_EQ(second.logo_count(), 0u);
    system.pop_screen();
    system.pop_screen();
    system.update();
}

TEST_F(LogoFaderScreenTest, AnImageLogoIsDrawnOverTheBlackBackgroundWithItsAlpha)
{
    auto picture = std::make_shared<Zesty::MemoryImage>();
    picture->Create(4, 4);
    // Fills all 16 pixels of the 4x4 picture; OnPixelsChanged follows the direct write into the
    // pixel buffer.
    std::fill(picture->GetPixels(), picture->GetPixels() + 16, White);
    picture->OnPixelsChanged();
    screen.add_image(picture);
    screen.set_step_seconds(1.0f); // half of the default fade
    // A step of 1.0 is half of the default fade, so one update leaves the logo at about alpha 0.5.
    system.push_screen(&screen);
    system.update();
    Zesty::MemoryImage target;
    target.Create(800, 600);
    Zesty::Graphics graphics(&target);
    screen.on_draw(&graphics);
    const Pixel inside = pixel_at(&target, 1, 1);
    // The target stays opaque (top byte 0xFF).
    EXPECT_EQ(inside >> 24, 0xFFu);
    // White at about half alpha over black leaves the low channel near 128; ±2 allows for
    // rounding.
    EXPECT_NEAR(static_cast<int>(inside & 0xFF), 128, 2);
    // Outside the 4x4 picture only the black background is drawn.
    EXPECT_EQ(pixel_at(&target, 10, 10), Black);
    system.pop_screen();
    system.update();
}

class LogoButtonTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        fixture.load();
        // The recording opener writes each opened address into a file in temp, which the tests
        // read or check for absence.
        platform::set_url_opener(testsupport::write_recording_opener(temp));
    }
    // Puts back the empty opener so later tests do not use this test's temporary folder.
    void TearDown() override { platform::set_url_opener(""); }

    testsupport::TempDir temp;
    SkinFixture fixture;
    ScreenHarness screen{&fixture.manager};
};

TEST_F(LogoButtonTest, IsCentredOnItsPointWithItsImagesSize)
{
    LogoButton button(screen.root());
    // Without an image the button has zero size.
    EXPECT_EQ(button.size(), Zesty::Point(0, 0));
    button.set_center({100, 50});
    button.set_image(fixture.skin().find_image("root/btn/normal"));
    EXPECT_EQ(button.size(), Zesty::Point(40, 20));
    // Position is the center minus half the image size: (100 - 40/2, 50 - 20/2) = (80, 40).
    EXPECT_EQ(button.position(), Zesty::Point(80, 40));
}

TEST_F(LogoButtonTest, AClickOpensAWebAddressAndTheCursorShowsTheHand)
{
    LogoButton button(screen.root());
    button.set_center({100, 50});
    button.set_image(fixture.skin().find_image("root/btn/normal"));
    button.set_url("https://example.org/lexorb");
    // (90, 45) lies inside the button's box from (80, 40) to (120, 60), so the hand cursor is set;
    // (10, 10) lies outside.
    screen.move(90, 45);
    EXPECT_TRUE(button.has_set_hand());
    screen.move(10, 10);
    EXPECT_FALSE(button.has_set_hand());
    screen.click_at(90, 45);
    // The opener runs asynchronously, so the test waits for the recorded file, which holds the
    // address plus a newline.
    EXPECT_EQ(testsupport::wait_for_opened(temp), "https://example.org/lexorb\n");
}

TEST_F(LogoButtonTest, WithoutAnAddressOrWithAnUnsafeOneNothingIsOpened)
{
    LogoButton plain(screen.root());
    plain.set_center({100, 50});
    plain.set_image(fixture.skin().find_image("root/btn/normal"));
    screen.move(90, 45);
    // Without an address, hovering does not set the hand.
    EXPECT_FALSE(plain.has_set_hand());
    screen.click_at(90, 45);
    // Neither a file: address nor one containing a semicolon and spaces results in an opened file.
    plain.set_url("file:///etc/passwd");
    screen.click_at(90, 45);
    plain.set_url("https://a.example; rm -rf /");
    screen.click_at(90, 45);
    // Waits so that any opener started by these clicks would have had time to write its file
    // before absence is checked.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_FALSE(std::filesystem::exists(temp.file("opened")));
}

} // namespace
