#pragma once
#include <string>

// Every data file the game composes a path for. Paths are relative to the game folder
// (the working folder) unless they are under the profiles folder.
namespace quarn::lexorb {

std::string resources_file_path();
std::string levels_file_path();
std::string tasks_file_path();
std::string medals_file_path();
std::string music_list_file_path();
std::string default_scores_file_path();
// By the language of the skin (tinbox::skin_language).
std::string skin_file_path();
std::string strings_file_path();
std::string tutorial_file_path();
std::string local_settings_file_path();
std::string dictionary_file_path();

// The user's data folder (the engine's common data folder, $XDG_DATA_HOME/Quarnworks/
// Lexorb/) + "profiles", with '/' separators only. It and the three files below are
// fixed at first use for the rest of the process. Without a home folder the player is
// told that nothing is kept, and the game is played from a folder of the run's own under
// the temporary folder, removed as the program ends.
const std::string& profiles_dir();
const std::string& users_file_path();
const std::string& high_scores_file_path();
const std::string& level_records_file_path();

// The file the language code is read from.
inline constexpr const char* language_id_file = "xml/language_id.xml";

// The language code: language/@lang of "xml/language_id.xml". While no code has been
// read (the file or the attribute is missing), every call reads the file again.
const std::string& language_id();

} // namespace quarn::lexorb
