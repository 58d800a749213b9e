#pragma once
#include "game/screens/Screen.h"
#include "tinbox/gui/StringTableSpot.h"

#include <map>
#include <memory>
#include <vector>

namespace quarn::tinbox {
class StaticImage;
class StringPushButton;
} // namespace quarn::tinbox

namespace quarn::lexorb {

class SkillsManager;
struct User;

// The player's statistics as a two-column table of texts and values, and the icons of
// the skills owned in the running game, each with its description as a tooltip.
class UserInfoScreen : public Screen {
public:
    // The profile and the skills are not owned and must outlive the screen.
    UserInfoScreen(const std::string& root_path, const User& player, const SkillsManager& skills);
    ~UserInfoScreen() override;

    void on_cancel() override;
    void on_ok() override;
    void on_draw(Zesty::Graphics* graphics) override;

    // Letters per word over the counts of words by length; 0 without words or letters.
    static float average_word_length(const std::map<int, int>& word_length_counts);
    // Makes the icons again from the skills owned now.
    void add_skill_icons();

    const tinbox::StringTableSpot& table() const { return table_; }
    const std::vector<std::shared_ptr<tinbox::StaticImage>>& skill_icons() const { return icons_; }
    tinbox::StringPushButton& ok_button() const { return *ok_; }

private:
    void close();

    const User* player_;
    const SkillsManager* skills_;
    tinbox::StringTableSpot table_;
    std::unique_ptr<tinbox::StringPushButton> ok_;
    std::vector<std::shared_ptr<tinbox::StaticImage>> icons_;
    float icon_scale_ = 1.0f;
};

// The statistics of the profile with the icons of the game's owned skills; the opener
// pushes it modal.
std::unique_ptr<Screen> create_user_info_screen(const User& player, const SkillsManager& skills);

} // namespace quarn::lexorb
