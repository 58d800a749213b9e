// The options and how-to screens in the packed game folder, over a plain screen of the
// skin, with a profile of the real profile manager: what enables OK, what OK stores and
// cancel puts back, the volume previews, and the how-to switch kept with the profile.
#include "game/screens/OptionsScreens.h"

#include "engine/ZestyAppBase.h"
#include "engine/graphics/Image.h"
#include "engine/widget/SliderListener.h"
#include "game/app/App.h"
#include "game/app/AppSeams.h"
#include "game/app/Options.h"
#include "game/profiles/User.h"
#include "support/GameHarness.h"
#include "support/TestSupport.h"
#include "tinbox/ConfigFile.h"
#include "tinbox/Music.h"
#include "tinbox/MusicPlayer.h"
#include "tinbox/Sound.h"
#include "tinbox/gui/BasicScreen.h"
#include "tinbox/gui/ScreenControl.h"
#include "tinbox/gui/ScreenSystem.h"
#include "tinbox/gui/Skin.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <utility>

namespace {

using gametest::GameHarness;
using gametest::GameSandbox;
namespace lexorb = quarn::lexorb;
namespace tinbox = quarn::tinbox;

using testsupport::read_file;

// The user configuration file with the stored screen mode written one way: the program
// stores the window's mode again at its end, as 1 or 0.
std::string user_options_text(const std::string& path)
{
    // Only the first occurrence of each form is rewritten, because find and replace run once per
    // pair. A file holding full_screen="1" therefore reads as full_screen="true", so files written
    // before and after a run compare equal.
    std::string text = read_file(path);
    for (const auto& [from, to] : {std::pair<std::string, std::string>{"full_screen=\"1\"", "full_screen=\"true\""},
                                   {"full_screen=\"0\"", "full_screen=\"false\""}}) {
        if (const std::size_t at = text.find(from); at != std::string::npos)
            text.replace(at, from.size(), to);
    }
    return text;
}

// The packed game with "Common" loaded, a plain full-window screen of the skin and a
// profile "Ann" made active through the program's profile manager.
class OptionsStage {
public:
    // The optional prepare callback runs on the sandbox before the harness starts. Changes such as
    // a removed file or a set switch are therefore in place when the game loads.
    explicit OptionsStage(const std::function<void(GameSandbox&)>& prepare = {})
    {
        first_look = testsupport::first_look_folder();
        sandbox = std::make_unique<GameSandbox>(gametest::packed_game_folder());
        if (prepare)
            prepare(*sandbox);
        // Only the profile manager factory is copied from the installed seams; every other seam
        // keeps the value a default-constructed GameSeams gives it.
        lexorb::GameSeams seams;
        seams.make_user_manager = lexorb::installed_game_seams().make_user_manager;
        harness = std::make_unique<GameHarness>(*sandbox, seams);
        // On a failed start the constructor returns with manager and user left empty. ready() then
        // reports false, and each test stops at its ASSERT before it touches the app.
        if (harness->start_code() != 0)
            return;
        manager = lexorb::app_user_manager();
        if (manager) {
            // The profile is named "Ann" so the how-to test can save it and load it back under
            // that name.
            user = manager->user_list()->create("Ann");
            manager->set(user);
        }
        // The plain screen is pushed as an ordinary screen so each modal screen sits above it.
        // Tests check that top() returns to this screen once a modal screen closes.
        base = std::make_unique<tinbox::BasicScreen>(harness->app().screens(), "root/restart_warning_screen");
        harness->app().screens().push_screen(base.get());
        // The harness is stepped so the push is processed before a test opens a screen over it.
        harness->step(2);
    }
    ~OptionsStage()
    {
        // Screens go first, then the harness, so both screens are destroyed while the app whose
        // screen system they were pushed into still exists.
        screen.reset();
        base.reset();
        harness.reset();
    }

    // All three must hold: a started game, a profile manager and the created profile.
    bool ready() const { return harness->start_code() == 0 && manager && user; }

    lexorb::OptionsScreen& open_options()
    {
        // Each open replaces the one screen pointer and destroys any screen it held before, so a
        // test reopens only after the earlier screen has closed.
        screen = lexorb::create_options_screen();
        harness->app().screens().push_modal_screen(screen.get());
        harness->step(2);
        return options();
    }
    lexorb::HowToScreen& open_how_to()
    {
        screen = lexorb::create_how_to_screen();
        harness->app().screens().push_modal_screen(screen.get());
        harness->step(2);
        return how_to();
    }
    // The cast trusts the caller to know which kind of screen was opened last; options() and
    // how_to() read the same pointer.
    lexorb::OptionsScreen& options() { return static_cast<lexorb::OptionsScreen&>(*screen); }
    lexorb::HowToScreen& how_to() { return static_cast<lexorb::HowToScreen&>(*screen); }

    // A move of the slider's knob as the engine reports it.
    static void move(tinbox::Slidebar& slider, int percent)
    {
        // The knob is set first, then the listener is told the fraction, so the screen sees both
        // the slider's value and the reported change. A percent of 80 is reported as 0.8.
        slider.set_value(percent);
        slider.mListener->SliderValueChanged(slider.mId, percent * 0.01);
    }
    void click(const tinbox::Control& control)
    {
        // The click lands at the control's centre: a control at (100, 50) sized 40 by 20 is
        // clicked at (120, 60).
        const Zesty::Point at = control.absolute_position();
        const Zesty::Point size = control.size();
        harness->click(at.mX + size.mX / 2, at.mY + size.mY / 2);
    }
    quarn::screens::Screen* top() { return harness->app().screens().top_screen(); }
    std::string user_config_file() const { return sandbox->user_config_file(); }

    // The folder where the FirstLook tests write their saved frames.
    std::string first_look;
    std::unique_ptr<GameSandbox> sandbox;
    std::unique_ptr<GameHarness> harness;
    // Borrowed from the program; the stage never deletes it.
    lexorb::UserManager* manager = nullptr;
    std::shared_ptr<lexorb::User> user;
    std::unique_ptr<tinbox::BasicScreen> base;
    // Holds whichever modal screen was opened last, typed as the common screen base so both kinds
    // fit.
    std::unique_ptr<lexorb::Screen> screen;
};

class OptionsScreens : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Every test here needs the packed game, so a build without one skips them all.
        if (gametest::packed_game_folder().empty())
            GTEST_SKIP() << "this build assembles no packed game folder";
    }
};

// One change made on the options screen, and whether OK is enabled afterwards.
struct ChangeCase {
    const char* name;
    std::function<void(lexorb::OptionsScreen&)> change;
    // The expected OK state after the change and one step of the harness.
    bool enabled;
};

// Lets gtest print the case by its name rather than as raw struct bytes.
void PrintTo(const ChangeCase& c, std::ostream* os) { *os << c.name; }

class OkEnabling : public OptionsScreens, public ::testing::WithParamInterface<ChangeCase> {};

TEST_P(OkEnabling, OkIsEnabledExactlyWhileSomethingDiffers)
{
    OptionsStage stage;
    // On a failed start the harness messages are printed to show why.
    ASSERT_TRUE(stage.ready()) << ::testing::PrintToString(stage.harness->messages());
    lexorb::OptionsScreen& screen = stage.open_options();
    // A freshly opened screen matches the stored options, so OK starts off.
    EXPECT_FALSE(screen.ok_button().is_enabled()) << "nothing changed yet";
    GetParam().change(screen);
    // One step runs before OK is read, so the check sees the state after a frame.
    stage.harness->step();
    EXPECT_EQ(screen.ok_button().is_enabled(), GetParam().enabled);
}

void toggle(tinbox::ImageCheckButton& box)
{
    // Flips the box through set_checked rather than a click on the screen.
    box.set_checked(!box.is_checked());
}

// Each "_back" or "twice" case returns a control to its start and expects OK off, showing OK
// follows a comparison with the starting values rather than whether a control was touched.
INSTANTIATE_TEST_SUITE_P(
    Changes, OkEnabling,
    ::testing::Values(
        ChangeCase{"nothing", [](lexorb::OptionsScreen&) {}, false},
        ChangeCase{"music_moved", [](auto& s) { OptionsStage::move(s.music_slider(), 80); }, true},
        ChangeCase{"music_moved_back",
                   [](auto& s) {
                       OptionsStage::move(s.music_slider(), 80);
                       // Moving back to the value the screen opened with clears the difference.
                       OptionsStage::move(s.music_slider(), s.initial_music_volume());
                   },
                   false},
        ChangeCase{"sound_moved", [](auto& s) { OptionsStage::move(s.sound_slider(), 29); }, true},
        ChangeCase{"sound_moved_back",
                   [](auto& s) {
                       OptionsStage::move(s.sound_slider(), 29);
                       OptionsStage::move(s.sound_slider(), s.initial_sound_volume());
                   },
                   false},
        ChangeCase{"full_screen", [](auto& s) { toggle(s.full_screen_box()); }, true},
        ChangeCase{"acceleration", [](auto& s) { toggle(s.acceleration_box()); }, true},
        ChangeCase{"custom_cursor", [](auto& s) { toggle(s.custom_cursor_box()); }, true},
        ChangeCase{"custom_cursor_twice",
                   [](auto& s) {
                       toggle(s.custom_cursor_box());
                       toggle(s.custom_cursor_box());
                   },
                   false},
        // Hidden (the how-to switch is off) but still compared.
        ChangeCase{"hidden_how_to", [](auto& s) { toggle(s.how_to_box()); }, true},
        ChangeCase{"hidden_how_to_back",
                   [](auto& s) {
                       toggle(s.how_to_box());
                       toggle(s.how_to_box());
                   },
                   false}),
    [](const ::testing::TestParamInfo<ChangeCase>& info) { return std::string(info.param.name); });

TEST_F(OptionsScreens, StartsFromTheStoredOptionsAndTheProfile)
{
    OptionsStage stage;
    ASSERT_TRUE(stage.ready());
    // The options are stored before the screen opens, since the screen reads them when it is
    // created.
    lexorb::set_music_volume_option(29);
    lexorb::set_sound_volume_option(58);
    lexorb::set_acceleration_option(false);
    lexorb::set_custom_cursor_option(true);
    // The profile field is set directly; the how-to box reads it when the screen opens.
    stage.user->options.show_how_to_screen = false;
    lexorb::OptionsScreen& screen = stage.open_options();
    EXPECT_EQ(screen.music_slider().value(), 29);
    EXPECT_EQ(screen.sound_slider().value(), 58);
    EXPECT_FALSE(screen.acceleration_box().is_checked());
    EXPECT_TRUE(screen.custom_cursor_box().is_checked());
    EXPECT_FALSE(screen.how_to_box().is_checked());
    // Everything shown equals what was stored, so OK stays off.
    EXPECT_FALSE(screen.ok_button().is_enabled());
    // The switch is off by default: the box and its label are hidden.
    EXPECT_FALSE(screen.how_to_box().is_visible());
    EXPECT_FALSE(screen.how_to_label().is_visible());
    EXPECT_TRUE(screen.full_screen_label().is_visible());
}

TEST_F(OptionsScreens, WithTheHowToSwitchOnTheBoxShowsAndSavesWithTheProfile)
{
    // The switch is set in the sandbox before start, making the how-to box visible.
    OptionsStage stage([](GameSandbox& sandbox) { sandbox.set_switch("how_to_exist", "true"); });
    ASSERT_TRUE(stage.ready());
    lexorb::OptionsScreen& screen = stage.open_options();
    ASSERT_TRUE(screen.how_to_box().is_visible());
    EXPECT_TRUE(screen.how_to_label().is_visible());
    EXPECT_TRUE(screen.how_to_box().is_checked());
    // A real click goes through the harness input, unlike toggle.
    stage.click(screen.how_to_box());
    stage.harness->step(2);
    EXPECT_FALSE(screen.how_to_box().is_checked());
    // Unticking the box changes only the screen; the profile keeps true until OK.
    EXPECT_TRUE(stage.user->options.show_how_to_screen) << "nothing is stored before OK";
    ASSERT_TRUE(screen.ok_button().is_enabled());
    stage.click(screen.ok_button());
    stage.harness->step(3);
    EXPECT_FALSE(stage.user->options.show_how_to_screen);
    // OK also closes the screen, leaving the plain screen on top.
    EXPECT_EQ(stage.top(), stage.base.get());
}

TEST_F(OptionsScreens, OkStoresEveryOptionAndAppliesTheVolumes)
{
    OptionsStage stage;
    ASSERT_TRUE(stage.ready());
    lexorb::OptionsScreen& screen = stage.open_options();
    // The starting check states are read first: full screen stays untouched and must come back
    // unchanged, while the two toggled boxes must come back inverted.
    const bool full_screen = screen.full_screen_box().is_checked();
    const bool acceleration = screen.acceleration_box().is_checked();
    const bool custom_cursor = screen.custom_cursor_box().is_checked();
    OptionsStage::move(screen.music_slider(), 29);
    OptionsStage::move(screen.sound_slider(), 58);
    toggle(screen.acceleration_box());
    toggle(screen.custom_cursor_box());
    toggle(screen.how_to_box());
    stage.harness->step();
    ASSERT_TRUE(screen.ok_button().is_enabled());
    // Enter (key 13) acts as OK once OK is enabled.
    stage.harness->press_key(13);
    stage.harness->step(3);

    EXPECT_EQ(stage.top(), stage.base.get()) << "OK closes the options";
    EXPECT_EQ(lexorb::music_volume_option(), 29);
    EXPECT_EQ(lexorb::sound_volume_option(), 58);
    EXPECT_EQ(lexorb::full_screen_option(), full_screen);
    EXPECT_EQ(lexorb::acceleration_option(), !acceleration);
    EXPECT_EQ(lexorb::custom_cursor_option(), !custom_cursor);
    EXPECT_FALSE(stage.user->options.show_how_to_screen);
    // Stored percents are applied as fractions: 29 gives a music volume of 0.29.
    EXPECT_NEAR(Zesty::gZestyApp->GetMusicVolume(), 0.29, 1e-9);
    EXPECT_NEAR(Zesty::gZestyApp->GetSfxVolume(), 0.58, 1e-9);

    // Kept in the user configuration file when the program ends.
    stage.screen.reset();
    stage.base.reset();
    stage.harness->finish();
    const std::string file = read_file(stage.user_config_file());
    // The stored volumes appear as attributes in the written file.
    EXPECT_NE(file.find("music_volume=\"29\""), std::string::npos) << file;
    EXPECT_NE(file.find("sound_volume=\"58\""), std::string::npos) << file;
}

TEST_F(OptionsScreens, EnterDoesNothingWhileOkIsDisabled)
{
    OptionsStage stage;
    ASSERT_TRUE(stage.ready());
    lexorb::OptionsScreen& screen = stage.open_options();
    // Enter while OK is off leaves the options screen on top.
    stage.harness->press_key(13);
    stage.harness->step(3);
    EXPECT_EQ(stage.top(), &screen);
    // Calling on_ok directly skips the key handling and still leaves the screen open.
    screen.on_ok();
    stage.harness->step(2);
    EXPECT_EQ(stage.top(), &screen);
}

TEST_F(OptionsScreens, CancelPutsTheVolumesBackAndStoresNothing)
{
    OptionsStage stage;
    ASSERT_TRUE(stage.ready());
    // The file is read before any change and passed through the same normalising as afterwards.
    const std::string before = user_options_text(stage.user_config_file());
    ASSERT_FALSE(before.empty());
    // The stored values are captured before the screen opens so the cancel can be checked against
    // them.
    const int music = lexorb::music_volume_option();
    const int sound = lexorb::sound_volume_option();
    const bool cursor = lexorb::custom_cursor_option();
    const bool acceleration = lexorb::acceleration_option();
    lexorb::OptionsScreen& screen = stage.open_options();

    OptionsStage::move(screen.music_slider(), 7);
    OptionsStage::move(screen.sound_slider(), 93);
    // Slider moves are heard at once: a move to 7 sets the app music volume to 0.07 before any OK.
    EXPECT_NEAR(Zesty::gZestyApp->GetMusicVolume(), 0.07, 1e-9) << "heard at once";
    EXPECT_NEAR(Zesty::gZestyApp->GetSfxVolume(), 0.93, 1e-9);
    toggle(screen.custom_cursor_box());
    toggle(screen.acceleration_box());
    toggle(screen.how_to_box());
    // Cancel is reached by a real click on its button.
    stage.click(screen.cancel_button());
    stage.harness->step(3);

    EXPECT_EQ(stage.top(), stage.base.get());
    // Cancel restores the stored volumes: a stored music volume of 50 would give 0.5 again.
    EXPECT_NEAR(Zesty::gZestyApp->GetMusicVolume(), music * 0.01, 1e-9);
    EXPECT_NEAR(Zesty::gZestyApp->GetSfxVolume(), sound * 0.01, 1e-9);
    EXPECT_EQ(lexorb::music_volume_option(), music);
    EXPECT_EQ(lexorb::sound_volume_option(), sound);
    EXPECT_EQ(lexorb::custom_cursor_option(), cursor);
    EXPECT_EQ(lexorb::acceleration_option(), acceleration);
    EXPECT_TRUE(stage.user->options.show_how_to_screen);

    stage.screen.reset();
    stage.base.reset();
    stage.harness->finish();
    // After the program ends, the file equals the one read before the screen opened, so cancel
    // stored nothing.
    EXPECT_EQ(user_options_text(stage.user_config_file()), before);
}

TEST_F(OptionsScreens, EscapeCancels)
{
    OptionsStage stage;
    ASSERT_TRUE(stage.ready());
    const int music = lexorb::music_volume_option();
    lexorb::OptionsScreen& screen = stage.open_options();
    // Picks a value that differs from the stored one: 10, or 20 if the stored value is already 10,
    // so the move is always a real change.
    OptionsStage::move(screen.music_slider(), music == 10 ? 20 : 10);
    // Escape (key 27) cancels like the cancel button.
    stage.harness->press_key(27);
    stage.harness->step(3);
    EXPECT_EQ(stage.top(), stage.base.get());
    EXPECT_NEAR(Zesty::gZestyApp->GetMusicVolume(), music * 0.01, 1e-9);
    EXPECT_EQ(lexorb::music_volume_option(), music);
}

// Stored volumes outside 0 to 100 show, compare and come back as the nearest bound.
TEST_F(OptionsScreens, VolumesOutOfRangeCountAsTheNearestBound)
{
    OptionsStage stage;
    ASSERT_TRUE(stage.ready());
    // Values outside 0 to 100 are stored directly, before the screen opens.
    lexorb::set_music_volume_option(150);
    lexorb::set_sound_volume_option(-20);
    lexorb::OptionsScreen& screen = stage.open_options();
    // The screen clamps them: 150 becomes 100 and -20 becomes 0.
    EXPECT_EQ(screen.initial_music_volume(), 100);
    EXPECT_EQ(screen.initial_sound_volume(), 0);
    EXPECT_EQ(screen.music_slider().value(), 100);
    EXPECT_EQ(screen.sound_slider().value(), 0);
    stage.harness->step();
    // The slider at 100 equals the clamped start of 100, so OK stays off.
    EXPECT_FALSE(screen.ok_button().is_enabled());
    OptionsStage::move(screen.music_slider(), 40);
    stage.harness->press_key(27);
    stage.harness->step(3);
    // Cancel restores the clamped values: 150 gives 1.0 and -20 gives 0.0.
    EXPECT_NEAR(Zesty::gZestyApp->GetMusicVolume(), 1.0, 1e-9);
    EXPECT_NEAR(Zesty::gZestyApp->GetSfxVolume(), 0.0, 1e-9);
    // The stored option itself keeps its out-of-range value.
    EXPECT_EQ(lexorb::music_volume_option(), 150) << "cancel stores nothing";
}

// A window switched outside the options shows as it is.
TEST_F(OptionsScreens, TheStoredScreenModeFollowsTheWindow)
{
    OptionsStage stage;
    ASSERT_TRUE(stage.ready());
    // The window's current mode is read from the app's windowed flag.
    const bool full_screen = !Zesty::gZestyApp->mIsWindowed;
    // The stored option is set opposite to the window; opening the screen must bring it back in
    // line.
    lexorb::set_full_screen_option(!full_screen);
    lexorb::OptionsScreen& screen = stage.open_options();
    EXPECT_EQ(lexorb::full_screen_option(), full_screen);
    EXPECT_EQ(screen.full_screen_box().is_checked(), full_screen);
    // Option and box both match the window, so nothing differs and OK stays off.
    EXPECT_FALSE(screen.ok_button().is_enabled());
}

// The state the game's music player is left in before the options open.
enum class Music { never_started, playing, paused };

struct PreviewCase {
    const char* name;
    Music music;
    // Whether the options screen is expected to load its own preview song.
    bool preview;
};

void PrintTo(const PreviewCase& c, std::ostream* os) { *os << c.name; }

class MusicPreview : public OptionsScreens, public ::testing::WithParamInterface<PreviewCase> {};

TEST_P(MusicPreview, PlaysOnlyWhileTheGameMusicIsNotRunning)
{
    OptionsStage stage;
    ASSERT_TRUE(stage.ready());
    tinbox::MusicPlayer& player = stage.harness->app().music_player();
    // Playing and paused both start the player; paused then also pauses it.
    if (GetParam().music != Music::never_started) {
        player.start();
        ASSERT_TRUE(player.is_started());
    }
    if (GetParam().music == Music::paused)
        player.pause();
    lexorb::OptionsScreen& screen = stage.open_options();
    // Three moves end at 30, which gives a music volume of 0.30.
    for (int percent : {10, 20, 30}) {
        OptionsStage::move(screen.music_slider(), percent);
        stage.harness->step();
    }
    EXPECT_NEAR(Zesty::gZestyApp->GetMusicVolume(), 0.30, 1e-9);
    // The preview is loaded only when the game music is not running; a paused player counts as not
    // running.
    EXPECT_EQ(screen.is_preview_loaded(), GetParam().preview);
    if (!GetParam().preview) {
        // No preview is shown as the id -1.
        EXPECT_EQ(screen.music_preview(), -1);
        return;
    }
    const int id = screen.music_preview();
    // An expected preview with id -1 means the music interface is absent, so the rest cannot be
    // checked.
    if (id == -1)
        GTEST_SKIP() << "this machine has no music interface";
    // If the preview is silent, a probe song shows whether this machine plays anything; a probe
    // that plays makes the expectation fail, because then the preview should have played too.
    if (!tinbox::music_is_playing(id)) {
        // Whether this machine plays any song at all.
        const int probe = tinbox::music_load("data/music/meadow.ogg");
        tinbox::music_play(probe, 0, true);
        const bool plays = tinbox::music_is_playing(probe);
        // Where no song plays (no audio device), only the loading can be seen.
        EXPECT_FALSE(plays) << "the preview does not play";
    }
    // Loaded once: song ids are never reused, so a second load would show a new id.
    OptionsStage::move(screen.music_slider(), 40);
    EXPECT_EQ(screen.music_preview(), id);
}

INSTANTIATE_TEST_SUITE_P(Music, MusicPreview,
                         ::testing::Values(PreviewCase{"never_started", Music::never_started, true},
                                           PreviewCase{"playing", Music::playing, false},
                                           PreviewCase{"paused", Music::paused, true}),
                         [](const ::testing::TestParamInfo<PreviewCase>& info) {
                             return std::string(info.param.name);
                         });

TEST_F(OptionsScreens, AMissingPreviewIsLoadedOnce)
{
    // The preview song is deleted before the game starts, so its load fails.
    OptionsStage stage([](GameSandbox& sandbox) { std::remove(sandbox.file("data/music/slider.ogg").c_str()); });
    ASSERT_TRUE(stage.ready());
    lexorb::OptionsScreen& screen = stage.open_options();
    OptionsStage::move(screen.music_slider(), 10);
    // The first move tries the load; the id may be -1 or a valid id with nothing playable behind
    // it.
    const int id = screen.music_preview();
    EXPECT_TRUE(screen.is_preview_loaded());
    EXPECT_FALSE(tinbox::music_is_playing(id));
    for (int percent : {20, 30, 40})
        OptionsStage::move(screen.music_slider(), percent);
    // Further moves keep the same id rather than retrying the load.
    EXPECT_EQ(screen.music_preview(), id) << "the failed load is not tried again";
    // Nothing else here may load a song: the next id follows the preview's.
    if (id != -1) {
        // The next load receives the id right after the preview's, showing no song was loaded
        // since.
        EXPECT_EQ(tinbox::music_load("data/sounds/none.ogg"), id + 1);
    }
}

TEST_F(OptionsScreens, FastSoundSliderMovesPlayOneSoundAtATime)
{
    OptionsStage stage;
    ASSERT_TRUE(stage.ready());
    lexorb::OptionsScreen& screen = stage.open_options();
    // No slider sound exists before the sound slider moves.
    EXPECT_EQ(screen.slider_sound(), -1);
    OptionsStage::move(screen.sound_slider(), 60);
    const int first = screen.slider_sound();
    // The first move plays the slider sound and yields a positive id.
    ASSERT_GT(first, 0) << "the slider sound plays";
    // If the sound has already ended, the one-at-a-time rule cannot be observed here.
    if (!tinbox::sound_is_playing(first))
        GTEST_SKIP() << "this machine's sound ends at once";
    // Each move while the sound plays keeps the same id.
    for (int percent : {62, 64, 66, 68, 70}) {
        OptionsStage::move(screen.sound_slider(), percent);
        EXPECT_EQ(screen.slider_sound(), first) << "no second copy while it plays";
    }
    EXPECT_NEAR(Zesty::gZestyApp->GetSfxVolume(), 0.70, 1e-9);
    // Once it has ended, the next move plays it again. The sound lasts 0.6 s as the device
    // takes it, which on a loaded machine may be slower than the clock.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (tinbox::sound_is_playing(first) && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    ASSERT_FALSE(tinbox::sound_is_playing(first));
    // With the first sound over, the next move plays a new copy with a new id.
    OptionsStage::move(screen.sound_slider(), 72);
    EXPECT_NE(screen.slider_sound(), first);
    EXPECT_GT(screen.slider_sound(), 0);
}

TEST_F(OptionsScreens, FirstLook)
{
    OptionsStage stage([](GameSandbox& sandbox) { sandbox.set_switch("how_to_exist", "true"); });
    ASSERT_TRUE(stage.ready());
    lexorb::OptionsScreen& screen = stage.open_options();
    OptionsStage::move(screen.music_slider(), 35);
    toggle(screen.custom_cursor_box());
    // The pointer is placed 10 pixels inside the acceleration box, so the saved frame shows it
    // over that box.
    stage.harness->move_mouse(screen.acceleration_box().absolute_position().mX + 10,
                              screen.acceleration_box().absolute_position().mY + 10);
    stage.harness->step(3);
    std::string error;
    // On failure the harness fills error, which is printed with the expectation.
    EXPECT_TRUE(stage.harness->save_frame_png(stage.first_look + "/options.png", &error)) << error;
    // The labels stand inside the panel, right of their boxes.
    const Zesty::Point panel = screen.control().size();
    for (const tinbox::TextSpot* label : {&screen.full_screen_label(), &screen.acceleration_label(),
                                          &screen.custom_cursor_label(), &screen.how_to_label()}) {
        EXPECT_GT(label->size().mX, 0);
        // Each label's right edge must fall at least 20 pixels short of the panel's width: in a
        // 400-wide panel, a label at 250 may be at most 130 wide.
        EXPECT_LE(label->position().mX + label->size().mX, panel.mX - 20);
    }
    EXPECT_LE(screen.title().size().mX, panel.mX);
}

TEST_F(OptionsScreens, HowToFirstLook)
{
    OptionsStage stage;
    ASSERT_TRUE(stage.ready());
    lexorb::HowToScreen& screen = stage.open_how_to();
    stage.harness->step(2);
    std::string error;
    EXPECT_TRUE(stage.harness->save_frame_png(stage.first_look + "/how_to.png", &error)) << error;
    // The how-to screen fills an 800 by 600 area.
    EXPECT_EQ(screen.control().size(), Zesty::Point(800, 600));
    // A real page, not a one-pixel stand-in: the game menu offers the page only then.
    Zesty::Image* page = tinbox::Skin::instance()->find_image("root/how_to/background");
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->GetWidth(), 800);
    EXPECT_EQ(page->GetHeight(), 600);
    EXPECT_GT(screen.do_not_show_box().size().mX, 0);
}

TEST_F(OptionsScreens, DoNotShowFlipsTheProfileAtOnceAndIsSavedWithIt)
{
    OptionsStage stage([](GameSandbox& sandbox) { sandbox.set_switch("how_to_exist", "true"); });
    ASSERT_TRUE(stage.ready());
    lexorb::HowToScreen& screen = stage.open_how_to();
    // The profile still shows the page, so the box starts unticked.
    EXPECT_FALSE(screen.do_not_show_box().is_checked());
    stage.click(screen.do_not_show_box());
    stage.harness->step(2);
    EXPECT_TRUE(screen.do_not_show_box().is_checked());
    // The profile flag flips on the click itself, with no OK needed.
    EXPECT_FALSE(stage.user->options.show_how_to_screen) << "at once";

    lexorb::UserList& list = *stage.manager->user_list();
    // The profile is saved and loaded back by name to show the flag is kept.
    ASSERT_TRUE(list.save_user(*stage.user));
    const lexorb::LoadedUser loaded = list.load_user("Ann");
    ASSERT_NE(loaded.user, nullptr);
    EXPECT_FALSE(loaded.user->options.show_how_to_screen);

    // The options then show the box unticked.
    stage.click(screen.ok_button());
    stage.harness->step(3);
    EXPECT_EQ(stage.top(), stage.base.get());
    lexorb::OptionsScreen& options = stage.open_options();
    // The options read the changed profile, so the how-to box starts unticked and OK is off.
    EXPECT_FALSE(options.how_to_box().is_checked());
    EXPECT_FALSE(options.ok_button().is_enabled());
    // Escape closes the options so the how-to screen can be opened again.
    stage.harness->press_key(27);
    stage.harness->step(3);
    ASSERT_EQ(stage.top(), stage.base.get());

    // Ticked again from a profile that hides the page: the flag comes back.
    lexorb::HowToScreen& again = stage.open_how_to();
    // Because the profile now hides the page, the box opens ticked.
    EXPECT_TRUE(again.do_not_show_box().is_checked());
    stage.click(again.do_not_show_box());
    stage.harness->step(2);
    // Clicking it again sets the flag back to true at once.
    EXPECT_TRUE(stage.user->options.show_how_to_screen);
}

TEST_F(OptionsScreens, HowToClosesWithEnterEscapeAndOk)
{
    OptionsStage stage;
    ASSERT_TRUE(stage.ready());
    // 13 is Enter, 27 is Escape, and 0 stands for a click on the OK button.
    for (int key : {13, 27, 0}) {
        lexorb::HowToScreen& screen = stage.open_how_to();
        ASSERT_EQ(stage.top(), &screen);
        if (key)
            stage.harness->press_key(static_cast<std::uint32_t>(key));
        else
            stage.click(screen.ok_button());
        stage.harness->step(3);
        EXPECT_EQ(stage.top(), stage.base.get()) << "key " << key;
        // Closing by any of the three ways leaves the profile flag as it was.
        EXPECT_TRUE(stage.user->options.show_how_to_screen) << "closing changes nothing";
    }
}

} // namespace
