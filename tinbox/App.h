#pragma once
#include "engine/ZestyAppBase.h"
#include "platform/window/messages.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace quarn::screens {
class ScreenSystem;
}

namespace quarn::tinbox {

class ScreenSystem;
class ResourceManager;
class TinboxPropertyManager;
class PropertyWindow;
struct ConfigPaths;

// The application layer's application object: the two configuration files, a fixed
// update step that runs the screen stack inside the engine's updates (each update adds
// the engine's frame time, so pausing, stepping, the speed multiplier and a demo govern
// it), and a window procedure that queues input for that step. The game derives from it.
class App : public Zesty::ZestyAppBase {
public:
    // Every window message of the main window passes window_proc before the engine.
    static constexpr std::uint32_t default_hover_time_ms = 400;

    App();
    ~App() override;

    void CreateAppWindow() override;
    // Runs the engine's start-up, which loads, completes and saves both configuration
    // files (BeforeInit) once this copy holds its single-instance lock, and takes the
    // screen system; init_succeeded tells the result.
    void Init() override;
    // The configuration files, then the step.
    void BeforeInit() override;
    void RunMainLoop() override;
    // The engine's update, then the fixed steps that are due.
    void UpdateTick() override;
    // Besides the engine's own: the next fixed step and the hover notification.
    int UpdatesUntilDue() override;

    virtual bool is_screen_stack_empty() = 0;
    virtual screens::ScreenSystem* screen_system() = 0;
    // Asked on a close request; false keeps the window open.
    virtual bool on_close_request() { return true; }

    // False when the property file could not be loaded although it exists.
    bool init_succeeded() const;
    ResourceManager* resource_manager() const;
    TinboxPropertyManager& property_manager() const;
    PropertyWindow& property_window() const;
    std::uint64_t step_period_ms() const;

    void window_proc(const platform::WindowMessage& message);
    // The main window's messages go to window_proc.
    void WindowProc(int window, const platform::WindowMessage& message) override;

    // Where the configuration files are read and written; by default from the base
    // name "config". Set before Init.
    void set_configuration_paths(const ConfigPaths& paths);
    ConfigPaths configuration_paths() const;
    // Saves the user file now (it is saved at the end too); false, with the system's
    // reason, when it cannot be.
    bool save_user_configuration(std::string* reason = nullptr);
    // Input messages waiting for the next step.
    std::size_t queued_message_count() const;
    // The fixed steps run so far.
    std::uint64_t steps_run() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

} // namespace quarn::tinbox
