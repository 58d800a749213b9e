#pragma once
#include "core/TextArguments.h"
#include "game/screens/Screen.h"

#include <memory>
#include <string>
#include <vector>

namespace quarn::tinbox {
class StaticImage;
class StringPushButton;
} // namespace quarn::tinbox

namespace quarn::lexorb {

class HighScores;
class MedalsManager;
struct User;

// What the medal texts read of the player beside the medals manager.
struct TrophyPlayer {
    std::string name;
    int used_words = 0;
    int game_record = 0;
    int max_points_at_once = 0;
};

// The player's facts; all empty without a profile.
TrophyPlayer trophy_player_of(const User* player);

// The "%name%" arguments of the tooltip of the medal key at a level (1 to 3): the goal
// from the manager's thresholds (0 when the kind has none or too few) and how far the
// player is.
TextArguments medal_tooltip_arguments(const MedalsManager& medals, const std::string& key, int level,
                                      const TrophyPlayer& player, const HighScores& scores);

// The trophy room: every medal level of the player's medal keys and the three high-score
// places, each a picture once won, with a hover tooltip telling what it asks for.
class TrophyRoomScreen : public Screen {
public:
    // One shown medal, beside its control in medal_controls().
    struct Entry {
        std::string id;
        std::string kind;
        int level = 0;
        bool reached = false;
    };

    // Neither the medals nor the profile (which may be null) is owned; both must outlive
    // the screen.
    TrophyRoomScreen(const std::string& root_path, MedalsManager& medals, const User* player);
    ~TrophyRoomScreen() override;

    void on_cancel() override;
    void on_ok() override;

    const std::vector<std::shared_ptr<tinbox::StaticImage>>& medal_controls() const { return medal_controls_; }
    const std::vector<Entry>& entries() const { return entries_; }
    tinbox::StringPushButton& back_button() const { return *back_button_; }

private:
    void lay_out(const User* player);
    void add_entry(const Entry& entry, const TextArguments& arguments);

    MedalsManager* medals_;
    std::unique_ptr<tinbox::StringPushButton> back_button_;
    std::vector<std::shared_ptr<tinbox::StaticImage>> medal_controls_;
    std::vector<Entry> entries_;
};

// The current player's medals, each with a tooltip of what it asks for.
std::unique_ptr<Screen> create_trophy_room_screen(MedalsManager& medals);

} // namespace quarn::lexorb
