#include "tinbox/TextFileWriter.h"

#include "platform/system/files.h"

#include <cstdio>

namespace quarn::tinbox {

bool write_file_atomically(const std::string& path, std::string_view bytes)
{
    const std::string target = platform::native_path(path);
    const std::string temporary = target + ".tmp";
    std::FILE* file = std::fopen(temporary.c_str(), "wb");
    if (!file)
        return false;
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    const bool closed = std::fclose(file) == 0;
    if (!written || !closed || !platform::sync_file(temporary) || !platform::replace_file(temporary, target)) {
        std::remove(temporary.c_str());
        return false;
    }
    return true;
}

std::string escape_xml(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        default: out += c; break;
        }
    }
    return out;
}

} // namespace quarn::tinbox
