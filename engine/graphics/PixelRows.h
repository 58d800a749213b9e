#pragma once
#include <cstdint>

// Row loops of the software blitters for the common untinted cases, using SSE2 where the
// processor has it (the x86-64 baseline). Each gives exactly the result of the per-pixel
// rules in PixelArithmetic.h and PixelBlenders.h.

namespace Zesty::PixelRows {

// Opaque-destination blend of n source pixels, each by its own alpha.
void BlendOverOpaque(const uint32_t* source, uint32_t* dest, int n);

// Additive, source without translucent pixels: each colour channel becomes
// min(255, d + s); fully transparent source pixels add nothing; the alpha stays.
void AddOpaqueSource(const uint32_t* source, uint32_t* dest, int n);

// Additive, source with translucent pixels: each colour channel becomes
// min(255, d + floor(s * sa / 256)); the alpha stays.
void AddScaledByAlpha(const uint32_t* source, uint32_t* dest, int n);

} // namespace Zesty::PixelRows
