#pragma once
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "AppSandbox.h"
#include "engine/ZestyAppBase.h"
#include "engine/widget/WidgetManager.h"
#include "platform/system/folders.h"
#include "platform/system/message_box.h"
#include "platform/window/window.h"
#include "support/TestSupport.h"

namespace apptest {

// A widget manager that writes down every call the application makes of it.
class RecordingManager : public Zesty::WidgetManager {
public:
    explicit RecordingManager(Zesty::ZestyAppBase* app) : WidgetManager(app) {}

    void DispatchKeyDown(int key) override
    {
        WidgetManager::DispatchKeyDown(key);
        log.push_back("keydown " + std::to_string(key));
    }
    void DispatchKeyUp(int key) override
    {
        WidgetManager::DispatchKeyUp(key);
        log.push_back("keyup " + std::to_string(key));
    }
    void DispatchChar(int c) override { log.push_back("char " + std::to_string(c)); }
    bool DispatchMouseDown(int x, int y, int code) override
    {
        WidgetManager::DispatchMouseDown(x, y, code);
        log.push_back("down " + std::to_string(x) + "," + std::to_string(y) + " " + std::to_string(code));
        return true;
    }
    bool DispatchMouseUp(int x, int y, int code) override
    {
        WidgetManager::DispatchMouseUp(x, y, code);
        log.push_back("up " + std::to_string(x) + "," + std::to_string(y) + " " + std::to_string(code));
        return true;
    }
    bool DispatchMouseMoveOrDrag(int x, int y) override
    {
        WidgetManager::DispatchMouseMoveOrDrag(x, y);
        log.push_back("move " + std::to_string(x) + "," + std::to_string(y));
        return true;
    }
    void DispatchMouseExit(int x, int y) override
    {
        WidgetManager::DispatchMouseExit(x, y);
        log.push_back("exit");
    }
    void DispatchWheel(int delta) override { log.push_back("wheel " + std::to_string(delta)); }
    void ApplicationFocusGained() override
    {
        WidgetManager::ApplicationFocusGained();
        log.push_back("focus gained");
    }
    void ApplicationFocusLost() override
    {
        WidgetManager::ApplicationFocusLost();
        log.push_back("focus lost");
    }
    bool TickAll() override
    {
        ++ticks;
        return WidgetManager::TickAll();
    }
    bool PaintScreen() override
    {
        // alwaysDirty: every frame counts as painted, as if a widget animated.
        const bool painted = WidgetManager::PaintScreen() || alwaysDirty;
        if (painted)
            ++paints;
        return painted;
    }

    // Only the input, not focus changes.
    std::vector<std::string> InputLog() const
    {
        std::vector<std::string> out;
        for (const std::string& line : log)
            if (line.rfind("focus", 0) != 0)
                out.push_back(line);
        return out;
    }

    std::vector<std::string> log;
    int ticks = 0;
    int paints = 0;
    bool alwaysDirty = false;
};

// The application under test: a fake clock that sleeping advances, the recording widget
// manager, and a settings key of its own.
class TestApp : public Zesty::ZestyAppBase {
public:
    explicit TestApp(const std::string& folder)
    {
        mGetTime = [this] { return clock; };
        mSleep = [this](std::uint32_t ms) {
            clock += ms;
            slept += ms;
            trace += 's';
        };
        // The display in memory, whose frames and failures the tests control; the
        // surface display has tests of its own.
        mMakeDisplay = [](Zesty::ZestyAppBase* app) -> std::unique_ptr<Zesty::AppDisplay> {
            return std::make_unique<Zesty::SoftwareAppDisplay>(app);
        };
        mLastDrawTick = clock;
        mNextDrawTick = clock;
        delete mWidgetManager;
        manager = new RecordingManager(this);
        mWidgetManager = manager;
        mRegKey = "Quarnworks\\LexorbTest";
        mProductName = "LexorbTest";
        mChangeDirTo = folder;
        mWidth = 800;
        mHeight = 600;
        // Silent music: the music library lies beside the program, not the tests, and
        // its absence would show a box of its own.
        mNoSoundNeeded = true;
    }

    using ZestyAppBase::ButtonPressed;
    using ZestyAppBase::CheckRefreshSanity;

    // A second instance ends the process with code 0, which would end a test run as if
    // it had passed: only the tests that expect it may get there.
    void AlreadyRunning() override
    {
        if (!expectSecondInstance && mOnlyAllowOneCopyToRun) {
            ADD_FAILURE() << "unexpected second instance";
            return;
        }
        ZestyAppBase::AlreadyRunning();
    }

    void CloseRequested() override { ++closeRequests; }
    void UpdateTick() override
    {
        ZestyAppBase::UpdateTick();
        trace += 'u';
        if (onUpdate)
            onUpdate();
    }
    bool DrawFrame() override
    {
        trace += 'd';
        return ZestyAppBase::DrawFrame();
    }
    void ButtonPressed(int id) override { pressed.push_back(id); }
    void ButtonReleased(int id) override { released.push_back(id); }

    Zesty::SoftwareAppDisplay* Display() { return static_cast<Zesty::SoftwareAppDisplay*>(mDisplay.get()); }

    // Runs update steps until the queue is empty and the loop has taken every message.
    void DrainInput(int steps = 64) { DrainMessages(*this, steps); }

    void Inject(const platform::InputEvent& event) { mWindow->inject(event); }

    std::string trace; // u update, d draw, s sleep
    std::function<void()> onUpdate;
    std::uint32_t clock = 1000;
    std::uint32_t slept = 0;
    RecordingManager* manager = nullptr;
    int closeRequests = 0;
    bool expectSecondInstance = false;
    std::vector<int> pressed;
    std::vector<int> released;
};

// Per test: a temporary folder for settings, data and the instance lock, the off-screen
// window system with a 1024 x 768 desktop, and message boxes written down instead of shown.
class AppTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        cwd = platform::current_folder();
        platform::Desktop desktop = SandboxDesktop(dir.path());
        desktop.bits_per_pixel = 32;
        desktop.refresh_rate = 60;
        SetDesktop(desktop);
        platform::set_message_box_handler([this](const platform::MessageBoxRequest& request) {
            boxes.push_back(request.caption + "|" + request.text);
            return answer;
        });
    }

    void TearDown() override
    {
        platform::set_message_box_handler({});
        platform::set_current_folder(cwd);
    }

    void SetDesktop(const platform::Desktop& desktop) { platform::set_offscreen(true, desktop); }

    std::unique_ptr<TestApp> MakeApp() { return std::make_unique<TestApp>(dir.path()); }

    // A started application that has the focus.
    std::unique_ptr<TestApp> StartApp()
    {
        auto app = MakeApp();
        app->Init();
        app->mLoaded = true;
        app->mRunning = true;
        platform::InputEvent focus;
        focus.kind = platform::InputEvent::Kind::FocusGained;
        app->Inject(focus);
        app->DrainInput();
        app->manager->log.clear();
        return app;
    }

    testsupport::TempDir dir;
    std::string cwd;
    std::vector<std::string> boxes;
    int answer = platform::message_ok;
};

// For death tests: every message box is written to standard error as "BOX[text]", where
// the expected output is matched, and answered with 1.
inline void PrintMessageBoxes()
{
    platform::set_message_box_handler([](const platform::MessageBoxRequest& r) {
        std::fprintf(stderr, "BOX[%s]\n", r.text.c_str());
        return 1;
    });
}

inline platform::InputEvent Key(platform::InputEvent::Kind kind, std::uint32_t key)
{
    platform::InputEvent e;
    e.kind = kind;
    e.key = key;
    return e;
}

inline platform::InputEvent Mouse(platform::InputEvent::Kind kind, int x, int y,
                                  platform::MouseButton button = platform::MouseButton::Left, int clicks = 1)
{
    platform::InputEvent e;
    e.kind = kind;
    e.x = x;
    e.y = y;
    e.button = button;
    e.clicks = clicks;
    return e;
}

} // namespace apptest
