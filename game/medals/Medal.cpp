/*
 * Builds medals from skin ids. medal_id forms the id from a kind and a level, and make_medal looks
 * up the picture and the mascot phrase under that id; each other function names one kind.
 */
#include "game/medals/Medal.h"

#include "tinbox/gui/Skin.h"

namespace quarn::lexorb {

std::string medal_id(const std::string& kind, int level)
{
    // Kind "unique_word" at level 2 gives "root/medals/unique_word_2".
    return std::string(medals_root) + "/" + kind + "_" + std::to_string(level);
}

Medal make_medal(const std::string& id)
{
    Medal medal;
    tinbox::Skin* skin = tinbox::Skin::instance();
    // Without a skin the medal has neither a picture nor a phrase.
    if (!skin)
        return medal;
    // A null image here makes both the manager's award and the visualizer skip showing the medal.
    medal.image = skin->find_image(id);
    medal.phrase = skin->text(id + "/@chameleon");
    return medal;
}

Medal make_word_len_count_medal(int length, int level)
{
    // The length joins the kind, so length 5 at level 1 gives "root/medals/word_len_count_5_1".
    return make_medal(medal_id("word_len_count_" + std::to_string(length), level));
}

// The level-record medal has a single level, so its id has no level suffix.
Medal make_level_record_medal() { return make_medal(std::string(medals_root) + "/level_record"); }
Medal make_unique_word_medal(int level) { return make_medal(medal_id("unique_word", level)); }
Medal make_total_points_medal(int level) { return make_medal(medal_id("total_points", level)); }
Medal make_new_row_medal(int level) { return make_medal(medal_id("new_row", level)); }
Medal make_word_len_medal(int level) { return make_medal(medal_id("word_len", level)); }
Medal make_points_at_once_medal(int level) { return make_medal(medal_id("points_at_once", level)); }
Medal make_non_dot_medal(int level) { return make_medal(medal_id("non_dot", level)); }
Medal make_one_dot_medal(int level) { return make_medal(medal_id("one_dot", level)); }
Medal make_two_dot_medal(int level) { return make_medal(medal_id("two_dot", level)); }
Medal make_word_hard_letters_medal(int level) { return make_medal(medal_id("word_hard_letters", level)); }
Medal make_max_word_low_group_medal(int level) { return make_medal(medal_id("max_word_low_group", level)); }
Medal make_levels_completed_medal(int level) { return make_medal(medal_id("levels_completed", level)); }
Medal make_high_score_place_medal(int level) { return make_medal(medal_id("high_score_place", level)); }
Medal make_submit_speed_medal(int level) { return make_medal(medal_id("submit_speed", level)); }
Medal make_half_level_time_medal(int level) { return make_medal(medal_id("half_level_time", level)); }
Medal make_freeze_master_medal(int level) { return make_medal(medal_id("freeze_master", level)); }
Medal make_bonuses_count_medal(int level) { return make_medal(medal_id("bonuses_count", level)); }
Medal make_jewels_count_medal(int level) { return make_medal(medal_id("jewels_count", level)); }

} // namespace quarn::lexorb
