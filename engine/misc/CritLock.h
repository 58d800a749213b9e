#pragma once
#include "platform/system/lock.h"

namespace Zesty {

// Owns one critical section: recursive, so the holding thread may enter again. Holders
// enter and leave it around the code it guards; lock/unlock make it usable with
// std::lock_guard.
class CritLock {
public:
    CritLock() = default;
    CritLock(const CritLock&) = delete;
    CritLock& operator=(const CritLock&) = delete;

    void Enter() { lock_.lock(); }
    bool TryEnter() { return lock_.try_lock(); }
    void Leave() { lock_.unlock(); }

    void lock() { lock_.lock(); }
    bool try_lock() { return lock_.try_lock(); }
    void unlock() { lock_.unlock(); }

private:
    platform::RecursiveLock lock_;
};

} // namespace Zesty
