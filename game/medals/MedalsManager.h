#pragma once
#include "core/StreamObject.h"
#include "game/core/Game.h"
#include "game/core/GameEventListener.h"
#include "game/medals/Medal.h"

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace quarn::lexorb {

// The 0-based place a game total would take among the high scores. The score tables
// install it; without one no total takes a place.
void set_high_score_place_source(std::function<int(int total)> source);
int high_score_place_for(int total);

// One player's medals over all games: counters fed by the game's events, and the level
// reached of every medal, which only grows. A new level hands its medal to the game's
// medals visualizer.
class MedalsManager : public GameEventListener {
public:
    using Levels = std::map<std::string, int>;
    using Thresholds = std::map<std::string, std::vector<float>>;
    using IntMap = std::map<int, int>;

    // Reads the thresholds from the game folder's medals file.
    MedalsManager();
    // Reads the thresholds from the given file instead.
    explicit MedalsManager(const std::string& medals_file);
    ~MedalsManager() override = default;

    // The game whose events the manager hears; null detaches it.
    void set_game(Game* game);

    // The number of thresholds of the kind that the value reaches (scanning from the
    // last threshold); 0 for an unknown kind.
    int level_of(const std::string& kind, float value) const;

    void on_level_start() override;
    void on_level_restart() override;
    void on_level_complete() override;
    void on_tick(float seconds) override;
    void on_bonus_used(Bonus* bonus) override;
    void on_word_submitted(Word* word) override;
    void on_letters_removed(const std::string& letters) override;
    void on_new_row() override;
    void on_points(int points, bool counted) override;
    // Nothing is counted while the active player is in tutorial mode.
    bool is_enabled() override;

    void save(io::OStream& out) const;
    void load(io::IStream& in);

    const Levels& medal_levels() const { return medal_levels_; }
    const Thresholds& thresholds() const { return thresholds_; }
    const IntMap& words_by_length() const { return words_by_length_; }
    const IntMap& dot_counts() const { return dot_counts_; }
    const std::vector<float>& submit_times() const { return submit_times_; }
    int levels_completed() const { return levels_completed_; }
    int word_hard_letters() const { return word_hard_letters_; }
    int max_word_low_group() const { return max_word_low_group_; }
    float submit_speed_time() const { return submit_speed_time_; }
    int submit_speed_count() const { return submit_speed_count_; }
    int half_level_time() const { return half_level_time_; }
    float freeze_master_time() const { return freeze_master_time_; }
    int bonuses_count() const { return bonuses_count_; }
    int jewels_count() const { return jewels_count_; }
    int new_row() const { return new_row_; }
    float level_seconds() const { return level_seconds_; }
    float last_frozen_total() const { return last_frozen_total_; }

private:
    void read_thresholds(const std::string& medals_file);
    Game* game() const { return linked_game(game_); }
    // Raises the key's level to that of the value and shows the new level's medal.
    void check(const std::string& key, const std::string& kind, float value,
               const std::function<Medal(int)>& make);
    void award(const Medal& medal);

    GameLink game_;
    Levels medal_levels_;
    Thresholds thresholds_;
    IntMap words_by_length_;
    IntMap dot_counts_;
    std::vector<float> submit_times_;
    int new_row_ = 0;
    int word_hard_letters_ = 0;
    int max_word_low_group_ = 0;
    int half_level_time_ = 0;
    int jewels_count_ = 0;
    int bonuses_count_ = 0;
    int levels_completed_ = 0;
    float level_seconds_ = 0.0f;
    float submit_speed_time_ = 0.0f;
    int submit_speed_count_ = 0;
    float last_frozen_total_ = 0.0f;
    float freeze_master_time_ = 0.0f;
};

} // namespace quarn::lexorb
