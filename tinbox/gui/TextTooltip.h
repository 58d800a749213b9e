#pragma once
#include "tinbox/gui/Tooltip.h"

#include <memory>
#include <string>

namespace Zesty {
class Font;
} // namespace Zesty

namespace quarn::tinbox {

class StaticText;

// A tooltip whose content is word-wrapped text from the skin.
class TextTooltip : public Tooltip {
public:
    explicit TextTooltip(const std::string& skin_path);
    ~TextTooltip() override;

    static std::shared_ptr<TextTooltip> create(const std::string& skin_path);

    void set_text(const std::string& text);
    // 0 wraps at a quarter of the application's width.
    void set_max_width(int width);

    StaticText& text_control() const { return *text_; }
    bool uses_fallback_font() const { return fallback_font_ != nullptr; }

private:
    void lay_out();

    std::shared_ptr<StaticText> text_;
    std::unique_ptr<Zesty::Font> fallback_font_;
    int max_width_ = 0;
};

} // namespace quarn::tinbox
