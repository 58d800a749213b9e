// The three current tasks: events passed on, progress, completion, replacement and pay.
#include "TasksFixture.h"

#include <gtest/gtest.h>

#include <ostream>

#include <functional>
#include <map>
#include <set>
#include <stdexcept>

namespace {

using namespace taskstest;

// Fixture for the level tests: dir holds the tasks files written for each test, and game supplies
// the link that the managers pay completed tasks through, which is read back from game.stat.
class Level : public ::testing::Test {
protected:
    // Writes the given entries into a tasks file inside dir with pool_file, then reads that file
    // into a TaskPool.
    lx::TaskPool pool(const std::string& entries) { return lx::TaskPool(pool_file(dir, entries)); }
    testsupport::TempDir dir;
    ScoringGame game;
};

// Two pool items give three entries: item 0, item 1, then item 0 again after the wrap, priced at
// 10 × 1.25 = 12.5, which rounds half up to 13. Both 'a' entries have a count of 2, so the demand
// for 'a' is 2 + 2 = 4. An index of -1 or 3 throws std::out_of_range from the entry, remaining and
// progress getters alike.
TEST_F(Level, TheManagerDrawsThreeLinkedTasksFromThePool)
{
    lx::RPGLevelManager manager(game.link(), pool("<t type=\"letter\" letter=\"a\" count=\"2\" price=\"10\"/>\n"
                                                  "<t type=\"word_len\" word_len=\"4\" count=\"3\" price=\"20\"/>\n"));
    const lx::RPGLevel& level = *manager.level();
    ASSERT_EQ(level.task_count(), 3);
    EXPECT_EQ(level.entry(2).price, 13);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(&level.entry(i).task->level(), &level);
    // Entry 1 is the word_len item, so its total is that item's count of 3.
    EXPECT_EQ(level.task_total(1), 3);
    EXPECT_EQ(manager.letter_demand('a'), 4);
    EXPECT_EQ(manager.letter_demand('b'), 0);
    EXPECT_THROW(level.entry(3), std::out_of_range);
    EXPECT_THROW(level.task_remaining(-1), std::out_of_range);
    EXPECT_THROW(level.task_progress(3), std::out_of_range);
}

// A letter task with a count of 2 gets 7 at once. It completes exactly once, its remaining count
// stops at 0 rather than going negative, and later progress on it reports false.
TEST_F(Level, AnOvershootCompletesOnceAndTheSurplusIsLost)
{
    lx::RPGLevelManager manager(game.link(), pool("<t type=\"letter\" letter=\"a\" count=\"2\" price=\"10\"/>\n"
                                                  "<t type=\"first_row\" count=\"5\" price=\"20\"/>\n"));
    lx::RPGLevel& level = *manager.level();
    const lx::RPGTaskRef first = level.entry(0).task;
    int completed = 0;
    lx::RPGLevel spare(game.link());
    // The callback sees the entry clamped to 0 before it is replaced.
    level.set_task_complete_callback([&](int index) {
        ++completed;
        EXPECT_EQ(level.task_remaining(index), 0);
    });
    // The true result is what signals that this call completed the entry.
    EXPECT_TRUE(level.progress(first.get(), 7));
    EXPECT_EQ(completed, 1);
    EXPECT_EQ(level.task_remaining(0), 0);
    EXPECT_FALSE(level.progress(first.get(), 1)) << "a complete entry is done with";
    EXPECT_EQ(level.task_remaining(0), 0);
    // A null task matches no entry, so progress reports false and the callback is not called.
    EXPECT_FALSE(level.progress(nullptr, 1));
    EXPECT_EQ(completed, 1);
}

// The pool holds 'a'(10), 'a'(10), row(100) and 'a'(1000), and the level starts with the first
// three. A single removal of "a" completes entries 0 and 1 and pays 20. Entry 0 is refilled with
// item 3 ('a' at 1000). Entry 1 is refilled with item 0 after the wrap, at 13. Neither new task
// counts the event that made room for it, so each still has 1 remaining.
TEST_F(Level, OneEventCompletesTwoEqualTasksAndTheirReplacementsWaitForTheNext)
{
    lx::RPGLevelManager manager(game.link(), pool("<t type=\"letter\" letter=\"a\" count=\"1\" price=\"10\"/>\n"
                                                  "<t type=\"letter\" letter=\"a\" count=\"1\" price=\"10\"/>\n"
                                                  "<t type=\"first_row\" count=\"1\" price=\"100\"/>\n"
                                                  "<t type=\"letter\" letter=\"a\" count=\"1\" price=\"1000\"/>\n"));
    lx::RPGLevel& level = *manager.level();
    const lx::RPGTaskRef old_first = level.entry(0).task;
    manager.on_letters_removed("a");
    EXPECT_EQ(game.stat.total(), 20);
    // Entry 0 became the fourth item, an 'a' task itself: not visited again in this event.
    EXPECT_NE(level.entry(0).task, old_first);
    // A replaced task is unlinked from the level.
    EXPECT_FALSE(old_first->is_linked());
    EXPECT_EQ(level.entry(0).price, 1000);
    EXPECT_EQ(level.task_remaining(0), 1);
    EXPECT_EQ(level.entry(1).price, 13);
    EXPECT_EQ(level.task_remaining(1), 1);
    EXPECT_EQ(level.task_remaining(2), 1);
    // Only the 'a' in "xa" counts. It completes both new 'a' tasks, adding 1000 + 13, and the row
    // task at entry 2 stays at 1.
    manager.on_letters_removed("xa");
    EXPECT_EQ(game.stat.total(), 20 + 1000 + 13);
}

TEST_F(Level, ThePriceIsPaidWithoutAPointsEventAndAtTheMultiplierItWasHandedOutWith)
{
    lx::RPGLevelManager manager(game.link(), pool("<t type=\"first_row\" count=\"2\" price=\"30\"/>\n"));
    // Three tasks at 30, 38 and 45; the pool now stands at 1.5.
    EXPECT_FLOAT_EQ(manager.pool().multiplier(), 1.5f);
    // The first row leaves every entry with 1 remaining, so nothing has been paid yet.
    manager.on_new_row();
    EXPECT_EQ(game.stat.total(), 0);
    manager.on_new_row();
    EXPECT_EQ(game.stat.total(), 30 + 38 + 45);
    // Payment reaches the game without producing any event on the spy.
    EXPECT_EQ(game.spy.events, 0);
    // The first replacement is drawn at 1.75: 30 × 1.75 = 52.5, which rounds to 53.
    EXPECT_EQ(manager.level()->entry(0).price, 53);
}

// All three entries are drawn at multiplier 1 and each has a count of 1, so one row completes all
// of them and every price is paid. The refills at 1.25 give 13 and 25, but 2000000000 × 1.25 =
// 2.5e9 is past the int range, so entry 2 keeps its finished task and the failure is logged.
TEST_F(Level, APriceThePoolCannotMakeLeavesTheCompletedTaskInPlaceAndTheLevelGoesOn)
{
    gametest::GameLogSink log;
    // At the first wrap (1.25) the third price passes the int range.
    lx::RPGLevelManager manager(game.link(), pool("<t type=\"first_row\" count=\"1\" price=\"10\"/>\n"
                                                  "<t type=\"first_row\" count=\"1\" price=\"20\"/>\n"
                                                  "<t type=\"first_row\" count=\"1\" price=\"2000000000\"/>\n"));
    lx::RPGLevel& level = *manager.level();
    const lx::RPGTaskRef third = level.entry(2).task;
    EXPECT_NO_THROW(manager.on_new_row());
    EXPECT_EQ(game.stat.total(), 10 + 20 + 2000000000) << "every completed task pays";
    EXPECT_EQ(level.entry(0).price, 13);
    EXPECT_EQ(level.entry(1).price, 25);
    EXPECT_EQ(level.entry(2).task, third) << "no task replaces it";
    EXPECT_EQ(level.task_remaining(2), 0);
    EXPECT_NE(log.text().find("No task replaces the completed one: "), std::string::npos) << log.text();
    // The level plays on: the other two tasks still complete and are replaced.
    EXPECT_NO_THROW(manager.on_new_row());
    // Only the two refilled entries pay on the second row; entry 2 stays at 0 and pays nothing
    // more.
    EXPECT_EQ(game.stat.total(), 10 + 20 + 2000000000 + 13 + 25);
    EXPECT_EQ(level.task_remaining(2), 0);
}

// A single "cat" item gives three entries at 10, 13 (12.5) and 15 (10 × 1.5). One submission of
// "cat" completes all three, and each entry is replaced while its own handler is still running.
TEST_F(Level, ATaskReplacedInItsOwnHandlerOutlivesTheHandler)
{
    lx::RPGLevelManager manager(game.link(), pool("<t type=\"concrete_word\" word=\"cat\" price=\"10\"/>\n"));
    std::vector<std::weak_ptr<lx::RPGTask>> old;
    for (int i = 0; i < 3; ++i)
        old.push_back(manager.level()->entry(i).task);
    gametest::LettersWord cat("cat");
    manager.on_word_submitted(&cat); // sanitizers catch a task freed under its handler
    // Every weak pointer has expired, so the level holds none of the old tasks once the event is
    // over.
    for (const auto& task : old)
        EXPECT_TRUE(task.expired());
    // The fresh "cat" replacements do not count the submission that made room for them, so only
    // the three original prices are paid.
    EXPECT_EQ(game.stat.total(), 10 + 13 + 15);
}

// task_words collects only the concrete words, in entry order; the points task in between adds
// nothing.
TEST_F(Level, TaskWordsAreTheConcreteWordsInEntryOrder)
{
    lx::RPGLevelManager manager(game.link(), pool("<t type=\"concrete_word\" word=\"dog\" price=\"10\"/>\n"
                                                  "<t type=\"points\" count=\"100\" price=\"10\"/>\n"
                                                  "<t type=\"concrete_word\" word=\"owl\" price=\"10\"/>\n"));
    std::vector<std::string> words;
    manager.level()->task_words(words);
    EXPECT_EQ(words, (std::vector<std::string>{"dog", "owl"}));
    // "dog" and "owl" each contain one 'o', so the demand is 2.
    EXPECT_EQ(manager.letter_demand('o'), 2);
}

// ---- the five kinds, each counting its own event

struct KindCase {
    const char* name;
    std::function<lx::RPGTaskRef()> make;
    std::function<void(lx::RPGLevel&)> event;
    int amount;
};

// Lets gtest print a case by its name.
void PrintTo(const KindCase& c, std::ostream* os)
{
    *os << c.name;
}


class KindCounts : public ::testing::TestWithParam<KindCase> {};

// Count 1000 at price 10 means no case can complete the task, so the drop in the remaining count
// equals exactly what the event counted.
TEST_P(KindCounts, ItsOwnEventByTheExpectedAmount)
{
    const KindCase& c = GetParam();
    const lx::RPGTaskRef task = c.make();
    // In the braces the task comes first, then the price, then the count.
    auto level = level_of({{task, 10, 1000}});
    c.event(*level);
    EXPECT_EQ(level->task_remaining(0), 1000 - c.amount);
}

// Wraps the letters in a LettersWord and sends it to the level as a submitted word.
void submit(lx::RPGLevel& level, const std::string& letters)
{
    gametest::LettersWord word(letters);
    level.on_word_submitted(&word);
}

// Each factory returns a fresh task on every call, so no task is shared between test instances.
const auto word_task = [](const char* word) { return [=] { return std::make_shared<lx::RPGTaskConcreteWord>(word); }; };
const auto letter_task = [](char letter) { return [=] { return std::make_shared<lx::RPGTaskLetter>(letter); }; };
const auto length_task = [](int length) { return [=] { return std::make_shared<lx::RPGTaskWordLen>(length); }; };
const auto row_task = [] { return std::make_shared<lx::RPGFirstRowTask>(); };
const auto points_task = [] { return std::make_shared<lx::RPGTaskPoints>(); };
// Event makers that capture their arguments and fire the event on whatever level they are given.
const auto submitted = [](const char* letters) { return [=](lx::RPGLevel& level) { submit(level, letters); }; };
const auto removed = [](const char* letters) { return [=](lx::RPGLevel& level) { level.on_letters_removed(letters); }; };
const auto row = [](lx::RPGLevel& level) { level.on_new_row(); };
const auto points = [](int amount, bool counted) {
    return [=](lx::RPGLevel& level) { level.on_points(amount, counted); };
};

// A concrete word counts only an exact submission, so "cats" counts 0. A letter task counts every
// occurrence in removed letters, so "abaca" counts 3. A word length task counts any word at least
// that long. Points are counted by their amount, and only when the flag is true. No kind counts
// any other kind's event.
INSTANTIATE_TEST_SUITE_P(Tasks, KindCounts,
    ::testing::Values(KindCase{"word_exact", word_task("cat"), submitted("cat"), 1},
                      KindCase{"word_longer", word_task("cat"), submitted("cats"), 0},
                      KindCase{"word_other_event", word_task("cat"), removed("cat"), 0},
                      KindCase{"letter_three", letter_task('a'), removed("abaca"), 3},
                      KindCase{"letter_absent", letter_task('a'), removed("xyz"), 0},
                      KindCase{"letter_on_submit", letter_task('a'), submitted("aaa"), 0},
                      KindCase{"length_equal", length_task(5), submitted("house"), 1},
                      KindCase{"length_longer", length_task(5), submitted("houses"), 1},
                      KindCase{"length_shorter", length_task(5), submitted("hous"), 0},
                      KindCase{"row", row_task, row, 1},
                      KindCase{"row_on_points", row_task, points(40, true), 0},
                      KindCase{"points_counted", points_task, points(40, true), 40},
                      KindCase{"points_not_counted", points_task, points(40, false), 0},
                      KindCase{"points_on_row", points_task, row, 0}),
    [](const ::testing::TestParamInfo<KindCase>& info) { return std::string(info.param.name); });

// letter_count returns the number of occurrences in a concrete word, 1 for a letter task's own
// letter, and 0 for a word length task. Clones keep the parameter, but copy-constructing a
// concrete word throws std::runtime_error.
TEST(Kinds, LetterCountsAndClonesKeepTheParameters)
{
    const lx::RPGTaskConcreteWord word("banana");
    EXPECT_EQ(word.letter_count('a'), 3);
    EXPECT_EQ(word.letter_count('z'), 0);
    EXPECT_EQ(lx::RPGTaskLetter('k').letter_count('k'), 1);
    EXPECT_EQ(lx::RPGTaskLetter('k').letter_count('a'), 0);
    EXPECT_EQ(lx::RPGTaskWordLen(4).letter_count('a'), 0);
    EXPECT_EQ(dynamic_cast<lx::RPGTaskConcreteWord&>(*word.clone()).word(), "banana");
    EXPECT_EQ(dynamic_cast<lx::RPGTaskLetter&>(*lx::RPGTaskLetter('k').clone()).letter(), 'k');
    EXPECT_EQ(dynamic_cast<lx::RPGTaskWordLen&>(*lx::RPGTaskWordLen(6).clone()).length(), 6);
    EXPECT_THROW(lx::RPGTaskConcreteWord copy(word), std::runtime_error);
}

// "*5" yields a dictionary word of length 5, and each clone draws again. Across 40 clones more
// than one of the five five-letter words shows up, and "cat" never does. A zero length, no length,
// a non-number, or a length with no dictionary words all give "none".
TEST(Kinds, StarPatternsDrawDictionaryWordsOfThatLength)
{
    SmallDictionary dictionary({"cat", "apple", "house", "plant", "tiger", "bread"});
    const lx::RPGTaskConcreteWord prototype("*5");
    EXPECT_EQ(prototype.word().size(), 5u);
    EXPECT_EQ(prototype.pattern(), "*5");
    std::set<std::string> drawn;
    for (int i = 0; i < 40; ++i)
        drawn.insert(dynamic_cast<lx::RPGTaskConcreteWord&>(*prototype.clone()).word());
    EXPECT_GT(drawn.size(), 1u);
    EXPECT_EQ(drawn.count("cat"), 0u);
    for (const char* pattern : {"*0", "*", "*x", "*9"})
        EXPECT_EQ(lx::RPGTaskConcreteWord(pattern).word(), "none") << pattern;
}

// The type must match exactly: "Points" and a missing type both give null. A letter attribute of
// "xyz" keeps only its first character.
TEST(Kinds, CreatedByTheExactTypeName)
{
    using Attributes = std::map<std::string, std::string>;
    EXPECT_NE(dynamic_cast<lx::RPGTaskConcreteWord*>(
                  lx::create_task_by_type(Attributes{{"type", "concrete_word"}, {"word", "cat"}}).get()),
              nullptr);
    const auto letter = lx::create_task_by_type(Attributes{{"type", "letter"}, {"letter", "xyz"}});
    EXPECT_EQ(dynamic_cast<lx::RPGTaskLetter&>(*letter).letter(), 'x');
    const auto length = lx::create_task_by_type(Attributes{{"type", "word_len"}, {"word_len", "6"}});
    EXPECT_EQ(dynamic_cast<lx::RPGTaskWordLen&>(*length).length(), 6);
    EXPECT_NE(dynamic_cast<lx::RPGFirstRowTask*>(lx::create_task_by_type(Attributes{{"type", "first_row"}}).get()),
              nullptr);
    EXPECT_NE(dynamic_cast<lx::RPGTaskPoints*>(lx::create_task_by_type(Attributes{{"type", "points"}}).get()), nullptr);
    EXPECT_EQ(lx::create_task_by_type(Attributes{{"type", "Points"}}), nullptr);
    EXPECT_EQ(lx::create_task_by_type(Attributes{}), nullptr);
}

// The manager has an empty game link, and the level outlives it through its shared pointer. A
// later row still completes the level's task to 0.
TEST(LevelOwner, ALevelThatOutlivesItsManagerCompletesWithoutCallingBack)
{
    testsupport::TempDir dir;
    std::shared_ptr<lx::RPGLevel> level;
    {
        lx::RPGLevelManager manager({}, lx::TaskPool(pool_file(dir, "<t type=\"first_row\" price=\"10\"/>\n")));
        level = manager.level();
    }
    level->on_new_row(); // sanitizers catch a call into the destroyed manager
    EXPECT_EQ(level->task_remaining(0), 0);
}

} // namespace
