/*
 * Draws a copy of a high-score table as lines of name and right-aligned points, with either one
 * highlighted line or an extra line below for points that missed the table, plus a title and an OK
 * button that pops the screen. The constructor reads every font, colour, position and text from
 * the skin under the screen's root path. Each drawing walks the entries from the first line
 * downwards. The first drawing that meets the current player's in-progress entry creates the
 * marker image, and later drawings keep it.
 */
#include "game/screens/HighScoresScreen.h"

#include "engine/graphics/Font.h"
#include "engine/graphics/Graphics.h"
#include "engine/graphics/Image.h"
#include "engine/graphics/Rect.h"
#include "game/core/ActiveProfile.h"
#include "tinbox/gui/ScreenControl.h"
#include "tinbox/gui/ScreenSystem.h"
#include "tinbox/gui/Skin.h"
#include "tinbox/gui/StaticImage.h"
#include "tinbox/gui/StringPushButton.h"
#include "tinbox/gui/TextTooltip.h"

#include <stdexcept>

namespace quarn::lexorb {

namespace {

tinbox::Skin& skin()
{
    return tinbox::Skin::required("The high-score screen");
}

} // namespace

HighScoresScreen::HighScoresScreen(const std::string& root_path, const HighScores& scores, int highlighted,
                                   int extra_points)
    : Screen(root_path), table_(scores), highlighted_(highlighted), extra_points_(extra_points)
{
    tinbox::Skin& s = skin();
    // The button belongs to ok_ and to this screen's control; its click closes the screen the same
    // way on_ok does.
    ok_ = std::make_unique<tinbox::StringPushButton>(&control(), root_path + "/ok", "root/button/normal", "root/ok");
    ok_->set_on_click([this] { close(); });
    font_ = s.font(root_path + "/font");
    line_color_ = s.color(root_path + "/line");
    selected_color_ = s.color(root_path + "/selected_line");
    first_line_ = s.position(root_path + "/first_line");
    out_line_ = s.position(root_path + "/out_line");
    out_line_text_ = s.text(root_path + "/@out_line");
    // One skin key gives both the start and the step: mY moves each line down, and mX is the right
    // edge of the points column, measured from a line's x.
    line_offset_ = s.offset(root_path + "/first_line");

    title_.set_font(s.font("root/title/font"));
    title_.set_text(s.text("root/highscores/@title"));
    title_.set_color(Zesty::Color(255, 255, 255));
    title_.set_position(s.position(root_path + "/title"));
    // The size is taken from the text, so it must follow set_font and set_text.
    title_.set_size(title_.text_size());
}

HighScoresScreen::~HighScoresScreen() = default;

void HighScoresScreen::on_cancel()
{
    close();
}

void HighScoresScreen::on_ok()
{
    close();
}

void HighScoresScreen::close()
{
    pop_top();
}

void HighScoresScreen::on_draw(Zesty::Graphics* graphics)
{
    if (!graphics)
        return;
    // The y passed to DrawString is a line's top plus the font's ascent, for the names, the points
    // and the extra line alike.
    const int ascent = font_->GetAscent();
    const Zesty::Rect no_clip(0, 0, 0, 0);
    // Right-aligns a number so that its right edge sits at x + line_offset_.mX. For example, with
    // x 100, an offset of 300 and "1250" 40 pixels wide, the text starts at 360.
    const auto draw_points = [&](int points, int x, int baseline, const Zesty::Color& color) {
        const std::string text = std::to_string(points);
        font_->DrawString(graphics, x + line_offset_.mX - font_->GetStringWidth(text), baseline, text, color, no_clip);
    };

    const ActiveProfile* profile = active_profile();
    // Without a profile the name is empty, but the marker test below also requires a profile, so
    // it can never match then.
    const std::string player = profile ? profile->name() : std::string();
    Zesty::Point line = first_line_;
    const auto& entries = table_.entries();
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const HighScoreEntry& entry = entries[i];
        // Any highlighted_ outside 0..entries-1, such as -1, highlights no line.
        const Zesty::Color& color = static_cast<int>(i) == highlighted_ ? selected_color_ : line_color_;
        font_->DrawString(graphics, line.mX, line.mY + ascent, entry.name, color, no_clip);
        draw_points(entry.points, line.mX, line.mY + ascent, color);
        // This makes at most one marker per screen, at the first drawn line holding the player's
        // in-progress entry; it keeps that position on later drawings.
        if (!marker_ && profile && entry.in_progress && entry.name == player)
            make_marker(line);
        line.mY += line_offset_.mY;
    }

    // The extra line shows only when nothing is highlighted and extra points were given; in every
    // other case extra_points_ is ignored.
    if (highlighted_ == -1 && extra_points_ != -1) {
        font_->DrawString(graphics, out_line_.mX, out_line_.mY + ascent, out_line_text_, selected_color_, no_clip);
        draw_points(extra_points_, out_line_.mX, out_line_.mY + ascent, selected_color_);
    }

    // The title is drawn last, over any line it overlaps.
    title_.draw(graphics);
}

void HighScoresScreen::make_marker(const Zesty::Point& line)
{
    tinbox::Skin& s = skin();
    auto marker = std::make_unique<tinbox::StaticImage>(&control());
    marker->set_image(s.image(root_path() + "/in_game"));
    const Zesty::Point offset = s.offset(root_path() + "/in_game");
    // The skin offset places the marker relative to the top-left of its line.
    marker->set_position({line.mX + offset.mX, line.mY + offset.mY});
    auto tooltip = tinbox::TextTooltip::create("root/tooltip");
    tooltip->set_text(s.text(root_path() + "/@in_game"));
    marker->set_tooltip(std::move(tooltip));
    // Once marker_ is set, on_draw stops calling this function.
    marker_ = std::move(marker);
}

std::unique_ptr<Screen> create_high_scores_screen(const HighScores& scores, int highlighted, int extra_points)
{
    // Every screen made here reads its skin keys under "root/highscores".
    return std::make_unique<HighScoresScreen>("root/highscores", scores, highlighted, extra_points);
}

} // namespace quarn::lexorb
