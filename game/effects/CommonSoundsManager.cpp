/*
 * Maps words to sound files from the local settings and plays the matching sound when a word is
 * submitted. The constructor reads the section's folder and its children's word and file
 * attributes. on_word_submitted looks the word's letters up and hands the folder joined with the
 * file to the player.
 */
#include "game/effects/CommonSoundsManager.h"

#include "game/app/Paths.h"
#include "game/board/Word.h"
#include "tinbox/Sound.h"
#include "tinbox/XmlDocument.h"

namespace quarn::lexorb {

CommonSoundsManager::CommonSoundsManager() : CommonSoundsManager(local_settings_file_path()) {}

CommonSoundsManager::CommonSoundsManager(const std::string& settings_file, Player player) : player_(std::move(player))
{
    if (!player_)
        player_ = [](const std::string& path) { tinbox::play_sound(path, false); };
    xml::Document document;
    if (!document.load(settings_file))
        return;
    const xml::NodePtr section = xml::find_node(document.nodes(), "root/sound_common_words");
    if (!section)
        return;
    // Without a folder the files lie in the working folder, not under "/".
    const std::string* path = section->attribute("path");
    if (path && !path->empty())
        folder_ = *path + "/";
    for (const xml::NodePtr& child : section->children) {
        const std::string* word = child->attribute("word");
        const std::string* file = child->attribute("file");
        // A child missing either attribute is skipped; a repeated word keeps its last file.
        if (word && file)
            sounds_[*word] = *file;
    }
}

void CommonSoundsManager::on_word_submitted(Word* word)
{
    if (!word)
        return;
    const auto found = sounds_.find(word->letters());
    // Words match only by their exact letters.
    if (found != sounds_.end())
        player_(folder_ + found->second);
}

} // namespace quarn::lexorb
