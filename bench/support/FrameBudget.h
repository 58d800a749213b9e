#pragma once
// What the per-frame benchmarks measure against: the allocations made through the global
// operator new, and four full-screen 800x600 SDL_BlitSurface alpha blends.
#include <chrono>

struct SDL_Surface;

namespace benchsupport {

// Allocations through the global operator new so far. Linking this pulls in the counting
// operator new; programs that do not ask keep the standard one.
long allocation_count();

double seconds(std::chrono::steady_clock::time_point from, std::chrono::steady_clock::time_point to);

// Two 800x600 ARGB surfaces, the source half transparent and blended.
class FourBlends {
public:
    FourBlends();
    ~FourBlends();
    FourBlends(const FourBlends&) = delete;
    FourBlends& operator=(const FourBlends&) = delete;

    // Blends the source over the whole target four times; returns the seconds taken.
    double run();

private:
    SDL_Surface* source_;
    SDL_Surface* target_;
};

} // namespace benchsupport
