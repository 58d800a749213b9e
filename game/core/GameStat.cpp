/*
 * Keeps one game's running scores. add_points raises both the level's points and the game total,
 * and passes every amount on to the lives when there are any. The unique-word count is the
 * profile's current used-word count minus a base, which is taken at level start or at the first
 * award. save and load move the fields in one fixed order after a version word.
 */
#include "game/core/GameStat.h"

#include "core/ObjectStream.h"
#include "game/core/ActiveProfile.h"
#include "game/core/Lives.h"
#include "game/core/SavedNumbers.h"

namespace quarn::lexorb {
namespace {

// With no active profile the count reads as 0, so the base and the differences stay at 0.
int used_word_count()
{
    const ActiveProfile* profile = active_profile();
    return profile ? profile->used_word_count() : 0;
}

} // namespace

void GameStat::add_points(int points)
{
    level_points_ += points;
    total_ += points;
    // The base is taken before the word enters the profile's set, so the first word counts.
    if (unique_base_ == -1)
        unique_base_ = used_word_count();
    if (lives_)
        lives_->add_points(points);
}

void GameStat::add_time_bonus(int bonus)
{
    // The bonus replaces the last one shown, but the total keeps each bonus: 50 and then 30 leave
    // time_bonus 30 and the total 80 higher.
    time_bonus_ = bonus;
    total_ += bonus;
}

void GameStat::start_level(const std::string& key, int number)
{
    level_key_ = key;
    level_number_ = number;
    level_points_ = 0;
    speed_bonuses_.clear();
    // The game total is kept; only the level's own figures restart.
    unique_base_ = used_word_count();
    best_word_.clear();
    best_word_points_ = 0;
}

void GameStat::set_best_word(const std::string& word, int points)
{
    if (points <= best_word_points_)
        return;
    best_word_points_ = points;
    best_word_ = word;
}

int GameStat::unique_words() const
{
    // A base of -1 means no base has been taken yet. With a base of 12 and 15 words now used, this
    // returns 3.
    return unique_base_ == -1 ? 0 : used_word_count() - unique_base_;
}

void GameStat::save(io::OStream& out) const
{
    // Version 0 comes first; load reads it back, then the fields in this order.
    out.write(std::int32_t{0});
    out.write(total_);
    out.write(level_points_);
    out.write(unique_base_);
    write_int_map(out, speed_bonuses_);
    out.write_string(level_key_);
    out.write(level_number_);
    out.write_string(best_word_);
    out.write(best_word_points_);
}

void GameStat::load(io::IStream& in)
{
    std::int32_t version = 0;
    in.read(version);
    in.read(total_);
    in.read(level_points_);
    in.read(unique_base_);
    read_int_map(in, speed_bonuses_);
    in.read_string(level_key_);
    in.read(level_number_);
    in.read_string(best_word_);
    in.read(best_word_points_);
    // The time bonus belongs to the level completed before the save, not to the game read.
    time_bonus_ = 0;
}

} // namespace quarn::lexorb
