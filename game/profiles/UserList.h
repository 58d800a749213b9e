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
    // file does not exist yet (counting on from 0 past the largest); "users.id" is
    // rewritten. The profile's file is first written by save_user. Null, with the list
    // unchanged, when no entry could be made or "users.id" could not be written. The
    // caller has checked that the name is new and not empty.
    std::shared_ptr<User> create(const std::string& name);
    // The profile of the first entry with the name, read from its file, and why nothing
    // came when nothing did.
    LoadedUser load_user(const std::string& name);
    // Writes the profile to the file of the first entry with its name; false (logged,
    // the old file kept) when it has no entry or the writing failed.
    bool save_user(const User& user) const;
    // Deletes the first entry with the name and its file; "users.id" is rewritten even
    // when there is no such entry. The current name stays.
    void remove(const std::string& name);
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

    // Writes "users.id"; false (logged, the old file kept) when that failed.
    bool save() const;
    // Reads "users.id": a missing file leaves the list as it is, a damaged one keeps the
    // entries read before the fault. An entry whose file is not a plain file name in
    // the folder is dropped and logged.
    void load();

    // A profile file name as create makes it, "<n>.dat": a plain name in the folder.
    static bool is_profile_file_name(const std::string& name);

private:
    const Entry* find(const std::string& name) const;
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
