/*
 * Tests the string helpers: printf-style formatting with an output cap, and case conversion,
 * case-blind search and ordering over single bytes. It also covers trimming, conversion to and
 * from wide text, strict integer and decimal parsing that return false instead of throwing, and
 * thousands grouping.
 */
#include "engine/misc/StringUtils.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

using namespace Zesty;

TEST(FormatString, FormatsLikePrintf)
{
    EXPECT_EQ(FormatString("%d-%s-%04x", 42, "ab", 255), "42-ab-00ff");
    EXPECT_EQ(FormatString("plain"), "plain");
    EXPECT_EQ(FormatString("%s", ""), "");
}

TEST(FormatString, LengthsAroundTheFirstAttempt)
{
    // 159 and 160 fit the first attempt, 161 needs the heap; the text is whole either way.
    for (std::size_t n : {159u, 160u, 161u, 320u, 321u, 5000u}) {
        const std::string text(n, 'q');
        const std::string out = FormatString("%s", text.c_str());
        EXPECT_EQ(out.size(), n);
        EXPECT_EQ(out, text);
    }
    // The argument list survives a second formatting pass.
    const std::string big(400, 'z');
    // The "|7" after the long string shows the integer argument is still read correctly on the
    // second pass.
    EXPECT_EQ(FormatString("%s|%d", big.c_str(), 7), big + "|7");
}

TEST(FormatString, TextBeyondTheLimitIsCut)
{
    // 1310720 is the cap: longer output is cut to exactly that length, and output of exactly that
    // length is kept whole.
    const std::string huge(1310720 + 100, 'x');
    const std::string out = FormatString("%s", huge.c_str());
    EXPECT_EQ(out.size(), 1310720u);
    const std::string exact(1310720, 'y');
    EXPECT_EQ(FormatString("%s", exact.c_str()).size(), 1310720u);
}

namespace {
// The printf attribute lets the compiler check each call's format against its arguments.
std::string Forward(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string Forward(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    // FormatStringV reads the list started here, and va_end runs only after it has returned.
    std::string s = FormatStringV(format, args);
    va_end(args);
    return s;
}
} // namespace

TEST(FormatString, VariantTakesAnArgumentList)
{
    EXPECT_EQ(Forward("%s=%u", "n", 3u), "n=3");
}

TEST(DebugPrint, DoesNotFailWithOrWithoutOutput)
{
    // Only checks that the call returns; where the output goes is not observed.
    DebugPrint("value %d\n", 5);
    SUCCEED();
}

TEST(CaseConversion, FollowsTheCodePage)
{
    // Letters change case, while digits, spaces and punctuation stay as they are.
    EXPECT_EQ(ToUpper("Hello, World 1!"), "HELLO, WORLD 1!");
    EXPECT_EQ(ToLower("Hello, World 1!"), "hello, world 1!");
    // Cyrillic: "\xEF\xF0\xE8" is lower-case, "\xCF\xD0\xC8" its capitals; Ё/ё too.
    EXPECT_EQ(ToUpper("\xEF\xF0\xE8\xB8"), "\xCF\xD0\xC8\xA8");
    EXPECT_EQ(ToLower("\xCF\xD0\xC8\xA8"), "\xEF\xF0\xE8\xB8");
    EXPECT_EQ(ToUpper(""), "");
}

TEST(TrimWhitespace, RemovesTheCLocaleSpaceSetAtBothEnds)
{
    EXPECT_EQ(TrimWhitespace("  a b \t\r\n"), "a b");
    // Vertical tab and form feed count as space, as isspace treats them in the C locale.
    EXPECT_EQ(TrimWhitespace("\v\fx"), "x");
    EXPECT_EQ(TrimWhitespace(" \t\n "), "");
    EXPECT_EQ(TrimWhitespace(""), "");
    EXPECT_EQ(TrimWhitespace("abc"), "abc");
    // A no-break space (0xA0) is not white space in the C locale.
    EXPECT_EQ(TrimWhitespace("\xA0x\xA0"), "\xA0x\xA0");
}

TEST(FindNoCase, Cases)
{
    struct Case {
        const char* text;
        const char* pattern;
        int expected;
    } cases[] = {
        {"Hello World", "WORLD", 6},
        {"abc", "", 0},
        {"", "", -1},
        {"", "a", -1},
        {"abc", "abcd", -1},
        {"abcabc", "CA", 2},
        {"aaa", "AA", 0},
        {"xyz", "q", -1},
        {"ab", "b", 1},
        {"\xCF\xF0\xE8\xE2\xE5\xF2", "\xC2\xC5", 3}, // Cyrillic matched across case
    };
    // Gives the index of the first match or -1. An empty pattern matches at 0 in non-empty text
    // but gives -1 in empty text. A pattern longer than the text gives -1, and the overlapping
    // "AA" in "aaa" is found at 0.
    for (const auto& c : cases)
        EXPECT_EQ(FindNoCase(c.text, c.pattern), c.expected) << c.text << " / " << c.pattern;
}

TEST(LessNoCase, OrdersLikeStricmp)
{
    EXPECT_FALSE(LessNoCase("abc", "ABC"));
    EXPECT_FALSE(LessNoCase("ABC", "abc"));
    EXPECT_TRUE(LessNoCase("abc", "ABD"));
    // A prefix orders first, so "Ab" is less than "abc".
    EXPECT_TRUE(LessNoCase("Ab", "abc"));
    EXPECT_FALSE(LessNoCase("b", "A"));
    // Lower-case comparison puts '_' before the letters of either case.
    EXPECT_TRUE(LessNoCase("_x", "Ax"));
    EXPECT_TRUE(LessNoCase("", "a"));
    // Equal strings are never less, so the order is strict both ways, as the "abc"/"ABC" pair
    // shows.
    EXPECT_FALSE(LessNoCase("", ""));
}

TEST(WideConversion, FollowsTheCodePageBothWays)
{
    EXPECT_EQ(StringFromWide(L"plain"), "plain");
    EXPECT_EQ(StringFromWide(L""), "");
    EXPECT_EQ(StringFromWide(std::wstring(L"\x041F\x0440\x0438\x0451")), "\xCF\xF0\xE8\xB8");
    EXPECT_EQ(StringFromWide(std::wstring(L"\x2116 \x20AC")), "\xB9 \x88");
    // A character the code page cannot hold makes the whole text empty.
    EXPECT_EQ(StringFromWide(std::wstring(L"ab\x4E2D")), "");
    EXPECT_EQ(StringFromWide(std::wstring(L"\x00E9")), "");
    // Conversion stops at a terminator, as for a C string.
    EXPECT_EQ(StringFromWide(std::wstring(L"ab\0cd", 5)), "ab");

    EXPECT_EQ(WideFromString("\xCF\xB8z"), std::wstring(L"\x041F\x0451z"));
    EXPECT_EQ(WideFromString(""), L"");

    std::string all;
    for (int v = 1; v < 256; ++v)
        all.push_back(static_cast<char>(v));
    // Every byte value but 0 survives the round trip through wide text; 0 is left out because
    // conversion stops at a terminator.
    EXPECT_EQ(StringFromWide(WideFromString(all)), all);

    // StringFromNarrow returns the bytes unchanged, even 0xFF.
    EXPECT_EQ(StringFromNarrow("same\xFF"), "same\xFF");
}

TEST(ParseInt, Cases)
{
    struct Case {
        const char* text;
        bool ok;
        std::int32_t value;
    } cases[] = {
        {"-12", true, -12},
        {"0", true, 0},
        {"123456", true, 123456},
        {"0x", true, 0},
        {"0x1F", true, 31},
        {"0X1f", true, 31},
        {"0xff", true, 255},
        {"-0x10", false, 0},
        {"-", true, 0},
        {"12a", false, 0},
        {"", false, 0},
        {"1F", false, 0},   // hex digits only after the prefix
        {"0x1G", false, 0},
        {"x5", false, 0},   // 'x' must be at index 1
        {"-x5", true, -5},  // index 1 counts the '-'
        {"00x5", false, 0},
        {" 1", false, 0},
        {"1-", false, 0},
        {"2147483647", true, 2147483647},
        {"-2147483648", true, INT32_MIN},
        {"4294967295", true, -1}, // no overflow check: the value wraps
        {"0xFFFFFFFF", true, -1},
    };
    for (const auto& c : cases) {
        std::int32_t out = 77;
        EXPECT_EQ(ParseInt(c.text, out), c.ok) << c.text;
        // out starts at 77 to show that a failure writes 0; "-0x10" fails because its 'x' is at
        // index 2, so the text is read as decimal.
        EXPECT_EQ(out, c.value) << c.text;
    }
}

TEST(ParseDouble, Cases)
{
    struct Case {
        const char* text;
        bool ok;
        double value;
    } cases[] = {
        {".5", true, 0.5},
        {"1.2.3", false, 0.0},
        {"1e3", false, 0.0},
        {"", false, 0.0},
        {"3", true, 3.0},
        {"-2.25", true, -2.25},
        {"10.", true, 10.0},
        {"-", true, 0.0},
        {"0.125", true, 0.125},
        {"1,5", false, 0.0},
        {"+1", false, 0.0},
    };
    for (const auto& c : cases) {
        // out starts at 9.0 to show that a failure writes 0.0; only digits, one dot and a leading
        // '-' are taken, so exponents, commas and '+' fail.
        double out = 9.0;
        EXPECT_EQ(ParseDouble(c.text, out), c.ok) << c.text;
        EXPECT_DOUBLE_EQ(out, c.value) << c.text;
    }
}

TEST(FormatThousands, Cases)
{
    struct Case {
        std::int32_t value;
        const char* text;
    } cases[] = {
        {0, "0"},         {999, "999"},     {1000, "1,000"},          {1234567, "1,234,567"},
        {100000, "100,000"}, {12, "12"},   {2147483647, "2,147,483,647"}, {-5, ""},
        {INT32_MIN, ""},
    };
    // Negative values, INT32_MIN included, give an empty string; otherwise a comma goes before
    // every three digits from the right, so 2147483647 becomes 2,147,483,647.
    for (const auto& c : cases)
        EXPECT_EQ(FormatThousands(c.value), c.text) << c.value;
}
