#pragma once
#include "game/app/AppSeams.h"
#include "game/core/ActiveProfile.h"
#include "game/mascot/ChameleonBonusDesc.h"
#include "game/medals/MedalsManager.h"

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
};

struct UserOptions {
    bool show_how_to_screen = true;
};

// Strings ordered by their bytes as unsigned values, a string before its extensions.
struct ByteOrder {
    bool operator()(const std::string& a, const std::string& b) const;
};

// A player's profile in memory: the unfinished game, lifetime statistics, medals, the
// tutorial state and the preferences.
struct User {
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
};

// Holds the active profile and answers the game's view of it.
class UserManager : public ProfileGameSource {
public:
    // The game's view of the active profile answers from this manager while it lives.
    UserManager();
    ~UserManager() override;
    UserManager(const UserManager&) = delete;
    UserManager& operator=(const UserManager&) = delete;

    // Makes the profile (possibly null) the active one.
    void set(std::shared_ptr<User> user);
    std::shared_ptr<User> current_user() const { return current_; }
    // Writes the active profile's file; nothing without one.
    void save();
    // The active profile's unfinished game.
    Game* active_game() override;

private:
    class View;
    std::shared_ptr<User> current_;
    std::unique_ptr<View> view_;
};

// The application's profile manager; null without an application or before profiles exist.
UserManager* app_user_manager();

} // namespace quarn::lexorb
