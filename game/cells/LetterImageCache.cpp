/*
 * Makes one picture per letter at the first request, drawn with the given font or else the skin's
 * font, and keeps it in a map. The map owns the images, so a pointer from get stays valid as long
 * as the cache.
 */
#include "game/cells/LetterImageCache.h"

#include "engine/graphics/Color.h"
#include "engine/graphics/Font.h"
#include "engine/graphics/Graphics.h"
#include "engine/graphics/MemoryImage.h"
#include "engine/graphics/Rect.h"
#include "tinbox/gui/Skin.h"

#include <stdexcept>
#include <string>

namespace quarn::lexorb {

LetterImageCache::LetterImageCache() = default;

LetterImageCache::LetterImageCache(Zesty::Font* font) : font_(font) {}

LetterImageCache::~LetterImageCache() = default;

Zesty::Font* LetterImageCache::font()
{
    // A font given at construction wins; the skin is only consulted without one.
    if (font_)
        return font_;
    tinbox::Skin* skin = tinbox::Skin::instance();
    if (!skin)
        throw std::runtime_error(std::string("Font resource not found: ") + font_path);
    // Looked up each time a letter is made: the skin owns the font and may be rebuilt.
    return skin->font(font_path);
}

Zesty::Image* LetterImageCache::get(char letter)
{
    if (const auto found = images_.find(letter); found != images_.end())
        return found->second.get();
    // The font is fetched before the image is made, so a throw leaves nothing cached for the
    // letter.
    Zesty::Font* letter_font = font();
    auto image = std::make_unique<Zesty::MemoryImage>();
    image->Create(size, size);
    Zesty::Graphics graphics(image.get());
    const std::string text(1, letter);
    // Centring: x halves the spare width, so a letter 30 wide starts at 19. y centres the font
    // height and adds the ascent.
    const int x = (size - letter_font->GetStringWidth(text)) / 2;
    const int y = (size - letter_font->GetHeight()) / 2 + letter_font->GetAscent();
    letter_font->DrawString(&graphics, x, y, text, Zesty::Color(255, 255, 255), Zesty::Rect(0, 0, 0, 0));
    Zesty::Image* result = image.get();
    images_.emplace(letter, std::move(image));
    return result;
}

} // namespace quarn::lexorb
