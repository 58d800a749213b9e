#include "platform/system/clipboard.h"
#include "platform/system/clock.h"
#include "platform/system/message_box.h"
#include "platform/system/open_url.h"
#include "platform/system/single_instance.h"
#include "platform/system/utf8.h"

#include "support/ScopedEnvironment.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <thread>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

using testsupport::TempDir;

TEST(Utf8, ConvertsTheCodePageBothWays)
{
    const std::string cyrillic = "\xCF\xF0\xE8\xE2\xE5\xF2"; // "Привет" in Windows-1251
    const std::string utf8 = platform::utf8_from_8bit(cyrillic);
    EXPECT_EQ(utf8, "\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82");
    EXPECT_EQ(platform::utf8_to_8bit(utf8), cyrillic);
    EXPECT_EQ(platform::utf8_to_8bit("a\xE2\x82\xAC" "b"), "a\x88" "b") << "the euro sign has a byte";
    EXPECT_EQ(platform::utf8_to_8bit("\xE4\xB8\xAD"), "?") << "no byte for a CJK character";
    // Malformed input: stray continuation, truncated sequence, overlong form, surrogate.
    EXPECT_EQ(platform::utf8_to_8bit("x\x80y"), "x?y");
    EXPECT_EQ(platform::utf8_to_8bit("x\xD0"), "x?");
    EXPECT_EQ(platform::utf8_to_8bit("\xC0\xAF"), "??");
    EXPECT_EQ(platform::utf8_to_8bit("\xED\xA0\x80"), "???");
}

TEST(MessageBox, HandlerSeesEveryRequest)
{
    platform::MessageBoxRequest seen;
    platform::set_message_box_handler([&](const platform::MessageBoxRequest& r) {
        seen = r;
        return platform::message_no;
    });
    const int answer = platform::show_message_box({"Keep it?", "Question", platform::MessageButtons::YesNo, platform::MessageIcon::Question});
    platform::set_message_box_handler({});
    EXPECT_EQ(answer, platform::message_no);
    EXPECT_EQ(seen.text, "Keep it?");
    EXPECT_EQ(seen.caption, "Question");
    EXPECT_EQ(seen.buttons, platform::MessageButtons::YesNo);
}

TEST(MessageBox, HeadlessGoesToStandardErrorWithTheDefaultAnswer)
{
    platform::detail::set_message_box_headless(true);
    struct Case {
        platform::MessageButtons buttons;
        int answer;
    };
    for (const Case c : {Case{platform::MessageButtons::Ok, platform::message_ok}, Case{platform::MessageButtons::OkCancel, platform::message_ok},
                         Case{platform::MessageButtons::YesNo, platform::message_yes},
                         Case{platform::MessageButtons::YesNoCancel, platform::message_yes}}) {
        testing::internal::CaptureStderr();
        const int answer = platform::show_message_box({"Invalid command line parameter: -x\xE9", "FATAL ERROR", c.buttons, platform::MessageIcon::Error});
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(answer, c.answer);
        EXPECT_EQ(err, "FATAL ERROR: Invalid command line parameter: -x\xD0\xB9\n");
    }
    platform::detail::set_message_box_headless(false);
}

// The system's box runs in a child process of the thread that shows it, which waits for
// it: here a child that waits for good. The wait over, the notice ends it; its text went
// to standard error, once.
TEST(MessageBox, AWaitNoticeClosesItsBoxWhenTheWaitIsOver)
{
    std::atomic<pid_t> box{0};
    std::atomic<int> shown{0};
    platform::set_message_box_handler([&](const platform::MessageBoxRequest& r) {
        ++shown;
        EXPECT_EQ(r.text, "Waiting\nfor it");
        const pid_t child = ::fork();
        if (child == 0) {
            for (;;)
                ::pause();
        }
        box = child;
        int status = 0;
        while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
        }
        return platform::message_ok;
    });
    testing::internal::CaptureStderr();
    const auto began = std::chrono::steady_clock::now();
    {
        platform::WaitNotice notice({"Waiting\nfor it", "Lexorb", platform::MessageButtons::Ok, platform::MessageIcon::Information});
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (box == 0 && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        ASSERT_NE(box.load(), 0) << "no box came up";
    }
    const double closed_after = std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
    const std::string err = testing::internal::GetCapturedStderr();
    platform::set_message_box_handler({});
    EXPECT_EQ(shown, 1);
    EXPECT_TRUE(::kill(box, 0) != 0 && errno == ESRCH) << "the box's process is still there";
    EXPECT_LT(closed_after, 30.0);
    EXPECT_EQ(err, "Lexorb: Waiting\nfor it\n");
}

TEST(Clipboard, ProcessClipboardWithoutWindowSystem)
{
    ASSERT_TRUE(platform::set_clipboard_text("copy \xF1\xEB\xEE\xE2\xEE"));
    EXPECT_EQ(platform::clipboard_text(), "copy \xF1\xEB\xEE\xE2\xEE");
    ASSERT_TRUE(platform::set_clipboard_text(std::string("cut\0here", 8)));
    EXPECT_EQ(platform::clipboard_text(), "cut");
}

TEST(SingleInstance, SecondInstanceNotifiesTheFirst)
{
    TempDir dir;
    platform::SingleInstance first("LexorbMutex", dir.path());
    ASSERT_TRUE(first.is_first());
    std::uint32_t w = 9, l = 9;
    EXPECT_FALSE(first.poll(w, l)) << "nothing waits yet";
    EXPECT_FALSE(first.notify_first(0, 0)) << "the first instance has nobody to notify";
    {
        platform::SingleInstance second("LexorbMutex", dir.path());
        EXPECT_FALSE(second.is_first());
        EXPECT_TRUE(second.notify_first(0, 0));
        EXPECT_TRUE(second.notify_first(7, 0xFFFFFFFFu));
    }
    ASSERT_TRUE(first.poll(w, l));
    EXPECT_EQ(w, 0u);
    EXPECT_EQ(l, 0u);
    ASSERT_TRUE(first.poll(w, l));
    EXPECT_EQ(w, 7u);
    EXPECT_EQ(l, 0xFFFFFFFFu);
    EXPECT_FALSE(first.poll(w, l));

    // Another name is another instance.
    platform::SingleInstance other("OtherMutex", dir.path());
    EXPECT_TRUE(other.is_first());
}

// A later instance sees whether the first takes its notification: not while the first's
// loop does not read (stuck), and as soon as it does; and it can name the first's process.
TEST(SingleInstance, ALaterInstanceSeesWhetherTheFirstTakesItsNotification)
{
    TempDir dir;
    platform::SingleInstance first("LexorbMutex", dir.path());
    ASSERT_TRUE(first.is_first());
    platform::SingleInstance later("LexorbMutex", dir.path());
    ASSERT_FALSE(later.is_first());
    EXPECT_EQ(later.holder(), static_cast<long>(::getpid()));
    EXPECT_FALSE(later.notification_taken(std::chrono::milliseconds(0))) << "nothing was handed over yet";

    ASSERT_TRUE(later.notify_first(0, 0));
    EXPECT_FALSE(later.notification_taken(std::chrono::milliseconds(200))) << "the first has not read";
    // A notification of an earlier start that was never taken is still there.
    ASSERT_TRUE(later.notify_first(0, 0));
    EXPECT_FALSE(later.notification_taken(std::chrono::milliseconds(50)));
    std::thread reader([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        std::uint32_t w = 0, l = 0;
        while (first.poll(w, l)) {
        }
    });
    EXPECT_TRUE(later.notification_taken(std::chrono::seconds(60)));
    reader.join();
}

TEST(SingleInstance, NameIsFreeAgainOnceTheFirstEnds)
{
    TempDir dir;
    auto first = std::make_unique<platform::SingleInstance>("a/../b", dir.path());
    ASSERT_TRUE(first->is_first());
    EXPECT_TRUE(std::filesystem::exists(dir.file("a_.._b.lock"))) << "separators never reach the path";
    first.reset();
    platform::SingleInstance again("a/../b", dir.path());
    EXPECT_TRUE(again.is_first());
    platform::SingleInstance later("a/../b", dir.path());
    EXPECT_FALSE(later.is_first());
}

TEST(SingleInstance, LeftoverFileInPlaceOfThePipeIsReplaced)
{
    TempDir dir;
    testsupport::write_file(dir.file("P.notify"), "stale");
    platform::SingleInstance first("P", dir.path());
    ASSERT_TRUE(first.is_first());
    platform::SingleInstance second("P", dir.path());
    EXPECT_TRUE(second.notify_first(3, 4));
    std::uint32_t w = 0, l = 0;
    EXPECT_TRUE(first.poll(w, l));
    EXPECT_EQ(w, 3u);
}

namespace {

// Processes of a test, ended (killed) when it ends however it ends.
struct Processes {
    std::vector<pid_t> pids;
    ~Processes()
    {
        for (const pid_t pid : pids) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, nullptr, 0); // a grandchild is not ours to wait for: that fails at once
        }
    }
};

// From a holder of names: forks a child that stands for the system's box (it pauses for
// good), and returns once the child has run its fork handlers; its process id, or -1.
pid_t fork_a_box()
{
    int started[2];
    if (::pipe(started) != 0)
        return -1;
    const pid_t box = ::fork();
    if (box == 0) {
        const char byte = 1;
        if (::write(started[1], &byte, 1) != 1)
            ::_exit(1);
        for (;;)
            ::pause();
    }
    char byte = 0;
    const bool started_up = box > 0 && ::read(started[0], &byte, 1) == 1;
    ::close(started[0]);
    ::close(started[1]);
    return started_up ? box : -1;
}

} // namespace

// The first instance shows a box in a child of its own, made by fork() without an exec, and
// is killed while the box is open: the box left behind holds neither the name nor the pipe.
TEST(SingleInstance, AChildForkedByTheFirstOutlivesItHoldingNothing)
{
    TempDir dir;
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    Processes processes;
    const pid_t first = ::fork();
    ASSERT_GE(first, 0);
    if (first == 0) {
        platform::SingleInstance held("LexorbMutex", dir.path());
        // The box holds the name until its fork handler has run: it says when it has, so
        // that the kill below never comes before it on a loaded machine.
        const pid_t box = fork_a_box();
        if (box < 0)
            ::_exit(1);
        const int report[2] = {held.is_first() ? 1 : 0, static_cast<int>(box)};
        if (::write(ready[1], report, sizeof report) != static_cast<ssize_t>(sizeof report))
            ::_exit(1);
        for (;;)
            ::pause();
    }
    processes.pids.push_back(first);
    ::close(ready[1]);
    int report[2] = {};
    const ssize_t got = ::read(ready[0], report, sizeof report);
    ::close(ready[0]);
    ASSERT_EQ(got, static_cast<ssize_t>(sizeof report));
    processes.pids.push_back(static_cast<pid_t>(report[1]));
    ASSERT_EQ(report[0], 1);

    {
        // While the first runs, a later instance hands over to it, box or no box.
        platform::SingleInstance later("LexorbMutex", dir.path());
        EXPECT_FALSE(later.is_first());
        EXPECT_TRUE(later.notify_first(0, 0));
    }
    ASSERT_EQ(::kill(first, SIGKILL), 0);
    ASSERT_EQ(::waitpid(first, nullptr, 0), first);
    ASSERT_EQ(::kill(static_cast<pid_t>(report[1]), 0), 0) << "the box outlives the first";

    platform::SingleInstance next("LexorbMutex", dir.path());
    EXPECT_TRUE(next.is_first()) << "the box left behind holds the name";
    {
        platform::SingleInstance probe("LexorbMutex", dir.path());
        EXPECT_FALSE(probe.is_first());
        EXPECT_TRUE(probe.notify_first(5, 6));
    }
    std::uint32_t w = 0, l = 0;
    ASSERT_TRUE(next.poll(w, l)) << "a notification reached the box, not the new first";
    EXPECT_EQ(w, 5u);
    EXPECT_FALSE(next.poll(w, l)) << "the killed first's notification is not handed on";
}

// A process that holds two names in two folders (the game's run-time name and its player
// files') gives them all up and runs on, as a crashed one waits for its report: later
// processes are the first on both, and nothing is handed over to it.
TEST(SingleInstance, GivingUpAllFreesEveryNameWhileTheHolderRuns)
{
    TempDir dir;
    const std::string profiles = dir.file("profiles");
    ASSERT_TRUE(std::filesystem::create_directory(profiles));
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    Processes processes;
    const pid_t holder = ::fork();
    ASSERT_GE(holder, 0);
    if (holder == 0) {
        platform::SingleInstance run_time("LexorbMutex", dir.path());
        platform::SingleInstance player_files("lexorb", profiles);
        const char held = run_time.is_first() && player_files.is_first() ? 1 : 0;
        platform::SingleInstance::give_up_all();
        if (::write(ready[1], &held, 1) != 1)
            ::_exit(1);
        for (;;)
            ::pause();
    }
    processes.pids.push_back(holder);
    ::close(ready[1]);
    char held = 0;
    const ssize_t got = ::read(ready[0], &held, 1);
    ::close(ready[0]);
    ASSERT_EQ(got, 1);
    ASSERT_EQ(held, 1);

    for (const auto& [name, folder] : {std::pair<std::string, std::string>{"LexorbMutex", dir.path()},
                                               std::pair<std::string, std::string>{"lexorb", profiles}}) {
        SCOPED_TRACE(name);
        platform::SingleInstance later(name, folder);
        EXPECT_TRUE(later.is_first()) << "the name is still held";
        platform::SingleInstance after(name, folder);
        ASSERT_FALSE(after.is_first());
        ASSERT_TRUE(after.notify_first(1, 2));
        std::uint32_t w = 0, l = 0;
        ASSERT_TRUE(later.poll(w, l)) << "the notification went to the holder, not the later first";
        EXPECT_EQ(w, 1u);
        EXPECT_EQ(l, 2u);
    }
}

// A first instance says what it does, as a later one sees it: starting from taking the
// name until it first looks for notifications, then running, then ending once its end
// has begun; the marks go with it. The lock file stays empty all along.
TEST(SingleInstance, TheFirstSaysWhetherItIsStartingRunningOrEnding)
{
    TempDir dir;
    auto first = std::make_unique<platform::SingleInstance>("LexorbMutex", dir.path());
    ASSERT_TRUE(first->is_first());
    platform::SingleInstance later("LexorbMutex", dir.path());
    ASSERT_FALSE(later.is_first());
    EXPECT_EQ(later.first_state(), platform::FirstState::starting);
    std::uint32_t w = 0, l = 0;
    EXPECT_FALSE(first->poll(w, l));
    EXPECT_EQ(later.first_state(), platform::FirstState::running);
    EXPECT_FALSE(first->poll(w, l));
    EXPECT_EQ(later.first_state(), platform::FirstState::running);
    first->mark_ending();
    EXPECT_EQ(later.first_state(), platform::FirstState::ending);
    platform::SingleInstance another("LexorbMutex", dir.path());
    EXPECT_EQ(another.first_state(), platform::FirstState::ending) << "a later start after the end began";
    EXPECT_EQ(std::filesystem::file_size(dir.file("LexorbMutex.lock")), 0u);

    first.reset();
    EXPECT_EQ(later.first_state(), platform::FirstState::running) << "the end's mark outlives its holder";
    platform::SingleInstance next("LexorbMutex", dir.path());
    ASSERT_TRUE(next.is_first());
    EXPECT_EQ(later.first_state(), platform::FirstState::starting) << "the next first starts afresh";
    EXPECT_EQ(std::filesystem::file_size(dir.file("LexorbMutex.lock")), 0u);
}

// The marks belong to the first process: a child it forks (the system's box) closes its
// copies and leaves them with the first; a crashed first gives them up with the name, and
// a child killed with it holds none.
TEST(SingleInstance, TheMarksStayWithTheFirstThroughAForkAndGoWithItsCrash)
{
    TempDir dir;
    int ready[2], go[2];
    ASSERT_EQ(::pipe(ready), 0);
    ASSERT_EQ(::pipe(go), 0);
    Processes processes;
    const pid_t first = ::fork();
    ASSERT_GE(first, 0);
    if (first == 0) {
        platform::SingleInstance held("LexorbMutex", dir.path());
        held.mark_ending();
        const pid_t box = fork_a_box();
        if (box < 0)
            ::_exit(1);
        const int report[2] = {held.is_first() ? 1 : 0, static_cast<int>(box)};
        if (::write(ready[1], report, sizeof report) != static_cast<ssize_t>(sizeof report))
            ::_exit(1);
        // Told to, it crashes: it gives everything up and waits for its report.
        char byte = 0;
        if (::read(go[0], &byte, 1) != 1)
            ::_exit(1);
        platform::SingleInstance::give_up_all();
        if (::write(ready[1], &byte, 1) != 1)
            ::_exit(1);
        for (;;)
            ::pause();
    }
    processes.pids.push_back(first);
    int report[2] = {};
    ASSERT_EQ(::read(ready[0], report, sizeof report), static_cast<ssize_t>(sizeof report));
    processes.pids.push_back(static_cast<pid_t>(report[1]));
    ASSERT_EQ(report[0], 1);

    {
        platform::SingleInstance later("LexorbMutex", dir.path());
        ASSERT_FALSE(later.is_first());
        EXPECT_EQ(later.first_state(), platform::FirstState::ending) << "the box's closing its copy took the mark";
    }
    const char byte = 1;
    ASSERT_EQ(::write(go[1], &byte, 1), 1);
    char done = 0;
    ASSERT_EQ(::read(ready[0], &done, 1), 1);
    {
        platform::SingleInstance after_crash("LexorbMutex", dir.path());
        EXPECT_TRUE(after_crash.is_first()) << "the crashed first still holds the name";
        std::uint32_t w = 0, l = 0;
        after_crash.poll(w, l);
        platform::SingleInstance probe("LexorbMutex", dir.path());
        EXPECT_EQ(probe.first_state(), platform::FirstState::running) << "a mark of the crashed first is left";
    }
    ASSERT_EQ(::kill(first, SIGKILL), 0);
    ASSERT_EQ(::waitpid(first, nullptr, 0), first);
    ASSERT_EQ(::kill(static_cast<pid_t>(report[1]), 0), 0) << "the box outlives the first";
    platform::SingleInstance next("LexorbMutex", dir.path());
    ASSERT_TRUE(next.is_first());
    std::uint32_t w = 0, l = 0;
    next.poll(w, l);
    platform::SingleInstance probe("LexorbMutex", dir.path());
    EXPECT_EQ(probe.first_state(), platform::FirstState::running) << "the box left behind holds a mark";
    ::close(ready[0]);
    ::close(ready[1]);
    ::close(go[0]);
    ::close(go[1]);
}

namespace {

// What the first instance does while a later one hands over to it, from the moment the
// later one begins (milliseconds; -1: never).
struct FirstDoes {
    bool loop_ran = false; // it looked for notifications before
    bool ending = false;   // its end began before
    int answers_from = -1; // it looks for notifications every 10 ms from then on
    int ends_at = -1;      // its end begins then
    int goes_at = -1;      // it goes then
    int asks_from = -1;    // it asks its player a question in a box then
    int answered_at = -1;  // the player answers then
};

struct HandOverRow {
    const char* name;
    FirstDoes first;
    platform::HandOver verdict;
    // Each time the player was told that the later start waits: whether it said that the
    // first waits for its player.
    std::vector<bool> told;
};

void PrintTo(const HandOverRow& row, std::ostream* out)
{
    *out << row.name;
}

class LaterInstance : public ::testing::TestWithParam<HandOverRow> {};

// Short limits, so that each row ends within seconds; a row whose first acts in time has
// room to spare.
constexpr platform::HandOverLimits kLimits{std::chrono::milliseconds(1500), std::chrono::milliseconds(1500),
                                           std::chrono::milliseconds(3000), std::chrono::milliseconds(500)};

} // namespace

TEST_P(LaterInstance, HandsOverWaitsOrSaysWhatTheFirstIs)
{
    const HandOverRow& row = GetParam();
    TempDir dir;
    auto first = std::make_unique<platform::SingleInstance>("LexorbMutex", dir.path());
    ASSERT_TRUE(first->is_first());
    std::uint32_t w = 9, l = 9;
    if (row.first.loop_ran)
        first->poll(w, l);
    if (row.first.ending)
        first->mark_ending();
    platform::SingleInstance later("LexorbMutex", dir.path());
    ASSERT_FALSE(later.is_first());

    std::atomic<bool> over{false};
    bool took = false;
    // The question, as the first's end asks it: a box that its player answers in time.
    std::thread asks;
    const auto row_began = std::chrono::steady_clock::now();
    if (row.first.asks_from >= 0) {
        platform::set_message_box_handler([&](const platform::MessageBoxRequest&) {
            const auto until = row_began + std::chrono::milliseconds(row.first.answered_at);
            while (!over && std::chrono::steady_clock::now() < until)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            return platform::message_yes;
        });
        asks = std::thread([&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(row.first.asks_from));
            platform::show_message_box({"Keep it?", "Lexorb", platform::MessageButtons::YesNo,
                                        platform::MessageIcon::Question});
        });
    }
    std::thread acts([&] {
        const auto began = std::chrono::steady_clock::now();
        const auto at = [&](int ms) {
            return ms >= 0 && std::chrono::steady_clock::now() - began >= std::chrono::milliseconds(ms);
        };
        while (!over && first) {
            if (at(row.first.goes_at)) {
                first.reset();
                break;
            }
            if (at(row.first.ends_at))
                first->mark_ending();
            if (at(row.first.answers_from))
                took = first->poll(w, l) || took;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    });
    std::vector<long> holders;
    std::vector<bool> told;
    const auto began = std::chrono::steady_clock::now();
    const platform::HandOver verdict = later.hand_over([&](long holder, bool player_asked) {
        holders.push_back(holder);
        told.push_back(player_asked);
    }, kLimits);
    const double after = std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
    over = true;
    acts.join();
    if (asks.joinable())
        asks.join();
    platform::set_message_box_handler({});

    EXPECT_EQ(verdict, row.verdict) << "after " << after << " s";
    EXPECT_EQ(told, row.told);
    EXPECT_EQ(holders, std::vector<long>(told.size(), static_cast<long>(::getpid())));
    EXPECT_EQ(later.is_first(), row.verdict == platform::HandOver::first);
    if (row.verdict == platform::HandOver::handed_over) {
        EXPECT_TRUE(took) << "the notification was not the first's to take";
        EXPECT_EQ(w, 0u);
    }
    if (row.verdict == platform::HandOver::first) {
        // It holds the name now, and starts as a first does.
        platform::SingleInstance next("LexorbMutex", dir.path());
        EXPECT_FALSE(next.is_first());
        EXPECT_EQ(next.first_state(), platform::FirstState::starting);
    }
    EXPECT_EQ(std::filesystem::file_size(dir.file("LexorbMutex.lock")), 0u);
}

INSTANTIATE_TEST_SUITE_P(
    SingleInstance, LaterInstance,
    ::testing::Values(
        HandOverRow{"answering", {true, false, 0}, platform::HandOver::handed_over, {}},
        HandOverRow{"starting_then_its_loop_runs", {false, false, 1000}, platform::HandOver::handed_over, {}},
        HandOverRow{"ending_then_gone", {true, true, -1, -1, 1500}, platform::HandOver::first, {false}},
        HandOverRow{"ending_for_a_moment", {true, true, -1, -1, 20}, platform::HandOver::first, {}},
        HandOverRow{"running_then_ending_unanswered", {true, false, -1, 200, 1500}, platform::HandOver::first, {false}},
        HandOverRow{"taken_as_its_end_begins", {true, false, 0, 100, 1500}, platform::HandOver::first, {false}},
        HandOverRow{"starting_then_gone", {false, false, -1, -1, 200}, platform::HandOver::first, {}},
        HandOverRow{"stopped_after_its_loop_ran", {true}, platform::HandOver::not_answering, {}},
        HandOverRow{"never_comes_to_its_loop", {false}, platform::HandOver::still_starting, {}},
        HandOverRow{"ending_for_good", {true, true}, platform::HandOver::not_answering, {false}},
        // The end's question: the player's time is not the first's, however long it takes.
        HandOverRow{"ending_asking_its_player_past_the_end_limit", {true, true, -1, -1, 5000, 0, 4500},
                    platform::HandOver::first, {true}},
        HandOverRow{"ending_then_asking_its_player_after_the_notice", {true, true, -1, -1, 5000, 1000, 4500},
                    platform::HandOver::first, {false, true}},
        HandOverRow{"ending_answered_then_stuck", {true, true, -1, -1, -1, 0, 1500}, platform::HandOver::not_answering,
                    {true}}),
    [](const ::testing::TestParamInfo<HandOverRow>& info) { return std::string(info.param.name); });

// A first with no pipe to be told through (another machine's, sharing the folder) cannot
// be handed over to.
TEST(SingleInstance, AFirstWithNoPipeIsUnreachable)
{
    TempDir dir;
    platform::SingleInstance first("LexorbMutex", dir.path());
    ASSERT_TRUE(first.is_first());
    std::uint32_t w = 0, l = 0;
    first.poll(w, l);
    ASSERT_TRUE(std::filesystem::remove(dir.file("LexorbMutex.notify")));
    platform::SingleInstance later("LexorbMutex", dir.path());
    EXPECT_EQ(later.hand_over({}, kLimits), platform::HandOver::unreachable);
}

namespace {

// An ending first laid out by hand as the class lays it out (the name: a lock of the whole
// lock file; its end: a lock of its fourth byte), with no pipe. It lets go of its mark and
// its name one after the other, as the system does when a first's lock file is closed:
// there a few microseconds apart, here as far apart as a row says.
class EndingFirstByHand {
public:
    explicit EndingFirstByHand(const std::string& lock_path)
        : fd_(::open(lock_path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600))
    {
        held_ = fd_ >= 0 && ::flock(fd_, LOCK_EX | LOCK_NB) == 0 && mark(F_WRLCK);
    }
    ~EndingFirstByHand() { let_go_of_the_name(); }
    EndingFirstByHand(const EndingFirstByHand&) = delete;
    EndingFirstByHand& operator=(const EndingFirstByHand&) = delete;

    bool held() const { return held_; }
    void let_go_of_the_mark() { mark(F_UNLCK); }
    void let_go_of_the_name()
    {
        if (fd_ >= 0)
            ::close(fd_);
        fd_ = -1;
    }

private:
    bool mark(short type)
    {
        struct flock byte {};
        byte.l_type = type;
        byte.l_whence = SEEK_SET;
        byte.l_start = 3;
        byte.l_len = 1;
        return ::fcntl(fd_, F_OFD_SETLK, &byte) == 0;
    }

    int fd_;
    bool held_ = false;
};

struct LettingGoRow {
    const char* name;
    int mark_goes_at; // milliseconds after the later instance began to wait
    int name_goes_at; // -1: never
    platform::HandOver verdict;
};

void PrintTo(const LettingGoRow& row, std::ostream* out)
{
    *out << row.name;
}

class AFirstLettingGo : public ::testing::TestWithParam<LettingGoRow> {};

} // namespace

// A later instance that has waited a while for an ending first sees it, for a moment, with
// no mark and no pipe but still holding the name: it waits on for the name rather than
// take the first for one that cannot be told.
TEST_P(AFirstLettingGo, IsWaitedForUntilTheNameIsFree)
{
    const LettingGoRow& row = GetParam();
    TempDir dir;
    EndingFirstByHand first(dir.file("LexorbMutex.lock"));
    ASSERT_TRUE(first.held());
    platform::SingleInstance later("LexorbMutex", dir.path());
    ASSERT_FALSE(later.is_first());
    ASSERT_EQ(later.first_state(), platform::FirstState::ending);

    std::atomic<bool> over{false};
    const auto began = std::chrono::steady_clock::now();
    std::thread lets_go([&] {
        const auto wait_until = [&](int ms) {
            while (!over && std::chrono::steady_clock::now() - began < std::chrono::milliseconds(ms))
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            return !over;
        };
        if (!wait_until(row.mark_goes_at))
            return;
        first.let_go_of_the_mark();
        if (row.name_goes_at >= 0 && wait_until(row.name_goes_at))
            first.let_go_of_the_name();
    });
    const platform::HandOver verdict = later.hand_over({}, kLimits);
    const double after = std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
    over = true;
    lets_go.join();
    EXPECT_EQ(verdict, row.verdict) << "after " << after << " s";
    EXPECT_EQ(later.is_first(), row.verdict == platform::HandOver::first);
}

INSTANTIATE_TEST_SUITE_P(
    SingleInstance, AFirstLettingGo,
    ::testing::Values(LettingGoRow{"mark_and_name_together_at_once", 0, 0, platform::HandOver::first},
                      LettingGoRow{"mark_and_name_together_after_a_while", 800, 800, platform::HandOver::first},
                      LettingGoRow{"mark_a_moment_before_the_name_at_once", 0, 100, platform::HandOver::first},
                      LettingGoRow{"mark_a_moment_before_the_name_after_a_while", 800, 900, platform::HandOver::first},
                      LettingGoRow{"mark_well_before_the_name_after_a_while", 800, 1200, platform::HandOver::first},
                      // Then it is a first that nobody can tell: one of another machine, say.
                      LettingGoRow{"mark_only", 800, -1, platform::HandOver::unreachable}),
    [](const ::testing::TestParamInfo<LettingGoRow>& info) { return std::string(info.param.name); });

namespace {

// How the program that shows a wait notice ends.
enum class NoticeProgramEnds { sigterm, sigkill, crash };

const char* name_of(NoticeProgramEnds how)
{
    return how == NoticeProgramEnds::sigterm ? "sigterm" : how == NoticeProgramEnds::sigkill ? "sigkill" : "crash";
}

void PrintTo(NoticeProgramEnds how, std::ostream* out)
{
    *out << name_of(how);
}

// Whether the process is gone: no such process, or one ended that nobody has taken yet.
bool box_process_gone(pid_t pid)
{
    if (::kill(pid, 0) != 0 && errno == ESRCH)
        return true;
    char stat[512] = {};
    const int fd = ::open(("/proc/" + std::to_string(pid) + "/stat").c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return true;
    const ssize_t n = ::read(fd, stat, sizeof stat - 1);
    ::close(fd);
    const char* close = n > 0 ? std::strrchr(stat, ')') : nullptr;
    return close && close[1] == ' ' && close[2] == 'Z';
}

class AWaitNoticesBox : public ::testing::TestWithParam<NoticeProgramEnds> {};

} // namespace

// The system's box runs in a child process of the notice's thread: here a child that waits
// for good. The program that shows it ends while it waits (a crash leaves it waiting for
// its report): the box goes with it, promising no start that never comes.
TEST_P(AWaitNoticesBox, GoesWithItsProgramHoweverItEnds)
{
    int report[2], go[2];
    ASSERT_EQ(::pipe(report), 0);
    ASSERT_EQ(::pipe(go), 0);
    Processes processes;
    const pid_t program = ::fork();
    ASSERT_GE(program, 0);
    if (program == 0) {
        ::signal(SIGTERM, SIG_DFL);
        platform::set_message_box_handler([&](const platform::MessageBoxRequest&) {
            const pid_t box = ::fork();
            if (box == 0) {
                for (;;)
                    ::pause();
            }
            const int pid = box;
            if (::write(report[1], &pid, sizeof pid) != static_cast<ssize_t>(sizeof pid))
                ::_exit(1);
            while (::waitpid(box, nullptr, 0) < 0 && errno == EINTR) {
            }
            return platform::message_ok;
        });
        const platform::WaitNotice notice({"Waiting", "Lexorb", platform::MessageButtons::Ok,
                                           platform::MessageIcon::Information});
        char byte = 0;
        if (::read(go[0], &byte, 1) != 1)
            ::_exit(1);
        // As the crash handler does, before it waits for the report.
        platform::end_wait_notices();
        for (;;)
            ::pause();
    }
    processes.pids.push_back(program);
    int box = 0;
    ASSERT_EQ(::read(report[0], &box, sizeof box), static_cast<ssize_t>(sizeof box));
    processes.pids.push_back(static_cast<pid_t>(box));
    ASSERT_FALSE(box_process_gone(box));

    switch (GetParam()) {
    case NoticeProgramEnds::sigterm:
        ASSERT_EQ(::kill(program, SIGTERM), 0);
        break;
    case NoticeProgramEnds::sigkill:
        ASSERT_EQ(::kill(program, SIGKILL), 0);
        break;
    case NoticeProgramEnds::crash: {
        const char byte = 1;
        ASSERT_EQ(::write(go[1], &byte, 1), 1);
        break;
    }
    }
    bool gone = false;
    for (int i = 0; i < 3000 && !gone; ++i) {
        gone = box_process_gone(box);
        if (!gone)
            platform::sleep_ms(10);
    }
    EXPECT_TRUE(gone) << "the box outlives its program";
    if (GetParam() == NoticeProgramEnds::crash) {
        EXPECT_FALSE(box_process_gone(program)) << "the program was to wait";
    }
    for (const int fd : {report[0], report[1], go[0], go[1]})
        ::close(fd);
}

INSTANTIATE_TEST_SUITE_P(
    MessageBox, AWaitNoticesBox,
    ::testing::Values(NoticeProgramEnds::sigterm, NoticeProgramEnds::sigkill, NoticeProgramEnds::crash),
    [](const ::testing::TestParamInfo<NoticeProgramEnds>& info) { return std::string(name_of(info.param)); });

TEST(SingleInstance, DefaultFolderIsPrivate)
{
    // Without a run-time folder the lock goes into the temporary folder: this test's own,
    // not the one the machine shares.
    TempDir temp;
    const testsupport::ScopedEnvironment environment{{"XDG_RUNTIME_DIR", nullptr}, {"TMPDIR", temp.path().c_str()}};
    const std::string folder = platform::SingleInstance::default_folder();
    EXPECT_EQ(folder, temp.file("lexorb-" + std::to_string(::getuid())));
    struct stat st;
    ASSERT_EQ(stat(folder.c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    EXPECT_EQ(st.st_mode & 0777, 0700u);
}

namespace {

// Waits for a file the opener writes; the opener runs as a separate process, which a
// loaded machine may start only seconds later.
std::string wait_for(const std::string& path)
{
    for (int i = 0; i < 6000; ++i) {
        if (std::filesystem::exists(path + ".done"))
            return testsupport::read_file(path);
        platform::sleep_ms(10);
    }
    return "(timed out)";
}

} // namespace

TEST(OpenUrl, OnlyWebAddressesReachTheOpenerAsOneArgument)
{
    TempDir dir;
    const std::string script = dir.file("opener.sh");
    const std::string out = dir.file("args.txt");
    testsupport::write_file(script, "#!/bin/sh\nprintf '%s|' \"$#\" \"$@\" > '" + out + "'\ntouch '" + out + ".done'\n");
    chmod(script.c_str(), 0700);
    platform::set_url_opener(script);

    for (const std::string bad : {"", "http://", "file:///etc/passwd", "javascript:alert(1)", "ftp://host/x", "http://a b",
                                  "http://x\n-rf", "mailto:a@b", "-http://x"})
        EXPECT_FALSE(platform::open_url(bad)) << bad;
    EXPECT_FALSE(std::filesystem::exists(out));

    ASSERT_TRUE(platform::open_url("HTTPS://example.invalid/a;b?c=$(id)&d=`x`|e"));
    EXPECT_EQ(wait_for(out), "1|HTTPS://example.invalid/a;b?c=$(id)&d=`x`|e|");

    platform::set_url_opener(dir.file("missing-program"));
    EXPECT_FALSE(platform::open_url("http://example.invalid/"));
    platform::set_url_opener("");
}
