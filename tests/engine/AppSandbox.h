#pragma once
// What every application test shares, whatever its application class: settings, data
// and the instance lock in a temporary folder, the off-screen desktop, and a way to let
// the application take its waiting messages.
#include <cstdlib>
#include <string>

#include "engine/ZestyAppBase.h"
#include "platform/window/window.h"

namespace apptest {

// Points settings, data and the instance lock into the folder; answers the desktop the
// tests show: 1024 x 768 with a work area of 1024 x 740.
inline platform::Desktop SandboxDesktop(const std::string& folder)
{
    setenv("XDG_CONFIG_HOME", (folder + "/config").c_str(), 1);
    setenv("XDG_DATA_HOME", (folder + "/data").c_str(), 1);
    setenv("XDG_RUNTIME_DIR", folder.c_str(), 1);
    platform::Desktop desktop;
    desktop.width = 1024;
    desktop.height = 768;
    desktop.work_area = {0, 0, 1024, 740};
    return desktop;
}

// Runs at most steps message phases, until the queue is empty and the window has no
// message waiting.
inline void DrainMessages(Zesty::ZestyAppBase& app, int steps)
{
    for (int i = 0; i < steps; ++i) {
        bool updated = false;
        app.mUpdateAppState = 0;
        app.UpdateStep(updated);
        if (app.mDeferredMessages.empty() && (!app.mWindow || app.mWindow->pending_messages() == 0))
            break;
    }
}

} // namespace apptest
