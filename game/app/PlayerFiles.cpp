#include "game/app/PlayerFiles.h"

#include "core/File.h"
#include "core/Log.h"
#include "game/app/GameLog.h"
#include "platform/system/error.h"
#include "platform/system/files.h"

#include <cerrno>
#include <cstdint>
#include <memory>

namespace quarn::lexorb {

namespace {

// Numbered names tried when "<name>.bad" is taken.
constexpr int damaged_name_tries = 100;

std::string damaged_name(const std::string& path, int number)
{
    std::string kept = path + ".bad";
    if (number > 0) {
        kept += '.';
        kept += std::to_string(number);
    }
    return kept;
}

std::string error_text(const SystemErrorInfo& error)
{
    char text[512];
    error.format(text, static_cast<int>(sizeof text));
    return text;
}

} // namespace

PlayerFileBytes read_player_file(const std::string& path)
{
    PlayerFileBytes result;
    File file;
    if (!file.open(path.c_str(), open_in | open_binary)) {
        const SystemErrorInfo& error = *file.last_error();
        result.state = error.code() == ENOENT ? PlayerFileState::missing : PlayerFileState::unreadable;
        result.reason = error_text(error);
        return result;
    }
    // The file records a failed read in its last error, whatever count the read returns:
    // start from none, so that the end of the file is told from an I/O error.
    platform::set_last_error(0);
    file.last_error()->set_code(0);
    constexpr int chunk = 64 * 1024;
    const auto buffer = std::make_unique<char[]>(chunk);
    result.state = PlayerFileState::read;
    while (result.bytes.size() <= max_player_file_size) {
        const int got = file.read(buffer.get(), chunk);
        if (file.last_error()->code() != 0) {
            result.state = PlayerFileState::unreadable;
            result.reason = error_text(*file.last_error());
            result.bytes.clear();
            break;
        }
        if (got <= 0)
            break;
        result.bytes.append(buffer.get(), static_cast<std::size_t>(got));
    }
    file.close();
    return result;
}

std::string keep_damaged_file(const std::string& path)
{
    for (int i = 0; i < damaged_name_tries; ++i) {
        const std::string kept = damaged_name(path, i);
        if (move_file(path.c_str(), kept.c_str()))
            return kept;
        // Only a taken name is worth another try.
        if (!file_exists(kept.c_str()))
            break;
    }
    return {};
}

std::string keep_damaged_copy(const std::string& path, std::string& reason)
{
    const PlayerFileBytes file = read_player_file(path);
    if (file.state != PlayerFileState::read || file.bytes.size() > max_player_file_size) {
        reason = file.state == PlayerFileState::read ? "the file is too large to copy" : file.reason;
        return {};
    }
    for (int i = 0; i < damaged_name_tries; ++i) {
        const std::string kept = damaged_name(path, i);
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

std::string set_damaged_file_aside(const std::string& path, const char* what, bool& never_write)
{
    // Nothing there, nothing to keep.
    if (!file_exists(path.c_str()))
        return {};
    const std::string kept = keep_damaged_file(path);
    never_write = kept.empty();
    if (never_write)
        log_text(game_log(), "The damaged ") << what << " file " << path
                                            << " cannot be set aside; it is not written over\n";
    else
        log_text(game_log(), "The damaged ") << what << " file is kept as " << kept << '\n';
    return kept;
}

} // namespace quarn::lexorb
