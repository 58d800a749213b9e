#pragma once
#include <cstdint>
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
    // The file's bytes could not be read as a profile (short file, stream failure, a
    // class without a factory): the file was set aside and its entry left the list.
    unreadable,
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
};

struct LoadedUser {
    std::shared_ptr<User> user;
    UserLoadOutcome outcome = UserLoadOutcome::no_entry;
    // Unreadable: the name the damaged file was kept under, in the profiles folder; empty
    // when it could not be moved aside, and then the file and its entry stay.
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
    // written. Null, with the list and the folder unchanged, when no entry could be made
    // or either file could not be written. The caller has checked that the name is new
    // and not empty.
    std::shared_ptr<User> create(const std::string& name);
    // The profile of the first entry with the name, read from its file, and why nothing
    // came when nothing did.
    LoadedUser load_user(const std::string& name);
    // Writes the profile to the file of the first entry with its name; false (logged,
    // the old file kept) when it has no entry or the writing failed.
    bool save_user(const User& user) const;
    // Deletes the first entry with the name and its file; "users.id" is rewritten even
    // when there is no such entry. The current name stays. False (logged, nothing
    // changed) when the file is there and cannot be deleted: a profile file left behind
    // would come back when the list is made again.
    bool remove(const std::string& name);
    // Makes the name the current one and rewrites "users.id".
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
    // file kept, the reason in save_failure) when that failed. A copy of a damaged list is
    // kept first, and without it nothing is written.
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
    // read.
    void load();

    // Whether "users.id" was found damaged when it was read.
    bool damaged() const { return damaged_; }
    // Why the list was made again when it was read; none when it was not.
    ListTrouble trouble() const { return trouble_; }
    // Keeps a copy of the damaged "users.id" as "users.id.bad" (or a numbered ".bad"
    // name) in the folder, leaving "users.id" in place; done once, before the list is
    // written. True when it is kept or there was nothing to keep; false (logged) when no
    // copy could be made.
    bool set_damaged_list_aside();
    // The name the damaged list is kept under in the folder; empty before it is kept
    // (and when it had gone before it could be).
    const std::string& damaged_list_kept_as() const { return damaged_kept_as_; }
    // True once, the first time it is asked after the list was made again when it was
    // read: the player is told once.
    bool take_damage_notice();

    // A profile file name as create makes it, "<n>.dat": a plain name in the folder.
    static bool is_profile_file_name(const std::string& name);

private:
    const Entry* find(const std::string& name) const;
    // The player's name a profile file holds; false when it cannot be read.
    static bool read_profile_name(const std::string& path, std::string& name);
    // The first entry whose file holds another player's name, described; empty when none.
    std::string misnamed_entry() const;
    // Makes the list again after damage (see load).
    void rebuild();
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
    std::string save_failure_;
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
