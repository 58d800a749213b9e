/*
 * Checks the single-byte code page helpers from outside: case mapping of bytes and strings, the
 * whitespace test, case-blind comparison, and the mapping between bytes and Unicode code points.
 * Each test drives the functions either from a table of known values or by sweeping all 256 byte
 * values. Byte values pass through b so that values above 0x7F reach the functions as the char bit
 * pattern a string would hold.
 */
#include "platform/system/codepage.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Narrows a byte value 0..255 to char; where char is signed, 0xE0 becomes a negative char, which
// the functions under test have to handle as the same byte.
char b(int v) { return static_cast<char>(v); }

// One capital and its small letter as byte values, held as int so entries above 0x7F can be
// written in hex.
struct CasePair {
    int upper;
    int lower;
};

// Every cased pair of the code page, by byte.
const CasePair case_pairs[] = {
    {'A', 'a'}, {'Z', 'z'}, {'M', 'm'},
    {0xC0, 0xE0}, {0xCF, 0xEF}, {0xDF, 0xFF}, // А/а, П/п, Я/я
    {0xA8, 0xB8},                             // Ё/ё
    {0x80, 0x90},                             // Ђ/ђ
    {0x81, 0x83},                             // Ѓ/ѓ
    {0xAA, 0xBA},                             // Є/є
    {0xBD, 0xBE},                             // Ѕ/ѕ
    {0xB2, 0xB3},                             // І/і
    {0xAF, 0xBF},                             // Ї/ї
    {0xA3, 0xBC},                             // Ј/ј
    {0x8A, 0x9A},                             // Љ/љ
    {0x8C, 0x9C},                             // Њ/њ
    {0x8E, 0x9E},                             // Ћ/ћ
    {0x8D, 0x9D},                             // Ќ/ќ
    {0xA1, 0xA2},                             // Ў/ў
    {0x8F, 0x9F},                             // Џ/џ
    {0xA5, 0xB4},                             // Ґ/ґ
};

} // namespace

TEST(Codepage, CasePairsConvertBothWays)
{
    // Each pair is checked four ways: both directions convert, and each function leaves a letter
    // already in its target case alone.
    for (const auto& p : case_pairs) {
        SCOPED_TRACE(p.upper);
        EXPECT_EQ(platform::to_upper(b(p.lower)), b(p.upper));
        EXPECT_EQ(platform::to_lower(b(p.upper)), b(p.lower));
        EXPECT_EQ(platform::to_upper(b(p.upper)), b(p.upper));
        EXPECT_EQ(platform::to_lower(b(p.lower)), b(p.lower));
    }
}

TEST(Codepage, OnlyLettersChangeCase)
{
    int changed_upper = 0;
    int changed_lower = 0;
    // Counting over all 256 bytes, rather than listing letters, covers every byte: a stray mapping
    // anywhere changes a count away from 73.
    for (int v = 0; v < 256; ++v) {
        if (platform::to_upper(b(v)) != b(v))
            ++changed_upper;
        if (platform::to_lower(b(v)) != b(v))
            ++changed_lower;
    }
    // 26 Latin + 32 basic Cyrillic + 15 other Cyrillic letters in each case.
    EXPECT_EQ(changed_upper, 73);
    EXPECT_EQ(changed_lower, 73);
    // µ has no capital in the code page; signs and digits stay as they are.
    for (int v : {0xB5, int('1'), int('@'), int('['), 0xA0, 0xB9, 0x98, 0})
        EXPECT_EQ(platform::to_upper(b(v)), b(v)) << v;
}

TEST(Codepage, StringCase)
{
    // A string maps byte by byte, as the single-byte calls do, with Latin, Cyrillic and digits
    // mixed; an empty string comes back empty.
    EXPECT_EQ(platform::to_upper(std::string("abc\xE0\xB8z1")), "ABC\xC0\xA8Z1");
    EXPECT_EQ(platform::to_lower(std::string("ABC\xC0\xA8Z1")), "abc\xE0\xB8z1");
    EXPECT_EQ(platform::to_upper(std::string()), "");
}

TEST(Codepage, SpaceIsTheCLocaleSet)
{
    // Only the six C-locale whitespace characters count; bytes such as 0xA0 and 0x85 below must
    // not.
    for (char c : {' ', '\t', '\n', '\v', '\f', '\r'})
        EXPECT_TRUE(platform::is_space(c)) << int(c);
    for (int v : {0, int('a'), 0xA0, 0x85, 0xFF, 0x1C})
        EXPECT_FALSE(platform::is_space(b(v))) << v;
}

TEST(Codepage, CompareNoCase)
{
    EXPECT_EQ(platform::compare_no_case("Hello", "hELLO"), 0);
    EXPECT_LT(platform::compare_no_case("abc", "ABD"), 0);
    EXPECT_GT(platform::compare_no_case("b", "A"), 0);
    // With equal leading letters, the shorter string sorts first.
    EXPECT_LT(platform::compare_no_case("ab", "ABC"), 0);
    EXPECT_EQ(platform::compare_no_case("\xC0\xC1", "\xE0\xE1"), 0);
    // Bytes are unsigned: Cyrillic sorts after Latin.
    EXPECT_GT(platform::compare_no_case("\xE0", "z"), 0);
    // '_' lies between the cases in ASCII; lowering both sides puts it before letters.
    EXPECT_LT(platform::compare_no_case("_", "a"), 0);
    EXPECT_LT(platform::compare_no_case("_", "A"), 0);
}

TEST(Codepage, UnicodeOfBytes)
{
    struct Case {
        int byte;
        char32_t unicode;
    } cases[] = {
        {'A', U'A'}, {0x00, 0},      {0x7F, 0x7F},    {0xC0, 0x0410}, {0xFF, 0x044F},
        {0xA8, 0x0401}, {0xB8, 0x0451}, {0x88, 0x20AC}, {0xB9, 0x2116}, {0x98, 0x0098},
        {0xA0, 0x00A0}, {0x96, 0x2013}, {0xA5, 0x0490}, {0xB4, 0x0491}, {0x80, 0x0402},
    };
    // Each byte maps to its code point and back to the same byte.
    for (const auto& c : cases) {
        EXPECT_EQ(platform::to_unicode(b(c.byte)), c.unicode) << c.byte;
        char back = 0;
        ASSERT_TRUE(platform::from_unicode(c.unicode, back)) << c.byte;
        EXPECT_EQ(back, b(c.byte));
    }
}

TEST(Codepage, EveryByteRoundTrips)
{
    for (int v = 0; v < 256; ++v) {
        char back = 0;
        // Every byte, letter or not, must map to some code point whose reverse gives that byte
        // again.
        ASSERT_TRUE(platform::from_unicode(platform::to_unicode(b(v)), back)) << v;
        EXPECT_EQ(back, b(v));
    }
}

TEST(Codepage, CharactersWithoutAByteAreReported)
{
    for (char32_t u : {char32_t(0x00E9), char32_t(0x0100), char32_t(0x4E2D), char32_t(0x1F600),
                       char32_t(0x0080), char32_t(0x110000)}) {
        // out starts as 'x' so the test can see that a false return leaves it untouched; 0x110000
        // lies beyond Unicode's range.
        char out = 'x';
        EXPECT_FALSE(platform::from_unicode(u, out)) << std::hex << static_cast<unsigned long>(u);
        EXPECT_EQ(out, 'x');
    }
}
