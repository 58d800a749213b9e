/*
 * Tests Dictionary loading and SimpleVocabulary lookups. A dictionary reads its bytes line by line
 * into words grouped by length, keeping file order within each length; the parameterised cases pin
 * line ends, NUL bytes, empty lines and the 1023-byte line limit. SimpleVocabulary sits on a
 * dictionary plus an optional, weakly held source of task words. Its iteration, pattern search and
 * random draws are checked, and pattern search is compared against a plain file-order scan over
 * thousands of random patterns.
 */
#include "WordsTestSupport.h"

#include "game/words/Dictionary.h"
#include "game/words/Vocabulary.h"
#include "platform/system/crt_random.h"
#include "support/BoardDoubles.h"

#include <gtest/gtest.h>

#include <map>
#include <random>
#include <string>
#include <vector>

using namespace quarn::lexorb;
using wordstest::iterate;
using wordstest::load_bytes;
using wordstest::load_words;

namespace {

using Table = std::map<int, std::vector<std::string>>;

// Copies words_by_length into a plain map, so that a whole table compares with == against the
// expected one.
Table table_of(const Dictionary& dictionary)
{
    Table table;
    for (const auto& [length, words] : dictionary.words_by_length()) {
        for (std::size_t i = 0; i < words.size(); ++i)
            table[length].emplace_back(words[i]);
    }
    return table;
}

struct FileCase {
    // Used as the suffix of each instantiated test's name.
    const char* name;
    std::string bytes;
    // Words by length, each list in file order.
    Table expected;
    bool warns; // about a line that ends the reading
};

std::vector<FileCase> file_cases()
{
    // Lines at the length limit: 1023 bytes is kept, while 1024 stops the reading and warns, so
    // the "cd" after it is lost.
    const std::string long_1023(1023, 'q');
    const std::string long_1024(1024, 'q');
    return {
        {"LfLines", "ab\ncd\nxyz\n", {{2, {"ab", "cd"}}, {3, {"xyz"}}}, false},
        {"CrLfLines", "ab\r\ncd\r\nxyz\r\n", {{2, {"ab", "cd"}}, {3, {"xyz"}}}, false},
        {"LastLineWithoutLineEnd", "ab\r\ncd", {{2, {"ab", "cd"}}}, false},
        {"EmptyLineIsAnEmptyWord", "ab\n\ncd\n", {{0, {""}}, {2, {"ab", "cd"}}}, false},
        {"WordEndsAtNul", std::string("ab\0xyz\ncd\n", 10), {{2, {"ab", "cd"}}}, false},
        {"CrInsideALineStays", "a\rb\n", {{3, {"a\rb"}}}, false},
        {"Line1023BytesIsKept", "ab\n" + long_1023 + "\r\ncd\n", {{2, {"ab", "cd"}}, {1023, {long_1023}}}, false},
        {"Line1024BytesEndsTheReading", "ab\n" + long_1024 + "\ncd\n", {{2, {"ab"}}}, true},
        {"EmptyFile", "", {}, false},
    };
}

void PrintTo(const FileCase& c, std::ostream* out)
{
    *out << c.name;
}

class DictionaryFile : public ::testing::TestWithParam<FileCase> {};

TEST_P(DictionaryFile, ReadsTheWordsByLengthInFileOrder)
{
    const FileCase& c = GetParam();
    wordstest::LogSink log;
    Dictionary dictionary;
    load_bytes(dictionary, c.bytes);
    EXPECT_EQ(table_of(dictionary), c.expected);
    // The warning must appear exactly when the case expects it.
    EXPECT_EQ(log.text().find("longer than 1023 bytes") != std::string::npos, c.warns) << log.text();
}

INSTANTIATE_TEST_SUITE_P(Fixtures, DictionaryFile, ::testing::ValuesIn(file_cases()),
                         [](const ::testing::TestParamInfo<FileCase>& info) { return std::string(info.param.name); });

TEST(DictionaryLoad, AnUnopenableFileLeavesTheTableEmptyAndIsLogged)
{
    wordstest::LogSink log;
    Dictionary dictionary;
    // A word loaded earlier shows that a failed load also clears the table.
    load_words(dictionary, {"old"});
    testsupport::TempDir dir;
    EXPECT_FALSE(dictionary.load(dir.file("missing.lx")));
    EXPECT_TRUE(dictionary.empty());
    EXPECT_NE(log.text().find("Can't open the dictionary"), std::string::npos);
    EXPECT_NE(log.text().find("missing.lx"), std::string::npos);
}

TEST(VocabularyIteration, GoesShortestLengthFirstInFileOrder)
{
    Dictionary dictionary;
    load_words(dictionary, {"ab", "abc", "cd"});
    SimpleVocabulary vocabulary({}, dictionary);
    // "cd" comes before "abc" because all 2-letter words precede the 3-letter ones.
    EXPECT_EQ(iterate(vocabulary), (std::vector<std::string>{"ab", "cd", "abc"}));
    // Past the end it stays at the end.
    std::string word = "kept";
    EXPECT_FALSE(vocabulary.next_word(word));
    EXPECT_EQ(word, "kept");
    // And it starts over.
    EXPECT_TRUE(vocabulary.first_word(word));
    EXPECT_EQ(word, "ab");
}

TEST(VocabularyIteration, AnEmptyDictionaryHasNoFirstWord)
{
    Dictionary dictionary;
    SimpleVocabulary vocabulary({}, dictionary);
    std::string word;
    EXPECT_FALSE(vocabulary.first_word(word));
    EXPECT_FALSE(vocabulary.next_word(word));
}

// The first word of the file, in file order, that the pattern matches.
std::string scan(const std::vector<std::string>& file, const std::string& pattern)
{
    // The reference answer: the first matching word in file order, or "" when nothing matches.
    return boardtest::ListVocabulary(file).find(pattern);
}

TEST(VocabularyFind, EqualsAFileOrderScanForThousandsOfPatterns)
{
    // A fixed seed makes every run draw the same words and patterns.
    std::mt19937 random(1234);
    auto pick = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
    // A small alphabet, so that many patterns match several words and order matters.
    const std::string alphabet = "abcde";
    std::vector<std::string> file;
    // 3000 words of 1 to 6 letters from "abcde", with many duplicates and near matches.
    for (int i = 0; i < 3000; ++i) {
        std::string word(1 + pick(6), ' ');
        for (char& c : word)
            c = alphabet[pick(5)];
        file.push_back(word);
    }
    Dictionary dictionary;
    load_words(dictionary, file);
    SimpleVocabulary vocabulary({}, dictionary);

    int found = 0;
    for (int i = 0; i < 6000; ++i) {
        std::string pattern;
        // Even rounds take a word from the file, which still matches once stars are added. Odd
        // rounds build 1 to 7 letters from "abcdef", so a 7-letter or 'f'-holding pattern can only
        // miss.
        if (i % 2 == 0) {
            pattern = file[pick(static_cast<int>(file.size()))];
        } else {
            pattern.assign(1 + pick(7), ' ');
            for (char& c : pattern)
                c = "abcdef"[pick(6)];
        }
        // Stars at random, from none to all.
        const int stars = pick(static_cast<int>(pattern.size()) + 1);
        for (int s = 0; s < stars; ++s)
            pattern[pick(static_cast<int>(pattern.size()))] = '*';
        const std::string expected = scan(file, pattern);
        // ASSERT stops at the first pattern that disagrees and prints it.
        ASSERT_EQ(vocabulary.find(pattern), expected) << pattern;
        found += expected.empty() ? 0 : 1;
    }
    // Both outcomes were tried often.
    EXPECT_GT(found, 1000);
    EXPECT_LT(found, 5500);
}

TEST(VocabularyFind, TaskWordsComeFirstThenTheFileAndAnExpiredLinkHasNone)
{
    Dictionary dictionary;
    load_words(dictionary, {"abcd", "cat", "dog"});
    auto tasks = std::make_shared<wordstest::FakeTaskWords>();
    tasks->words = {"house", "sun", "fox"};
    SimpleVocabulary vocabulary(tasks, dictionary);
    // "***" gives "sun" from the task words although "cat" matches in the file, and "*o*" gives
    // "fox" before the file's "dog".
    EXPECT_EQ(vocabulary.find("***"), "sun");
    EXPECT_EQ(vocabulary.find("*o*"), "fox");
    // No task word fits "*a*", so the file answers.
    EXPECT_EQ(vocabulary.find("*a*"), "cat");
    EXPECT_EQ(vocabulary.find("hou*e"), "house");
    EXPECT_EQ(vocabulary.find("dog"), "dog");
    // Dropping the only owner expires the vocabulary's link, after which only the file answers.
    tasks.reset();
    EXPECT_EQ(vocabulary.find("***"), "cat");
    EXPECT_EQ(vocabulary.find("hou*e"), "");
}

TEST(VocabularyFind, APatternOfALengthWithoutWordsFindsNothing)
{
    Dictionary dictionary;
    load_words(dictionary, {"ab", "abcd"});
    SimpleVocabulary vocabulary({}, dictionary);
    // There are no 3-letter words, so any 3-letter pattern finds nothing, and the empty pattern
    // finds nothing too.
    EXPECT_EQ(vocabulary.find("***"), "");
    EXPECT_EQ(vocabulary.find("abc"), "");
    EXPECT_EQ(vocabulary.find(""), "");
}

TEST(VocabularyRandomWord, DrawsEveryIndexAndNothingForAMissingLength)
{
    Dictionary dictionary;
    load_words(dictionary, {"one", "two", "six", "solo"});
    SimpleVocabulary vocabulary({}, dictionary);
    // The fixed seed makes the counts repeatable.
    platform::crt_srand(7);
    std::map<std::string, int> seen;
    for (int i = 0; i < 2000; ++i)
        ++seen[vocabulary.random_word(3)];
    // All three 3-letter words must be drawn in 2000 tries.
    ASSERT_EQ(seen.size(), 3u);
    // The first and the last index come half as often as the middle one.
    EXPECT_GT(seen["two"], seen["one"] + seen["one"] / 2);
    EXPECT_GT(seen["two"], seen["six"] + seen["six"] / 2);
    // The only 4-letter word is always drawn, and a length without words gives "".
    EXPECT_EQ(vocabulary.random_word(4), "solo");
    EXPECT_EQ(vocabulary.random_word(5), "");
}

} // namespace
