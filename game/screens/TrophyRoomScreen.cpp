/*
 * Builds the trophy room: one picture control for each medal key at levels 1 to 3, plus the three
 * high-score places, laid out from the skin. Each control gets a tooltip whose text arguments are
 * worked out from the medals manager, the player's facts and the high-score table. lay_out walks
 * the medal levels and hands each entry to add_entry. add_entry skips entries the skin has no
 * picture for, and leaves unreached medals without their image. OK, cancel and the back button all
 * end in pop_top_screen.
 */
#include "game/screens/TrophyRoomScreen.h"

#include "engine/graphics/Image.h"
#include "game/app/Utilities.h"
#include "game/medals/Medal.h"
#include "game/medals/MedalsManager.h"
#include "game/profiles/User.h"
#include "game/records/HighScores.h"
#include "game/screens/ConfirmationScreens.h"
#include "tinbox/gui/ScreenControl.h"
#include "tinbox/gui/Skin.h"
#include "tinbox/gui/StaticImage.h"
#include "tinbox/gui/StringPushButton.h"
#include "tinbox/gui/TextTooltip.h"

#include <climits>
#include <cmath>
#include <cstdlib>

namespace quarn::lexorb {

namespace {

constexpr const char* word_len_count_prefix = "word_len_count_";
constexpr const char* levels_completed_key = "levels_completed";
constexpr const char* high_score_kind = "high_score_place";

tinbox::Skin& skin()
{
    return tinbox::Skin::required("The trophy room");
}

// Groups keys that share one threshold list: "word_len_count_7" gives "word_len_count", "one_dot"
// gives "dot", and any other key is its own kind.
std::string threshold_kind(const std::string& key)
{
    if (key.size() > 14 && key.find(word_len_count_prefix) != std::string::npos)
        return "word_len_count";
    if (key.size() > 3 && key.find("_dot") != std::string::npos)
        return "dot";
    return key;
}

// Counts are shown whole; a threshold out of int's reach (or not a number) must not
// make the conversion undefined.
int whole(float value)
{
    // Only NaN compares unequal to itself, so NaN gives 0.
    if (!(value == value))
        return 0;
    if (value >= static_cast<float>(INT_MAX))
        return INT_MAX;
    if (value <= static_cast<float>(INT_MIN))
        return INT_MIN;
    return static_cast<int>(value);
}

// A missing key counts as 0.
int count_in(const std::map<int, int>& counts, int key)
{
    const auto it = counts.find(key);
    return it == counts.end() ? 0 : it->second;
}

// The kind's thresholds, or null when the file has none for it.
const std::vector<float>* thresholds_of(const MedalsManager& medals, const std::string& kind)
{
    const auto it = medals.thresholds().find(kind);
    return it == medals.thresholds().end() ? nullptr : &it->second;
}

// The threshold at a 0-based index; 0 when the list is missing or too short.
float threshold_at(const std::vector<float>* list, int index)
{
    if (!list || index < 0 || static_cast<std::size_t>(index) >= list->size())
        return 0.0f;
    return (*list)[static_cast<std::size_t>(index)];
}

void add_levels_completed(TextArguments& arguments, const MedalsManager& medals, int level)
{
    const std::vector<float>* list = thresholds_of(medals, levels_completed_key);
    const auto reached = medals.medal_levels().find(levels_completed_key);
    // j is the level reached for the key, or the given level when the manager has no entry for it.
    const int j = reached == medals.medal_levels().end() ? level : reached->second;
    // The goal reached and the next one, or the first goal while none is reached. A
    // missing list shows zeros rather than the bare placeholders.
    if (j > 0) {
        arguments.add_float("%count%", threshold_at(list, j - 1));
        if (j < 3)
            arguments.add_float("%next_count%", threshold_at(list, j));
    } else {
        arguments.add_float("%count%", threshold_at(list, 0));
    }
    arguments.add_int("%now_count%", medals.levels_completed());
}

} // namespace

// A null player gives default facts, with an empty name and whatever defaults the fields have.
TrophyPlayer trophy_player_of(const User* player)
{
    TrophyPlayer facts;
    if (!player)
        return facts;
    facts.name = player->name;
    facts.used_words = static_cast<int>(player->used_words.size());
    facts.game_record = player->records.game_record;
    facts.max_points_at_once = player->records.max_points_at_once;
    return facts;
}

// level is 1-based, so the threshold index is level - 1, and t is that threshold clamped to a
// whole int.
TextArguments medal_tooltip_arguments(const MedalsManager& medals, const std::string& key, int level,
                                      const TrophyPlayer& player, const HighScores& scores)
{
    TextArguments arguments;
    const std::string kind = threshold_kind(key);
    const int t = whole(threshold_at(thresholds_of(medals, kind), level - 1));

    if (kind == "word_len_count") {
        // Skips the 15-character prefix and reads the length, so "word_len_count_7" gives 7.
        const int length = std::atoi(key.c_str() + key.find(word_len_count_prefix) + 15);
        arguments.add_int("%length%", length);
        arguments.add_int("%count%", t);
        arguments.add_int("%used%", count_in(medals.words_by_length(), length));
    } else if (kind == "dot") {
        // Any dot key other than one_dot or two_dot counts group 0.
        const int group = key == "one_dot" ? 1 : key == "two_dot" ? 2 : 0;
        arguments.add_int("%count%", t);
        arguments.add_int("%used%", count_in(medals.dot_counts(), group));
    } else if (key == "unique_word") {
        arguments.add_int("%count%", t);
        arguments.add_int("%used%", player.used_words);
    } else if (key == "total_points") {
        arguments.add_int("%score%", t);
        arguments.add_int("%record%", player.game_record);
    } else if (key == "new_row") {
        arguments.add_int("%count%", t);
        arguments.add_int("%record%", medals.new_row());
    } else if (key == "points_at_once") {
        arguments.add_int("%count%", t);
        arguments.add_int("%record%", player.max_points_at_once);
    } else if (key == "word_hard_letters" || key == "max_word_low_group" || key == "bonuses_count" ||
               key == "jewels_count") {
        const int used = key == "word_hard_letters"    ? medals.word_hard_letters()
                         : key == "max_word_low_group" ? medals.max_word_low_group()
                         : key == "bonuses_count"      ? medals.bonuses_count()
                                                       : medals.jewels_count();
        arguments.add_int("%count%", t);
        arguments.add_int("%used%", used);
    } else if (key == "submit_speed") {
        arguments.add_int("%need_count%", t);
        arguments.add_int("%time%", whole(medals.submit_speed_time()));
        arguments.add_int("%record_count%", medals.submit_speed_count());
    } else if (key == "half_level_time") {
        arguments.add_int("%count%", t);
        arguments.add_int("%level%", medals.half_level_time());
    } else if (key == "freeze_master") {
        // The raw float is kept here so that format_time receives any fraction of a second.
        const float need = threshold_at(thresholds_of(medals, kind), level - 1);
        arguments.add("%need_time%", format_time(need).c_str());
        arguments.add("%time%", format_time(medals.freeze_master_time()).c_str());
    } else if (key == high_score_kind) {
        const auto& entries = scores.entries();
        // Medal level N names the holder of place N, and "noname" is used when the table has fewer
        // than N entries.
        const bool listed = level >= 1 && static_cast<std::size_t>(level) <= entries.size();
        arguments.add("%name%", listed ? entries[static_cast<std::size_t>(level - 1)].name.c_str() : "noname");
    } else if (key == levels_completed_key) {
        add_levels_completed(arguments, medals, level);
    }
    return arguments;
}

TrophyRoomScreen::TrophyRoomScreen(const std::string& root_path, MedalsManager& medals, const User* player)
    : Screen(root_path), medals_(&medals)
{
    back_button_ =
        std::make_unique<tinbox::StringPushButton>(&control(), root_path + "/back", "root/button/normal", "root/back");
    // The back button takes the same path as the cancel key.
    back_button_->set_on_click([this] { on_cancel(); });
    lay_out(player);
}

TrophyRoomScreen::~TrophyRoomScreen() = default;

void TrophyRoomScreen::lay_out(const User* player)
{
    // The controls and entries are cleared first, so lay_out builds the whole room afresh from the
    // current facts.
    medal_controls_.clear();
    entries_.clear();
    const TrophyPlayer facts = trophy_player_of(player);
    const HighScores& scores = HighScores::instance();
    const std::string root = root_path();

    for (const auto& [key, reached] : medals_->medal_levels()) {
        for (int i = 1; i <= 3; ++i) {
            // Once a level is reached only that one is listed for the levels completed.
            if (key == levels_completed_key && reached != 0 && i != reached)
                continue;
            // The entry's skin id is the root, the key and the level, for example
            // "<root>/unique_word_2"; the entry counts as reached once the reached level is at
            // least i.
            const Entry entry{root + "/" + key + "_" + std::to_string(i), key, i, reached >= i};
            add_entry(entry, medal_tooltip_arguments(*medals_, key, i, facts, scores));
        }
    }

    bool held[3] = {false, false, false};
    const auto& places = scores.entries();
    // A place counts as held only when a player exists and the name stored there equals that
    // player's name. Places the table lacks stay unheld.
    for (std::size_t p = 0; p < 3 && p < places.size(); ++p)
        held[p] = player && places[p].name == facts.name;
    for (int level = 1; level <= 3; ++level) {
        const Entry entry{root + "/" + high_score_kind + "_" + std::to_string(level), high_score_kind, level,
                          held[level - 1]};
        add_entry(entry, medal_tooltip_arguments(*medals_, high_score_kind, level, facts, scores));
    }
}

void TrophyRoomScreen::add_entry(const Entry& entry, const TextArguments& arguments)
{
    tinbox::Skin& s = skin();
    // The skin has pictures only for the catalogue; a key or level outside it (a
    // nine-letter count, a fourth level) has nowhere to go and is left out.
    Zesty::Image* picture = s.find_image(entry.id);
    if (!picture)
        return;
    auto medal = std::make_shared<tinbox::StaticImage>(&control());
    medal->set_position(s.position(entry.id));
    // A medal not yet won leaves its place empty, but its tooltip still tells the goal.
    if (entry.reached)
        medal->set_image(picture);
    // The size comes from the picture even when the medal is not reached, so the empty place keeps
    // the picture's extent for its tooltip.
    medal->set_size({picture->GetWidth(), picture->GetHeight()});

    auto tooltip = tinbox::TextTooltip::create(root_path() + "/tooltip");
    // The tooltip text is read from the entry's "/@complete" or "/@not_complete" key with the
    // arguments filled in.
    tooltip->set_text(s.text_with_args(entry.id + (entry.reached ? "/@complete" : "/@not_complete"), arguments));
    medal->set_tooltip(std::move(tooltip));
    medal_controls_.push_back(std::move(medal));
    entries_.push_back(entry);
}

void TrophyRoomScreen::on_cancel()
{
    pop_top_screen();
}

void TrophyRoomScreen::on_ok()
{
    pop_top_screen();
}

std::unique_ptr<Screen> create_trophy_room_screen(MedalsManager& medals)
{
    // Without a user manager or a current user, the player is null, so the facts are empty and no
    // high-score place is held.
    const UserManager* profiles = app_user_manager();
    const User* player = profiles ? profiles->current_user().get() : nullptr;
    return std::make_unique<TrophyRoomScreen>(medals_root, medals, player);
}

} // namespace quarn::lexorb
