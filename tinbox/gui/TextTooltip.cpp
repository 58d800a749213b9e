/*
 * Builds a tooltip whose content is a text control filled from the skin's text, font and colour
 * under skin_path. When the skin has no usable font, it uses a system font of its own. Every
 * change of text or maximum width lays the control out again and passes it to set_content, which
 * resizes the tooltip around it.
 */
#include "tinbox/gui/TextTooltip.h"

#include "engine/ZestyAppBase.h"
#include "engine/graphics/SysFont.h"
#include "tinbox/gui/Skin.h"
#include "tinbox/gui/StaticText.h"

#include <exception>

namespace quarn::tinbox {

TextTooltip::TextTooltip(const std::string& skin_path) : Tooltip(skin_path)
{
    // The base constructor has already failed when there is no skin.
    Skin& s = *Skin::instance();
    text_ = std::make_shared<StaticText>();
    text_->set_position({padding_left(), padding_top()});
    text_->set_text(s.text(skin_path + "/text"));
    Zesty::Font* font = nullptr;
    try {
        font = s.font(skin_path + "/font");
    } catch (const std::exception&) {
        // The tooltip owns this font, so it lives as long as the text control may draw with it.
        fallback_font_ = std::make_unique<Zesty::SysFont>("SansSerif", 14, false, false, false);
        font = fallback_font_.get();
    }
    text_->set_font(font);
    text_->set_color(s.color(skin_path + "/text"));
    lay_out();
}

TextTooltip::~TextTooltip()
{
    // The text control no longer has a font to draw with.
    if (text_)
        text_->set_font(nullptr);
    // Freed only after the text control has been given a null font.
    fallback_font_.reset();
    text_.reset();
}

std::shared_ptr<TextTooltip> TextTooltip::create(const std::string& skin_path)
{
    return std::make_shared<TextTooltip>(skin_path);
}

void TextTooltip::set_text(const std::string& text)
{
    text_->set_text(text);
    lay_out();
}

void TextTooltip::set_max_width(int width)
{
    max_width_ = width;
    lay_out();
}

void TextTooltip::lay_out()
{
    int wrap = max_width_;
    if (wrap == 0)
        wrap = (Zesty::gZestyApp ? Zesty::gZestyApp->mWidth : Skin::base_size().mX) / 4;
    text_->set_size({wrap, 0});
    text_->fit_to_text();
    set_content(text_);
}

} // namespace quarn::tinbox
