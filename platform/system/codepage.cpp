/*
 * Gives each 8-bit byte a Unicode character and maps characters back, and from that round trip
 * builds per-byte upper- and lower-case tables. unicode_of maps a byte, unicode_upper and
 * unicode_lower change case on the Unicode side, and from_unicode maps the result back. Where the
 * result has no byte, the original byte is kept. The tables are built once, on first use, and
 * every case and comparison function reads them.
 */
#include "platform/system/codepage.h"

#include <array>

namespace platform {

namespace {

// Bytes 0x80 to 0xFF; 0xC0 to 0xFF follow in order from U+0410.
constexpr std::array<char16_t, 64> high_table = {
    0x0402, 0x0403, 0x201A, 0x0453, 0x201E, 0x2026, 0x2020, 0x2021, // 80
    0x20AC, 0x2030, 0x0409, 0x2039, 0x040A, 0x040C, 0x040B, 0x040F, // 88
    0x0452, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, // 90
    0x0098, 0x2122, 0x0459, 0x203A, 0x045A, 0x045C, 0x045B, 0x045F, // 98
    0x00A0, 0x040E, 0x045E, 0x0408, 0x00A4, 0x0490, 0x00A6, 0x00A7, // A0
    0x0401, 0x00A9, 0x0404, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x0407, // A8
    0x00B0, 0x00B1, 0x0406, 0x0456, 0x0491, 0x00B5, 0x00B6, 0x00B7, // B0
    0x0451, 0x2116, 0x0454, 0x00BB, 0x0458, 0x0405, 0x0455, 0x0457, // B8
};

char32_t unicode_of(unsigned char b)
{
    if (b < 0x80)
        return b;
    if (b < 0xC0)
        return high_table[b - 0x80];
    // Bytes 0xC0 to 0xFF are consecutive code points, so 0xC1 gives 0x0410 + 1 = 0x0411.
    return 0x0410 + (b - 0xC0);
}

// Unicode case pairs of the letters the code page holds.
char32_t unicode_upper(char32_t u)
{
    if (u >= U'a' && u <= U'z')
        return u - 0x20;
    if (u >= 0x0430 && u <= 0x044F)
        return u - 0x20;
    // This range pairs with 0x0400 to 0x040F, 0x50 lower, which unicode_lower undoes.
    if (u >= 0x0450 && u <= 0x045F)
        return u - 0x50;
    if (u == 0x0491)
        return 0x0490;
    return u;
}

char32_t unicode_lower(char32_t u)
{
    if (u >= U'A' && u <= U'Z')
        return u + 0x20;
    if (u >= 0x0410 && u <= 0x042F)
        return u + 0x20;
    if (u >= 0x0400 && u <= 0x040F)
        return u + 0x50;
    if (u == 0x0490)
        return 0x0491;
    return u;
}

struct Tables {
    std::array<unsigned char, 256> upper{};
    std::array<unsigned char, 256> lower{};

    Tables()
    {
        for (int b = 0; b < 256; ++b) {
            // Each byte starts as itself, so bytes without case, or whose other case has no byte,
            // map to themselves.
            upper[b] = lower[b] = static_cast<unsigned char>(b);
            char mapped = 0;
            if (from_unicode(unicode_upper(unicode_of(static_cast<unsigned char>(b))), mapped))
                upper[b] = static_cast<unsigned char>(mapped);
            if (from_unicode(unicode_lower(unicode_of(static_cast<unsigned char>(b))), mapped))
                lower[b] = static_cast<unsigned char>(mapped);
        }
    }
};

const Tables& tables()
{
    // A function-local static is built once, on first call, and its initialisation is thread-safe
    // under C++11.
    static const Tables t;
    return t;
}

} // namespace

char to_upper(char c)
{
    return static_cast<char>(tables().upper[static_cast<unsigned char>(c)]);
}

char to_lower(char c)
{
    return static_cast<char>(tables().lower[static_cast<unsigned char>(c)]);
}

std::string to_upper(std::string_view text)
{
    std::string out(text);
    for (char& c : out)
        c = to_upper(c);
    return out;
}

std::string to_lower(std::string_view text)
{
    std::string out(text);
    for (char& c : out)
        c = to_lower(c);
    return out;
}

bool is_space(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

int compare_no_case(std::string_view a, std::string_view b)
{
    // Differing bytes return the difference of their lowered unsigned values. With an equal prefix
    // the shorter string sorts first, so "ab" against "ABC" gives -1.
    const std::size_t n = a.size() < b.size() ? a.size() : b.size();
    for (std::size_t i = 0; i < n; ++i) {
        const int x = static_cast<unsigned char>(to_lower(a[i]));
        const int y = static_cast<unsigned char>(to_lower(b[i]));
        if (x != y)
            return x - y;
    }
    if (a.size() == b.size())
        return 0;
    return a.size() < b.size() ? -1 : 1;
}

char32_t to_unicode(char c)
{
    return unicode_of(static_cast<unsigned char>(c));
}

bool from_unicode(char32_t u, char& out)
{
    if (u < 0x80) {
        out = static_cast<char>(u);
        return true;
    }
    // This contiguous range is answered without a search. Other characters scan the 64 table
    // entries and take the first match.
    if (u >= 0x0410 && u <= 0x044F) {
        out = static_cast<char>(0xC0 + (u - 0x0410));
        return true;
    }
    for (std::size_t i = 0; i < high_table.size(); ++i) {
        if (high_table[i] == u) {
            out = static_cast<char>(0x80 + i);
            return true;
        }
    }
    return false;
}

} // namespace platform
