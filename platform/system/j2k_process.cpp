// J2kDecoder: the library decodes in the helper, a process of its own whose memory the
// kernel caps; this side copies the file into a memory file for it, waits for the answer
// no longer than the time cap, and checks what comes back.
#include "platform/system/j2k_process.h"

#include "platform/system/files.h"
#include "platform/system/folders.h"
#include "platform/system/j2k_codec.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace platform {

namespace {

using Clock = std::chrono::steady_clock;

class Descriptor {
public:
    Descriptor() = default;
    explicit Descriptor(int fd) : fd_(fd) {}
    ~Descriptor() { reset(); }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return fd_; }
    void reset(int fd = -1)
    {
        if (fd_ >= 0)
            ::close(fd_);
        fd_ = fd;
    }

private:
    int fd_ = -1;
};

std::string megabytes(std::uint64_t bytes)
{
    return std::to_string(bytes >> 20) + " MB";
}

std::string seconds(std::uint32_t milliseconds)
{
    const std::string whole = std::to_string(milliseconds / 1000);
    return milliseconds % 1000 ? whole + "." + std::to_string(milliseconds % 1000 / 100) + " s" : whole + " s";
}

// The file copied into a memory file, which the helper maps: the caller's stream may be
// an archive's member, and the library seeks about in it.
bool copy_to_memory_file(const J2kStream& source, Descriptor& file, std::string& error)
{
    file.reset(::memfd_create("j2k-picture", MFD_CLOEXEC));
    if (file.get() < 0) {
        error = std::string("Cannot make a memory file: ") + std::strerror(errno);
        return false;
    }
    if (!source.seek(source.user, 0)) {
        error = "Cannot seek in the file";
        return false;
    }
    std::vector<char> chunk(64 * 1024);
    std::uint64_t copied = 0;
    while (copied < source.length) {
        const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(chunk.size(), source.length - copied));
        const std::size_t got = source.read(chunk.data(), want, source.user);
        if (got == 0)
            break;
        if (!write_all(file.get(), chunk.data(), got)) {
            error = std::string("Cannot copy the file for the decoder: ") + std::strerror(errno);
            return false;
        }
        copied += got;
    }
    return true;
}

// The helpers running, each as its caller's process id (the high half) and its own: a
// crash ends them (end_j2k_helpers), since the caller's wait, which would end them at the
// time cap, stands still with the crashed program. The caller's id keeps a child made by
// fork() from ending its parent's helpers. A slot is emptied before its helper is reaped,
// so a process id read from it is never one the system has given to another process.
std::atomic<std::uint64_t> running_helpers[8];
static_assert(std::atomic<std::uint64_t>::is_always_lock_free, "read in a signal handler");

std::uint64_t helper_entry(pid_t helper)
{
    return std::uint64_t(static_cast<std::uint32_t>(::getpid())) << 32 | static_cast<std::uint32_t>(helper);
}

// A helper that finds no free slot still ends with its caller and at its own caps.
void keep_helper(pid_t helper)
{
    for (std::atomic<std::uint64_t>& slot : running_helpers) {
        std::uint64_t empty = 0;
        if (slot.compare_exchange_strong(empty, helper_entry(helper)))
            return;
    }
}

void forget_helper(pid_t helper)
{
    for (std::atomic<std::uint64_t>& slot : running_helpers) {
        std::uint64_t entry = helper_entry(helper);
        if (slot.compare_exchange_strong(entry, 0))
            return;
    }
}

} // namespace

void end_j2k_helpers()
{
    const auto caller = static_cast<std::uint32_t>(::getpid());
    for (std::atomic<std::uint64_t>& slot : running_helpers) {
        std::uint64_t entry = slot.load();
        if (entry >> 32 != caller || !slot.compare_exchange_strong(entry, 0))
            continue;
        const auto helper = static_cast<pid_t>(entry & 0xFFFFFFFF);
        ::kill(helper, SIGKILL);
        while (::waitpid(helper, nullptr, 0) < 0 && errno == EINTR) {
        }
    }
}

std::string j2k_helper_path()
{
    if (const char* path = std::getenv("LEXORB_J2K_HELPER"); path && *path)
        return path;
    const std::string folder = program_folder();
    return folder.empty() ? std::string() : folder + "/" + j2k_helper_file;
}

struct J2kDecoder::Impl {
    ~Impl() { end(); }

    // Reads up to size bytes, waiting no later than the deadline: the number read, 0 at
    // the answer's end, -1 (with the reason, the helper ended) when the deadline passes
    // or the answer cannot be read.
    ssize_t read_some(void* buffer, std::size_t size)
    {
        for (;;) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
            if (left <= 0) {
                overran();
                return -1;
            }
            pollfd p{answer.get(), POLLIN, 0};
            const int ready = ::poll(&p, 1, static_cast<int>(std::min<long long>(left, 1000)));
            if (ready < 0 && errno != EINTR) {
                end();
                error = std::string("Cannot wait for the decoder: ") + std::strerror(errno);
                return -1;
            }
            if (ready <= 0)
                continue;
            const ssize_t n = ::read(answer.get(), buffer, size);
            if (n >= 0)
                return n;
            if (errno != EINTR && errno != EAGAIN) {
                end();
                error = std::string("Cannot read the decoder's answer: ") + std::strerror(errno);
                return -1;
            }
        }
    }

    // Reads exactly size bytes. False, with the reason, when the helper ends first or
    // the deadline passes.
    bool read_all(void* buffer, std::size_t size)
    {
        auto* at = static_cast<char*>(buffer);
        while (size > 0) {
            const ssize_t n = read_some(at, size);
            if (n < 0)
                return false;
            if (n == 0)
                return ended_early();
            at += n;
            size -= static_cast<std::size_t>(n);
        }
        return true;
    }

    // Reads one reply and its reason. False, with the reason, for a refusal, a damaged
    // reply or an allocation the memory cap refused.
    bool read_reply(j2k_process::Reply& r)
    {
        if (!read_all(&r, sizeof r))
            return false;
        if (r.magic != j2k_process::reply_magic || r.text_bytes > j2k_process::max_text_bytes) {
            end();
            error = "The decoder gave a damaged answer";
            return false;
        }
        std::string text(r.text_bytes, '\0');
        if (!read_all(text.data(), text.size()))
            return false;
        if (r.status == j2k_process::ok)
            return true;
        end();
        if (r.status == j2k_process::no_memory)
            error = "Decoding needs more than " + megabytes(caps.memory_bytes) + (text.empty() ? "" : " (" + text + ")");
        else
            error = text.empty() ? "The decoder refused the picture" : text;
        return false;
    }

    bool overran()
    {
        end();
        error = "Decoding took longer than " + seconds(caps.milliseconds);
        return false;
    }

    // The helper closed its answer before the end: its exit status tells why.
    bool ended_early()
    {
        const int status = reap();
        if (status < 0)
            return overran();
        if (WIFSIGNALED(status))
            error = "The decoder ended on signal " + std::to_string(WTERMSIG(status));
        else if (WIFEXITED(status) && WEXITSTATUS(status) != 0)
            error = "The decoder failed with exit status " + std::to_string(WEXITSTATUS(status));
        else
            error = "The decoder's answer is cut short";
        return false;
    }

    // Waits for the helper to end, until the deadline: its wait status, or -1 when it
    // had to be ended.
    int reap()
    {
        while (pid > 0) {
            // Seen to end first, then forgotten, then reaped.
            siginfo_t ended{};
            const int waited = ::waitid(P_PID, static_cast<id_t>(pid), &ended, WEXITED | WNOHANG | WNOWAIT);
            if (waited == 0 && ended.si_pid == pid) {
                forget_helper(pid);
                int status = 0;
                while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
                }
                pid = -1;
                return status;
            }
            if (waited < 0 && errno != EINTR) {
                forget_helper(pid);
                pid = -1;
                return 0;
            }
            if (Clock::now() >= deadline) {
                end();
                return -1;
            }
            ::usleep(1000);
        }
        return 0;
    }

    // Ends the helper at once, if it still runs.
    void end()
    {
        answer.reset();
        if (pid <= 0)
            return;
        ::kill(pid, SIGKILL);
        forget_helper(pid);
        while (::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
        }
        pid = -1;
    }

    bool start(const J2kStream& source, const J2kPictureLimit& limit)
    {
        const std::string helper = j2k_helper_path();
        if (helper.empty()) {
            error = "No JPEG 2000 decoder program: the program's folder is unknown";
            return false;
        }
        Descriptor file;
        if (!copy_to_memory_file(source, file, error))
            return false;
        int ends[2];
        if (::pipe2(ends, O_CLOEXEC) != 0) {
            error = std::string("Cannot make a pipe for the decoder: ") + std::strerror(errno);
            return false;
        }
        answer.reset(ends[0]);
        Descriptor write_end(ends[1]);

        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, file.get(), 0);
        posix_spawn_file_actions_adddup2(&actions, write_end.get(), 1);
        // Nothing else of the caller's (its locks, its sockets) goes with the helper.
        posix_spawn_file_actions_addclosefrom_np(&actions, 3);
        const std::string arguments[] = {helper,
                                         std::to_string(limit.max_side),
                                         std::to_string(limit.max_pixels),
                                         std::to_string(caps.memory_bytes),
                                         std::to_string(caps.milliseconds),
                                         std::to_string(::getpid())};
        std::vector<char*> argv;
        for (const std::string& a : arguments)
            argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        deadline = Clock::now() + std::chrono::milliseconds(caps.milliseconds);
        pid_t child = -1;
        const int failed = ::posix_spawn(&child, helper.c_str(), &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        if (failed != 0) {
            error = "Cannot start the JPEG 2000 decoder " + helper + ": " + std::strerror(failed);
            return false;
        }
        pid = child;
        keep_helper(child);
        return true;
    }

    J2kDecodeCaps caps;
    pid_t pid = -1;
    Descriptor answer;
    Clock::time_point deadline;
    j2k_process::Reply reply;
    bool opened = false;
    bool tried = false;
    std::string error;
};

J2kDecoder::J2kDecoder(const J2kDecodeCaps& caps) : impl_(std::make_unique<Impl>())
{
    impl_->caps = caps;
}

J2kDecoder::~J2kDecoder() = default;

bool J2kDecoder::open(const J2kStream& source, const J2kPictureLimit& limit)
{
    Impl& d = *impl_;
    if (d.tried) {
        d.error = "A picture is open already";
        return false;
    }
    d.tried = true;
    if (!j2k_codec_loaded()) {
        d.error = "No JPEG 2000 codec";
        return false;
    }
    // Other files are told apart at once, without a process.
    std::uint8_t head[12] = {};
    if (!source.seek(source.user, 0) || j2k_format(head, source.read(head, sizeof head, source.user)) == J2kFormat::Unknown) {
        d.error = "Not a JPEG 2000 file";
        return false;
    }
    if (!d.start(source, limit))
        return false;

    // Nothing of the answer is trusted: its size must be within the caller's limit.
    j2k_process::Reply& r = d.reply;
    if (!d.read_reply(r))
        return false;
    if (r.width < 1 || r.height < 1 || r.width > limit.max_side || r.height > limit.max_side
        || std::uint64_t(r.width) * r.height > limit.max_pixels || r.components < 1 || r.components > 4) {
        d.end();
        d.error = "The decoder gave a damaged answer: " + std::to_string(r.width) + " x " + std::to_string(r.height)
            + " pixels of " + std::to_string(r.components) + " components";
        return false;
    }
    d.opened = true;
    return true;
}

int J2kDecoder::width() const
{
    return impl_->opened ? static_cast<int>(impl_->reply.width) : 0;
}

int J2kDecoder::height() const
{
    return impl_->opened ? static_cast<int>(impl_->reply.height) : 0;
}

int J2kDecoder::components() const
{
    return impl_->opened ? static_cast<int>(impl_->reply.components) : 0;
}

bool J2kDecoder::decode(std::uint32_t* pixels, std::size_t pitch)
{
    Impl& d = *impl_;
    if (!d.opened) {
        d.error = "No picture is open";
        return false;
    }
    d.opened = false;
    // The decoded picture must be the size the header gave.
    j2k_process::Reply decoded;
    if (!d.read_reply(decoded))
        return false;
    if (decoded.width != d.reply.width || decoded.height != d.reply.height || decoded.components != d.reply.components) {
        d.end();
        d.error = "The decoder gave a damaged answer";
        return false;
    }
    const std::size_t w = d.reply.width;
    for (std::size_t y = 0; y < d.reply.height; ++y)
        if (!d.read_all(pixels + y * pitch, w * sizeof *pixels))
            return false;
    // The whole answer is read: the helper ends now, with nothing more to say. One that
    // says more is ended at once: it may be blocked on the full pipe, never to end.
    char more = 0;
    const ssize_t extra = d.read_some(&more, 1);
    if (extra < 0)
        return false;
    const int status = extra == 0 ? d.reap() : 0;
    if (status < 0)
        return d.overran();
    if (extra != 0 || status != 0) {
        d.end();
        d.error = "The decoder gave a damaged answer";
        return false;
    }
    d.answer.reset();
    return true;
}

const std::string& J2kDecoder::error() const
{
    return impl_->error;
}

} // namespace platform
