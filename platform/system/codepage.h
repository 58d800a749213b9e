#pragma once
#include <string>
#include <string_view>

namespace platform {

// The program's 8-bit code page is Windows-1251. Text is stored as 8-bit bytes; these
// helpers give it case and a Unicode meaning without depending on the C locale.

// Case of one byte: Latin and Cyrillic letters and the code page's other cased letters
// (Ё/ё, Ђ/ђ, Ѓ/ѓ, Є/є, Ѕ/ѕ, І/і, Ї/ї, Ј/ј, Љ/љ, Њ/њ, Ћ/ћ, Ќ/ќ, Ў/ў, Џ/џ, Ґ/ґ).
// Every other byte comes back unchanged.
char to_upper(char c);
char to_lower(char c);
std::string to_upper(std::string_view text);
std::string to_lower(std::string_view text);

// The C locale's isspace set: space, '\t', '\n', '\v', '\f', '\r'.
bool is_space(char c);

// Compares after to_lower on each byte, bytes taken as unsigned: < 0, 0 or > 0, like
// stricmp.
int compare_no_case(std::string_view a, std::string_view b);

// The Unicode character of a byte. The one byte the code page leaves undefined (0x98)
// maps to U+0098 so that every byte survives a round trip.
char32_t to_unicode(char c);

// The byte of a Unicode character; false (out untouched) when the code page has none.
bool from_unicode(char32_t u, char& out);

} // namespace platform
