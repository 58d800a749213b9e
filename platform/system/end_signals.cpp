#include "platform/system/end_signals.h"

#include "platform/system/message_box.h"
#include "platform/system/thread.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <ctime>
#include <fcntl.h>
#include <memory>
#include <mutex>
#include <poll.h>
#include <pthread.h>
#include <unistd.h>

namespace platform::end_signals {

namespace {

constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP};
constexpr int kSignalCount = sizeof kSignals / sizeof kSignals[0];

// Everything a handler touches lives as long as the process: a handler may still run on
// another thread while the facility is removed.
std::atomic<std::uint32_t> untaken_ms{0};
std::atomic<std::uint32_t> end_ms{0};
std::atomic<std::uint32_t> together_ms{0};
// The first signal and when it came (0: none yet).
std::atomic<int> first_signal{0};
std::atomic<std::int64_t> first_at{0};
// When the end began (0: not yet).
std::atomic<std::int64_t> end_at{0};
// The questions open now, since when, and the time questions took during the end before.
std::atomic<int> asked_depth{0};
std::atomic<std::int64_t> asked_since{0};
std::atomic<std::int64_t> asked_total{0};
// The limits' thread waits on this pipe; a handler writes a byte to wake it.
int wake_fds[2] = {-1, -1};
std::atomic<bool> stopping{false};
char out_of_time_note[160] = {};
std::size_t out_of_time_length = 0;

// The installation the main thread changes; handlers never take it.
std::mutex setup_mutex;
struct sigaction earlier[kSignalCount];
bool handled[kSignalCount] = {};
// Stopped before the process's static objects go: a thread left waiting would hold
// the exit up for good.
struct Watcher {
    std::unique_ptr<platform::Thread> thread;
    ~Watcher();
} watcher;

std::int64_t now_ms()
{
    timespec now{};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    // Never 0, which means "not yet".
    return std::max<std::int64_t>(static_cast<std::int64_t>(now.tv_sec) * 1000 + now.tv_nsec / 1000000, 1);
}

void wake()
{
    const char byte = 0;
    // A full pipe has a wake pending already.
    if (wake_fds[1] >= 0 && ::write(wake_fds[1], &byte, 1) < 0) {
    }
}

// Ends the process as the signal does by default; async-signal-safe.
[[noreturn]] void end_at_once(int signal)
{
    struct sigaction plain {};
    plain.sa_handler = SIG_DFL;
    sigemptyset(&plain.sa_mask);
    sigaction(signal, &plain, nullptr);
    sigset_t only;
    sigemptyset(&only);
    sigaddset(&only, signal);
    pthread_sigmask(SIG_UNBLOCK, &only, nullptr);
    raise(signal);
    ::_exit(128 + signal);
}

void on_signal(int signal)
{
    const int saved_errno = errno;
    const std::int64_t now = now_ms();
    std::int64_t none = 0;
    if (first_at.compare_exchange_strong(none, now)) {
        first_signal = signal;
        // A question on the screen now, or later in the end, would hold the program: nobody answers.
        platform::end_message_boxes();
        wake();
    } else if (now - first_at.load() >= static_cast<std::int64_t>(together_ms.load())) {
        // A later one: whoever sent it does not want to wait.
        end_at_once(signal);
    }
    errno = saved_errno;
}

// In a child made by fork(): the signals end it as they do by default.
void plain_in_child()
{
    for (int i = 0; i < kSignalCount; ++i) {
        struct sigaction current {};
        if (sigaction(kSignals[i], nullptr, &current) == 0 && current.sa_handler == on_signal) {
            struct sigaction plain {};
            plain.sa_handler = SIG_DFL;
            sigemptyset(&plain.sa_mask);
            sigaction(kSignals[i], &plain, nullptr);
        }
    }
}

// The time questions took during the end, up to now; -1 while one waits for a person
// and no signal has come.
std::int64_t asked_during_end(std::int64_t began, std::int64_t signalled, std::int64_t now)
{
    std::int64_t asked = asked_total.load();
    const std::int64_t since = asked_since.load();
    if (since != 0) {
        const std::int64_t from = std::max(since, began);
        if (signalled == 0)
            return -1;
        asked += std::max<std::int64_t>(std::min(signalled, now) - from, 0);
    }
    return asked;
}

// When the process must end, 0 for no limit now.
std::int64_t deadline(std::int64_t now)
{
    const std::int64_t signalled = first_at.load();
    const std::int64_t began = end_at.load();
    if (began == 0)
        return signalled == 0 ? 0 : signalled + untaken_ms.load();
    const std::int64_t asked = asked_during_end(began, signalled, now);
    return asked < 0 ? 0 : began + end_ms.load() + asked;
}

[[noreturn]] void out_of_time()
{
    if (out_of_time_length > 0 && ::write(STDERR_FILENO, out_of_time_note, out_of_time_length) < 0) {
    }
    const int signal = first_signal.load();
    if (signal != 0)
        end_at_once(signal);
    ::_exit(1);
}

void watch()
{
    while (!stopping.load()) {
        const std::int64_t now = now_ms();
        const std::int64_t until = deadline(now);
        if (until != 0 && now >= until)
            out_of_time();
        pollfd wait{wake_fds[0], POLLIN, 0};
        const std::int64_t left = until == 0 ? -1 : until - now;
        if (::poll(&wait, 1, static_cast<int>(std::min<std::int64_t>(left, 60 * 60 * 1000))) > 0) {
            char drained[64];
            while (::read(wake_fds[0], drained, sizeof drained) > 0) {
            }
        }
    }
}

void stop_watcher()
{
    if (!watcher.thread)
        return;
    stopping = true;
    wake();
    watcher.thread->join();
    watcher.thread.reset();
}

Watcher::~Watcher()
{
    stop_watcher();
}

void restore_actions()
{
    for (int i = 0; i < kSignalCount; ++i)
        if (handled[i]) {
            sigaction(kSignals[i], &earlier[i], nullptr);
            handled[i] = false;
        }
}

} // namespace

void install(const Limits& limits, const char* name)
{
    std::lock_guard<std::mutex> guard(setup_mutex);
    stop_watcher();
    restore_actions();
    static const bool prepared = [] {
        pthread_atfork(nullptr, nullptr, &plain_in_child);
        return ::pipe2(wake_fds, O_CLOEXEC | O_NONBLOCK) == 0;
    }();

    untaken_ms = limits.untaken_ms;
    end_ms = limits.end_ms;
    together_ms = limits.together_ms;
    first_signal = 0;
    first_at = 0;
    end_at = 0;
    asked_depth = 0;
    asked_since = 0;
    asked_total = 0;
    stopping = false;
    const int length = std::snprintf(out_of_time_note, sizeof out_of_time_note,
                                     "%s: the program did not end in time, and ends at once.\n", name ? name : "");
    out_of_time_length = length > 0 ? std::min(static_cast<std::size_t>(length), sizeof out_of_time_note - 1) : 0;
    if (prepared)
        watcher.thread = std::make_unique<platform::Thread>(watch);

    struct sigaction action {};
    action.sa_handler = on_signal;
    // One handler at a time on a thread: the first one's time is set before another looks.
    sigemptyset(&action.sa_mask);
    for (const int signal : kSignals)
        sigaddset(&action.sa_mask, signal);
    for (int i = 0; i < kSignalCount; ++i) {
        if (sigaction(kSignals[i], nullptr, &earlier[i]) != 0)
            continue;
        // Left alone where the program was started to ignore it: the terminal's session
        // ending under nohup, the terminal's interrupt for a background job of a shell.
        if ((kSignals[i] == SIGHUP || kSignals[i] == SIGINT) && earlier[i].sa_handler == SIG_IGN)
            continue;
        handled[i] = sigaction(kSignals[i], &action, nullptr) == 0;
    }
}

bool requested()
{
    return first_at.load() != 0;
}

void end_under_way()
{
    std::int64_t none = 0;
    if (end_at.compare_exchange_strong(none, now_ms()))
        wake();
}

void remove()
{
    std::lock_guard<std::mutex> guard(setup_mutex);
    stop_watcher();
    restore_actions();
}

PersonAsked::PersonAsked()
{
    if (asked_depth.fetch_add(1) == 0)
        asked_since = now_ms();
}

PersonAsked::~PersonAsked()
{
    if (asked_depth.fetch_sub(1) != 1)
        return;
    const std::int64_t now = now_ms();
    const std::int64_t since = asked_since.exchange(0);
    const std::int64_t began = end_at.load();
    const std::int64_t signalled = first_at.load();
    if (since != 0 && began != 0) {
        // Counted until the answer, or until a signal that came first.
        const std::int64_t until = signalled != 0 ? std::min(signalled, now) : now;
        asked_total += std::max<std::int64_t>(until - std::max(since, began), 0);
    }
    wake();
}

} // namespace platform::end_signals
