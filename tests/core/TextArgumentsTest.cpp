/*
 * Tests TextArguments, which substitutes keys in text, including count forms such as
 * "%count|row|rows%". It also tests InternedString, which gives equal texts one shared pointer,
 * and the to_upper and read_int_list helpers.
 */
#include "core/TextArguments.h"

#include <gtest/gtest.h>

#include <locale>

using namespace quarn;

namespace {

// The text is taken by value, and apply changes it in place even though args is const, so each
// call starts from a fresh copy.
std::string applied(const TextArguments& args, std::string text)
{
    args.apply(text);
    return text;
}

TEST(InternedStringTest, EqualTextsShareOnePointer)
{
    const std::string a = "%score%";
    const std::string b = "%score%";
    InternedString first(a.c_str(), static_cast<int>(a.size()));
    InternedString second(b);
    EXPECT_EQ(first.text(), second.text());
    // The interned pointer differs from the source buffer, so the text lives in the intern pool,
    // not in the caller's string.
    EXPECT_NE(first.text(), a.c_str());
    EXPECT_NE(InternedString("%level%").text(), first.text());
    EXPECT_EQ(InternedString("%sc", 3).view(), "%sc");
}

TEST(InternedStringTest, OrderIsByteWiseWithPrefixesFirst)
{
    // A key sorts before any longer key it is a prefix of, and 'A' (0x41) sorts before 'a' (0x61).
    EXPECT_LT(InternedString("%a"), InternedString("%a%"));
    EXPECT_LT(InternedString("%A%"), InternedString("%a%"));
    EXPECT_LT(InternedString("%z%"), InternedString("%\xC0%")); // bytes above 127 sort last
    EXPECT_FALSE(InternedString("%b%") < InternedString("%b%"));
}

TEST(TextArgumentsTest, Substitution)
{
    TextArguments args;
    EXPECT_EQ(applied(args, "nothing to do %x%"), "nothing to do %x%");

    args.add("%name%", "Ann");
    args.add("%score%", "120");
    EXPECT_EQ(applied(args, "plain text"), "plain text");
    EXPECT_EQ(applied(args, "%name% scored %score%, well done %name%! %name%"),
              "Ann scored 120, well done Ann! Ann");
    EXPECT_EQ(applied(args, "%nam"), "%nam"); // longer key than text
    EXPECT_EQ(applied(args, ""), "");

    // Adding a key again replaces its value and keeps the count at 2.
    args.add("%name%", "Bob"); // a present key takes the new value
    EXPECT_EQ(args.size(), 2u);
    EXPECT_EQ(applied(args, "%name%"), "Bob");
}

TEST(TextArgumentsTest, ValueHoldingItsOwnKeyIsInsertedOncePerOccurrence)
{
    TextArguments args;
    args.add("%x%", "%x%");
    // Scanning resumes after an inserted value, so a value that holds its own key is not expanded
    // again.
    EXPECT_EQ(applied(args, "a%x%b%x%"), "a%x%b%x%");
    args.add("%x%", "[%x%]");
    EXPECT_EQ(applied(args, "%x%%x%"), "[%x%][%x%]");
}

TEST(TextArgumentsTest, LaterKeysApplyToEarlierValuesOnly)
{
    // Keys are applied in sorted order, each once over the whole text. %a% inserts "%b%", and the
    // later %b% pass turns it into "B". In the backward case, the %a% inserted by %b% comes too
    // late to be replaced.
    TextArguments forward;
    forward.add("%a%", "%b%"); // %a% sorts before %b%
    forward.add("%b%", "B");
    EXPECT_EQ(applied(forward, "%a%"), "B");

    TextArguments backward;
    backward.add("%a%", "A");
    backward.add("%b%", "%a%"); // %a% was applied before %b% inserted it
    EXPECT_EQ(applied(backward, "%b%"), "%a%");
}

TEST(TextArgumentsTest, NumbersAsTheStandardStreamWritesThem)
{
    struct Case {
        float value;
        const char* text;
    };
    // Default stream formatting uses six significant digits, so 1234567 becomes 1.23457e+06 and
    // 1.0 becomes "1".
    const Case floats[] = {{0.5f, "0.5"}, {1.0f, "1"}, {-2.25f, "-2.25"}, {1234567.0f, "1.23457e+06"},
                           {0.1f, "0.1"}, {0.0f, "0"}};
    for (const Case& c : floats) {
        TextArguments args;
        args.add_float("%f%", c.value);
        EXPECT_EQ(applied(args, "%f%"), c.text);
    }
    TextArguments ints;
    ints.add_int("%n%", -5);
    ints.add_int("%m%", 2147483647);
    EXPECT_EQ(applied(ints, "%n% %m%"), "-5 2147483647");
}

TEST(TextArgumentsTest, CountWordsTakeTheFormTheirKeysValueAsks)
{
    struct Case {
        int count;
        const char* text;
        const char* expected;
    };
    // In "%key|one|many%", a value of 1 takes the first form and every other value takes the
    // second, so 0 and 11 give "rows". An empty first form yields nothing.
    const Case cases[] = {
        {1, "%count% %count|double|doubles% on the board", "1 double on the board"},
        {2, "%count% %count|double|doubles% on the board", "2 doubles on the board"},
        {0, "%count% %count|row|rows% to go", "0 rows to go"},
        {11, "%count|row|rows%", "rows"},
        {1, "%count|row|rows%, %count|row|rows%", "row, row"},
        {1, "%count|is one|are many% %other|x|y%", "is one %other|x|y%"}, // a key not given stays
        {1, "%count||s%", ""},
        {1, "%count|row", "%count|row"}, // unfinished forms are left as written
        {1, "%count|row|rows", "%count|row|rows"},
    };
    for (const Case& c : cases) {
        TextArguments args;
        args.add_int("%count%", c.count);
        EXPECT_EQ(applied(args, c.text), c.expected) << c.count << " in " << c.text;
    }
    TextArguments floats;
    floats.add_float("%time%", 1.0f);
    EXPECT_EQ(applied(floats, "%time% %time|second|seconds%"), "1 second");
    // 1.5 is not 1, so the plural form is chosen.
    floats.add_float("%time%", 1.5f);
    EXPECT_EQ(applied(floats, "%time% %time|second|seconds%"), "1.5 seconds");
}

TEST(TextArgumentsTest, EmptyKeyIsIgnored)
{
    TextArguments args;
    // An empty or null key adds nothing, whichever add method is used.
    args.add("", "x");
    args.add(nullptr, "x");
    args.add_int("", 1);
    args.add_float("", 1.0f);
    EXPECT_TRUE(args.empty());
    EXPECT_EQ(applied(args, "abc"), "abc");
    // A null value is inserted as empty text.
    args.add("%k%", nullptr);
    EXPECT_EQ(applied(args, "<%k%>"), "<>");
}

TEST(ToUpperTest, FollowsTheCodePage)
{
    EXPECT_EQ(to_upper("score: abc xyz"), "SCORE: ABC XYZ");
    // Cyrillic a..ya (0xE0..0xFF) become A..YA (0xC0..0xDF); yo (0xB8) becomes YO (0xA8).
    EXPECT_EQ(to_upper("\xE0\xFF\xB8"), "\xC0\xDF\xA8");
    EXPECT_EQ(to_upper(""), "");
}

// Upper-cases only 'q'; the locale takes the facet's ownership.
class OnlyQ : public std::ctype<char> {
protected:
    char do_toupper(char c) const override { return c == 'q' ? 'Q' : c; }
    // Both overloads are overridden, so the range form gives the same result as the
    // single-character form.
    const char* do_toupper(char* first, const char* last) const override
    {
        for (; first != last; ++first)
            *first = do_toupper(*first);
        return last;
    }
};

TEST(ToUpperTest, WithALocaleFollowsItsCharacterClassification)
{
    const std::locale classic = std::locale::classic();
    EXPECT_EQ(to_upper("letter a", classic), "LETTER A");
    EXPECT_EQ(to_upper("\xE0x", classic), "\xE0X") << "the C locale leaves bytes above 127 alone";
    EXPECT_EQ(to_upper("", classic), "");
    const std::locale only_q(classic, new OnlyQ);
    EXPECT_EQ(to_upper("quiz q", only_q), "Quiz Q");
}

} // namespace

namespace {

TEST(ReadIntListTest, ReadsNumbersEachFollowedByOneSeparator)
{
    struct Case {
        const char* text;
        std::vector<int> expected;
    };
    const Case cases[] = {
        {"120;45", {120, 45}},
        {"1,2,3", {1, 2, 3}},
        {"12;", {12}},
        {"a;5", {}},
        {"", {}},
        {" -7 +8", {-7, 8}},   // blanks before a number and signs are read
        {"1,,2", {1}},         // two separators in a row end the list
        {"3;x;4", {3}},
        {"99999999999;1", {}}, // a number out of range ends the list
    };
    for (const Case& c : cases) {
        // The output starts with 42, so each case also shows that the list is replaced, not
        // appended to, including for empty input.
        std::vector<int> out{42};
        read_int_list(out, c.text);
        EXPECT_EQ(out, c.expected) << '"' << c.text << '"';
    }
}

} // namespace
