/*
 * Implements the platform's file operations with POSIX calls. Paths get '/' separators and have
 * their case corrected by native_path, queries are single stat or lstat calls, and reads and
 * writes retry after EINTR. A save goes through create_save_temporary, which makes a new exclusive
 * file named by save_temporary_name, and write_file_replacing, which fills, flushes and renames
 * that file. Later, remove_stale_save_temporaries uses is_stale_save_temporary to find the
 * temporaries of processes that no longer run and deletes those unchanged for stale_temporary_age
 * seconds. Failures leave their code in errno, which last_error() reads.
 */
#include "platform/system/files.h"

#include "platform/system/error.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

std::string slashes(const std::string& path)
{
    std::string p = path;
    for (char& c : p)
        if (c == '\\')
            c = '/';
    return p;
}

// lstat rather than stat, so a dangling symbolic link counts as present and native_path keeps its
// spelling.
bool exists_raw(const std::string& p)
{
    struct stat st;
    return lstat(p.c_str(), &st) == 0;
}

// Finds name case-insensitively in folder; empty when absent or ambiguous-free miss.
std::string match_in_folder(const std::string& folder, const std::string& name)
{
    DIR* d = opendir(folder.empty() ? "." : folder.c_str());
    if (!d)
        return {};
    std::string found;
    // When several entries differ only by case, the first one readdir returns is taken.
    while (dirent* e = readdir(d)) {
        if (strcasecmp(e->d_name, name.c_str()) == 0) {
            found = e->d_name;
            break;
        }
    }
    closedir(d);
    return found;
}

} // namespace

// Example: with only "Data/Maps" on disk, "data\maps\x.bin" becomes "data/maps/x.bin" and fails
// the first test. The walk then finds "data" as "Data" by listing ".", and "maps" as "Maps" by
// listing "Data". Since "x.bin" is not in "Data/Maps" in any case, "data/maps/x.bin" is returned
// as it was after the slashes were turned.
std::string native_path(const std::string& path)
{
    const std::string p = slashes(path);
    if (p.empty() || exists_raw(p))
        return p;

    // Walk the components, fixing the case of each one that is missing.
    std::string result;
    std::size_t pos = 0;
    // An absolute path keeps its leading slash; folder is then empty after the slash is cut, so
    // its first component is looked up in "/".
    if (p[0] == '/') {
        result = "/";
        pos = 1;
    }
    // The test is <= so that the last component is handled: next becomes p.size(), then pos passes
    // the end and the loop stops.
    while (pos <= p.size()) {
        std::size_t next = p.find('/', pos);
        if (next == std::string::npos)
            next = p.size();
        const std::string part = p.substr(pos, next - pos);
        // An empty component from a doubled slash adds nothing, so "a//b" is walked as "a/b".
        if (!part.empty()) {
            std::string candidate = result + part;
            // A component that exists as written is kept, and "." and ".." are never searched for.
            if (!exists_raw(candidate) && part != "." && part != "..") {
                const std::string folder = result.empty() ? std::string() : result.substr(0, result.size() - 1);
                const std::string m = match_in_folder(result.empty() ? "." : (folder.empty() ? "/" : folder), part);
                if (m.empty())
                    return p;
                candidate = result + m;
            }
            result = candidate;
            if (next < p.size())
                result += '/';
        } else if (next < p.size() && !result.empty() && result.back() != '/') {
            result += '/';
        }
        pos = next + 1;
    }
    return result;
}

// stat follows symbolic links, so here a link to nothing does not exist, unlike in native_path's
// test; these queries take the path as given, without native_path.
bool path_exists(const std::string& path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0;
}

bool is_folder(const std::string& path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool is_file(const std::string& path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool is_regular_file(std::FILE* file)
{
    struct stat st;
    return file && fstat(fileno(file), &st) == 0 && S_ISREG(st.st_mode);
}

// Opening never blocks, and the stat comes from the open descriptor, so the type that is checked
// belongs to the same file that is then read.
FileBytes read_regular_file(const std::string& path, std::size_t max_size)
{
    FileBytes result;
    // Clearing bytes means a failure in the middle of a read leaves no partial content; reason is
    // empty when the system has no text for the code.
    const auto fail = [&](int code) {
        result.state = FileReadState::unreadable;
        result.reason = error_text(static_cast<std::uint32_t>(code));
        result.bytes.clear();
    };
    // Without waiting: a pipe in the file's place would otherwise hold the program until
    // something writes to it.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    // ENOENT and ENOTDIR, a component that is absent or is not a folder, count as missing; any
    // other error makes the file unreadable, with the system's text.
    if (fd < 0) {
        if (errno == ENOENT || errno == ENOTDIR)
            result.state = FileReadState::missing;
        else
            fail(errno);
        return result;
    }
    struct stat st;
    if (fstat(fd, &st) != 0) {
        fail(errno);
    } else if (S_ISDIR(st.st_mode)) {
        fail(EISDIR);
    } else if (!S_ISREG(st.st_mode)) {
        // Pipes, devices and sockets get this fixed reason in place of a system text.
        result.state = FileReadState::unreadable;
        result.reason = "not a regular file";
    } else {
        // To the end of the file, whatever size the system states for it (none for some).
        result.state = FileReadState::read;
        char chunk[16 * 1024];
        // Example: with max_size 10 and a 100-byte file, the first read asks for min(16384, 11) =
        // 11 bytes. The size is then 11 > 10, so the loop stops, and the 11 bytes tell the caller
        // that the file is larger.
        while (result.bytes.size() <= max_size) {
            // One byte past the limit says the file is longer; no more is read.
            const std::size_t want = std::min(sizeof chunk, max_size + 1 - result.bytes.size());
            const ssize_t n = ::read(fd, chunk, want);
            // A read cut short by a signal is retried and is not a failure.
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0) {
                fail(errno);
                break;
            }
            if (n == 0)
                break;
            result.bytes.append(chunk, static_cast<std::size_t>(n));
        }
    }
    ::close(fd);
    return result;
}

// lstat, so a symbolic link is never read-only, whatever it names. Only the owner's write bit is
// tested, so a file that only group or others may write still counts as read-only.
bool is_read_only(const std::string& path)
{
    struct stat st;
    if (lstat(path.c_str(), &st) != 0)
        return false;
    return !S_ISLNK(st.st_mode) && (st.st_mode & S_IWUSR) == 0;
}

bool set_read_only(const std::string& path, bool read_only)
{
    struct stat st;
    if (stat(path.c_str(), &st) != 0)
        return false;
    // Keeps the permission, setuid, setgid and sticky bits. Making a file read-only clears all
    // three write bits; making it writable sets only the owner's, so 0444 becomes 0644.
    mode_t mode = st.st_mode & 07777;
    mode = read_only ? (mode & ~(S_IWUSR | S_IWGRP | S_IWOTH)) : (mode | S_IWUSR);
    return chmod(path.c_str(), mode) == 0;
}

bool delete_file(const std::string& path)
{
    // errno is set so that last_error() reports the refusal; unlink itself would not refuse a
    // read-only file in a writable folder.
    if (is_read_only(path)) {
        errno = EACCES;
        return false;
    }
    return unlink(path.c_str()) == 0;
}

bool make_folder(const std::string& path)
{
    // Mode 0755 less the umask; a folder that already exists fails with EEXIST.
    return mkdir(path.c_str(), 0755) == 0;
}

bool make_folders(const std::string& path)
{
    const std::string p = slashes(path);
    // Each prefix that ends before a '/' is made, and failures are ignored. i starts at 1, so a
    // leading '/' gives no empty prefix: "a/b/c" tries "a", "a/b", then "a/b/c".
    for (std::size_t i = 1; i < p.size(); ++i)
        if (p[i] == '/')
            mkdir(p.substr(0, i).c_str(), 0755);
    if (!p.empty())
        mkdir(p.c_str(), 0755);
    // Success is judged only by whether the folder exists at the end, so a folder that was already
    // there gives true.
    return is_folder(p);
}

bool remove_folder(const std::string& path)
{
    return rmdir(path.c_str()) == 0;
}

bool list_folder(const std::string& path, std::vector<FolderEntry>& entries)
{
    entries.clear();
    DIR* d = opendir(path.c_str());
    if (!d)
        return false;
    const std::string base = path.empty() || path.back() == '/' ? path : path + "/";
    while (dirent* e = readdir(d)) {
        const std::string name = e->d_name;
        if (name == "." || name == "..")
            continue;
        FolderEntry entry;
        entry.name = name;
        struct stat st;
        // lstat reports a link as a link, not as its target; an entry whose lstat fails keeps both
        // flags false.
        if (lstat((base + name).c_str(), &st) == 0) {
            entry.is_link = S_ISLNK(st.st_mode);
            entry.is_folder = S_ISDIR(st.st_mode);
        }
        entries.push_back(std::move(entry));
    }
    closedir(d);
    return true;
}

bool file_write_time(const std::string& path, std::int64_t& seconds)
{
    struct stat st;
    if (stat(path.c_str(), &st) != 0)
        return false;
    seconds = static_cast<std::int64_t>(st.st_mtime);
    return true;
}

bool file_size(const std::string& path, std::uint64_t& size)
{
    struct stat st;
    if (stat(path.c_str(), &st) != 0)
        return false;
    size = static_cast<std::uint64_t>(st.st_size);
    return true;
}

// On POSIX, rename replaces an existing target in one step; across file systems it fails with
// EXDEV and copies nothing.
bool replace_file(const std::string& from, const std::string& to)
{
    return std::rename(from.c_str(), to.c_str()) == 0;
}

bool sync_file(const std::string& path)
{
    const int fd = open(path.c_str(), O_RDONLY);
    if (fd < 0)
        return false;
    const bool ok = fsync(fd) == 0;
    close(fd);
    return ok;
}

bool sync_folder_of(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    // The folder is the text before the last '/': "a/b.sav" gives "a", "/b.sav" gives "/", and
    // "b.sav" gives the current folder ".".
    const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
    const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool ok = fsync(fd) == 0;
    close(fd);
    return ok;
}

bool write_file_replacing(const std::string& path, std::string_view bytes, bool sync, unsigned permissions)
{
    std::string temp;
    std::FILE* out = create_save_temporary(path, temp, permissions);
    if (!out)
        return false;
    // Each step runs only when the one before it succeeded; fflush moves stdio's buffer into the
    // file so that fsync can then flush it to the disk.
    bool ok = std::fwrite(bytes.data(), 1, bytes.size(), out) == bytes.size() && std::fflush(out) == 0 &&
              (!sync || ::fsync(::fileno(out)) == 0);
    // The failed step's error is what the caller reports, not the clean-up's.
    int error = ok ? 0 : errno;
    // fclose always runs, so the stream is never left open; its failure counts only when every
    // earlier step succeeded.
    if (std::fclose(out) != 0 && ok) {
        error = errno;
        ok = false;
    }
    if (ok && !replace_file(temp, path)) {
        error = errno;
        ok = false;
    }
    // On any failure the temporary file is unlinked, and errno is set back to the first error
    // because unlink may change it.
    if (!ok) {
        ::unlink(temp.c_str());
        errno = error;
        return false;
    }
    // The file is in place; a folder that cannot be flushed does not undo that.
    if (sync)
        sync_folder_of(path);
    return true;
}

std::string save_temporary_name(const std::string& path, unsigned number)
{
    // Example: "save.dat" in process 4242 with number 3 gives "save.dat.tmp4242-3".
    return path + ".tmp" + std::to_string(::getpid()) + "-" + std::to_string(number);
}

std::FILE* create_save_temporary(const std::string& path, std::string& temp, unsigned permissions)
{
    // One atomic counter serves the whole process and every path, so saves on different threads
    // never draw the same number.
    static std::atomic<unsigned> counter{0};
    // A name taken already is a leftover of an earlier process with this id (or something
    // put there): it is left alone and the next number tried.
    for (int tries = 0; tries < 100; ++tries) {
        temp = save_temporary_name(path, counter++);
        // With O_CREAT, O_EXCL fails on any existing name, including a symbolic link, so only a
        // file made by this call is ever written.
        const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                              static_cast<mode_t>(permissions));
        if (fd < 0 && errno == EEXIST)
            continue;
        // Any error other than EEXIST ends the search with open's errno; after 100 names already
        // taken, the call fails with EEXIST.
        if (fd < 0)
            break;
        if (std::FILE* file = ::fdopen(fd, "wb"))
            return file;
        // When fdopen fails, the new file is closed and removed, and its errno is kept across both
        // calls.
        const int error = errno;
        ::close(fd);
        ::unlink(temp.c_str());
        errno = error;
        break;
    }
    temp.clear();
    return nullptr;
}

bool is_stale_save_temporary(const std::string& name)
{
    // rfind, so the last ".tmp" is taken as the suffix: "a.tmp.tmp99" reads as process 99. A name
    // that is only the suffix, at position 0, is not a save's temporary.
    const std::size_t at = name.rfind(".tmp");
    if (at == std::string::npos || at == 0)
        return false;
    const std::string rest = name.substr(at + 4);
    const std::size_t dash = rest.find('-');
    const std::string pid_text = rest.substr(0, dash);
    const std::string number = dash == std::string::npos ? std::string() : rest.substr(dash + 1);
    const auto digits = [](const std::string& text) {
        // At most 10 digits keeps stoll in range; the id must then also fit in 31 bits.
        return !text.empty() && text.size() <= 10 && text.find_first_not_of("0123456789") == std::string::npos;
    };
    // A name without "-" needs only the process id; after a "-" there must be digits, so
    // "x.tmp12-" is rejected.
    if (!digits(pid_text) || (dash != std::string::npos && !digits(number)))
        return false;
    const long long pid = std::stoll(pid_text);
    // This process's own temporaries are never stale, whatever number they carry.
    if (pid <= 0 || pid > 0x7FFFFFFF || pid == ::getpid())
        return false;
    // No such process: the save that wrote it was cut short.
    return ::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH;
}

namespace {

// Not changed for stale_temporary_age seconds. A process that looks ended may run in
// another process namespace or on another machine that shares the folder: a save it
// has in progress was written to moments ago.
bool is_old_file(const std::string& path)
{
    struct stat st;
    if (lstat(path.c_str(), &st) != 0)
        return false;
    const std::int64_t now = static_cast<std::int64_t>(::time(nullptr));
    // A file dated in the future gets a negative age and is kept.
    return now - static_cast<std::int64_t>(st.st_mtime) >= stale_temporary_age;
}

} // namespace

// A file is removed only when it passes each test in turn: it is not a link, its name is a stale
// temporary's, and it has been old enough; an unlink that fails is not counted. A link to a folder
// is neither entered nor removed.
int remove_stale_save_temporaries(const std::string& folder, bool recursive)
{
    std::vector<FolderEntry> entries;
    // A folder that cannot be listed counts as 0 removed, also inside a recursive walk.
    if (!list_folder(folder, entries))
        return 0;
    int removed = 0;
    for (const FolderEntry& entry : entries) {
        const std::string path = folder + "/" + entry.name;
        if (entry.is_folder) {
            if (recursive)
                removed += remove_stale_save_temporaries(path, true);
        } else if (!entry.is_link && is_stale_save_temporary(entry.name) && is_old_file(path) &&
                   unlink(path.c_str()) == 0) {
            ++removed;
        }
    }
    return removed;
}

bool write_all(int fd, const void* data, std::size_t count)
{
    const char* bytes = static_cast<const char*>(data);
    // A write may take fewer bytes than asked, and the loop goes on past what it took; a result of
    // 0 ends it as a failure instead of looping.
    while (count > 0) {
        const ssize_t n = ::write(fd, bytes, count);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        bytes += n;
        count -= static_cast<std::size_t>(n);
    }
    return true;
}

} // namespace platform
