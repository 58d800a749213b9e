#pragma once
#include <cstdint>
#include <exception>
#include <iosfwd>
#include <string>

namespace quarn {

// Where a throw happened. Any field may be empty (null, 0).
struct SourceLocation {
    const char* file = nullptr;
    int line = 0;
    const char* function = nullptr;
};

// Writes "file(line) : function : ", leaving out the parts that are empty.
std::ostream& operator<<(std::ostream& out, const SourceLocation& where);

class ErrorInfo;

// The library's exception: a fixed text buffer, made from a text, from an ErrorInfo
// chain, or (when empty) from the run-time type name on first use of what().
class Exception : public std::exception {
public:
    static constexpr int text_size = 2048;

    Exception() noexcept;
    explicit Exception(const char* text) noexcept;
    explicit Exception(const ErrorInfo& info) noexcept;
    Exception(const Exception& other) noexcept;
    Exception& operator=(const Exception& other) noexcept;
    ~Exception() override;

    const char* what() const noexcept override;

protected:
    // Writes the message into a buffer of text_size characters, terminated.
    virtual void make_message(char* buffer) const;

private:
    mutable char text_[text_size];
};

// A factory (or a text naming one) that could not serve.
class FactoryExc : public Exception {
public:
    explicit FactoryExc(const char* name);
    FactoryExc(const FactoryExc& other);
    FactoryExc& operator=(const FactoryExc& other);
    ~FactoryExc() override;

    const std::string& name() const { return name_; }

protected:
    void make_message(char* buffer) const override;

private:
    std::string name_;
};

// Detail describing a failure in words. Nothing is owned: the exception copies the
// words, so a detail only has to live until the exception is built.
class ErrorInfo {
public:
    explicit ErrorInfo(const char* context = nullptr, const ErrorInfo* inner = nullptr)
        : context(context), inner(inner)
    {
    }
    virtual ~ErrorInfo();

    // Inner detail first, then " ('context')". Returns the characters stored, at most
    // size - 1; the text is always terminated. Null out or size <= 0 stores nothing.
    virtual int format(char* out, int size) const;

    const char* context;
    const ErrorInfo* inner;
};

class TextualErrorInfo : public ErrorInfo {
public:
    explicit TextualErrorInfo(const char* text, const char* context = nullptr,
                              const ErrorInfo* inner = nullptr)
        : ErrorInfo(context, inner), text(text)
    {
    }

    int format(char* out, int size) const override;

    const char* text;
};

// A system error code with the system's text for it.
class SystemErrorInfo : public ErrorInfo {
public:
    // Code 0 takes the calling thread's last system error.
    explicit SystemErrorInfo(std::uint32_t code = 0);

    // The same rule; returns the stored code.
    std::uint32_t set_code(std::uint32_t code = 0);
    std::uint32_t code() const { return code_; }

    int format(char* out, int size) const override;

private:
    std::uint32_t code_ = 0;
};

// Formats the detail (at most 4095 characters) and writes it to out.
std::ostream& write_error_info(std::ostream& out, const ErrorInfo& info);

// The failure hook: writes the exception's type, location and text to the "exception"
// log channel. Never throws; the caller throws afterwards.
void report_failure(const SourceLocation& where, const std::exception& e) noexcept;

// Each reports through the hook, then throws.
[[noreturn]] void throw_factory_exception(const char* text);
[[noreturn]] void throw_logic_error(const SourceLocation& where, const char* text);
[[noreturn]] void throw_domain_error(const SourceLocation& where, const char* text);
[[noreturn]] void throw_runtime_error(const SourceLocation& where, const char* text);
// Throws the library's Exception with the text; the hook is not told (the callers mark
// operations that are deliberately left out, not failures).
[[noreturn]] void throw_exception(const char* text);

} // namespace quarn
