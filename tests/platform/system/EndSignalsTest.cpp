// The signals that ask a program to end, and the limits that keep its end from hanging.
// Each case runs in a child process of its own with the facility installed there (with
// short limits), and is judged from outside: how the child ended, and when.
#include "platform/system/end_signals.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <ostream>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

namespace es = platform::end_signals;
using Clock = std::chrono::steady_clock;

constexpr es::Limits kShortLimits{600, 2000, 300};
constexpr int kForGood = -1;

enum class Child {
    // The main loop takes a request up at its next pass, and the end begins.
    takes_requests_up,
    // The main loop is stuck: nothing takes a request up.
    stuck,
    // The end begins at once, without a signal (quit from the menu).
    ends_by_itself,
    // The end begins at once, and asks a person a question first.
    asks_in_its_end,
};

struct Sent {
    int signal;
    int after_ms; // after the previous one, or after the child is ready
};

struct EndCase {
    const char* name;
    Child child;
    int asked_ms; // how long the question waits for its answer; kForGood: no answer comes
    int end_ms;   // how long the end takes once under way; kForGood: it blocks
    int linger_ms; // how long the child lives on once the facility is removed
    std::vector<Sent> signals;
    // How the child ends: with this status, or killed by this signal.
    int exit_code;
    int killed_by;
    // When, counted from the first signal (from the child's start without one). The
    // status tells which way it ended; the upper bound only says it did not hang.
    double at_least_s;
    double at_most_s;
    // Whether it says it ended out of time.
    bool out_of_time_note;
    // Ignored as the child starts, before the facility is installed (a shell's background
    // job, nohup).
    std::vector<int> ignored = {};
};

void PrintTo(const EndCase& c, std::ostream* out)
{
    *out << c.name;
}

void wait_ms(int ms)
{
    if (ms == kForGood)
        for (;;)
            ::pause();
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

[[noreturn]] void run_child(const EndCase& c, int ready)
{
    for (const int signal : c.ignored)
        ::signal(signal, SIG_IGN);
    es::install(kShortLimits, "child");
    const char byte = 1;
    if (::write(ready, &byte, 1) != 1)
        ::_exit(10);
    switch (c.child) {
    case Child::takes_requests_up:
        while (!es::requested())
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        es::end_under_way();
        break;
    case Child::stuck:
        wait_ms(kForGood);
        break;
    case Child::ends_by_itself:
        es::end_under_way();
        break;
    case Child::asks_in_its_end: {
        es::end_under_way();
        const es::PersonAsked asked;
        wait_ms(c.asked_ms);
        break;
    }
    }
    wait_ms(c.end_ms);
    es::remove();
    wait_ms(c.linger_ms);
    // No timer of the process's is left armed.
    ::_exit(::alarm(0) == 0 ? 0 : 11);
}

class EndSignals : public ::testing::TestWithParam<EndCase> {};

TEST_P(EndSignals, EndTheProcessAsAskedAndInTime)
{
    const EndCase& param = GetParam();
    testsupport::TempDir dir;
    const std::string errors = dir.file("stderr.txt");
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        if (!std::freopen(errors.c_str(), "w", stderr))
            ::_exit(12);
        ::close(ready[0]);
        run_child(param, ready[1]);
    }
    ::close(ready[1]);
    char byte = 0;
    const bool started = ::read(ready[0], &byte, 1) == 1;
    ::close(ready[0]);
    auto from = Clock::now();
    if (!started) {
        ::kill(child, SIGKILL);
        ::waitpid(child, nullptr, 0);
        FAIL() << "the child did not start";
    }

    bool first = true;
    for (const Sent& sent : param.signals) {
        std::this_thread::sleep_for(std::chrono::milliseconds(sent.after_ms));
        ASSERT_EQ(::kill(child, sent.signal), 0);
        if (first)
            from = Clock::now();
        first = false;
    }
    int status = 0;
    const auto limit = from + std::chrono::milliseconds(static_cast<long long>(param.at_most_s * 1000) + 3000);
    while (::waitpid(child, &status, WNOHANG) == 0 && Clock::now() < limit)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    const double after = std::chrono::duration<double>(Clock::now() - from).count();
    if (Clock::now() >= limit) {
        ::kill(child, SIGKILL);
        ::waitpid(child, nullptr, 0);
        FAIL() << "still running " << after << " s on";
    }

    if (param.killed_by) {
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == param.killed_by) << "status " << status;
    } else {
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == param.exit_code) << "status " << status;
    }
    EXPECT_GE(after, param.at_least_s);
    EXPECT_LE(after, param.at_most_s);
    const std::string said = testsupport::read_file(errors);
    EXPECT_EQ(said.find("child: the program did not end in time, and ends at once.\n") != std::string::npos,
              param.out_of_time_note)
        << said;
}

// The limits: 0.6 s for a request left untaken, 2 s for an end, 0.3 s for signals that
// come together.
INSTANTIATE_TEST_SUITE_P(
    Cases, EndSignals,
    ::testing::Values(
        // A session manager's SIGTERM and SIGHUP, sent at once, are one request.
        EndCase{"together_one_request", Child::takes_requests_up, 0, 200, 0, {{SIGTERM, 0}, {SIGHUP, 0}},
                0, 0, 0.15, 3.0, false},
        // A later one means "now", also while the end goes on in order.
        EndCase{"later_signal_ends_at_once", Child::takes_requests_up, 0, 5000, 0, {{SIGTERM, 0}, {SIGINT, 900}},
                0, SIGINT, 0.9, 3.0, false},
        EndCase{"untaken_request_ends_after_its_limit", Child::stuck, 0, 0, 0, {{SIGTERM, 0}}, 0, SIGTERM, 0.6, 2.5,
                true},
        // A signal during an end begun without one leaves it its time.
        EndCase{"signal_does_not_shorten_an_end", Child::ends_by_itself, 0, 1200, 0, {{SIGTERM, 100}}, 0, 0, 1.0,
                3.0, false},
        EndCase{"blocked_end_after_signal_ends_in_its_limit", Child::takes_requests_up, 0, kForGood, 0,
                {{SIGTERM, 0}}, 0, SIGTERM, 1.9, 4.0, true},
        EndCase{"blocked_end_without_signal_ends_in_its_limit", Child::ends_by_itself, 0, kForGood, 0, {}, 1, 0,
                1.9, 4.0, true},
        // The time a person takes over a question in the end is not counted...
        EndCase{"question_in_the_end_not_counted", Child::asks_in_its_end, 2000, 500, 0, {}, 0, 0, 2.4, 5.0, false},
        // ...until a signal comes, which answers every question.
        EndCase{"signal_counts_a_question_from_then", Child::asks_in_its_end, kForGood, 0, 0, {{SIGTERM, 1000}}, 0,
                SIGTERM, 1.9, 4.0, true},
        // Once removed, nothing is left to end the process, and a signal does what it does by default.
        EndCase{"removed_leaves_nothing_armed", Child::takes_requests_up, 0, 0, 2500, {{SIGTERM, 0}}, 0, 0, 2.4, 5.0,
                false},
        EndCase{"removed_signal_ends_by_default", Child::ends_by_itself, 0, 0, 5000, {{SIGTERM, 300}}, 0, SIGTERM,
                0, 2.0, false},
        // Signals ignored as the program starts stay ignored: the later SIGTERM is the request.
        EndCase{"ignored_interrupt_stays_ignored", Child::takes_requests_up, 0, 0, 0, {{SIGINT, 0}, {SIGTERM, 800}},
                0, 0, 0.8, 3.0, false, {SIGINT}},
        EndCase{"ignored_hangup_stays_ignored", Child::takes_requests_up, 0, 0, 0, {{SIGHUP, 0}, {SIGTERM, 800}},
                0, 0, 0.8, 3.0, false, {SIGHUP}}),
    [](const ::testing::TestParamInfo<EndCase>& info) { return std::string(info.param.name); });

// A child made by fork() without an exec (the system's message box runs in one) takes the
// signals' default actions: SIGTERM ends it at once, the parent's request stays untouched.
TEST(EndSignalsInAChild, AForkedChildEndsOnASignalAtOnce)
{
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t parent = ::fork();
    ASSERT_GE(parent, 0);
    if (parent == 0) {
        ::close(ready[0]);
        es::install(kShortLimits, "parent");
        // The box says when its fork handler has run: a signal before that is the parent's copy's.
        int started[2];
        if (::pipe(started) != 0)
            ::_exit(1);
        const pid_t box = ::fork();
        if (box == 0) {
            if (::write(started[1], "1", 1) != 1)
                ::_exit(1);
            wait_ms(kForGood);
        }
        char byte = 0;
        if (box < 0 || ::read(started[0], &byte, 1) != 1)
            ::_exit(1);
        const auto sent = Clock::now();
        ::kill(box, SIGTERM);
        int status = 0;
        while (::waitpid(box, &status, WNOHANG) == 0 && Clock::now() < sent + std::chrono::seconds(5))
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        const bool ended_by_it = WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM;
        const bool at_once = Clock::now() - sent < std::chrono::milliseconds(500);
        const char report[3] = {ended_by_it ? '1' : '0', at_once ? '1' : '0', es::requested() ? '1' : '0'};
        if (::write(ready[1], report, sizeof report) != static_cast<ssize_t>(sizeof report))
            ::_exit(1);
        ::kill(box, SIGKILL);
        es::remove();
        ::_exit(0);
    }
    ::close(ready[1]);
    char report[4] = {};
    const ssize_t got = ::read(ready[0], report, 3);
    ::close(ready[0]);
    int status = 0;
    ::waitpid(parent, &status, 0);
    ASSERT_EQ(got, 3);
    EXPECT_EQ(std::string(report), "110") << "ended by SIGTERM, at once, no request in the parent";
}

} // namespace
