// Records when the program hands a frame to the window system, for the real-window tests:
// loaded before SDL (LD_PRELOAD), it passes every present on to SDL and appends the
// monotonic clock's time in microseconds, a line each, to the file named by
// LEXORB_PRESENT_LOG.
//
// It also holds the program's main thread where a test asks, as a call that never returns
// would: once the file named by LEXORB_HOLD_PRESENT exists, at the next present; and in a
// save, at the rename that would put a written file in place of the one named by
// LEXORB_HOLD_RENAME (a file name, without its folder), which is then never made. A held
// thread first makes the file named by LEXORB_HOLD_NOTE.
//
// For tests of what a run writes and how long that takes on a slow disk: every fsync and
// fdatasync first sleeps LEXORB_SLOW_FSYNC_MS milliseconds (or, from the moment the file
// named by LEXORB_SLOW_FSYNC_FILE exists, the milliseconds it holds), and each rename, fsync
// and fdatasync is appended, a line each ("rename <target>", "fsync <file>", "fdatasync
// <file>"; the synced file as the system names its descriptor), with the monotonic time in
// microseconds before it, to the file named by LEXORB_FILE_CALLS; a rename that fails
// adds a line "failed-rename <target>" after it. Where LEXORB_OPENS_UNDER names a folder,
// each open of a file below it (open, openat, fopen and their 64-bit names) is appended
// there too, before the call: "open <path as given>".
#include <SDL.h>

#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

namespace {

template <class Function>
Function next(const char* name)
{
    return reinterpret_cast<Function>(::dlsym(RTLD_NEXT, name));
}

// The system's open: this library's own opens must not pass through the recording one.
int real_open(const char* path, int flags, mode_t mode = 0)
{
    static const auto real = next<int (*)(const char*, int, ...)>("open");
    return real ? real(path, flags, mode) : -1;
}

// Holds the calling thread for good; signal handlers still run on it.
[[noreturn]] void hold()
{
    if (const char* note = std::getenv("LEXORB_HOLD_NOTE")) {
        const int fd = real_open(note, O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
        if (fd >= 0)
            ::close(fd);
    }
    for (;;)
        ::pause();
}

void hold_if_asked()
{
    static const char* const trigger = std::getenv("LEXORB_HOLD_PRESENT");
    if (trigger && ::access(trigger, F_OK) == 0)
        hold();
}

long long now_microseconds()
{
    timespec now{};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<long long>(now.tv_sec) * 1000000 + now.tv_nsec / 1000;
}

void note()
{
    static const int fd = [] {
        const char* path = std::getenv("LEXORB_PRESENT_LOG");
        return path ? real_open(path, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644) : -1;
    }();
    if (fd < 0)
        return;
    char text[32];
    const int length = std::snprintf(text, sizeof text, "%lld\n", now_microseconds());
    if (::write(fd, text, static_cast<std::size_t>(length)) != length)
        return;
}

// One write per line, so lines of several threads never mix.
void note_file_call(const char* what, const char* target)
{
    static const int fd = [] {
        const char* path = std::getenv("LEXORB_FILE_CALLS");
        return path ? real_open(path, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644) : -1;
    }();
    if (fd < 0)
        return;
    char text[4200];
    const int length = std::snprintf(text, sizeof text, "%lld %s%s%s\n", now_microseconds(), what, target ? " " : "",
                                     target ? target : "");
    if (length > 0 && length < static_cast<int>(sizeof text) && ::write(fd, text, static_cast<std::size_t>(length)) != length)
        return;
}

// The delay that LEXORB_SLOW_FSYNC_FILE names from the moment the file exists (a disk that
// turns slow at a moment of the test's choosing); 0 before.
long delay_from_file()
{
    static const char* const path = std::getenv("LEXORB_SLOW_FSYNC_FILE");
    if (!path)
        return 0;
    const int fd = real_open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return 0;
    char text[24] = {};
    const ssize_t got = ::read(fd, text, sizeof text - 1);
    ::close(fd);
    return got > 0 ? std::strtol(text, nullptr, 10) : 0L;
}

void slow_sync(const char* what, int fd)
{
    static const long from_start_ms = [] {
        const char* text = std::getenv("LEXORB_SLOW_FSYNC_MS");
        return text ? std::strtol(text, nullptr, 10) : 0L;
    }();
    char link[64];
    char file[4096] = {};
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    const ssize_t length = ::readlink(link, file, sizeof file - 1);
    note_file_call(what, length > 0 ? file : nullptr);
    const long delay_ms = from_start_ms > 0 ? from_start_ms : delay_from_file();
    if (delay_ms > 0) {
        timespec pause{delay_ms / 1000, (delay_ms % 1000) * 1000000L};
        while (::nanosleep(&pause, &pause) != 0) {
        }
    }
}

// An open of a file below the folder LEXORB_OPENS_UNDER names goes to the list.
void note_open(const char* path)
{
    static const char* const under = std::getenv("LEXORB_OPENS_UNDER");
    if (under && *under && path && std::strncmp(path, under, std::strlen(under)) == 0)
        note_file_call("open", path);
}

// The mode argument, where the flags say there is one.
mode_t open_mode(int flags, std::va_list arguments)
{
    return (flags & O_CREAT) || (flags & O_TMPFILE) == O_TMPFILE ? static_cast<mode_t>(va_arg(arguments, int)) : 0;
}

} // namespace

extern "C" {

int SDL_UpdateWindowSurface(SDL_Window* window)
{
    static const auto real = next<int (*)(SDL_Window*)>("SDL_UpdateWindowSurface");
    hold_if_asked();
    const int result = real ? real(window) : -1;
    note();
    return result;
}

int SDL_UpdateWindowSurfaceRects(SDL_Window* window, const SDL_Rect* rects, int count)
{
    static const auto real = next<int (*)(SDL_Window*, const SDL_Rect*, int)>("SDL_UpdateWindowSurfaceRects");
    hold_if_asked();
    const int result = real ? real(window, rects, count) : -1;
    note();
    return result;
}

void SDL_RenderPresent(SDL_Renderer* renderer)
{
    static const auto real = next<void (*)(SDL_Renderer*)>("SDL_RenderPresent");
    hold_if_asked();
    if (real)
        real(renderer);
    note();
}

int rename(const char* from, const char* to) noexcept
{
    static const auto real = next<int (*)(const char*, const char*)>("rename");
    static const char* const held = std::getenv("LEXORB_HOLD_RENAME");
    if (held && to) {
        const char* name = std::strrchr(to, '/');
        if (std::strcmp(name ? name + 1 : to, held) == 0)
            hold();
    }
    note_file_call("rename", to);
    const int result = real ? real(from, to) : -1;
    if (result != 0)
        note_file_call("failed-rename", to);
    return result;
}

int open(const char* path, int flags, ...)
{
    static const auto real = next<int (*)(const char*, int, ...)>("open");
    std::va_list arguments;
    va_start(arguments, flags);
    const mode_t mode = open_mode(flags, arguments);
    va_end(arguments);
    note_open(path);
    return real ? real(path, flags, mode) : -1;
}

int open64(const char* path, int flags, ...)
{
    static const auto real = next<int (*)(const char*, int, ...)>("open64");
    std::va_list arguments;
    va_start(arguments, flags);
    const mode_t mode = open_mode(flags, arguments);
    va_end(arguments);
    note_open(path);
    return real ? real(path, flags, mode) : -1;
}

int openat(int folder, const char* path, int flags, ...)
{
    static const auto real = next<int (*)(int, const char*, int, ...)>("openat");
    std::va_list arguments;
    va_start(arguments, flags);
    const mode_t mode = open_mode(flags, arguments);
    va_end(arguments);
    note_open(path);
    return real ? real(folder, path, flags, mode) : -1;
}

int openat64(int folder, const char* path, int flags, ...)
{
    static const auto real = next<int (*)(int, const char*, int, ...)>("openat64");
    std::va_list arguments;
    va_start(arguments, flags);
    const mode_t mode = open_mode(flags, arguments);
    va_end(arguments);
    note_open(path);
    return real ? real(folder, path, flags, mode) : -1;
}

FILE* fopen(const char* path, const char* how)
{
    static const auto real = next<FILE* (*)(const char*, const char*)>("fopen");
    note_open(path);
    return real ? real(path, how) : nullptr;
}

FILE* fopen64(const char* path, const char* how)
{
    static const auto real = next<FILE* (*)(const char*, const char*)>("fopen64");
    note_open(path);
    return real ? real(path, how) : nullptr;
}

int fsync(int fd)
{
    static const auto real = next<int (*)(int)>("fsync");
    slow_sync("fsync", fd);
    return real ? real(fd) : -1;
}

int fdatasync(int fd)
{
    static const auto real = next<int (*)(int)>("fdatasync");
    slow_sync("fdatasync", fd);
    return real ? real(fd) : -1;
}
}
