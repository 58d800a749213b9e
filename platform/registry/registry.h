#pragma once
#include <cstdint>
#include <mutex>
#include <set>
#include <string>
#include <vector>

namespace platform {

// The settings store that stands for the system registry of the platform the engine was
// written for: typed values (strings, 32-bit integers, binary blocks) under a key path
// such as "SOFTWARE\Quarnworks\Lexorb\Test3D". Key paths may use '\' or '/'; key and
// value names compare without regard to ASCII case, as the registry's do.
//
// Each key is one small file under the store's root folder; sub keys are folders beside
// it ("SOFTWARE/Quarnworks/Lexorb.key" holds the values of "SOFTWARE\Quarnworks\Lexorb").
// Every change rewrites that key's file through a temporary file and a rename, so a
// crash never leaves it half written. A damaged file (read, but failing its checks) is
// ignored with one warning on standard error: its key reads as empty (callers keep their
// defaults), and the next write first keeps it beside itself as "<key>.key.bad" (".bad.1",
// ... when taken) and then writes the key anew; when it cannot be set aside, the write is
// refused. A file that cannot be read at all (no permission, an I/O error, no descriptor
// free, a folder, a pipe or another thing that is not a file) may still hold every value:
// while it cannot be read its key reads as empty too, with one warning, but the file is
// left as it is, and that store refuses every change to the key for the rest of its life
// (one run of the program), even once the file can be read again.

// Value types; the numbers are the registry's, so they can be recorded and replayed.
enum class RegistryType : std::uint32_t {
    String = 1, // text without a terminating zero
    Binary = 3,
    Dword = 4,  // 4 bytes, little-endian
};

struct RegistryValue {
    RegistryType type = RegistryType::Binary;
    std::vector<std::uint8_t> data;
};

class RegistryStore {
public:
    // A store whose files live under root (made on the first write).
    explicit RegistryStore(std::string root);

    // The process's store: config_folder() + "/Quarnworks/Lexorb/registry" (a store that
    // refuses everything when the system names no configuration folder).
    static RegistryStore& user();

    const std::string& root() const { return root_; }

    // Every operation answers false when the key path is empty or holds an unusable
    // component ("." or ".."), or the value name is empty or too long.
    bool write(const std::string& key_path, const std::string& name, RegistryType type,
               const void* data, std::size_t size);
    bool read(const std::string& key_path, const std::string& name, RegistryValue& out);
    // False when the value was not there (or could not be removed).
    bool erase(const std::string& key_path, const std::string& name);

    bool write_dword(const std::string& key_path, const std::string& name, std::uint32_t value);
    // True only for a value of type Dword with 4 bytes.
    bool read_dword(const std::string& key_path, const std::string& name, std::uint32_t& value);
    bool write_string(const std::string& key_path, const std::string& name, const std::string& text);
    // True only for a value of type String.
    bool read_string(const std::string& key_path, const std::string& name, std::string& text);

    // Limits that keep a damaged or hostile file from costing much.
    static constexpr std::size_t max_name_length = 255;
    static constexpr std::size_t max_value_size = 1u << 20;
    static constexpr std::size_t max_file_size = 8u << 20;
    static constexpr std::size_t max_values = 4096;

private:
    struct Entry {
        std::string name;
        RegistryValue value;
    };
    bool key_file(const std::string& key_path, std::string& file) const;
    enum class KeyFile {
        good,
        missing,    // nothing there: the key is empty
        damaged,    // read, but failing the checks (or too large)
        unreadable, // there, but it could not be opened or read, or it is not a file
    };
    // Entries stay empty unless the file is good.
    KeyFile load(const std::string& file, std::vector<Entry>& entries);
    // As load, before a change: a damaged file is moved aside first, leaving the key
    // empty. False when it could not be moved, and for a file this store could not read.
    bool load_for_change(const std::string& file, std::vector<Entry>& entries);
    bool save(const std::string& file, const std::vector<Entry>& entries);

    std::string root_;
    std::mutex mutex_;
    std::set<std::string> warned_;     // damaged files already reported
    std::set<std::string> unreadable_; // files it could not read: never written by it
};

} // namespace platform
