#pragma once
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// File-system operations with the semantics the engine and the library were written
// for. Every failure returns false and leaves the reason in last_error().

// Paths may use '\' or '/'. native_path turns every '\' into '/' and, when the path
// does not exist as written, looks for each missing component case-insensitively in
// its folder (the data set was authored on a case-insensitive file system). A path
// that cannot be matched comes back with its separators turned and nothing else.
std::string native_path(const std::string& path);

bool path_exists(const std::string& path);
bool is_folder(const std::string& path);
bool is_file(const std::string& path);
// True when an open file is a regular file: not a folder, pipe or device.
bool is_regular_file(std::FILE* file);

// How reading a file whole ended. Only the caller's checks can find its bytes damaged; a
// file that cannot be read may still hold everything.
enum class FileReadState {
    read,
    // Nothing at the path (or a folder on the way to it is missing).
    missing,
    // Opening or reading failed for another reason, or the path is not a regular file:
    // `reason` says which in the system's words.
    unreadable,
};

struct FileBytes {
    FileReadState state = FileReadState::missing;
    // The whole file when it was read; its first limit + 1 bytes when it is larger.
    std::string bytes;
    std::string reason;
};

// Reads the regular file at path whole, reading no further than one byte past max_size (so
// a small max_size reads only the file's leading bytes). It never waits: a pipe, a device
// or a socket in the file's place is unreadable rather than something to wait on. A
// symbolic link is read as the file it names.
FileBytes read_regular_file(const std::string& path, std::size_t max_size);

// Writes all of count bytes to an open descriptor, again after a signal interrupts the
// call; async-signal-safe. False, with errno set, when a write fails.
bool write_all(int fd, const void* data, std::size_t count);

// Deleting a read-only file fails, as it does on the system the game was made for.
bool delete_file(const std::string& path);
bool set_read_only(const std::string& path, bool read_only);
bool is_read_only(const std::string& path);

bool make_folder(const std::string& path);
// Makes every missing folder along path; true when the folder exists afterwards.
bool make_folders(const std::string& path);
// Removes an empty folder.
bool remove_folder(const std::string& path);

struct FolderEntry {
    std::string name;
    bool is_folder = false;
    bool is_link = false; // a symbolic link; is_folder is false for it
};
// The entries of a folder, without "." and "..".
bool list_folder(const std::string& path, std::vector<FolderEntry>& entries);

// Last modification time in seconds since 1970 UTC.
bool file_write_time(const std::string& path, std::int64_t& seconds);
bool file_size(const std::string& path, std::uint64_t& size);

// Moves from over to, replacing to in one step when both lie on one file system.
bool replace_file(const std::string& from, const std::string& to);

// Flushes a written file to the disk, so that a following replace_file cannot leave
// an empty file behind after a crash.
bool sync_file(const std::string& path);

// Flushes the entries of the folder that holds path to the disk, so that a rename into
// it survives a power loss.
bool sync_folder_of(const std::string& path);

// Writes the bytes to a temporary file of this process's own (create_save_temporary) and
// moves that over path, flushing it and then its folder to the disk when `sync` is set, so
// the old file stays whole if anything fails; the temporary file is removed on failure,
// and last_error() tells why it failed. A new file gets the permissions given, less the
// umask.
bool write_file_replacing(const std::string& path, std::string_view bytes, bool sync,
                          unsigned permissions = 0666);

// The name a save writes under before it renames the file into place: path, ".tmp",
// this process's id, "-" and the number.
std::string save_temporary_name(const std::string& path, unsigned number);
// Makes the file that a save of path is written to before it is renamed into place: named
// by save_temporary_name with the process's next number that nothing holds yet, and made
// new, never an existing file nor through a symbolic link (a link at such a name stays as
// it is, and so does what it names). Every save replaces its file this way, so two
// processes never write one temporary file. Open for writing, with the permissions given
// less the umask; its name goes to temp. Null, with last_error() set, when it cannot be
// made.
std::FILE* create_save_temporary(const std::string& path, std::string& temp, unsigned permissions = 0666);
// Whether a file name ends in a save's temporary suffix (".tmp", a process id, and
// optionally "-" and a number) of a process that no longer runs: a save that was cut
// short. A temporary of this process or of another running one is not stale.
bool is_stale_save_temporary(const std::string& name);
// How long, in seconds, a save temporary must have gone unchanged before it is deleted
// as stale.
constexpr std::int64_t stale_temporary_age = 10 * 60;
// Deletes the stale save temporaries among the folder's files that have not changed for
// stale_temporary_age seconds, and with `recursive` in its sub folders too (symbolic
// links are not followed). The number deleted.
int remove_stale_save_temporaries(const std::string& folder, bool recursive);

} // namespace platform
