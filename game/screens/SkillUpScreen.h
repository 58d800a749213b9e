#pragma once
#include "game/records/LevelRecords.h"
#include "game/screens/Screen.h"
#include "game/skills/Skill.h"
#include "tinbox/gui/Control.h"
#include "tinbox/gui/StringSpot.h"
#include "tinbox/gui/StringTableSpot.h"
#include "tinbox/gui/TextSpot.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace Zesty {
class Font;
class Image;
} // namespace Zesty

namespace quarn::tinbox {
class StaticText;
class StringPushButton;
} // namespace quarn::tinbox

namespace quarn::lexorb {

class Game;

// The clickable entry of one offered skill: its icon, with a frame over it while selected.
class SkillControl : public tinbox::Control {
public:
    SkillControl(Control* parent, const std::string& skin_path, Skill* skill, Zesty::Image* frame,
                 Zesty::Point icon_size);
    ~SkillControl() override;

    // Every cursor event.
    tinbox::EventResult accept_event(events::Event& event) override;
    // A left press inside selects, a double click inside opens; events already taken by
    // another control are left alone.
    tinbox::EventResult handle_event(events::Event& event) override;
    void draw(Zesty::Graphics* graphics) override;

    void set_on_select(std::function<void()> callback) { on_select_ = std::move(callback); }
    void set_on_open(std::function<void()> callback) { on_open_ = std::move(callback); }
    void set_selected(bool selected) { selected_ = selected; }
    bool is_selected() const { return selected_; }
    Skill* skill() const { return skill_; }
    Zesty::Point icon_size() const { return {icon_width_, icon_height_}; }

private:
    Skill* skill_;
    std::function<void()> on_select_;
    std::function<void()> on_open_;
    Zesty::Image* frame_;
    bool selected_ = false;
    int icon_width_;
    int icon_height_;
};

// The modal screen after a level: either the choice among the offered skills or the
// level's summary with its record lines. It only reports the chosen index (-1 for none);
// its opener levels the skills and pops the screen.
class SkillUpScreen : public Screen {
public:
    using ChosenCallback = std::function<void(int index)>;

    // The skill choice.
    SkillUpScreen(SkillList skills, ChosenCallback on_chosen);
    // The summary of the game's finished level.
    SkillUpScreen(Game& game, ChosenCallback on_chosen, const LevelRecord& new_record,
                  const LevelRecord& previous_record);
    ~SkillUpScreen() override;

    // The first activation makes the OK action the application's shutdown handler; the
    // choice rebuilds its entries on every activation and selects the first.
    void on_activate() override;
    void on_calculate() override;
    void on_cancel() override;
    void on_ok() override;
    void on_draw(Zesty::Graphics* graphics) override;

    void select(int index);
    // Reports the entry at once, whatever is selected.
    void choose(int index);
    // Reports the selection when the OK button is enabled.
    void ok_action();

    bool is_choice() const { return is_choice_; }
    bool is_answered() const { return answered_; }
    int selected() const { return selected_; }
    const std::vector<std::shared_ptr<SkillControl>>& skill_controls() const { return skill_controls_; }
    const std::vector<std::shared_ptr<tinbox::StaticText>>& texts() const { return texts_; }
    const tinbox::StringTableSpot& table() const { return table_; }
    tinbox::StringPushButton& ok_button() const { return *ok_button_; }
    const tinbox::TextSpot& new_record_line() const { return new_record_line_; }
    const tinbox::TextSpot& old_record_line() const { return old_record_line_; }
    const tinbox::TextSpot& now_record_line() const { return now_record_line_; }
    const tinbox::StringSpot& title() const { return is_choice_ ? choice_title_ : summary_title_; }
    float scale() const { return scale_; }

private:
    explicit SkillUpScreen(ChosenCallback on_chosen);
    void make_title(tinbox::StringSpot& title, const std::string& position_path, const std::string& text);
    void fill_table();
    void fill_record_lines();
    void rebuild_entries();
    void clear_entries();
    void clear_shutdown_handler();

    SkillList skills_;
    Game* game_ = nullptr;
    std::vector<std::shared_ptr<SkillControl>> skill_controls_;
    std::vector<std::shared_ptr<tinbox::StaticText>> texts_;
    ChosenCallback on_chosen_;
    int selected_ = -1;
    tinbox::StringTableSpot table_;
    std::unique_ptr<tinbox::StringPushButton> ok_button_;
    LevelRecord new_record_entry_;
    LevelRecord previous_record_entry_;
    tinbox::TextSpot new_record_line_;
    tinbox::TextSpot old_record_line_;
    tinbox::TextSpot now_record_line_;
    float scale_ = 1.0f;
    tinbox::StringSpot choice_title_;
    tinbox::StringSpot summary_title_;
    bool first_activation_ = true;
    bool handler_set_ = false;
    bool answered_ = false;
    bool is_choice_ = true;
    Zesty::Font* table_font_ = nullptr;
};

std::unique_ptr<SkillUpScreen> create_skill_choice_screen(const SkillList& skills,
                                                          SkillUpScreen::ChosenCallback on_chosen);
std::unique_ptr<SkillUpScreen> create_level_result_screen(Game& game, SkillUpScreen::ChosenCallback on_chosen,
                                                          const LevelRecord& new_record,
                                                          const LevelRecord& previous_record);

} // namespace quarn::lexorb
