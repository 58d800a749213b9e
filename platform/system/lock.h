#pragma once
#include <mutex>

namespace platform {

// Stands for the original's critical section: recursive, so the thread that holds it
// may enter again. Satisfies Lockable, so std::lock_guard and std::unique_lock work.
class RecursiveLock {
public:
    RecursiveLock() = default;
    RecursiveLock(const RecursiveLock&) = delete;
    RecursiveLock& operator=(const RecursiveLock&) = delete;

    void lock() { mutex_.lock(); }
    bool try_lock() { return mutex_.try_lock(); }
    void unlock() { mutex_.unlock(); }

private:
    std::recursive_mutex mutex_;
};

using LockGuard = std::lock_guard<RecursiveLock>;

} // namespace platform
