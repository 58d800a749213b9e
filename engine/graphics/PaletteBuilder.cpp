/*
 * Builds an exact palette by keeping a sorted table of the distinct values seen so far, each
 * paired with its palette slot. Each pixel is binary-searched in that table, and a new value is
 * inserted in place, so lookups stay logarithmic while palette slots follow the order of first
 * appearance.
 */
#include "engine/graphics/PaletteBuilder.h"

#include <cstddef>

namespace Zesty {

bool BuildPalette(const uint32_t* pixels, int width, int height, uint8_t* indices,
                  uint32_t* palette) {
    const std::size_t n = (width > 0 && height > 0)
                              ? static_cast<std::size_t>(width) * static_cast<std::size_t>(height)
                              : 0;
    // An empty image succeeds without writing to the palette or the indices.
    if (n == 0) return true;
    palette[0] = pixels[0];
    indices[0] = 0;
    if (n == 1) return true;

    // Distinct values found so far, in unsigned order, with their palette entries.
    uint32_t sorted[256];
    uint8_t entry[256];
    sorted[0] = pixels[0];
    entry[0] = 0;
    int count = 1;

    for (std::size_t i = 1; i < n; ++i) {
        const uint32_t value = pixels[i];
        int low = 0;
        int high = count - 1;
        bool found = false;
        while (low <= high) {
            const int middle = (low + high) / 2;
            if (value < sorted[middle]) {
                high = middle - 1;
            } else if (value > sorted[middle]) {
                low = middle + 1;
            } else {
                indices[i] = entry[middle];
                found = true;
                break;
            }
        }
        if (found) continue;
        // A 257th distinct value fails here, after the indices and palette for the earlier pixels
        // are already written.
        if (count == 256) return false;
        int at = low;
        if (at < count && sorted[at] < value) ++at;
        // Larger values shift up one slot so the table stays ascending, and entry moves with them
        // so each value keeps its slot. For example, with sorted {5, 9} and value 7, the search
        // ends at low 1, 9 moves to slot 2, and 7 takes slot 1 with entry 2.
        for (int k = count; k > at; --k) {
            sorted[k] = sorted[k - 1];
            entry[k] = entry[k - 1];
        }
        sorted[at] = value;
        entry[at] = static_cast<uint8_t>(count);
        palette[count] = value;
        indices[i] = static_cast<uint8_t>(count);
        ++count;
    }
    return true;
}

} // namespace Zesty
