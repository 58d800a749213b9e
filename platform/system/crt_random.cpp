#include "platform/system/crt_random.h"

#include <atomic>
#include <cstdint>

namespace platform {

namespace {
// Atomic only so that a stray call from another thread is not undefined behaviour;
// the sequence is meant for one thread.
std::atomic<std::uint32_t> crt_state{1};
} // namespace

void crt_srand(unsigned int seed)
{
    crt_state.store(static_cast<std::uint32_t>(seed), std::memory_order_relaxed);
}

int crt_rand()
{
    const std::uint32_t next = crt_state.load(std::memory_order_relaxed) * 214013u + 2531011u;
    crt_state.store(next, std::memory_order_relaxed);
    return static_cast<int>((next >> 16) & 0x7FFF);
}

} // namespace platform
