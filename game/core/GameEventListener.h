#pragma once
#include <string>

namespace quarn::lexorb {

class Bonus;
class Word;

// The twelve things a running game tells the rest of the program. Every event does
// nothing by default, so a listener overrides only what it needs. Pointers passed in are
// valid for the call only and never owned by the listener.
class GameEventListener {
public:
    virtual ~GameEventListener() = default;

    virtual void on_level_start() {}
    virtual void on_level_restart() {}
    virtual void on_level_complete() {}
    virtual void on_level_failed() {}
    virtual void on_tick(float seconds) { (void)seconds; }
    virtual void on_bonus_appeared(Bonus* bonus) { (void)bonus; }
    virtual void on_bonus_used(Bonus* bonus) { (void)bonus; }
    virtual void on_bonus_removed(Bonus* bonus) { (void)bonus; }
    virtual void on_word_submitted(Word* word) { (void)word; }
    virtual void on_letters_removed(const std::string& letters) { (void)letters; }
    virtual void on_new_row() {}
    // counted: whether the points count toward tasks that count points.
    virtual void on_points(int points, bool counted) { (void)points, (void)counted; }

    // Asked anew before every event; a disabled listener hears nothing.
    virtual bool is_enabled() { return true; }
};

} // namespace quarn::lexorb
