#pragma once
#include <memory>
#include <streambuf>
#include <string>

#include "core/File.h"
#include "core/ObjectStream.h"
#include "core/StreamBufEx.h"

namespace quarn::io {

// A stream buffer over the library's file object. Bytes pass through unchanged.
class BasicFileBuf : public StreamBufEx {
public:
    static constexpr std::size_t buffer_size = 256 * 1024;

    BasicFileBuf() = default;
    ~BasicFileBuf() override;
    BasicFileBuf(const BasicFileBuf&) = delete;
    BasicFileBuf& operator=(const BasicFileBuf&) = delete;

    ErrorInfo* last_error() override;
    const char* name() const override { return name_.c_str(); }

    void set_file(AbstractFile* file, const char* name);
    BasicFileBuf* open(const char* path, int mode);
    bool is_open() const { return file_ && file_->mode() != 0; }
    // Writes out what is pending and closes the file: the buffer when the file was open,
    // the final write and the close succeeded; null otherwise.
    BasicFileBuf* close();

protected:
    std::streambuf* setbuf(char* array, std::streamsize size) override;
    pos_type seekoff(off_type offset, std::ios_base::seekdir dir, std::ios_base::openmode which) override;
    pos_type seekpos(pos_type position, std::ios_base::openmode which) override;
    int sync() override;
    std::streamsize showmanyc() override;
    int_type underflow() override;
    int_type pbackfail(int_type ch) override;
    int_type overflow(int_type ch) override;
    // A file was opened: reading and writing start afresh at its start.
    void start_file();

private:
    bool make_buffer();
    // Hands the pending output to the file; false (and error mode) on a short write.
    bool write_out();
    // Leaves output and input mode so the file position is the logical one.
    bool leave_modes();
    // The file's own position, kept without asking the file after every step.
    std::int64_t file_position();
    int file_seek(std::int64_t offset, int origin);
    bool counts_bytes() const;

    AbstractFile* file_ = nullptr;
    std::unique_ptr<char[]> owned_;
    char* buffer_ = nullptr;
    std::size_t size_ = 0;
    bool reading_ = false;
    bool writing_ = false;
    bool error_ = false;
    std::int64_t file_pos_ = -1; // -1: ask the file
    char* put_high_ = nullptr;   // end of written output after a seek back, else null
    std::string name_;
};

// A file buffer that owns its file.
class FileBuf : public BasicFileBuf {
public:
    FileBuf() { set_file(&file_, nullptr); }
    FileBuf(File::Handle handle, int mode)
    {
        file_.attach(handle, mode);
        set_file(&file_, nullptr);
    }
    ~FileBuf() override { close(); }

    // Opens the buffer on a handle opened elsewhere, which it then owns; null when the
    // buffer is open already.
    FileBuf* adopt(File::Handle handle, int mode)
    {
        if (is_open() || !file_.adopt(handle, mode))
            return nullptr;
        start_file();
        return this;
    }

private:
    File file_;
};

class FStreamMixin {
public:
    FileBuf& file_buffer() { return file_buf_; }
    bool is_open() const { return file_buf_.is_open(); }

protected:
    FileBuf file_buf_;
};

// Reads an object stream from a file.
class IFStream : public IStream, public FStreamMixin {
public:
    IFStream();
    IFStream(const char* path, int mode, int mask = default_exceptions);
    ~IFStream() override;

    void open(const char* path, int mode, int mask = default_exceptions);
    void close();
};

// Writes an object stream to a file. A file opened with truncation (or made new) is
// written under a temporary name in the same folder and renamed over the target only
// when the stream closes in good state, so a failed save leaves the old file in place.
class OFStream : public OStream, public FStreamMixin {
public:
    OFStream();
    OFStream(const char* path, int mode, int mask = default_exceptions);
    // Closes without throwing; a stream that failed, or that an exception thrown while it
    // was open destroys, keeps the old file.
    ~OFStream() override;

    void open(const char* path, int mode, int mask = default_exceptions);
    // Checks the final write, the close and the rename; a failure sets failbit and
    // follows the throw rule, unless the stream had failed already.
    void close();

private:
    bool finish();
    std::string target_;
    std::string temp_;
    int uncaught_at_open_ = 0;
};

} // namespace quarn::io
