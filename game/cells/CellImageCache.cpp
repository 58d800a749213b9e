#include "game/cells/CellImageCache.h"

#include "engine/graphics/Graphics.h"
#include "engine/graphics/MemoryImage.h"
#include "game/cells/SimpleCellSkin.h"

namespace quarn::lexorb {

namespace {

enum StateBit : std::uint32_t {
    bit_normal = 1,
    bit_active = 2,
    bit_valid = 4,
    bit_invalid = 8,
    bit_selected = 16,
    bit_from_star = 32,
};

Zesty::Image* background(std::uint32_t state, CellSkin& skin)
{
    if (state & bit_selected)
        return skin.selected();
    if (state & bit_normal)
        return skin.normal();
    if (state & bit_valid)
        return skin.valid();
    if (state & bit_invalid)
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
    std::unique_ptr<Zesty::MemoryImage>& slot = images_[letter][state][price_group];
    if (slot)
        return slot.get();
    auto image = std::make_unique<Zesty::MemoryImage>();
    image->Create(size.mX, size.mY);
    Zesty::Graphics graphics(image.get());
    // DrawImage draws nothing for a missing piece.
    graphics.DrawImage(background(state, skin), 0, 0);
    if (state & bit_active)
        graphics.DrawImage(skin.active(), 0, 0);
    graphics.DrawImage(skin.price_mark(price_group), 0, 0);
    if (state & bit_from_star)
        graphics.DrawImage(skin.star(), 0, 0);
    graphics.DrawImage(skin.glyph(letter), 0, 0);
    slot = std::move(image);
    return slot.get();
}

void CellImageCache::clear()
{
    images_.clear();
}

std::size_t CellImageCache::image_count() const
{
    std::size_t count = 0;
    for (const auto& [letter, states] : images_) {
        for (const auto& [state, slots] : states)
            count += slots.size();
    }
    return count;
}

} // namespace quarn::lexorb
