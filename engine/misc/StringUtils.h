#pragma once
#include <cstdarg>
#include <cstdint>
#include <string>

// The engine's free string functions. Text is 8-bit in the program's code page
// (Windows-1251); none of these throws.
namespace Zesty {

// printf-style formatting into a new string. A result longer than 1310720 characters
// is cut to that length.
std::string FormatString(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string FormatStringV(const char* format, va_list args) __attribute__((format(printf, 1, 0)));

// Formats like FormatString and hands the text to the debugger output.
void DebugPrint(const char* format, ...) __attribute__((format(printf, 1, 2)));

std::string ToUpper(const std::string& text);
std::string ToLower(const std::string& text);
// Without leading and trailing white space (the C locale's isspace set).
std::string TrimWhitespace(const std::string& text);
// Index of the first case-insensitive occurrence of pattern in text; -1 when none.
std::int32_t FindNoCase(const std::string& text, const std::string& pattern);
// Case-insensitive ordering, like stricmp(a, b) < 0.
bool LessNoCase(const std::string& a, const std::string& b);

// Wide text is Unicode (one character per wchar_t). StringFromWide gives the empty text
// when a character has no byte in the code page; it stops at the first L'\0'.
std::string StringFromWide(const std::wstring& wide);
std::string StringFromNarrow(const std::string& text);
std::wstring WideFromString(const std::string& text);

// Decimal, or hexadecimal after "0x" / "0X"; an optional leading '-'. False (out 0) on
// empty text or any other character. No overflow check: the value wraps.
bool ParseInt(const std::string& text, std::int32_t& out);
// Optional '-', digits, optional '.' and fraction digits; no exponent.
bool ParseDouble(const std::string& text, double& out);
// "1,234,567"; the empty text for a negative value.
std::string FormatThousands(std::int32_t value);

} // namespace Zesty
