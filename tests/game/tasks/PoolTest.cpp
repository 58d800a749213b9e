// The task pool read from the tasks file: order, wraps, prices and the entries it skips.
#include "TasksFixture.h"

#include <gtest/gtest.h>

#include <ostream>
#include <stdexcept>

namespace {

using namespace taskstest;

// One price check: base is the only item's price, difficult_inc is the text written to the file,
// and price is the expected price of draw number call.
struct PriceCase {
    const char* name;
    int base;
    const char* difficult_inc;
    int call; // 1 is the first task handed out
    int price;
};

void PrintTo(const PriceCase& c, std::ostream* os)
{
    *os << c.name;
}


class PriceOverWraps : public ::testing::TestWithParam<PriceCase> {};

// With a single item, every draw after the first wraps the pool, so draw n is priced at base × (1
// + (n − 1) × inc), rounded half up.
TEST_P(PriceOverWraps, IsTheBaseTimesTheMultiplierRoundedHalfUp)
{
    const PriceCase& c = GetParam();
    testsupport::TempDir dir;
    gametest::GameLogSink log;
    lx::TaskPool pool(pool_file(dir, "<t type=\"first_row\" price=\"" + std::to_string(c.base) + "\"/>\n",
                                c.difficult_inc));
    lx::PricedTask task;
    for (int i = 0; i < c.call; ++i)
        task = pool.next();
    EXPECT_EQ(task.price, c.price);
}

// The expected prices: 30 × 1.25 = 37.5 → 38, 10 × 1.25 = 12.5 → 13, 9 × 1.25 = 11.25 → 11, 30 ×
// 1.5 = 45 and 10 × 1.3 = 13. A step of 0 keeps 7 at every draw.
INSTANTIATE_TEST_SUITE_P(Pool, PriceOverWraps,
    ::testing::Values(PriceCase{"p30_first_pass", 30, "0.25", 1, 30}, PriceCase{"p30_one_wrap", 30, "0.25", 2, 38},
                      PriceCase{"p10_one_wrap", 10, "0.25", 2, 13}, PriceCase{"p9_one_wrap", 9, "0.25", 2, 11},
                      PriceCase{"p30_two_wraps", 30, "0.25", 3, 45}, PriceCase{"p10_three_wraps_of_0_1", 10, "0.1", 4, 13},
                      PriceCase{"p7_no_step", 7, "0", 5, 7}),
    [](const ::testing::TestParamInfo<PriceCase>& info) { return std::string(info.param.name); });

// One refused value: good_calls counts the draws that succeed before the throw, and logged is the
// log text that follows the file name and ": ".
struct RefusedCase {
    const char* name;
    const char* price;
    const char* difficult_inc;
    int good_calls; // tasks handed out before the refusal; -1: the file itself is refused
    const char* logged;
};

void PrintTo(const RefusedCase& c, std::ostream* os)
{
    *os << c.name;
}

class RefusedTaskValue : public ::testing::TestWithParam<RefusedCase> {};

// A value refused while the file is read makes the TaskPool constructor throw std::domain_error. A
// price that only leaves the int range after a wrap throws on the first draw that needs it. Either
// way the log names the file and the attribute's path.
TEST_P(RefusedTaskValue, ThrowsTheConversionErrorAndLogsTheFileAndTheKey)
{
    const RefusedCase& c = GetParam();
    testsupport::TempDir dir;
    gametest::GameLogSink log;
    const std::string file =
        pool_file(dir, std::string("<t type=\"first_row\" price=\"") + c.price + "\"/>\n", c.difficult_inc);
    if (c.good_calls < 0) {
        EXPECT_THROW(lx::TaskPool{file}, std::domain_error);
    } else {
        lx::TaskPool pool(file);
        for (int i = 0; i < c.good_calls; ++i)
            EXPECT_NO_THROW(pool.next()) << "task " << i + 1;
        EXPECT_THROW(pool.next(), std::domain_error);
    }
    EXPECT_NE(log.text().find(file + ": " + c.logged), std::string::npos) << log.text();
}

// 2147483648 is one past the int maximum. 2147483000 × 1.25 ≈ 2.68e9 is in range at draw 1 but not
// at draw 2, and the negative price fails the same way below the int minimum. NaN and infinite
// steps are refused outright.
INSTANTIATE_TEST_SUITE_P(Pool, RefusedTaskValue,
    ::testing::Values(
        RefusedCase{"price_past_int", "2147483648", "0.25", -1,
                    "common_tasks/t/@price = \"2147483648\": Cannot convert value to Int"},
        RefusedCase{"difficult_inc_nan", "10", "nan", -1,
                    "common_tasks/@difficult_inc = \"nan\": Cannot convert value to float"},
        RefusedCase{"difficult_inc_infinite", "10", "inf", -1,
                    "common_tasks/@difficult_inc = \"inf\": Cannot convert value to float"},
        RefusedCase{"price_near_int_max_after_a_wrap", "2147483000", "0.25", 1,
                    "common_tasks/t/@price = \"2147483000\" times 1.25: Cannot convert value to Int"},
        RefusedCase{"price_near_int_min_after_a_wrap", "-2147483000", "0.25", 1,
                    "common_tasks/t/@price = \"-2147483000\" times 1.25: Cannot convert value to Int"}),
    [](const ::testing::TestParamInfo<RefusedCase>& info) { return std::string(info.param.name); });

// The element names a and b make no difference. An item without a count gets 1. The prices run 30,
// 20, then 38 and 25 at 1.25, then 45 at 1.5. After five draws the next index is 1 and the
// multiplier is 1.5.
TEST(Pool, HandsOutInFileOrderAndRaisesThePricesAtEveryWrap)
{
    testsupport::TempDir dir;
    lx::TaskPool pool(pool_file(dir, "<a type=\"letter\" letter=\"e\" count=\"4\" price=\"30\"/>\n"
                                     "<b type=\"word_len\" word_len=\"5\" price=\"20\"/>\n"));
    EXPECT_FLOAT_EQ(pool.difficult_inc(), 0.25f);
    const std::vector<std::pair<int, int>> expected = {{30, 4}, {20, 1}, {38, 4}, {25, 1}, {45, 4}};
    for (const auto& [price, count] : expected) {
        const lx::PricedTask task = pool.next();
        EXPECT_EQ(task.price, price);
        EXPECT_EQ(task.count, count);
    }
    EXPECT_EQ(pool.next_index(), 1);
    EXPECT_FLOAT_EQ(pool.multiplier(), 1.5f);
}

// With a step of 0.5 the multiplier reads 1, 1.5, 2 and 2.5 after each draw. Every draw is a new
// unlinked clone, distinct from the stored item and from the previous draw.
TEST(Pool, OfOneItemGivesThatItemEveryTimeAsAFreshUnlinkedClone)
{
    testsupport::TempDir dir;
    lx::TaskPool pool(pool_file(dir, "<t type=\"letter\" letter=\"q\" count=\"2\" price=\"10\"/>\n", "0.5"));
    ASSERT_EQ(pool.items().size(), 1u);
    std::vector<lx::RPGTaskRef> seen;
    for (int i = 0; i < 4; ++i) {
        const lx::PricedTask task = pool.next();
        const auto* letter = dynamic_cast<lx::RPGTaskLetter*>(task.task.get());
        ASSERT_NE(letter, nullptr);
        EXPECT_EQ(letter->letter(), 'q');
        EXPECT_NE(task.task, pool.items()[0].task);
        EXPECT_FALSE(task.task->is_linked());
        EXPECT_FLOAT_EQ(pool.multiplier(), 1.0f + 0.5f * static_cast<float>(i));
        seen.push_back(task.task);
    }
    EXPECT_NE(seen[0], seen[1]);
}

// Twelve of the thirteen entries are skipped and logged: an unknown or wrongly cased type, a
// missing price, letter, word, word_len or type, the word patterns "*9", "*" and "*x", and
// word_len values of 0 and -3. Only "*5" survives, and with this dictionary it can only be
// "house".
TEST(Pool, SkipsAndLogsEveryEntryThatCannotMakeATask)
{
    testsupport::TempDir dir;
    SmallDictionary dictionary({"cat", "house"});
    gametest::GameLogSink log;
    lx::TaskPool pool(pool_file(dir, "<t type=\"jump\" price=\"10\"/>\n"
                                     "<t type=\"Letter\" letter=\"a\" price=\"10\"/>\n"
                                     "<t type=\"letter\" letter=\"a\"/>\n"
                                     "<t type=\"letter\" price=\"10\"/>\n"
                                     "<t type=\"concrete_word\" price=\"10\"/>\n"
                                     "<t type=\"concrete_word\" word=\"*9\" price=\"10\"/>\n"
                                     "<t type=\"concrete_word\" word=\"*\" price=\"10\"/>\n"
                                     "<t type=\"concrete_word\" word=\"*x\" price=\"10\"/>\n"
                                     "<t type=\"word_len\" word_len=\"0\" price=\"10\"/>\n"
                                     "<t type=\"word_len\" word_len=\"-3\" price=\"10\"/>\n"
                                     "<t type=\"word_len\" price=\"10\"/>\n"
                                     "<t type=\"concrete_word\" word=\"*5\" price=\"70\"/>\n"
                                     "<t price=\"10\"/>\n"));
    ASSERT_EQ(pool.items().size(), 1u);
    const auto* word = dynamic_cast<lx::RPGTaskConcreteWord*>(pool.items()[0].task.get());
    ASSERT_NE(word, nullptr);
    EXPECT_EQ(word->word(), "house");
    const std::string text = log.text();
    std::size_t skipped = 0;
    for (std::size_t at = text.find("Skipped common task"); at != std::string::npos;
         at = text.find("Skipped common task", at + 1))
        ++skipped;
    EXPECT_EQ(skipped, 12u) << text;
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(dynamic_cast<lx::RPGTaskConcreteWord*>(pool.next().task.get())->word(), "house");
}

// A missing file and a file with no entries behave the same way: the pool is empty, next() returns
// a null task, and the manager builds a level with no entries that takes events and answers a
// demand of 0.
TEST(Pool, WithoutAFileOrWithoutEntriesLogsAndHandsOutNothing)
{
    testsupport::TempDir dir;
    for (const std::string& file : {dir.file("missing.xml"), pool_file(dir, "")}) {
        gametest::GameLogSink log;
        lx::TaskPool pool(file);
        EXPECT_TRUE(pool.empty());
        EXPECT_EQ(pool.next().task, nullptr);
        EXPECT_NE(log.text().find("No tasks to hand out"), std::string::npos) << log.text();

        lx::RPGLevelManager manager({}, lx::TaskPool(file));
        ASSERT_NE(manager.level(), nullptr);
        EXPECT_EQ(manager.level()->task_count(), 0);
        manager.on_new_row();
        EXPECT_EQ(manager.letter_demand('a'), 0);
    }
}

// A count of 0 makes each task complete from the start. A new row neither pays nor replaces it,
// and its progress reads 1.0.
TEST(Pool, ACountOfZeroStartsCompleteAndNeverHearsAnEvent)
{
    testsupport::TempDir dir;
    lx::RPGLevelManager manager({}, lx::TaskPool(pool_file(dir, "<t type=\"first_row\" count=\"0\" price=\"5\"/>\n")));
    lx::RPGLevel& level = *manager.level();
    ASSERT_EQ(level.task_count(), 3);
    const lx::RPGTaskRef first = level.entry(0).task;
    manager.on_new_row();
    EXPECT_EQ(level.entry(0).task, first);
    EXPECT_EQ(level.task_remaining(0), 0);
    EXPECT_FLOAT_EQ(level.task_progress(0), 1.0f);
}

} // namespace
