/*
 * Builds and keeps the composed cell pictures in one process-wide instance, keyed by letter, state
 * bits and price group. The first get for a key draws the layers onto a new memory image and
 * stores it, and later calls return the same pointer. clear frees every image, so pointers handed
 * out earlier must not be used afterwards.
 */
#include "game/cells/CellImageCache.h"

#include "engine/graphics/Graphics.h"
#include "engine/graphics/MemoryImage.h"
#include "game/board/Cell.h"
#include "game/cells/SimpleCellSkin.h"

namespace quarn::lexorb {

namespace {

Zesty::Image* background(std::uint32_t state, CellSkin& skin)
{
    // The first matching bit wins: a cell both selected and valid gets the selected background.
    if (state & cell_selected)
        return skin.selected();
    if (state & cell_normal)
        return skin.normal();
    if (state & cell_valid)
        return skin.valid();
    if (state & cell_invalid)
        return skin.invalid();
    return nullptr;
}

} // namespace

CellImageCache& CellImageCache::instance()
{
    static CellImageCache cache;
    return cache;
}

Zesty::Image* CellImageCache::get(char letter, std::uint32_t state, int price_group, Zesty::Point size,
    CellSkin& skin)
{
    // operator[] creates the inner maps and an empty slot on a miss, and the drawing below fills
    // that slot.
    std::unique_ptr<Zesty::MemoryImage>& slot = images_[letter][state][price_group];
    if (slot)
        return slot.get();
    auto image = std::make_unique<Zesty::MemoryImage>();
    // The size is used only when the picture is first made; a later request with another size gets
    // the first picture.
    image->Create(size.mX, size.mY);
    Zesty::Graphics graphics(image.get());
    // DrawImage draws nothing for a missing piece.
    graphics.DrawImage(background(state, skin), 0, 0);
    if (state & cell_active)
        graphics.DrawImage(skin.active(), 0, 0);
    graphics.DrawImage(skin.price_mark(price_group), 0, 0);
    if (state & cell_from_star)
        graphics.DrawImage(skin.star(), 0, 0);
    graphics.DrawImage(skin.glyph(letter), 0, 0);
    slot = std::move(image);
    return slot.get();
}

Zesty::Image* CellImageCache::get(const Cell& cell, CellSkin& skin)
{
    return get(cell.letter(), cell.flags(), cell.price_group(), cell.size(), skin);
}

void CellImageCache::clear()
{
    images_.clear();
}

std::size_t CellImageCache::image_count() const
{
    std::size_t count = 0;
    // Counts every stored slot across all letters and states.
    for (const auto& [letter, states] : images_) {
        for (const auto& [state, slots] : states)
            count += slots.size();
    }
    return count;
}

} // namespace quarn::lexorb
