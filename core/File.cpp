/*
 * Wraps a C stdio handle as the library's file: it maps open modes, writes unbuffered, translates
 * line endings in text mode, and helps build folders and choose where a file is opened.
 * AbstractFile stores the mode only after do_open succeeds and resets it to zero only after
 * do_close succeeds; File's do_close does nothing while the mode is zero. File remembers the last
 * direction of transfer so it can add the positioning call the C library needs between a read and
 * a write. open_with_fallback tries a series of folders through an opener the caller supplies, and
 * open_in_folder keeps a .prev copy and falls back to a numbered name.
 */
#include "core/File.h"

#include "core/Log.h"
#include "platform/system/error.h"
#include "platform/system/files.h"
#include "platform/system/folders.h"

#include <cerrno>
#include <climits>
#include <cstring>

namespace quarn {

int page_size()
{
    // The page the buffers are sized by; the system's own page is this size here.
    return 4096;
}

// ---- AbstractFile

AbstractFile::AbstractFile() = default;
AbstractFile::~AbstractFile() = default;

bool AbstractFile::open(const char* path, int mode)
{
    if (!do_open(path, mode))
        return false;
    // The mode is kept only on success, so a failed open leaves the object as it was.
    mode_ = mode;
    return true;
}

bool AbstractFile::close()
{
    // Closing an object that was never opened returns false; when do_close fails, the mode stays
    // set.
    if (mode_ != 0 && do_close()) {
        mode_ = 0;
        return true;
    }
    return false;
}

// ---- File

File::File() = default;

File::~File()
{
    // Closing here fcloses only a handle this object owns; a handle from attach stays open.
    close();
}

bool File::do_open(const char* path, int mode)
{
    return open_with_attributes(path, mode, attribute_normal);
}

void File::fail(const char* what)
{
    // The code is read at once, before logging can change the system's last error.
    last_error_.set_code(platform::last_error());
    char text[1024];
    last_error_.format(text, static_cast<int>(sizeof text));
    io_error_log.line() << what << text << std::endl;
}

bool File::open_with_attributes(const char* path, int mode, unsigned /*attributes*/)
{
    // Any handle, even one from attach, must be closed before the file can be opened again.
    if (is_open() || handle_)
        return false;

    const char* how = nullptr;
    bool create_if_missing = false;
    // Only the direction, append and truncate bits choose the stdio mode; at-end and binary are
    // handled separately. Example: open_out | open_binary maps to "r+b".
    switch (mode & ~(open_at_end | open_binary)) {
    case open_in: how = "rb"; break;
    case open_out:
    case open_out | open_append:
    // These modes keep existing content, so "r+b" is tried first, and a missing file is then
    // created with "w+b".
    case open_in | open_out: how = "r+b"; create_if_missing = true; break;
    case open_out | open_truncate: how = "wb"; break;
    case open_in | open_out | open_truncate: how = "w+b"; break;
    // Any other combination, such as open_in with open_append, is refused without calling the
    // system.
    default: return false;
    }

    const std::string native = platform::native_path(path ? path : "");
    Handle h = nullptr;
    if (!path || !*path) {
        // A null or empty path gets ENOENT, so the failure branch below logs a system text as it
        // does for any other failure.
        platform::set_last_error(ENOENT);
    } else if (platform::is_folder(native)) {
        // A folder is not a file, whatever the C library would let us open.
        platform::set_last_error(EISDIR);
    } else {
        h = std::fopen(native.c_str(), how);
        // Only a missing file leads to creation; any other error is reported as it is.
        if (!h && create_if_missing && errno == ENOENT)
            h = std::fopen(native.c_str(), "w+b");
        if (h) {
            // Every write reaches the system at once, as the callers expect of a file
            // handle (another reader sees it immediately).
            std::setvbuf(h, nullptr, _IONBF, 0);
            if ((mode & open_at_end) && std::fseek(h, 0, SEEK_END) != 0) {
                // errno is saved before fclose can change it, so the logged cause is the failed
                // seek.
                const int saved = errno;
                std::fclose(h);
                h = nullptr;
                platform::set_last_error(static_cast<std::uint32_t>(saved));
            }
        }
    }

    if (!h) {
        last_error_.set_code(platform::last_error());
        char text[1024];
        last_error_.format(text, static_cast<int>(sizeof text));
        // A failed open for reading is a warning logged at level 1; any other failed open goes to
        // the error channel.
        const LogChannel& channel = (mode & open_in) ? io_warning_log : io_error_log;
        channel.line((mode & open_in) ? 1 : channel.value())
            << "'" << (path ? path : "") << "' open failed: " << text << std::endl;
        return false;
    }
    handle_ = h;
    owns_handle_ = true;
    // A new handle has no pending direction, so the first read or write needs no positioning call.
    last_op_ = LastOp::none;
    io_info_log.line(5) << "'" << path << "' file opened." << std::endl;
    return true;
}

bool File::attach(Handle handle, int mode)
{
    if (is_open() || handle_ || handle == nullptr)
        return false;
    handle_ = handle;
    // The handle stays the caller's: do_close will not fclose it.
    owns_handle_ = false;
    last_op_ = LastOp::none;
    mode_ = mode;
    return true;
}

bool File::adopt(Handle handle, int mode)
{
    if (!attach(handle, mode))
        return false;
    // adopt is attach plus ownership, so close will fclose the handle.
    owns_handle_ = true;
    return true;
}

bool File::do_close()
{
    if (mode_ == 0)
        return false;
    bool ok = true;
    if (handle_ && owns_handle_) {
        // stdio separates the stream from the file even when fclose fails, so the handle is
        // dropped either way and only the error code is kept.
        if (std::fclose(handle_) != 0) {
            last_error_.set_code(platform::last_error());
            ok = false;
        }
    }
    handle_ = nullptr;
    owns_handle_ = false;
    return ok;
}

void File::prepare(LastOp op)
{
    // The C library wants a positioning call between a write and a read.
    if (last_op_ != LastOp::none && last_op_ != op)
        std::fseek(handle_, 0, SEEK_CUR);
    // Consecutive reads or writes skip the seek; the direction none, set after seek or size, means
    // the next call needs no seek either.
    last_op_ = op;
}

int File::size()
{
    if (!handle_)
        return 0;
    // The position is saved, the end is measured, then the position is restored; a failing ftell
    // or seek gives 0.
    const long here = std::ftell(handle_);
    if (here < 0 || std::fseek(handle_, 0, SEEK_END) != 0)
        return 0;
    const long end = std::ftell(handle_);
    std::fseek(handle_, here, SEEK_SET);
    // The restoring seek counts as a positioning call, so no direction is pending.
    last_op_ = LastOp::none;
    return end < 0 ? 0 : static_cast<int>(static_cast<std::uint32_t>(end));
}

bool File::flush()
{
    if (!is_open() || !handle_)
        return false;
    if (std::fflush(handle_) != 0) {
        fail("flush failed: ");
        return false;
    }
    return true;
}

int File::read(char* buffer, int count)
{
    if (!handle_ || !buffer || count <= 0)
        return 0;
    prepare(LastOp::read);
    while (true) {
        const std::size_t got = std::fread(buffer, 1, static_cast<std::size_t>(count), handle_);
        // A short count with no stream error is the end of the file and carries on; a stream error
        // returns the bytes that did arrive.
        if (got < static_cast<std::size_t>(count) && std::ferror(handle_)) {
            std::clearerr(handle_);
            fail("reading failed: ");
            return static_cast<int>(got);
        }
        const int n = static_cast<int>(got);
        // Binary mode and the end of the file return the raw count; text mode compacts the buffer
        // in place below.
        if (n == 0 || (mode_ & open_binary))
            return n;

        // out never passes i, so writing buffer[out] never overwrites a byte that has not been
        // examined.
        int out = 0;
        for (int i = 0; i < n; ++i) {
            const char c = buffer[i];
            if (c == 26) {
                // Text ends at Ctrl-Z; the position stays on it, so later reads end there too.
                std::fseek(handle_, static_cast<long>(i - n), SEEK_CUR);
                return out;
            }
            if (c == '\r') {
                if (i + 1 < n) {
                    // A CR followed by LF is dropped, leaving only the LF; a CR on its own is
                    // kept.
                    if (buffer[i + 1] == '\n')
                        continue;
                } else {
                    char next = 0;
                    // A CR at the end of the buffer peeks one byte ahead and steps back, so the LF
                    // is read normally next time.
                    if (std::fread(&next, 1, 1, handle_) == 1) {
                        std::fseek(handle_, -1, SEEK_CUR);
                        if (next == '\n')
                            continue;
                    } else {
                        // Reaching the end after the CR clears the end flag, and the CR is kept.
                        std::clearerr(handle_);
                    }
                }
            }
            buffer[out++] = c;
        }
        // A read that met only the carriage return of a pair has given nothing yet; 0
        // would read as the end of the file, so the line feed is fetched at once.
        if (out > 0)
            return out;
    }
}

int File::write(const char* data, int count)
{
    if (!handle_ || !data || count <= 0)
        return 0;
    prepare(LastOp::write);
    int written = 0;
    while (written < count) {
        if (mode_ & open_append)
            std::fseek(handle_, 0, SEEK_END);
        const std::size_t n = std::fwrite(data + written, 1, static_cast<std::size_t>(count - written), handle_);
        // A zero count means the stream failed; the loop stops and returns what was written so
        // far.
        if (n == 0) {
            std::clearerr(handle_);
            fail("writing failed: ");
            break;
        }
        written += static_cast<int>(n);
    }
    return written;
}

int File::seek(int offset, int origin)
{
    if (!handle_)
        return -1;
    int whence;
    switch (origin) {
    case seek_begin:
        if (offset < 0)
            return -1;
        whence = SEEK_SET;
        break;
    case seek_current: whence = SEEK_CUR; break;
    case seek_end:
        // Refuses to seek from the end to before the start. Example: size 100 and offset -150 give
        // 150 > 100.
        if (-static_cast<long long>(offset) > size())
            return -1;
        whence = SEEK_END;
        break;
    default: return -1;
    }
    if (std::fseek(handle_, static_cast<long>(offset), whence) != 0)
        return -1;
    // A successful seek is a positioning call, so the next read or write needs none.
    last_op_ = LastOp::none;
    const long pos = std::ftell(handle_);
    return pos < 0 ? -1 : static_cast<int>(static_cast<std::uint32_t>(pos));
}

int File::write_text(const char* data, int count)
{
    // Binary files get the data unchanged; in text mode each LF is written as CR LF.
    if (mode_ & open_binary)
        return write(data, count);
    if (!data || count <= 0)
        return 0;
    char piece[512];
    int used = 0;
    int source_done = 0; // source bytes whose output is complete
    int source_in_piece = 0;
    for (int i = 0; i < count; ++i) {
        // The piece is written before two more bytes could overflow it, so a CR LF pair is never
        // split. Example: with 511 bytes used, it is written before the next character.
        if (used + 2 > static_cast<int>(sizeof piece)) {
            if (write(piece, used) != used)
                return source_done;
            source_done += source_in_piece;
            used = 0;
            source_in_piece = 0;
        }
        if (data[i] == '\n')
            piece[used++] = '\r';
        piece[used++] = data[i];
        ++source_in_piece;
    }
    if (used > 0) {
        if (write(piece, used) != used)
            return source_done;
        source_done += source_in_piece;
    }
    // Example: "a\nb" writes the 4 bytes "a\r\nb" and returns 3.
    return source_done;
}

int File::text_length(const char* first, const char* last) const
{
    if (!first || !last || last < first)
        return 0;
    // Counts the bytes the text takes on disk: in text mode each LF adds one for its CR, so "a\nb"
    // gives 4.
    int n = static_cast<int>(last - first);
    if (!(mode_ & open_binary)) {
        for (const char* p = first; p != last; ++p)
            n += *p == '\n';
    }
    return n;
}

// ---- FixedPath

FixedPath& FixedPath::assign(const char* text)
{
    text_.assign(text ? text : "");
    return *this;
}

FixedPath& FixedPath::assign(const char* first, int count)
{
    // A null pointer or a count of zero or less gives an empty path, without reading from first.
    text_.assign(first && count > 0 ? first : "", first && count > 0 ? static_cast<std::size_t>(count) : 0);
    return *this;
}

FixedPath& FixedPath::append(const char* text)
{
    if (text)
        text_.append(text);
    return *this;
}

FixedPath& FixedPath::append(const char* first, const char* last)
{
    if (first && last > first)
        text_.append(first, last);
    return *this;
}

FixedPath& FixedPath::append(std::string_view text)
{
    text_.append(text);
    return *this;
}

FixedPath& FixedPath::append(const FixedPath& other)
{
    text_.append(other.text_);
    return *this;
}

FixedPath& FixedPath::append_fill(int count, char ch)
{
    if (count > 0)
        text_.append(static_cast<std::size_t>(count), ch);
    return *this;
}

FixedPath& FixedPath::erase(int position, int count)
{
    // Positions out of range are ignored; a count past the end is cut by std::string::erase.
    if (position >= 0 && position < size() && count > 0)
        text_.erase(static_cast<std::size_t>(position), static_cast<std::size_t>(count));
    return *this;
}

FixedPath& FixedPath::resize(int length, char fill)
{
    // A negative length empties the path.
    text_.resize(static_cast<std::size_t>(length > 0 ? length : 0), fill);
    return *this;
}

int FixedPath::find_last_of(const char* characters, int position) const
{
    if (!characters || text_.empty())
        return -1;
    // A negative position searches the whole text, as npos does.
    const std::size_t from = position < 0 ? std::string::npos : static_cast<std::size_t>(position);
    const std::size_t found = text_.find_last_of(characters, from);
    return found == std::string::npos ? -1 : static_cast<int>(found);
}

int FixedPath::set_module_path()
{
    text_ = platform::program_path();
    return size();
}

int FixedPath::set_temp_path()
{
    text_ = platform::temp_folder();
    if (text_.empty())
        return 0;
    // The result ends in a separator, so a name can be appended directly.
    if (text_.back() != '/' && text_.back() != '\\')
        text_ += '/';
    return size();
}

bool FixedPath::set_special_folder(int csidl)
{
    text_.clear();
    // Only the three app-data ids are known, and all give the same folder; any other id empties
    // the path and returns false.
    switch (csidl) {
    case csidl_appdata:
    case csidl_local_appdata:
    case csidl_common_appdata: text_ = platform::app_data_folder(false); break;
    default: break;
    }
    return !text_.empty();
}

bool FixedPath::set_app_data()
{
    return set_special_folder(csidl_appdata);
}

// ---- free operations

namespace {

bool is_separator(char c)
{
    return c == '/' || c == '\\';
}

} // namespace

void split_path(std::string_view path, std::string_view& folder, std::string_view& name,
                std::string_view& extension)
{
    // Example: "/a/b.txt" gives folder "/a", name "b" and extension ".txt"; "x" gives an empty
    // folder and an empty extension.
    const std::size_t sep = path.find_last_of("/\\");
    if (sep == std::string_view::npos) {
        folder = path.substr(0, 0);
        name = path;
    } else {
        // The root of an absolute path is a folder of its own.
        folder = path.substr(0, sep == 0 ? 1 : sep);
        name = path.substr(sep + 1);
    }
    // The last dot starts the extension, so "a.tar.gz" gives the name "a.tar" and ".gz".
    const std::size_t dot = name.find_last_of('.');
    if (dot == std::string_view::npos) {
        extension = name.substr(name.size());
    } else {
        extension = name.substr(dot);
        name = name.substr(0, dot);
    }
}

bool create_directories_for(const char* file_path)
{
    if (!file_path)
        return false;
    std::string_view folder, name, extension;
    // Only the folder part is built, so a path that ends in a separator makes every folder it
    // names.
    split_path(file_path, folder, name, extension);

    std::string built;
    std::string_view rest = folder;
    if (rest.size() >= 2 && is_separator(rest[0]) && is_separator(rest[1])) {
        // Network path: the server is taken as it stands.
        const std::size_t end = rest.find_first_of("/\\", 2);
        built = "//";
        built += rest.substr(2, end == std::string_view::npos ? std::string_view::npos : end - 2);
        if (end == std::string_view::npos)
            return true;
        rest = rest.substr(end);
    } else if (rest.size() >= 2 && rest[1] == ':' &&
               ((rest[0] >= 'a' && rest[0] <= 'z') || (rest[0] >= 'A' && rest[0] <= 'Z'))) {
        // A drive letter prefix is copied, not created.
        built = std::string(rest.substr(0, 2));
        rest = rest.substr(2);
    } else if (!rest.empty() && is_separator(rest[0])) {
        built = "/";
    }

    while (!rest.empty()) {
        // Repeated separators are skipped, so "a//b" makes "a" and then "a/b".
        const std::size_t start = rest.find_first_not_of("/\\");
        if (start == std::string_view::npos)
            break;
        rest = rest.substr(start);
        const std::size_t end = rest.find_first_of("/\\");
        const std::string_view component = rest.substr(0, end);
        rest = end == std::string_view::npos ? std::string_view() : rest.substr(end);

        // Components are joined with "/"; a drive prefix such as "C:" gets a "/" before the first
        // component.
        if (!built.empty() && built.back() != '/')
            built += '/';
        built += component;
        // Dot components are appended to the path but never created.
        if (component == "." || component == "..")
            continue;
        // Parts that already exist are skipped; a failure to make any part returns false at once.
        if (file_exists(built.c_str()))
            continue;
        if (!platform::make_folder(platform::native_path(built)))
            return false;
    }
    return true;
}

bool file_exists(const char* path)
{
    return path && *path && platform::path_exists(platform::native_path(path));
}

bool delete_file(const char* path)
{
    return path && platform::delete_file(platform::native_path(path));
}

bool move_file(const char* from, const char* to)
{
    if (!from || !to)
        return false;
    const std::string target = platform::native_path(to);
    // An existing target is never overwritten: it sets EEXIST and fails.
    if (platform::path_exists(target)) {
        platform::set_last_error(EEXIST);
        return false;
    }
    return platform::replace_file(platform::native_path(from), target);
}

bool open_with_fallback(File& file, std::string_view path, int mode, FolderOpener opener)
{
    if (file.is_open() || !opener)
        return false;
    std::string_view folder_part, name, extension;
    split_path(path, folder_part, name, extension);
    const bool reading = (mode & open_in) != 0;

    // The folder named in the path comes first; when reading, a failure there ends the search.
    if (!folder_part.empty()) {
        if (opener(file, FixedPath(folder_part), name, extension, mode))
            return true;
        if (reading)
            return false;
    }

    FixedPath program;
    if (program.set_module_path() > 0) {
        const int sep = program.find_last_of("\\/");
        // Cutting after the last separator keeps the program's folder with its separator, or
        // empties the path when there is no separator.
        program.resize(sep + 1);
        if (opener(file, program, name, extension, mode))
            return true;
        if (reading)
            return false;
    }

    FixedPath app_data;
    if (app_data.set_app_data()) {
        if (!is_separator(app_data.back()))
            app_data.append("\\");
        app_data.append(name);
        FixedPath probe(app_data);
        // The app-data candidate is a subfolder named after the file's name. The trailing
        // separator on the probe makes create_directories_for build that subfolder, and the opener
        // runs only once it exists.
        probe.append("\\");
        create_directories_for(probe.c_str());
        if (file_exists(app_data.c_str()) && opener(file, app_data, name, extension, mode))
            return true;
    }

    FixedPath temp;
    if (temp.set_temp_path() > 0 && opener(file, temp, name, extension, mode))
        return true;

    // The current folder is the last attempt, after the temp folder.
    return opener(file, FixedPath(".\\"), name, extension, mode);
}

bool open_file_with_fallback(File& file, const char* path, int mode)
{
    return open_with_fallback(file, path ? path : "", mode, open_in_folder);
}

namespace {

FixedPath folder_with_separator(const FixedPath& folder)
{
    FixedPath path(folder);
    if (!path.empty() && !is_separator(path.back()))
        path.append("\\");
    return path;
}

} // namespace

bool open_in_folder(File& file, const FixedPath& folder, std::string_view name,
                    std::string_view extension, int mode)
{
    FixedPath path = folder_with_separator(folder);
    const FixedPath base = path;
    path.append(name).append(extension);

    // Any write mode over an existing file first keeps the old file as name.prev.ext, deleting an
    // older one; for example "log.txt" becomes "log.prev.txt".
    if ((mode & (open_out | open_truncate)) && file_exists(path.c_str())) {
        FixedPath previous(base);
        previous.append(name).append(".prev").append(extension);
        delete_file(previous.c_str());
        move_file(path.c_str(), previous.c_str());
    }
    if (file.open(path.c_str(), mode))
        return true;
    // A failed read stops here; a failed write falls back to a numbered name such as "log_1.txt".
    if (mode & open_in)
        return false;
    std::string stem(name);
    stem += '_';
    return open_unique_file(folder, stem, extension, file, mode);
}

bool open_unique_file(const FixedPath& folder, std::string_view stem, std::string_view extension,
                      File& file, int mode)
{
    FixedPath base = folder_with_separator(folder);
    base.append(stem);
    // Up to 101 names are tried, stopping as soon as one opens.
    for (int attempt = 1; attempt <= 101 && !file.is_open(); ++attempt) {
        if (attempt > 1)
            default_info_log.line() << "can't create unique file, trying again" << std::endl;
        char digits[8];
        int n = 0;
        // The attempt number is written in base 36, low digit first, then appended in reverse; for
        // example attempt 37 gives "11", so "log_" becomes "log_11".
        for (int v = attempt; v > 0 && n < 6; v /= 36)
            digits[n++] = "0123456789abcdefghijklmnopqrstuvwxyz"[v % 36];
        FixedPath path(base);
        while (n > 0)
            path.append_fill(1, digits[--n]);
        path.append(extension);
        // Failures are left to the loop; the result is whether any attempt opened the file.
        file.open(path.c_str(), mode);
    }
    return file.is_open();
}

} // namespace quarn
