#pragma once
#include <string>

namespace platform {

// Folder texts come without a trailing separator.

// Where the program keeps data for the user: $XDG_DATA_HOME, else ~/.local/share.
// It stands for both the common and the per-user application-data folders. With
// create set the folder is made when missing. Empty when no folder can be had.
std::string app_data_folder(bool create = false);

// Where settings are kept: $XDG_CONFIG_HOME, else ~/.config.
std::string config_folder(bool create = false);

// $TMPDIR, else /tmp.
std::string temp_folder();

// The running executable's full path and its folder; empty when they cannot be had.
std::string program_path();
std::string program_folder();

// The process's working folder.
std::string current_folder();
bool set_current_folder(const std::string& folder);

} // namespace platform
