/*
 * Checks the word-list tools: filter_words keeps only lower-case letter words whose length lies
 * within the inclusive bounds, once each in first-seen order, and dictionary_text ends every word
 * with a newline. parse_word_lengths reads a two-key bounds file and reports why a file is
 * refused.
 */
#include "tools/lib/Dictionary.h"

#include <gtest/gtest.h>

#include <sstream>

using namespace lexorb::tools;

TEST(Dictionary, KeepsLowerCaseWordsOfTheBoundsOnceInListOrder)
{
    std::istringstream list(
        "Aaron\n"        // proper noun
        "ab\n"           // too short
        "abc\n"
        "can't\n"        // apostrophe
        "caf\xc3\xa9s\n" // accented letter
        "zebra\r\n"      // CR LF line end
        "abc\n"          // repeated
        "abcdefghijk\n"  // too long
        "abcdefghij\n"
        "x1y\n"
        "\n"
        "mid\n");
    // Traced: ab (2) and abcdefghijk (11) fall outside 3..10 while abcdefghij (10) stays, the CR
    // after zebra is dropped, the second abc is skipped, and capitals, apostrophes, accents,
    // digits and the empty line all remove a word.
    const std::vector<std::string> words = filter_words(list, WordLengths{3, 10});
    EXPECT_EQ(words, (std::vector<std::string>{"abc", "zebra", "abcdefghij", "mid"}));
    EXPECT_EQ(dictionary_text(words), "abc\nzebra\nabcdefghij\nmid\n");
}

struct LengthsCase {
    std::string name;
    std::string text;
    bool ok;
    int shortest;
    int longest;
};

// Lets the test runner show a case by its name.
void PrintTo(const LengthsCase& c, std::ostream* os) { *os << c.name; }

class WordLengthsFile : public ::testing::TestWithParam<LengthsCase> {};

TEST_P(WordLengthsFile, Case)
{
    const LengthsCase& c = GetParam();
    WordLengths lengths;
    std::string error;
    // An unexpected result stops the case and prints the parser's message.
    ASSERT_EQ(parse_word_lengths(c.text, lengths, error), c.ok) << error;
    if (c.ok) {
        EXPECT_EQ(lengths.shortest, c.shortest);
        EXPECT_EQ(lengths.longest, c.longest);
    } else {
        EXPECT_FALSE(error.empty());
    }
}

// Comment lines, blank lines and either key order are accepted and equal bounds pass; a missing
// key, reversed or zero bounds, a word for a number and an unknown key are refused. The last
// argument names each case after its name field.
INSTANTIATE_TEST_SUITE_P(Files, WordLengthsFile,
    ::testing::Values(LengthsCase{"Both", "# bounds\nshortest 3\n\nlongest 10\n", true, 3, 10},
        LengthsCase{"EqualBounds", "longest 5\nshortest 5\n", true, 5, 5},
        LengthsCase{"MissingLongest", "shortest 3\n", false, 0, 0},
        LengthsCase{"Reversed", "shortest 8\nlongest 4\n", false, 0, 0},
        LengthsCase{"NotANumber", "shortest three\nlongest 10\n", false, 0, 0},
        LengthsCase{"Zero", "shortest 0\nlongest 10\n", false, 0, 0},
        LengthsCase{"UnknownKey", "shortest 3\nlongest 10\nwidest 4\n", false, 0, 0}),
    [](const ::testing::TestParamInfo<LengthsCase>& info) { return info.param.name; });
