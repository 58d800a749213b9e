#pragma once
#include <cstddef>
#include <string>

namespace quarn::lexorb {

// How reading a player file whole ended. Only bytes that were read and then fail the
// file's checks are damage; a file that cannot be read at all (no permission, an I/O
// error, something that is not a file) may still hold everything, so it is neither set
// aside nor written over.
enum class PlayerFileState {
    read,
    // Nothing at the path.
    missing,
    // Opening or reading failed for another reason; `reason` says which.
    unreadable,
};

struct PlayerFileBytes {
    PlayerFileState state = PlayerFileState::missing;
    // The whole file when it was read.
    std::string bytes;
    // The system's text for the failure of an unreadable file.
    std::string reason;
};

// No player file comes near this; a larger file is read no further (and so fails its
// checks as damaged).
inline constexpr std::size_t max_player_file_size = 16u << 20;

// Reads the file at path whole.
PlayerFileBytes read_player_file(const std::string& path);

// Moves a damaged player file aside, beside it, as "<name>.bad" (or "<name>.bad.1",
// ".bad.2" ... when that is taken), so that the next save cannot write over what it
// still holds. The new path, or empty when the file could not be moved.
std::string keep_damaged_file(const std::string& path);

// Keeps a copy of a damaged player file beside it under the same names, and leaves the
// file itself in place, so that the folder never lacks the file while it is replaced. A
// name that holds the same bytes already (kept at an earlier start) is taken as the
// copy. The copy's path, or empty with the system's reason when no copy could be made.
std::string keep_damaged_copy(const std::string& path, std::string& reason);

// For a score table whose file failed its checks (`what` names it in the log): the file
// is kept aside as above, and the path it is kept under returned. When it cannot be,
// `never_write` is set, the table leaves the file as it is, and the result is empty (as
// it is when there was no file).
std::string set_damaged_file_aside(const std::string& path, const char* what, bool& never_write);

} // namespace quarn::lexorb
