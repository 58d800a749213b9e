#pragma once
#include "tinbox/gui/BasicSpot.h"

#include "engine/graphics/Color.h"

#include <memory>
#include <string>

namespace Zesty {
class Font;
class MemoryImage;
} // namespace Zesty

namespace quarn::tinbox {

// One line of text rendered once into a cached image (20 pixels wider than the text,
// with a 10-pixel left margin) and then drawn as an image, clipped to the spot width
// and optionally centred on the spot position. The font is not owned.
class StringSpot : public BasicSpot {
public:
    StringSpot();
    ~StringSpot() override;

    void set_text(const std::string& text);
    const std::string& text() const { return text_; }
    void set_font(Zesty::Font* font);
    void set_color(const Zesty::Color& color);
    // There is no way back.
    void set_centered() { centered_ = true; }
    // (string width + 20, font height), or (0, 0) without a font or text.
    Zesty::Point text_size() const { return Zesty::Point(text_width_, text_height_); }
    // The rendered text, null until the next draw after a change.
    const Zesty::MemoryImage* cached_image() const { return image_.get(); }

    void on_draw(Zesty::Graphics* graphics) override;

private:
    void measure();

    std::string text_;
    Zesty::Font* font_ = nullptr;
    Zesty::Color color_;
    bool centered_ = false;
    std::unique_ptr<Zesty::MemoryImage> image_;
    int text_width_ = 0;
    int text_height_ = 0;
};

} // namespace quarn::tinbox
