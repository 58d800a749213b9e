// The saved forms of the task kinds, the RPG level and its manager, byte for byte.
#include "TasksFixture.h"

#include "core/SharedStream.h"

#include <gtest/gtest.h>

#include <ostream>

#include <functional>
#include <limits>
#include <sstream>

namespace {

using namespace taskstest;

// Every task form: the kind's version, the task part (version, empty level link as the
// null object and the null counts), then the kind's fields.
const std::string task_head = words({0, 0, 0, 0});

// One kind's saved form: make builds the task, and fields is the expected bytes that follow
// task_head.
struct FormCase {
    const char* name;
    std::function<std::shared_ptr<lx::RPGTask>()> make;
    std::string fields;
};

void PrintTo(const FormCase& c, std::ostream* os)
{
    *os << c.name;
}


class TaskForm : public ::testing::TestWithParam<FormCase> {};

// The check writes a fresh task, then loads the expected bytes into a second fresh task and writes
// that one again. Both outputs must equal task_head + fields.
TEST_P(TaskForm, IsWrittenAndReadBackByteForByte)
{
    const FormCase& c = GetParam();
    const auto task = c.make();
    const std::string expected = task_head + c.fields;
    EXPECT_EQ(body_of(*task), expected);
    const auto read = c.make();
    load_body(*read, expected);
    EXPECT_EQ(body_of(*read), expected);
}

// Factory for the kinds whose constructor takes no argument.
template <class T>
std::function<std::shared_ptr<lx::RPGTask>()> blank()
{
    return [] { return std::make_shared<T>(); };
}

// A concrete word stores its word and then its pattern, both "owl" here. A letter is one raw byte,
// and a word length is one word. First row and points store nothing beyond the head.
INSTANTIATE_TEST_SUITE_P(Tasks, TaskForm,
    ::testing::Values(
        FormCase{"concrete_word", [] { return std::make_shared<lx::RPGTaskConcreteWord>("owl"); },
                 text("owl") + text("owl")},
        FormCase{"letter", [] { return std::make_shared<lx::RPGTaskLetter>('k'); }, "k"},
        FormCase{"word_len", [] { return std::make_shared<lx::RPGTaskWordLen>(6); }, words({6})},
        FormCase{"first_row", blank<lx::RPGFirstRowTask>(), ""},
        FormCase{"points", blank<lx::RPGTaskPoints>(), ""}),
    [](const ::testing::TestParamInfo<FormCase>& info) { return std::string(info.param.name); });

// Blank tasks take their fields from the stream. The stored word "fox" stays even though the
// pattern "*3" would draw another word.
TEST(TaskForms, ReadIntoBlankTasks)
{
    lx::RPGTaskConcreteWord word;
    load_body(word, task_head + text("fox") + text("*3"));
    EXPECT_EQ(word.word(), "fox");
    EXPECT_EQ(word.pattern(), "*3");
    lx::RPGTaskWordLen length;
    load_body(length, task_head + words({7}));
    EXPECT_EQ(length.length(), 7);
    lx::RPGTaskLetter letter;
    load_body(letter, task_head + "z");
    EXPECT_EQ(letter.letter(), 'z');
}

// A level entry without a task keeps the fixture free of object headers.
const std::string level_bytes = words({0, /*entries*/ 2,
                                       /*entry*/ 0, /*priced*/ 0, /*task*/ 0, 0, /*count*/ 5, /*price*/ 30,
                                       /*remaining*/ 4,
                                       /*entry*/ 0, 0, 0, 0, /*count*/ 1, /*price*/ 13, /*remaining*/ 1,
                                       /*game*/ 0, 0});

// Reading gives entry 0 a count of 5, a price of 30 and 4 remaining, and entry 1 a price of 13 and
// 1 remaining. Writing produces the same bytes.
TEST(LevelForm, HoldsTheEntriesCountBeforePriceAndTheGameLink)
{
    lx::RPGLevel level;
    load_body(level, level_bytes);
    ASSERT_EQ(level.task_count(), 2);
    EXPECT_EQ(level.entry(0).count, 5);
    EXPECT_EQ(level.entry(0).price, 30);
    EXPECT_EQ(level.task_remaining(0), 4);
    EXPECT_EQ(level.entry(1).price, 13);
    EXPECT_EQ(body_of(level), level_bytes);
    // Entries without a task hear no events.
    level.on_new_row();
    EXPECT_EQ(level.task_remaining(0), 4);
}

// An entry count written as -2 followed by 1 reads as one entry, with a price of 9. Loading a zero
// entry count into the same level then leaves it with no entries.
TEST(LevelForm, ReadsTheMarkedCountAndAnEmptyList)
{
    lx::RPGLevel level;
    load_body(level, words({0, -2, 1, 0, 0, 0, 0, 3, 9, 2, 0, 0}));
    ASSERT_EQ(level.task_count(), 1);
    EXPECT_EQ(level.entry(0).price, 9);
    load_body(level, words({0, 0, 0, 0}));
    EXPECT_EQ(level.task_count(), 0);
}

// Three draws from two items leave the pool at next index 1 after one wrap, which makes the
// multiplier 1.25.
TEST(ManagerForm, IsTheLevelTheGameLinkAndThePoolPosition)
{
    testsupport::TempDir dir;
    lx::RPGLevelManager manager({}, lx::TaskPool(pool_file(dir, "<t type=\"first_row\" count=\"2\" price=\"30\"/>\n"
                                                                "<t type=\"first_row\" count=\"4\" price=\"30\"/>\n")));
    const std::string bytes = body_of(manager);
    // The pool's part closes the record: version, next index 1, multiplier 1.25.
    const float multiplier = 1.25f;
    std::int32_t bits = 0;
    // Copies the float's bits into an int32 so the expected bytes can be built with words().
    std::memcpy(&bits, &multiplier, 4);
    ASSERT_GE(bytes.size(), 12u);
    EXPECT_EQ(bytes.substr(bytes.size() - 12), words({0, 1, bits}));
    EXPECT_EQ(bytes.substr(0, 4), words({0}));
}

// A stored pool multiplier over a pool whose item costs 30: only a multiplier at which
// every price is an int loads; any other is damage, which fails the stream.
struct StoredMultiplierCase {
    const char* name;
    float multiplier;
    bool loads;
};

void PrintTo(const StoredMultiplierCase& c, std::ostream* os)
{
    *os << c.name;
}

class StoredMultiplier : public ::testing::TestWithParam<StoredMultiplierCase> {};

TEST_P(StoredMultiplier, LoadsOnlyWhenThePoolCanPriceItsTasks)
{
    const StoredMultiplierCase& c = GetParam();
    testsupport::TempDir dir;
    lx::TaskPool pool(pool_file(dir, "<t type=\"first_row\" price=\"30\"/>\n"));
    std::int32_t bits = 0;
    std::memcpy(&bits, &c.multiplier, 4);
    // The three words are the version, next index 0, and the multiplier's bits.
    std::stringstream buffer(words({0, 0, bits}), std::ios_base::in | std::ios_base::binary);
    io::IStream in(buffer.rdbuf());
    if (c.loads) {
        ASSERT_NO_THROW(pool.load(in));
        EXPECT_EQ(pool.multiplier(), c.multiplier);
        EXPECT_NO_THROW(pool.next());
    } else {
        EXPECT_THROW(pool.load(in), io::Failure);
        EXPECT_EQ(pool.multiplier(), 1.0f) << "the pool keeps its own";
    }
}

INSTANTIATE_TEST_SUITE_P(
    PoolForm, StoredMultiplier,
    ::testing::Values(StoredMultiplierCase{"Raised", 1.25f, true},
                      StoredMultiplierCase{"LargeButPricing", 7.0e7f, true},
                      StoredMultiplierCase{"Negative", -2.0f, true},
                      StoredMultiplierCase{"FiniteButHuge", 1.0e30f, false},
                      StoredMultiplierCase{"PastTheIntRangeJustSo", 7.2e7f, false},
                      StoredMultiplierCase{"HugeNegative", -1.0e30f, false},
                      StoredMultiplierCase{"Infinite", std::numeric_limits<float>::infinity(), false},
                      StoredMultiplierCase{"NotANumber", std::numeric_limits<float>::quiet_NaN(), false}),
    [](const ::testing::TestParamInfo<StoredMultiplierCase>& info) { return std::string(info.param.name); });

// Before saving, entry 0 ('a', count 3) and entry 1 (row, count 2) each have 1 remaining, and
// entry 2 is the 'a' item again at 30 × 1.25 = 37.5 → 38. After loading into another game, the
// next row completes entry 1 and pays its 20 to that game only.
TEST(ManagerForm, ALoadedGameCompletesTasksAsBeforeSaving)
{
    testsupport::TempDir dir;
    const std::string file = pool_file(dir, "<t type=\"letter\" letter=\"a\" count=\"3\" price=\"30\"/>\n"
                                            "<t type=\"first_row\" count=\"2\" price=\"20\"/>\n");
    ScoringGame game;
    auto manager = std::make_shared<lx::RPGLevelManager>(game.link(), lx::TaskPool(file));
    manager->on_letters_removed("aa");
    manager->on_new_row();

    std::stringstream buffer(std::ios_base::in | std::ios_base::out | std::ios_base::binary);
    {
        io::OStream out(buffer.rdbuf());
        out.write_header();
        game.save(out);
        io::write_shared(out, manager);
        ASSERT_FALSE(out.failed());
    }
    ScoringGame other;
    std::shared_ptr<lx::RPGLevelManager> read;
    {
        io::IStream in(buffer.rdbuf());
        in.read_header();
        other.load(in);
        io::read_shared(in, read);
        ASSERT_FALSE(in.failed());
    }
    ASSERT_NE(read, nullptr);
    const lx::RPGLevel& level = *read->level();
    ASSERT_EQ(level.task_count(), 3);
    EXPECT_EQ(level.task_remaining(0), 1);
    EXPECT_EQ(level.task_remaining(1), 1);
    EXPECT_EQ(level.entry(2).price, 38);
    EXPECT_EQ(read->pool().next_index(), 1);
    EXPECT_FLOAT_EQ(read->pool().multiplier(), 1.25f);
    // The loaded manager pays through the loaded game link.
    read->on_new_row();
    EXPECT_EQ(other.stat.total(), 20);
    EXPECT_EQ(game.stat.total(), 0);
}

} // namespace
