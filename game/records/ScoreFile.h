#pragma once
#include <cstddef>
#include <string>

namespace quarn::lexorb {

// How reading a score table's file ended. Only bytes that were read and then fail the
// table's checks are damage; a file that cannot be read at all (no permission, an I/O
// error, something that is not a file) may still hold every score, so it is neither set
// aside nor written over.
enum class ScoreFileState {
    read,
    // Nothing at the path.
    missing,
    // Opening or reading failed for another reason; `reason` says which.
    unreadable,
};

struct ScoreFileBytes {
    ScoreFileState state = ScoreFileState::missing;
    // The whole file when it was read.
    std::string bytes;
    // The system's text for the failure of an unreadable file.
    std::string reason;
};

// No score table comes near this; a larger file is read no further and counts as damaged.
inline constexpr std::size_t max_score_file_size = 16u << 20;

// Reads the file at path whole.
ScoreFileBytes read_score_file(const std::string& path);

} // namespace quarn::lexorb
