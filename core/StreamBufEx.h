#pragma once
#include <streambuf>

#include "core/Exception.h"

namespace quarn::io {

// A stream buffer that can describe its last failure and name itself; object streams
// use both in their failure texts.
class StreamBufEx : public std::streambuf {
public:
    virtual ErrorInfo* last_error() { return nullptr; }
    virtual const char* name() const { return ""; }
};

} // namespace quarn::io
