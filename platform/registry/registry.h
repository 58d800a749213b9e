#pragma once
#include <cstdint>
#include <map>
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
//
// A RegistryBatch holds the store's changes while it lives, so that the values one step of
// a program sets reach the disk as one write of each key file they touch (each write is a
// temporary file, a sync, a rename and a sync of the folder: costly on a slow disk).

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
    // False with errno set when the file could not be replaced; the old file is then whole.
    bool save(const std::string& file, const std::vector<Entry>& entries);

    // A change a batch holds: a value set, or erased.
    struct Change {
        std::string name;
        bool erase = false;
        RegistryValue value;
    };
    // False when a value would have to be added to a key that has max_values already.
    static bool apply(std::vector<Entry>& entries, const std::vector<Change>& changes);
    // The changes held for the file applied to the values; entries are as load left them.
    void apply_held(const std::string& file, std::vector<Entry>& entries) const;
    // A checked change: held while a batch lives, else written at once.
    bool change(const std::string& file, std::vector<Entry>& entries, Change change);
    friend class RegistryBatch;
    void begin_batch();
    bool end_batch();

    std::string root_;
    std::mutex mutex_;
    std::set<std::string> warned_;     // damaged files already reported
    std::set<std::string> unreadable_; // files it could not read: never written by it
    int batches_ = 0;                  // batches alive
    std::map<std::string, std::vector<Change>> held_; // by key file, one change per value name
};

// While it lives, the store's changes (from any thread) are held and not written; as the
// outermost of nested batches ends, each key file they touch is written once, the values
// as they were last set. Reads see the held values. A change the store refuses (a key that
// could not be read, a damaged file that cannot be set aside, too many values) is refused
// at once, as without a batch. A key file that cannot be written as the batch ends keeps
// its old file whole; it is named on standard error with the reason, and commit() answers
// false. A batch must not outlive its store.
class RegistryBatch {
public:
    explicit RegistryBatch(RegistryStore& store);
    ~RegistryBatch();
    RegistryBatch(const RegistryBatch&) = delete;
    RegistryBatch& operator=(const RegistryBatch&) = delete;

    // Ends the batch now (later calls do nothing): false when a key file could not be
    // written. An inner batch writes nothing itself, and answers true.
    bool commit();

private:
    RegistryStore* store_;
};

} // namespace platform
