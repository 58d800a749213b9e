#include "tinbox/App.h"
#include "tinbox/TinboxVisualHoldersManager.h"

#include "core/Log.h"
#include "engine/widget/Dialog.h"
#include "engine/widget/WidgetManager.h"
#include "platform/system/clock.h"
#include "platform/system/files.h"
#include "platform/system/single_instance.h"
#include "platform/window/window.h"
#include "tinbox/ConfigFile.h"
#include "tinbox/PropertyWindow.h"
#include "tinbox/ResourceManager.h"
#include "tinbox/TinboxPropertyManager.h"
#include "tinbox/gui/Control.h"
#include "tinbox/gui/ScreenSystem.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <list>
#include <optional>
#include <string>

namespace quarn::tinbox {

namespace msg = platform::msg;

namespace {

ConfigValueReadOnly<float> step_seconds("app/@dt", 0.032f);
ConfigValueReadOnly<bool> use_visual_property_holders("app/@use_visual_property_holders", false);
ConfigValueReadOnly<bool> debug_keys("debug/@debug_keys", false);

// Registered for the developer's log settings; this layer writes no lines to them.
LogChannel message_entry_log("TinboxWrapper.MessageEntry", log_info, 0);
LogChannel screen_system_log("ScreenSystem", log_info, 0);

// trunc(seconds x 1000) + 1; a step that would not be positive, or a value that is no
// number, takes 1 ms so that the step loop always ends and always runs.
std::uint64_t step_period_from(float seconds)
{
    const double product = static_cast<double>(seconds) * 1000.0;
    if (!std::isfinite(product) || product < 0.0)
        return 1;
    const double whole = std::trunc(product);
    if (whole >= 1.0e12)
        return static_cast<std::uint64_t>(1.0e12);
    return static_cast<std::uint64_t>(whole) + 1;
}

} // namespace

struct App::Impl {
    // The main thread is left where the system schedules it: the platform's clock reads the
    // same on every processor, and a thread held on the first processor would share it with
    // whatever else the system keeps there (every other game and test on the machine too).
    explicit Impl(App* app) : application(app)
    {
        properties::PropertyManager::set_instance(&property_manager);
    }

    ~Impl()
    {
        if (properties::PropertyManager::instance() == &property_manager)
            properties::PropertyManager::set_instance(nullptr);
        if (holders_overlay() == &holders)
            set_holders_overlay(nullptr);
        messages.clear();
    }

    void update();
    void dispatch_queued_messages();
    int updates_until_due() const;

    PropertyWindow property_window;
    App* application;
    screens::ScreenSystem* screen_system = nullptr;
    std::unique_ptr<ResourceManager> resource_manager;
    TinboxPropertyManager property_manager;
    TinboxVisualHoldersManager holders;
    std::uint64_t step_period = 10;
    std::uint64_t accumulator = 0;
    std::uint64_t steps_run = 0;
    std::string configuration_name = "config";
    std::string property_file = "xml/properties.xml";
    std::optional<ConfigPaths> configuration_paths;
    // Set once Init has read the user file: only then is there anything to save.
    bool user_configuration_read = false;
    std::list<platform::WindowMessage> messages;
    bool init_result = false;

    // Hover notification: armed by a mouse move, queued once the cursor rested for the
    // hover time in updates.
    bool hover_armed = false;
    int hover_since = 0; // the update count of the move
    std::int32_t hover_point = 0;
};

void App::Impl::update()
{
    const int frame = application->mFrameTime > 0 ? application->mFrameTime : 1;
    if (hover_armed && static_cast<std::int64_t>(application->mUpdateCount - hover_since) * frame >=
                           static_cast<std::int64_t>(default_hover_time_ms)) {
        hover_armed = false;
        if (!holders_overlay_active())
            messages.push_back(platform::WindowMessage{screen_msg::MouseHover, 0, hover_point});
    }
    accumulator += static_cast<std::uint64_t>(frame);
    // The floating-point unit needs no reset here: SSE arithmetic keeps its default
    // control state.
    while (accumulator >= step_period) {
        accumulator -= step_period;
        ++steps_run;
        dispatch_queued_messages();
        if (screen_system)
            screen_system->update();
    }
    if (application->is_screen_stack_empty())
        application->mShutdown = true;
}

int App::Impl::updates_until_due() const
{
    const std::uint64_t frame = static_cast<std::uint64_t>(application->mFrameTime > 0 ? application->mFrameTime : 1);
    // Each update adds a frame's time; the step runs in the update that reaches a period.
    std::uint64_t due = accumulator + frame >= step_period ? 1 : (step_period - accumulator + frame - 1) / frame;
    if (hover_armed) {
        const std::int64_t needed = static_cast<std::int64_t>((default_hover_time_ms + frame - 1) / frame);
        const std::int64_t after = needed - (application->mUpdateCount - hover_since);
        due = std::min<std::uint64_t>(due, static_cast<std::uint64_t>(std::max<std::int64_t>(after, 1)));
    }
    return static_cast<int>(std::min<std::uint64_t>(due, Zesty::WidgetContainer::kNeverDue));
}

void App::Impl::dispatch_queued_messages()
{
    // Taken out first: a control may queue nothing, but the list must not change under
    // the loop.
    std::list<platform::WindowMessage> taken;
    taken.swap(messages);
    // A demo records each step's messages and a playback takes the recorded ones.
    if (application->IsRecordingDemo() || application->IsPlayingDemo()) {
        Zesty::Buffer buffer;
        buffer.PutInt32(static_cast<std::int32_t>(taken.size()));
        for (const platform::WindowMessage& message : taken) {
            buffer.PutInt32(static_cast<std::int32_t>(message.message));
            buffer.PutInt32(static_cast<std::int32_t>(message.wparam));
            buffer.PutInt32(message.lparam);
        }
        application->SyncBufferWithDemo(buffer);
        if (application->IsPlayingDemo()) {
            buffer.RewindRead();
            taken.clear();
            const std::int32_t count = buffer.GetInt32();
            for (std::int32_t i = 0; i < count && !buffer.IsReadDone(); ++i) {
                platform::WindowMessage message;
                message.message = static_cast<std::uint32_t>(buffer.GetInt32());
                message.wparam = static_cast<std::uint32_t>(buffer.GetInt32());
                message.lparam = buffer.GetInt32();
                taken.push_back(message);
            }
        }
    }
    if (auto* system = dynamic_cast<ScreenSystem*>(screen_system))
        for (const platform::WindowMessage& message : taken)
            system->dispatch_game_message(message.message, message.wparam, message.lparam);
}

App::App() : impl_(std::make_unique<Impl>(this))
{
    // The engine and this layer share one manager, this layer's.
    delete mResourceManager;
    impl_->resource_manager = std::make_unique<ResourceManager>(this);
    mResourceManager = impl_->resource_manager.get();
}

App::~App()
{
    // Every widget leaves the manager. Those of controls belong to their controls and
    // dialogs to the engine, which deletes them itself; only the others are deleted here.
    // The overlay's widget leaves the manager first; the overlay itself deletes it.
    impl_->holders.hide();
    if (mWidgetManager) {
        const Zesty::WidgetContainer::ChildList widgets = mWidgetManager->mChildren;
        for (Zesty::Widget* widget : widgets) {
            mWidgetManager->RemoveWidget(widget);
            const bool dialog = std::any_of(mDialogMap.begin(), mDialogMap.end(),
                                            [widget](const auto& entry) { return static_cast<Zesty::Widget*>(entry.second) == widget; });
            if (!Control::of(widget) && !dialog)
                delete widget;
        }
    }
    // Too late to tell anybody: a failure is only logged. A start that ended before Init
    // (another copy holds the player files) has read no options and writes none over them.
    if (impl_->user_configuration_read)
        tinbox::save_user_configuration(configuration_paths());
    if (mResourceManager == impl_->resource_manager.get())
        mResourceManager = nullptr;
    impl_.reset();
}

void App::set_configuration_paths(const ConfigPaths& paths)
{
    impl_->configuration_paths = paths;
}

ConfigPaths App::configuration_paths() const
{
    return impl_->configuration_paths ? *impl_->configuration_paths
                                      : ConfigPaths::for_base_name(impl_->configuration_name);
}

bool App::save_user_configuration(std::string* reason)
{
    return tinbox::save_user_configuration(configuration_paths(), reason);
}

std::uint64_t App::steps_run() const
{
    return impl_->steps_run;
}

std::size_t App::queued_message_count() const
{
    return impl_->messages.size();
}

bool App::init_succeeded() const
{
    return impl_->init_result;
}

ResourceManager* App::resource_manager() const
{
    return impl_->resource_manager.get();
}

TinboxPropertyManager& App::property_manager() const
{
    return impl_->property_manager;
}

PropertyWindow& App::property_window() const
{
    return impl_->property_window;
}

std::uint64_t App::step_period_ms() const
{
    return impl_->step_period;
}

void App::Init()
{
    impl_->init_result = false;
    if (!impl_->configuration_paths)
        impl_->configuration_paths = ConfigPaths::for_base_name(impl_->configuration_name);

    ZestyAppBase::Init();

    impl_->screen_system = screen_system();
    set_holders_overlay(use_visual_property_holders.value() ? &impl_->holders : nullptr);

    // The developer property file is optional: only a file that exists and cannot be
    // read makes the start-up report a failure.
    std::error_code error;
    const bool exists = std::filesystem::exists(impl_->property_file, error);
    const bool loaded = impl_->property_manager.set_file(impl_->property_file.c_str());
    impl_->init_result = loaded || !exists;
}

void App::BeforeInit()
{
    ZestyAppBase::BeforeInit();
    // Saves of the configuration files that an earlier run left cut short.
    for (const std::string* file : {&impl_->configuration_paths->application, &impl_->configuration_paths->user})
        if (const std::size_t slash = file->rfind('/'); slash != std::string::npos)
            platform::remove_stale_save_temporaries(file->substr(0, slash), false);
    // A user file that cannot be saved here is only logged: the player has chosen nothing
    // yet, and the old file stays. Saving the options the player confirms tells it.
    load_configuration(*impl_->configuration_paths);
    impl_->user_configuration_read = true;

    impl_->step_period = step_period_from(step_seconds.value());
    mDebugKeysEnabled = debug_keys.value();
}

void App::CreateAppWindow()
{
    ZestyAppBase::CreateAppWindow();
    impl_->hover_armed = false;
    if (!mWindow || !mIsWindowed)
        return;
    platform::Desktop desktop;
    if (!platform::query_desktop(desktop))
        return;
    int left = 0, top = 0;
    mWindow->position(left, top);
    const int right = left + mWindow->width();
    const int bottom = top + mWindow->height();
    mWindow->move((desktop.width + left - right) / 2, (desktop.height + top - bottom) / 2);
}

void App::RunMainLoop()
{
    ZestyAppBase::RunMainLoop();
}

void App::WindowProc(int window, const platform::WindowMessage& message)
{
    if (window == kMainWindow)
        window_proc(message);
    else
        ZestyAppBase::WindowProc(window, message);
}

void App::UpdateTick()
{
    ZestyAppBase::UpdateTick();
    impl_->update();
}

int App::UpdatesUntilDue()
{
    const int engine = EngineUpdatesUntilDue();
    return engine <= 1 ? engine : std::min(engine, impl_->updates_until_due());
}

void App::window_proc(const platform::WindowMessage& message)
{
    if (message.message == msg::Close && message.wparam == 0 && !on_close_request())
        return;

    // The second click of a double click that a change of screens cut off reaches the
    // engine's widgets (a slider under the pointer) as a plain move.
    auto* screens = dynamic_cast<ScreenSystem*>(impl_->screen_system);
    if (screens)
        screens->note_arriving(message.message);
    if (screens && screens->ends_earlier_click(message.message))
        ZestyAppBase::WindowProc(kMainWindow, platform::WindowMessage{msg::MouseMove, message.wparam, message.lparam});
    else
        ZestyAppBase::WindowProc(kMainWindow, message);
    // A playback takes its input from the demo only.
    if (mPlayingDemo)
        return;

    // Points travel in game-area coordinates, within what a demo record holds.
    std::int32_t lparam = message.lparam;
    const std::uint32_t m = message.message;
    if ((m >= msg::MouseFirst && m <= msg::MouseLast) || m == screen_msg::NcMouseMove) {
        int x = platform::lparam_x(lparam);
        int y = platform::lparam_y(lparam);
        if (mWidgetManager)
            mWidgetManager->MapWindowPoint(x, y);
        x = ClampDemoCoordinate(x);
        y = ClampDemoCoordinate(y);
        lparam = static_cast<std::int32_t>((static_cast<std::uint32_t>(y) << 16) | (static_cast<std::uint32_t>(x) & 0xFFFF));
    }

    if (m == msg::MouseMove) {
        impl_->hover_armed = true;
        impl_->hover_since = mUpdateCount;
        impl_->hover_point = lparam;
    } else if (m == screen_msg::MouseLeave) {
        impl_->hover_armed = false;
    }

    // While the holders overlay is shown it alone takes the input.
    const bool overlay = holders_overlay_active();

    if (message.message == msg::KeyDown && message.wparam == platform::vk::F1 + 8) {
        PropertyWindow& window = impl_->property_window;
        if (window.is_shown()) {
            window.hide();
            impl_->property_manager.save_if_changed();
        } else {
            window.show();
        }
    }

    if (message.message == msg::KeyDown && message.wparam == 'H' && mCtrlDown) {
        if (TinboxVisualHoldersManager* holders = holders_overlay()) {
            if (holders->is_shown())
                holders->hide();
            else
                holders->show();
        }
    }

    if (!impl_->screen_system)
        return;
    // The focus going or coming takes its place among the input: the screens forget the
    // keys whose release may have gone elsewhere.
    if (m == msg::ActivateApp) {
        impl_->messages.push_back(platform::WindowMessage{m, message.wparam, lparam});
        return;
    }
    if (overlay)
        return;
    if ((m >= msg::KeyDown && m <= 0x0108) || (m >= msg::MouseFirst && m <= msg::MouseLast) ||
        m == screen_msg::NcMouseMove || m >= msg::App)
        impl_->messages.push_back(platform::WindowMessage{m, message.wparam, lparam});
}

} // namespace quarn::tinbox
