#pragma once
#include <string>
#include <string_view>

namespace quarn::tinbox {

// Writes the bytes to a temporary file in the target's folder, flushes it to the disk
// and renames it over the target, so that a crash or a full disk never leaves a
// truncated file. False, with the target untouched, when any step fails.
bool write_file_atomically(const std::string& path, std::string_view bytes);

// The text with "&", "<", ">" and double quotes written as XML entities, so that an
// attribute value reads back as it was.
std::string escape_xml(std::string_view text);

} // namespace quarn::tinbox
