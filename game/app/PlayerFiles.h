#pragma once
#include "core/ObjectStream.h"
#include "core/StreamBufEx.h"
#include "platform/system/files.h"

#include <cstddef>
#include <ios>
#include <string>

namespace quarn::lexorb {

// How reading a player file whole ended: read, missing or unreadable (no permission, an
// I/O error, something that is not a regular file, with the system's reason). Only bytes
// that were read and then fail the file's checks are damage; a file that cannot be read
// may still hold everything, so it is neither set aside nor written over.
using PlayerFileState = platform::FileReadState;
using PlayerFileBytes = platform::FileBytes;

// No player file comes near this; a larger file is read no further (and so fails its
// checks as damaged).
inline constexpr std::size_t max_player_file_size = 16u << 20;

// Reads the file at path whole; the one way every player file is read. It never waits on
// what stands in the file's place.
PlayerFileBytes read_player_file(const std::string& path);

// Reads the leading bytes of the player file at path, and no more: at most size + 1 of
// them, so more than size when the file is longer. Ends as read_player_file does.
PlayerFileBytes read_player_file_head(const std::string& path, std::size_t size);

// A player file's bytes read in memory, under the file's name, so that a stream's failure
// names the file as it would reading the file itself.
class PlayerFileBuffer : public io::StreamBufEx {
public:
    PlayerFileBuffer(const std::string& bytes, std::string name);
    const char* name() const override { return name_.c_str(); }

protected:
    pos_type seekoff(off_type offset, std::ios_base::seekdir dir, std::ios_base::openmode which) override;
    pos_type seekpos(pos_type position, std::ios_base::openmode which) override;

private:
    std::string name_;
};

// Reads the object stream held in the bytes of the player file at path: its header, then
// what `read` takes from it. A stream failure throws, naming the file.
template <class Read>
void read_player_stream(const std::string& bytes, const std::string& path, Read read)
{
    PlayerFileBuffer buffer(bytes, path);
    io::IStream in(&buffer);
    in.read_header();
    read(in);
}

// Moves a damaged player file aside, beside it, as "<name>.bad" (or "<name>.bad.1",
// ".bad.2" ... when that is taken), so that the next save cannot write over what it
// still holds. The new path, or empty when the file could not be moved (the system's
// reason in platform::last_error).
std::string keep_damaged_file(const std::string& path);

// Keeps a copy of a damaged player file beside it under the same names, and leaves the
// file itself in place, so that the folder never lacks the file while it is replaced. A
// name that holds the same bytes already (kept at an earlier start) is taken as the
// copy. The copy's path, or empty with the system's reason when no copy could be made.
std::string keep_damaged_copy(const std::string& path, std::string& reason);

// For a score table whose file failed its checks (`what` names it in the log): a copy is
// kept beside it as above, and its path returned, so that the table's new file can take
// the damaged one's place in one step. When no copy can be made, `never_write` is set,
// `reason` says why in the system's words, the table leaves the file as it is, and the
// result is empty.
std::string keep_damaged_table(const std::string& path, const char* what, bool& never_write, std::string& reason);

} // namespace quarn::lexorb
