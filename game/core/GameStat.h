#pragma once
#include "core/StreamObject.h"

#include <map>
#include <string>

namespace quarn::lexorb {

class Lives;

// The running scores of one game: the game total, the current level's points, the last
// time bonus, the level's key and number, its best word and the new distinct words.
// Every award goes through add_points, so the totals and the extra lives agree.
class GameStat {
public:
    // The lives receive every amount of add_points; none: no extra lives.
    explicit GameStat(Lives* lives = nullptr) : lives_(lives) {}

    // "level_" followed by the number: the key of the level records.
    static std::string level_key_of(int number) { return "level_" + std::to_string(number); }

    void add_points(int points);
    void add_time_bonus(int bonus);
    void start_level(const std::string& key, int number);
    // The same key and number again, after a lost life.
    void restart_level() { start_level(level_key_, level_number_); }
    void next_level() { start_level(level_key_of(level_number_ + 1), level_number_ + 1); }
    // Kept only when strictly better: the first of a tie stays.
    void set_best_word(const std::string& word, int points);
    int unique_words() const;

    int total() const { return total_; }
    int level_points() const { return level_points_; }
    int time_bonus() const { return time_bonus_; }
    const std::string& level_name() const { return level_key_; }
    int level_number() const { return level_number_; }
    const std::string& best_word() const { return best_word_; }
    int best_word_points() const { return best_word_points_; }
    const std::map<int, int>& speed_bonuses() const { return speed_bonuses_; }

    // The record inside the game's stream.
    void save(io::OStream& out) const;
    void load(io::IStream& in);

private:
    Lives* lives_ = nullptr;
    std::map<int, int> speed_bonuses_;
    int total_ = 0;
    int level_points_ = 0;
    int time_bonus_ = 0;
    int unique_base_ = -1;
    std::string level_key_ = "level_1";
    int level_number_ = 1;
    std::string best_word_;
    int best_word_points_ = 0;
};

} // namespace quarn::lexorb
