/*
 * Reads player files through the platform's bounded reader of regular files, and sets a damaged
 * file aside beside itself. There are two ways of keeping one: keep_damaged_file moves the file to
 * the first free name of "<path>.bad", "<path>.bad.1" and so on, while keep_damaged_copy writes a
 * copy under those names and leaves the file in place. keep_damaged_table wraps the copy, logs the
 * outcome and tells its caller whether the file may still be written. PlayerFileBuffer lets an
 * object stream read bytes already in memory, seeking only within them.
 */
#include "game/app/PlayerFiles.h"

#include "core/File.h"
#include "core/Log.h"
#include "game/app/GameLog.h"
#include "platform/system/error.h"
#include "platform/system/files.h"

#include <cerrno>
#include <cstdint>
#include <utility>

namespace quarn::lexorb {

namespace {

// Numbered names tried when "<name>.bad" is taken.
constexpr int damaged_name_tries = 100;

// Number 0 gives "scores.dat.bad", and number 2 gives "scores.dat.bad.2".
std::string damaged_name(const std::string& path, int number)
{
    std::string kept = path + ".bad";
    if (number > 0) {
        kept += '.';
        kept += std::to_string(number);
    }
    return kept;
}

} // namespace

PlayerFileBuffer::PlayerFileBuffer(const std::string& bytes, std::string name) : name_(std::move(name))
{
    // Only read: the area is never written through.
    char* begin = const_cast<char*>(bytes.data());
    // The get area points into the caller's string, so that string must outlive the buffer and
    // stay unchanged; read_player_stream keeps both within one call.
    setg(begin, begin, begin + bytes.size());
}

PlayerFileBuffer::pos_type PlayerFileBuffer::seekoff(off_type offset, std::ios_base::seekdir dir,
                                                     std::ios_base::openmode which)
{
    if (!(which & std::ios_base::in))
        return pos_type(off_type(-1));
    // With 10 bytes and 4 already read, cur with offset 3 gives 7, and end with offset -2 gives 8.
    const off_type base = dir == std::ios_base::beg ? 0 : dir == std::ios_base::cur ? gptr() - eback() : egptr() - eback();
    const off_type target = base + offset;
    // A target before the start or past the end fails and leaves the position as it was; exactly
    // the end is allowed.
    if (target < 0 || target > egptr() - eback())
        return pos_type(off_type(-1));
    setg(eback(), eback() + target, egptr());
    return pos_type(target);
}

PlayerFileBuffer::pos_type PlayerFileBuffer::seekpos(pos_type position, std::ios_base::openmode which)
{
    // An absolute position is an offset from the start.
    return seekoff(off_type(position), std::ios_base::beg, which);
}

PlayerFileBytes read_player_file(const std::string& path)
{
    return platform::read_regular_file(path, max_player_file_size);
}

PlayerFileBytes read_player_file_head(const std::string& path, std::size_t size)
{
    return platform::read_regular_file(path, size);
}

std::string keep_damaged_file(const std::string& path)
{
    // The path is the folder's own: no name of it is looked up without regard to case,
    // which would read the whole folder for each file set aside.
    for (int i = 0; i < damaged_name_tries; ++i) {
        const std::string kept = damaged_name(path, i);
        // A taken name is skipped and never replaced, so a file kept earlier is not lost.
        if (platform::path_exists(kept))
            continue;
        // When the move to the first free name fails, the loop stops rather than trying the next
        // name, so the move's error code stays set.
        if (platform::replace_file(path, kept))
            return kept;
        // The move's reason is kept for the caller.
        return {};
    }
    // All the names from ".bad" to ".bad.99" are taken, and EEXIST stands as the reason.
    platform::set_last_error(EEXIST);
    return {};
}

std::string keep_damaged_copy(const std::string& path, std::string& reason)
{
    const PlayerFileBytes file = read_player_file(path);
    // A size above the cap means the reader stopped early, so a copy would not hold the whole
    // file.
    if (file.state != PlayerFileState::read || file.bytes.size() > max_player_file_size) {
        reason = file.state == PlayerFileState::read ? "the file is too large to copy" : file.reason;
        return {};
    }
    for (int i = 0; i < damaged_name_tries; ++i) {
        const std::string kept = damaged_name(path, i);
        // A name holding identical bytes counts as the copy, so each start with the same damaged
        // file does not add another one; a name holding other bytes is passed over.
        if (file_exists(kept.c_str())) {
            const PlayerFileBytes earlier = read_player_file(kept);
            if (earlier.state == PlayerFileState::read && earlier.bytes == file.bytes)
                return kept;
            continue;
        }
        // Written through a temporary file, so that no half copy ever takes the name.
        platform::set_last_error(0);
        if (platform::write_file_replacing(platform::native_path(kept), file.bytes, true))
            return kept;
        const std::uint32_t code = platform::last_error();
        reason = code != 0 ? platform::error_text(code) : "the copy could not be written";
        return {};
    }
    reason = "every name for the copy is taken";
    return {};
}

std::string keep_damaged_table(const std::string& path, const char* what, bool& never_write, std::string& reason)
{
    std::string failure;
    const std::string kept = keep_damaged_copy(path, failure);
    // An empty path means no copy exists, so the caller must leave the file unwritten.
    never_write = kept.empty();
    if (never_write) {
        reason = failure;
        log_text(game_log(), "The damaged ") << what << " file " << path << " cannot be kept (" << failure
                                            << "); it is not written over\n";
    } else {
        log_text(game_log(), "The damaged ") << what << " file is kept as " << kept << '\n';
    }
    return kept;
}

} // namespace quarn::lexorb
