/*
 * Turns a string into drawable lines and draws a prefix of it. set_text turns escapes into
 * characters; layout wraps the text into lines_ and measures its extent. lines_ is cleared
 * whenever the text, font or size changes, so lines, extent, fit_to_text and on_draw lay out again
 * on their next call. on_draw then spends the shown count on full-colour characters line by line,
 * and the fading count on the characters right after them.
 */
#include "tinbox/gui/TextSpot.h"

#include "engine/graphics/Font.h"
#include "engine/graphics/Graphics.h"

#include <algorithm>

namespace quarn::tinbox {

namespace {

void replace_pairs(std::string& text, const char* pair, char replacement)
{
    // Each search restarts from the front, and each two-character escape becomes one character, so
    // "a\nb" as typed becomes a, a line break, b.
    for (std::size_t at = text.find(pair); at != std::string::npos; at = text.find(pair))
        text.replace(at, 2, 1, replacement);
}

int trunc_to_int(double value)
{
    // Out-of-range values and NaN fail this test and give 0 instead of an undefined conversion.
    if (!(value > -2147483647.0 && value < 2147483647.0))
        return 0;
    return static_cast<int>(value);
}

} // namespace

void TextSpot::set_text(const std::string& text)
{
    text_ = text;
    replace_pairs(text_, "\\n", '\n');
    replace_pairs(text_, "\\t", ' ');
    shown_ = static_cast<int>(text_.size());
    lines_.clear();
}

void TextSpot::set_font(Zesty::Font* font)
{
    font_ = font;
    lines_.clear();
}

void TextSpot::set_fading(int count, float factor)
{
    fading_ = count;
    fade_factor_ = factor;
}

void TextSpot::on_size_changed()
{
    lines_.clear();
}

void TextSpot::fit_to_text()
{
    if (lines_.empty())
        layout();
    set_size(Zesty::Point(extent_width_, extent_height_));
}

const std::vector<std::string>& TextSpot::lines()
{
    if (lines_.empty())
        layout();
    return lines_;
}

Zesty::Point TextSpot::extent()
{
    if (lines_.empty())
        layout();
    return Zesty::Point(extent_width_, extent_height_);
}

void TextSpot::layout()
{
    lines_.clear();
    extent_width_ = 0;
    extent_height_ = 0;
    // Without a font nothing can be measured: no lines and a zero extent.
    if (!font_)
        return;
    const int width = size().mX;
    const std::size_t length = text_.size();
    std::size_t start = 0;
    // The position of the last space since the current line started, where a too-wide line is
    // broken; -1 when there is none.
    std::ptrdiff_t last_space = -1;
    for (std::size_t i = 0; i < length; ++i) {
        const char c = text_[i];
        if (c == ' ') {
            last_space = static_cast<std::ptrdiff_t>(i);
        } else if (c == '\n') {
            lines_.push_back(text_.substr(start, i - start));
            last_space = -1;
            start = i + 1;
        } else if (font_->GetStringWidth(text_.substr(start, i + 1 - start)) > width) {
            if (last_space != -1) {
                const auto space = static_cast<std::size_t>(last_space);
                lines_.push_back(text_.substr(start, space - start));
                start = space + 1;
            } else {
                lines_.push_back(text_.substr(start, i - start));
                start = i;
            }
            last_space = -1;
        } else if (i + 1 == length) {
            lines_.push_back(text_.substr(start));
            start = length;
        }
    }
    // Adds the tail left when the final character was a space or caused a break.
    if (start < length)
        lines_.push_back(text_.substr(start));

    for (const std::string& line : lines_)
        extent_width_ = std::max(extent_width_, font_->GetStringWidth(line));
    const int count = static_cast<int>(lines_.size());
    if (count > 0)
        extent_height_ = count * font_->GetHeight() + (count - 1) * font_->GetLineSpacingOffset();
}

int TextSpot::line_x(const std::string& line)
{
    const int x0 = position().mX;
    const int width = size().mX;
    if (centre_lines_)
        return x0 + (width - font_->GetStringWidth(line)) / 2;
    if (block_mode_ == 1)
        return x0 + (width - extent_width_) / 2;
    return x0;
}

void TextSpot::on_draw(Zesty::Graphics* graphics)
{
    if (!graphics || text_.empty() || !font_)
        return;
    if (lines_.empty())
        layout();
    const Zesty::Point at = position();
    const Zesty::Point extent_size = size();
    int y = at.mY + font_->GetAscent();
    if (vertical_mode_ == 1)
        y += (extent_size.mY - extent_height_) / 2;
    int full = shown_;
    int fade = fading_;
    Zesty::Color fade_color = color_;
    fade_color.mAlpha = trunc_to_int(static_cast<double>(color_.mAlpha) * static_cast<double>(fade_factor_));
    const Zesty::Rect clip(trunc_to_int(graphics->mTransX), trunc_to_int(graphics->mTransY), extent_size.mX,
                           extent_size.mY);
    const int line_step = font_->GetHeight() + font_->GetLineSpacingOffset();

    for (const std::string& line : lines_) {
        if (full == 0 && fade == 0)
            break;
        int x = line_x(line);
        const int length = static_cast<int>(line.size());
        std::string rest;
        if (full > 0 && full >= length) {
            font_->DrawString(graphics, x, y, line, color_, clip);
            full -= length;
        } else if (full > 0) {
            const std::string head = line.substr(0, static_cast<std::size_t>(full));
            const char next = line[static_cast<std::size_t>(full)];
            font_->DrawString(graphics, x, y, head, color_, clip);
            x += font_->GetStringWidth(head) + font_->GetKernedCharWidth(next, head.back()) -
                 font_->GetCharWidth(next);
            rest = line.substr(static_cast<std::size_t>(full));
            full = 0;
        } else if (full == 0) {
            rest = line;
        }
        // Fading starts on the line where the full count ran out and goes on over later lines.
        if (full == 0 && !rest.empty() && fade > 0) {
            const int rest_length = static_cast<int>(rest.size());
            if (fade >= rest_length) {
                font_->DrawString(graphics, x, y, rest, fade_color, clip);
                fade -= rest_length;
            } else {
                font_->DrawString(graphics, x, y, rest.substr(0, static_cast<std::size_t>(fade)), fade_color, clip);
                fade = 0;
            }
        }
        y += line_step;
    }
}

} // namespace quarn::tinbox
