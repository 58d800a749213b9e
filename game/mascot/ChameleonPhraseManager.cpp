/*
 * Watches the level clock and the player's submits, and has the mascot say a random phrase for low
 * time, a long gap between submits, a burst of quick submits, the clock freezing, a new longest
 * word and, now and then, a new row. reset runs at construction and on each level start or
 * restart, and rearms all of this state. on_tick checks low time, then slow submit, then freeze,
 * and stops after the first phrase said.
 */
#include "game/mascot/ChameleonPhraseManager.h"

#include "core/Random.h"
#include "core/TextArguments.h"
#include "game/app/Utilities.h"
#include "game/board/Word.h"
#include "game/core/ActiveProfile.h"
#include "game/core/LevelTime.h"
#include "game/mascot/Chameleon.h"

namespace quarn::lexorb {

namespace {

// For kind "freeze" the key is the phrase root + "/freeze/@p".
std::string phrase_key(const char* kind)
{
    return Chameleon::phrase_root() + "/" + kind + "/@p";
}

} // namespace

ChameleonPhraseManager::ChameleonPhraseManager(Chameleon* chameleon, LevelTime* level_time)
    : chameleon_(chameleon), level_time_(level_time)
{
    reset();
}

bool ChameleonPhraseManager::is_enabled()
{
    return mascot_listens();
}

void ChameleonPhraseManager::reset()
{
    if (chameleon_)
        chameleon_->clear_phrases();
    // Used from the back: 60 seconds left first.
    thresholds_ = {20.0f, 60.0f};
    last_submit_ = level_time_ ? level_time_->elapsed() : 0.0f;
    quick_submits_ = 0;
    long_word_ = first_long_word;
    was_frozen_ = level_time_ && level_time_->is_frozen();
}

void ChameleonPhraseManager::say(const char* kind)
{
    chameleon_->say(random_skin_text(phrase_key(kind)), phrase_seconds);
}

void ChameleonPhraseManager::on_tick(float)
{
    if (!chameleon_ || !level_time_)
        return;
    if (check_low_time() || check_slow_submit())
        return;
    check_freeze();
}

bool ChameleonPhraseManager::check_low_time()
{
    if (thresholds_.empty())
        return false;
    float& threshold = thresholds_.back();
    if (level_time_->limit() - level_time_->elapsed() > threshold)
        return false;
    // A busy mascot pushes the threshold down: with 60 s left and the mascot talking, the phrase
    // waits until 55 s remain, then 50, and so on.
    if (chameleon_->is_busy()) {
        threshold -= low_time_wait;
        return false;
    }
    thresholds_.pop_back();
    TextArguments arguments;
    const ActiveProfile* profile = active_profile();
    arguments.add("%name%", profile ? profile->name().c_str() : "");
    chameleon_->say(random_skin_text_with_params(phrase_key("low_time"), arguments), phrase_seconds);
    return true;
}

bool ChameleonPhraseManager::check_slow_submit()
{
    const float elapsed = level_time_->elapsed();
    if (elapsed <= last_submit_ + slow_submit_seconds)
        return false;
    // In the same way, a busy mascot puts the slow-submit phrase off by 10 s of level time.
    if (chameleon_->is_busy()) {
        last_submit_ += slow_submit_wait;
        return false;
    }
    last_submit_ = elapsed;
    say("slow_submit");
    return true;
}

void ChameleonPhraseManager::check_freeze()
{
    const bool frozen = level_time_->is_frozen();
    // Only the switch from running to frozen may trigger the phrase, with a one-in-five chance.
    if (!was_frozen_ && frozen && random_chance() < 0.2f)
        say("freeze");
    was_frozen_ = frozen;
}

void ChameleonPhraseManager::on_word_submitted(Word* word)
{
    if (!chameleon_ || !level_time_)
        return;
    const float elapsed = level_time_->elapsed();
    // Submits 2, 3 and 4 s apart each count toward the run; the fourth submit within 5 s passes
    // the count of 3, may say the phrase, and starts the run again.
    if (elapsed - last_submit_ <= quick_submit_seconds) {
        if (++quick_submits_ > quick_submit_count) {
            if (random_chance() < 0.2f && !chameleon_->is_busy())
                say("quick_submit");
            quick_submits_ = 0;
        }
    } else {
        quick_submits_ = 0;
    }
    last_submit_ = elapsed;
    const int length = word ? static_cast<int>(word->letters().size()) : 0;
    // long_word_ only grows, so each phrase needs a longer word than the last, starting above 5
    // letters.
    if (!chameleon_->is_busy() && length > long_word_) {
        say("large_word");
        long_word_ = length;
    }
}

void ChameleonPhraseManager::on_new_row()
{
    if (chameleon_ && !chameleon_->is_busy() && random_chance() < 0.1f)
        say("new_row");
}

} // namespace quarn::lexorb
