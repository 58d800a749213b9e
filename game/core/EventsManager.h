#pragma once
#include "game/core/GameEventListener.h"

#include <set>

namespace quarn::lexorb {

// Passes each event to every registered, enabled listener, in the order of the
// listeners' addresses. The manager holds the listeners without owning them.
//
// Listeners may be added or removed from inside a handler: an event goes to the
// listeners registered when it was raised, less those removed meanwhile, so a listener
// added during an event hears the next one and a removed listener hears nothing more.
class EventsManager : public GameEventListener {
public:
    EventsManager() = default;
    EventsManager(const EventsManager&) = delete;
    EventsManager& operator=(const EventsManager&) = delete;

    // Adding a registered listener or removing an unknown one changes nothing.
    void add_listener(GameEventListener* listener);
    void remove_listener(GameEventListener* listener);
    void clear();

    bool has_listener(GameEventListener* listener) const { return listeners_.count(listener) != 0; }
    std::size_t listener_count() const { return listeners_.size(); }

    void on_level_start() override;
    void on_level_restart() override;
    void on_level_complete() override;
    void on_level_failed() override;
    void on_tick(float seconds) override;
    void on_bonus_appeared(Bonus* bonus) override;
    void on_bonus_used(Bonus* bonus) override;
    void on_bonus_removed(Bonus* bonus) override;
    void on_word_submitted(Word* word) override;
    void on_letters_removed(const std::string& letters) override;
    void on_new_row() override;
    void on_points(int points, bool counted) override;

private:
    template <class Call>
    void dispatch(Call call);

    std::set<GameEventListener*> listeners_;
};

} // namespace quarn::lexorb
