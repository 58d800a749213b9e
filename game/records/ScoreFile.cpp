#include "game/records/ScoreFile.h"

#include "core/File.h"
#include "platform/system/error.h"

#include <cerrno>
#include <memory>

namespace quarn::lexorb {

namespace {

std::string error_text(const SystemErrorInfo& error)
{
    char text[512];
    error.format(text, static_cast<int>(sizeof text));
    return text;
}

} // namespace

ScoreFileBytes read_score_file(const std::string& path)
{
    ScoreFileBytes result;
    File file;
    if (!file.open(path.c_str(), open_in | open_binary)) {
        const SystemErrorInfo& error = *file.last_error();
        result.state = error.code() == ENOENT ? ScoreFileState::missing : ScoreFileState::unreadable;
        result.reason = error_text(error);
        return result;
    }
    // The file records a failed read in its last error, whatever count the read returns:
    // start from none, so that the end of the file is told from an I/O error.
    platform::set_last_error(0);
    file.last_error()->set_code(0);
    constexpr int chunk = 64 * 1024;
    const auto buffer = std::make_unique<char[]>(chunk);
    result.state = ScoreFileState::read;
    while (result.bytes.size() <= max_score_file_size) {
        const int got = file.read(buffer.get(), chunk);
        if (file.last_error()->code() != 0) {
            result.state = ScoreFileState::unreadable;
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

} // namespace quarn::lexorb
