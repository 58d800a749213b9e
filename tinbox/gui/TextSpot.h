#pragma once
#include "tinbox/gui/BasicSpot.h"

#include "engine/graphics/Color.h"

#include <string>
#include <vector>

namespace Zesty {
class Font;
}

namespace quarn::tinbox {

// Multi-line text: "\n" and "\t" escapes (a line break and one space), word wrapping
// to the spot width, and a partial reveal: the first characters in full colour, the
// following ones faded, the rest not drawn. The font is not owned.
class TextSpot : public BasicSpot {
public:
    TextSpot() = default;

    // Replaces the escapes; every character is then shown.
    void set_text(const std::string& text);
    const std::string& text() const { return text_; }
    void set_font(Zesty::Font* font);
    void set_color(const Zesty::Color& color) { color_ = color; }
    // Characters drawn in full colour.
    void set_shown_count(int count) { shown_ = count; }
    int shown_count() const { return shown_; }
    // Characters after the shown ones drawn with their alpha times the factor.
    void set_fading(int count, float factor);
    // Takes the size of the laid-out text.
    void fit_to_text();

    // The current layout, laid out on demand.
    const std::vector<std::string>& lines();
    Zesty::Point extent();

    void on_size_changed() override;
    void on_draw(Zesty::Graphics* graphics) override;

private:
    void layout();
    int line_x(const std::string& line);

    std::string text_;
    Zesty::Font* font_ = nullptr;
    Zesty::Color color_;
    bool centre_lines_ = false;
    int block_mode_ = 0;
    int vertical_mode_ = 0;
    int shown_ = 0;
    int fading_ = 0;
    float fade_factor_ = 0.5f;
    int extent_width_ = 0;
    int extent_height_ = 0;
    std::vector<std::string> lines_;
};

} // namespace quarn::tinbox
