/*
 * Pins the calling thread to processor 0 by setting its affinity mask to just that one processor.
 */
#include "platform/system/thread_affinity.h"

#include <pthread.h>
#include <sched.h>

namespace platform {

bool pin_current_thread_to_first_processor()
{
    cpu_set_t set;
    CPU_ZERO(&set);
    CPU_SET(0, &set);
    return pthread_setaffinity_np(pthread_self(), sizeof(set), &set) == 0;
}

} // namespace platform
