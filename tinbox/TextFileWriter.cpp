/*
 * Small helpers for the file writers: an atomic write that first turns the path into the
 * platform's native form, and escaping for XML text.
 */
#include "tinbox/TextFileWriter.h"

#include "platform/system/files.h"

#include <cstdio>

namespace quarn::tinbox {

bool write_file_atomically(const std::string& path, std::string_view bytes)
{
    return platform::write_file_replacing(platform::native_path(path), bytes, true);
}

std::string escape_xml(std::string_view text)
{
    // Single quotes pass through unchanged; "a<b" becomes "a&lt;b".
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
