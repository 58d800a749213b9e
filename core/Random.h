#pragma once

// The program's random conventions over the C-runtime-style generator (0 to 32767).
namespace quarn {

// The generator's value scaled to 0..1: compared with a threshold to decide a chance.
float random_chance();

// An index among n items: the integer part of value x (n - 1) / 32767 + 0.5, so the
// first and the last item come up half as often as the others. 0 for n <= 1, without
// drawing a value.
int random_index(int n);

// The index rule for a given generator value, for callers and tests that hold the
// value already.
int random_index_of(int value, int n);

} // namespace quarn
