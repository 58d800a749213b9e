/*
 * Each function writes its text as one line, ended and flushed by std::endl, on one of three log
 * channels.
 */
#include "core/StreamLog.h"

#include <ostream>

#include "core/Log.h"

namespace quarn::io {

void log_io_error(const std::string& text)
{
    io_error_log.line() << text << std::endl;
}

void log_io_warning(const std::string& text)
{
    io_warning_log.line() << text << std::endl;
}

void log_default_error(const std::string& text)
{
    default_error_log.line() << text << std::endl;
}

} // namespace quarn::io
