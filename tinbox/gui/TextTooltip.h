#pragma once
#include "tinbox/gui/Tooltip.h"

#include <array>
#include <memory>
#include <string>

namespace Zesty {
class Font;
class MemoryImage;
} // namespace Zesty

namespace quarn::tinbox {

class StaticText;

// A tooltip whose content is word-wrapped text from the skin, inside a frame cut from
// one skin picture into nine pieces. The frame, the paddings and the content placement
// belong to every tooltip; they live here until the tooltip base takes them over.
class TextTooltip : public Tooltip {
public:
    explicit TextTooltip(const std::string& skin_path);
    ~TextTooltip() override;

    static std::shared_ptr<TextTooltip> create(const std::string& skin_path);

    void draw(Zesty::Graphics* graphics) override;

    // Makes the control the tooltip's child inside the paddings and sizes the tooltip
    // around it.
    void set_content(std::shared_ptr<Control> content);
    void set_text(const std::string& text);
    // 0 wraps at a quarter of the application's width.
    void set_max_width(int width);

    int padding_left() const { return padding_[0]; }
    int padding_top() const { return padding_[1]; }
    int padding_right() const { return padding_[2]; }
    int padding_bottom() const { return padding_[3]; }
    int border(int side) const { return border_[static_cast<std::size_t>(side)]; }
    // Pieces in reading order: top-left, top, top-right, left, centre, right,
    // bottom-left, bottom, bottom-right.
    Zesty::MemoryImage* piece(int index) const { return pieces_[static_cast<std::size_t>(index)].get(); }
    StaticText& text_control() const { return *text_; }
    bool uses_fallback_font() const { return fallback_font_ != nullptr; }

private:
    void lay_out();

    std::array<int, 4> border_{};  // left, top, right, bottom
    std::array<int, 4> padding_{}; // left, top, right, bottom
    std::array<std::unique_ptr<Zesty::MemoryImage>, 9> pieces_;
    std::shared_ptr<Control> content_;
    std::shared_ptr<StaticText> text_;
    std::unique_ptr<Zesty::Font> fallback_font_;
    int max_width_ = 0;
};

} // namespace quarn::tinbox
