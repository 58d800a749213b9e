#pragma once
#include "core/StreamObject.h"
#include "game/app/AppSeams.h"
#include "game/core/ActiveProfile.h"
#include "game/mascot/ChameleonBonusDesc.h"
#include "game/medals/MedalsManager.h"
#include "game/profiles/UserList.h"

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>

namespace quarn::lexorb {

class Game;

// Lifetime bests, kept as running maxima by the word submission and the level flow.
struct UserRecords {
    int max_points_at_once = 0;
    int game_record = 0;

    // Record version 0, then both numbers as int32.
    void save(io::OStream& out) const;
    void load(io::IStream& in);
};

struct UserOptions {
    bool show_how_to_screen = true;

    // Record version 0, then the flag as one byte.
    void save(io::OStream& out) const;
    void load(io::IStream& in);
};

// A player's profile: the unfinished game, lifetime statistics, medals, the tutorial
// state and the preferences. Saved as the body of its profile file.
struct User : io::Object {
    // The format version written; files of version 0 carry no options before the keep
    // flag.
    static constexpr std::int32_t file_version = 1;

    std::string name;
    std::shared_ptr<Game> game;
    UserRecords records;
    UserOptions options;
    // Reads the medal thresholds when the profile is made.
    MedalsManager medals;
    ChameleonBonusDesc bonus_desc;
    std::string largest_word;
    bool tutorial_done = false;
    bool restart_warning_seen = false;
    std::set<std::string, ByteOrder> used_words;
    std::map<int, int> word_length_counts;

    // Not done with the tutorial while the tutorial switch is on.
    bool in_tutorial() const;
    // What a submitted word changes: the longest word (a later word of equal length
    // replaces it) and the count of its length.
    void note_submitted_length(const std::string& letters);

    // The version, the name, the tutorial flag and the options; then whether the rest is
    // kept (not in tutorial mode) and, when it is, the game, the records, the words, the
    // medals, the bonus descriptions, the counts by length and the warning flag.
    void save(io::OStream& out) const override;
    // Reads into a default profile; a profile saved in tutorial mode keeps its defaults
    // past the options.
    void load(io::IStream& in) override;
};

// Holds the active profile and the profile list, and answers the game's view of the
// active profile.
class UserManager : public ProfileGameSource {
public:
    // The list of the profiles folder; it reads "users.id" at once. The game's view of
    // the active profile answers from this manager while it lives.
    UserManager();
    // The list of another folder.
    explicit UserManager(const std::string& profiles_folder);
    // Saves the active profile (unless save_at_end did), then drops the list and the profile.
    ~UserManager() override;
    UserManager(const UserManager&) = delete;
    UserManager& operator=(const UserManager&) = delete;

    // Makes the profile (possibly null) the active one; a profile becomes the list's
    // current name, which rewrites "users.id". Null leaves the current name.
    void set(std::shared_ptr<User> user);
    std::shared_ptr<User> current_user() const { return current_; }
    // Writes the active profile's file; nothing without one.
    void save();
    // The exit save: the active profile is written once, as the program's end begins;
    // nothing changes it after that. Why it failed, empty when it was kept.
    std::string save_at_end() override;
    UserListHolder& user_list() { return list_; }
    // The active profile's unfinished game.
    Game* active_game() override;

private:
    class View;
    UserListHolder list_;
    std::shared_ptr<User> current_;
    std::unique_ptr<View> view_;
    bool saved_at_end_ = false;
};

// The application's profile manager; null without an application or before profiles exist.
UserManager* app_user_manager();
// That manager's current profile; null without one.
std::shared_ptr<User> app_current_user();

} // namespace quarn::lexorb
