/*
 * Finds the account's folders, and makes and cleans up temporary folders that belong to one
 * process. home_folder takes HOME when it is absolute and otherwise asks a replaceable lookup, by
 * default the user list, and returns the result only if it is an existing folder. The XDG data and
 * config folders come from their variables or fall back under the home folder. PrivateTempFolder
 * makes a folder with mkdtemp, named from a prefix and the process id, and holds a flock on it for
 * the life of the process. remove_stale_private_temp_folders deletes such folders when their
 * process is gone and their lock can be taken.
 */
#include "platform/system/folders.h"

#include "platform/system/files.h"

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace platform {

namespace {

std::string env(const char* name)
{
    const char* v = std::getenv(name);
    return v ? std::string(v) : std::string();
}

std::string strip(std::string s)
{
    // Trailing slashes are cut, but one is always left, so "/" stays "/" and "a//" becomes "a".
    while (s.size() > 1 && s.back() == '/')
        s.pop_back();
    return s;
}

// The home folder of this account's entry in the user list; empty without one.
std::string passwd_home()
{
    // When sysconf gives no size, 16384 bytes are used. ERANGE doubles the buffer until it reaches
    // 1 MiB, and after that the result is empty.
    long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(size > 0 ? static_cast<std::size_t>(size) : 16384);
    for (;;) {
        passwd entry{};
        passwd* found = nullptr;
        const int error = ::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found);
        if (error == ERANGE && buffer.size() < (1u << 20)) {
            buffer.resize(buffer.size() * 2);
            continue;
        }
        return error == 0 && found && found->pw_dir ? std::string(found->pw_dir) : std::string();
    }
}

// A pointer, so that set_account_home_lookup can replace the lookup; passing null restores
// passwd_home.
std::string (*account_home_lookup)() = &passwd_home;

std::string xdg_folder(const char* var, const char* fallback, bool create)
{
    std::string folder = env(var);
    // An empty or relative value is ignored, as the XDG rules say, and the folder goes under the
    // home, as in ~/.local/share; without a home there is no folder.
    if (folder.empty() || folder[0] != '/') {
        const std::string home = home_folder();
        if (home.empty())
            return {};
        folder = home + "/" + fallback;
    }
    folder = strip(folder);
    // make_folders' result is not checked, so the path comes back even when it could not be made.
    if (create)
        make_folders(folder);
    return folder;
}

} // namespace

std::string home_folder()
{
    std::string home = env("HOME");
    if (home.empty() || home[0] != '/')
        home = account_home_lookup();
    // A home that is not there is none: nothing is made under a folder the account was
    // never given (as root, the whole path would be).
    if (home.empty() || home[0] != '/' || !is_folder(home))
        return {};
    return strip(home);
}

void set_account_home_lookup(std::string (*lookup)())
{
    account_home_lookup = lookup ? lookup : &passwd_home;
}

PrivateTempFolder::PrivateTempFolder(const std::string& prefix) : owner_(::getpid())
{
    // Example: prefix "game-" in process 4242 gives "/tmp/game-4242-XXXXXX", and mkdtemp replaces
    // the X's with six characters; this is the shape that remove_stale_private_temp_folders
    // parses. When mkdtemp fails, path_ stays empty and remove() does nothing.
    std::string pattern = temp_folder() + "/" + prefix + std::to_string(owner_) + "-XXXXXX";
    // Made with the account's permissions alone: nobody else sees what it holds.
    if (!::mkdtemp(pattern.data()))
        return;
    path_ = pattern;
    // Held until the process ends, however it ends: a later process tells by it that the
    // folder is a leftover, whatever process namespace made it.
    lock_ = ::open(path_.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    // The lock is tried without waiting, and its failure is ignored.
    if (lock_ >= 0)
        ::flock(lock_, LOCK_EX | LOCK_NB);
}

PrivateTempFolder::~PrivateTempFolder()
{
    remove();
}

void PrivateTempFolder::remove()
{
    // A child made by fork() has a copy of the object but a different id, so only the process that
    // made the folder deletes it.
    if (path_.empty() || ::getpid() != owner_)
        return;
    std::error_code ignored;
    // Errors are ignored. path_ is cleared, so a second call does nothing, and the descriptor
    // closes only after the deletion, so the lock is held while the folder goes.
    std::filesystem::remove_all(path_, ignored);
    path_.clear();
    if (lock_ >= 0)
        ::close(lock_);
    lock_ = -1;
}

int remove_stale_private_temp_folders(const std::string& prefix)
{
    const std::string temp = temp_folder();
    std::vector<FolderEntry> entries;
    if (prefix.empty() || !list_folder(temp, entries))
        return 0;
    int removed = 0;
    for (const FolderEntry& entry : entries) {
        // Only folders whose name starts with the prefix and is longer than it are looked at; an
        // empty prefix matches nothing.
        if (!entry.is_folder || entry.name.size() <= prefix.size() || entry.name.compare(0, prefix.size(), prefix) != 0)
            continue;
        // <process id>-<six characters>.
        const std::string rest = entry.name.substr(prefix.size());
        const std::size_t dash = rest.find('-');
        // rest must be 1 to 10 digits, then '-', then exactly six characters: "4242-a1B2c3"
        // passes, while "4242-a1" and "-abcdef" do not.
        if (dash == 0 || dash > 10 || rest.size() != dash + 7 ||
            rest.find_first_not_of("0123456789") != dash)
            continue;
        const long long pid = std::stoll(rest.substr(0, dash));
        // Only a process that kill reports as absent (ESRCH) counts as gone; this process, a
        // running one, or one kill may not signal (EPERM) is skipped.
        if (pid <= 0 || pid > 0x7FFFFFFF || pid == ::getpid() || ::kill(static_cast<pid_t>(pid), 0) == 0 ||
            errno != ESRCH)
            continue;
        const std::string path = temp + "/" + entry.name;
        const int folder = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (folder < 0)
            continue;
        struct stat st;
        // The folder must belong to this effective user, and its lock must be free: an owner still
        // alive in another process namespace holds it, and then the folder is kept.
        if (::fstat(folder, &st) == 0 && st.st_uid == ::geteuid() && ::flock(folder, LOCK_EX | LOCK_NB) == 0) {
            std::error_code error;
            // Counted only when something was removed and no error was reported.
            if (std::filesystem::remove_all(path, error) > 0 && !error)
                ++removed;
        }
        ::close(folder);
    }
    return removed;
}

std::string app_data_folder(bool create)
{
    return xdg_folder("XDG_DATA_HOME", ".local/share", create);
}

std::string config_folder(bool create)
{
    return xdg_folder("XDG_CONFIG_HOME", ".config", create);
}

std::string temp_folder()
{
    std::string t = env("TMPDIR");
    if (t.empty())
        t = "/tmp";
    return strip(t);
}

std::string program_path()
{
    std::vector<char> buf(PATH_MAX + 1);
    // readlink writes no terminating null, so the length it returns gives the end of the string.
    const ssize_t n = readlink("/proc/self/exe", buf.data(), buf.size() - 1);
    if (n <= 0)
        return {};
    return std::string(buf.data(), static_cast<std::size_t>(n));
}

std::string program_folder()
{
    const std::string p = program_path();
    const auto slash = p.rfind('/');
    if (slash == std::string::npos)
        return {};
    // A program in the root folder gives "/" rather than an empty string.
    return slash == 0 ? std::string("/") : p.substr(0, slash);
}

std::string current_folder()
{
    std::vector<char> buf(PATH_MAX + 1);
    if (!getcwd(buf.data(), buf.size()))
        return {};
    return buf.data();
}

bool set_current_folder(const std::string& folder)
{
    return chdir(folder.c_str()) == 0;
}

} // namespace platform
