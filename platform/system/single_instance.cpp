#include "platform/system/single_instance.h"

#include "platform/system/folders.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <pthread.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace platform {

namespace {

// The descriptors of the instances alive in this process, each as its number + 1 (0 is a
// free slot). A child made by fork() without an exec (the system's message box is shown
// so) would share the lock and keep the pipe open: left behind by a killed parent, it
// would pass for the running instance. The child closes its copies as it starts; the
// parent's lock and pipe stay as they are. A crashed process closes its own the same way.
constexpr int kMaxHeld = 16;
std::atomic<int> held_fds[kMaxHeld];

// Async-signal-safe: it runs in the child of a fork(), also one made in a signal handler,
// and in a crash handler.
void close_held()
{
    for (std::atomic<int>& slot : held_fds) {
        const int held = slot.exchange(0);
        if (held > 0)
            ::close(held - 1);
    }
}

void hold_fd(int fd)
{
    static const bool registered = pthread_atfork(nullptr, nullptr, &close_held) == 0;
    if (fd < 0 || !registered)
        return;
    for (std::atomic<int>& slot : held_fds) {
        int free_slot = 0;
        if (slot.compare_exchange_strong(free_slot, fd + 1))
            return;
    }
}

void release_fd(int fd)
{
    for (std::atomic<int>& slot : held_fds) {
        int held = fd + 1;
        if (slot.compare_exchange_strong(held, 0))
            return;
    }
}

std::string safe_file_name(const std::string& name)
{
    std::string s;
    for (const char c : name) {
        const auto u = static_cast<unsigned char>(c);
        s += (u < 0x20 || u == 0x7F || c == '/' || c == '\\') ? '_' : c;
    }
    if (s.empty() || s == "." || s == "..")
        s = "_" + s;
    return s.substr(0, 200);
}

void put32(unsigned char* p, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<unsigned char>(v >> (8 * i));
}

std::uint32_t get32(const unsigned char* p)
{
    return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 | static_cast<std::uint32_t>(p[2]) << 16
        | static_cast<std::uint32_t>(p[3]) << 24;
}

} // namespace

void SingleInstance::give_up_all()
{
    close_held();
}

std::string SingleInstance::default_folder()
{
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime && runtime[0] == '/')
        return runtime;
    // The temporary folder is shared: use a folder that only this user can enter.
    const std::string folder = temp_folder() + "/lexorb-" + std::to_string(getuid());
    mkdir(folder.c_str(), 0700);
    struct stat st;
    if (lstat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == getuid() && (st.st_mode & 077) == 0)
        return folder;
    return {};
}

SingleInstance::SingleInstance(const std::string& name, const std::string& folder)
{
    if (folder.empty())
        return;
    const std::string base = folder + "/" + safe_file_name(name);
    lock_path_ = base + ".lock";
    pipe_path_ = base + ".notify";

    lock_fd_ = ::open(lock_path_.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (lock_fd_ < 0)
        return;
    int r;
    do
        r = flock(lock_fd_, LOCK_EX | LOCK_NB);
    while (r != 0 && errno == EINTR);
    if (r != 0) {
        first_ = errno != EWOULDBLOCK;
        ::close(lock_fd_);
        lock_fd_ = -1;
        return;
    }
    hold_fd(lock_fd_);

    // The first instance owns the pipe; a leftover of a crashed run is replaced.
    struct stat st;
    if (lstat(pipe_path_.c_str(), &st) == 0 && !S_ISFIFO(st.st_mode))
        ::unlink(pipe_path_.c_str());
    if (mkfifo(pipe_path_.c_str(), 0600) != 0 && errno != EEXIST)
        return;
    read_fd_ = ::open(pipe_path_.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOFOLLOW);
    hold_fd(read_fd_);
    if (read_fd_ >= 0)
        keep_fd_ = ::open(pipe_path_.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC | O_NOFOLLOW);
    hold_fd(keep_fd_);
}

SingleInstance::~SingleInstance()
{
    if (notify_fd_ >= 0)
        ::close(notify_fd_);
    if (read_fd_ >= 0) {
        ::unlink(pipe_path_.c_str());
        release_fd(read_fd_);
        ::close(read_fd_);
    }
    if (keep_fd_ >= 0) {
        release_fd(keep_fd_);
        ::close(keep_fd_);
    }
    if (lock_fd_ >= 0) {
        release_fd(lock_fd_);
        ::close(lock_fd_); // releases the lock
    }
}

bool SingleInstance::notify_first(std::uint32_t wparam, std::uint32_t lparam)
{
    if (first_ || pipe_path_.empty())
        return false;
    // Non-blocking: fails at once (ENXIO) when nobody reads the pipe.
    const int fd = ::open(pipe_path_.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0)
        return false;
    struct stat st;
    bool ok = fstat(fd, &st) == 0 && S_ISFIFO(st.st_mode);
    unsigned char msg[8];
    put32(msg, wparam);
    put32(msg + 4, lparam);
    // Writes of up to PIPE_BUF bytes are never interleaved with another writer's.
    ok = ok && ::write(fd, msg, sizeof msg) == static_cast<ssize_t>(sizeof msg);
    if (!ok) {
        ::close(fd);
        return false;
    }
    // Kept to see the notification taken.
    if (notify_fd_ >= 0)
        ::close(notify_fd_);
    notify_fd_ = fd;
    return true;
}

bool SingleInstance::notification_taken(std::chrono::milliseconds limit)
{
    if (notify_fd_ < 0)
        return false;
    int waiting = 0;
    if (ioctl(notify_fd_, FIONREAD, &waiting) != 0)
        return false;
    // The first instance reads until the pipe is empty; a notification of another later
    // instance may come meanwhile, but fewer bytes than ours left also means it reads.
    const int after_ours = waiting;
    const auto end = std::chrono::steady_clock::now() + limit;
    for (;;) {
        if (ioctl(notify_fd_, FIONREAD, &waiting) != 0)
            return false;
        if (waiting == 0 || waiting < after_ours)
            return true;
        if (std::chrono::steady_clock::now() >= end)
            return false;
        ::usleep(10000);
    }
}

long SingleInstance::holder() const
{
    // The system lists every file lock with its holder's process id and the file's device
    // and inode: "1: FLOCK  ADVISORY  WRITE 1234 fe:00:5368010 0 EOF".
    struct stat lock {};
    if (lock_path_.empty() || ::stat(lock_path_.c_str(), &lock) != 0)
        return 0;
    std::FILE* list = std::fopen("/proc/locks", "re");
    if (!list)
        return 0;
    long found = 0;
    char line[256];
    while (found == 0 && std::fgets(line, sizeof line, list)) {
        char kind[16] = {};
        long pid = 0;
        unsigned major_id = 0, minor_id = 0;
        unsigned long inode = 0;
        // A process that waits for the lock is listed after it with "->"; none here waits.
        if (std::sscanf(line, "%*d: %15s %*s %*s %ld %x:%x:%lu", kind, &pid, &major_id, &minor_id, &inode) == 5 &&
            std::strcmp(kind, "FLOCK") == 0 && major_id == major(lock.st_dev) && minor_id == minor(lock.st_dev) &&
            inode == lock.st_ino && pid > 0)
            found = pid;
    }
    std::fclose(list);
    return found;
}

bool SingleInstance::poll(std::uint32_t& wparam, std::uint32_t& lparam)
{
    if (read_fd_ < 0)
        return false;
    unsigned char msg[8];
    ssize_t n;
    do
        n = ::read(read_fd_, msg, sizeof msg);
    while (n < 0 && errno == EINTR);
    if (n != static_cast<ssize_t>(sizeof msg))
        return false;
    wparam = get32(msg);
    lparam = get32(msg + 4);
    return true;
}

} // namespace platform
