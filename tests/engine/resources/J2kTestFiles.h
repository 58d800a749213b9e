#pragma once
// JPEG 2000 files written byte by byte, bytes in memory as the codec's stream, and the
// decode helpers a process runs, for the suites that decode JPEG 2000 pictures.
#include "platform/system/j2k_codec.h"

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <system_error>
#include <vector>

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

// The largest picture the header check lets through (4096 x 4096, four components), of
// 16 x 16 code-blocks and five wavelet levels, with no data: the library sets up and
// transforms every plane, some 400 MB and a second or two of work for the helper, which
// then blocks on the pipe until its caller reads the 64 MB of pixels.
inline std::string LargestEmptyPicture()
{
    constexpr int levels = 5;
    std::string siz = Be(0, 2) + Be(4096, 4) + Be(4096, 4) + Be(0, 8) + Be(4096, 4) + Be(4096, 4) + Be(0, 8) + Be(4, 2);
    for (int c = 0; c < 4; ++c)
        siz += std::string("\x07\x01\x01", 3);
    const std::string cod = Segment(0xFF52, std::string("\0\0\0\1\0", 5) + std::string{levels, 2, 2, '\0', '\1'});
    const std::string qcd = Segment(0xFF5C, std::string(3 * levels + 2, '\x40'));
    const std::string data = "\xFF\x93" + std::string(1, '\0');
    const std::string tile_part
        = Be(0xFF90, 2) + Be(10, 2) + Be(0, 2) + Be(12 + data.size(), 4) + std::string("\0\1", 2) + data;
    return "\xFF\x4F" + Segment(0xFF51, siz) + cod + qcd + tile_part + "\xFF\xD9";
}

// The decode helpers running for the process pid (not yet ended): those whose last
// argument is its id.
inline std::vector<int> HelpersOf(int pid)
{
    std::vector<int> helpers;
    // Processes come and go while the folder is read.
    std::error_code error;
    for (std::filesystem::directory_iterator it("/proc", error), end; !error && it != end; it.increment(error)) {
        const std::filesystem::directory_entry& entry = *it;
        const std::string name = entry.path().filename();
        if (name.find_first_not_of("0123456789") != std::string::npos)
            continue;
        std::ifstream in(entry.path() / "cmdline", std::ios::binary);
        const std::string line((std::istreambuf_iterator<char>(in)), {});
        std::vector<std::string> arguments;
        for (std::size_t at = 0; at < line.size();) {
            const std::size_t end = line.find('\0', at);
            arguments.push_back(line.substr(at, end - at));
            at = end == std::string::npos ? line.size() : end + 1;
        }
        std::ifstream stat_file(entry.path() / "stat");
        std::string stat;
        std::getline(stat_file, stat);
        const bool zombie = stat.size() > stat.rfind(')') + 2 && stat[stat.rfind(')') + 2] == 'Z';
        if (arguments.size() >= 2 && arguments[0].ends_with(platform::j2k_helper_file)
            && arguments.back() == std::to_string(pid) && !zombie)
            helpers.push_back(std::stoi(name));
    }
    return helpers;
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
