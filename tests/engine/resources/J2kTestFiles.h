#pragma once
// JPEG 2000 files written byte by byte, and bytes in memory as the codec's stream, for the
// JPEG 2000 suites.
#include "platform/system/j2k_codec.h"

#include <algorithm>
#include <cstdint>
#include <string>

namespace j2k_test_files {

// value as bytes, most significant first.
inline std::string Be(std::uint64_t value, int bytes)
{
    std::string out;
    for (int i = bytes - 1; i >= 0; --i)
        out += static_cast<char>(value >> (8 * i));
    return out;
}

// A marker segment: the marker, the length, the body.
inline std::string Segment(std::uint16_t marker, const std::string& body)
{
    return Be(marker, 2) + Be(body.size() + 2, 2) + body;
}

// A JP2 box: the length, the type, the content.
inline std::string Box(const char* type, const std::string& content)
{
    return Be(content.size() + 8, 4) + type + content;
}

// Bytes in memory as the codec's stream.
class MemoryStream {
public:
    explicit MemoryStream(const std::string& bytes) : mBytes(bytes)
    {
        mStream.user = this;
        mStream.length = bytes.size();
        mStream.seek = [](void* user, std::uint64_t offset) {
            auto* self = static_cast<MemoryStream*>(user);
            ++self->mCalls;
            if (offset > self->mBytes.size())
                return false;
            self->mAt = static_cast<std::size_t>(offset);
            return true;
        };
        mStream.read = [](void* buffer, std::size_t count, void* user) {
            auto* self = static_cast<MemoryStream*>(user);
            ++self->mCalls;
            const std::size_t n = std::min(count, self->mBytes.size() - self->mAt);
            std::copy_n(self->mBytes.data() + self->mAt, n, static_cast<char*>(buffer));
            self->mAt += n;
            return n;
        };
    }
    const platform::J2kStream& Stream() const { return mStream; }
    // The seeks and reads made so far.
    std::size_t Calls() const { return mCalls; }

private:
    const std::string& mBytes;
    std::size_t mAt = 0;
    std::size_t mCalls = 0;
    platform::J2kStream mStream;
};

} // namespace j2k_test_files
