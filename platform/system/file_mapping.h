#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

namespace platform {

// A whole file mapped read-only into memory. The view stays valid while the object
// lives, even when the file is deleted or renamed meanwhile.
class FileMapping {
public:
    FileMapping() = default;
    ~FileMapping();
    FileMapping(const FileMapping&) = delete;
    FileMapping& operator=(const FileMapping&) = delete;

    // Maps the file (paths may use '\' or '/' and fall back to a case-insensitive
    // match, as native_path does). False, with last_error() set, when the file cannot
    // be opened or mapped; an empty file maps to a null view of size 0.
    bool open(const std::string& path);
    void close();

    bool is_open() const { return open_; }
    const std::uint8_t* data() const { return data_; }
    std::size_t size() const { return size_; }

private:
    const std::uint8_t* data_ = nullptr;
    std::size_t size_ = 0;
    bool open_ = false;
};

} // namespace platform
