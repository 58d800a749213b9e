#pragma once
#include <cstdint>
#include <functional>
#include <memory>

namespace platform {

enum class ThreadPriority { Normal, AboveNormal, Highest };

// A joinable thread running one function. Destroying a running thread joins it.
class Thread {
public:
    Thread();
    explicit Thread(std::function<void()> body);
    ~Thread();
    Thread(Thread&&) noexcept;
    Thread& operator=(Thread&&) noexcept;
    Thread(const Thread&) = delete;
    Thread& operator=(const Thread&) = delete;

    bool joinable() const;
    void join();
    // Priorities are a hint; where the system refuses them the call does nothing.
    void set_priority(ThreadPriority priority);

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// A number naming the calling thread, stable for its lifetime.
std::uint64_t current_thread_id();
void set_current_thread_priority(ThreadPriority priority);

// Run on every Thread as it starts, before its body, and as it ends; what the start hook
// returns is handed to the end hook. The crash catcher gives each thread a signal stack
// of its own this way. Set before the threads start; null hooks do nothing.
using ThreadStartHook = void* (*)();
using ThreadEndHook = void (*)(void*);
void set_thread_hooks(ThreadStartHook start, ThreadEndHook end);

} // namespace platform
