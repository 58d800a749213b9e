#pragma once
#include <string>

namespace quarn::lexorb {

// The running scores of one game; here the current level's key and number.
class GameStat {
public:
    // "level_" followed by the number: the key of the level records.
    static std::string level_key_of(int number) { return "level_" + std::to_string(number); }

    void start_level(const std::string& key, int number);
    // The same key and number again, after a lost life.
    void restart_level() { start_level(level_key_, level_number_); }
    void next_level() { start_level(level_key_of(level_number_ + 1), level_number_ + 1); }

    const std::string& level_name() const { return level_key_; }
    int level_number() const { return level_number_; }

private:
    std::string level_key_ = "level_1";
    int level_number_ = 1;
};

} // namespace quarn::lexorb
