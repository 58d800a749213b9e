/*
 * Forwards each game event to listeners kept as a set of unowned pointers. Every on_ method wraps
 * its call in a lambda and hands it to dispatch. dispatch walks a copy of the set and checks each
 * listener against the live set before calling it.
 */
#include "game/core/EventsManager.h"

#include <vector>

namespace quarn::lexorb {

void EventsManager::add_listener(GameEventListener* listener)
{
    // Null is ignored; the set drops duplicates.
    if (listener)
        listeners_.insert(listener);
}

void EventsManager::remove_listener(GameEventListener* listener)
{
    listeners_.erase(listener);
}

void EventsManager::clear()
{
    listeners_.clear();
}

template <class Call>
void EventsManager::dispatch(Call call)
{
    // A handler may change the set; the event goes over a copy taken before it starts,
    // and a listener removed meanwhile (perhaps destroyed) is not called.
    const std::vector<GameEventListener*> listeners(listeners_.begin(), listeners_.end());
    for (GameEventListener* listener : listeners) {
        if (!listeners_.count(listener))
            continue;
        // A disabled listener stays registered but is skipped.
        if (listener->is_enabled())
            call(*listener);
    }
}

void EventsManager::on_level_start()
{
    dispatch([](GameEventListener& l) { l.on_level_start(); });
}

void EventsManager::on_level_restart()
{
    dispatch([](GameEventListener& l) { l.on_level_restart(); });
}

void EventsManager::on_level_complete()
{
    dispatch([](GameEventListener& l) { l.on_level_complete(); });
}

void EventsManager::on_level_failed()
{
    dispatch([](GameEventListener& l) { l.on_level_failed(); });
}

void EventsManager::on_tick(float seconds)
{
    dispatch([seconds](GameEventListener& l) { l.on_tick(seconds); });
}

void EventsManager::on_bonus_appeared(Bonus* bonus)
{
    dispatch([bonus](GameEventListener& l) { l.on_bonus_appeared(bonus); });
}

void EventsManager::on_bonus_used(Bonus* bonus)
{
    dispatch([bonus](GameEventListener& l) { l.on_bonus_used(bonus); });
}

void EventsManager::on_bonus_removed(Bonus* bonus)
{
    dispatch([bonus](GameEventListener& l) { l.on_bonus_removed(bonus); });
}

void EventsManager::on_word_submitted(Word* word)
{
    dispatch([word](GameEventListener& l) { l.on_word_submitted(word); });
}

void EventsManager::on_letters_removed(const std::string& letters)
{
    // The letters go by reference; dispatch finishes before this returns, so the reference stays
    // valid.
    dispatch([&letters](GameEventListener& l) { l.on_letters_removed(letters); });
}

void EventsManager::on_new_row()
{
    dispatch([](GameEventListener& l) { l.on_new_row(); });
}

void EventsManager::on_points(int points, bool counted)
{
    dispatch([points, counted](GameEventListener& l) { l.on_points(points, counted); });
}

} // namespace quarn::lexorb
