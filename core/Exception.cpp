/*
 * Builds the library's fixed-buffer exception and the chained error details it can be made from,
 * and reports failures to the exception log before throwing. A detail formats its own words, then
 * its inner detail, then " ('context')", each link writing after what the earlier ones stored.
 * Exception copies its text when it is built. An exception left empty fills its buffer on the
 * first call to what(), through the virtual make_message, which FactoryExc overrides. Each thrower
 * except throw_exception builds an exception, passes it to report_failure, then throws it.
 */
#include "core/Exception.h"

#include "core/Log.h"
#include "platform/system/error.h"
#include "platform/system/type_name.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ostream>
#include <stdexcept>
#include <typeinfo>

namespace quarn {

namespace {

// Copies at most size - 1 characters of text into out and terminates; returns the count.
int copy_cut(char* out, int size, const char* text, std::size_t length)
{
    if (!out || size <= 0)
        return 0;
    // Example: size 4 and length 10 give n = 3, so three characters plus the terminator fill all
    // four bytes; size 1 gives n = 0 and stores only the terminator.
    const auto n = static_cast<int>(std::min<std::size_t>(length, static_cast<std::size_t>(size - 1)));
    if (n > 0)
        std::memcpy(out, text, static_cast<std::size_t>(n));
    out[n] = '\0';
    return n;
}

int copy_cut(char* out, int size, const std::string& text)
{
    return copy_cut(out, size, text.data(), text.size());
}

} // namespace

std::ostream& operator<<(std::ostream& out, const SourceLocation& where)
{
    // Each part is skipped when it is null or empty, so a default SourceLocation writes nothing.
    if (where.file && *where.file)
        out << where.file << '(' << where.line << ") : ";
    if (where.function && *where.function)
        out << where.function << " : ";
    return out;
}

// ---- Exception

Exception::Exception() noexcept
{
    // An empty buffer is the signal for what() to build the message later.
    text_[0] = '\0';
}

Exception::Exception(const char* text) noexcept
{
    text_[0] = '\0';
    // A null text leaves the buffer empty, so what() falls back to make_message.
    if (text)
        copy_cut(text_, text_size, text, std::strlen(text));
}

Exception::Exception(const ErrorInfo& info) noexcept
{
    text_[0] = '\0';
    // If the chain stores nothing, the buffer stays empty and what() later uses make_message.
    info.format(text_, text_size);
}

Exception::Exception(const Exception& other) noexcept : std::exception(other)
{
    // The whole buffer is copied, including a message that what() already built, so the copy does
    // not rebuild it.
    std::memcpy(text_, other.text_, sizeof text_);
}

Exception& Exception::operator=(const Exception& other) noexcept
{
    std::memcpy(text_, other.text_, sizeof text_);
    return *this;
}

Exception::~Exception() = default;

const char* Exception::what() const noexcept
{
    // what() is const but writes the mutable buffer on its first call; a message that comes out
    // empty is tried again on every call.
    if (text_[0] == '\0') {
        try {
            make_message(text_);
        } catch (...) {
            // A throw from make_message leaves an empty text, so what() keeps its noexcept
            // promise.
            text_[0] = '\0';
        }
    }
    return text_;
}

void Exception::make_message(char* buffer) const
{
    // The default message is the dynamic type's name, cut to fit, so an exception with no text
    // still names its class.
    copy_cut(buffer, text_size, platform::type_name(typeid(*this)));
}

// ---- FactoryExc

FactoryExc::FactoryExc(const char* name) : name_(name ? name : "") {}

FactoryExc::FactoryExc(const FactoryExc& other) = default;
FactoryExc& FactoryExc::operator=(const FactoryExc& other) = default;
FactoryExc::~FactoryExc() = default;

void FactoryExc::make_message(char* buffer) const
{
    // snprintf cuts at text_size and terminates; for example the name "Mesh" gives "Factory<Mesh>
    // not found".
    std::snprintf(buffer, text_size, "Factory<%s> not found", name_.c_str());
}

// ---- ErrorInfo family

ErrorInfo::~ErrorInfo() = default;

int ErrorInfo::format(char* out, int size) const
{
    // Returns the count stored, not the count wanted, so a caller can add it to its pointer.
    if (!out || size <= 0)
        return 0;
    out[0] = '\0';
    int n = 0;
    if (inner)
        n = std::clamp(inner->format(out, size), 0, size - 1);
    if (context && *context) {
        // snprintf cuts and terminates; the count it returns is what it wanted to write.
        const int wanted = std::snprintf(out + n, static_cast<std::size_t>(size - n), " ('%s')", context);
        if (wanted > 0)
            n += std::min(wanted, size - 1 - n);
    }
    return n;
}

int TextualErrorInfo::format(char* out, int size) const
{
    if (!out || size <= 0)
        return 0;
    const int n = copy_cut(out, size, text ? text : "", text ? std::strlen(text) : 0);
    // The base call gets whatever room the own text left. If the text filled the buffer, size - n
    // is 1, so the base call only writes the terminator again.
    return n + ErrorInfo::format(out + n, size - n);
}

SystemErrorInfo::SystemErrorInfo(std::uint32_t code)
{
    set_code(code);
}

std::uint32_t SystemErrorInfo::set_code(std::uint32_t code)
{
    // Zero means taking the last error at this moment, so the detail must be built right after the
    // failing call.
    code_ = code != 0 ? code : platform::last_error();
    return code_;
}

int SystemErrorInfo::format(char* out, int size) const
{
    if (!out || size <= 0)
        return 0;
    std::string text = platform::error_text(code_);
    // The first character stays even when it is a line break.
    while (text.size() > 1 && (text.back() == '\r' || text.back() == '\n'))
        text.pop_back();
    const int n = copy_cut(out, size, text);
    return n + ErrorInfo::format(out + n, size - n);
}

std::ostream& write_error_info(std::ostream& out, const ErrorInfo& info)
{
    char buffer[4096];
    const int n = info.format(buffer, static_cast<int>(sizeof buffer));
    // Only the stored count is written, so the terminator never reaches the stream.
    out.write(buffer, n);
    return out;
}

// ---- failure hook and throwers

void report_failure(const SourceLocation& where, const std::exception& e) noexcept
{
    try {
        LogLine line = exception_log.line();
        // A disabled channel returns here, so neither the type name nor what() is computed.
        if (!line.enabled())
            return;
        line << platform::type_name(typeid(e)) << '\n' << "    " << where << '\n'
             << "    " << e.what() << std::endl;
    } catch (...) {
        // The hook must never stand in the way of the throw that follows it.
    }
}

void throw_factory_exception(const char* text)
{
    FactoryExc e(text);
    // Callers pass no location, so the location names this function; the text becomes the
    // FactoryExc's name.
    report_failure(SourceLocation{__FILE__, __LINE__, "quarn::throw_factory_exception"}, e);
    // throw copies e. If the hook already called what(), the copy carries the message that was
    // built.
    throw e;
}

void throw_logic_error(const SourceLocation& where, const char* text)
{
    // A null text becomes empty before it reaches the standard constructor.
    std::logic_error e(text ? text : "");
    report_failure(where, e);
    throw e;
}

void throw_domain_error(const SourceLocation& where, const char* text)
{
    std::domain_error e(text ? text : "");
    report_failure(where, e);
    throw e;
}

void throw_runtime_error(const SourceLocation& where, const char* text)
{
    std::runtime_error e(text ? text : "");
    report_failure(where, e);
    throw e;
}

void throw_exception(const char* text)
{
    throw Exception(text);
}

} // namespace quarn
