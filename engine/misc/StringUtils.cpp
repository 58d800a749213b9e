/*
 * Formats printf-style text into strings, hands case conversion and comparison to the platform's
 * code-page routines, and parses and prints integers and decimals by hand. FormatString and
 * DebugPrint both go through FormatStringV; the other functions stand alone.
 */
#include "engine/misc/StringUtils.h"

#include "platform/system/codepage.h"
#include "platform/system/debug.h"

#include <cstdio>
#include <vector>

namespace Zesty {

namespace {
constexpr int first_attempt_limit = 160;
constexpr int growth_stop = 1000000;
} // namespace

std::string FormatString(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    std::string text = FormatStringV(format, args);
    va_end(args);
    return text;
}

std::string FormatStringV(const char* format, va_list args)
{
    // The first attempt fits up to 160 characters plus the terminator without touching the heap.
    char stack[first_attempt_limit + 1];
    va_list copy;
    // The list is copied before each vsnprintf because a consumed va_list cannot be walked a
    // second time.
    va_copy(copy, args);
    const int n = std::vsnprintf(stack, sizeof stack, format, copy);
    va_end(copy);
    // An encoding error gives the empty text.
    if (n < 0)
        return {};
    if (n <= first_attempt_limit)
        return std::string(stack, static_cast<std::size_t>(n));

    // Grow by doubling as far as 1310720; a longer text is cut there.
    int size = first_attempt_limit;
    // Example: 500 characters grow the size through 160, 320 and 640, so a 641-byte buffer holds
    // the whole text and all 500 characters are returned.
    while (size < n && size < growth_stop)
        size *= 2;
    std::vector<char> heap(static_cast<std::size_t>(size) + 1);
    va_copy(copy, args);
    std::vsnprintf(heap.data(), heap.size(), format, copy);
    va_end(copy);
    return std::string(heap.data(), static_cast<std::size_t>(n < size ? n : size));
}

void DebugPrint(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    const std::string text = FormatStringV(format, args);
    va_end(args);
    platform::debug_output(text);
}

std::string ToUpper(const std::string& text)
{
    return platform::to_upper(text);
}

std::string ToLower(const std::string& text)
{
    return platform::to_lower(text);
}

std::string TrimWhitespace(const std::string& text)
{
    std::size_t begin = 0;
    std::size_t end = text.size();
    // Text made only of white space yields the empty text.
    while (begin < end && platform::is_space(text[begin]))
        ++begin;
    while (end > begin && platform::is_space(text[end - 1]))
        --end;
    return text.substr(begin, end - begin);
}

std::int32_t FindNoCase(const std::string& text, const std::string& pattern)
{
    // An empty text has no place to match, not even for an empty pattern.
    for (std::size_t i = 0; i < text.size() && text.size() - i >= pattern.size(); ++i) {
        // Positions stop where fewer than pattern.size() characters remain, and a non-empty text
        // matches an empty pattern at 0.
        std::size_t j = 0;
        while (j < pattern.size() && platform::to_lower(text[i + j]) == platform::to_lower(pattern[j]))
            ++j;
        if (j == pattern.size())
            return static_cast<std::int32_t>(i);
    }
    return -1;
}

bool LessNoCase(const std::string& a, const std::string& b)
{
    return platform::compare_no_case(a, b) < 0;
}

std::string StringFromWide(const std::wstring& wide)
{
    std::string out;
    out.reserve(wide.size());
    for (wchar_t w : wide) {
        // Characters after an embedded L'\0' are dropped.
        if (w == L'\0')
            break;
        char c = 0;
        if (!platform::from_unicode(static_cast<char32_t>(w), c))
            return {};
        out.push_back(c);
    }
    return out;
}

std::string StringFromNarrow(const std::string& text)
{
    // Narrow text is already in the code page and is returned as it is.
    return text;
}

std::wstring WideFromString(const std::string& text)
{
    std::wstring out;
    out.reserve(text.size());
    for (char c : text)
        out.push_back(static_cast<wchar_t>(platform::to_unicode(c)));
    return out;
}

bool ParseInt(const std::string& text, std::int32_t& out)
{
    out = 0;
    if (text.empty())
        return false;
    std::size_t i = 0;
    bool negative = false;
    if (text[0] == '-') {
        negative = true;
        ++i;
    }
    // Unsigned arithmetic: the value wraps instead of overflowing.
    std::uint32_t value = 0;
    std::uint32_t base = 10;
    for (; i < text.size(); ++i) {
        const char c = text[i];
        std::uint32_t digit = 0;
        if (c >= '0' && c <= '9') {
            digit = static_cast<std::uint32_t>(c - '0');
        } else if (base == 16 && c >= 'A' && c <= 'F') {
            digit = static_cast<std::uint32_t>(c - 'A' + 10);
        } else if (base == 16 && c >= 'a' && c <= 'f') {
            digit = static_cast<std::uint32_t>(c - 'a' + 10);
        } else if (i == 1 && (c == 'x' || c == 'X') && value == 0) {
            base = 16;
            continue;
        } else {
            out = 0;
            return false;
        }
        value = value * base + digit;
    }
    if (negative)
        value = 0u - value;
    out = static_cast<std::int32_t>(value);
    return true;
}

bool ParseDouble(const std::string& text, double& out)
{
    out = 0.0;
    if (text.empty())
        return false;
    std::size_t i = 0;
    bool negative = false;
    if (text[0] == '-') {
        negative = true;
        ++i;
    }
    double value = 0.0;
    bool fraction = false;
    double f = 0.1;
    for (; i < text.size(); ++i) {
        const char c = text[i];
        if (c >= '0' && c <= '9') {
            const int digit = c - '0';
            if (fraction) {
                // Fraction digits are weighted 0.1, 0.01 and so on: "2.75" gives 2 + 0.7 + 0.05.
                value += digit * f;
                f *= 0.1;
            } else {
                value = value * 10 + digit;
            }
        } else if (c == '.' && !fraction) {
            fraction = true;
        } else {
            out = 0.0;
            return false;
        }
    }
    out = negative ? -value : value;
    return true;
}

std::string FormatThousands(std::int32_t value)
{
    if (value < 0)
        return {};
    const std::string digits = std::to_string(value);
    std::string out;
    for (std::size_t i = 0; i < digits.size(); ++i) {
        // Example: 1234567 has seven digits, so commas go before indices 1 and 4, where 6 and 3
        // digits remain: "1,234,567".
        if (i > 0 && (digits.size() - i) % 3 == 0)
            out.push_back(',');
        out.push_back(digits[i]);
    }
    return out;
}

} // namespace Zesty
