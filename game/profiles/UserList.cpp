#include "game/profiles/UserList.h"

#include "core/File.h"
#include "core/FileStream.h"
#include "core/Log.h"
#include "game/app/GameLog.h"
#include "game/app/PlayerFiles.h"
#include "game/app/SaveFailureNotice.h"
#include "game/profiles/User.h"
#include "platform/system/error.h"
#include "platform/system/files.h"

#include <algorithm>
#include <cstring>
#include <exception>
#include <limits>
#include <string_view>
#include <utility>

namespace quarn::lexorb {

namespace {

constexpr std::int32_t users_file_version = 0;
constexpr const char* users_file_name = "users.id";
// The first read of a profile file for its player's name: the stream's header, the
// version and a name of any length the game gives.
constexpr std::size_t profile_head_size = 256;

std::string profile_file_name(std::int64_t number)
{
    return std::to_string(number) + ".dat";
}

bool exists(const std::string& path)
{
    return file_exists(path.c_str());
}

// Writes a player file through a temporary file; a failure is logged with the path and
// the reason, and the old file stays. With `for_player` (the file in the player's words)
// the player is told as well; with `reason`, the system's reason is given back.
template <class Write>
bool write_player_file(const std::string& path, const char* what, Write write, const char* for_player = nullptr,
                       std::string* reason = nullptr)
{
    try {
        create_directories_for(path.c_str());
        io::OFStream out(path.c_str(), open_out | open_truncate, io::Stream::default_exceptions);
        write(out);
        out.close();
        return true;
    } catch (const std::exception& e) {
        log_text(game_log(), "Saving the ") << what << ' ' << path << " failed; the old file stays: " << e.what() << '\n';
        if (for_player)
            report_save_failure(for_player, e);
        if (reason)
            *reason = save_failure_reason(e);
        return false;
    }
}

} // namespace

bool ByteOrder::operator()(const std::string& a, const std::string& b) const
{
    // std::string compares through char_traits<char>, which orders as unsigned bytes.
    return a < b;
}

UserList::UserList(std::string profiles_folder) : folder_(std::move(profiles_folder))
{
    load();
}

std::string UserList::users_path() const
{
    return path_of(users_file_name);
}

std::string UserList::path_of(const std::string& file_name) const
{
    return folder_ + "/" + file_name;
}

bool UserList::is_profile_file_name(const std::string& name)
{
    // What create makes: a decimal number (negative in a damaged list) and ".dat". Paths,
    // "." and "..", and the folder's other files ("users.id", the score tables) are not.
    constexpr std::string_view extension = ".dat";
    if (name.size() <= extension.size() || !name.ends_with(extension))
        return false;
    const std::string_view number(name.data(), name.size() - extension.size());
    const std::string_view digits = number.starts_with('-') ? number.substr(1) : number;
    return !digits.empty() && digits.find_first_not_of("0123456789") == std::string_view::npos;
}

const UserList::Entry* UserList::find(const std::string& name) const
{
    const auto entry = std::find_if(entries_.begin(), entries_.end(), [&](const Entry& e) { return e.first == name; });
    return entry == entries_.end() ? nullptr : &*entry;
}

bool UserList::add_entry(std::string name, std::string file_name)
{
    const char* refusal = nullptr;
    if (!is_profile_file_name(file_name))
        refusal = "its file is not a profile file name of the folder";
    else if (std::any_of(entries_.begin(), entries_.end(), [&](const Entry& e) { return e.second == file_name; }))
        refusal = "its file belongs to another profile";
    if (refusal) {
        log_text(game_log(), "The profile list ") << users_path() << " names a profile \"" << name << "\" with the file \""
                                                 << file_name << "\"; the entry is dropped: " << refusal << '\n';
        return false;
    }
    names_.insert(name);
    entries_.emplace_back(std::move(name), std::move(file_name));
    return true;
}

void UserList::drop_entry(std::vector<Entry>::const_iterator entry)
{
    const std::string name = entry->first;
    entries_.erase(entry);
    // A name listed twice (a hand-edited list) stays while an entry has it.
    if (!find(name))
        names_.erase(name);
}

std::shared_ptr<User> UserList::create(const std::string& name)
{
    change_failure_.clear();
    // The list would not be saved to name the player: nothing is written.
    if (refuse_while_unreadable(name, "made"))
        return nullptr;
    // A number whose file exists already (a list lost or from elsewhere) or that an entry
    // uses is skipped, so no profile is written over another. Past the largest number the
    // count goes on from 0: numbers never overflow, and the numbers of deleted profiles
    // come free again.
    auto taken = [&](const std::string& file) {
        return exists(path_of(file)) || exists(path_of(file + ".bad")) ||
               std::any_of(entries_.begin(), entries_.end(), [&](const Entry& e) { return e.second == file; });
    };
    constexpr std::int32_t largest = std::numeric_limits<std::int32_t>::max();
    std::int32_t number = next_id_;
    // Every taken number is an entry's or a file's of the folder, so one more try than
    // there are of those finds a free one.
    std::vector<platform::FolderEntry> files;
    platform::list_folder(platform::native_path(folder_), files);
    const std::size_t tries = entries_.size() + 2 * files.size() + 1;
    bool found = false;
    for (std::size_t i = 0; i < tries && !found; ++i) {
        found = !taken(profile_file_name(number));
        if (!found)
            number = number == largest ? 0 : number + 1;
    }
    const std::int32_t kept_next_id = next_id_;
    if (!found || !add_entry(name, profile_file_name(number))) {
        log_text(game_log(), "The profile \"") << name << "\" cannot be made: no free profile file number in "
                                               << folder_ << '\n';
        change_failure_ = "no number is free for the player's file";
        return nullptr;
    }
    next_id_ = number == largest ? 0 : number + 1;
    auto user = std::make_shared<User>();
    user->name = name;
    // The profile's file is written before the list names it: a list entry whose file
    // was never written (a crash before the first save point, a full disk) is a player
    // lost. Without the file or without the list written, the profile is not made.
    const std::string file = path_of(entries_.back().second);
    const auto undo = [&](const std::string& what) {
        drop_entry(entries_.end() - 1);
        next_id_ = kept_next_id;
        log_text(game_log(), "The profile \"") << name << "\" cannot be made: " << what << " cannot be written\n";
    };
    // Not the save-failure notice: the player is told that the profile was not made.
    std::string reason;
    if (!write_player_file(file, "profile", [&](io::OStream& out) { user->save(out); }, nullptr, &reason)) {
        undo(file);
        change_failure_ = "the player's file cannot be written (" + reason + ")";
        return nullptr;
    }
    if (!save()) {
        // Nobody else's: its number was free.
        delete_file(file.c_str());
        undo(users_path());
        change_failure_ = "the list of players cannot be saved (" + save_failure_ + ")";
        return nullptr;
    }
    return user;
}

LoadedUser UserList::read_user(const std::string& file_name, std::string* held_name)
{
    LoadedUser result;
    const std::string path = path_of(file_name);
    // Found unreadable in this run: not had in this run, even should it be readable by now.
    if (const auto unread = unreadable_.find(file_name); unread != unreadable_.end()) {
        result.outcome = UserLoadOutcome::unreadable;
        result.reason = unread->second;
        return result;
    }
    const PlayerFileBytes file = read_player_file(path);
    if (file.state == PlayerFileState::missing) {
        result.outcome = UserLoadOutcome::missing_file;
        result.reason = "no file " + path;
        return result;
    }
    if (file.state == PlayerFileState::unreadable) {
        unreadable_.emplace(file_name, file.reason);
        result.outcome = UserLoadOutcome::unreadable;
        result.reason = file.reason;
        log_text(game_log(), "The profile file ") << path << " cannot be read (" << file.reason
                                                 << "); it is left as it is\n";
        return result;
    }
    auto user = std::make_shared<User>();
    try {
        read_player_stream(file.bytes, path, [&](io::IStream& in) { user->load(in); });
        result.user = user;
        result.outcome = UserLoadOutcome::loaded;
    } catch (const io::Failure& e) {
        result.outcome = UserLoadOutcome::damaged;
        result.reason = e.what();
        return result;
    } catch (const std::exception& e) {
        // The bytes were read; the game's data could not rebuild what they name (such as
        // a level the levels file lacks: "Can't load level").
        result.outcome = UserLoadOutcome::data_failed;
        result.reason = e.what();
    }
    // The name leads the file: it was read before the saved game.
    if (held_name)
        *held_name = user->name;
    return result;
}

LoadedUser UserList::load_user(const std::string& name)
{
    settle();
    const auto entry = std::find_if(entries_.begin(), entries_.end(), [&](const Entry& e) { return e.first == name; });
    if (entry == entries_.end())
        return LoadedUser{};
    const std::string file_name = entry->second;
    const std::string path = path_of(file_name);
    LoadedUser result = read_user(file_name);
    if (result.outcome == UserLoadOutcome::unreadable)
        log_text(game_log(), "The profile \"") << name << "\" stays in the list: its file cannot be read\n";
    if (result.outcome != UserLoadOutcome::damaged && result.outcome != UserLoadOutcome::data_failed)
        return result;
    if (result.outcome == UserLoadOutcome::data_failed) {
        log_text(game_log(), "The profile ") << path << " of \"" << name << "\" is kept but cannot be played with this "
                                             << "game's data: " << result.reason << '\n';
        return result;
    }
    result.kept_as = keep_damaged(file_name);
    if (result.kept_as.empty()) {
        log_text(game_log(), "The profile ") << path << " of \"" << name << "\" is damaged (" << result.reason
                                             << ") and could not be set aside; it stays in the list\n";
        return result;
    }
    log_text(game_log(), "The profile ") << path << " of \"" << name << "\" is damaged (" << result.reason
                                         << "); it is kept as " << result.kept_as << " and leaves the list\n";
    drop_entry(entry);
    save();
    return result;
}

std::string UserList::keep_damaged(const std::string& file_name) const
{
    const std::string kept = keep_damaged_file(path_of(file_name));
    return kept.empty() ? kept : kept.substr(folder_.size() + 1);
}

bool UserList::save_user(const User& user, std::string* reason) const
{
    const Entry* entry = find(user.name);
    if (!entry) {
        log_text(game_log(), "The profile \"") << user.name << "\" has no entry in " << users_path()
                                               << "; it is not saved\n";
        if (reason)
            *reason = "the player is not in the list of players";
        return false;
    }
    return write_player_file(
        path_of(entry->second), "profile", [&](io::OStream& out) { user.save(out); }, "your profile", reason);
}

bool UserList::remove(const std::string& name)
{
    change_failure_.clear();
    // The file would go while the list still names the player: once the list reads again,
    // the player would be listed without a file.
    if (refuse_while_unreadable(name, "deleted"))
        return false;
    // A second file of the player is set aside first: left unlisted, it would come back
    // as the player deleted.
    settle();
    const auto entry = std::find_if(entries_.begin(), entries_.end(), [&](const Entry& e) { return e.first == name; });
    if (entry != entries_.end()) {
        // A profile whose file stays would come back when the list is made again from the
        // files: the entry goes only with its file.
        const std::string file = path_of(entry->second);
        if (const auto unread = unreadable_.find(entry->second); unread != unreadable_.end()) {
            log_text(game_log(), "The profile file ") << file << " of \"" << name << "\" cannot be read ("
                                                     << unread->second << "); it is left as it is, and the profile "
                                                     << "stays in the list\n";
            change_failure_ = "the player's file " + entry->second + " cannot be read (" + unread->second +
                              "), and is left as it is";
            return false;
        }
        if (exists(file) && !delete_file(file.c_str())) {
            const std::string reason = platform::error_text(platform::last_error());
            log_text(game_log(), "The profile file ")
                << file << " of \"" << name << "\" cannot be deleted (" << reason << "); the profile stays in the list\n";
            change_failure_ = "the player's file " + entry->second + " cannot be removed (" + reason + ")";
            return false;
        }
        drop_entry(entry);
    }
    if (save())
        return true;
    // The file is gone and the list still names the player: the next start would show a
    // player without a file.
    report_save_failure("the list of players", save_failure_);
    return false;
}

bool UserList::refuse_while_unreadable(const std::string& name, const char* what)
{
    if (trouble_ != ListTrouble::unreadable)
        return false;
    change_failure_ = "the list of players cannot be read (" + list_read_failure_ + ")";
    log_text(game_log(), "The profile \"") << name << "\" cannot be " << what << ": " << change_failure_ << '\n';
    return true;
}

void UserList::set_current(const std::string& name)
{
    current_name_ = name;
    if (!save() && trouble_ != ListTrouble::unreadable)
        report_save_failure("the list of players", save_failure_);
}

bool UserList::save()
{
    save_failure_.clear();
    if (trouble_ == ListTrouble::unreadable) {
        // It may still hold every player: it is not written over in this run.
        save_failure_ = "the list cannot be read (" + list_read_failure_ + ")";
        log_text(game_log(), "The profile list ") << users_path() << " is not saved: " << save_failure_ << '\n';
        return false;
    }
    // What the damaged list held stays beside it, never written over.
    if (!set_damaged_list_aside())
        return false;
    const auto write = [&](io::OStream& out) {
        out.write(users_file_version);
        out.write(next_id_);
        out.write_string(current_name_);
        out.write(static_cast<std::int32_t>(entries_.size()));
        for (const auto& [name, file] : entries_) {
            out.write_string(name);
            out.write_string(file);
        }
    };
    return write_player_file(users_path(), "profile list", write, nullptr, &save_failure_);
}

void UserList::load()
{
    const std::string path = users_path();
    damaged_ = false;
    trouble_ = ListTrouble::none;
    list_read_failure_.clear();
    listed_again_.clear();
    unread_files_.clear();
    left_out_.clear();
    contested_.clear();
    const PlayerFileBytes file = read_player_file(path);
    if (file.state == PlayerFileState::missing) {
        // A list lost (a save that never reached the disk, a hand that deleted it) while
        // the players' files are there.
        if (entries_.empty())
            list_again(ListTrouble::missing, "is missing");
        return;
    }
    if (file.state == PlayerFileState::unreadable) {
        // It may still hold every player and the current one: it stays as it is, and the
        // players are listed from their own files for this run.
        log_text(game_log(), "The profile list ") << path << " cannot be read (" << file.reason
                                                 << "); it is left as it is and not written this run\n";
        entries_.clear();
        names_.clear();
        current_name_.clear();
        trouble_ = ListTrouble::unreadable;
        list_read_failure_ = file.reason;
        rebuild();
        return;
    }
    std::string fault;
    entries_.clear();
    names_.clear();
    try {
        read_player_stream(file.bytes, path, [&](io::IStream& in) {
            std::int32_t version = 0;
            std::int32_t next_id = 0;
            std::string current;
            std::int32_t count = 0;
            in.read(version);
            in.read(next_id);
            next_id_ = next_id;
            in.read_string(current);
            current_name_ = std::move(current);
            in.read(count);
            for (std::int32_t i = 0; i < count; ++i) {
                std::string name;
                std::string file_name;
                in.read_string(name);
                in.read_string(file_name);
                if (!add_entry(std::move(name), std::move(file_name)))
                    fault = "an entry names no profile file of the folder";
            }
            // Bytes past the last entry: the count was damaged and entries went unread.
            if (count < 0 || in.bytes_left() > 0)
                fault = "it holds more than its entries";
        });
    } catch (const std::exception& e) {
        fault = e.what();
    }
    if (fault.empty())
        fault = misnamed_entry();
    if (fault.empty()) {
        // Deleting a player deletes the file first, so a list that names nobody while
        // profile files are there has lost its players.
        if (entries_.empty()) {
            list_again(ListTrouble::names_nobody, "names no player");
            return;
        }
        take_in_unlisted();
        if (!listed_again_.empty())
            trouble_ = ListTrouble::listed_again;
        return;
    }
    log_text(game_log(), "The profile list ") << path << " is damaged (" << fault << "); " << entries_.size()
                                             << " profiles were read from it\n";
    rebuild();
    damaged_ = true;
    trouble_ = ListTrouble::damaged;
}

void UserList::list_again(ListTrouble trouble, const char* what)
{
    // A list that names nobody, with no profile file to list, is sound: its next number
    // stays.
    const std::int32_t kept_next_id = next_id_;
    rebuild();
    if (entries_.empty()) {
        next_id_ = kept_next_id;
        return;
    }
    trouble_ = trouble;
    log_text(game_log(), "The profile list ") << users_path() << ' ' << what << "; " << entries_.size()
                                             << " profiles were listed again from their files\n";
}

std::string UserList::misnamed_entry()
{
    for (const auto& [name, file] : entries_) {
        std::string stored;
        if (read_profile_name(file, stored) == NameRead::named && stored != name)
            return "the entry \"" + name + "\" names the file " + file + " of \"" + stored + "\"";
    }
    return {};
}

UserList::NameRead UserList::read_profile_name(const std::string& file_name, std::string& name)
{
    if (const auto unread = unreadable_.find(file_name); unread != unreadable_.end())
        return NameRead::unreadable;
    // The version and the name lead every profile file: only they are read, however
    // large the file is. A name longer than the first read is read to its end, once.
    const std::string path = path_of(file_name);
    std::size_t wanted = profile_head_size;
    for (;;) {
        const PlayerFileBytes file = read_player_file_head(path, wanted);
        if (file.state == PlayerFileState::missing)
            return NameRead::missing;
        if (file.state == PlayerFileState::unreadable) {
            unreadable_.emplace(file_name, file.reason);
            log_text(game_log(), "The profile file ") << path << " cannot be read (" << file.reason
                                                     << "); it is left as it is\n";
            return NameRead::unreadable;
        }
        std::uint64_t needed = 0;
        try {
            read_player_stream(file.bytes, path, [&](io::IStream& in) {
                std::int32_t version = 0;
                in.read(version);
                const std::int64_t at = in.tellg();
                std::uint32_t length = 0;
                in.read_u32(length);
                if (at >= 0)
                    needed = static_cast<std::uint64_t>(at) + 4 + length;
                in.seekg(at);
                in.read_string(name);
            });
            return name.empty() ? NameRead::damaged : NameRead::named;
        } catch (const std::exception&) {
            const bool cut = file.bytes.size() > wanted;
            if (!cut || needed <= wanted || needed > max_player_file_size)
                return NameRead::damaged;
            wanted = static_cast<std::size_t>(needed);
        }
    }
}

void UserList::rebuild()
{
    // Every profile file holds its player's name: the list is made again from the files,
    // so that no player whose file can be read is lost. First the entries read before
    // the damage, in their order, under the name their file holds; then the entries whose
    // file is missing, damaged or cannot be read, under their listed name while it is
    // free (the file's reader tells the player when one is chosen, and a file of the
    // player that plays takes the entry: see settle); then the folder's other profile
    // files, in the order of their numbers.
    std::vector<Entry> read = std::move(entries_);
    entries_.clear();
    names_.clear();
    std::vector<Entry> unsure;
    for (auto& [name, file] : read) {
        std::string stored;
        if (read_profile_name(file, stored) != NameRead::named)
            unsure.emplace_back(std::move(name), std::move(file));
        else if (names_.count(stored) == 0)
            add_entry(std::move(stored), std::move(file));
    }
    for (auto& [name, file] : unsure)
        if (names_.count(name) == 0)
            add_entry(std::move(name), std::move(file));
    take_in_unlisted();
    // Not the damaged bytes' number: no number of the folder's files is handed out again.
    next_id_ = next_number_in_folder();
}

void UserList::take_in_unlisted()
{
    const auto listed = [&](const std::string& file) {
        return std::any_of(entries_.begin(), entries_.end(), [&](const Entry& e) { return e.second == file; });
    };
    std::vector<platform::FolderEntry> files;
    platform::list_folder(platform::native_path(folder_), files);
    std::vector<std::pair<std::int64_t, std::string>> numbered;
    for (const platform::FolderEntry& f : files) {
        // A folder in a profile file's place is told as a file that cannot be read; a link
        // is read as the file it names.
        if (!is_profile_file_name(f.name) || listed(f.name))
            continue;
        const std::string number = f.name.substr(0, f.name.size() - 4);
        // More digits than 64 bits hold come only by hand; such a name sorts last.
        const bool fits = number.size() < 19;
        numbered.emplace_back(fits ? std::stoll(number) : std::numeric_limits<std::int64_t>::max(), f.name);
    }
    std::sort(numbered.begin(), numbered.end());
    for (auto& [number, file] : numbered) {
        std::string stored;
        const NameRead read = read_profile_name(file, stored);
        if (read == NameRead::unreadable) {
            // Its player is listed at a start where it can be read.
            unread_files_.emplace_back(file, unreadable_.at(file));
            continue;
        }
        if (read == NameRead::missing)
            continue;
        if (read == NameRead::damaged) {
            // Nobody can be listed from it; kept aside, it is read no more. The list that
            // cannot be read may name it: it stays as it is then.
            if (trouble_ == ListTrouble::unreadable)
                left_out_.push_back({file, {}, {}, "the list of players cannot be read"});
            else
                set_aside(file, {});
            continue;
        }
        if (names_.count(stored)) {
            // Whichever of the two files plays keeps the player, once the game can load
            // them whole (settle).
            log_text(game_log(), "The profile file ") << path_of(file) << " of \"" << stored
                                                     << "\" is not listed: the name is listed already\n";
            contested_.emplace_back(file, stored);
            continue;
        }
        log_text(game_log(), "The profile ") << path_of(file) << " of \"" << stored << "\" is listed again\n";
        listed_again_.push_back(stored);
        add_entry(std::move(stored), std::move(file));
    }
}

void UserList::settle()
{
    // A file plays as a player when it was read whole and holds that player (a saved game
    // this data cannot rebuild still holds the player).
    const auto plays_as = [](UserLoadOutcome outcome, const std::string& held, const std::string& player) {
        return (outcome == UserLoadOutcome::loaded || outcome == UserLoadOutcome::data_failed) && held == player;
    };
    for (auto& [file, name] : std::exchange(contested_, {})) {
        const auto entry =
            std::find_if(entries_.begin(), entries_.end(), [&](const Entry& e) { return e.first == name; });
        if (entry == entries_.end()) {
            listed_again_.push_back(name);
            add_entry(name, file);
            if (trouble_ == ListTrouble::none)
                trouble_ = ListTrouble::listed_again;
            continue;
        }
        if (trouble_ == ListTrouble::unreadable) {
            // The list that cannot be read may name this very file: it stays as it is.
            log_text(game_log(), "The profile file ") << path_of(file) << " of \"" << name << "\" stays out of the "
                                                     << "list as it is: the list cannot be read\n";
            left_out_.push_back({file, name, {}, "the list of players cannot be read"});
            continue;
        }
        std::string held;
        const UserLoadOutcome listed = read_user(entry->second, &held).outcome;
        if (plays_as(listed, held, name)) {
            // A second file of a player whose own file plays: left in place it would come
            // back as this player once the player is deleted.
            set_aside(file, name);
            continue;
        }
        held.clear();
        const UserLoadOutcome found = read_user(file, &held).outcome;
        if (found == UserLoadOutcome::missing_file)
            continue;
        if (found == UserLoadOutcome::unreadable) {
            unread_files_.emplace_back(file, unreadable_.at(file));
            continue;
        }
        if (!plays_as(found, held, name)) {
            set_aside(file, name);
            continue;
        }
        // The listed file is missing, damaged, cannot be read or holds another player:
        // the player's file that plays takes the entry.
        const std::string old = std::exchange(entry->second, file);
        log_text(game_log(), "The profile ") << path_of(file) << " of \"" << name << "\" takes the entry of "
                                             << path_of(old) << ", which does not play\n";
        listed_again_.push_back(name);
        if (trouble_ == ListTrouble::none)
            trouble_ = ListTrouble::listed_again;
        if (listed == UserLoadOutcome::damaged)
            set_aside(old, name);
        else if (listed == UserLoadOutcome::unreadable)
            unread_files_.emplace_back(old, unreadable_.at(old));
    }
}

void UserList::set_aside(const std::string& file, const std::string& player)
{
    LeftOutFile out{file, player, keep_damaged(file), {}};
    if (out.kept_as.empty())
        out.reason = platform::error_text(platform::last_error());
    log_text(game_log(), "The profile file ")
        << path_of(file) << (player.empty() ? std::string() : " of \"" + player + "\"") << " stays out of the list; "
        << (out.kept_as.empty() ? "it could not be set aside (" + out.reason + ")" : "it is kept as " + out.kept_as)
        << '\n';
    left_out_.push_back(std::move(out));
}

std::int32_t UserList::next_number_in_folder() const
{
    constexpr std::int64_t largest = std::numeric_limits<std::int32_t>::max();
    std::int64_t highest = -1;
    std::vector<platform::FolderEntry> files;
    platform::list_folder(platform::native_path(folder_), files);
    for (const platform::FolderEntry& f : files) {
        if (!is_profile_file_name(f.name) || f.name.starts_with('-'))
            continue;
        // Numbers past the largest come only by hand: such a name counts as none.
        const std::string number = f.name.substr(0, f.name.size() - 4);
        if (number.size() > 10)
            continue;
        const std::int64_t value = std::stoll(number);
        if (value <= largest)
            highest = std::max(highest, value);
    }
    return highest == largest ? 0 : static_cast<std::int32_t>(highest + 1);
}

bool UserList::take_damage_notice()
{
    const bool news = trouble_ != ListTrouble::none || !unread_files_.empty() || !left_out_.empty();
    const bool tell = news && !damage_told_;
    damage_told_ = damage_told_ || news;
    return tell;
}

bool UserList::set_damaged_list_aside()
{
    const bool keep = damaged_ || trouble_ == ListTrouble::names_nobody;
    if (!keep || damaged_set_aside_)
        return true;
    // Gone meanwhile: nothing to keep.
    if (!exists(users_path())) {
        damaged_set_aside_ = true;
        return true;
    }
    // A copy: the old list stays in place until the list made again replaces it in one
    // step, so the folder never lacks a list (a full disk, a quota).
    const char* const what = damaged_ ? "damaged list" : "list that named no player";
    std::string reason;
    const std::string kept = keep_damaged_copy(users_path(), reason);
    if (kept.empty()) {
        log_text(game_log(), "The ") << what << ' ' << users_path() << " cannot be kept (" << reason
                                     << "); it is not written over\n";
        save_failure_ = std::string("a copy of the ") + what + " could not be kept (" + reason + ")";
        return false;
    }
    damaged_set_aside_ = true;
    damaged_kept_as_ = kept.substr(folder_.size() + 1);
    log_text(game_log(), "The ") << what << " is kept as " << kept << '\n';
    return true;
}

UserListHolder::UserListHolder(std::string profiles_folder)
    : list_(std::make_unique<UserList>(std::move(profiles_folder)))
{
}

} // namespace quarn::lexorb
