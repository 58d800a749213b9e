#pragma once
#include "core/Exception.h"
#include "core/File.h"
#include "core/PtrRefs.h"
#include "platform/system/lock.h"

#include <atomic>
#include <climits>
#include <memory>
#include <ostream>
#include <streambuf>
#include <string>
#include <string_view>

namespace quarn {

// Level flag bits of a channel; the lowest set bit wins.
enum LogLevelFlags : int {
    log_error = 1,
    log_warning = 2,
    log_info = 4,
    log_all = 7,
};

// Settings of one channel name. A line of value v on level l passes when hold <= 0 and
// v <= threshold[l]. Read by every logging thread without a lock, hence atomics.
struct LogLevels {
    LogLevels();
    LogLevels(const LogLevels& other);
    LogLevels& operator=(const LogLevels& other);

    bool passes(int level, int value) const;

    std::atomic<int> hold{0};
    std::atomic<int> threshold[3];
};

// "!", tested for every line.
LogLevels& global_log_levels();
// "*", for channels without settings of their own and copied into new named settings.
LogLevels& default_log_levels();
// The settings under a name ("!" and "*" give the two above); a missing name gets a
// copy of the default settings. The reference stays valid for the process.
LogLevels& find_or_create_log_levels(std::string_view name);
platform::RecursiveLock& log_tables_lock();

// Lowers the flagged thresholds of "!" and "*" to at most value - 1.
void restrict_log_levels(int level_flags, int value);

// Reads settings text; returns the number of lines skipped with a warning (operators
// this reader does not implement). The warnings are appended to `warnings` when given.
int read_log_settings(std::string_view text, std::string* warnings = nullptr);
// Reads a settings file (mode 8, found beside the program for a bare name). False when
// it cannot be opened; skipped lines are reported on the "quarn.io" warning channel.
bool load_log_settings(const char* path);

// "<program>.log" and "<program>.log.ini", computed once.
const FixedPath& log_file_path();
const FixedPath& log_settings_path();

// Stream buffer that prefixes and indents lines and writes them to the log file, opened
// on the first text written, and to an attached debugger for errors and warnings.
class LogFileBuf : public std::streambuf {
public:
    LogFileBuf();
    ~LogFileBuf() override;

    void set_file(const char* name, int mode);
    void begin_line(const char* channel_name, int level, int value);

    platform::RecursiveLock& lock() { return lock_; }
    const File& file() const { return file_; }

protected:
    int sync() override;
    int_type overflow(int_type ch) override;

private:
    bool write_step();

    platform::RecursiveLock lock_;
    bool debugger_present_ = false;
    File file_;
    int open_mode_ = 0;
    std::string file_name_;
    std::unique_ptr<char[]> area_;
    bool has_channel_name_ = false;
    std::string channel_name_;
    int level_ = 2;
    int value_ = 0;
    std::string prefix_;
    bool prefix_pending_ = true;
    bool continuation_pending_ = false;
};

class LogStream : public std::ostream {
public:
    // Held while one line is composed: the buffer's lock is entered for its lifetime.
    class Sentry {
    public:
        explicit Sentry(LogStream& stream);
        ~Sentry();
        Sentry(const Sentry&) = delete;
        Sentry& operator=(const Sentry&) = delete;

        LogStream* stream;
        bool ok;
        platform::RecursiveLock* lock;
    };

    // Without a file everything written is discarded.
    LogStream();
    LogStream(const char* file_name, int mode);
    ~LogStream() override;

    LogFileBuf* buffer() { return buffer_.get(); }

private:
    std::unique_ptr<LogFileBuf> buffer_;
};

// The default stream: "<program>.log", opened for output and truncation.
LogStream* default_log_stream();

// One line being written. Copies share the line; the buffer's lock is held until the
// last copy goes. A disabled line ignores everything written to it, and nothing written
// to a line ever throws.
class LogLine {
public:
    LogLine() = default;
    LogLine(LogStream* stream, RefsHandle<LogStream::Sentry> sentry)
        : stream_(stream), sentry_(std::move(sentry))
    {
    }

    bool enabled() const { return stream_ != nullptr; }

    template <class V>
    LogLine& operator<<(const V& v) noexcept
    {
        if (stream_) {
            try {
                *stream_ << v;
            } catch (...) {
            }
        }
        return *this;
    }
    LogLine& operator<<(std::ostream& (*manip)(std::ostream&)) noexcept;
    LogLine& operator<<(std::ios_base& (*manip)(std::ios_base&)) noexcept;

private:
    LogStream* stream_ = nullptr;
    RefsHandle<LogStream::Sentry> sentry_;
};

// A named source of log lines with a level and a default value.
class LogChannel {
public:
    using StreamProvider = LogStream* (*)();

    // A named channel on the default log stream.
    LogChannel(const char* name, int level_flags, int value);
    // Unnamed channels on a fixed stream or on a provided one.
    LogChannel(LogStream* stream, int level_flags, int value);
    LogChannel(StreamProvider provider, int level_flags, int value);
    LogChannel(const LogChannel&) = delete;
    LogChannel& operator=(const LogChannel&) = delete;

    LogLine line(int value) const noexcept;
    LogLine line() const noexcept { return line(value_); }
    bool is_enabled(int level, int value) const noexcept;

    // Binds the channel to a fixed stream from now on (null gives back the default).
    void set_stream(LogStream* stream);

    const std::string& name() const { return name_; }
    int level() const { return level_; }
    int value() const { return value_; }

private:
    mutable LogStream* stream_ = nullptr;
    StreamProvider stream_provider_ = nullptr;
    std::string name_;
    LogLevels* settings_ = nullptr;
    int level_ = 2;
    int value_ = 0;
};

// Starts a line on the channel and writes the text.
LogLine log_text(const LogChannel& channel, const char* text);

extern LogChannel default_error_log;
extern LogChannel default_warning_log;
extern LogChannel default_info_log;
extern LogChannel exception_log;
extern LogChannel io_info_log;
extern LogChannel io_warning_log;
extern LogChannel io_error_log;

} // namespace quarn
