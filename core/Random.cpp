/*
 * Wraps the platform generator: a value scaled to 0..1 for chances, and an index rounded from
 * value times (n - 1) over 32767.
 */
#include "core/Random.h"

#include "platform/system/crt_random.h"

namespace quarn {

float random_chance()
{
    return static_cast<float>(platform::crt_rand()) / 32767.0f;
}

int random_index_of(int value, int n)
{
    if (n <= 1)
        return 0;
    return static_cast<int>(static_cast<double>(value) * (n - 1) / 32767.0 + 0.5);
}

int random_index(int n)
{
    if (n <= 1)
        return 0;
    return random_index_of(platform::crt_rand(), n);
}

} // namespace quarn
