/*
 * Tests letter statistics and the weighted letter generator built on them. A Fixture loads words
 * into a dictionary and derives a VocabularySymbolStat, whose count of each letter over the letter
 * total gives the generator's base weights. The levels file can override or add weights and set a
 * task multiplier, and the local file scales weights. At draw time, a BoardStat holds back letters
 * that already fill more of the board than their weight, and a TaskLetterProbMultiplier pushes up
 * letters that tasks demand. Save formats and stream round trips are checked alongside.
 */
#include "WordsTestSupport.h"

#include "core/Factory.h"
#include "core/ObjectStream.h"
#include "core/SharedStream.h"
#include "game/words/SymbolStat.h"
#include "game/words/ValueGenerator.h"
#include "platform/system/crt_random.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <sstream>
#include <stdexcept>

using namespace quarn;
using namespace quarn::lexorb;

// Registers FakeBoard with the stream factory under this class name, which the shared-stream round
// trip below uses to write and read the board.
QUARN_STREAM_FACTORY(wordstest::FakeBoard, "class wordstest::FakeBoard");

namespace {

using Entries = std::vector<SymbolStatValueGenerator::Entry>;

// A dictionary, its letter statistics and the data files of a generator.
struct Fixture {
    // The vocabulary is local; only the statistics derived from it are kept.
    explicit Fixture(const std::vector<std::string>& words)
    {
        wordstest::load_words(dictionary, words);
        SimpleVocabulary vocabulary({}, dictionary);
        stat = VocabularySymbolStat(vocabulary);
    }
    // Files that a test never writes stay absent, and the generator is built without them.
    void levels(const std::string& body) { testsupport::write_file(files.levels, "<levels_file>" + body + "</levels_file>"); }
    void local(const std::string& body) { testsupport::write_file(files.local, "<root>" + body + "</root>"); }
    // By default, the generator gets no task multiplier and no board.
    SymbolStatValueGenerator generator(std::weak_ptr<TaskLetterProbMultiplier> task = {},
                                       std::weak_ptr<BoardStat> board = {})
    {
        return SymbolStatValueGenerator(stat, std::move(task), std::move(board), files);
    }

    testsupport::TempDir dir;
    Dictionary dictionary;
    VocabularySymbolStat stat;
    GeneratorFiles files{dir.file("levels.xml"), dir.file("local_en.xml")};
};

// How often each letter comes in n draws.
std::map<char, int> counts(ValueGenerator& generator, int n)
{
    // Reseeding on each call makes the same generator give the same draws every time.
    platform::crt_srand(99);
    std::map<char, int> seen;
    for (int i = 0; i < n; ++i)
        ++seen[generator.generate()];
    return seen;
}

// The same as fractions.
std::map<char, double> draw(ValueGenerator& generator, int n = 4000)
{
    std::map<char, double> shares;
    for (const auto& [letter, count] : counts(generator, n))
        shares[letter] = static_cast<double>(count) / n;
    return shares;
}

TEST(SymbolStat, CountsWordsLettersAndTheLongestWord)
{
    // "aab" is one word of 3 letters, with 'a' twice and 'b' once.
    Fixture setup({"aab"});
    EXPECT_EQ(setup.stat.word_count(), 1);
    EXPECT_EQ(setup.stat.letter_total(), 3);
    EXPECT_EQ(setup.stat.max_word_length(), 3);
    EXPECT_EQ(setup.stat.letter_count('a'), 2);
    EXPECT_EQ(setup.stat.letter_count('b'), 1);
    EXPECT_EQ(setup.stat.letter_count('z'), 0);
}

TEST(SymbolStat, SavesVersionCountsAndLettersByteForByteAndReadsThemBack)
{
    Fixture setup({"aab"});
    std::stringbuf buffer(std::ios_base::in | std::ios_base::out | std::ios_base::binary);
    io::OStream out(&buffer);
    setup.stat.save(out);
    // The saved form starts with the 32-bit values 0, 1, 3, 3 and 2 in host byte order. Then each
    // letter follows as one byte and its 32-bit count.
    const std::int32_t expected_words[] = {0, 1, 3, 3, 2};
    std::string expected(reinterpret_cast<const char*>(expected_words), sizeof expected_words);
    for (auto [letter, count] : {std::pair<char, std::int32_t>{'a', 2}, {'b', 1}}) {
        expected += letter;
        expected.append(reinterpret_cast<const char*>(&count), 4);
    }
    EXPECT_EQ(buffer.str(), expected);

    // Reading reuses the same buffer; its read position is still at the start.
    io::IStream in(&buffer);
    VocabularySymbolStat loaded;
    loaded.load(in);
    EXPECT_FALSE(in.failed());
    EXPECT_EQ(loaded.letter_total(), 3);
    EXPECT_EQ(loaded.letter_counts(), setup.stat.letter_counts());
}

TEST(Generator, AabGivesTwoThirdsAAndOneThirdB)
{
    Fixture setup({"aab"});
    SymbolStatValueGenerator generator = setup.generator();
    ASSERT_EQ(generator.entries().size(), 2u);
    EXPECT_EQ(generator.entries()[0].first, 'a');
    // A weight is a letter's count over the letter total: 'a' gets 2/3 and 'b' gets 1/3. The
    // largest of them becomes max_weight.
    EXPECT_FLOAT_EQ(generator.entries()[0].second, 2.0f / 3.0f);
    EXPECT_EQ(generator.entries()[1].first, 'b');
    EXPECT_FLOAT_EQ(generator.entries()[1].second, 1.0f / 3.0f);
    EXPECT_FLOAT_EQ(generator.max_weight(), 2.0f / 3.0f);
    // 4000 draws must land within 0.03 of each weight.
    const auto shares = draw(generator);
    EXPECT_NEAR(shares.at('a'), 2.0 / 3.0, 0.03);
    EXPECT_NEAR(shares.at('b'), 1.0 / 3.0, 0.03);
}

TEST(Generator, BytesAbove127ComeFirst)
{
    Fixture setup({"a\xE9z", "\x80"});
    SymbolStatValueGenerator generator = setup.generator();
    std::string order;
    for (const auto& entry : generator.entries())
        order += entry.first;
    // Bytes 0x80 and 0xE9 sort ahead of 'a' and 'z' in the entries.
    EXPECT_EQ(order, "\x80\xE9" "az");
}

TEST(Generator, LevelOverridesReplaceLettersAndAppendTheStar)
{
    Fixture setup({"aab"});
    // Of two names with the same first byte the first in name order counts, though
    // the later one still raises the maximum weight.
    setup.levels(R"(<symbols_prob star="0.05" a="0.5" aa="0.9"/>)");
    SymbolStatValueGenerator generator = setup.generator();
    ASSERT_EQ(generator.entries().size(), 3u);
    // 'b' keeps its counted 1/3, and the star, not in the table, is appended last.
    EXPECT_EQ(generator.entries()[0], (SymbolStatValueGenerator::Entry{'a', 0.5f}));
    EXPECT_FLOAT_EQ(generator.entries()[1].second, 1.0f / 3.0f);
    EXPECT_EQ(generator.entries()[2], (SymbolStatValueGenerator::Entry{'*', 0.05f}));
    EXPECT_FLOAT_EQ(generator.max_weight(), 0.9f);
    EXPECT_EQ(generator.overrides().size(), 2u);
    EXPECT_FLOAT_EQ(generator.probability('*'), 0.05f);
}

TEST(Generator, LocalFactorsScaleWeightsButNotTheMaximum)
{
    Fixture setup({"aab"});
    setup.local(R"(<symbols_multiplier><v symb="a" k="2"/><v symb="b" k="none"/>)"
                R"(<v symb="" k="5"/><v symb="z" k="3"/><v symb="a"/></symbols_multiplier>)");
    SymbolStatValueGenerator generator = setup.generator();
    // A factor multiplies the weight: 2/3 times 2 gives 4/3 for 'a'.
    EXPECT_FLOAT_EQ(generator.probability('a'), 4.0f / 3.0f);
    // A factor without a number is 0.
    EXPECT_FLOAT_EQ(generator.probability('b'), 0.0f);
    // 'z' is not in the table, so its factor of 3 has nothing to scale; the entry with an empty
    // symbol has no effect either.
    EXPECT_FLOAT_EQ(generator.probability('z'), 0.0f);
    EXPECT_FLOAT_EQ(generator.max_weight(), 2.0f / 3.0f);
}

TEST(Generator, ANonNumericLevelWeightThrowsTheConversionErrorLoggedWithItsKey)
{
    wordstest::LogSink log;
    Fixture setup({"aab"});
    setup.levels(R"(<symbols_prob a="lots"/>)");
    // Building the generator rethrows the conversion error, and the log names the offending key.
    EXPECT_THROW(setup.generator(), std::domain_error);
    EXPECT_NE(log.text().find("symbols_prob/@a"), std::string::npos) << log.text();
}

TEST(Generator, ALetterCrowdingTheBoardWaitsAndAnOvercrowdedBoardStillYieldsTheLastLetter)
{
    Fixture setup({"aab"});
    auto board = std::make_shared<wordstest::FakeBoard>();
    auto board_stat = std::make_shared<BoardStat>(board);
    SymbolStatValueGenerator generator = setup.generator({}, board_stat);

    // b fills the whole board: more than its weight.
    board->letters = "bbbb";
    // 'b' fills the whole board (share 1.0), above its weight of 1/3, so all 200 draws give 'a'.
    EXPECT_EQ(counts(generator, 200), (std::map<char, int>{{'a', 200}}));

    // Every letter over-represented: the last entry whose stored weight is not 0.
    generator.set_probability('a', 0.1f);
    generator.set_probability('b', 0.1f);
    board->letters = "aabb";
    // Both letters sit at share 0.5, above their weight of 0.1, so the fallback gives 'b', the
    // last entry. Zeroing 'b' moves the fallback to 'a'.
    EXPECT_EQ(counts(generator, 200), (std::map<char, int>{{'b', 200}}));
    generator.set_probability('b', 0.0f);
    EXPECT_EQ(counts(generator, 200), (std::map<char, int>{{'a', 200}}));
}

TEST(Generator, TaskLettersArePushedUpWhileTheyFillAtMostATenthOfTheBoard)
{
    Fixture setup({"aab"});
    // The multiplier of 3 is read from the levels file.
    setup.levels(R"(<task_letter_prob_multiplier multiplier="3.0"/>)");
    auto demand = std::make_shared<wordstest::FakeDemand>();
    // One 'b' is demanded, so 'b' is the only letter pushed up.
    demand->demand['b'] = 1;
    auto task = std::make_shared<TaskLetterProbMultiplier>(demand, setup.files.levels);
    auto board = std::make_shared<wordstest::FakeBoard>();
    auto board_stat = std::make_shared<BoardStat>(board);
    SymbolStatValueGenerator generator = setup.generator(task, board_stat);

    // 10%: b weighs 3 x 2/3 against a's 2/3.
    board->letters = "b" + std::string(9, 'x');
    // 0.75 is 2 / (2 + 2/3).
    EXPECT_NEAR(draw(generator)['b'], 0.75, 0.03);
    // 11%: b's own weight again.
    board->letters = std::string(11, 'b') + std::string(89, 'x');
    EXPECT_NEAR(draw(generator)['b'], 1.0 / 3.0, 0.03);
    // ... and none when that weight is below its share.
    generator.set_probability('b', 0.1f);
    // 'b' fills 11% of the board, more than its weight of 0.1, so it is held back entirely.
    EXPECT_EQ(draw(generator)['b'], 0.0);
}

TEST(Generator, EmptyTableGivesZeroAndAllZeroWeightsFail)
{
    SymbolStatValueGenerator empty;
    // A default-constructed generator has no entries and returns 0.
    EXPECT_EQ(empty.generate(), 0);

    Fixture setup({"aab"});
    SymbolStatValueGenerator generator = setup.generator();
    generator.set_probability('a', 0.0f);
    generator.set_probability('b', 0.0f);
    generator.set_probability('q', 1.0f); // not in the table: ignored
    EXPECT_FLOAT_EQ(generator.probability('q'), 0.0f);
    try {
        generator.generate();
        FAIL() << "no exception";
    } catch (const std::runtime_error& error) {
        // With every stored weight at 0, there is no fallback letter left, so generate throws with
        // this message.
        EXPECT_STREQ(error.what(), "can't generate cell value");
    }
}

TEST(Generator, SavedAndReadBackKeepsWeightsOverridesAndLinks)
{
    Fixture setup({"aab"});
    setup.levels(R"(<symbols_prob star="0.25"/><task_letter_prob_multiplier multiplier="2.5"/>)");
    auto task = std::make_shared<TaskLetterProbMultiplier>(std::weak_ptr<LetterDemandSource>(), setup.files.levels);
    auto board = std::make_shared<wordstest::FakeBoard>();
    board->letters = "aaaa";
    auto board_stat = std::make_shared<BoardStat>(board);
    // This generator carries a star override, a task link with a multiplier of 2.5, and a board
    // full of 'a'.
    auto generator = std::make_shared<SymbolStatValueGenerator>(setup.generator(task, board_stat));

    std::stringbuf buffer(std::ios_base::in | std::ios_base::out | std::ios_base::binary);
    {
        io::OStream out(&buffer);
        // The objects are written after the header in dependency order: board, its statistics, the
        // task, then the generator. They are read back in the same order.
        out.write_header();
        io::write_shared(out, board);
        io::write_shared(out, board_stat);
        io::write_shared(out, task);
        io::write_shared(out, std::shared_ptr<ValueGenerator>(generator));
        ASSERT_FALSE(out.failed());
    }
    io::IStream in(&buffer);
    in.read_header();
    std::shared_ptr<wordstest::FakeBoard> board_read;
    std::shared_ptr<BoardStat> stat_read;
    std::shared_ptr<TaskLetterProbMultiplier> task_read;
    std::shared_ptr<ValueGenerator> read;
    io::read_shared(in, board_read);
    io::read_shared(in, stat_read);
    io::read_shared(in, task_read);
    io::read_shared(in, read);
    ASSERT_FALSE(in.failed());
    auto* loaded = dynamic_cast<SymbolStatValueGenerator*>(read.get());
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->entries(), generator->entries());
    EXPECT_EQ(loaded->overrides(), generator->overrides());
    EXPECT_FLOAT_EQ(loaded->max_weight(), generator->max_weight());
    EXPECT_FLOAT_EQ(task_read->configured_multiplier(), 2.5f);
    // The board was written as "aaaa", so 'a' fills all of it.
    EXPECT_FLOAT_EQ(stat_read->share('a'), 1.0f);
    // The board link came back: a fills the board and is not drawn.
    EXPECT_EQ(counts(*loaded, 300).count('a'), 0u);
}

TEST(BoardStatShare, IsTheFractionOfVisibleCellsAndExactlyZeroWithoutTheLetter)
{
    auto board = std::make_shared<wordstest::FakeBoard>();
    BoardStat stat(board);
    board->letters = "abca";
    // The share is the letter's cells over all cells: 2 of 4 in "abca" gives 0.5.
    EXPECT_FLOAT_EQ(stat.share('a'), 0.5f);
    EXPECT_EQ(stat.share('z'), 0.0f);
    board->letters.clear();
    // An empty board gives 0, and so does a board whose last owner is gone.
    EXPECT_EQ(stat.share('a'), 0.0f);
    board.reset();
    EXPECT_EQ(stat.share('a'), 0.0f);
}

struct MultiplierCase {
    const char* name;
    // Null means no file is written, so the path does not exist.
    const char* file; // null: no file
    float expected;
    // Whether the log must name the multiplier key.
    bool logged;
};

void PrintTo(const MultiplierCase& c, std::ostream* out)
{
    *out << c.name;
}

class TaskMultiplierFile : public ::testing::TestWithParam<MultiplierCase> {};

TEST_P(TaskMultiplierFile, GivesTheKeysValueOrKeeps1)
{
    const MultiplierCase& c = GetParam();
    wordstest::LogSink log;
    testsupport::TempDir dir;
    const std::string path = dir.file("levels.xml");
    if (c.file)
        testsupport::write_file(path, c.file);
    auto demand = std::make_shared<wordstest::FakeDemand>();
    // Only 'e' is demanded, so only 'e' takes the configured multiplier while 'f' stays at 1.
    demand->demand['e'] = 2;
    TaskLetterProbMultiplier task(demand, path);
    EXPECT_FLOAT_EQ(task.configured_multiplier(), c.expected);
    EXPECT_FLOAT_EQ(task.multiplier('e'), c.expected);
    EXPECT_FLOAT_EQ(task.multiplier('f'), 1.0f);
    EXPECT_EQ(log.text().find("task_letter_prob_multiplier/@multiplier") != std::string::npos, c.logged);
}

INSTANTIATE_TEST_SUITE_P(
    Files, TaskMultiplierFile,
    ::testing::Values(MultiplierCase{"NoFile", nullptr, 1.0f, false},
                      MultiplierCase{"KeyPresent", R"(<l><task_letter_prob_multiplier multiplier="4"/></l>)", 4.0f,
                                     false},
                      MultiplierCase{"KeyMissing", "<l><levels/></l>", 1.0f, true}),
    [](const ::testing::TestParamInfo<MultiplierCase>& info) { return std::string(info.param.name); });

TEST(TaskMultiplier, ANonNumericValueThrowsLoggedWithItsKeyAndNoLinkMeansNoDemand)
{
    wordstest::LogSink log;
    testsupport::TempDir dir;
    const std::string path = dir.file("levels.xml");
    testsupport::write_file(path, R"(<l><task_letter_prob_multiplier multiplier="high"/></l>)");
    // A non-numeric value throws from the constructor.
    EXPECT_THROW(TaskLetterProbMultiplier({}, path), std::domain_error);
    EXPECT_NE(log.text().find("task_letter_prob_multiplier/@multiplier"), std::string::npos);

    testsupport::write_file(path, R"(<l><task_letter_prob_multiplier multiplier="3"/></l>)");
    // With no demand source, every letter's multiplier stays 1, even though the file sets 3.
    TaskLetterProbMultiplier unlinked({}, path);
    EXPECT_FLOAT_EQ(unlinked.multiplier('a'), 1.0f);
}

} // namespace
