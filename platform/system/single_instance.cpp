#include "platform/system/single_instance.h"

#include "platform/system/folders.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <optional>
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

// The lock files of the names this process holds, each as its descriptor + 1, for the
// mark that says the process waits for its player; the mutex keeps a mark from being set
// on a descriptor that is being closed.
std::atomic<int> first_fds[kMaxHeld];
std::mutex asked_mutex;
int asked_depth = 0;

// Async-signal-safe: it runs in the child of a fork(), also one made in a signal handler,
// and in a crash handler.
void close_held()
{
    for (std::atomic<int>& slot : first_fds)
        slot.store(0);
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

// The marks of a first instance (starting, ending, waiting for its player): write locks
// of its open file description (not of the process, so a forked child's closing its copy
// leaves them, and they are no flock) on single bytes past the end of the lock file,
// which never grows. Apart, so that the system never joins two into one lock.
constexpr off_t kStartingByte = 1;
constexpr off_t kEndingByte = 3;
constexpr off_t kAskingByte = 5;

bool set_mark(int fd, off_t byte, bool held)
{
    struct flock mark {};
    mark.l_type = held ? F_WRLCK : F_UNLCK;
    mark.l_whence = SEEK_SET;
    mark.l_start = byte;
    mark.l_len = 1;
    return fcntl(fd, F_OFD_SETLK, &mark) == 0;
}

// Another open file description holds the mark. Only a lock of that very byte counts:
// where the system makes a flock a lock of the whole file (some network file systems),
// nothing is read into it.
bool mark_held(int fd, off_t byte)
{
    struct flock probe {};
    probe.l_type = F_WRLCK;
    probe.l_whence = SEEK_SET;
    probe.l_start = byte;
    probe.l_len = 1;
    return fcntl(fd, F_OFD_GETLK, &probe) == 0 && probe.l_type != F_UNLCK && probe.l_start == byte && probe.l_len == 1;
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

SingleInstance::PlayerAsked::PlayerAsked()
{
    const std::lock_guard<std::mutex> guard(asked_mutex);
    if (asked_depth++ == 0)
        for (std::atomic<int>& slot : first_fds)
            if (const int held = slot.load(); held > 0)
                set_mark(held - 1, kAskingByte, true);
}

SingleInstance::PlayerAsked::~PlayerAsked()
{
    const std::lock_guard<std::mutex> guard(asked_mutex);
    if (--asked_depth == 0)
        for (std::atomic<int>& slot : first_fds)
            if (const int held = slot.load(); held > 0)
                set_mark(held - 1, kAskingByte, false);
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

    // Kept open by a later instance too: it reads the first's marks through it, and takes
    // the name through it once free. A forked child closes its copy all the same.
    lock_fd_ = ::open(lock_path_.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (lock_fd_ < 0)
        return;
    hold_fd(lock_fd_);
    take();
}

bool SingleInstance::take()
{
    int r;
    do
        r = flock(lock_fd_, LOCK_EX | LOCK_NB);
    while (r != 0 && errno == EINTR);
    if (r != 0) {
        first_ = errno != EWOULDBLOCK;
        return false;
    }
    first_ = true;
    if (notify_fd_ >= 0) {
        ::close(notify_fd_);
        notify_fd_ = -1;
    }
    // Before the pipe: a later instance that finds no pipe yet sees the start.
    starting_ = set_mark(lock_fd_, kStartingByte, true);
    {
        const std::lock_guard<std::mutex> guard(asked_mutex);
        if (asked_depth > 0)
            set_mark(lock_fd_, kAskingByte, true);
        for (std::atomic<int>& slot : first_fds) {
            int free_slot = 0;
            if (slot.compare_exchange_strong(free_slot, lock_fd_ + 1))
                break;
        }
    }

    // The first instance owns the pipe; a leftover of a crashed run is replaced.
    struct stat st;
    if (lstat(pipe_path_.c_str(), &st) == 0 && !S_ISFIFO(st.st_mode))
        ::unlink(pipe_path_.c_str());
    if (mkfifo(pipe_path_.c_str(), 0600) != 0 && errno != EEXIST)
        return true;
    read_fd_ = ::open(pipe_path_.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOFOLLOW);
    hold_fd(read_fd_);
    if (read_fd_ >= 0)
        keep_fd_ = ::open(pipe_path_.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC | O_NOFOLLOW);
    hold_fd(keep_fd_);
    return true;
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
        {
            const std::lock_guard<std::mutex> guard(asked_mutex);
            for (std::atomic<int>& slot : first_fds) {
                int held = lock_fd_ + 1;
                if (slot.compare_exchange_strong(held, 0))
                    break;
            }
        }
        release_fd(lock_fd_);
        ::close(lock_fd_); // releases the lock and the marks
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
    if (ioctl(notify_fd_, FIONREAD, &waiting_after_notify_) != 0)
        waiting_after_notify_ = 0;
    return true;
}

bool SingleInstance::taken() const
{
    int waiting = 0;
    if (notify_fd_ < 0 || ioctl(notify_fd_, FIONREAD, &waiting) != 0)
        return false;
    // The first instance reads until the pipe is empty; a notification of another later
    // instance may come meanwhile, but fewer bytes than just after ours also means it reads.
    return waiting == 0 || waiting < waiting_after_notify_;
}

bool SingleInstance::notification_taken(std::chrono::milliseconds limit)
{
    if (notify_fd_ < 0)
        return false;
    const auto end = std::chrono::steady_clock::now() + limit;
    for (;;) {
        if (taken())
            return true;
        if (std::chrono::steady_clock::now() >= end)
            return false;
        ::usleep(10000);
    }
}

FirstState SingleInstance::first_state() const
{
    if (first_ || lock_fd_ < 0)
        return FirstState::running;
    if (mark_held(lock_fd_, kEndingByte))
        return FirstState::ending;
    return mark_held(lock_fd_, kStartingByte) ? FirstState::starting : FirstState::running;
}

bool SingleInstance::first_asks_player() const
{
    return !first_ && lock_fd_ >= 0 && mark_held(lock_fd_, kAskingByte);
}

HandOver SingleInstance::hand_over(const std::function<void(long holder, bool player_asked)>& waiting,
                                   const HandOverLimits& limits)
{
    using Clock = std::chrono::steady_clock;
    // A first that has just taken the name may not have its pipe yet, and one that ends
    // lets go of its marks a moment before the name, its pipe already gone: a
    // notification that cannot be sent is tried again for this long after the first was
    // last seen starting or ending before it counts as unreachable.
    constexpr std::chrono::milliseconds unreachable_after{500};
    // A first may take the notification in the very pass of its loop that begins its end
    // (the player quit, or a signal came, as this one started): the hand-over counts
    // once it has not begun its end for this long after.
    constexpr std::chrono::milliseconds settle{500};
    std::optional<FirstState> seen;
    Clock::time_point seen_since = Clock::now();
    Clock::time_point looked = seen_since;
    // Of the time in the state seen, what the first spent waiting for its player.
    Clock::duration asked_in_state{};
    std::optional<Clock::time_point> taken_at;
    bool notified = false;
    bool told = false;
    bool told_asked = false;
    for (;;) {
        if (first_ || (lock_fd_ >= 0 && take()))
            return HandOver::first;
        const Clock::time_point now = Clock::now();
        const FirstState state = first_state();
        if (state != seen) {
            seen = state;
            seen_since = now;
            asked_in_state = {};
        }
        const auto in_state = now - seen_since;
        if (state == FirstState::ending) {
            // Nothing to tell it: it goes, and then the name is this instance's. The time
            // its player takes to answer it is not its own.
            const bool asked = first_asks_player();
            if (asked)
                asked_in_state += now - looked;
            if (in_state - asked_in_state >= limits.end)
                return HandOver::not_answering;
            if (in_state >= limits.notice && (!told || (asked && !told_asked))) {
                const long pid = holder();
                // Not listed: it may have let go just now.
                if (pid == 0 && take())
                    return HandOver::first;
                told = true;
                told_asked = asked;
                if (waiting)
                    waiting(pid, asked);
            }
        } else {
            if (!notified)
                notified = notify_first(0, 0);
            if (notified && !taken_at && taken())
                taken_at = now;
            if (taken_at && now - *taken_at >= settle)
                return HandOver::handed_over;
            if (!notified && in_state >= unreachable_after)
                return HandOver::unreachable;
            if (state == FirstState::starting && in_state >= limits.start)
                return HandOver::still_starting;
            if (state == FirstState::running && notified && !taken_at && in_state >= limits.answer)
                return HandOver::not_answering;
        }
        looked = now;
        ::usleep(20000);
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
    if (starting_) {
        starting_ = false;
        set_mark(lock_fd_, kStartingByte, false);
    }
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

void SingleInstance::mark_ending()
{
    if (first_ && lock_fd_ >= 0)
        set_mark(lock_fd_, kEndingByte, true);
}

} // namespace platform
