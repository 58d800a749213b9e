#pragma once

namespace platform {

// Keeps the calling thread on the first processor, so that its timing reads come from
// one processor's counter. False when the system refuses; nothing else changes then.
bool pin_current_thread_to_first_processor();

} // namespace platform
