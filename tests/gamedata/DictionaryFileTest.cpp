// The dictionary in the game folder: the words the game can spell, within the lengths it
// scores.
#include <map>
#include <set>
#include <sstream>

#include <gtest/gtest.h>

#include "GameFolderSupport.h"
#include "tools/lib/Dictionary.h"

TEST(DictionaryFile, HoldsOnlyLowerCaseWordsWithinTheScoredLengths)
{
    lexorb::tools::WordLengths lengths;
    std::string error;
    ASSERT_TRUE(lexorb::tools::parse_word_lengths(gamedata::file_bytes(LEXORB_WORD_LENGTHS_FILE), lengths, error))
        << error;
    const std::string text = gamedata::file_bytes(gamedata::game_dir() + "/data/diction.en.lx");
    ASSERT_FALSE(text.empty());
    EXPECT_EQ(text.back(), '\n');
    EXPECT_EQ(text.find('\r'), std::string::npos);

    std::istringstream lines(text);
    std::string word;
    std::set<std::string> seen;
    std::map<int, int> per_length;
    int bad = 0;
    while (std::getline(lines, word)) {
        const int n = static_cast<int>(word.size());
        bool letters = n > 0;
        for (char c : word)
            letters = letters && c >= 'a' && c <= 'z';
        if (!letters || n < lengths.shortest || n > lengths.longest || !seen.insert(word).second) {
            if (++bad < 10)
                ADD_FAILURE() << "unfit word: \"" << word << "\"";
        }
        ++per_length[n];
    }
    EXPECT_EQ(bad, 0);
    // Every scored length has words to draw from (random task words of each length).
    for (int n = lengths.shortest; n <= lengths.longest; ++n)
        EXPECT_GT(per_length[n], 100) << "length " << n;
    // Common words are in, names are not.
    for (const char* w : {"cat", "word", "orange", "alphabet"})
        EXPECT_TRUE(seen.count(w)) << w;
    for (const char* w : {"aaron", "paris"})
        EXPECT_FALSE(seen.count(w)) << w;
}
