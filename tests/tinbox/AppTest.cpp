#include "PropertyWndPlugin.h"
#include "engine/AppDisplay.h"
#include "engine/AppSandbox.h"
#include "engine/widget/EditWidget.h"
#include "engine/widget/WidgetManager.h"
#include "platform/system/folders.h"
#include "platform/system/message_box.h"
#include "platform/window/window.h"
#include "support/TestSupport.h"
#include "tinbox/App.h"
#include "tinbox/ConfigFile.h"
#include "tinbox/PropertyWindow.h"
#include "tinbox/TinboxPropertyManager.h"
#include "tinbox/TinboxVisualHoldersManager.h"
#include "tinbox/ResourceManager.h"
#include "tinbox/gui/Control.h"
#include "tinbox/gui/Event.h"
#include "tinbox/gui/ScreenSystem.h"
#include "tinbox/gui/Tooltip.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace quarn::tinbox;
using K = platform::InputEvent::Kind;
namespace msg = platform::msg;

// Counts its fixed steps.
class CountingScreenSystem : public ScreenSystem {
public:
    using ScreenSystem::ScreenSystem;
    void on_update() override { ++steps; }
    int steps = 0;
};

// Writes down each event it receives with the step it arrived in.
class RecordingControl : public Control {
public:
    explicit RecordingControl(const int& steps) : steps_(steps) {}
    EventResult accept_event(quarn::events::Event&) override { return EventResult(true); }
    EventResult handle_event(quarn::events::Event& event) override
    {
        std::string kind = "other";
        if (auto* key = dynamic_cast<KeyPressEvent*>(&event))
            kind = "key " + std::to_string(key->key());
        else if (dynamic_cast<PositionEvent*>(&event))
            kind = "move";
        log.push_back(kind + " in step " + std::to_string(steps_ + 1));
        return EventResult(true);
    }
    std::vector<std::string> log;

private:
    const int& steps_;
};

class TestApp : public App {
public:
    TestApp(const std::string& folder, const ConfigPaths& paths)
    {
        mGetTime = [this] { return clock; };
        mSleep = [this](std::uint32_t ms) { clock += ms; };
        mMakeDisplay = [](Zesty::ZestyAppBase* app) -> std::unique_ptr<Zesty::AppDisplay> {
            return std::make_unique<Zesty::SoftwareAppDisplay>(app);
        };
        mLastDrawTick = clock;
        mNextDrawTick = clock;
        mRegKey = "Quarnworks\\LexorbTinboxTest";
        mProductName = "LexorbTinboxTest";
        mChangeDirTo = folder;
        mWidth = 800;
        mHeight = 600;
        set_configuration_paths(paths);
    }

    bool is_screen_stack_empty() override { return stack_empty; }
    quarn::screens::ScreenSystem* screen_system() override
    {
        if (!system)
            system = std::make_unique<CountingScreenSystem>(mWidgetManager, resource_manager());
        return system.get();
    }
    bool on_close_request() override { return allow_close; }
    void CloseRequested() override { ++close_requests; }

    void inject(const platform::InputEvent& event) { mWindow->inject(event); }
    // Lets the engine take every waiting message without running a step.
    void pump() { apptest::DrainMessages(*this, 32); }
    int steps() const { return system ? system->steps : 0; }
    // Runs engine updates, each adding the frame time to the step clock.
    void updates(int count)
    {
        for (int i = 0; i < count; ++i)
            RunUpdateTick();
    }

    std::uint32_t clock = 1000;
    bool stack_empty = false;
    bool allow_close = true;
    int close_requests = 0;
    std::unique_ptr<CountingScreenSystem> system;
};

class TinboxAppTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        cwd = platform::current_folder();
        platform::set_offscreen(true, apptest::SandboxDesktop(dir.path()));
        platform::set_message_box_handler([](const platform::MessageBoxRequest&) { return platform::message_ok; });
        paths.application = dir.file("app/config/config.cfg.xml");
        paths.user = dir.file("user/config/config_user.cfg.xml");
        paths.default_user = dir.file("app/config/config_user.cfg.xml");
    }

    void TearDown() override
    {
        platform::set_message_box_handler({});
        platform::set_current_folder(cwd);
    }

    std::unique_ptr<TestApp> start()
    {
        auto app = std::make_unique<TestApp>(dir.path(), paths);
        app->Init();
        app->mLoaded = true;
        app->mRunning = true;
        return app;
    }

    testsupport::TempDir dir;
    std::string cwd;
    ConfigPaths paths;
};

TEST_F(TinboxAppTest, InitWritesBothFilesAndTheDefaultStepIs33Milliseconds)
{
    auto app = start();
    EXPECT_EQ(app->step_period_ms(), 33u);
    EXPECT_TRUE(app->init_succeeded()); // no property file: that is no failure
    EXPECT_NE(app->screen_system(), nullptr);
    EXPECT_EQ(app->mResourceManager, static_cast<Zesty::ResourceManager*>(app->resource_manager()));
    int x = -1, y = -1;
    app->mWindow->position(x, y);
    EXPECT_EQ(x, (1024 - 800) / 2); // centred on the desktop
    EXPECT_EQ(y, (768 - 600) / 2);
    const std::string written = testsupport::read_file(paths.application);
    EXPECT_NE(written.find("dt=\"0.032\""), std::string::npos) << written;
    EXPECT_NE(written.find("debug_keys"), std::string::npos);
    app.reset();
    EXPECT_FALSE(testsupport::read_file(paths.user).empty());
}

// A start that ends before Init (another copy holds the player files) has read no options:
// its end writes none over the player's.
TEST_F(TinboxAppTest, AnApplicationEndedBeforeInitLeavesTheUserFileAlone)
{
    const std::string options = "<root><options music_volume=\"7\"/></root>";
    std::filesystem::create_directories(dir.file("user/config"));
    testsupport::write_file(paths.user, options);
    std::make_unique<TestApp>(dir.path(), paths).reset();
    EXPECT_EQ(testsupport::read_file(paths.user), options);
}

TEST_F(TinboxAppTest, TheStepComesFromTheApplicationFile)
{
    start().reset();
    const std::string original = testsupport::read_file(paths.application);
    struct Case {
        const char* text;
        std::uint64_t period;
    };
    for (const Case& c : {Case{"0.05", 51}, Case{"0.001", 2}, Case{"0", 1}, Case{"-1", 1}}) {
        std::string edited = original;
        edited.replace(edited.find("0.032"), 5, c.text);
        testsupport::write_file(paths.application, edited);
        EXPECT_EQ(start()->step_period_ms(), c.period) << c.text;
    }
}

TEST_F(TinboxAppTest, StepsRunInsideTheEngineUpdatesEachAddingTheFrameTime)
{
    auto app = start();
    ASSERT_EQ(app->step_period_ms(), 33u);
    ASSERT_EQ(app->mFrameTime, 10);
    app->updates(3);
    EXPECT_EQ(app->steps(), 0); // 30 ms
    app->updates(1);
    EXPECT_EQ(app->steps(), 1); // 40 ms
    app->updates(29);
    EXPECT_EQ(app->steps(), 10); // 330 ms

    // A paused engine runs no update, so no step either, however much time passes.
    app->mPaused = true;
    app->clock += 5000;
    for (int i = 0; i < 50; ++i) {
        bool updated = false;
        app->UpdateStep(updated);
    }
    EXPECT_EQ(app->steps(), 10);
    // A faster engine runs more updates in the same time, and so more steps.
    app->mPaused = false;
    app->mUpdateMultiplier = 2.0;
    const int before = app->steps();
    const std::uint32_t until = app->clock + 330;
    while (app->clock < until)
        app->UpdateOnce();
    EXPECT_GE(app->steps() - before, 19);
}

TEST_F(TinboxAppTest, QueuedInputWaitsForAStepAndAllOfItGoesToTheFirst)
{
    auto app = start();
    app->updates(10);
    const int before = app->steps();
    auto* system = static_cast<CountingScreenSystem*>(app->screen_system());
    RecordingControl control(system->steps);
    app->mWidgetManager->AddWidget(control.widget());

    platform::InputEvent key;
    key.kind = K::KeyDown;
    key.key = 'A';
    app->inject(key);
    platform::InputEvent move;
    move.kind = K::MouseMove;
    move.x = 10;
    move.y = 20;
    app->inject(move);
    app->pump();
    EXPECT_TRUE(control.log.empty());
    EXPECT_EQ(app->queued_message_count(), 2u);

    app->updates(7); // two steps

    EXPECT_EQ(app->steps(), before + 2);
    const std::string first = std::to_string(before + 1);
    EXPECT_EQ(control.log, (std::vector<std::string>{"key 65 in step " + first, "move in step " + first}));
    EXPECT_EQ(app->queued_message_count(), 0u);
    app->mWidgetManager->RemoveWidget(control.widget());
}

TEST_F(TinboxAppTest, OnlyInputAndApplicationMessagesAreQueued)
{
    auto app = start();
    app->mWindow->post_message({msg::Timer, 1, 0});
    app->mWindow->post_message({msg::Size, 0, 0});
    app->mWindow->post_message({msg::App + 3, 0, 0});
    app->mWindow->post_message({msg::Char, 'x', 0});
    app->mWindow->post_message({screen_msg::NcMouseMove, 0, 0});
    app->pump();
    EXPECT_EQ(app->queued_message_count(), 3u);
}

// The focus going and coming reaches the screens in its place among the input: a key held
// while the screen changed, whose release went elsewhere, no longer holds back typing.
TEST_F(TinboxAppTest, TheFocusReachesTheScreensAmongTheInput)
{
    auto app = start();
    app->updates(10);
    auto* system = static_cast<CountingScreenSystem*>(app->screen_system());
    RecordingControl control(system->steps);
    app->mWidgetManager->AddWidget(control.widget());
    quarn::screens::Screen next(*system);
    const auto inject = [&](K kind, std::uint32_t key = 0, const char* text = "") {
        platform::InputEvent e;
        e.kind = kind;
        e.key = key;
        e.text = text;
        app->inject(e);
        app->pump();
    };

    // Enter opens the next screen and is held while it comes.
    inject(K::KeyDown, platform::vk::Return);
    system->push_screen(&next);
    app->updates(4);
    ASSERT_EQ(system->top_screen(), &next);
    inject(K::FocusLost);
    inject(K::FocusGained);
    inject(K::Text, 0, "a");
    control.log.clear();
    app->updates(4);
    ASSERT_EQ(control.log.size(), 1u) << "the typed letter";
    EXPECT_EQ(control.log[0].rfind("other", 0), 0u) << control.log[0];
    app->mWidgetManager->RemoveWidget(control.widget());
}

// Runs the loop over ms of its clock from now.
void run_for(TestApp& app, std::uint32_t ms)
{
    const std::uint32_t end = app.clock + ms;
    while (static_cast<std::int32_t>(end - app.clock) > 0)
        app.UpdateOnce();
}

// At rest the loop sleeps from one fixed step to the next, not from update to update: the
// updates in between have nothing to do and run when it wakes. Every update and every
// step still runs, and the frame of each second is still presented.
TEST_F(TinboxAppTest, AtRestTheLoopWakesOnlyForTheSteps)
{
    auto app = start();
    run_for(*app, 500);
    const int sleeps = app->mSleepCount, updates = app->mUpdateCount, steps = app->steps(),
              draws = app->mDrawCount.load();
    run_for(*app, 3000);
    // A wake for each step and for the present of each second, no more.
    EXPECT_LE(app->mSleepCount - sleeps, app->steps() - steps + 3);
    EXPECT_GE(app->mSleepCount - sleeps, app->steps() - steps);
    EXPECT_NEAR(app->mUpdateCount - updates, 300, 4);
    EXPECT_NEAR(app->steps() - steps, 3000 / static_cast<int>(app->step_period_ms()), 2);
    EXPECT_GE(app->mDrawCount.load() - draws, 3);
}

// What has something to do runs on time: the caret's blinks come every blink period of
// updates, each in an update that runs at its time (no later update owed), and the
// loop still sleeps through the updates between two blinks and their steps.
TEST_F(TinboxAppTest, ACaretBlinksOnTimeWhileTheLoopRests)
{
    auto app = start();
    platform::InputEvent focus;
    focus.kind = K::FocusGained;
    app->inject(focus);
    app->pump();
    Zesty::EditWidget edit(1, nullptr);
    edit.Resize(10, 10, 100, 20);
    app->mWidgetManager->AddWidget(&edit);
    app->mWidgetManager->SetFocusWidget(&edit);
    EXPECT_TRUE(edit.mFocused);
    run_for(*app, 200);

    std::vector<int> blinks; // the update counts of the blinks
    const int sleeps = app->mSleepCount;
    const std::uint32_t end = app->clock + 3000;
    bool shown = edit.mBlinkOn;
    while (static_cast<std::int32_t>(end - app->clock) > 0) {
        app->UpdateOnce();
        if (edit.mBlinkOn != shown) {
            shown = edit.mBlinkOn;
            blinks.push_back(app->mUpdateCount);
            // The update just ran, its own frame's time not yet taken off: another frame
            // owed would mean that it ran late.
            EXPECT_LT(app->mUpdateFTimeAcc, 2 * app->mFrameTime) << "the blink ran late, at update " << app->mUpdateCount;
        }
    }
    ASSERT_GE(blinks.size(), 3u);
    for (std::size_t i = 1; i < blinks.size(); ++i)
        EXPECT_EQ(blinks[i] - blinks[i - 1], edit.mBlinkPeriod + 1);
    EXPECT_LE(app->mSleepCount - sleeps, 3 * 31 + 3 + static_cast<int>(blinks.size()));
    app->mWidgetManager->RemoveWidget(&edit);
}

TEST_F(TinboxAppTest, AnEmptyStackEndsTheLoopAfterAnyUpdate)
{
    auto app = start();
    app->updates(10);
    EXPECT_FALSE(app->mShutdown);
    app->stack_empty = true;
    app->updates(1); // no step is due
    EXPECT_TRUE(app->mShutdown);
}

TEST_F(TinboxAppTest, ACloseRequestIsSwallowedWhileTheGameRefusesIt)
{
    auto app = start();
    platform::InputEvent close;
    close.kind = K::CloseRequested;
    app->allow_close = false;
    app->inject(close);
    app->pump();
    EXPECT_EQ(app->close_requests, 0);

    // Another wparam always reaches the engine.
    app->mWindow->post_message({msg::Close, 1, 0});
    app->pump();
    EXPECT_EQ(app->close_requests, 1);

    app->allow_close = true;
    app->inject(close);
    app->pump();
    EXPECT_EQ(app->close_requests, 2);
}

TEST_F(TinboxAppTest, F9WithoutThePlugInStillReachesTheScreens)
{
    auto app = start();
    platform::InputEvent key;
    key.kind = K::KeyDown;
    key.key = platform::vk::F1 + 8;
    app->inject(key);
    app->pump();
    EXPECT_FALSE(app->property_window().is_shown());
    EXPECT_EQ(app->queued_message_count(), 1u);
}

TEST_F(TinboxAppTest, F9ShowsAndHidesThePlugInAndHidingSavesTheProperties)
{
    // The plug-in is found by name, as on the library path.
    plugintest::RecordingPlugin plugin;
    ASSERT_TRUE(plugin.loaded()) << plugin.error();
    std::filesystem::create_directories(dir.file("xml"));
    testsupport::write_file(dir.file("xml/properties.xml"), "<root v=\"1\"/>");
    auto app = start();
    ASSERT_NE(app->property_manager().find_group("root"), nullptr);
    auto f9 = [&] {
        platform::InputEvent key;
        key.kind = K::KeyDown;
        key.key = platform::vk::F1 + 8;
        app->inject(key);
        app->pump();
    };

    f9();
    EXPECT_TRUE(app->property_window().is_shown());
    EXPECT_EQ(plugin.calls(), "attach,ready?,show");
    // What the window would do: change a property.
    app->property_manager().find_group("root")->find_property("v")->set_value("5");
    f9();
    EXPECT_FALSE(app->property_window().is_shown());
    EXPECT_EQ(plugin.calls(), "attach,ready?,show,ready?,hide");
    EXPECT_NE(testsupport::read_file(dir.file("xml/properties.xml")).find("v=\"5\""), std::string::npos);
    EXPECT_FALSE(app->property_manager().changed());
    // The keys still reach the screens.
    EXPECT_EQ(app->queued_message_count(), 2u);

    app.reset();
    EXPECT_EQ(plugin.calls(), "attach,ready?,show,ready?,hide,detach");
}

TEST_F(TinboxAppTest, CtrlHTogglesTheHoldersOverlayOnlyWhenItIsSwitchedOn)
{
    auto press = [](TestApp& app, std::uint32_t key, bool down) {
        platform::InputEvent event;
        event.kind = down ? K::KeyDown : K::KeyUp;
        event.key = key;
        app.inject(event);
        app.pump();
    };
    auto ctrl_h = [&](TestApp& app) {
        press(app, platform::vk::Control, true);
        press(app, 'H', true);
        press(app, 'H', false);
        press(app, platform::vk::Control, false);
    };
    {
        // Off by default: Ctrl+H is an ordinary key.
        auto app = start();
        EXPECT_EQ(holders_overlay(), nullptr);
        ctrl_h(*app);
        EXPECT_FALSE(holders_overlay_active());
        EXPECT_GE(app->queued_message_count(), 4u);
    }
    EXPECT_EQ(holders_overlay(), nullptr);

    std::string text = testsupport::read_file(paths.application);
    const std::string off = "use_visual_property_holders=\"false\"";
    ASSERT_NE(text.find(off), std::string::npos);
    text.replace(text.find(off), off.size(), "use_visual_property_holders=\"true\"");
    testsupport::write_file(paths.application, text);

    auto app = start();
    ASSERT_NE(holders_overlay(), nullptr);
    EXPECT_FALSE(holders_overlay_active());
    ctrl_h(*app);
    EXPECT_TRUE(holders_overlay_active());
    // Ctrl and H reached the queue before the overlay showed; nothing after it.
    const std::size_t queued = app->queued_message_count();
    press(*app, 'X', true);
    EXPECT_EQ(app->queued_message_count(), queued);
    ctrl_h(*app);
    EXPECT_FALSE(holders_overlay_active());
    app.reset();
    EXPECT_EQ(holders_overlay(), nullptr);
}

TEST_F(TinboxAppTest, ACursorRestingOverAControlOpensItsTooltip)
{
    auto app = start();
    auto* system = static_cast<CountingScreenSystem*>(app->screen_system());
    Control control;
    control.set_size({800, 600});
    auto tip = std::make_shared<Tooltip>();
    tip->set_size({50, 10});
    control.set_tooltip(tip);
    app->mWidgetManager->AddWidget(control.widget());

    platform::InputEvent move;
    move.kind = K::MouseMove;
    move.x = 100;
    move.y = 100;
    app->inject(move);
    app->pump();
    EXPECT_EQ(system->current_tooltip(), nullptr);

    // The rest counts in updates, and the notification goes with the next step.
    app->updates(App::default_hover_time_ms / 10 - 1);
    app->pump();
    EXPECT_EQ(system->current_tooltip(), nullptr);
    app->updates(1 + 4);
    EXPECT_EQ(system->current_tooltip(), tip);
    system->hide_tooltip();
    app->mWidgetManager->RemoveWidget(control.widget());
}

TEST_F(TinboxAppTest, DestructionEmptiesTheManagerButLeavesControlsToTheirOwners)
{
    Control outliving; // destroyed after the application
    {
        auto app = start();
        app->mWidgetManager->AddWidget(new Zesty::Widget); // the application deletes it
        app->mWidgetManager->AddWidget(outliving.widget());
    }
    EXPECT_EQ(outliving.widget()->mParent, nullptr);
    EXPECT_EQ(outliving.widget()->mWidgetManager, nullptr);
}

} // namespace
