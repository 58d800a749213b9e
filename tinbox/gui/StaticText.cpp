/*
 * Builds a word-wrapped text control from the skin. Size, text, font and colour are read once in
 * the constructor; the setters afterwards change only the text spot and mark the control for
 * redraw.
 */
#include "tinbox/gui/StaticText.h"

#include "tinbox/gui/Skin.h"

#include <exception>

namespace quarn::tinbox {

StaticText::StaticText() = default;

StaticText::StaticText(Control* parent, const std::string& skin_path) : BasicStatic(parent, skin_path)
{
    Skin* skin = Skin::instance();
    if (skin_path.empty() || !skin)
        return;
    // The skin dimensions set the wrap width first; the spot's fit_to_text then resizes only the
    // spot, and the control keeps the skin size.
    const Zesty::Point dimensions = skin->dimensions(skin_path);
    spot_.set_size(dimensions);
    set_size(dimensions);
    spot_.set_text(skin->text(skin_path));
    Zesty::Font* font = nullptr;
    // A font the skin names but the resources lack leaves the text without a font.
    try {
        font = skin->font_at(skin_path + "/font");
        // A null from font_at means there is no id attribute; the path itself is then tried as a
        // font resource id.
        if (!font)
            font = skin->find_font(skin_path + "/font");
    } catch (const std::exception&) {
        font = nullptr;
    }
    spot_.set_font(font);
    spot_.set_color(skin->color(skin_path));
    spot_.fit_to_text();
}

StaticText::~StaticText() = default;

void StaticText::draw(Zesty::Graphics* graphics)
{
    if (spot_.is_visible())
        spot_.draw(graphics);
}

void StaticText::on_size_changing(Zesty::Point& size)
{
    spot_.set_size(size);
}

void StaticText::set_text(const std::string& text)
{
    spot_.set_text(text);
    mark_dirty();
}

void StaticText::set_font(Zesty::Font* font)
{
    spot_.set_font(font);
    mark_dirty();
}

void StaticText::set_color(const Zesty::Color& color)
{
    spot_.set_color(color);
    mark_dirty();
}

void StaticText::fit_to_text()
{
    spot_.set_size(size());
    spot_.fit_to_text();
    set_size(spot_.size());
}

} // namespace quarn::tinbox
