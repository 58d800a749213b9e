#pragma once
#include "engine/graphics/Color.h"
#include "engine/graphics/Point.h"
#include "game/records/HighScores.h"
#include "game/screens/Screen.h"
#include "tinbox/gui/StringSpot.h"

#include <memory>
#include <string>

namespace Zesty {
class Font;
}

namespace quarn::tinbox {
class StaticImage;
class StringPushButton;
} // namespace quarn::tinbox

namespace quarn::lexorb {

// The high-score table as lines of name and points: one line may be highlighted, or an
// extra line below shows points that did not enter the table; the current player's
// running game is marked by a picture with a tooltip. It shows the table as it was when
// the screen was made.
class HighScoresScreen : public Screen {
public:
    // highlighted: the entry drawn in the selected colour (-1 for none); extra_points: the
    // points of the extra line, shown only without a highlight (-1 for none).
    HighScoresScreen(const std::string& root_path, const HighScores& scores, int highlighted, int extra_points);
    ~HighScoresScreen() override;

    void on_cancel() override;
    void on_ok() override;
    void on_draw(Zesty::Graphics* graphics) override;

    const HighScores& table() const { return table_; }
    int highlighted() const { return highlighted_; }
    int extra_points() const { return extra_points_; }
    // Null until a drawing found the current player's running game.
    const tinbox::StaticImage* in_game_marker() const { return marker_.get(); }
    tinbox::StringPushButton& ok_button() const { return *ok_; }

private:
    void make_marker(const Zesty::Point& line);
    void close();

    std::unique_ptr<tinbox::StringPushButton> ok_;
    HighScores table_;
    int highlighted_ = -1;
    int extra_points_ = -1;
    Zesty::Font* font_ = nullptr;
    Zesty::Color line_color_;
    Zesty::Color selected_color_;
    Zesty::Point first_line_;
    Zesty::Point out_line_;
    std::string out_line_text_;
    Zesty::Point line_offset_;
    std::unique_ptr<tinbox::StaticImage> marker_;
    tinbox::StringSpot title_;
};

// The high-score table as a screen; the opener pushes it modal.
std::unique_ptr<Screen> create_high_scores_screen(const HighScores& scores, int highlighted, int extra_points);

} // namespace quarn::lexorb
