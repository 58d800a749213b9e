/*
 * Keeps log settings per channel name, reads them from a settings text, and writes enabled lines
 * through a locking stream buffer to the log file and to an attached debugger. A channel's line()
 * loads the settings file once, then checks the global "!" settings and its own settings, or the
 * "*" default settings. It then takes the buffer lock through a shared Sentry and sets the
 * buffer's prefix with begin_line. Text written to the LogLine flows into LogFileBuf, whose
 * write_step adds the prefix or indent and writes it out. The settings tables share one recursive
 * lock, while the hold counter and log_write_depth keep lines out while settings are read or the
 * log writes its own file.
 */
#include "core/Log.h"

#include "platform/system/debug.h"
#include "platform/system/folders.h"

#include <algorithm>
#include <unordered_map>
#include <vector>

namespace quarn {

// ---- settings tables

LogLevels::LogLevels()
{
    // INT_MAX lets every value pass on every level until settings lower it.
    for (auto& t : threshold)
        t.store(INT_MAX, std::memory_order_relaxed);
}

LogLevels::LogLevels(const LogLevels& other)
{
    *this = other;
}

LogLevels& LogLevels::operator=(const LogLevels& other)
{
    if (this != &other) {
        hold.store(other.hold.load());
        // Each atomic is loaded and stored on its own, one after the other.
        for (int i = 0; i < 3; ++i)
            threshold[i].store(other.threshold[i].load());
    }
    return *this;
}

bool LogLevels::passes(int level, int value) const
{
    // Levels outside 0..2 never pass, so threshold is indexed only in range.
    if (level < 0 || level > 2)
        return false;
    // With threshold[1] at 5, a warning of value 5 passes and one of value 6 does not; any
    // positive hold stops every line.
    return hold.load(std::memory_order_relaxed) <= 0 &&
           threshold[level].load(std::memory_order_relaxed) >= value;
}

namespace {

using NamedLevels = std::unordered_map<std::string, std::unique_ptr<LogLevels>>;

NamedLevels& named_log_levels()
{
    static NamedLevels table;
    return table;
}

// The settings of every named channel become a copy of the default ones.
void copy_default_to_named()
{
    const LogLevels& def = default_log_levels();
    for (auto& entry : named_log_levels())
        *entry.second = def;
}

} // namespace

LogLevels& global_log_levels()
{
    static LogLevels levels;
    return levels;
}

LogLevels& default_log_levels()
{
    static LogLevels levels;
    return levels;
}

platform::RecursiveLock& log_tables_lock()
{
    static platform::RecursiveLock lock;
    return lock;
}

LogLevels& find_or_create_log_levels(std::string_view name)
{
    // "!" and "*" are function statics that never move, so they are returned without taking the
    // lock.
    if (name == "!")
        return global_log_levels();
    if (name == "*")
        return default_log_levels();
    platform::LockGuard guard(log_tables_lock());
    auto& table = named_log_levels();
    auto it = table.find(std::string(name));
    // A new name starts as a copy of "*" as it is now. The unique_ptr keeps each entry at one
    // address when the map rehashes, so returned references stay valid.
    if (it == table.end())
        it = table.emplace(std::string(name), std::make_unique<LogLevels>(default_log_levels())).first;
    return *it->second;
}

void restrict_log_levels(int level_flags, int value)
{
    // A value of 10 gives a limit of 9, so values up to 9 still pass; INT_MIN is kept as is
    // because INT_MIN - 1 would overflow.
    const int limit = value == INT_MIN ? INT_MIN : value - 1;
    platform::LockGuard guard(log_tables_lock());
    for (int level = 0; level < 3; ++level) {
        // Bits 0, 1 and 2 stand for error, warning and info, matching log_error, log_warning and
        // log_info.
        if (!(level_flags & (1 << level)))
            continue;
        for (LogLevels* levels : {&global_log_levels(), &default_log_levels()}) {
            auto& t = levels->threshold[level];
            // std::min means thresholds only ever fall here; named settings are left untouched.
            t.store(std::min(t.load(), limit));
        }
    }
}

// ---- settings reader

namespace {

class SettingsReader {
public:
    SettingsReader(std::string_view text, std::string* warnings) : s_(text), warnings_(warnings) {}

    int run()
    {
        // Lines before the first section header change the settings under the empty name.
        section_ = &find_or_create_log_levels("");
        while (true) {
            skip_white();
            if (i_ >= s_.size())
                break;
            const char c = s_[i_];
            if (c == '[') {
                ++i_;
                section();
                selected_ = -1;
            } else if (c == 'e' || c == 'w' || c == 'i') {
                // The whole word is consumed but only its first letter counts, so "error",
                // "warning" and "info" select levels 0, 1 and 2.
                while (i_ < s_.size() && is_letter(s_[i_]))
                    ++i_;
                selected_ = c == 'e' ? 0 : c == 'w' ? 1 : 2;
            } else if (c == '=') {
                ++i_;
                skip_blanks();
                int sign = 1;
                if (i_ < s_.size() && (s_[i_] == '+' || s_[i_] == '-')) {
                    sign = s_[i_] == '-' ? -1 : 1;
                    ++i_;
                    skip_blanks();
                    number(sign);
                } else if (i_ < s_.size() && (is_digit(s_[i_]) || s_[i_] == '*')) {
                    number(1);
                } else {
                    // "=" with nothing numeric after it sets the threshold to 0.
                    apply(0);
                }
            } else if (c == '+' || c == '-') {
                // "+=" and "-=" are caught before the sign could be read as a number.
                if (i_ + 1 < s_.size() && s_[i_ + 1] == '=') {
                    unsupported(c);
                } else {
                    ++i_;
                    number(c == '-' ? -1 : 1);
                }
            } else if (c == '*') {
                ++i_;
                // A bare "*" raises the threshold to INT_MAX, so every value passes.
                apply(INT_MAX);
            } else if (c == ';') {
                skip_line();
            } else if (c == '/' && i_ + 1 < s_.size() && s_[i_ + 1] == '/') {
                skip_line();
            } else if (c == '#') {
                ++i_;
                while (i_ < s_.size() && is_letter(s_[i_]))
                    ++i_;
                skip_white();
                skip_line();
                selected_ = -1;
            } else {
                // Any other character is stepped over and drops the level selection, so a level
                // word does not carry past unrelated text.
                ++i_;
                selected_ = -1;
            }
        }
        // The count covers only lines skipped as unsupported operators.
        return skipped_;
    }

private:
    static bool is_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
    static bool is_digit(char c) { return c >= '0' && c <= '9'; }
    static bool is_white(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

    void skip_white()
    {
        while (i_ < s_.size() && is_white(s_[i_]))
            ++i_;
    }
    void skip_blanks()
    {
        while (i_ < s_.size() && (s_[i_] == ' ' || s_[i_] == '\t'))
            ++i_;
    }
    void skip_line()
    {
        while (i_ < s_.size() && s_[i_] != '\n')
            ++i_;
    }

    // Counts on from the last call, so a file full of bad lines stays linear.
    int line_number()
    {
        // Counts only the newlines between the last counted position and i_; line_ starts at 1.
        line_ += static_cast<int>(std::count(s_.begin() + static_cast<std::ptrdiff_t>(counted_),
                                             s_.begin() + static_cast<std::ptrdiff_t>(i_), '\n'));
        counted_ = i_;
        return line_;
    }

    // "+=" and "-=" are not implemented: the line is reported once and skipped.
    void unsupported(char op)
    {
        // Counted even without a warnings string, so the return value of run() still reports the
        // line.
        ++skipped_;
        if (warnings_) {
            *warnings_ += "line " + std::to_string(line_number()) + ": '" + op +
                          "=' is not implemented, line skipped\n";
        }
        skip_line();
        selected_ = -1;
    }

    void section()
    {
        std::string name;
        char quote = '\0';
        // A quoted name may contain ']'; an unquoted name ends at the first ']'.
        if (i_ < s_.size() && (s_[i_] == '"' || s_[i_] == '\'')) {
            quote = s_[i_];
            ++i_;
        }
        while (i_ < s_.size() && s_[i_] != ']' && s_[i_] != quote) {
            char c = s_[i_++];
            // Known escape letters become control characters, and any other escaped character is
            // kept as it is, so "\]" adds "]".
            if (c == '\\' && i_ < s_.size()) {
                c = s_[i_++];
                switch (c) {
                case 'a': c = '\a'; break;
                case 'b': c = '\b'; break;
                case 'f': c = '\f'; break;
                case 'n': c = '\n'; break;
                case 'r': c = '\r'; break;
                case 't': c = '\t'; break;
                case 'v': c = '\v'; break;
                default: break;
                }
            }
            name += c;
        }
        if (i_ < s_.size()) {
            const bool closed_by_quote = quote != '\0' && s_[i_] == quote;
            ++i_;
            if (closed_by_quote && i_ < s_.size())
                ++i_; // the closing ']'
        }
        // The names "!" and "*" reach the global and default settings; "[]" reaches the same
        // settings as the top of the text.
        section_ = &find_or_create_log_levels(name);
    }

    // Digits or '*' after a sign; a sign followed by anything else stands for '*'.
    void number(int sign)
    {
        // The default of INT_MAX makes a sign with no digits, or '*', mean unlimited, so "-" gives
        // -INT_MAX.
        long long n = INT_MAX;
        if (i_ < s_.size() && is_digit(s_[i_])) {
            n = 0;
            while (i_ < s_.size() && is_digit(s_[i_])) {
                // Clamping at every step saturates long digit runs: "99999999999" gives INT_MAX
                // instead of overflowing.
                n = std::min<long long>(n * 10 + (s_[i_] - '0'), INT_MAX);
                ++i_;
            }
        } else if (i_ < s_.size() && s_[i_] == '*') {
            ++i_;
        }
        // n never exceeds INT_MAX, so sign * n always fits in an int.
        apply(static_cast<int>(sign * n));
    }

    void apply(int n)
    {
        for (int level = 0; level < 3; ++level) {
            // selected_ of -1 means all three levels.
            if (selected_ >= 0 && level != selected_)
                continue;
            auto& t = section_->threshold[level];
            int v = t.load();
            // A positive n raises the threshold to at least n, and 0 sets it to 0. A negative -m
            // lowers it to at most m - 1, so "-5" lets values up to 4 pass. -INT_MAX, from "-" or
            // "-*", lowers it to at most -1.
            if (n > 0)
                v = std::max(v, n);
            else if (n == 0)
                v = 0;
            else if (n == -INT_MAX)
                v = std::min(v, -1);
            else
                v = std::min(v, -n - 1);
            t.store(v);
        }
        // A level selection applies to one assignment only.
        selected_ = -1;
        // Changing "*" overwrites every named channel's settings with a copy, including changes
        // their own sections made earlier.
        if (section_ == &default_log_levels())
            copy_default_to_named();
    }

    std::string_view s_;
    std::string* warnings_;
    std::size_t i_ = 0;
    std::size_t counted_ = 0;
    int line_ = 1;
    LogLevels* section_ = nullptr;
    int selected_ = -1;
    int skipped_ = 0;
};

} // namespace

int read_log_settings(std::string_view text, std::string* warnings)
{
    // The recursive lock is held for the whole read, and find_or_create_log_levels takes it again
    // inside.
    platform::LockGuard guard(log_tables_lock());
    return SettingsReader(text, warnings).run();
}

bool load_log_settings(const char* path)
{
    std::string text;
    std::string warnings;
    bool opened = false;
    {
        // Nothing is logged while the settings are read, so that opening the file cannot
        // write a line governed by half-read settings. Released however reading ends.
        struct Hold {
            // While hold is positive, passes() fails for every line; global settings are tested
            // for every channel.
            Hold() { ++global_log_levels().hold; }
            ~Hold() { --global_log_levels().hold; }
            Hold(const Hold&) = delete;
            Hold& operator=(const Hold&) = delete;
        } hold;
        File file;
        if (open_file_with_fallback(file, path, open_in)) {
            opened = true;
            const int chunk = page_size();
            std::vector<char> buffer(static_cast<std::size_t>(chunk));
            int n;
            // The file is read in page-sized chunks until read returns zero or less.
            while ((n = file.read(buffer.data(), chunk)) > 0)
                text.append(buffer.data(), static_cast<std::size_t>(n));
            read_log_settings(text, &warnings);
        }
    }

    // Warnings are logged only after the hold is released, one log line per warning text, each led
    // by the path.
    std::size_t start = 0;
    while (start < warnings.size()) {
        const std::size_t end = warnings.find('\n', start);
        io_warning_log.line() << "'" << path << "' "
                              << std::string_view(warnings).substr(start, end - start) << std::endl;
        start = end + 1;
    }
    return opened;
}

namespace {

FixedPath program_log_name(const char* extension)
{
    std::string program = platform::program_path();
    std::string_view folder, name, ext;
    split_path(program, folder, name, ext);
    // A program path with no file name falls back to "_quarn".
    FixedPath path(name.empty() ? std::string_view("_quarn") : name);
    path.append(extension);
    return path;
}

} // namespace

const FixedPath& log_file_path()
{
    static const FixedPath path = program_log_name(".log");
    return path;
}

const FixedPath& log_settings_path()
{
    static const FixedPath path = program_log_name(".log.ini");
    return path;
}

// ---- LogFileBuf

namespace {

// Per-thread nesting count of write_step; line() gives a disabled line while it is above zero.
thread_local int log_write_depth = 0;

} // namespace

// Debugger presence is checked once, when the buffer is made.
LogFileBuf::LogFileBuf() : debugger_present_(platform::debugger_present()) {}

LogFileBuf::~LogFileBuf()
{
    platform::LockGuard guard(lock_);
    // Any text still buffered is written out on destruction.
    write_step();
}

void LogFileBuf::set_file(const char* name, int mode)
{
    platform::LockGuard guard(lock_);
    // A null or empty name also clears the mode, so overflow then discards all output.
    if (!name || !*name) {
        file_name_.clear();
        open_mode_ = 0;
    } else {
        file_name_ = name;
        open_mode_ = mode;
    }
}

void LogFileBuf::begin_line(const char* channel_name, int level, int value)
{
    platform::LockGuard guard(lock_);
    // True when both are unnamed, or both are named with the same text.
    const bool same_name = (channel_name == nullptr) == !has_channel_name_ &&
                           (channel_name == nullptr || channel_name_ == channel_name);
    // Pending text from another channel or level is written with its old prefix before the prefix
    // changes; the same channel and level just continue.
    if (pbase() != pptr() && (!same_name || level != level_))
        write_step();

    has_channel_name_ = channel_name != nullptr;
    channel_name_ = channel_name ? channel_name : "";
    level_ = level;
    value_ = value;
    // Channel "quarn.io" on level 1 gives "[quarn.io] warning: "; an unnamed channel gives "[] ",
    // and level 2 adds no tag.
    prefix_ = "[" + channel_name_ + "] ";
    if (level == 0)
        prefix_ += "error: ";
    else if (level == 1)
        prefix_ += "warning: ";
    continuation_pending_ = false;
    prefix_pending_ = true;
}

int LogFileBuf::sync()
{
    platform::LockGuard guard(lock_);
    return write_step() ? 0 : -1;
}

LogFileBuf::int_type LogFileBuf::overflow(int_type ch)
{
    platform::LockGuard guard(lock_);
    if (!(open_mode_ & open_out))
        return traits_type::eof();
    if (traits_type::eq_int_type(ch, traits_type::eof()))
        return write_step() ? traits_type::not_eof(ch) : traits_type::eof();
    // The first character only allocates the area and stores that character; nothing is written
    // yet.
    if (!area_) {
        const int page = page_size();
        area_ = std::make_unique<char[]>(static_cast<std::size_t>(page));
        // Two characters stay spare: one for the character overflow is given, one for
        // a terminator.
        setp(area_.get(), area_.get() + page - 2);
        *pptr() = traits_type::to_char_type(ch);
        pbump(1);
        return ch;
    }
    *pptr() = traits_type::to_char_type(ch);
    pbump(1);
    // A later overflow means the area is full, so the character goes into the spare slot and the
    // whole area is written.
    return write_step() ? ch : traits_type::eof();
}

bool LogFileBuf::write_step()
{
    const char* first = pbase();
    const char* last = pptr();
    if (first == last)
        return true;

    // Lines about the log's own file (opening, writing) must not come back into this
    // buffer; only this thread is held, so other threads' lines are not lost meanwhile.
    ++log_write_depth;
    // The file is opened on the first write; a failed open clears the name so later steps do not
    // retry it.
    if (!file_.is_open() && !file_name_.empty()) {
        if (!open_file_with_fallback(file_, file_name_.c_str(), open_mode_))
            file_name_.clear();
    }

    const std::string_view composed(first, static_cast<std::size_t>(last - first));
    const std::size_t indent = prefix_.size();
    std::string out;
    out.reserve(composed.size() + indent + 16);
    // New lines get the prefix; text after a trailing newline from the previous step gets the
    // indent instead.
    if (prefix_pending_) {
        out = prefix_;
        prefix_pending_ = false;
    } else if (continuation_pending_) {
        out.append(indent, ' ');
        continuation_pending_ = false;
    }
    for (std::size_t i = 0; i < composed.size(); ++i) {
        out += composed[i];
        // A newline followed by more text is indented to the prefix width. With prefix "[a] ",
        // "x\ny" becomes "[a] x\n    y". A final newline only sets continuation_pending_.
        if (composed[i] == '\n' && i + 1 < composed.size())
            out.append(indent, ' ');
    }
    continuation_pending_ = composed.back() == '\n';

    // Only errors and warnings go to the debugger.
    if (debugger_present_ && level_ <= 1)
        platform::debug_output(out);
    bool written = false;
    if (file_.is_open()) {
        const int n = static_cast<int>(out.size());
        written = file_.write_text(out.data(), n) == n;
    }
    --log_write_depth;

    // Resets the put area; area_ exists here, since an empty area returned early.
    setp(area_.get(), area_.get() + page_size() - 2);
    // With a debugger attached the step counts as successful even when the file write fails.
    return debugger_present_ || written;
}

// ---- LogStream

LogStream::Sentry::Sentry(LogStream& s) : stream(&s), ok(s.good()), lock(&s.buffer()->lock())
{
    // The lock is recursive, so the same thread can hold several sentries at once.
    lock->lock();
}

LogStream::Sentry::~Sentry()
{
    lock->unlock();
}

LogStream::LogStream() : std::ostream(nullptr), buffer_(std::make_unique<LogFileBuf>())
{
    // The ostream is built without a buffer and then given its own.
    rdbuf(buffer_.get());
    setf(std::ios_base::left);
}

LogStream::LogStream(const char* file_name, int mode) : LogStream()
{
    // Output is always added to the given mode.
    buffer_->set_file(file_name, mode | open_out);
}

LogStream::~LogStream()
{
    // flush reaches sync, which writes the buffered text.
    flush();
}

LogStream* default_log_stream()
{
    platform::LockGuard guard(log_tables_lock());
    // Kept for the whole run, so that lines written while other objects are destroyed
    // at exit still find it; its text is flushed at exit.
    static LogStream* stream = nullptr;
    // Created once under the table lock and never deleted.
    if (!stream) {
        stream = new LogStream(log_file_path().c_str(), open_out | open_truncate);
        struct Flusher {
            ~Flusher()
            {
                if (stream)
                    stream->flush();
            }
        };
        // This static's destructor runs at exit and flushes what the stream still holds.
        static Flusher flusher;
    }
    return stream;
}

// ---- LogLine

LogLine& LogLine::operator<<(std::ostream& (*manip)(std::ostream&)) noexcept
{
    if (stream_) {
        try {
            // Any exception from the manipulator is swallowed.
            manip(*stream_);
        } catch (...) {
        }
    }
    return *this;
}

LogLine& LogLine::operator<<(std::ios_base& (*manip)(std::ios_base&)) noexcept
{
    if (stream_) {
        try {
            manip(*stream_);
        } catch (...) {
        }
    }
    return *this;
}

// ---- LogChannel

namespace {

int level_from_flags(int flags)
{
    // The lowest set bit wins, so log_all gives level 0.
    if (flags & log_error)
        return 0;
    if (flags & log_warning)
        return 1;
    return 2;
}

std::atomic<bool> settings_loaded{false};
thread_local bool loading_settings_here = false;

// Other threads wait on the table lock until the settings are in, so that none of their
// lines meets the hold that is up while the file is read. Lines the loading thread
// itself writes meanwhile (file warnings) come back here and are simply held.
void load_settings_once()
{
    if (settings_loaded.load(std::memory_order_acquire))
        return;
    platform::LockGuard guard(log_tables_lock());
    // loading_settings_here stops the loading thread from loading again when its own warning lines
    // come back through line().
    if (settings_loaded.load(std::memory_order_acquire) || loading_settings_here)
        return;
    loading_settings_here = true;
    // Other threads block on the lock above until this finishes.
    load_log_settings(log_settings_path().c_str());
    loading_settings_here = false;
    settings_loaded.store(true, std::memory_order_release);
}

} // namespace

LogChannel::LogChannel(const char* name, int level_flags, int value)
    : stream_provider_(default_log_stream), name_(name ? name : ""),
      level_(level_from_flags(level_flags)), value_(value)
{
    // Named channels bind to their settings now; unnamed ones fall back to "*" in is_enabled.
    if (!name_.empty())
        settings_ = &find_or_create_log_levels(name_);
}

LogChannel::LogChannel(LogStream* stream, int level_flags, int value)
    : stream_(stream), level_(level_from_flags(level_flags)), value_(value)
{
}

LogChannel::LogChannel(StreamProvider provider, int level_flags, int value)
    : stream_provider_(provider), level_(level_from_flags(level_flags)), value_(value)
{
}

bool LogChannel::is_enabled(int level, int value) const noexcept
{
    const LogLevels& own = settings_ ? *settings_ : default_log_levels();
    return global_log_levels().passes(level, value) && own.passes(level, value);
}

void LogChannel::set_stream(LogStream* stream)
{
    platform::LockGuard guard(log_tables_lock());
    stream_ = stream;
}

LogLine LogChannel::line(int value) const noexcept
{
    try {
        // Lines started while this thread is inside write_step are dropped.
        if (log_write_depth > 0)
            return {};
        load_settings_once();
        if (!is_enabled(level_, value))
            return {};
        platform::LockGuard guard(log_tables_lock());
        // The stream is resolved from the provider on the first enabled line.
        if (!stream_ && stream_provider_)
            stream_ = stream_provider_();
        if (!stream_)
            return {};
        // The Sentry lives in a shared handle, so the lock is released when the last LogLine copy
        // is destroyed.
        RefsHandle<LogStream::Sentry> sentry(new LogStream::Sentry(*stream_));
        stream_->buffer()->begin_line(name_.empty() ? nullptr : name_.c_str(), level_, value);
        return LogLine(stream_, std::move(sentry));
    } catch (...) {
        // Any exception gives a disabled line.
        return {};
    }
}

LogLine log_text(const LogChannel& channel, const char* text)
{
    LogLine line = channel.line();
    if (text)
        line << text;
    return line;
}

// The cast selects the name constructor instead of the stream one for a null argument.
LogChannel default_error_log(static_cast<const char*>(nullptr), log_error, 0);
LogChannel default_warning_log(static_cast<const char*>(nullptr), log_warning, 0);
LogChannel default_info_log(static_cast<const char*>(nullptr), log_info, 0);
LogChannel exception_log("exception", log_error, 0);
// The three "quarn.io" channels share one settings entry and differ only by level.
LogChannel io_info_log("quarn.io", log_info, 0);
LogChannel io_warning_log("quarn.io", log_warning, 0);
LogChannel io_error_log("quarn.io", log_error, 0);

} // namespace quarn
