// The game's own levels file and local settings, as the game reads them.
#include "WordsTestSupport.h"

#include "game/words/LevelData.h"
#include "game/words/PointsSettings.h"
#include "game/words/SymbolStat.h"
#include "game/words/ValueGenerator.h"
#include "tinbox/FlatXmlDocument.h"

#include <gtest/gtest.h>

#include <fstream>
#include <set>

using namespace quarn::lexorb;

namespace {

// The game's data folder lies two levels above the test data folder.
const std::string data_folder = testsupport::data_dir() + "/../../data/";
const std::string levels_file = data_folder + "xml/levels.xml";
const std::string local_file = data_folder + "xml/en/local_en.xml";

// Cells are 68 x 68 and stand 69 apart; rows 67 apart.
constexpr int cell_size = 68;
// The word row is below the board; every line ends above it.
constexpr int word_row_top = 460;

TEST(AuthoredLevels, FifteenOrMoreLevelsThatFitTheBoardAndGrowHarder)
{
    // The sink is created before loading, so the empty-log check below covers everything the table
    // logs while reading.
    wordstest::LogSink log;
    LevelTable table;
    ASSERT_TRUE(table.load(levels_file));
    EXPECT_EQ(log.text(), "");
    ASSERT_GE(table.levels().size(), 15u);

    const std::set<std::string> bonus_names = {"freeze", "x2", "sota", "lightning_ball", "bomb",
                                               "new_row", "jewel_1", "jewel_2", "jewel_3"};
    // Starting with a huge time and zero rows lets the first level pass the ordering checks.
    float previous_time = 1e9f;
    int previous_rows = 0;
    for (const auto& [number, level] : table.levels()) {
        SCOPED_TRACE("level " + std::to_string(number));
        EXPECT_GT(level->time, 0.0f);
        EXPECT_GE(level->need_rows, 1);
        ASSERT_FALSE(level->lines.empty());
        EXPECT_GT(level->lines.front().length, 0);
        // Harder: never more time, never fewer rows.
        EXPECT_LE(level->time, previous_time);
        EXPECT_GE(level->need_rows, previous_rows);
        previous_time = level->time;
        previous_rows = level->need_rows;

        // Built for each level so line_geometry can place that level's lines.
        const XmlParseLevelData data(number, table);
        EXPECT_GE(level->position.mX, 0);
        // The level must lie inside an 800-pixel-wide area.
        EXPECT_LE(level->position.mX + level->width, 800);
        for (std::size_t k = 0; k < level->lines.size(); ++k) {
            // Each line's cells, spaced 69 apart, must fit the level's width; a 6-cell line needs
            // 414 pixels.
            EXPECT_LE(level->lines[k].length * (cell_size + 1), level->width) << "line " << k + 1;
            const LineGeometry geometry = line_geometry(data, k, cell_size, cell_size);
            EXPECT_GE(geometry.first_x, level->position.mX);
            // The bottom of every line's cells must be at or above row 460.
            EXPECT_LE(geometry.y + cell_size, word_row_top) << "line " << k + 1;
        }

        std::set<std::string> named;
        bool nothing = false;
        // Every level must list all nine known bonuses, give no weight below 0, and add at least
        // one name outside that set.
        for (const auto& [name, weight] : level->bonuses) {
            EXPECT_GE(weight, 0.0f) << name;
            if (bonus_names.count(name))
                named.insert(name);
            else
                nothing = true;
        }
        EXPECT_EQ(named, bonus_names);
        EXPECT_TRUE(nothing);
    }

    // The first level is kept easy: at least 4 lines of 6 or more cells, at least 2 rows needed,
    // and at least 180 of time.
    const LevelEntry& first = *table.level(1);
    EXPECT_GE(first.lines.size(), 4u);
    for (const LevelLine& line : first.lines)
        EXPECT_GE(line.length, 6);
    EXPECT_GE(first.need_rows, 2);
    EXPECT_GE(first.time, 180.0f);
}

TEST(AuthoredLevels, TuningSectionsHoldTheirKeys)
{
    quarn::tinbox::FlatXmlDocument document;
    ASSERT_TRUE(document.load(levels_file.c_str()));
    // A default of 0.0 makes a missing key fail the check below, so the star must be present and
    // at most 0.05.
    const float star = document.get_float("symbols_prob/@star", 0.0f);
    EXPECT_GT(star, 0.0f);
    EXPECT_LE(star, 0.05f);
    EXPECT_GT(document.get_float("task_letter_prob_multiplier/@multiplier", 0.0f), 1.0f);
    for (const char* key : {"level_difficult/@inc", "lives/@count", "lives/@inc_points", "bottle/@groups",
                            "bottle/@dec_ps", "points_calculator/bottle/@groups_k", "jewel_points/@jewel_1",
                            "jewel_points/@jewel_2", "jewel_points/@jewel_3", "global_bonus_prob/len_1/@k1"})
        EXPECT_TRUE(document.has_key(key)) << key;
    EXPECT_GT(document.get_int("lives/@inc_points", 0), 0);

    PointsSettings settings;
    settings.load(levels_file);
    EXPECT_GT(settings.high_bound(), 0.0f);
    // A letter's share is compared with high_bound first, so high_bound must be the lower of the
    // two bounds.
    EXPECT_LT(settings.high_bound(), settings.normal_bound());
    EXPECT_GT(settings.high_points(), settings.normal_points());
    EXPECT_GT(settings.normal_points(), settings.low_points());
    // Every word length of the dictionary scores.
    for (int length = 3; length <= 8; ++length)
        EXPECT_GT(settings.length_factor(length), 0.0f) << length;
}

// Letter shares of the word list the dictionary is made from, filtered as it is.
bool dictionary_shares(std::map<char, double>& shares)
{
    // This is the system word list; when it cannot be read, the function returns false and the
    // caller skips its test.
    std::ifstream in("/usr/share/dict/american-english");
    if (!in)
        return false;
    std::map<char, long> counts;
    long total = 0;
    for (std::string word; std::getline(in, word);) {
        // Only lowercase ASCII words of 3 to 8 letters count, the same lengths the length-factor
        // check covers.
        if (word.size() < 3 || word.size() > 8)
            continue;
        bool plain = true;
        for (char c : word)
            plain = plain && c >= 'a' && c <= 'z';
        if (!plain)
            continue;
        for (char c : word)
            ++counts[c];
        // The total is in letters, not words, so the shares of all letters add up to 1.
        total += static_cast<long>(word.size());
    }
    for (const auto& [letter, count] : counts)
        shares[letter] = static_cast<double>(count) / static_cast<double>(total);
    // Also false when no word passes the filter, which avoids dividing by a zero total.
    return total > 0;
}

TEST(AuthoredLevels, EachPriceGroupHoldsSeveralLetters)
{
    std::map<char, double> shares;
    if (!dictionary_shares(shares))
        GTEST_SKIP() << "no word list to compare with";
    PointsSettings settings;
    settings.load(levels_file);
    int groups[3] = {0, 0, 0};
    for (const auto& [letter, share] : shares) {
        const float f = static_cast<float>(share);
        // A share below high_bound goes to group 2, below normal_bound to group 1, and otherwise
        // to group 0; for example, a share of 0.001 lands in group 2.
        ++groups[f < settings.high_bound() ? 2 : f < settings.normal_bound() ? 1 : 0];
    }
    EXPECT_GE(groups[0], 5);
    EXPECT_GE(groups[1], 5);
    EXPECT_GE(groups[2], 5);
}

TEST(AuthoredLocalSettings, RaiseTheVowels)
{
    Dictionary dictionary;
    // One word holding each of the 26 letters once gives every letter a base weight of 1/26.
    wordstest::load_words(dictionary, {"abcdefghijklmnopqrstuvwxyz"});
    SimpleVocabulary vocabulary({}, dictionary);
    const VocabularySymbolStat stat(vocabulary);
    const GeneratorFiles files{levels_file, local_file};
    const SymbolStatValueGenerator generator(stat, {}, {}, files);
    const float plain = generator.probability('b');
    // 'b' stays at exactly 1/26, so the local file leaves it unscaled.
    EXPECT_FLOAT_EQ(plain, 1.0f / 26.0f);
    for (char vowel : std::string("aiou"))
        EXPECT_GT(generator.probability(vowel), plain) << vowel;
    // '*' gets exactly 0.02 from the levels file.
    EXPECT_FLOAT_EQ(generator.probability('*'), 0.02f);
}

} // namespace
