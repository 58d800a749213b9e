/*
 * Detects a tracing debugger from the process's TracerPid status line, and writes debug text to
 * standard error only when a debugger is present or an environment variable is set.
 */
#include "platform/system/debug.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

namespace platform {

bool debugger_present()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        // Skips the ten characters of "TracerPid:"; atoi then reads the tracer's id, which is 0
        // when nothing traces. A missing file gives false.
        if (line.rfind("TracerPid:", 0) == 0)
            return std::atoi(line.c_str() + 10) != 0;
    }
    return false;
}

void debug_output(const std::string& text)
{
    // Decided once, on the first call; later changes to the environment or to debugger attachment
    // have no effect.
    static const bool enabled = std::getenv("LEXORB_DEBUG_OUTPUT") != nullptr || debugger_present();
    if (!enabled)
        return;
    std::fwrite(text.data(), 1, text.size(), stderr);
    std::fflush(stderr);
}

} // namespace platform
