#pragma once
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace quarn::lexorb {

struct User;

// Strings ordered by their bytes as unsigned values, a string before its extensions.
struct ByteOrder {
    bool operator()(const std::string& a, const std::string& b) const;
};

// Why load_user gave what it gave.
enum class UserLoadOutcome {
    loaded,
    // No entry has the name.
    no_entry,
    // The entry's file does not exist; the entry stays.
    missing_file,
    // The file cannot be read (no permission, an I/O error, not a regular file; `reason`
    // is the system's): it is left as it is, its entry stays, and the profile cannot be
    // had in this run.
    unreadable,
    // The file's bytes were read and fail the profile's checks (short file, stream
    // failure, a class without a factory): the file was set aside and its entry left the
    // list.
    damaged,
    // The saved game could not be rebuilt from the game's data (such as a level the
    // levels file lacks): the file and its entry stay for a data set that has it.
    data_failed,
};

// Why the list was made again from the profile files when it was read.
enum class ListTrouble {
    none,
    // "users.id" was damaged.
    damaged,
    // There was no "users.id".
    missing,
    // "users.id" named no player at all.
    names_nobody,
    // "users.id" cannot be read (`list_read_failure` says why): it is left as it is and
    // not written in this run, and the players are listed from their files for this run.
    unreadable,
    // "users.id" was sound, but profile files it does not name were listed again
    // (`listed_again` names their players).
    listed_again,
};

// A profile file the list left out as it was read: set aside under another name, or left
// in place.
struct LeftOutFile {
    // Its name in the profiles folder.
    std::string file;
    // The player it holds; empty when its name cannot be read (it is damaged).
    std::string player;
    // The name it is kept under in the folder; empty when it stays in place.
    std::string kept_as;
    // Why it stays in place.
    std::string reason;
};

struct LoadedUser {
    std::shared_ptr<User> user;
    UserLoadOutcome outcome = UserLoadOutcome::no_entry;
    // Damaged: the name the file was kept under, in the profiles folder; empty when it
    // could not be moved aside, and then the file and its entry stay.
    std::string kept_as;
    // What failed, for the log and the player.
    std::string reason;
};

// The profiles of one folder as "users.id" lists them: the player who played last, the
// entries (name and file name, in creation order), the name set and the number of the
// next profile file. Files are kept by name ("<n>.dat") and found in the folder.
class UserList {
public:
    using Entry = std::pair<std::string, std::string>;
    using Names = std::set<std::string, ByteOrder>;

    // Reads the folder's "users.id".
    explicit UserList(std::string profiles_folder);

    // A new default profile with the name, and its entry under the next number whose
    // file does not exist yet (counting on from 0 past the largest). The profile's file
    // is written first, then "users.id", so the list never names a file that was never
    // written. Null, with the list and the folder unchanged (change_failure says why),
    // when the list cannot be read, no entry could be made or either file could not be
    // written. The caller has checked that the name is new and not empty.
    std::shared_ptr<User> create(const std::string& name);
    // The profile of the first entry with the name, read from its file, and why nothing
    // came when nothing did (settled first, see settle).
    LoadedUser load_user(const std::string& name);
    // Writes the profile to the file of the first entry with its name; false (logged,
    // the old file kept, the reason in `reason` when given) when it has no entry or the
    // writing failed, which the player is told.
    bool save_user(const User& user, std::string* reason = nullptr) const;
    // Deletes the first entry with the name and its file; "users.id" is rewritten even
    // when there is no such entry. The current name stays. False (logged, nothing
    // changed, change_failure says why) when the list cannot be read (it would not be
    // saved without the player), or the file is there and cannot be deleted (a profile
    // file left behind would come back as its player), or was found unreadable in this
    // run (it is left as it is). False too, with the entry gone, when the list could not
    // be saved after: the player is told as of every failed save.
    bool remove(const std::string& name);
    // Why the last create or remove changed nothing, in words for the player; empty when
    // it made its change.
    const std::string& change_failure() const { return change_failure_; }
    // Makes the name the current one and rewrites "users.id"; a save that fails is told as
    // every failed save is (a list that cannot be read was told already, and is never
    // written in this run).
    void set_current(const std::string& name);

    const Names& names() const { return names_; }
    const std::string& current_name() const { return current_name_; }
    const std::vector<Entry>& entries() const { return entries_; }
    std::int32_t next_id() const { return next_id_; }
    const std::string& folder() const { return folder_; }
    // The folder's "users.id".
    std::string users_path() const;
    // The full path of a profile file name.
    std::string path_of(const std::string& file_name) const;

    // Writes "users.id" through a temporary file renamed over it; false (logged, the old
    // file kept, the reason in save_failure) when that failed. A copy of a damaged list or
    // one that named nobody is kept first, and without it nothing is written; a list that
    // could not be read is never written in that run.
    bool save();
    // Why the last save failed, in words for the player; empty when it wrote the list.
    const std::string& save_failure() const { return save_failure_; }
    // Reads "users.id". An entry whose file is not a plain file name in the folder is
    // dropped and logged. A damaged list (it cannot be read to its end, holds bytes past
    // its entries, drops an entry, or names a profile file under another name than the
    // file's own) is made again from the entries read and the folder's profile files,
    // each of which holds its player's name; the damaged file stays until the list made
    // again replaces it. A missing list (while the list in memory is empty) and a list
    // that names no player are made again from the profile files too, when any can be
    // read; an unreadable one is listed from them for this run only. A list made again
    // takes the number one past the highest profile file number in the folder as its next
    // number. Every list, sound or not, then takes in the folder's profile files it does
    // not name (a link as the file it names), reading only the name at their head: one
    // whose player's name is free is listed again; one whose name is listed already waits
    // for settle; a damaged one is set aside under a name no profile file has; one that
    // cannot be read is left as it is and noted.
    void load();
    // Decides, once the game can load profiles whole (its data and skin are up), each
    // unlisted profile file whose player's name is listed already: while the listed
    // entry's own file loads as that player, the unlisted file is set aside under a name
    // no profile file has (it can never come back as a deleted player); otherwise the
    // unlisted file that loads takes the entry (its player is listed again, and a damaged
    // file it replaces is set aside). While "users.id" cannot be read nothing is set
    // aside. Nothing is left to do after the first call.
    void settle();

    // Whether "users.id" was found damaged when it was read.
    bool damaged() const { return damaged_; }
    // Why the list was made again when it was read; none when it was not.
    ListTrouble trouble() const { return trouble_; }
    // Why "users.id" could not be read, in the system's words; empty when it could.
    const std::string& list_read_failure() const { return list_read_failure_; }
    // The players listed again from profile files the list did not name, in file order.
    const std::vector<std::string>& listed_again() const { return listed_again_; }
    // The profile files the list does not name that could not be read when it was read,
    // with the system's reason; their players are listed once they can be.
    const std::vector<std::pair<std::string, std::string>>& unread_files() const { return unread_files_; }
    // The profile files left out of the list as it was read and settled, in that order.
    const std::vector<LeftOutFile>& left_out() const { return left_out_; }
    // Keeps a copy of "users.id" as "users.id.bad" (or a numbered ".bad" name) in the
    // folder when it was damaged or named nobody, leaving it in place; done once, before
    // the list is written. True when it is kept or there was nothing to keep; false
    // (logged) when no copy could be made.
    bool set_damaged_list_aside();
    // The name the old list is kept under in the folder; empty before it is kept (and
    // when it had gone before it could be).
    const std::string& damaged_list_kept_as() const { return damaged_kept_as_; }
    // True once, the first time it is asked after the list was made again or took in
    // profile files when it was read, or found a profile file it could not read or left
    // out: the player is told once.
    bool take_damage_notice();

    // A profile file name as create makes it, "<n>.dat": a plain name in the folder.
    static bool is_profile_file_name(const std::string& name);

private:
    // How reading the player's name from a profile file ended.
    enum class NameRead { named, missing, unreadable, damaged };

    const Entry* find(const std::string& name) const;
    // While "users.id" cannot be read, refuses the change to the player (`what` is it,
    // for the log) up front, since the list would not be saved with it: true, with the
    // reason in change_failure.
    bool refuse_while_unreadable(const std::string& name, const char* what);
    // The player's name a profile file (by its name in the folder) holds. A file that
    // cannot be read is noted as such for the run.
    NameRead read_profile_name(const std::string& file_name, std::string& name);
    // The first entry whose file holds another player's name, described; empty when none.
    std::string misnamed_entry();
    // Makes the list again after damage (see load).
    void rebuild();
    // Takes in the folder's profile files that the list does not name (see load).
    void take_in_unlisted();
    // Reads the whole profile file (by its name in the folder), changing nothing but what
    // is noted unreadable; `held_name` gets the player's name it holds when it was read
    // (also when this game's data cannot rebuild its saved game).
    LoadedUser read_user(const std::string& file_name, std::string* held_name = nullptr);
    // Sets the profile file (of `player`, when its name was read) aside and notes it as
    // left out.
    void set_aside(const std::string& file, const std::string& player);
    // One past the highest profile file number in the folder (0 past the largest).
    std::int32_t next_number_in_folder() const;
    // Makes an empty list again from the profile files, for the trouble (`what` says it in
    // the log); nothing changes when no profile file can be read.
    void list_again(ListTrouble trouble, const char* what);
    // Inserts the name unless it is refused; false when it was.
    bool add_entry(std::string name, std::string file_name);
    void drop_entry(std::vector<Entry>::const_iterator entry);
    // Moves a damaged profile file aside; the new name, or empty when it stayed.
    std::string keep_damaged(const std::string& file_name) const;

    std::string folder_;
    std::string current_name_;
    std::vector<Entry> entries_;
    Names names_;
    std::int32_t next_id_ = 0;
    bool damaged_ = false;
    ListTrouble trouble_ = ListTrouble::none;
    std::string list_read_failure_;
    std::vector<std::string> listed_again_;
    std::vector<std::pair<std::string, std::string>> unread_files_;
    std::vector<LeftOutFile> left_out_;
    // Unlisted profile files whose player's name is listed already, with that name, for
    // settle.
    std::vector<std::pair<std::string, std::string>> contested_;
    // The profile files found unreadable in this run, with the reason: never written,
    // deleted or read again in this run.
    std::map<std::string, std::string> unreadable_;
    std::string save_failure_;
    std::string change_failure_;
    bool damage_told_ = false;
    bool damaged_set_aside_ = false;
    std::string damaged_kept_as_;
};

// Owns the profile list, made (and so read) with the holder.
class UserListHolder {
public:
    explicit UserListHolder(std::string profiles_folder);

    UserList* get() const { return list_.get(); }
    UserList& operator*() const { return *list_; }
    UserList* operator->() const { return list_.get(); }
    explicit operator bool() const { return list_ != nullptr; }
    void reset() { list_.reset(); }

private:
    std::unique_ptr<UserList> list_;
};

} // namespace quarn::lexorb
