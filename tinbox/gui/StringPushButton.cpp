/*
 * Renders a text button's four state pictures into memory images whenever the style or label
 * changes, and swaps the shown picture as the base button reports selection and activation. Each
 * constructor reads the style, then the label, then renders; the three-path constructor renders
 * twice, first with the label from skin_path and then with the one from label_path. The active and
 * disabled states fall back to the normal font, and a missing normal font throws from read_style.
 */
#include "tinbox/gui/StringPushButton.h"

#include "core/Exception.h"
#include "engine/graphics/Font.h"
#include "engine/graphics/Graphics.h"
#include "engine/graphics/MemoryImage.h"
#include "engine/graphics/Transform.h"
#include "tinbox/gui/Skin.h"

#include <algorithm>
#include <cstdint>

namespace quarn::tinbox {

namespace {

Skin& skin()
{
    // Every skin access here goes through this, so building a button without a skin throws a logic
    // error instead of dereferencing null.
    Skin* skin = Skin::instance();
    if (!skin)
        throw_logic_error({"tinbox/gui/StringPushButton", __LINE__, "quarn::tinbox::StringPushButton"},
                          "There is no skin.");
    return *skin;
}

std::unique_ptr<Zesty::MemoryImage> label_picture(int width, int height, Zesty::Font* font, int ascent,
                                                  const Zesty::Color& color, const std::string& text)
{
    auto picture = std::make_unique<Zesty::MemoryImage>();
    picture->Create(width, height);
    Zesty::Graphics graphics(picture.get());
    graphics.SetFont(font);
    graphics.SetColor(color);
    graphics.DrawString(text, 0, ascent);
    return picture;
}

// The label's advance can end before its last glyph's ink does (outlines and shadows of
// image fonts reach past the advance); the pictures take the wider of the two, so the
// last letter is not cut.
int label_width(Zesty::Font* font, int height, int ascent, const std::string& text)
{
    const int advance = font->GetStringWidth(text);
    // The probe is height pixels wider than the advance, which leaves room for overhanging ink to
    // show; for example, advance 100 and height 20 give a 120-wide probe.
    const int room = advance + height;
    const auto probe = label_picture(room, height, font, ascent, Zesty::Color(255, 255, 255, 255), text);
    const std::uint32_t* pixels = probe->GetPixels();
    int right = 0;
    // Each row is scanned from the right edge and stops at its first non-transparent pixel;
    // columns left of the advance or of the furthest ink found so far are skipped, so right only
    // grows.
    for (int y = 0; pixels && y < height; ++y)
        for (int x = room - 1; x >= std::max(right, advance); --x)
            if ((pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(room) + static_cast<std::size_t>(x)] >> 24) != 0) {
                right = x + 1;
                break;
            }
    // Example: advance 100 with ink up to column 103 gives width 104; with no ink past the
    // advance, the width stays 100.
    return std::max(advance, right);
}

} // namespace

StringPushButton::StringPushButton(Control* parent, const std::string& skin_path) : BasicButton(parent, skin_path)
{
    read_style(skin_path);
    label_ = skin().text(skin_path);
    render();
}

StringPushButton::StringPushButton(Control* parent, const std::string& skin_path, const std::string& style_path)
    : BasicButton(parent, skin_path)
{
    // Only this constructor places the button at the skin position.
    set_position(skin().position(skin_path));
    read_style(style_path);
    label_ = skin().text(skin_path + "/@label");
    render();
}

StringPushButton::StringPushButton(Control* parent, const std::string& skin_path, const std::string& style_path,
                                   const std::string& label_path)
    : StringPushButton(parent, skin_path, style_path)
{
    label_ = skin().text(label_path + "/@label");
    render();
}

StringPushButton::~StringPushButton() = default;

void StringPushButton::read_style(const std::string& style)
{
    Skin& s = skin();
    normal_font_ = s.font(style + "/font");
    active_font_ = s.find_font(style + "/active_font");
    disabled_font_ = s.find_font(style + "/disabled_font");
    normal_color_ = s.color(style + "/normal");
    active_color_ = s.color(style + "/active");
    disabled_color_ = s.color(style + "/disabled");
    // Without on_select_scale in the style, the scale keeps its default of 0.95.
    if (s.has_attribute(style, "on_select_scale"))
        on_select_scale_ = s.float_attribute(style, "on_select_scale");
}

void StringPushButton::render()
{
    if (!normal_font_)
        return;
    const int height = normal_font_->GetHeight();
    const int ascent = normal_font_->GetAscent();
    const int width = label_width(normal_font_, height, ascent, label_);
    normal_ = label_picture(width, height, normal_font_, ascent, normal_color_, label_);
    active_ = label_picture(width, height, active_font_ ? active_font_ : normal_font_, ascent, active_color_, label_);
    disabled_ = label_picture(width, height, disabled_font_ ? disabled_font_ : normal_font_, ascent,
                              disabled_color_, label_);
    // The selected picture is the active one drawn with the on_select_scale transform at the
    // centre point onto an empty image of the same size; for example, width 104 and height 20 give
    // the point (52, 10).
    selected_ = std::make_unique<Zesty::MemoryImage>();
    selected_->Create(width, height);
    {
        Zesty::Graphics graphics(selected_.get());
        Zesty::Transform transform;
        transform.Scale(on_select_scale_, on_select_scale_);
        graphics.DrawImageTransform(active_.get(), transform, static_cast<float>(width / 2),
                                    static_cast<float>(height / 2));
    }
    set_size({width, height});
    // Re-rendering always shows the normal picture, whatever state the button was in.
    current_ = normal_.get();
    mark_dirty();
}

void StringPushButton::set_label(const std::string& label)
{
    label_ = label;
    render();
}

Zesty::MemoryImage* StringPushButton::shown_picture() const
{
    // While a disabled picture exists, it takes precedence over the state picture.
    if (!is_enabled() && disabled_)
        return disabled_.get();
    return current_;
}

void StringPushButton::draw(Zesty::Graphics* graphics)
{
    if (Zesty::MemoryImage* picture = shown_picture())
        graphics->DrawImage(picture, 0, 0);
}

void StringPushButton::on_selected()
{
    BasicButton::on_selected();
    current_ = selected_.get();
    mark_dirty();
}

void StringPushButton::on_deselected()
{
    BasicButton::on_deselected();
    current_ = is_hovered() ? active_.get() : normal_.get();
    mark_dirty();
}

void StringPushButton::on_activated()
{
    BasicButton::on_activated();
    // An activation while pressed keeps the selected picture rather than the hover one.
    current_ = is_pressed() ? selected_.get() : active_.get();
    mark_dirty();
}

void StringPushButton::on_deactivated()
{
    BasicButton::on_deactivated();
    current_ = normal_.get();
    mark_dirty();
}

} // namespace quarn::tinbox
