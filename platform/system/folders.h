#pragma once
#include <string>

namespace platform {

// Folder texts come without a trailing separator.

// The account's home folder: $HOME where it is an absolute path, else the home folder of
// the account's entry in the system's user list (as desktop programs take it, for a
// program started with an empty environment); empty when neither names one, and when the
// one named is not a folder (the system's own accounts name "/nonexistent").
std::string home_folder();

// For tests: replaces the look-up of the account's entry in the user list (the home
// folder it names, empty for none); null restores the system's.
void set_account_home_lookup(std::string (*lookup)());

// Where the program keeps data for the user: $XDG_DATA_HOME, else ~/.local/share.
// It stands for both the common and the per-user application-data folders. With
// create set the folder is made when missing. Empty when no folder can be had.
std::string app_data_folder(bool create = false);

// Where settings are kept: $XDG_CONFIG_HOME, else ~/.config.
std::string config_folder(bool create = false);
// (A relative $XDG_... is not used. Without a home folder both are empty: nothing is
// written under the file system's root or the working folder.)

// A new folder that only this account can enter, under the temporary folder, named
// <prefix>, the process id, '-' and six characters of its own, removed with everything in
// it when this goes, by the process that made it (a child made by fork() leaves it alone).
// The process holds a lock on it while it lives.
class PrivateTempFolder {
public:
    explicit PrivateTempFolder(const std::string& prefix);
    ~PrivateTempFolder();
    PrivateTempFolder(const PrivateTempFolder&) = delete;
    PrivateTempFolder& operator=(const PrivateTempFolder&) = delete;

    // Empty when none could be made, or once removed.
    const std::string& path() const { return path_; }
    // Removes it now, as the object's end does: for an end that runs no destructors.
    void remove();

private:
    std::string path_;
    long owner_ = 0;
    int lock_ = -1;
};

// Removes the folders <prefix><process id>-... of PrivateTempFolder in the temporary folder
// that processes which no longer exist left (one ended by SIGKILL, say): only this
// account's own folders, never through a symbolic link, and none whose lock a process
// still holds (one of another process namespace, where its id means nothing). Returns how
// many went.
int remove_stale_private_temp_folders(const std::string& prefix);

// $TMPDIR, else /tmp.
std::string temp_folder();

// The running executable's full path and its folder; empty when they cannot be had.
std::string program_path();
std::string program_folder();

// The process's working folder.
std::string current_folder();
bool set_current_folder(const std::string& folder);

} // namespace platform
