#pragma once
#include "engine/graphics/Point.h"

#include <cstdint>
#include <map>
#include <memory>

namespace Zesty {
class Image;
class MemoryImage;
} // namespace Zesty

namespace quarn::lexorb {

class Cell;
class CellSkin;

// The composed cell pictures of the process: one per letter, state bits and price group,
// made at the first request and kept until clear. Every cell of a game has the same size
// and skin, so neither is part of the key.
class CellImageCache {
public:
    static CellImageCache& instance();

    // The picture of a cell of that letter, state and group, size size: the background
    // (selected, else normal, else valid, else invalid), the hover overlay, the price
    // mark, the star mark and the letter, skipping what the skin lacks.
    Zesty::Image* get(char letter, std::uint32_t state, int price_group, Zesty::Point size, CellSkin& skin);
    // The picture for the cell's letter, state bits and price group, at the cell's size.
    Zesty::Image* get(const Cell& cell, CellSkin& skin);
    void clear();
    std::size_t image_count() const;

private:
    // Slots by price group, for one letter and state.
    using Slots = std::map<int, std::unique_ptr<Zesty::MemoryImage>>;
    std::map<char, std::map<std::uint32_t, Slots>> images_;
};

} // namespace quarn::lexorb
