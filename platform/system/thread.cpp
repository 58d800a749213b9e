#include "platform/system/thread.h"

#include <atomic>
#include <pthread.h>
#include <thread>

namespace platform {

namespace {

std::atomic<ThreadStartHook> gStartHook{nullptr};
std::atomic<ThreadEndHook> gEndHook{nullptr};

// Runs the hooks around a thread's body, the end hook also when the body throws.
class HookScope {
public:
    HookScope() : end_(gEndHook.load())
    {
        if (ThreadStartHook start = gStartHook.load())
            data_ = start();
    }
    ~HookScope()
    {
        if (end_)
            end_(data_);
    }
    HookScope(const HookScope&) = delete;
    HookScope& operator=(const HookScope&) = delete;

private:
    ThreadEndHook end_;
    void* data_ = nullptr;
};

} // namespace

void set_thread_hooks(ThreadStartHook start, ThreadEndHook end)
{
    gEndHook = end;
    gStartHook = start;
}

struct Thread::Impl {
    std::thread thread;
};

Thread::Thread() = default;

Thread::Thread(std::function<void()> body) : impl_(std::make_unique<Impl>())
{
    impl_->thread = std::thread([body = std::move(body)] {
        HookScope hooks;
        body();
    });
}

Thread::~Thread()
{
    if (joinable())
        join();
}

Thread::Thread(Thread&&) noexcept = default;

Thread& Thread::operator=(Thread&& other) noexcept
{
    if (this != &other) {
        if (joinable())
            join();
        impl_ = std::move(other.impl_);
    }
    return *this;
}

bool Thread::joinable() const
{
    return impl_ && impl_->thread.joinable();
}

void Thread::join()
{
    if (joinable())
        impl_->thread.join();
}

void Thread::set_priority(ThreadPriority)
{
    // Ordinary processes may not raise their priority on Linux; the schedulers' default
    // serves the cursor and loading threads well enough.
}

std::uint64_t current_thread_id()
{
    return static_cast<std::uint64_t>(pthread_self());
}

void set_current_thread_priority(ThreadPriority) {}

} // namespace platform
