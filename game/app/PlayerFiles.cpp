#include "game/app/PlayerFiles.h"

#include "core/File.h"
#include "core/Log.h"
#include "game/app/GameLog.h"

namespace quarn::lexorb {

namespace {

// Numbered names tried when "<name>.bad" is taken.
constexpr int damaged_name_tries = 100;

} // namespace

std::string keep_damaged_file(const std::string& path)
{
    for (int i = 0; i < damaged_name_tries; ++i) {
        std::string kept = path + ".bad";
        if (i > 0) {
            kept += '.';
            kept += std::to_string(i);
        }
        if (move_file(path.c_str(), kept.c_str()))
            return kept;
        // Only a taken name is worth another try.
        if (!file_exists(kept.c_str()))
            break;
    }
    return {};
}

void set_damaged_file_aside(const std::string& path, const char* what, bool& never_write)
{
    // Nothing there, nothing to keep.
    if (!file_exists(path.c_str()))
        return;
    const std::string kept = keep_damaged_file(path);
    never_write = kept.empty();
    if (never_write)
        log_text(game_log(), "The damaged ") << what << " file " << path
                                            << " cannot be set aside; it is not written over\n";
    else
        log_text(game_log(), "The damaged ") << what << " file is kept as " << kept << '\n';
}

} // namespace quarn::lexorb
