#include "platform/crash/crash_handler.h"
#include "platform/system/single_instance.h"
#include "platform/system/files.h"
#include "platform/system/message_box.h"
#include "platform/system/j2k_codec.h"
#include "platform/system/thread.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <execinfo.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/syscall.h>
#include <sys/utsname.h>
#include <sys/wait.h>
#include <ucontext.h>
#include <unistd.h>

extern char** environ;

namespace platform::crash {

namespace {

constexpr std::size_t kPathSize = 4096;
constexpr std::size_t kReportSize = 64 * 1024;
constexpr std::size_t kMapsSize = 512 * 1024;
constexpr std::size_t kTextSize = 16 * 1024;
constexpr std::size_t kAltStackSize = 256 * 1024;
constexpr int kMaxFrames = 64;
constexpr int kMaxThreads = 1024;
// How long the handler waits for the other threads to stand still.
constexpr int kStillWaitMs = 1000;
constexpr int kSignals[] = {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGTRAP, SIGABRT};
constexpr int kSignalCount = sizeof kSignals / sizeof kSignals[0];

struct NamedCode {
    std::uint32_t code;
    const char* name;
};

constexpr NamedCode kNames[] = {
    {0x40000005, "Segment Notification"},
    {0x80000003, "Breakpoint"},
    {0x80000004, "Single step"},
    {0x00000000, "Wait 0"},
    {0x00000080, "Abandoned Wait 0"},
    {0x000000C0, "User APC"},
    {0x00000102, "Timeout"},
    {0x00000103, "Pending"},
    {0x80000001, "Guard Page Violation"},
    {0x80000002, "Data Type Misalignment"},
    {0xC0000005, "Access Violation"},
    {0xC0000006, "In Page Error"},
    {0xC0000017, "No Memory"},
    {0xC000001D, "Illegal Instruction"},
    {0xC0000025, "Noncontinuable Exception"},
    {0xC0000026, "Invalid Disposition"},
    {0xC000008C, "Array Bounds Exceeded"},
    {0xC000008D, "Float Denormal Operand"},
    {0xC000008E, "Divide by Zero"},
    {0xC000008F, "Float Inexact Result"},
    {0xC0000090, "Float Invalid Operation"},
    {0xC0000091, "Float Overflow"},
    {0xC0000092, "Float Stack Check"},
    {0xC0000093, "Float Underflow"},
    {0xC0000094, "Integer Divide by Zero"},
    {0xC0000095, "Integer Overflow"},
    {0xC0000096, "Privileged Instruction"},
    {0xC00000FD, "Stack Overflow"},
    {0xC000013A, "Ctrl+C Exit"},
};

// Everything the handler touches, made before any signal can arrive.
struct Prepared {
    char report_path[kPathSize];
    char handover_path[kPathSize];
    char program[kPathSize];
    char argument[2 * kPathSize];
    char* argv[3];
    char system_line[1024];
    char info[2][kTextSize];
    std::size_t info_length[2];
    // Where the elapsed time goes in each info slot (past the label), or -1 for nowhere.
    std::ptrdiff_t info_elapsed_at[2]{-1, -1};
    std::uint32_t info_origin[2]{};
    std::atomic<int> info_active{0};
    char handover[2][kTextSize];
    std::size_t handover_length[2];
    std::atomic<int> handover_active{0};
    std::atomic<bool> application{false};
    std::atomic<RecordingSaver> saver{nullptr};
    std::atomic<ApplicationHider> hider{nullptr};
    std::atomic<std::uint64_t> window{0};
    int show_timeout_ms = 5000;
    char report[kReportSize];
    char maps[kMapsSize];
    char scratch[kTextSize];
    char demo_path[kPathSize];
    void* frames[kMaxFrames];
    struct sigaction previous[kSignalCount];
    // The signal that tells the other threads to stand still, and the threads told.
    int still_signal = 0;
    struct sigaction previous_still {};
    pid_t told[kMaxThreads];
    bool hears[kMaxThreads];
    std::atomic<pid_t> still[kMaxThreads];
    alignas(8) char task_entries[8192];
    char task_path[64];
    char task_status[8192];
    alignas(16) char alt_stack[kAltStackSize];
};

Prepared g;
std::atomic<bool> g_installed{false};
std::atomic<bool> g_handling{false};
std::atomic<int> g_still{0};

// A bounded text writer over a fixed buffer; it never allocates.
struct Out {
    char* p;
    std::size_t cap;
    std::size_t n = 0;

    void put(const char* s, std::size_t len)
    {
        for (std::size_t i = 0; i < len && n + 1 < cap; ++i)
            p[n++] = s[i];
        p[n] = '\0';
    }
    void put(const char* s) { put(s, std::strlen(s)); }
    void dec(std::uint64_t v, int width)
    {
        char tmp[20];
        int count = 0;
        do {
            tmp[count++] = static_cast<char>('0' + v % 10);
            v /= 10;
        } while (v != 0 && count < 20);
        for (int pad = count; pad < width; ++pad)
            put("0", 1);
        while (count > 0)
            put(&tmp[--count], 1);
    }
    void hex(std::uint64_t v, int width, bool upper = true)
    {
        const char* digits = upper ? "0123456789ABCDEF" : "0123456789abcdef";
        char tmp[16];
        int count = 0;
        do {
            tmp[count++] = digits[v & 15];
            v >>= 4;
        } while (v != 0 && count < 16);
        char line[17];
        int k = 0;
        for (int pad = count; pad < width && k < 16; ++pad)
            line[k++] = '0';
        while (count > 0)
            line[k++] = tmp[--count];
        put(line, static_cast<std::size_t>(k));
    }
};

bool copy_text(char* to, std::size_t size, const std::string& from)
{
    if (from.size() + 1 > size)
        return false;
    std::memcpy(to, from.c_str(), from.size() + 1);
    return true;
}


bool write_file(const char* path, const char* bytes, std::size_t count)
{
    const int fd = ::open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        return false;
    const bool ok = write_all(fd, bytes, count);
    return ::close(fd) == 0 && ok;
}

// Reads at most size - 1 bytes of the file into the buffer and ends them with a NUL;
// returns how many were read (0 for a file that cannot be opened).
std::size_t read_text_file(const char* path, char* buffer, std::size_t size)
{
    std::size_t total = 0;
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (fd >= 0) {
        while (total + 1 < size) {
            const ssize_t n = ::read(fd, buffer + total, size - 1 - total);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                break;
            total += static_cast<std::size_t>(n);
        }
        ::close(fd);
    }
    buffer[total] = '\0';
    return total;
}

std::size_t read_maps()
{
    std::size_t total = read_text_file("/proc/self/maps", g.maps, kMapsSize);
    // A line cut by a full buffer is dropped.
    while (total > 0 && total + 1 >= kMapsSize && g.maps[total - 1] != '\n')
        --total;
    g.maps[total] = '\0';
    return total;
}

const char* file_name_part(const char* path, std::size_t length, std::size_t& part_length)
{
    std::size_t start = 0;
    for (std::size_t i = 0; i < length; ++i)
        if (path[i] == '/' || path[i] == '\\')
            start = i + 1;
    part_length = length - start;
    return path + start;
}

void put_location(Out& out, std::size_t maps_size, std::uintptr_t address, bool module_line)
{
    unsigned module = 0;
    std::uintptr_t offset = 0;
    const char* path = "";
    std::size_t path_length = 0;
    if (!logical_address(g.maps, maps_size, address, module, offset, path, path_length)) {
        module = 0;
        offset = 0;
        path_length = 0;
    }
    std::size_t name_length = 0;
    const char* name = file_name_part(path, path_length, name_length);
    if (module_line) {
        out.put("Module: ");
        out.put(name, name_length);
        out.put("\r\nLogical Address: ");
        out.hex(module, 4);
        out.put(":");
        out.hex(offset, 8);
        out.put("\r\n");
    } else {
        out.hex(module, 4);
        out.put(":");
        out.hex(offset, 8);
        out.put(" ");
        out.put(name, name_length);
        out.put("\r\n");
    }
}

void put_escaped(Out& out, const char* text)
{
    for (; *text; ++text) {
        if (*text == '\\')
            out.put("\\\\");
        else if (*text == '\n')
            out.put("\\n");
        else if (*text == '\r')
            out.put("\\r");
        else
            out.put(text, 1);
    }
}

// The same clock as platform::tick_count(), read without a lock or an allocation.
std::uint32_t signal_safe_tick()
{
    timespec now{};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<std::uint32_t>(static_cast<std::uint64_t>(now.tv_sec) * 1000u +
                                       static_cast<std::uint64_t>(now.tv_nsec) / 1000000u);
}

void put_info(Out& out, int slot)
{
    const char* text = g.info[slot];
    const std::size_t length = g.info_length[slot];
    const std::ptrdiff_t at = g.info_elapsed_at[slot];
    if (at < 0) {
        out.put(text, length);
        return;
    }
    const std::size_t split = static_cast<std::size_t>(at);
    out.put(text, split);
    const std::uint32_t seconds = (signal_safe_tick() - g.info_origin[slot]) / 1000u;
    out.dec(seconds / 3600u, 2);
    out.put(":");
    out.dec(seconds / 60u % 60u, 2);
    out.put(":");
    out.dec(seconds % 60u, 2);
    std::size_t rest = split;
    while (rest < length && text[rest] != '\r' && text[rest] != '\n')
        ++rest;
    out.put(text + rest, length - rest);
}

// Waits for the reporter while its report is on the screen. The reporter says so on the
// pipe, or ends (closing it); one that says nothing within the time is left running and
// the crashed program goes on to end.
void wait_for_reporter(pid_t child, int shown)
{
    const std::uint32_t start = signal_safe_tick();
    bool wait = true;
    for (;;) {
        const std::uint32_t spent = signal_safe_tick() - start;
        if (spent >= static_cast<std::uint32_t>(g.show_timeout_ms)) {
            wait = false;
            break;
        }
        pollfd ready{shown, POLLIN, 0};
        const int n = ::poll(&ready, 1, g.show_timeout_ms - static_cast<int>(spent));
        if (n < 0 && errno == EINTR)
            continue;
        if (n == 0) {
            wait = false;
            break;
        }
        if (n < 0)
            break;
        char byte = 0;
        if (::read(shown, &byte, 1) < 0 && errno == EINTR)
            continue;
        break;
    }
    ::close(shown);
    int status = 0;
    while (wait && ::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
}

// While the crashed program waits for its reporter, the signals that ask a program to end
// (SIGINT, SIGTERM, SIGHUP) end it at once, as they would any program: the program's own
// handlers only ask a main loop that no longer runs, and the wait would go on after each.
// A signal ignored from the start (nohup) stays ignored; the reporter is left as it is.
void end_on_request_signals()
{
    sigset_t ending;
    sigemptyset(&ending);
    for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
        struct sigaction current {};
        if (::sigaction(signal, nullptr, &current) != 0 || current.sa_handler == SIG_IGN)
            continue;
        struct sigaction plain {};
        plain.sa_handler = SIG_DFL;
        sigemptyset(&plain.sa_mask);
        ::sigaction(signal, &plain, nullptr);
        sigaddset(&ending, signal);
    }
    ::pthread_sigmask(SIG_UNBLOCK, &ending, nullptr);
}

void run_reporter(int shown_read, int shown_write)
{
    if (g.handover_path[0] == '\0' || g.program[0] == '\0')
        return;
    const pid_t child = ::_Fork();
    if (child == 0) {
        // Only the pipe's writing end goes to the reporter.
        if (shown_write >= 0)
            ::fcntl(shown_write, F_SETFD, 0);
        ::execve(g.program, g.argv, environ);
        ::_exit(127);
    }
    if (shown_write >= 0)
        ::close(shown_write);
    if (child > 0)
        end_on_request_signals();
    if (child < 0) {
        if (shown_read >= 0)
            ::close(shown_read);
        return;
    }
    if (shown_read >= 0) {
        wait_for_reporter(child, shown_read);
        return;
    }
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
}

// A thread told to stand still says so and stays here, with every signal blocked, until
// the process ends. The signal means nothing while no crash is handled.
void on_still_signal(int, siginfo_t*, void*)
{
    if (!g_handling.load())
        return;
    const int slot = g_still.fetch_add(1);
    if (slot < kMaxThreads)
        g.still[slot] = static_cast<pid_t>(::syscall(SYS_gettid));
    sigset_t all;
    sigfillset(&all);
    for (;;)
        ::sigsuspend(&all);
}

bool listed(pid_t thread, const pid_t* list, int count)
{
    for (int i = 0; i < count; ++i)
        if (list[i] == thread)
            return true;
    return false;
}

bool stands_still(pid_t thread)
{
    const int count = g_still.load();
    for (int i = 0; i < count && i < kMaxThreads; ++i)
        if (g.still[i].load() == thread)
            return true;
    return false;
}

// Whether the thread blocks the signal now, from the "SigBlk:" line of its status (a mask
// in hexadecimal whose lowest bit is signal 1). A status that cannot be read says no.
bool blocks_signal(pid_t thread, int signal)
{
    Out path{g.task_path, sizeof g.task_path};
    path.put("/proc/self/task/");
    path.dec(static_cast<std::uint64_t>(thread), 1);
    path.put("/status");
    read_text_file(g.task_path, g.task_status, sizeof g.task_status);
    const char* mask = std::strstr(g.task_status, "\nSigBlk:");
    if (!mask)
        return false;
    mask += 8;
    while (*mask == ' ' || *mask == '\t')
        ++mask;
    const char* end = mask;
    while ((*end >= '0' && *end <= '9') || (*end >= 'a' && *end <= 'f') || (*end >= 'A' && *end <= 'F'))
        ++end;
    const int bit = signal - 1;
    const char* digit = end - 1 - bit / 4;
    if (digit < mask)
        return false;
    const int value = *digit <= '9' ? *digit - '0' : (*digit | 0x20) - 'a' + 10;
    return (value >> (bit % 4) & 1) != 0;
}

// Stops every other thread of the process where it stands, so that nothing of the crashed
// program runs on and nothing is written after the crash: a thread in the middle of a save
// stops before its next step. The threads come from the task folder, read again until it
// names none not yet told (one may have started another meanwhile). Waits, at most
// kStillWaitMs, until each thread told that does not block the signal stands still; one
// that blocks it (a library's own, such as a sound server's) does not hear it, and is not
// waited for.
void still_other_threads()
{
    if (g.still_signal == 0)
        return;
    const auto self = static_cast<pid_t>(::syscall(SYS_gettid));
    const pid_t process = ::getpid();
    int told = 0;
    for (bool found = true; found && told < kMaxThreads;) {
        found = false;
        const int folder = ::open("/proc/self/task", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (folder < 0)
            break;
        for (;;) {
            const long n = ::syscall(SYS_getdents64, folder, g.task_entries, sizeof g.task_entries);
            if (n <= 0)
                break;
            for (long at = 0; at < n;) {
                const auto* entry = reinterpret_cast<const struct dirent64*>(g.task_entries + at);
                if (entry->d_reclen == 0)
                    break;
                at += entry->d_reclen;
                pid_t thread = 0;
                const char* digit = entry->d_name;
                for (; *digit >= '0' && *digit <= '9' && thread < 100000000; ++digit)
                    thread = thread * 10 + (*digit - '0');
                if (*digit != '\0' || thread <= 0 || thread == self || told >= kMaxThreads ||
                    listed(thread, g.told, told))
                    continue;
                // Asked before it is told: once in the handler, a thread blocks every signal.
                const bool hears = !blocks_signal(thread, g.still_signal);
                if (::syscall(SYS_tgkill, process, thread, g.still_signal) == 0) {
                    g.told[told] = thread;
                    g.hears[told] = hears;
                    ++told;
                    found = true;
                }
            }
        }
        ::close(folder);
    }
    const std::uint32_t start = signal_safe_tick();
    for (int i = 0; i < told;) {
        if (!g.hears[i] || stands_still(g.told[i])) {
            ++i;
            continue;
        }
        if (signal_safe_tick() - start >= static_cast<std::uint32_t>(kStillWaitMs))
            break;
        ::poll(nullptr, 0, 1);
    }
}

void on_signal(int signal, siginfo_t* info, void* context)
{
    if (g_handling.exchange(true)) {
        // A fault while reporting: end at once.
        ::signal(signal, SIG_DFL);
        ::raise(signal);
        return;
    }
    if (ApplicationHider hider = g.hider.load())
        hider();
    const auto* uc = static_cast<const ucontext_t*>(context);
    const greg_t* r = uc->uc_mcontext.gregs;
    const auto rip = static_cast<std::uintptr_t>(r[REG_RIP]);
    const auto rsp = static_cast<std::uintptr_t>(r[REG_RSP]);
    const auto fault = reinterpret_cast<std::uintptr_t>(info->si_addr);
    // A fault within 64 KiB of the stack pointer is a run into the stack's guard area.
    constexpr std::uintptr_t kGuardReach = 64 * 1024;
    const bool guard = signal == SIGSEGV && fault + kGuardReach >= rsp && fault <= rsp + kGuardReach;
    const std::uint32_t code = exception_code(signal, info->si_code, guard);
    const std::size_t maps_size = read_maps();

    Out out{g.report, kReportSize};
    if (const char* name = exception_name(code)) {
        out.put("Exception: ");
        out.put(name);
        out.put(" (code 0x");
    } else {
        out.put("Unknown exception: (code 0x");
    }
    out.hex(code, 1, false);
    out.put(") at address ");
    out.hex(rip, 16);
    out.put(" in thread ");
    out.hex(static_cast<std::uint64_t>(::syscall(SYS_gettid)), 1);
    out.put("\r\n");
    put_location(out, maps_size, rip, true);
    out.put("\r\n");

    const int count = ::backtrace(g.frames, kMaxFrames);
    int first = 0;
    for (int i = 0; i < count; ++i) {
        const auto pc = reinterpret_cast<std::uintptr_t>(g.frames[i]);
        if (pc == rip || pc == rip + 1) {
            first = i;
            break;
        }
    }
    for (int i = first; i < count; ++i) {
        const auto pc = reinterpret_cast<std::uintptr_t>(g.frames[i]);
        out.hex(pc, 16);
        out.put("  ");
        put_location(out, maps_size, pc, false);
    }
    out.put("\r\n");

    static constexpr struct {
        const char* name;
        int reg;
    } kRegisters[] = {
        {"RAX:", REG_RAX}, {" RBX:", REG_RBX}, {" RCX:", REG_RCX}, {" RDX:", REG_RDX}, {"\r\nRSI:", REG_RSI},
        {" RDI:", REG_RDI}, {" RBP:", REG_RBP}, {" RSP:", REG_RSP}, {"\r\nR8:", REG_R8},   {" R9:", REG_R9},
        {" R10:", REG_R10}, {" R11:", REG_R11}, {"\r\nR12:", REG_R12}, {" R13:", REG_R13}, {" R14:", REG_R14},
        {" R15:", REG_R15}, {"\r\nRIP:", REG_RIP},
    };
    for (const auto& reg : kRegisters) {
        out.put(reg.name);
        out.hex(static_cast<std::uint64_t>(r[reg.reg]), 16);
    }
    out.put(" Flags:");
    out.hex(static_cast<std::uint64_t>(r[REG_EFL]) & 0xFFFFFFFFu, 8);
    out.put("\r\n\r\n");
    out.put(g.system_line);
    const int info_slot = g.info_active.load();
    if (g.info_length[info_slot] > 0) {
        out.put("\r\n");
        put_info(out, info_slot);
    }
    const std::size_t report_length = out.n;

    write_file(g.report_path, g.report, report_length);

    // Only now: the backtrace above takes the loader's lock, which a stopped thread could hold.
    still_other_threads();
    // A picture's decode helper ends now: the wait that would end it at its time cap
    // stands still, and it would decode on while the report is up.
    platform::end_j2k_helpers();

    g.demo_path[0] = '\0';
    if (RecordingSaver saver = g.saver.load()) {
        if (!saver(g.demo_path, kPathSize))
            g.demo_path[0] = '\0';
        g.demo_path[kPathSize - 1] = '\0';
    }

    // Nothing more is written: a later start gets the game while the report is up, the
    // report beside it, instead of handing over to this process or being told it runs.
    platform::SingleInstance::give_up_all();
    // This start will not come: a box that says it waits for another copy goes.
    platform::end_wait_notices();

    if (g.handover_path[0] != '\0') {
        Out head{g.scratch, kTextSize};
        head.put("lexorb-crash-handover 1\ntitle=Exception at ");
        unsigned module = 0;
        std::uintptr_t offset = 0;
        const char* path = "";
        std::size_t path_length = 0;
        if (!logical_address(g.maps, maps_size, rip, module, offset, path, path_length))
            module = 0, offset = 0;
        head.hex(module, 4);
        head.put(":");
        head.hex(offset, 8);
        head.put("\ndemo=");
        put_escaped(head, g.demo_path);
        head.put(g.application.load() ? "\napp=1\ncrashfile=" : "\napp=0\ncrashfile=");
        put_escaped(head, g.report_path);
        head.put("\n");
        int shown[2] = {-1, -1};
        if (::pipe2(shown, O_CLOEXEC) != 0)
            shown[0] = shown[1] = -1;
        if (shown[1] >= 0) {
            head.put("shown=");
            head.dec(static_cast<std::uint64_t>(shown[1]), 1);
            head.put("\n");
        }
        if (const std::uint64_t window = g.window.load()) {
            head.put("window=");
            head.hex(window, 1);
            head.put("\n");
        }
        const int slot = g.handover_active.load();
        head.put(g.handover[slot], g.handover_length[slot]);
        head.put("report\n");
        // A fresh file of our own: a name planted in a shared folder is not followed.
        ::unlink(g.handover_path);
        const int fd = ::open(g.handover_path, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd >= 0) {
            const bool ok = write_all(fd, g.scratch, head.n) && write_all(fd, g.report, report_length);
            if (::close(fd) == 0 && ok) {
                run_reporter(shown[0], shown[1]);
                shown[0] = shown[1] = -1;
            }
        }
        for (const int end : shown)
            if (end >= 0)
                ::close(end);
    }

    ::signal(signal, SIG_DFL);
    // Blocked while the handler runs, so it takes effect as the handler returns.
    ::raise(signal);
}

// Every other thread gets a signal stack of its own, so that running out of its stack
// is reported too instead of ending the process silently. The stack it had before (a
// sanitizer may give one) is put back as the thread ends.
struct ThreadSignalStack {
    stack_t previous{};
    alignas(16) char memory[kThreadSignalStackSize];
};

void* give_thread_signal_stack()
{
    auto* stack = static_cast<ThreadSignalStack*>(std::malloc(sizeof(ThreadSignalStack)));
    if (!stack)
        return nullptr;
    stack_t ours{};
    ours.ss_sp = stack->memory;
    ours.ss_size = kThreadSignalStackSize;
    if (::sigaltstack(&ours, &stack->previous) != 0) {
        std::free(stack);
        return nullptr;
    }
    return stack;
}

void take_thread_signal_stack(void* data)
{
    auto* stack = static_cast<ThreadSignalStack*>(data);
    if (!stack)
        return;
    if (stack->previous.ss_flags & SS_DISABLE) {
        stack_t off{};
        off.ss_flags = SS_DISABLE;
        ::sigaltstack(&off, nullptr);
    } else {
        stack->previous.ss_flags = 0;
        ::sigaltstack(&stack->previous, nullptr);
    }
    std::free(stack);
}

} // namespace

std::uint32_t exception_code(int signal, int si_code, bool in_stack_guard)
{
    switch (signal) {
    case SIGSEGV:
        return in_stack_guard ? 0xC00000FD : 0xC0000005;
    case SIGBUS:
        return si_code == BUS_ADRALN ? 0x80000002 : 0xC0000006;
    case SIGILL:
        return 0xC000001D;
    case SIGTRAP:
        return 0x80000003;
    case SIGFPE:
        switch (si_code) {
        case FPE_INTDIV: return 0xC0000094;
        case FPE_INTOVF: return 0xC0000095;
        case FPE_FLTDIV: return 0xC000008E;
        case FPE_FLTOVF: return 0xC0000091;
        case FPE_FLTUND: return 0xC0000093;
        case FPE_FLTRES: return 0xC000008F;
        case FPE_FLTINV: return 0xC0000090;
        case FPE_FLTSUB: return 0xC000008C;
        default: break;
        }
        break;
    default:
        break;
    }
    return 0xE0000000u + static_cast<std::uint32_t>(signal);
}

const char* exception_name(std::uint32_t code)
{
    for (const NamedCode& entry : kNames)
        if (entry.code == code)
            return entry.name;
    return nullptr;
}

namespace {

bool parse_hex_field(const char*& s, const char* end, std::uintptr_t& value)
{
    value = 0;
    const char* start = s;
    while (s < end) {
        const char c = *s;
        int digit = -1;
        if (c >= '0' && c <= '9')
            digit = c - '0';
        else if (c >= 'a' && c <= 'f')
            digit = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F')
            digit = c - 'A' + 10;
        if (digit < 0)
            break;
        value = (value << 4) | static_cast<std::uintptr_t>(digit);
        ++s;
    }
    return s > start && s - start <= 16;
}

struct MapLine {
    std::uintptr_t start = 0;
    std::uintptr_t end = 0;
    const char* path = nullptr;
    std::size_t path_length = 0;
};

// Reads the line at s (up to end); false for a line that is not a mapping.
bool parse_map_line(const char* s, const char* end, MapLine& line)
{
    if (!parse_hex_field(s, end, line.start) || s >= end || *s != '-')
        return false;
    ++s;
    if (!parse_hex_field(s, end, line.end))
        return false;
    // Four fields follow (permissions, offset, device, inode), then the path.
    for (int field = 0; field < 4; ++field) {
        while (s < end && *s == ' ')
            ++s;
        if (s >= end)
            return false;
        while (s < end && *s != ' ')
            ++s;
    }
    while (s < end && *s == ' ')
        ++s;
    line.path = s;
    line.path_length = static_cast<std::size_t>(end - s);
    return true;
}

bool same_path(const MapLine& a, const MapLine& b)
{
    return a.path_length == b.path_length && std::memcmp(a.path, b.path, a.path_length) == 0;
}

bool is_file_mapping(const MapLine& line)
{
    return line.path_length > 0 && line.path[0] == '/';
}

} // namespace

bool logical_address(const char* maps, std::size_t size, std::uintptr_t address, unsigned& module,
                     std::uintptr_t& offset, const char*& path, std::size_t& path_length)
{
    const char* end = maps + size;
    // First find the mapping that holds the address.
    MapLine hit;
    bool found = false;
    for (const char* s = maps; s < end;) {
        const char* eol = static_cast<const char*>(std::memchr(s, '\n', static_cast<std::size_t>(end - s)));
        const char* line_end = eol ? eol : end;
        MapLine line;
        if (parse_map_line(s, line_end, line) && address >= line.start && address < line.end) {
            hit = line;
            found = is_file_mapping(line);
            break;
        }
        s = eol ? eol + 1 : end;
    }
    if (!found)
        return false;
    // Then number the modules in the order they first appear, and take the load base of
    // the hit's module from its first mapping.
    unsigned number = 0;
    for (const char* s = maps; s < end;) {
        const char* eol = static_cast<const char*>(std::memchr(s, '\n', static_cast<std::size_t>(end - s)));
        const char* line_end = eol ? eol : end;
        MapLine line;
        if (parse_map_line(s, line_end, line) && is_file_mapping(line)) {
            bool seen = false;
            for (const char* t = maps; t < s && !seen;) {
                const char* teol = static_cast<const char*>(std::memchr(t, '\n', static_cast<std::size_t>(s - t)));
                const char* tend = teol ? teol : s;
                MapLine earlier;
                seen = parse_map_line(t, tend, earlier) && is_file_mapping(earlier) && same_path(earlier, line);
                t = teol ? teol + 1 : s;
            }
            if (!seen) {
                ++number;
                if (same_path(line, hit)) {
                    module = number;
                    offset = address - line.start;
                    path = hit.path;
                    path_length = hit.path_length;
                    return true;
                }
            }
        }
        s = eol ? eol + 1 : end;
    }
    return false;
}

bool install(const Config& config)
{
    if (g_installed)
        uninstall();
    g.argument[0] = '\0';
    if (!copy_text(g.report_path, kPathSize, config.report_path) ||
        !copy_text(g.handover_path, kPathSize, config.handover_path) ||
        !copy_text(g.program, kPathSize, config.reporter_program) ||
        !copy_text(g.argument, sizeof g.argument, config.reporter_argument + config.handover_path))
        return false;
    g.show_timeout_ms = config.show_timeout_ms > 0 ? config.show_timeout_ms : 0;
    g.argv[0] = g.program;
    g.argv[1] = g.argument;
    g.argv[2] = nullptr;

    utsname names{};
    Out system{g.system_line, sizeof g.system_line};
    system.put("System: ");
    if (::uname(&names) == 0) {
        system.put(names.sysname);
        system.put(" ");
        system.put(names.release);
        system.put(" ");
        system.put(names.version);
        system.put(" ");
        system.put(names.machine);
    }
    system.put("\r\n");

    // The first backtrace loads the unwinder; the handler must not be the one to do it.
    void* warm[2];
    ::backtrace(warm, 2);

    stack_t stack{};
    stack.ss_sp = g.alt_stack;
    stack.ss_size = kAltStackSize;
    if (::sigaltstack(&stack, nullptr) != 0)
        return false;
    struct sigaction action {};
    action.sa_sigaction = on_signal;
    action.sa_flags = SA_SIGINFO | SA_ONSTACK;
    sigemptyset(&action.sa_mask);
    for (int i = 0; i < kSignalCount; ++i)
        ::sigaction(kSignals[i], &action, &g.previous[i]);
    struct sigaction still {};
    still.sa_sigaction = on_still_signal;
    still.sa_flags = SA_SIGINFO | SA_ONSTACK | SA_RESTART;
    sigfillset(&still.sa_mask);
    g.still_signal = SIGRTMIN + 4;
    if (g.still_signal > SIGRTMAX || ::sigaction(g.still_signal, &still, &g.previous_still) != 0)
        g.still_signal = 0;
    platform::set_thread_hooks(give_thread_signal_stack, take_thread_signal_stack);
    g_handling = false;
    g_still = 0;
    g_installed = true;
    return true;
}

void uninstall()
{
    if (!g_installed.exchange(false))
        return;
    for (int i = 0; i < kSignalCount; ++i)
        ::sigaction(kSignals[i], &g.previous[i], nullptr);
    if (g.still_signal != 0)
        ::sigaction(g.still_signal, &g.previous_still, nullptr);
    g.still_signal = 0;
    // Threads already running keep their stacks until they end.
    platform::set_thread_hooks(nullptr, nullptr);
}

bool installed()
{
    return g_installed;
}

namespace {

// Writes into the slot not in use, then makes it the one in use.
void set_slot(char (&slots)[2][kTextSize], std::size_t (&lengths)[2], std::atomic<int>& active,
              const std::string& text)
{
    const int next = 1 - active.load();
    const std::size_t length = text.size() < kTextSize ? text.size() : kTextSize - 1;
    std::memcpy(slots[next], text.data(), length);
    slots[next][length] = '\0';
    lengths[next] = length;
    active = next;
}

} // namespace

void set_info_text(const std::string& text, const std::string& elapsed_label, std::uint32_t origin_tick)
{
    // Both slots change only here, on one thread; the handler reads the active one.
    const int next = 1 - g.info_active.load();
    const std::size_t label_at = elapsed_label.empty() ? std::string::npos : text.find(elapsed_label);
    const std::size_t split = label_at == std::string::npos ? std::string::npos : label_at + elapsed_label.size();
    g.info_elapsed_at[next] = split < kTextSize - 1 ? static_cast<std::ptrdiff_t>(split) : -1;
    g.info_origin[next] = origin_tick;
    set_slot(g.info, g.info_length, g.info_active, text);
}

void set_handover_lines(const std::string& lines)
{
    set_slot(g.handover, g.handover_length, g.handover_active, lines);
}

void set_application_present(bool present)
{
    g.application = present;
}

void set_recording_saver(RecordingSaver saver)
{
    g.saver = saver;
}

void set_application_hider(ApplicationHider hider)
{
    g.hider = hider;
}

namespace detail {

void set_window_id(std::uint64_t id)
{
    g.window = id;
}

} // namespace detail

std::string self_program()
{
    char path[kPathSize];
    const ssize_t n = ::readlink("/proc/self/exe", path, sizeof path - 1);
    if (n <= 0)
        return {};
    return std::string(path, static_cast<std::size_t>(n));
}

std::vector<std::string> process_arguments()
{
    std::vector<std::string> arguments;
    const int fd = ::open("/proc/self/cmdline", O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return arguments;
    std::string all;
    char bytes[4096];
    for (;;) {
        const ssize_t n = ::read(fd, bytes, sizeof bytes);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        all.append(bytes, static_cast<std::size_t>(n));
    }
    ::close(fd);
    std::size_t start = 0;
    while (start < all.size()) {
        const auto zero = all.find('\0', start);
        const auto stop = zero == std::string::npos ? all.size() : zero;
        arguments.push_back(all.substr(start, stop - start));
        start = stop + 1;
    }
    return arguments;
}

std::string escape_value(const std::string& text)
{
    std::string out;
    for (const char c : text) {
        if (c == '\\')
            out += "\\\\";
        else if (c == '\n')
            out += "\\n";
        else if (c == '\r')
            out += "\\r";
        else
            out += c;
    }
    return out;
}

std::string unescape_value(const std::string& text)
{
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\\' || i + 1 == text.size()) {
            out += text[i];
            continue;
        }
        const char next = text[++i];
        out += next == 'n' ? '\n' : next == 'r' ? '\r' : next;
    }
    return out;
}

} // namespace platform::crash
