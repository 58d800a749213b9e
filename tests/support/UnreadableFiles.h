#pragma once
// Files a program may meet but cannot read, made so that they cannot be read by a test run
// as root either, and a bounded way to read them.
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <future>
#include <linux/capability.h>
#include <sys/stat.h>
#include <string>
#include <sys/syscall.h>
#include <unistd.h>
#include <vector>

namespace testsupport {

// Takes from the calling thread, while it lives, root's power to read and search past a
// file's permissions (capabilities belong to a thread), so that a file without any
// permission cannot be read by a test run as root either.
class WithoutPermissionOverride {
public:
    WithoutPermissionOverride()
    {
        header_.version = _LINUX_CAPABILITY_VERSION_3;
        header_.pid = 0;
        if (::syscall(SYS_capget, &header_, saved_) != 0)
            return;
        __user_cap_data_struct less[2] = {saved_[0], saved_[1]};
        less[0].effective &= ~(1u << CAP_DAC_OVERRIDE | 1u << CAP_DAC_READ_SEARCH);
        dropped_ = ::syscall(SYS_capset, &header_, less) == 0;
    }
    ~WithoutPermissionOverride()
    {
        if (dropped_)
            ::syscall(SYS_capset, &header_, saved_);
    }
    WithoutPermissionOverride(const WithoutPermissionOverride&) = delete;
    WithoutPermissionOverride& operator=(const WithoutPermissionOverride&) = delete;

    // Whether the power was dropped (or there was none to drop).
    bool dropped() const { return dropped_ || ::geteuid() != 0; }

private:
    __user_cap_header_struct header_{};
    __user_cap_data_struct saved_[2]{};
    bool dropped_ = false;
};

// Whether a file without permissions cannot be read while a WithoutPermissionOverride
// lives: false where this process reads past permissions all the same.
inline bool permissions_hold()
{
    std::string path = (std::filesystem::temp_directory_path() / "lexorb-permission-XXXXXX").string();
    const int made = ::mkstemp(path.data());
    if (made < 0)
        return false;
    ::close(made);
    ::chmod(path.c_str(), 0);
    bool refused = false;
    {
        WithoutPermissionOverride as_a_user;
        const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        refused = fd < 0 && errno == EACCES;
        if (fd >= 0)
            ::close(fd);
    }
    ::unlink(path.c_str());
    return refused;
}

// Runs body on a thread of its own, so that a reader that waits on a pipe at `path` fails
// the test instead of hanging it: after `limit` a writer is opened on the pipe, again and
// again (each open of the body waits anew), until the body ends.
inline void run_without_waiting_on(const std::string& path, const std::function<void()>& body,
                                   std::chrono::seconds limit = std::chrono::seconds(10))
{
    auto run = std::async(std::launch::async, body);
    if (run.wait_for(limit) != std::future_status::ready) {
        ADD_FAILURE() << "the reader waits on what is in the place of " << path;
        do {
            const int release = ::open(path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
            if (release >= 0)
                ::close(release);
        } while (run.wait_for(std::chrono::milliseconds(100)) != std::future_status::ready);
    }
    run.get();
}

// What lies at a path, told apart by what it is, its permissions and what it holds (a
// link's target, a file's bytes, a folder's names).
inline std::string what_is_at(const std::string& path)
{
    namespace fs = std::filesystem;
    const fs::file_status status = fs::symlink_status(path);
    std::string text = std::to_string(static_cast<int>(status.type())) + " " +
                       std::to_string(static_cast<unsigned>(status.permissions())) + " ";
    if (fs::is_symlink(status))
        return text + fs::read_symlink(path).string();
    if (fs::is_regular_file(status))
        return text + read_file(path);
    if (fs::is_directory(status)) {
        std::vector<std::string> names;
        for (const fs::directory_entry& entry : fs::directory_iterator(path))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        for (const std::string& name : names)
            text += name + "/";
    }
    return text;
}

} // namespace testsupport
