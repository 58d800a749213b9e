#pragma once
#include <cstdint>
#include <map>
#include <memory>
#include <string>

namespace quarn::lexorb {

// The best result of one level over every profile; the empty record stands for none.
struct LevelRecord {
    std::string name;
    std::int32_t points = -1;
    float seconds = -1.0f;
};

// Level keys in the order of their bytes taken as unsigned values, so that "level_10"
// comes before "level_2".
struct LevelKeyOrder {
    bool operator()(const std::string& a, const std::string& b) const;
};

// Every level's record, shared by all profiles and kept in the profiles folder.
class LevelRecords {
public:
    using Map = std::map<std::string, LevelRecord, LevelKeyOrder>;

    // Reads the file at path; a missing file leaves the table empty. A damaged one is
    // copied beside as "<file>.bad" and the player told; the records read before the fault
    // stay and are saved over it at once (when no copy can be kept, the table never writes
    // over it, and the player is told so). A file that cannot be opened or read is no
    // damage: the table starts empty and never writes it, and the player is told.
    explicit LevelRecords(std::string path);
    LevelRecords(const LevelRecords&) = delete;
    LevelRecords& operator=(const LevelRecords&) = delete;
    // Saves once more, so that empty records made by get() reach the file.
    ~LevelRecords();

    static LevelRecords& instance();
    // Replaces the process-wide table (the old one saves as it goes); null makes the
    // next instance() load afresh.
    static void reset_instance(std::unique_ptr<LevelRecords> table = nullptr);

    // The key's record; a key without one gets the empty record added.
    LevelRecord& get(const std::string& level_key);
    // Stores the record under the key and saves.
    void set(const std::string& level_key, const LevelRecord& record);
    // Writes the file (nothing without a path); a failure is logged and changes nothing.
    void save() const;

    // Whether a level finished with score points in time seconds beats the record: more
    // points, or as many in less time (a time that is not a number never beats).
    static bool is_beaten(const LevelRecord& record, std::int32_t score, float time);

    const Map& records() const { return records_; }
    const std::string& path() const { return path_; }

private:
    void load();

    Map records_;
    std::string path_;
    // A file that could not be read, or a damaged one that could not be copied, stays
    // as it is: the table never writes it.
    bool file_kept_ = false;
};

} // namespace quarn::lexorb
