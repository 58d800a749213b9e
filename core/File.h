#pragma once
#include "core/Exception.h"

#include <cstdio>
#include <string>
#include <string_view>

namespace quarn {

// Open-mode bits, as the standard streams number them.
enum OpenMode : int {
    open_append = 1,
    open_at_end = 2,
    open_binary = 4,
    open_in = 8,
    open_out = 16,
    open_truncate = 32,
};

// Seek origins.
enum SeekOrigin : int {
    seek_begin = 1,
    seek_current = 2,
    seek_end = 4,
};

// The memory page size the file and log buffers use (4096 when the system gives none).
int page_size();

class AbstractFile {
public:
    AbstractFile();
    AbstractFile(const AbstractFile&) = delete;
    AbstractFile& operator=(const AbstractFile&) = delete;
    virtual ~AbstractFile();

    // do_open, and on success the mode is kept.
    bool open(const char* path, int mode);
    // do_close when open; the mode becomes 0 on success.
    bool close();

    int mode() const { return mode_; }
    bool is_open() const { return mode_ != 0; }

    virtual bool do_open(const char* path, int mode) = 0;
    virtual bool do_close() = 0;
    virtual int size() = 0;
    virtual bool flush() = 0;
    virtual int read(char* buffer, int count) = 0;
    virtual int write(const char* data, int count) = 0;
    virtual int seek(int offset, int origin) = 0;
    virtual SystemErrorInfo* last_error() = 0;

protected:
    int mode_ = 0;
};

// A file on disk. Failures are reported by result, logged on the "quarn.io" channels and
// kept in last_error(); nothing throws.
class File : public AbstractFile {
public:
    using Handle = std::FILE*;
    static constexpr unsigned attribute_normal = 0x80;

    File();
    ~File() override;

    bool do_open(const char* path, int mode) override;
    // The attributes are accepted for the callers' sake; the file system here has none
    // to give a new file.
    bool open_with_attributes(const char* path, int mode, unsigned attributes);
    // Takes a handle opened elsewhere without owning it.
    bool attach(Handle handle, int mode);
    // Takes a handle opened elsewhere and owns it: closing the file closes it.
    bool adopt(Handle handle, int mode);

    bool do_close() override;
    int size() override;
    bool flush() override;
    int read(char* buffer, int count) override;
    int write(const char* data, int count) override;
    int seek(int offset, int origin) override;
    SystemErrorInfo* last_error() override { return &last_error_; }

    // Writes text, every line feed as carriage return and line feed unless the file is
    // binary. Returns the number of source bytes written.
    int write_text(const char* data, int count);
    // Bytes the range takes on disk.
    int text_length(const char* first, const char* last) const;

    Handle handle() const { return handle_; }

private:
    enum class LastOp { none, read, write };
    void prepare(LastOp op);
    void fail(const char* what);

    Handle handle_ = nullptr;
    bool owns_handle_ = false;
    LastOp last_op_ = LastOp::none;
    SystemErrorInfo last_error_;
};

// Special-folder numbers understood by FixedPath::set_special_folder.
enum SpecialFolder : int {
    csidl_appdata = 0x1a,
    csidl_local_appdata = 0x1c,
    csidl_common_appdata = 0x23,
};

// A path text. It keeps the interface of a fixed 260-character buffer but holds a path of
// any length, so nothing built from outside names can overflow it.
class FixedPath {
public:
    FixedPath() = default;
    explicit FixedPath(std::string_view text) : text_(text) {}

    FixedPath& assign(const char* text);
    FixedPath& assign(const char* first, int count);
    FixedPath& append(const char* text);
    FixedPath& append(const char* first, const char* last);
    FixedPath& append(std::string_view text);
    FixedPath& append(const FixedPath& other);
    FixedPath& append_fill(int count, char ch);
    // A count beyond the end erases to the end.
    FixedPath& erase(int position, int count);
    FixedPath& resize(int length, char fill = '\0');
    // Index of the last character from the set at or before position; -1 when none.
    int find_last_of(const char* characters, int position = -1) const;

    // The program file's path; 0 and empty when it cannot be had.
    int set_module_path();
    // The temporary folder, ending in a separator; its length, 0 on failure.
    int set_temp_path();
    // A special folder (without creating it); empty and false when there is none.
    bool set_special_folder(int csidl);
    // The per-user application-data folder.
    bool set_app_data();

    const char* c_str() const { return text_.c_str(); }
    const char* data() const { return text_.data(); }
    const char* begin() const { return text_.data(); }
    const char* end() const { return text_.data() + text_.size(); }
    int size() const { return static_cast<int>(text_.size()); }
    bool empty() const { return text_.empty(); }
    char back() const { return text_.empty() ? '\0' : text_.back(); }
    char operator[](int i) const { return text_[static_cast<std::size_t>(i)]; }
    std::string_view view() const { return text_; }
    const std::string& str() const { return text_; }
    void clear() { text_.clear(); }

private:
    std::string text_;
};

// Splits a path into folder (before the last '\' or '/'), name and extension (from the
// name's last dot). The root folder of an absolute path is "/".
void split_path(std::string_view path, std::string_view& folder, std::string_view& name,
                std::string_view& extension);

// Creates every missing folder of the path's folder part; the file name part is ignored.
bool create_directories_for(const char* file_path);

bool file_exists(const char* path);
bool delete_file(const char* path);
// Fails when `to` exists.
bool move_file(const char* from, const char* to);

using FolderOpener = bool (*)(File& file, const FixedPath& folder, std::string_view name,
                              std::string_view extension, int mode);

// Opens the file in the first usable folder: its own, the program's, the application
// data folder, the temporary folder, the working folder. A file that is read is only
// looked for in its own folder or, for a bare name, in the program's folder.
bool open_with_fallback(File& file, std::string_view path, int mode, FolderOpener opener);
bool open_file_with_fallback(File& file, const char* path, int mode);

// Opens folder + name + extension; for output an existing file is kept as the ".prev"
// copy, and a name that cannot be created gives way to a unique one.
bool open_in_folder(File& file, const FixedPath& folder, std::string_view name,
                    std::string_view extension, int mode);
// Tries folder + stem + a base-36 number + extension for the numbers 1 to 101.
bool open_unique_file(const FixedPath& folder, std::string_view stem, std::string_view extension,
                      File& file, int mode);

} // namespace quarn
