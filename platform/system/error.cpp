#include "platform/system/error.h"

#include <cerrno>
#include <cstring>

namespace platform {

std::uint32_t last_error()
{
    return static_cast<std::uint32_t>(errno);
}

void set_last_error(std::uint32_t code)
{
    errno = static_cast<int>(code);
}

std::string error_text(std::uint32_t code)
{
    if (code == 0)
        return {};
    char buf[256] = {};
    // The GNU strerror_r returns a pointer that may or may not be buf.
    const char* text = strerror_r(static_cast<int>(code), buf, sizeof buf);
    std::string s = text ? text : "";
    if (s.rfind("Unknown error", 0) == 0)
        return {};
    while (s.size() > 1 && (s.back() == '\n' || s.back() == '\r'))
        s.pop_back();
    return s;
}

} // namespace platform
