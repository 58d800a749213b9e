#pragma once
#include <memory>
#include <string>

namespace platform {

// A shared library loaded at run time, its entry points looked up by name.
class SharedLibrary {
public:
    SharedLibrary() = default;
    ~SharedLibrary();
    SharedLibrary(SharedLibrary&& other) noexcept;
    SharedLibrary& operator=(SharedLibrary&& other) noexcept;
    SharedLibrary(const SharedLibrary&) = delete;
    SharedLibrary& operator=(const SharedLibrary&) = delete;

    // Loads the library at path (no search of the system's library folders when the
    // path holds a '/'). False, with the loader's reason in error(), when it fails.
    bool open(const std::string& path);
    void close();
    bool is_open() const { return handle_ != nullptr; }

    // The address of the named entry point, or null.
    void* symbol(const std::string& name) const;

    const std::string& error() const { return error_; }

private:
    void* handle_ = nullptr;
    std::string error_;
};

} // namespace platform
