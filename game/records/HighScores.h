#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace quarn::lexorb {

struct HighScoreEntry {
    std::string name;
    std::int32_t points = 0;
    // The score of a game that was still running when it was entered.
    bool in_progress = false;

    bool operator==(const HighScoreEntry&) const = default;
};

// The ten best game scores, shared by every profile. The process-wide table lives in
// the profiles folder; copies are snapshots for display that never touch the file.
class HighScores {
public:
    static constexpr std::int32_t default_capacity = 10;

    // An empty table without a file.
    HighScores() = default;
    // Reads the file at path. A missing file gets the table of defaults_path, saved at
    // once. A damaged one is copied beside as "<file>.bad" and the player told; the table
    // starts again from the defaults with the entries read before the fault, saved over
    // it at once (when no copy can be kept, the table never writes over it, and the
    // player is told so). A file that cannot be opened or read is no damage: the table
    // starts empty and never writes it, and the player is told.
    HighScores(std::string path, const std::string& defaults_path);
    // A snapshot: same entries, no file.
    HighScores(const HighScores& other);
    HighScores& operator=(const HighScores&) = delete;
    // Saves once more when the table has a file.
    ~HighScores();

    // The process-wide table, made on first use from the profiles folder's file.
    static HighScores& instance();
    // Replaces the process-wide table (the old one saves as it goes); null makes the
    // next instance() load afresh.
    static void reset_instance(std::unique_ptr<HighScores> table = nullptr);

    // Drops the entry's name from the in-progress entries, inserts it after every entry
    // with as many points, trims to the capacity and saves. The 0-based place, or -1
    // when the entry did not stay.
    int insert(HighScoreEntry entry);
    // The place a score would take now: the first entry with fewer points, or the end.
    int place_for(std::int32_t points) const;
    // Writes the file (nothing without a path); a failure is logged and changes nothing.
    void save() const;

    const std::vector<HighScoreEntry>& entries() const { return entries_; }
    const std::string& path() const { return path_; }
    std::int32_t capacity() const { return capacity_; }

private:
    void load(const std::string& defaults_path);
    // The entries of the defaults file, in its order; none (logged) when it has none.
    static std::vector<HighScoreEntry> default_entries(const std::string& defaults_path);
    // Puts the defaults in among the entries read, trimmed to the capacity.
    void add_defaults(std::vector<HighScoreEntry> defaults);

    std::vector<HighScoreEntry> entries_;
    std::int32_t capacity_ = default_capacity;
    std::string path_;
    // A file that could not be read, or a damaged one that could not be copied, stays
    // as it is: the table never writes it.
    bool file_kept_ = false;
};

} // namespace quarn::lexorb
