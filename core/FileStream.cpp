/*
 * Implements a stream buffer that moves bytes between one buffer and an AbstractFile, and the
 * object streams that read and write files through it. The buffer is in reading or writing mode,
 * never both: underflow enters reading, overflow enters writing, and each refuses while the other
 * mode is on, so switching needs a seek that runs leave_modes. The file position is tracked in
 * file_pos_ while byte counts can follow it; -1 makes the next query ask the file. OFStream writes
 * a truncating or new save into a temporary file, and finish renames it over the target only when
 * the close succeeded and the stream had not failed.
 */
#include "core/FileStream.h"

#include <exception>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <limits>

#include "core/StreamLog.h"
#include "platform/system/error.h"
#include "platform/system/files.h"

namespace quarn::io {

// ---------------------------------------------------------------- BasicFileBuf

BasicFileBuf::~BasicFileBuf() = default;

ErrorInfo* BasicFileBuf::last_error()
{
    // Null while no file has been set.
    return file_ ? file_->last_error() : nullptr;
}

void BasicFileBuf::set_file(AbstractFile* file, const char* name)
{
    file_ = file;
    // Only records the file and its name; nothing is opened.
    name_ = name ? name : "";
}

BasicFileBuf* BasicFileBuf::open(const char* path, int mode)
{
    // Fails without touching the file when none is set or it is open already.
    if (!file_ || is_open())
        return nullptr;
    if (!file_->open(path, mode))
        return nullptr;
    start_file();
    return this;
}

void BasicFileBuf::start_file()
{
    reading_ = writing_ = error_ = false;
    // -1 makes the first position query ask the file; the cleared areas route the first read or
    // write through underflow or overflow. The buffer itself is kept for the next file.
    file_pos_ = -1;
    put_high_ = nullptr;
    setg(nullptr, nullptr, nullptr);
    setp(nullptr, nullptr);
}

BasicFileBuf* BasicFileBuf::close()
{
    if (!is_open())
        return nullptr;
    bool ok = true;
    // Pending output is written only when no earlier write failed; an earlier failure makes the
    // result null even if the close works. The file is closed in every case.
    if (writing_ && !error_)
        ok = write_out();
    else if (error_)
        ok = false;
    if (!file_->close())
        ok = false;
    reading_ = writing_ = error_ = false;
    file_pos_ = -1;
    put_high_ = nullptr;
    setg(nullptr, nullptr, nullptr);
    setp(nullptr, nullptr);
    return ok ? this : nullptr;
}

bool BasicFileBuf::make_buffer()
{
    if (buffer_)
        return true;
    // Large enough that a save of a few megabytes is a handful of writes.
    const std::size_t page = static_cast<std::size_t>(page_size() > 0 ? page_size() : 4096);
    // Rounds buffer_size up to a whole number of pages: with 4096-byte pages 262144 stays 262144,
    // while a 10000-byte page would give 270000.
    size_ = ((buffer_size + page - 1) / page) * page;
    // The bytes are left uninitialised; only what underflow reads or the put area writes is ever
    // used.
    owned_ = std::make_unique_for_overwrite<char[]>(size_);
    buffer_ = owned_.get();
    return true;
}

std::streambuf* BasicFileBuf::setbuf(char* array, std::streamsize size)
{
    // Accepted only before any buffer exists or any mode was entered.
    if (buffer_ || reading_ || writing_ || error_)
        return nullptr;
    if (array && size > 0) {
        buffer_ = array;
        size_ = static_cast<std::size_t>(size);
    } else {
        // A null array or a size of 0 gives a one-character buffer. A caller's array is used but
        // not owned.
        owned_ = std::make_unique<char[]>(1);
        buffer_ = owned_.get();
        size_ = 1;
    }
    return this;
}

bool BasicFileBuf::counts_bytes() const
{
    // Text-mode conversion and appending move the file in ways a count cannot follow.
    return (file_->mode() & open_binary) && !(file_->mode() & open_append);
}

int BasicFileBuf::file_seek(std::int64_t offset, int origin)
{
    // An offset outside int range fails without seeking and leaves the position unknown.
    if (offset < std::numeric_limits<int>::min() || offset > std::numeric_limits<int>::max()) {
        file_pos_ = -1;
        return -1;
    }
    const int at = file_->seek(static_cast<int>(offset), origin);
    // A failed seek stores -1 here, so the next position query asks the file again.
    file_pos_ = at;
    return at;
}

std::int64_t BasicFileBuf::file_position()
{
    if (file_pos_ < 0)
        file_pos_ = file_->seek(0, seek_current);
    return file_pos_;
}

bool BasicFileBuf::write_out()
{
    if (!writing_ || !pbase())
        return true;
    // A seek back inside the buffer leaves written bytes past the put position.
    char* end = put_high_ && put_high_ > pptr() ? put_high_ : pptr();
    const std::ptrdiff_t pending = end - pbase();
    const std::ptrdiff_t logical = pptr() - pbase();
    put_high_ = nullptr;
    if (pending > 0) {
        const int written = file_->write(pbase(), static_cast<int>(pending));
        if (file_pos_ >= 0 && counts_bytes() && written >= 0)
            file_pos_ += written;
        else
            file_pos_ = -1;
        if (written != pending) {
            // Clearing the put area sends the next output to overflow, which refuses because
            // error_ is set.
            error_ = true;
            setp(nullptr, nullptr);
            return false;
        }
        if (logical < pending && file_seek(logical - pending, seek_current) < 0) {
            error_ = true;
            setp(nullptr, nullptr);
            return false;
        }
    }
    // The whole buffer becomes free for output again; writing mode stays on.
    setp(buffer_, buffer_ + size_);
    return true;
}

bool BasicFileBuf::leave_modes()
{
    // Once a write has failed, no seek or mode change is allowed.
    if (error_)
        return false;
    if (writing_) {
        if (!write_out())
            return false;
        writing_ = false;
        setp(nullptr, nullptr);
    }
    if (reading_) {
        // Moves the file back over what was read ahead but not consumed.
        const std::ptrdiff_t ahead = egptr() - gptr();
        reading_ = false;
        setg(nullptr, nullptr, nullptr);
        if (ahead > 0 && file_seek(-ahead, seek_current) < 0)
            return false;
    }
    return true;
}

BasicFileBuf::pos_type BasicFileBuf::seekoff(off_type offset, std::ios_base::seekdir dir,
                                             std::ios_base::openmode)
{
    const pos_type failed = pos_type(off_type(-1));
    if (!is_open() || error_)
        return failed;
    // Seeks from the end are excluded because they depend on the file size, which the pending
    // bytes change.
    if (writing_ && dir != std::ios_base::end && pbase()) {
        // Positions inside the pending output are answered and reached without writing
        // anything out, which keeps patching a length field cheap.
        const std::int64_t base = file_position();
        if (base >= 0) {
            char* high = put_high_ && put_high_ > pptr() ? put_high_ : pptr();
            const std::int64_t here = base + (pptr() - pbase());
            const std::int64_t target = dir == std::ios_base::cur ? here + offset : offset;
            // Example: base 0, 20 bytes put, seek to 4: pptr moves back 16 and put_high_ keeps 20,
            // so write_out still writes all 20.
            if (target >= base && target <= base + (high - pbase())) {
                put_high_ = high;
                pbump(static_cast<int>(target - here));
                return pos_type(target);
            }
        }
    }
    if (reading_ && dir == std::ios_base::cur) {
        const std::int64_t file_pos = file_position();
        if (file_pos < 0)
            return failed;
        // Example: file position 4096 with 3096 bytes unread gives logical position 1000.
        const std::int64_t logical = file_pos - (egptr() - gptr());
        if (offset == 0)
            return pos_type(logical);
        const std::int64_t target = logical + offset;
        const std::int64_t area_start = file_pos - (egptr() - eback());
        // A target inside the bytes already read only moves the get pointer; the file is not
        // touched.
        if (target >= area_start && target < file_pos) {
            setg(eback(), eback() + (target - area_start), egptr());
            return pos_type(target);
        }
        // A negative target fails only after the modes were left, so the file then sits at the
        // logical position.
        if (!leave_modes() || target < 0)
            return failed;
        const int at = file_seek(target, seek_begin);
        return at < 0 ? failed : pos_type(at);
    }
    if (!leave_modes())
        return failed;
    // Every other case, including any seek from the beginning or end while reading, leaves both
    // modes first and seeks the file itself.
    const int origin = dir == std::ios_base::beg ? seek_begin : dir == std::ios_base::cur ? seek_current : seek_end;
    const int at = file_seek(offset, origin);
    return at < 0 ? failed : pos_type(at);
}

BasicFileBuf::pos_type BasicFileBuf::seekpos(pos_type position, std::ios_base::openmode which)
{
    return seekoff(off_type(position), std::ios_base::beg, which);
}

int BasicFileBuf::sync()
{
    // Writes out pending output but stays in writing mode.
    if (writing_)
        return write_out() ? 0 : -1;
    return 0;
}

std::streamsize BasicFileBuf::showmanyc()
{
    if (!is_open() || writing_ || error_)
        return -1;
    const std::int64_t position = file_position();
    // The answer is size() minus the tracked position; an unknown position gives 0.
    const std::int64_t left = position < 0 ? 0 : file_->size() - position;
    return left > 0 ? static_cast<std::streamsize>(left) : 0;
}

BasicFileBuf::int_type BasicFileBuf::underflow()
{
    if (gptr() && gptr() < egptr())
        return traits_type::to_int_type(*gptr());
    // Reading needs the file opened for input and writing mode off.
    if (!is_open() || error_ || writing_ || !(file_->mode() & open_in))
        return traits_type::eof();
    make_buffer();
    reading_ = true;
    // Fills the whole buffer; each call replaces what was read before.
    const int got = file_->read(buffer_, static_cast<int>(size_));
    if (file_pos_ >= 0 && counts_bytes() && got >= 0)
        file_pos_ += got;
    else
        file_pos_ = -1;
    // End of file or a failed read leaves an empty get area and reports eof.
    if (got <= 0) {
        setg(buffer_, buffer_, buffer_);
        return traits_type::eof();
    }
    setg(buffer_, buffer_, buffer_ + got);
    return traits_type::to_int_type(*gptr());
}

BasicFileBuf::int_type BasicFileBuf::pbackfail(int_type ch)
{
    // Backs up only inside the current get area, never past its start.
    if (!reading_ || !gptr() || gptr() == eback())
        return traits_type::eof();
    gbump(-1);
    if (!traits_type::eq_int_type(ch, traits_type::eof()))
        *gptr() = traits_type::to_char_type(ch);
    return traits_type::not_eof(ch);
}

BasicFileBuf::int_type BasicFileBuf::overflow(int_type ch)
{
    if (!is_open() || error_ || reading_ || !(file_->mode() & open_out))
        return traits_type::eof();
    make_buffer();
    // The first write sets the put area to the whole buffer; later calls come with it full and
    // write it out first.
    if (!writing_) {
        writing_ = true;
        put_high_ = nullptr;
        setp(buffer_, buffer_ + size_);
    } else if (!write_out()) {
        return traits_type::eof();
    }
    if (traits_type::eq_int_type(ch, traits_type::eof()))
        return traits_type::not_eof(ch);
    if (pptr() == epptr()) {
        // A one-character buffer: the character goes out on its own.
        const char c = traits_type::to_char_type(ch);
        const int written = file_->write(&c, 1);
        if (file_pos_ >= 0 && counts_bytes() && written >= 0)
            file_pos_ += written;
        else
            file_pos_ = -1;
        if (written != 1) {
            error_ = true;
            return traits_type::eof();
        }
        return ch;
    }
    *pptr() = traits_type::to_char_type(ch);
    pbump(1);
    return ch;
}

// ---------------------------------------------------------------- IFStream

IFStream::IFStream()
{
    // The stream reads through file_buf_, which belongs to this object.
    IStream::init(&file_buf_, nullptr);
}

IFStream::IFStream(const char* path, int mode, int mask)
{
    IStream::init(&file_buf_, nullptr);
    open(path, mode, mask);
}

IFStream::~IFStream()
{
    // Closes without checking the result.
    file_buf_.close();
}

void IFStream::open(const char* path, int mode, int mask)
{
    if (file_buf_.is_open()) {
        file_buf_.close();
        reset();
    }
    state_ = 0;
    if (state_ & exceptions_)
        throw_failure_();
    exceptions_ = mask;
    if (state_ & exceptions_)
        throw_failure_();
    // The file is always opened for binary input; the header is read unless the stream is in raw
    // mode.
    if (file_buf_.open(path, mode | open_in | open_binary)) {
        if (!(mode_ & mode_raw))
            read_header();
        return;
    }
    ErrorInfo info(path, file_buf_.last_error());
    // Failbit is set with the path and the file's own error.
    fail_with(failbit, &info);
}

void IFStream::close()
{
    // The close result is ignored; reset follows either way.
    file_buf_.close();
    reset();
}

// ---------------------------------------------------------------- OFStream

OFStream::OFStream()
{
    OStream::init(&file_buf_, nullptr);
}

OFStream::OFStream(const char* path, int mode, int mask)
{
    OStream::init(&file_buf_, nullptr);
    open(path, mode, mask);
}

OFStream::~OFStream()
{
    // Zeroing the mask keeps finish from throwing out of the destructor.
    exceptions_ = 0;
    // Destroyed by an exception thrown while it was open: whatever the caller was writing
    // stopped half-way, so the old file stays.
    if (std::uncaught_exceptions() > uncaught_at_open_)
        state_ |= badbit;
    finish();
}

void OFStream::open(const char* path, int mode, int mask)
{
    if (file_buf_.is_open()) {
        // The earlier file is finished as a close would; its failure was its own.
        const int kept = exceptions_;
        exceptions_ = 0;
        finish();
        exceptions_ = kept;
        reset();
    }
    state_ = 0;
    // The destructor compares against this count to tell whether an exception is unwinding through
    // it.
    uncaught_at_open_ = std::uncaught_exceptions();
    if (state_ & exceptions_)
        throw_failure_();
    exceptions_ = mask;
    if (state_ & exceptions_)
        throw_failure_();

    const std::string target = path ? path : "";
    const std::string native = platform::native_path(target);
    const bool truncating = (mode & open_truncate) != 0;
    // A new file is one opened without append, at-end or input whose native path does not exist.
    const bool creating = (mode & (open_append | open_at_end | open_in)) == 0 && !platform::path_exists(native);
    target_ = native;
    temp_.clear();
    std::string open_path = target;
    if (truncating || creating) {
        // Both truncating and new saves go through a temporary file; other modes open the target
        // in place.
        if (platform::path_exists(native) && platform::is_read_only(native)) {
            // Renaming would replace a file that may not be written.
            platform::set_last_error(EACCES);
            SystemErrorInfo denied;
            ErrorInfo info(target.c_str(), &denied);
            log_io_error("'" + target + "' open failed: read-only file.");
            target_.clear();
            fail_with(failbit, &info);
            return;
        }
        // Marked with the process, so that a later start can tell a save cut short from one
        // still being written; made new, never through a link left at its name.
        std::FILE* handle = platform::create_save_temporary(native, temp_);
        if (!handle) {
            const std::uint32_t code = platform::last_error();
            SystemErrorInfo failed(code);
            ErrorInfo info(target.c_str(), &failed);
            log_io_error("'" + target + "' open failed: its temporary file cannot be made: " +
                         platform::error_text(code));
            target_.clear();
            fail_with(failbit, &info);
            return;
        }
        // The buffer owns the handle, so closing the buffer closes the temporary file.
        file_buf_.adopt(handle, mode | open_truncate | open_out | open_binary);
        if (!(mode_ & mode_raw))
            write_header();
        return;
    }
    // In-place opening uses the path as given, not the native form.
    if (file_buf_.open(open_path.c_str(), mode | open_out | open_binary)) {
        if (!(mode_ & mode_raw))
            write_header();
        return;
    }
    temp_.clear();
    ErrorInfo info(target_.c_str(), file_buf_.last_error());
    fail_with(failbit, &info);
}

bool OFStream::finish()
{
    if (!file_buf_.is_open())
        return true;
    // Taken before the close so a failure found by the close itself can still be told apart.
    const bool failed_before = (state_ & (badbit | failbit)) != 0;
    bool ok = file_buf_.close() != nullptr;
    SystemErrorInfo system(ok ? 0xFFFFFFFFu : 0u);
    const std::string target = std::move(target_);
    const std::string temp = std::move(temp_);
    // A moved-from string has an unspecified value, so both are cleared explicitly.
    target_.clear();
    temp_.clear();
    if (!temp.empty()) {
        if (ok && !failed_before) {
            // The temporary file is flushed to disk before the rename so that the renamed file
            // holds all its data.
            ok = platform::sync_file(temp) && platform::replace_file(temp, target);
            if (!ok)
                system.set_code(0);
            // The rename itself lasts once the folder is on the disk; a folder that cannot
            // be flushed leaves the file saved all the same.
            else
                platform::sync_folder_of(target);
        }
        if (!ok || failed_before)
            platform::delete_file(temp);
    }
    // Only a new failure is logged and sets failbit, which may throw under the mask; target_ and
    // temp_ are already empty then.
    if (!ok && !failed_before) {
        log_io_error("Failed to save '" + target + "'.");
        TextualErrorInfo info("Failed to save the file.", target.c_str(), &system);
        fail_with(failbit, &info);
    }
    return ok;
}

void OFStream::close()
{
    // Reset runs even when finish throws, then the exception goes on.
    try {
        finish();
    } catch (...) {
        reset();
        throw;
    }
    reset();
}

} // namespace quarn::io
