/*
 * Converts between UTF-8 and the 8-bit code page one character at a time. decode_utf8 and
 * append_utf8 handle single code points, and the two string converters loop over them, mapping
 * each one through to_unicode or from_unicode.
 */
#include "platform/system/utf8.h"

#include "platform/system/codepage.h"

namespace platform {

void append_utf8(std::string& out, char32_t c)
{
    // Code points beyond Unicode and lone surrogates cannot be encoded, so they become U+FFFD,
    // which is then written as three bytes.
    if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF))
        c = 0xFFFD;
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        // Two bytes carry 11 bits: U+0416 gives 0xC0|0x10 = 0xD0, then 0x80|0x16 = 0x96.
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

char32_t decode_utf8(std::string_view text, std::size_t& pos)
{
    const auto b0 = static_cast<unsigned char>(text[pos]);
    int extra = 0;
    char32_t c = 0;
    char32_t min = 0;
    if (b0 < 0x80) {
        ++pos;
        return b0;
    } else if ((b0 & 0xE0) == 0xC0) {
        extra = 1, c = b0 & 0x1F, min = 0x80;
    } else if ((b0 & 0xF0) == 0xE0) {
        extra = 2, c = b0 & 0x0F, min = 0x800;
    } else if ((b0 & 0xF8) == 0xF0) {
        extra = 3, c = b0 & 0x07, min = 0x10000;
    } else {
        ++pos;
        return 0xFFFD;
    }
    // The lead byte needs extra bytes after it. A truncated tail yields U+FFFD and advances only
    // one byte.
    if (text.size() - pos <= static_cast<std::size_t>(extra)) {
        ++pos;
        return 0xFFFD;
    }
    for (int i = 1; i <= extra; ++i) {
        const auto b = static_cast<unsigned char>(text[pos + static_cast<std::size_t>(i)]);
        if ((b & 0xC0) != 0x80) {
            ++pos;
            return 0xFFFD;
        }
        c = (c << 6) | (b & 0x3F);
    }
    // Overlong forms and surrogates are malformed.
    if (c < min || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) {
        ++pos;
        return 0xFFFD;
    }
    pos += static_cast<std::size_t>(extra) + 1;
    return c;
}

std::string utf8_from_8bit(std::string_view text)
{
    std::string out;
    // Reserves the lower bound, since each input byte yields at least one output byte.
    out.reserve(text.size());
    for (const char c : text)
        append_utf8(out, to_unicode(c));
    return out;
}

std::string utf8_to_8bit(std::string_view text, char replacement)
{
    std::string out;
    out.reserve(text.size());
    std::size_t pos = 0;
    while (pos < text.size()) {
        // U+FFFD (also what a malformed sequence decodes to) has no byte in the code page.
        const char32_t c = decode_utf8(text, pos);
        char b = 0;
        // A false result from from_unicode picks the replacement byte instead of b.
        out += from_unicode(c, b) ? b : replacement;
    }
    return out;
}

} // namespace platform
