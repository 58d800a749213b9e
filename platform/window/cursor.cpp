/*
 * Holds cursor descriptions and makes SDL cursors from them lazily. The factories only record a
 * shape or copy the masks, and native creates the SDL cursor on its first call and caches it in
 * native_, which the destructor frees. Before SDL's video subsystem is initialised, native returns
 * null and tries again on the next call.
 */
#include "platform/window/cursor.h"

#include <SDL.h>

namespace platform {

std::unique_ptr<Cursor> Cursor::system(SystemCursor shape)
{
    std::unique_ptr<Cursor> c(new Cursor);
    c->shape_ = shape;
    return c;
}

std::unique_ptr<Cursor> Cursor::monochrome(int width, int height, const std::uint8_t* and_mask, const std::uint8_t* xor_mask,
                                           int hot_x, int hot_y)
{
    // Besides the header's limits, both sides are capped at 256 and null masks are refused.
    if (width <= 0 || height <= 0 || width % 8 != 0 || width > 256 || height > 256 || !and_mask || !xor_mask || hot_x < 0
        || hot_y < 0 || hot_x >= width || hot_y >= height)
        return nullptr;
    std::unique_ptr<Cursor> c(new Cursor);
    c->system_ = false;
    c->width_ = width;
    c->height_ = height;
    c->hot_x_ = hot_x;
    c->hot_y_ = hot_y;
    // Rows are width / 8 bytes, so a 32 by 32 cursor copies 4 * 32 = 128 bytes from each mask.
    const std::size_t bytes = static_cast<std::size_t>(width / 8) * static_cast<std::size_t>(height);
    c->and_mask_.assign(and_mask, and_mask + bytes);
    c->xor_mask_.assign(xor_mask, xor_mask + bytes);
    return c;
}

Cursor::~Cursor()
{
    if (native_)
        SDL_FreeCursor(native_);
}

SDL_Cursor* Cursor::native()
{
    if (native_ || SDL_WasInit(SDL_INIT_VIDEO) == 0)
        return native_;
    if (system_) {
        static const SDL_SystemCursor ids[] = {SDL_SYSTEM_CURSOR_ARROW,    SDL_SYSTEM_CURSOR_IBEAM,    SDL_SYSTEM_CURSOR_NO,
                                               SDL_SYSTEM_CURSOR_SIZEALL,  SDL_SYSTEM_CURSOR_SIZENESW, SDL_SYSTEM_CURSOR_SIZENS,
                                               SDL_SYSTEM_CURSOR_SIZENWSE, SDL_SYSTEM_CURSOR_SIZEWE,   SDL_SYSTEM_CURSOR_WAIT,
                                               SDL_SYSTEM_CURSOR_HAND};
        // The table follows SystemCursor's order, so a new shape must be added to both at the same
        // place.
        native_ = SDL_CreateSystemCursor(ids[static_cast<int>(shape_)]);
    } else {
        // SDL's masks: data 1 mask 1 black, data 0 mask 1 white, data 0 mask 0
        // transparent, data 1 mask 0 inverted.
        std::vector<Uint8> data(and_mask_.size()), mask(and_mask_.size());
        for (std::size_t i = 0; i < data.size(); ++i) {
            data[i] = static_cast<Uint8>(~(and_mask_[i] ^ xor_mask_[i]));
            mask[i] = static_cast<Uint8>(~and_mask_[i]);
        }
        native_ = SDL_CreateCursor(data.data(), mask.data(), width_, height_, hot_x_, hot_y_);
    }
    return native_;
}

} // namespace platform
