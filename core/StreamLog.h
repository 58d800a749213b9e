#pragma once
#include <string>

namespace quarn::io {

// One line on the "quarn.io" error and warning channels, and on the unnamed error
// channel of the default log.
void log_io_error(const std::string& text);
void log_io_warning(const std::string& text);
void log_default_error(const std::string& text);

} // namespace quarn::io
