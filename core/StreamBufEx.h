#pragma once
#include <cstddef>
#include <cstring>
#include <streambuf>

#include "core/Exception.h"

namespace quarn::io {

// A stream buffer that can describe its last failure and name itself; object streams
// use both in their failure texts.
class StreamBufEx : public std::streambuf {
public:
    virtual ErrorInfo* last_error() { return nullptr; }
    virtual const char* name() const { return ""; }

    // The object streams' short reads and writes: straight from and into the buffer's
    // area when it holds all n bytes (no virtual call), else false and nothing moved.
    bool get_from_area(void* target, std::size_t n)
    {
        if (static_cast<std::size_t>(egptr() - gptr()) < n || gptr() == nullptr)
            return false;
        std::memcpy(target, gptr(), n);
        gbump(static_cast<int>(n));
        return true;
    }
    bool put_into_area(const void* bytes, std::size_t n)
    {
        if (static_cast<std::size_t>(epptr() - pptr()) < n || pptr() == nullptr)
            return false;
        std::memcpy(pptr(), bytes, n);
        pbump(static_cast<int>(n));
        return true;
    }
};

} // namespace quarn::io
