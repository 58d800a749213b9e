#pragma once
#include <cstdint>
#include <string>

namespace platform {

// The calling thread's last system error code (0 when none), and setting it.
std::uint32_t last_error();
void set_last_error(std::uint32_t code);

// The system's message for a code, without a trailing line break; empty when the
// system has no text for it.
std::string error_text(std::uint32_t code);

} // namespace platform
