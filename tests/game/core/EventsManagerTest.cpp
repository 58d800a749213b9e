/*
 * Checks that the events manager passes each game event, with its arguments, to every registered
 * and enabled listener in ascending address order. It also checks that the manager copes with
 * listeners being added, removed, destroyed or cleared from inside a handler. Recorder listeners
 * append "name:event" to one shared log vector, and each test compares that log with the list
 * built by address_order. A Recorder's optional hook runs after its entry is logged, which is how
 * tests change the manager in the middle of an event.
 */
#include "game/core/EventsManager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using quarn::lexorb::Bonus;
using quarn::lexorb::EventsManager;
using quarn::lexorb::GameEventListener;
using quarn::lexorb::Word;

// Writes "<name>:<event>" for every event it hears into a shared log; a hook may run
// inside any handler.
class Recorder : public GameEventListener {
public:
    // Default construction lets the fixture hold four recorders in a std::array. Such a recorder
    // must be bound before it hears anything, since note writes through log_.
    Recorder() = default;
    Recorder(std::vector<std::string>* log, std::string name) : log_(log), name_(std::move(name)) {}
    void bind(std::vector<std::string>* log, std::string name)
    {
        log_ = log;
        name_ = std::move(name);
    }

    void on_level_start() override { note("start"); }
    void on_level_restart() override { note("restart"); }
    void on_level_complete() override { note("complete"); }
    void on_level_failed() override { note("failed"); }
    void on_tick(float seconds) override { note("tick " + std::to_string(seconds)); }
    void on_bonus_appeared(Bonus* bonus) override { note("appeared " + address(bonus)); }
    void on_bonus_used(Bonus* bonus) override { note("used " + address(bonus)); }
    void on_bonus_removed(Bonus* bonus) override { note("removed " + address(bonus)); }
    void on_word_submitted(Word* word) override { note("word " + address(word)); }
    void on_letters_removed(const std::string& letters) override { note("letters " + letters); }
    void on_new_row() override { note("row"); }
    void on_points(int points, bool counted) override
    {
        note("points " + std::to_string(points) + (counted ? " counted" : " not counted"));
    }
    bool is_enabled() override { return enabled; }

    bool enabled = true;
    std::function<void()> hook;

private:
    // Pointers become only "set" or "null", so expected log lines never depend on real addresses
    // and the Recorder never reads through them.
    static std::string address(const void* p) { return p ? "set" : "null"; }
    // The entry is written before the hook runs, so a listener that changes the manager is still
    // logged as having heard the event that led to the change.
    void note(const std::string& event)
    {
        log_->push_back(name_ + ":" + event);
        if (hook)
            hook();
    }

    std::vector<std::string>* log_ = nullptr;
    std::string name_;
};

class EventsManagerTest : public ::testing::Test {
protected:
    // Names the four listeners "a" to "d" by their index in the array.
    void SetUp() override
    {
        for (std::size_t i = 0; i < listeners.size(); ++i)
            listeners[i].bind(&log, std::string(1, static_cast<char>('a' + i)));
    }

    // The names of the listeners in the order of their addresses.
    std::vector<std::string> address_order(std::vector<Recorder*> chosen, const std::string& event) const
    {
        // chosen is taken by value, so sorting by pointer value leaves the caller's list
        // untouched; for elements of one array this is also index order.
        std::sort(chosen.begin(), chosen.end());
        std::vector<std::string> out;
        for (Recorder* r : chosen)
            out.push_back(name_of(r) + ":" + event);
        return out;
    }
    // Only valid for pointers into listeners, because the name comes from the element's index:
    // &listeners[2] gives "c".
    std::string name_of(const Recorder* r) const { return std::string(1, static_cast<char>('a' + (r - listeners.data()))); }

    std::vector<std::string> log;
    std::array<Recorder, 4> listeners;
    // Declared after listeners, so the manager is destroyed before the recorders it points at.
    EventsManager events;
};

TEST_F(EventsManagerTest, EveryEventReachesEveryListenerInAddressOrderWithItsArguments)
{
    // Registered from the highest address down: the order heard is still by address.
    for (auto it = listeners.rbegin(); it != listeners.rend(); ++it)
        events.add_listener(&*it);
    std::vector<Recorder*> all;
    for (Recorder& r : listeners)
        all.push_back(&r);

    // Any non-null pointer serves, since Recorder only tests it against null.
    const auto bonus = reinterpret_cast<Bonus*>(&log);
    const auto word = reinterpret_cast<Word*>(&log);
    const std::vector<std::pair<std::function<void()>, std::string>> cases = {
        {[&] { events.on_level_start(); }, "start"},
        {[&] { events.on_level_restart(); }, "restart"},
        {[&] { events.on_level_complete(); }, "complete"},
        {[&] { events.on_level_failed(); }, "failed"},
        {[&] { events.on_tick(0.033f); }, "tick " + std::to_string(0.033f)},
        {[&] { events.on_bonus_appeared(bonus); }, "appeared set"},
        {[&] { events.on_bonus_used(bonus); }, "used set"},
        {[&] { events.on_bonus_removed(nullptr); }, "removed null"},
        {[&] { events.on_word_submitted(word); }, "word set"},
        {[&] { events.on_letters_removed("cat"); }, "letters cat"},
        {[&] { events.on_new_row(); }, "row"},
        {[&] { events.on_points(120, true); }, "points 120 counted"},
        {[&] { events.on_points(7, false); }, "points 7 not counted"},
    };
    // Each case starts with an empty log, so a line heard by the wrong listener, or heard twice,
    // fails that case alone, named by the streamed event text.
    for (const auto& [raise, event] : cases) {
        log.clear();
        raise();
        EXPECT_EQ(log, address_order(all, event)) << event;
    }
}

TEST_F(EventsManagerTest, NoListenersMeansNothingHappens)
{
    events.on_level_start();
    events.on_points(5, true);
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(events.listener_count(), 0u);
}

TEST_F(EventsManagerTest, ADisabledListenerHearsNothingUntilEnabledAgain)
{
    events.add_listener(&listeners[0]);
    events.add_listener(&listeners[1]);
    // is_enabled is asked at each event, so flipping the flag takes effect on the next event
    // without registering again.
    listeners[1].enabled = false;
    events.on_new_row();
    EXPECT_EQ(log, address_order({&listeners[0]}, "row"));

    log.clear();
    listeners[1].enabled = true;
    events.on_new_row();
    EXPECT_EQ(log, address_order({&listeners[0], &listeners[1]}, "row"));
}

TEST_F(EventsManagerTest, AListenerAddedTwiceHearsEachEventOnce)
{
    events.add_listener(&listeners[2]);
    // The second add of the same pointer is ignored: one entry and a count of one.
    events.add_listener(&listeners[2]);
    events.on_level_failed();
    EXPECT_EQ(log, std::vector<std::string>{"c:failed"});
    EXPECT_EQ(events.listener_count(), 1u);
}

TEST_F(EventsManagerTest, RemovingAnUnknownListenerChangesNothing)
{
    events.add_listener(&listeners[0]);
    // Neither an unregistered listener nor a null pointer is an error, and the registered listener
    // keeps hearing.
    events.remove_listener(&listeners[3]);
    events.remove_listener(nullptr);
    EXPECT_EQ(events.listener_count(), 1u);
    events.on_level_complete();
    EXPECT_EQ(log, std::vector<std::string>{"a:complete"});
}

TEST_F(EventsManagerTest, ClearRemovesEveryListenerAndLeavesThemAlive)
{
    for (Recorder& r : listeners)
        events.add_listener(&r);
    // clear only forgets the pointers; the recorders are fixture members and stay usable.
    events.clear();
    events.on_level_start();
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(events.listener_count(), 0u);
}

// Changes made by a handler: an added listener hears the next event, a removed one
// hears nothing more, and no other listener is skipped.
TEST_F(EventsManagerTest, ListenersAddedInsideAHandlerHearTheNextEvent)
{
    events.add_listener(&listeners[0]);
    events.add_listener(&listeners[1]);
    // Both hooks add the same two listeners, so the adds made by the second hook are duplicates
    // and change nothing.
    for (int i = 0; i < 2; ++i)
        listeners[i].hook = [this] {
            events.add_listener(&listeners[2]);
            events.add_listener(&listeners[3]);
        };
    events.on_new_row();
    // The listeners added during the event do not hear that event.
    EXPECT_EQ(log, address_order({&listeners[0], &listeners[1]}, "row"));

    log.clear();
    // With the hooks cleared, the second event shows only who is registered now.
    listeners[0].hook = listeners[1].hook = nullptr;
    events.on_new_row();
    EXPECT_EQ(log, address_order({&listeners[0], &listeners[1], &listeners[2], &listeners[3]}, "row"));
}

TEST_F(EventsManagerTest, ListenersRemovedInsideAHandlerHearNothingMoreAndNoOtherIsSkipped)
{
    for (Recorder& r : listeners)
        events.add_listener(&r);
    std::vector<Recorder*> order{&listeners[0], &listeners[1], &listeners[2], &listeners[3]};
    std::sort(order.begin(), order.end());
    // The first listener heard removes itself and the last one.
    Recorder* first = order.front();
    Recorder* last = order.back();
    // This runs inside the first handler: the listener removes itself while it is being called,
    // and removes the last listener before its turn comes.
    first->hook = [&] {
        events.remove_listener(first);
        events.remove_listener(last);
    };
    events.on_level_start();
    // The middle two are still heard after the removal, so removing an earlier entry skips no one.
    EXPECT_EQ(log, address_order({order[0], order[1], order[2]}, "start"));

    log.clear();
    events.on_level_start();
    EXPECT_EQ(log, address_order({order[1], order[2]}, "start"));
}

TEST_F(EventsManagerTest, AListenerRemovedAndDestroyedInsideAHandlerIsNeverCalled)
{
    // The recorders are heap-allocated so a handler can destroy them. Their address order is not
    // known beforehand, so the test checks counts, not names.
    std::vector<std::unique_ptr<Recorder>> owned;
    for (int i = 0; i < 3; ++i) {
        owned.push_back(std::make_unique<Recorder>(&log, "x" + std::to_string(i)));
        events.add_listener(owned.back().get());
    }
    // Whoever hears first removes and destroys the others.
    for (auto& r : owned)
        r->hook = [&, self = r.get()] {
            // self is this recorder's own pointer. owned is captured by reference, so entries
            // already reset to null are skipped.
            for (auto& other : owned)
                if (other && other.get() != self) {
                    events.remove_listener(other.get());
                    // The recorder is removed before it is reset, so the manager holds no pointer
                    // to the freed recorder while the event goes on.
                    other.reset();
                }
        };
    events.on_tick(0.5f);
    // A single log line shows that neither destroyed recorder was called after the first handler
    // ran.
    EXPECT_EQ(log.size(), 1u);
    EXPECT_EQ(events.listener_count(), 1u);
}

TEST_F(EventsManagerTest, ClearInsideAHandlerEndsTheEvent)
{
    for (Recorder& r : listeners)
        events.add_listener(&r);
    std::vector<Recorder*> order{&listeners[0], &listeners[1], &listeners[2], &listeners[3]};
    std::sort(order.begin(), order.end());
    // The first listener heard clears the manager, so none of the other three hear this event.
    order.front()->hook = [this] { events.clear(); };
    events.on_word_submitted(nullptr);
    EXPECT_EQ(log, address_order({order.front()}, "word null"));
}

} // namespace
