#pragma once
#include <string>

namespace Zesty {
class Image;
}

namespace quarn::lexorb {

// A won medal as it is shown and said: the picture (owned by the resource manager) and
// the mascot's phrase.
struct Medal {
    Zesty::Image* image = nullptr;
    std::string phrase;
};

// Every medal id begins with this root; the phrase is the id + "/@chameleon".
inline constexpr const char* medals_root = "root/medals";

// The medal of a catalogue id from the process-wide skin. The skin holds pictures only
// for the catalogue (lengths 3 to 8, levels 1 to 3), so a medal outside it, or one
// asked for without a skin, has no image: it is counted but never shown.
Medal make_medal(const std::string& id);

Medal make_word_len_count_medal(int length, int level);
Medal make_level_record_medal();
Medal make_unique_word_medal(int level);
Medal make_total_points_medal(int level);
Medal make_new_row_medal(int level);
Medal make_word_len_medal(int level);
Medal make_points_at_once_medal(int level);
Medal make_non_dot_medal(int level);
Medal make_one_dot_medal(int level);
Medal make_two_dot_medal(int level);
Medal make_word_hard_letters_medal(int level);
Medal make_max_word_low_group_medal(int level);
Medal make_levels_completed_medal(int level);
Medal make_high_score_place_medal(int level);
Medal make_submit_speed_medal(int level);
Medal make_half_level_time_medal(int level);
Medal make_freeze_master_medal(int level);
Medal make_bonuses_count_medal(int level);
Medal make_jewels_count_medal(int level);

// "root/medals/<kind>_<level>".
std::string medal_id(const std::string& kind, int level);

} // namespace quarn::lexorb
