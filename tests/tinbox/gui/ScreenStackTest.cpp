/*
 * Checks the screen stack by recording every hook call into one shared log, so each test can
 * compare the exact order of calls. RecordingSystem owns the log and writes its own hooks into it.
 * Each RecordingScreen writes its hooks into that same log by reference, tagged with its name.
 * Push and pop requests are made between updates, and the fixture's update() returns only what a
 * single update logged. The lifetime tests build their own system and screens so they can destroy
 * one of them partway through a test.
 */
#include "tinbox/gui/Screen.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using quarn::screens::Screen;
using quarn::screens::ScreenSystem;
using Log = std::vector<std::string>;

class RecordingSystem : public ScreenSystem {
public:
    void on_push_requested(Screen*) override { log.push_back("sys push requested"); }
    void on_push_modal_requested(Screen*) override { log.push_back("sys modal requested"); }
    void on_pop_requested() override { log.push_back("sys pop requested"); }
    void on_pushed(Screen* screen) override { log.push_back("sys pushed " + name_of(screen)); }
    void on_pushed_modal(Screen* screen) override { log.push_back("sys pushed modal " + name_of(screen)); }
    // Names whatever top_screen() returns while the hook runs; the expected logs show this is
    // still the screen being popped, for example "sys popped B" before "A activate".
    void on_popped() override { log.push_back("sys popped " + name_of(top_screen())); }
    void on_update() override { log.push_back("sys update"); }

    // Gives a screen's name, or "null" for a null pointer or a screen that is not a
    // RecordingScreen; the lifetime tests need this when the top entry has been destroyed.
    std::string name_of(Screen* screen);

    Log log;
};

class RecordingScreen : public Screen {
public:
    // The log reference is bound to the system's log, so a screen that calls any hook after its
    // system is destroyed would write through a dangling reference.
    RecordingScreen(RecordingSystem& system, std::string name)
        : Screen(system), name(std::move(name)), log(system.log)
    {
    }
    void on_show() override { log.push_back(name + " show"); }
    void on_hide() override { log.push_back(name + " hide"); }
    void on_request_noted() override { log.push_back(name + " request noted"); }
    void on_activate() override { log.push_back(name + " activate"); }
    void on_deactivate() override { log.push_back(name + " deactivate"); }
    void on_any_request_noted() override { log.push_back(name + " any request noted"); }
    // Runs on_calc after logging, which lets a test make requests from inside an update.
    void on_calculate() override
    {
        log.push_back(name + " calculate");
        if (on_calc)
            on_calc();
    }

    std::string name;
    Log& log;
    std::function<void()> on_calc;
};

std::string RecordingSystem::name_of(Screen* screen)
{
    auto* recording = dynamic_cast<RecordingScreen*>(screen);
    return recording ? recording->name : "null";
}

class ScreenStackTest : public ::testing::Test {
protected:
    // What the next update does, and nothing before it.
    Log update()
    {
        system.log.clear();
        system.update();
        Log out = system.log;
        system.log.clear();
        return out;
    }

    // Members are destroyed in reverse order, so c, b and a go before the system they refer to.
    RecordingSystem system;
    RecordingScreen a{system, "A"};
    RecordingScreen b{system, "B"};
    RecordingScreen c{system, "C"};
};

TEST_F(ScreenStackTest, PushIsCarriedOutAtTheNextUpdate)
{
    system.push_screen(&a);
    EXPECT_EQ(system.log, Log{"sys push requested"});
    EXPECT_FALSE(system.is_idle());
    EXPECT_TRUE(system.is_empty());
    EXPECT_EQ(system.top_screen(), nullptr);

    // A push logs "sys pushed" and then activate and show, all before the system's own update hook
    // and the calculate pass.
    EXPECT_EQ(update(), (Log{"sys pushed A", "A activate", "A show", "sys update", "A calculate"}));
    EXPECT_TRUE(system.is_idle());
    EXPECT_EQ(system.top_screen(), &a);
    EXPECT_TRUE(a.is_shown());
    EXPECT_FALSE(a.is_modal());
}

TEST_F(ScreenStackTest, PushOverAScreenHidesAndDeactivatesIt)
{
    system.push_screen(&a);
    update();
    system.push_screen(&b);
    // A request made while A is on top is noted to A twice: once as the top screen and once
    // through the any-request hook.
    EXPECT_EQ(system.log, (Log{"sys push requested", "A request noted", "A any request noted"}));
    EXPECT_EQ(update(), (Log{"A hide", "A deactivate", "sys pushed B", "B activate", "B show", "sys update",
                             "B calculate"}));
    EXPECT_FALSE(a.is_shown());
    EXPECT_EQ(system.stack(), (std::vector<Screen*>{&a, &b}));
}

TEST_F(ScreenStackTest, ModalPushKeepsTheScreenBelowShownAndCalculated)
{
    system.push_screen(&a);
    update();
    system.push_modal_screen(&b);
    EXPECT_EQ(system.log, (Log{"sys modal requested", "A request noted", "A any request noted"}));
    // A modal push deactivates A but does not hide it, and calculate runs from the bottom up over
    // every screen that is shown.
    EXPECT_EQ(update(), (Log{"A deactivate", "sys pushed modal B", "B activate", "B show", "sys update",
                             "A calculate", "B calculate"}));
    EXPECT_TRUE(a.is_shown());
    EXPECT_TRUE(b.is_modal());

    // A modal top is not told of requests that concern it only as the top.
    system.pop_screen();
    EXPECT_EQ(system.log, (Log{"sys pop requested", "B any request noted"}));

    // Popping the modal screen activates the one below without a second show.
    EXPECT_EQ(update(), (Log{"B hide", "B deactivate", "sys popped B", "A activate", "sys update", "A calculate"}));
    EXPECT_EQ(system.top_screen(), &a);
    EXPECT_TRUE(b.is_modal()); // never cleared
}

TEST_F(ScreenStackTest, PopShowsTheUncoveredScreenAgain)
{
    system.push_screen(&a);
    system.push_screen(&b);
    update();
    system.pop_screen();
    EXPECT_EQ(update(), (Log{"B hide", "B deactivate", "sys popped B", "A activate", "A show", "sys update",
                             "A calculate"}));
}

TEST_F(ScreenStackTest, PopOnAnEmptyStackDoesNothing)
{
    system.pop_screen();
    EXPECT_EQ(update(), Log{"sys update"});
    EXPECT_TRUE(system.is_empty());
}

TEST_F(ScreenStackTest, PushThenPopBeforeAnUpdateRunsBoth)
{
    system.push_screen(&a);
    update();
    system.push_screen(&b);
    system.pop_screen();
    // Both queued requests run in order within one update, so B is shown and then hidden again
    // before A comes back.
    EXPECT_EQ(update(), (Log{"A hide", "A deactivate", "sys pushed B", "B activate", "B show", "B hide",
                             "B deactivate", "sys popped B", "A activate", "A show", "sys update",
                             "A calculate"}));
}

TEST_F(ScreenStackTest, PopAllEmptiesTheStackTopFirst)
{
    system.push_screen(&a);
    system.push_modal_screen(&b);
    system.push_screen(&c);
    update();
    system.pop_all_screens();
    // No system hook and no request-noted for pop-all; only the any-request hook.
    EXPECT_EQ(system.log, Log{"C any request noted"});
    // Popping C uncovers B, which shows again. Popping B reaches A, which is activated but not
    // shown, because it was still shown under the modal B. No calculate follows, because the stack
    // ends empty.
    EXPECT_EQ(update(), (Log{"C hide", "C deactivate", "sys popped C", "B activate", "B show", "B hide",
                             "B deactivate", "sys popped B", "A activate", "A hide", "A deactivate",
                             "sys popped A", "sys update"}));
    EXPECT_TRUE(system.is_empty());
}

TEST_F(ScreenStackTest, PushingAScreenAlreadyOnTheStackMovesItToTheTop)
{
    system.push_screen(&a);
    system.push_screen(&b);
    update();
    system.push_screen(&b);
    // Pushing the screen that is already on top hides it and pushes it again, and the stack keeps
    // one copy.
    EXPECT_EQ(update(), (Log{"B hide", "B deactivate", "sys pushed B", "B activate", "B show", "sys update",
                             "B calculate"}));
    EXPECT_EQ(system.stack(), (std::vector<Screen*>{&a, &b}));

    // Pushing a lower screen moves it to the top, so {a, b} becomes {b, a}.
    system.push_screen(&a);
    update();
    EXPECT_EQ(system.stack(), (std::vector<Screen*>{&b, &a}));
}

TEST_F(ScreenStackTest, RequestsQueuedDuringAnUpdateWaitForTheNextOne)
{
    system.push_screen(&a);
    update();
    // The lambda clears itself first so that the push happens only once. Because the request is
    // made during calculate, it is queued for the next update rather than carried out in this one.
    a.on_calc = [&] {
        a.on_calc = nullptr;
        system.push_screen(&b);
    };
    update();
    EXPECT_EQ(system.top_screen(), &a);
    // Still queued, so input must keep waiting.
    EXPECT_FALSE(system.is_idle());
    update();
    EXPECT_EQ(system.top_screen(), &b);
    EXPECT_TRUE(system.is_idle());
}

TEST(ScreenLifetimeTest, DestroyingTheShownTopQueuesOnePopAndLeavesANullEntry)
{
    RecordingSystem system;
    RecordingScreen a(system, "A");
    auto b = std::make_unique<RecordingScreen>(system, "B");
    system.push_screen(&a);
    system.push_screen(b.get());
    system.update();
    system.log.clear();

    // Destroying the shown top queues a single pop and leaves nullptr in its slot. top_screen()
    // then returns null while the stack is still not empty.
    b.reset();
    EXPECT_EQ(system.log, (Log{"sys pop requested"}));
    EXPECT_EQ(system.stack(), (std::vector<Screen*>{&a, nullptr}));
    EXPECT_EQ(system.top_screen(), nullptr);
    EXPECT_FALSE(system.is_empty());

    system.log.clear();
    system.update();
    EXPECT_EQ(system.log, (Log{"sys popped null", "A activate", "A show", "sys update", "A calculate"}));
    EXPECT_EQ(system.stack(), (std::vector<Screen*>{&a}));
}

TEST(ScreenLifetimeTest, DestroyingALowerScreenLeavesANullEntryThatPopsPassOver)
{
    RecordingSystem system;
    RecordingScreen a(system, "A");
    auto b = std::make_unique<RecordingScreen>(system, "B");
    RecordingScreen c(system, "C");
    system.push_screen(&a);
    system.push_screen(b.get());
    system.push_screen(&c);
    system.update();
    system.log.clear();

    // Destroying a screen below the top queues nothing and leaves the system idle; only its slot
    // becomes null.
    b.reset();
    EXPECT_TRUE(system.log.empty());
    EXPECT_TRUE(system.is_idle());
    EXPECT_EQ(system.stack(), (std::vector<Screen*>{&a, nullptr, &c}));

    system.pop_screen();
    system.log.clear();
    system.update();
    // A single pop removes C and then the null entry below it in the same update, which uncovers
    // A.
    EXPECT_EQ(system.log, (Log{"C hide", "C deactivate", "sys popped C", "sys popped null", "A activate", "A show",
                               "sys update", "A calculate"}));
}

TEST(ScreenLifetimeTest, DestroyingAScreenDropsTheRequestsThatNameIt)
{
    RecordingSystem system;
    RecordingScreen a(system, "A");
    system.push_screen(&a);
    system.update();
    {
        // Both requests naming this screen are dropped when it goes out of scope, so the next
        // update changes nothing.
        RecordingScreen gone(system, "gone");
        system.push_screen(&gone);
        system.push_modal_screen(&gone);
    }
    system.log.clear();
    system.update();
    EXPECT_EQ(system.log, (Log{"sys update", "A calculate"}));
    EXPECT_EQ(system.stack(), (std::vector<Screen*>{&a}));
}

TEST(ScreenLifetimeTest, AScreenMayOutliveItsSystem)
{
    auto system = std::make_unique<RecordingSystem>();
    RecordingScreen a(*system, "A");
    system->push_screen(&a);
    system->update();
    system.reset();
    EXPECT_EQ(a.system(), nullptr);
}

TEST(ScreenShownTest, SetShownCallsTheHooksOnlyOnAChange)
{
    RecordingSystem system;
    RecordingScreen a(system, "A");
    // Only the first set_shown(true) and the first hide() after it change the state, so only two
    // hooks run.
    a.set_shown(false);
    a.hide();
    a.set_shown(true);
    a.set_shown(true);
    a.hide();
    a.hide();
    EXPECT_EQ(system.log, (Log{"A show", "A hide"}));
}

} // namespace
