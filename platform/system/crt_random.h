#pragma once

namespace platform {

// The program's C-runtime-style generator: state = state x 214013 + 2531011, result
// bits 16 to 30 of the state, range 0 to 32767. One process-wide state, 1 until seeded,
// meant for the main thread. The C library's rand() is never used.
constexpr int crt_rand_max = 32767;

void crt_srand(unsigned int seed);
int crt_rand();

} // namespace platform
