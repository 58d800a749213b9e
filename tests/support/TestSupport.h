#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

namespace testsupport {

// A fresh folder under the system's temporary folder, removed with all it holds when
// the object goes away. Tests that write files make one each.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::string& path() const { return path_; }
    // path() + "/" + name
    std::string file(const std::string& name) const;

private:
    std::string path_;
};

std::string read_file(const std::string& path);
void write_file(const std::string& path, const std::string& bytes);

// Folder of the checked-in test fixtures (tests/data).
std::string data_dir();

// 64-bit FNV-1a of the bytes: a short fingerprint for pinning rendered pixels.
std::uint64_t fingerprint(const void* bytes, std::size_t size);

} // namespace testsupport
