#pragma once
#include "engine/graphics/Color.h"
#include "tinbox/gui/Control.h"
#include "tinbox/gui/TextSpot.h"

#include <string>

namespace Zesty {
class Font;
}

namespace quarn::tinbox {

// A block of word-wrapped text placed from the skin; it takes no input. The control's
// width is the wrap width.
class StaticText : public BasicStatic {
public:
    StaticText();
    StaticText(Control* parent, const std::string& skin_path);
    ~StaticText() override;

    void draw(Zesty::Graphics* graphics) override;
    void on_size_changing(Zesty::Point& size) override;

    void set_text(const std::string& text);
    void set_font(Zesty::Font* font);
    void set_color(const Zesty::Color& color);
    // Wraps at the control's width, then takes the size of the text.
    void fit_to_text();

    TextSpot& spot() { return spot_; }

private:
    TextSpot spot_;
};

} // namespace quarn::tinbox
