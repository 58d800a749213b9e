/*
 * Draws one line of text by rendering it once into a cached memory image and drawing that image
 * afterward. Changing the text or font remeasures and drops the cache, while a colour change only
 * drops it; on_draw rebuilds the cache on the next draw.
 */
#include "tinbox/gui/StringSpot.h"

#include "engine/graphics/Font.h"
#include "engine/graphics/Graphics.h"
#include "engine/graphics/MemoryImage.h"

#include <algorithm>

namespace quarn::tinbox {

StringSpot::StringSpot() = default;
StringSpot::~StringSpot() = default;

void StringSpot::measure()
{
    if (font_ && !text_.empty()) {
        // The extra 20 pixels leave 10 on each side of text drawn at x = 10; for example, a
        // 60-pixel string makes an 80-pixel-wide image.
        text_width_ = font_->GetStringWidth(text_) + 20;
        text_height_ = font_->GetHeight();
    } else {
        text_width_ = 0;
        text_height_ = 0;
    }
}

void StringSpot::set_text(const std::string& text)
{
    if (text == text_)
        return;
    text_ = text;
    measure();
    image_.reset();
}

void StringSpot::set_font(Zesty::Font* font)
{
    if (font == font_)
        return;
    font_ = font;
    measure();
    image_.reset();
}

void StringSpot::set_color(const Zesty::Color& color)
{
    color_ = color;
    image_.reset();
}

void StringSpot::on_draw(Zesty::Graphics* graphics)
{
    if (!graphics || text_.empty() || !font_)
        return;
    if (!image_) {
        if (text_width_ <= 0 || text_height_ <= 0)
            return;
        auto image = std::make_unique<Zesty::MemoryImage>();
        image->Create(text_width_, text_height_);
        Zesty::Graphics text_graphics(image.get());
        font_->DrawString(&text_graphics, 10, font_->GetAscent(), text_, color_,
                          Zesty::Rect(0, 0, font_->GetStringWidth(text_), font_->GetHeight()));
        image_ = std::move(image);
    }
    const Zesty::Point at = position();
    // The source width is clipped to the spot width, so a spot narrower than the image cuts off
    // its right side.
    const Zesty::Rect source(0, 0, std::min(size().mX, image_->GetWidth()), image_->GetHeight());
    const int x = centered_ ? at.mX - source.mWidth / 2 : at.mX;
    graphics->DrawImageRegion(image_.get(), x, at.mY, source);
}

} // namespace quarn::tinbox
