/*
 * A modal screen with two modes sharing one class: a choice among offered skills, or the summary
 * of a finished level. In choice mode, each activation rebuilds one SkillControl per skill with
 * its description text beside it and selects the first. In summary mode, the constructor fills a
 * points table, up to two record lines and a title. The answer leaves through on_chosen_, either
 * from a double click on an entry (choose) or from OK or cancel (ok_action). From its first
 * activation until it is answered or destroyed, the screen is the App's shutdown handler.
 */
#include "game/screens/SkillUpScreen.h"

#include "core/TextArguments.h"
#include "engine/graphics/Graphics.h"
#include "engine/graphics/Image.h"
#include "game/app/App.h"
#include "game/app/Utilities.h"
#include "game/core/Game.h"
#include "game/core/GameStat.h"
#include "game/core/LevelTime.h"
#include "tinbox/gui/Event.h"
#include "tinbox/gui/ScreenControl.h"
#include "tinbox/gui/Skin.h"
#include "tinbox/gui/StaticText.h"
#include "tinbox/gui/StringPushButton.h"

#include <map>
#include <stdexcept>

namespace quarn::lexorb {

namespace {

const std::string skills_root = "root/skills";
const std::string result_root = "root/game/level_complete";
// The title font; the shared title font of the screens takes its place once it exists.
const std::string title_font_id = "root/title/font";
constexpr int description_gap = 5;

tinbox::Skin& skin()
{
    return tinbox::Skin::required("The skill-up screen");
}

// Rounds half up for non-negative values, for example 41 * 0.5 = 20.5 becomes 21 and 64 * 0.75 =
// 48 stays 48.
int nearest(float value)
{
    return static_cast<int>(value + 0.5f);
}

// A record with an empty name counts as no record at all.
bool has_name(const LevelRecord& record)
{
    return !record.name.empty();
}


// A record line: sized to the whole screen first, so that it wraps only at the screen's
// width, then fitted to its text.
void make_record_line(tinbox::TextSpot& line, const std::string& path, const std::string& text)
{
    tinbox::Skin& s = skin();
    line.set_font(s.font(path + "/font"));
    line.set_color(s.color(path));
    line.set_position(s.position(path));
    line.set_text(text);
    line.set_size({800, 600});
    line.fit_to_text();
}

} // namespace

// The stored icon size becomes the control's size, so an entry without an icon starts at the
// default Point size.
SkillControl::SkillControl(Control* parent, const std::string& skin_path, Skill* skill, Zesty::Image* frame,
                           Zesty::Point icon_size)
    : Control(parent, skin_path), skill_(skill), frame_(frame), icon_width_(icon_size.mX),
      icon_height_(icon_size.mY)
{
    set_size(icon_size);
}

SkillControl::~SkillControl() = default;

tinbox::EventResult SkillControl::accept_event(events::Event& event)
{
    return tinbox::EventResult(dynamic_cast<events::CursorEvent*>(&event) != nullptr);
}

tinbox::EventResult SkillControl::handle_event(events::Event& event)
{
    tinbox::EventResult result;
    if (event.handler())
        return result;
    // Both kinds of event are marked handled only when the cursor is inside, whether or not a
    // callback is set.
    if (auto* press = dynamic_cast<tinbox::SelectPressEvent*>(&event)) {
        if (contains(press->cursor_position())) {
            if (on_select_)
                on_select_();
            result.set_handled(true);
        }
    } else if (auto* open = dynamic_cast<tinbox::OpenEvent_*>(&event)) {
        if (contains(open->cursor_position())) {
            if (on_open_)
                on_open_();
            result.set_handled(true);
        }
    }
    return result;
}

// The icon is stretched to the size recorded at construction, and the frame is drawn unscaled at
// the origin over it.
void SkillControl::draw(Zesty::Graphics* graphics)
{
    if (!graphics)
        return;
    // A skill answered and levelled down again may be back at level 0, which has no icon,
    // for the one frame before the screen goes.
    if (Zesty::Image* icon = skill_ && skill_->is_owned() ? skill_->icon() : nullptr)
        graphics->DrawImageStretched(icon, 0, 0, icon_width_, icon_height_);
    if (selected_ && frame_)
        graphics->DrawImage(frame_, 0, 0);
}

// Shared by both public constructors: in either mode it builds the OK button under the
// level-complete skin path and reads the icon scale from the skills skin.
SkillUpScreen::SkillUpScreen(ChosenCallback on_chosen) : Screen(skills_root), on_chosen_(std::move(on_chosen))
{
    ok_button_ = std::make_unique<tinbox::StringPushButton>(&control(), result_root + "/ok", "root/button/normal",
                                                            "root/ok");
    ok_button_->set_on_click([this] { ok_action(); });
    scale_ = skin().float_attribute(skills_root, "scale");
}

// Only the skills are stored here; the entries are built later, when on_activate calls
// rebuild_entries.
SkillUpScreen::SkillUpScreen(SkillList skills, ChosenCallback on_chosen) : SkillUpScreen(std::move(on_chosen))
{
    skills_ = std::move(skills);
    is_choice_ = true;
    selected_ = -1;
    make_title(choice_title_, result_root + "/select_skill_title", skin().text("root/select_skill/@title"));
}

// The summary has no skills, so skill_controls_ stays empty, on_calculate always enables OK, and
// ok_action reports the untouched -1.
SkillUpScreen::SkillUpScreen(Game& game, ChosenCallback on_chosen, const LevelRecord& new_record,
                             const LevelRecord& previous_record)
    : SkillUpScreen(std::move(on_chosen))
{
    game_ = &game;
    is_choice_ = false;
    new_record_entry_ = new_record;
    previous_record_entry_ = previous_record;
    fill_table();
    fill_record_lines();
    TextArguments arguments;
    const GameStat* stat = game.game_stat();
    // The title shows level 0 when the game has no stat.
    arguments.add_int("%level%", stat ? stat->level_number() : 0);
    make_title(summary_title_, result_root + "/level_complete_title",
               skin().text_with_args("root/level_complete/@title", arguments));
}

SkillUpScreen::~SkillUpScreen()
{
    // The handler points at this screen.
    if (handler_set_)
        clear_shutdown_handler();
    // The entries are children of the root control and must go before it.
    clear_entries();
    // Released in the body, after the entries, so that the button also goes before the root
    // control it was created under.
    ok_button_.reset();
}

void SkillUpScreen::make_title(tinbox::StringSpot& title, const std::string& position_path, const std::string& text)
{
    tinbox::Skin& s = skin();
    title.set_font(s.font(title_font_id));
    title.set_color(Zesty::Color(255, 255, 255, 255));
    title.set_text(text);
    title.set_position(s.position(position_path));
    title.set_size(title.text_size());
}

void SkillUpScreen::fill_table()
{
    tinbox::Skin& s = skin();
    const GameStat* stat = game_->game_stat();
    const auto label = [&](const char* name) { return s.text(result_root + "/@" + name); };

    // Maps a speed-bonus count to its points. Without a stat, the map stays empty and all values
    // are 0.
    std::map<int, int> bonuses;
    int level_points = 0;
    int time_bonus = 0;
    if (stat) {
        bonuses = stat->speed_bonuses();
        level_points = stat->level_points();
        time_bonus = stat->time_bonus();
    }
    int bonus_sum = 0;
    for (const auto& [count, points] : bonuses)
        bonus_sum += points;

    table_font_ = s.font(result_root + "/font");
    table_.set_font(table_font_);
    table_.set_color(Zesty::Color(0, 0, 0, 255));
    // One row for each speed bonus plus 7 fixed rows (points, time bonus, total, time, words, best
    // word, max points), in two columns of name and value.
    table_.resize(static_cast<int>(bonuses.size()) + 7, 2);
    table_.set_column_width(-1, s.int_attribute(result_root + "/table/col_0", "width"));
    table_.set_row_height(-1, s.int_attribute(result_root + "/table/row", "height"));
    table_.set_position(s.position(result_root + "/table"));

    // Writes one name and value into the current row and moves down, so the order of the put calls
    // is the row order.
    int row = 0;
    const auto put = [&](const std::string& name, const std::string& value) {
        table_.set_text(row, 0, name);
        table_.set_text(row, 1, value);
        ++row;
    };
    // The bonuses are taken out here so that the bonus rows add back up to the level points. For
    // example, level points 500 with bonuses {3:20, 5:50} give a points row of 430, then 20 and
    // 50. With a time bonus of 40, the total row shows 540.
    put(label("points"), std::to_string(level_points - bonus_sum));
    for (const auto& [count, points] : bonuses) {
        TextArguments arguments;
        arguments.add_int("%count%", count);
        put(s.text_with_args(result_root + "/@submit_speed_bonus", arguments), std::to_string(points));
    }
    put(label("time_bonus"), std::to_string(time_bonus));
    put(label("total"), std::to_string(level_points + time_bonus));
    TextArguments time;
    const LevelTime* clock = game_->level_time();
    time.add("%time%", format_time(clock ? clock->elapsed() : 0.0f).c_str());
    put(label("time"), s.text_with_args(result_root + "/@time_value", time));
    put(label("words_collected"), std::to_string(stat ? stat->unique_words() : 0));
    // The board shows its letters as capitals; the word is shown as it was spelt there.
    put(label("best_word"), stat ? to_upper(stat->best_word()) : std::string());
    put(label("max_points"), std::to_string(stat ? stat->best_word_points() : 0));

    // The table's own extent, so that it is drawn whole.
    int width = 0;
    for (int column = 0; column < 2; ++column)
        width += table_.cell(0, column).width;
    int height = 0;
    for (int r = 0; r < table_.row_count(); ++r)
        height += table_.cell(r, 0).height;
    table_.set_size({width, height});
}

// With no new record but an earlier one, a single now-record line names the holder. With both, a
// new-record line and an old-record line with the previous holder's data are shown. Otherwise no
// line gets text.
void SkillUpScreen::fill_record_lines()
{
    tinbox::Skin& s = skin();
    const LevelRecord& previous = previous_record_entry_;
    TextArguments arguments;
    arguments.add("%name%", previous.name.c_str());
    arguments.add_int("%points%", previous.points);
    arguments.add("%time%", format_time(previous.seconds).c_str());
    if (!has_name(new_record_entry_) && has_name(previous)) {
        make_record_line(now_record_line_, result_root + "/now_record",
                         s.text_with_args(result_root + "/@now_record", arguments));
    } else if (has_name(new_record_entry_) && has_name(previous)) {
        make_record_line(new_record_line_, result_root + "/new_record", s.text(result_root + "/@new_record"));
        make_record_line(old_record_line_, result_root + "/old_record",
                         s.text_with_args(result_root + "/@old_record", arguments));
    }
}

void SkillUpScreen::on_activate()
{
    Screen::on_activate();
    // The handler is installed once, and only when an App exists. handler_set_ tells the
    // destructor whether it must be cleared.
    if (first_activation_) {
        first_activation_ = false;
        if (App* app = App::instance()) {
            app->set_shutdown_handler([this] { ok_action(); });
            handler_set_ = true;
        }
    }
    // An answered choice is leaving: the opener has levelled its skills down again, and a
    // skill back at level 0 has no icon (the close confirmation's pops activate it once more).
    if (is_choice_ && !answered_)
        rebuild_entries();
}

// The selection is reset together with the entries, so selected_ never indexes a dropped control.
void SkillUpScreen::clear_entries()
{
    skill_controls_.clear();
    texts_.clear();
    selected_ = -1;
}

void SkillUpScreen::rebuild_entries()
{
    clear_entries();
    tinbox::Skin& s = skin();
    Zesty::Image* frame = s.image(skills_root + "/frame");
    const std::string text_path = skills_root + "/text";
    // For example, entry i = 0 uses the skin path "root/skills/skill_1".
    for (std::size_t i = 0; i < skills_.size(); ++i) {
        Skill* skill = skills_[i].get();
        Zesty::Point icon_size;
        // A skill that is not owned, or has no icon, keeps the default icon size.
        if (Zesty::Image* icon = skill->is_owned() ? skill->icon() : nullptr)
            icon_size = {nearest(static_cast<float>(icon->GetWidth()) * scale_),
                         nearest(static_cast<float>(icon->GetHeight()) * scale_)};
        const int index = static_cast<int>(i);
        auto entry = std::make_shared<SkillControl>(&control(), skills_root + "/skill_" + std::to_string(i + 1), skill,
                                                    frame, icon_size);
        // The callbacks capture the index and this screen; the screen owns the entries, so neither
        // outlives it.
        entry->set_on_select([this, index] { select(index); });
        entry->set_on_open([this, index] { choose(index); });

        auto text = std::make_shared<tinbox::StaticText>(&control(), text_path);
        text->set_size(s.dimensions(text_path));
        text->set_font(s.font(text_path + "/font"));
        text->set_text(skill->description());
        text->fit_to_text();
        const Zesty::Point at = entry->position();
        const Zesty::Point size = entry->size();
        const Zesty::Point text_size = text->size();
        // The description sits description_gap pixels right of the icon and is centred vertically.
        // For example, an entry at (100,200) sized 48x48 with a 150x20 text puts the text at
        // (153,214).
        text->set_position({at.mX + size.mX + description_gap, at.mY + (size.mY - text_size.mY) / 2});
        // The entry is widened over its description, 150 + 48 + 5 = 203 in that example, so its
        // area covers the icon, the gap and the text.
        entry->set_size({text_size.mX + size.mX + description_gap, size.mY});

        skill_controls_.push_back(std::move(entry));
        texts_.push_back(std::move(text));
    }
    if (!skill_controls_.empty())
        select(0);
}

void SkillUpScreen::select(int index)
{
    // Out-of-range indexes, -1 included, are ignored and the selection stays as it was.
    if (index < 0 || index >= static_cast<int>(skill_controls_.size()))
        return;
    SkillControl* previous = selected_ >= 0 ? skill_controls_[static_cast<std::size_t>(selected_)].get() : nullptr;
    if (previous)
        previous->set_selected(false);
    selected_ = index;
    SkillControl& current = *skill_controls_[static_cast<std::size_t>(index)];
    current.set_selected(true);
    // Both the old and the new entry are marked dirty so that each frame change gets redrawn.
    if (previous)
        previous->mark_dirty();
    current.mark_dirty();
}

void SkillUpScreen::choose(int index)
{
    // This reports the index straight away, regardless of the OK button's state, and then stops
    // being the shutdown handler.
    answered_ = true;
    if (on_chosen_)
        on_chosen_(index);
    clear_shutdown_handler();
}

void SkillUpScreen::ok_action()
{
    // When the button is disabled, in a choice with entries but no selection, nothing is reported,
    // yet the shutdown handler is still cleared.
    if (ok_button_->is_enabled()) {
        answered_ = true;
        if (on_chosen_)
            on_chosen_(selected_);
    }
    clear_shutdown_handler();
}

void SkillUpScreen::clear_shutdown_handler()
{
    // Passing an empty function removes the handler from the App.
    handler_set_ = false;
    if (App* app = App::instance())
        app->set_shutdown_handler({});
}

void SkillUpScreen::on_calculate()
{
    // OK is enabled when something is selected or when there are no entries, which covers the
    // summary and an empty choice.
    ok_button_->set_enabled(selected_ != -1 || skill_controls_.empty());
}

// Cancel goes through the same path as OK, so the screen never closes here without reporting an
// answer.
void SkillUpScreen::on_cancel()
{
    ok_action();
}

void SkillUpScreen::on_ok()
{
    ok_action();
}

void SkillUpScreen::on_draw(Zesty::Graphics* graphics)
{
    if (!graphics)
        return;
    // The choice draws only its title. The summary draws its table, its record lines and then its
    // title, and record lines that were never filled hold no text.
    if (is_choice_) {
        choice_title_.draw(graphics);
        return;
    }
    table_.draw(graphics);
    new_record_line_.draw(graphics);
    old_record_line_.draw(graphics);
    now_record_line_.draw(graphics);
    summary_title_.draw(graphics);
}

// The skill list is copied into the screen.
std::unique_ptr<SkillUpScreen> create_skill_choice_screen(const SkillList& skills,
                                                          SkillUpScreen::ChosenCallback on_chosen)
{
    return std::make_unique<SkillUpScreen>(skills, std::move(on_chosen));
}

std::unique_ptr<SkillUpScreen> create_level_result_screen(Game& game, SkillUpScreen::ChosenCallback on_chosen,
                                                          const LevelRecord& new_record,
                                                          const LevelRecord& previous_record)
{
    return std::make_unique<SkillUpScreen>(game, std::move(on_chosen), new_record, previous_record);
}

} // namespace quarn::lexorb
