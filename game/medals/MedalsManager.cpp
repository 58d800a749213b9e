/*
 * Keeps one player's lifetime medal counters and medal levels. Each game event updates a counter
 * and passes it to check. check turns the value into a level with level_of, using the thresholds
 * read from the medals file. When that level rises above the stored one, check builds the medal
 * and hands it through award to the game's medals visualizer. The high-score-place and
 * level-record medals bypass the thresholds and are awarded straight from on_points. save and load
 * keep every counter in one fixed order.
 */
#include "game/medals/MedalsManager.h"

#include "core/Log.h"
#include "core/ObjectStream.h"
#include "game/app/GameLog.h"
#include "game/app/Paths.h"
#include "game/board/BoardServices.h"
#include "game/board/Cell.h"
#include "game/board/Word.h"
#include "game/bonuses/BonusKinds.h"
#include "game/core/ActiveProfile.h"
#include "game/core/Bottle.h"
#include "game/core/GameStat.h"
#include "game/core/LevelTime.h"
#include "game/medals/MedalsVisualizer.h"
#include "game/core/SavedNumbers.h"
#include "tinbox/FlatXmlDocument.h"

#include <algorithm>
#include <cstdint>

namespace quarn::lexorb {

namespace {

// A function-local static, so the installed source lives for the whole process and is shared by
// every manager.
std::function<int(int)>& place_source()
{
    static std::function<int(int)> source;
    return source;
}

// No place: above every place that gives a medal.
constexpr int no_place = 1000;
// Written in place of a list's count when the real count follows.
constexpr std::uint32_t long_count_marker = 0xFFFFFFFEu;

// Keys whose levels start at 0 in a new manager; other keys, such as those for word lengths
// outside 3 to 8, are created on their first check.
const char* const medal_keys[] = {
    "word_len_count_3", "word_len_count_4", "word_len_count_5", "word_len_count_6", "word_len_count_7",
    "word_len_count_8", "unique_word", "word_len", "word_hard_letters", "max_word_low_group", "submit_speed",
    "non_dot", "one_dot", "two_dot", "total_points", "points_at_once", "new_row", "half_level_time",
    "freeze_master", "bonuses_count", "jewels_count", "levels_completed",
};

// The kinds whose "<kind>/@levels" threshold lists are read; the three dot medals share the "dot"
// list.
const char* const threshold_kinds[] = {
    "word_len_count", "unique_word", "total_points", "new_row", "word_len", "points_at_once", "dot",
    "word_hard_letters", "max_word_low_group", "submit_speed", "half_level_time", "freeze_master",
    "bonuses_count", "jewels_count", "levels_completed",
};

// Each int field is stored as an unsigned 32-bit value and cast back to int here.
int read_int(io::IStream& in)
{
    std::uint32_t value = 0;
    in.read_u32(value);
    return static_cast<int>(value);
}

} // namespace

void set_high_score_place_source(std::function<int(int)> source) { place_source() = std::move(source); }

// Without a source every total gets no_place, which on_points never awards, because only places 0
// to 2 give a medal.
int high_score_place_for(int total) { return place_source() ? place_source()(total) : no_place; }

MedalsManager::MedalsManager() : MedalsManager(medals_file_path()) {}

MedalsManager::MedalsManager(const std::string& medals_file)
{
    // The fixed keys are filled first, so a new manager saves them even at level 0.
    for (const char* key : medal_keys)
        medal_levels_[key] = 0;
    read_thresholds(medals_file);
}

void MedalsManager::read_thresholds(const std::string& medals_file)
{
    tinbox::FlatXmlDocument doc;
    // An unreadable file leaves thresholds_ empty, so level_of returns 0 for every kind and only
    // the high-score and level-record medals can be won.
    if (!doc.load(medals_file.c_str())) {
        log_text(game_log(), "No medal thresholds (only high-score and level-record medals): cannot read ")
            << medals_file << '\n';
        return;
    }
    for (const char* kind : threshold_kinds) {
        std::vector<float>& list = thresholds_[kind];
        parse_float_list(doc.get((std::string(kind) + "/@levels").c_str(), ""), list);
    }
    // The submit-speed window in seconds; 0 when the attribute is absent.
    submit_speed_time_ = doc.get_float("submit_speed/@time", 0.0f);
}

void MedalsManager::set_game(Game* game) { game_ = game ? game->link() : GameLink(); }

int MedalsManager::level_of(const std::string& kind, float value) const
{
    const auto it = thresholds_.find(kind);
    if (it == thresholds_.end())
        return 0;
    const std::vector<float>& list = it->second;
    // Returns the highest 1-based index whose threshold the value reaches: with {10, 50, 100} and
    // value 60, the scan from the back passes 100, stops at 50 and returns 2.
    for (std::size_t i = list.size(); i > 0; --i)
        if (value >= list[i - 1])
            return static_cast<int>(i);
    return 0;
}

void MedalsManager::award(const Medal& medal)
{
    // A level beyond the skin's pictures is kept without a flight.
    if (!medal.image)
        return;
    // With no game or no visualizer the medal is dropped, though check has already stored its
    // level.
    Game* g = game();
    if (MedalsVisualizer* visualizer = g ? g->medals_visualizer() : nullptr)
        visualizer->add_medal(medal);
}

void MedalsManager::check(const std::string& key, const std::string& kind, float value,
                          const std::function<Medal(int)>& make)
{
    const int level = level_of(kind, value);
    int& reached = medal_levels_[key];
    // Levels only grow: a lower or equal level, including 0 for an unknown kind, awards nothing.
    if (level <= reached)
        return;
    reached = level;
    award(make(level));
}

void MedalsManager::on_level_start()
{
    Game* g = game();
    if (!g)
        return;
    level_seconds_ = 0.0f;
    submit_times_.clear();
    if (const GameStat* stat = g->game_stat())
        levels_completed_ = std::max(levels_completed_, stat->level_number() - 1);
    check("levels_completed", "levels_completed", static_cast<float>(levels_completed_),
          make_levels_completed_medal);
}

void MedalsManager::on_level_restart() { on_level_start(); }

void MedalsManager::on_level_complete()
{
    Game* g = game();
    const LevelTime* time = g ? g->level_time() : nullptr;
    // Counts only levels finished within half the limit: with a 120 s limit, 60 s elapsed counts
    // and 61 s does not.
    if (!time || time->limit() < 2.0f * time->elapsed())
        return;
    ++half_level_time_;
    check("half_level_time", "half_level_time", static_cast<float>(half_level_time_), make_half_level_time_medal);
}

void MedalsManager::on_tick(float seconds)
{
    Game* g = game();
    if (!g)
        return;
    // level_seconds_ is the clock for submit_speed and is zeroed at each level start.
    level_seconds_ += seconds;
    const LevelTime* time = g->level_time();
    if (!time || time->frozen_total() == last_frozen_total_)
        return;
    const float total = time->frozen_total();
    float delta = total - last_frozen_total_;
    // A drop means a new level started the total again.
    if (delta < 0.0f)
        delta = total;
    // Only the growth of the frozen total is added, so each frozen second is counted once across
    // ticks.
    freeze_master_time_ += delta;
    last_frozen_total_ = total;
    check("freeze_master", "freeze_master", freeze_master_time_, make_freeze_master_medal);
}

void MedalsManager::on_bonus_used(Bonus* bonus)
{
    if (!game())
        return;
    // Jewel bonuses are counted apart from all other bonuses, yet both medals are checked on each
    // use.
    if (dynamic_cast<JewelBonus*>(bonus))
        ++jewels_count_;
    else
        ++bonuses_count_;
    check("bonuses_count", "bonuses_count", static_cast<float>(bonuses_count_), make_bonuses_count_medal);
    check("jewels_count", "jewels_count", static_cast<float>(jewels_count_), make_jewels_count_medal);
}

void MedalsManager::on_word_submitted(Word* word)
{
    Game* g = game();
    if (!g || !word)
        return;
    const std::string letters = word->letters();
    const int length = static_cast<int>(letters.size());

    // Submits are counted per length, and the key includes the length, so each length has its own
    // medal level.
    const int count = ++words_by_length_[length];
    check("word_len_count_" + std::to_string(length), "word_len_count", static_cast<float>(count),
          [length](int level) { return make_word_len_count_medal(length, level); });

    const ActiveProfile* profile = active_profile();
    check("unique_word", "unique_word", static_cast<float>(profile ? profile->used_word_count() : 0),
          make_unique_word_medal);
    check("word_len", "word_len", static_cast<float>(length), make_word_len_medal);

    // Letters in price group 0 form the low group. A word with none of them counts as a
    // hard-letters word, and an eight-letter word made only of them counts for max_word_low_group.
    int low_letters = 0;
    for (char letter : letters)
        if (letter_price_group(g->symbol_stat(), letter, board_points_settings()) == 0)
            ++low_letters;
    if (low_letters == 0) {
        ++word_hard_letters_;
        check("word_hard_letters", "word_hard_letters", static_cast<float>(word_hard_letters_),
              make_word_hard_letters_medal);
    }
    if (length == 8 && low_letters == 8) {
        ++max_word_low_group_;
        check("max_word_low_group", "max_word_low_group", static_cast<float>(max_word_low_group_),
              make_max_word_low_group_medal);
    }

    submit_times_.push_back(level_seconds_);
    // Keeps only the submits within submit_speed_time_ of the newest: with a 10 s window and times
    // 0, 4 and 12, time 0 is dropped and 2 remain. The largest window ever seen is the medal
    // value.
    while (submit_times_.front() + submit_speed_time_ < submit_times_.back())
        submit_times_.erase(submit_times_.begin());
    submit_speed_count_ = std::max(submit_speed_count_, static_cast<int>(submit_times_.size()));
    check("submit_speed", "submit_speed", static_cast<float>(submit_speed_count_), make_submit_speed_medal);
}

void MedalsManager::on_letters_removed(const std::string& letters)
{
    Game* g = game();
    if (!g)
        return;
    for (char letter : letters)
        ++dot_counts_[letter_price_group(g->symbol_stat(), letter, board_points_settings())];
    check("non_dot", "dot", static_cast<float>(dot_counts_[0]), make_non_dot_medal);
    check("one_dot", "dot", static_cast<float>(dot_counts_[1]), make_one_dot_medal);
    check("two_dot", "dot", static_cast<float>(dot_counts_[2]), make_two_dot_medal);
}

void MedalsManager::on_new_row()
{
    if (!game())
        return;
    ++new_row_;
    check("new_row", "new_row", static_cast<float>(new_row_), make_new_row_medal);
}

void MedalsManager::on_points(int points, bool counted)
{
    Game* g = game();
    if (!g)
        return;
    const GameStat* stat = g->game_stat();
    const int total = stat ? stat->total() : 0;
    check("total_points", "total_points", static_cast<float>(total), make_total_points_medal);
    // points_at_once is checked only for counted points, while the total is checked on every call.
    if (counted)
        check("points_at_once", "points_at_once", static_cast<float>(points), make_points_at_once_medal);

    const int place = high_score_place_for(total);
    // Places 0 to 2 award medal levels 1 to 3, and only when the place differs from the one the
    // game last recorded.
    if (place != g->high_score_place() && place >= 0 && place < 3) {
        g->set_high_score_place(place);
        award(make_high_score_place_medal(place + 1));
    }
    // The game's flag stops this medal from being awarded again while the flag stays set.
    if (!g->level_record_medal_given() && g->is_level_record_beaten()) {
        g->mark_level_record_medal();
        award(make_level_record_medal());
    }
}

bool MedalsManager::is_enabled()
{
    const ActiveProfile* profile = active_profile();
    // With no active profile the manager stays enabled.
    return !profile || !profile->in_tutorial();
}

void MedalsManager::save(io::OStream& out) const
{
    out.write_u32(0);
    out.write_u32(static_cast<std::uint32_t>(medal_levels_.size()));
    for (const auto& [key, level] : medal_levels_) {
        out.write_string(key);
        out.write_u32(static_cast<std::uint32_t>(level));
    }
    write_int_map(out, words_by_length_);
    out.write_u32(static_cast<std::uint32_t>(new_row_));
    write_int_map(out, dot_counts_);
    out.write_u32(static_cast<std::uint32_t>(word_hard_letters_));
    out.write_u32(static_cast<std::uint32_t>(max_word_low_group_));
    out.write_u32(static_cast<std::uint32_t>(half_level_time_));
    out.write_u32(static_cast<std::uint32_t>(bonuses_count_));
    out.write_u32(static_cast<std::uint32_t>(jewels_count_));
    out.write_u32(static_cast<std::uint32_t>(submit_times_.size()));
    for (float time : submit_times_)
        out.write(time);
    out.write(level_seconds_);
    out.write_u32(static_cast<std::uint32_t>(levels_completed_));
    out.write_u32(static_cast<std::uint32_t>(submit_speed_count_));
    out.write(last_frozen_total_);
    out.write(freeze_master_time_);
}

void MedalsManager::load(io::IStream& in)
{
    read_int(in);
    medal_levels_.clear();
    // Fields are read in the exact order save writes them; a read failure ends the two loops
    // early.
    const std::uint32_t levels = static_cast<std::uint32_t>(read_int(in));
    for (std::uint32_t i = 0; i < levels && !in.failed(); ++i) {
        std::string key;
        in.read_string(key);
        medal_levels_[key] = read_int(in);
    }
    read_int_map(in, words_by_length_);
    new_row_ = read_int(in);
    read_int_map(in, dot_counts_);
    word_hard_letters_ = read_int(in);
    max_word_low_group_ = read_int(in);
    half_level_time_ = read_int(in);
    bonuses_count_ = read_int(in);
    jewels_count_ = read_int(in);
    submit_times_.clear();
    std::uint32_t times = static_cast<std::uint32_t>(read_int(in));
    // A count equal to long_count_marker means the real count is the next value.
    if (times == long_count_marker)
        times = static_cast<std::uint32_t>(read_int(in));
    for (std::uint32_t i = 0; i < times && !in.failed(); ++i)
        submit_times_.push_back(read_finite_float(in, 0.0f, "MedalsManager", "submit time"));
    level_seconds_ = read_finite_float(in, 0.0f, "MedalsManager", "level_seconds");
    levels_completed_ = read_int(in);
    submit_speed_count_ = read_int(in);
    last_frozen_total_ = read_finite_float(in, 0.0f, "MedalsManager", "last_frozen_total");
    freeze_master_time_ = read_finite_float(in, 0.0f, "MedalsManager", "freeze_master_time");
}

} // namespace quarn::lexorb
