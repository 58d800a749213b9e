#pragma once
#include <string>
#include <string_view>

namespace platform {

// The window system speaks UTF-8; the program's text is 8-bit Windows-1251. These
// convert at that border.

// Every byte becomes its character in UTF-8.
std::string utf8_from_8bit(std::string_view text);

// Characters the code page lacks, and malformed UTF-8 sequences, become replacement.
std::string utf8_to_8bit(std::string_view text, char replacement = '?');

// Decodes the character at text[pos] and moves pos past it; a malformed sequence yields
// U+FFFD and moves one byte on. pos must lie inside text.
char32_t decode_utf8(std::string_view text, std::size_t& pos);

void append_utf8(std::string& out, char32_t c);

} // namespace platform
