#pragma once
#include <string>

namespace platform {

// True when a debugger (tracer) is attached to the process.
bool debugger_present();

// Text for an attached debugger: written to standard error when a debugger is attached
// or LEXORB_DEBUG_OUTPUT is set in the environment, dropped otherwise.
void debug_output(const std::string& text);

} // namespace platform
