/*
 * Builds the statistics screen. The constructor reads the layout of a seven-row, two-column table
 * from the skin and fills each row with a skin label and a value taken from the profile. It then
 * adds an OK button and one icon per skill owned in the running game. Drawing paints only the
 * table, and the OK button, on_ok and on_cancel all leave through close(). The skin must be
 * present for the whole construction.
 */
#include "game/screens/UserInfoScreen.h"

#include "engine/graphics/Image.h"
#include "game/core/Game.h"
#include "game/core/GameStat.h"
#include "game/profiles/User.h"
#include "game/skills/Skill.h"
#include "tinbox/gui/ScreenControl.h"
#include "tinbox/gui/ScreenSystem.h"
#include "tinbox/gui/Skin.h"
#include "tinbox/gui/StaticImage.h"
#include "tinbox/gui/StringPushButton.h"
#include "tinbox/gui/TextTooltip.h"

#include <cmath>
#include <sstream>
#include <stdexcept>

namespace quarn::lexorb {

namespace {

constexpr int tooltip_width = 300;

tinbox::Skin& skin()
{
    return tinbox::Skin::required("The statistics screen");
}

std::string level_text(const User& player)
{
    // The screen belongs to a running game; a profile without one has no level to show.
    const GameStat* stat = player.game ? static_cast<const Game&>(*player.game).game_stat() : nullptr;
    return stat ? std::to_string(stat->level_number()) : std::string();
}

// A player who has not scored a word yet has no best word to show: the skin's mark for
// "none" stands in for a 0 and an empty word.
std::string word_value(const std::string& value, bool has_word, const std::string& root_path)
{
    return has_word ? value : skin().text(root_path + "/@no_word");
}

std::string average_text(float average)
{
    std::ostringstream text;
    // Rounds to two decimals: 4.567 gives 456.7 + 0.5 = 457.2, truncated to 457, times 0.01 is
    // 4.57. The stream's default six significant digits hide the float error of the 0.01 step.
    text << std::trunc(average * 100.0f + 0.5f) * 0.01f;
    return text.str();
}

} // namespace

UserInfoScreen::UserInfoScreen(const std::string& root_path, const User& player, const SkillsManager& skills)
    : Screen(root_path), player_(&player), skills_(&skills)
{
    tinbox::Skin& s = skin();
    const std::string table_path = root_path + "/table";
    table_.set_font(s.font(table_path + "/font"));
    // The row count must match the seven entries of rows below; adding a row there needs a larger
    // resize here.
    table_.resize(7, 2);
    table_.set_row_height(-1, s.int_attribute(table_path, "height"));
    table_.set_column_width(0, s.int_attribute(table_path, "width"));
    table_.set_alignment(-1, 1, 2);
    table_.set_position(s.position(table_path));

    // Each key is appended to the screen's root path to find the label, and the order here is the
    // order of the table rows.
    const std::pair<const char*, std::string> rows[] = {
        {"/@name", player.name},
        {"/@level_num", level_text(player)},
        {"/@max_points_at_once", word_value(std::to_string(player.records.max_points_at_once),
                                            player.records.max_points_at_once > 0, root_path)},
        {"/@simple_game_record", std::to_string(player.records.game_record)},
        {"/@words_collected", std::to_string(player.used_words.size())},
        {"/@largest_word", word_value(player.largest_word, !player.largest_word.empty(), root_path)},
        {"/@awerage_length", average_text(average_word_length(player.word_length_counts))},
    };
    int row = 0;
    // Column 0 takes the skin label and column 1 the player's value, one row per entry.
    for (const auto& [key, value] : rows) {
        table_.set_text(row, 0, s.text(root_path + key));
        table_.set_text(row, 1, value);
        ++row;
    }

    ok_ = std::make_unique<tinbox::StringPushButton>(&control(), root_path + "/ok", "root/button/normal", "root/ok");
    ok_->set_on_click([this] { close(); });
    // The scale is read before the icons are made, because each icon applies it as it is created.
    icon_scale_ = s.float_attribute(root_path, "scale");
    add_skill_icons();
}

UserInfoScreen::~UserInfoScreen() = default;

float UserInfoScreen::average_word_length(const std::map<int, int>& word_length_counts)
{
    // The sums are kept in doubles and weighted by count: {3: 2, 5: 1} gives 3 words and 11
    // letters, so the average is about 3.67. Sums of zero or below return 0 instead of dividing.
    double words = 0.0;
    double letters = 0.0;
    for (const auto& [length, count] : word_length_counts) {
        words += count;
        letters += static_cast<double>(length) * count;
    }
    if (words <= 0.0 || letters <= 0.0)
        return 0.0f;
    return static_cast<float>(letters / words);
}

void UserInfoScreen::add_skill_icons()
{
    // Clearing first lets a second call replace the icons rather than add to them.
    icons_.clear();
    SkillList owned;
    skills_->owned_skills(owned);
    // The skin positions are numbered from 1 in owned order: skill_1, skill_2, and so on.
    int n = 1;
    for (const SkillRef& skill : owned) {
        auto icon = std::make_shared<tinbox::StaticImage>(&control(), root_path() + "/skill_" + std::to_string(n));
        icon->set_image_scale(icon_scale_);
        Zesty::Image* picture = skill->icon();
        icon->set_image(picture);
        // A null icon leaves the control without an image and keeps its size as it was.
        if (picture)
            icon->set_size({picture->GetWidth(), picture->GetHeight()});
        auto tooltip = tinbox::TextTooltip::create("root/tooltip");
        tooltip->set_max_width(tooltip_width);
        tooltip->set_text(skill->description());
        icon->set_tooltip(std::move(tooltip));
        icons_.push_back(std::move(icon));
        ++n;
    }
}

void UserInfoScreen::on_cancel()
{
    close();
}

void UserInfoScreen::on_ok()
{
    close();
}

void UserInfoScreen::close()
{
    // The OK button and both keys close through here, and the screen is taken off the top of the
    // stack.
    pop_top();
}

void UserInfoScreen::on_draw(Zesty::Graphics* graphics)
{
    // A null graphics object skips drawing. The button and the icons are controls under control()
    // and are not drawn here.
    if (graphics)
        table_.draw(graphics);
}

std::unique_ptr<Screen> create_user_info_screen(const User& player, const SkillsManager& skills)
{
    return std::make_unique<UserInfoScreen>("root/user_info", player, skills);
}

} // namespace quarn::lexorb
