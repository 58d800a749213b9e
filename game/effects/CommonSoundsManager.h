#pragma once
#include "game/core/GameEventListener.h"

#include <functional>
#include <map>
#include <string>

namespace quarn::lexorb {

// Plays a sound of its own for each word of the local settings file's
// "root/sound_common_words" list when that word is submitted.
class CommonSoundsManager : public GameEventListener {
public:
    using Player = std::function<void(const std::string& path)>;

    // Reads the game's local settings file.
    CommonSoundsManager();
    // Reads the given file; a missing file or element leaves no words. The player is
    // handed the sound's path; by default it plays the sound once.
    explicit CommonSoundsManager(const std::string& settings_file, Player player = {});

    void on_word_submitted(Word* word) override;

    const std::string& folder() const { return folder_; }
    const std::map<std::string, std::string>& sounds() const { return sounds_; }

private:
    std::string folder_;
    std::map<std::string, std::string> sounds_;
    Player player_;
};

} // namespace quarn::lexorb
