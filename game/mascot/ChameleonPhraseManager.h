#pragma once
#include "game/core/GameEventListener.h"

#include <vector>

namespace quarn::lexorb {

class Chameleon;
class LevelTime;

// Makes the mascot comment on the play: low time, slow and quick submitting, a frozen
// clock, a long word and a new row. Silent while the player is in tutorial mode.
class ChameleonPhraseManager : public GameEventListener {
public:
    static constexpr float slow_submit_seconds = 30.0f;
    static constexpr float slow_submit_wait = 10.0f;
    static constexpr float quick_submit_seconds = 5.0f;
    static constexpr int quick_submit_count = 3;
    static constexpr float low_time_wait = 5.0f;
    static constexpr float phrase_seconds = 3.0f;
    static constexpr int first_long_word = 5;

    // Neither is owned; both must outlive the manager. A missing level time silences
    // the checks that read it.
    ChameleonPhraseManager(Chameleon* chameleon, LevelTime* level_time);

    void on_level_start() override { reset(); }
    void on_level_restart() override { reset(); }
    void on_tick(float seconds) override;
    void on_word_submitted(Word* word) override;
    void on_new_row() override;
    bool is_enabled() override;

    const std::vector<float>& thresholds() const { return thresholds_; }
    float last_submit() const { return last_submit_; }
    int quick_submits() const { return quick_submits_; }
    int long_word_length() const { return long_word_; }

private:
    void reset();
    bool check_low_time();
    bool check_slow_submit();
    void check_freeze();
    void say(const char* kind);

    Chameleon* chameleon_;
    LevelTime* level_time_;
    std::vector<float> thresholds_;
    float last_submit_ = 0.0f;
    int quick_submits_ = 0;
    int long_word_ = first_long_word;
    bool was_frozen_ = false;
};

} // namespace quarn::lexorb
