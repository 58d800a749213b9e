/*
 * Tests Stopwatch timing with real sleeps, checks that GlobalStopwatch always hands back the same
 * object, and tests CritLock. CritLock is a lock its holding thread may enter again, and no other
 * thread can take it until every Enter is matched by a Leave. CritLock also works with
 * std::lock_guard.
 */
#include "engine/misc/CritLock.h"
#include "engine/misc/Stopwatch.h"

#include "platform/system/clock.h"
#include "platform/system/thread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>

using Zesty::CritLock;
using Zesty::Stopwatch;

TEST(Stopwatch, NewIsStoppedAtZero)
{
    Stopwatch s;
    EXPECT_FALSE(s.IsRunning());
    EXPECT_EQ(s.DurationMs(), 0.0);
    s.End(); // without Begin: nothing changes
    EXPECT_EQ(s.DurationMs(), 0.0);
    EXPECT_FALSE(s.IsRunning());
}

TEST(Stopwatch, GrowsWhileRunningAndHoldsAfterEnd)
{
    Stopwatch s;
    s.Begin();
    EXPECT_TRUE(s.IsRunning());
    platform::sleep_ms(3);
    const double a = s.DurationMs();
    platform::sleep_ms(3);
    const double b = s.DurationMs();
    // A 3 ms sleep is checked only against 2 ms, leaving room for a coarse clock.
    EXPECT_GE(a, 2.0);
    EXPECT_GT(b, a);
    s.End();
    EXPECT_FALSE(s.IsRunning());
    const double c = s.DurationMs();
    EXPECT_GE(c, b);
    platform::sleep_ms(3);
    // After End the duration is frozen, and a second End does not move it.
    EXPECT_EQ(s.DurationMs(), c);
    s.End();
    EXPECT_EQ(s.DurationMs(), c);

    // Begin again restarts from the new start.
    s.Begin();
    // A start made just now measures less than the earlier run of at least 2 ms.
    EXPECT_LT(s.DurationMs(), c);
}

TEST(Stopwatch, GlobalInstanceIsShared)
{
    EXPECT_EQ(&Zesty::GlobalStopwatch(), &Zesty::GlobalStopwatch());
}

TEST(CritLock, RecursiveForItsHolderExclusiveForOthers)
{
    CritLock lock;
    lock.Enter();
    lock.Enter();
    // Starts true, so a thread that never wrote it would fail the check.
    std::atomic<bool> otherGot{true};
    {
        platform::Thread t([&] { otherGot = lock.TryEnter(); });
        t.join();
    }
    EXPECT_FALSE(otherGot);
    // Two Leaves match the two Enters; only then can another thread take the lock.
    lock.Leave();
    lock.Leave();
    {
        platform::Thread t([&] {
            otherGot = lock.TryEnter();
            // The thread leaves the lock if it got it, so the lock ends unheld.
            if (otherGot)
                lock.Leave();
        });
        t.join();
    }
    EXPECT_TRUE(otherGot);
}

TEST(CritLock, GuardsSharedCounter)
{
    CritLock lock;
    int counter = 0;
    auto work = [&] {
        for (int i = 0; i < 10000; ++i) {
            std::lock_guard<CritLock> guard(lock);
            ++counter;
        }
    };
    {
        platform::Thread a(work);
        platform::Thread b(work);
    }
    // Read after the block that holds both threads; 20000 is 2 x 10000 with no increment lost.
    EXPECT_EQ(counter, 20000);
}
