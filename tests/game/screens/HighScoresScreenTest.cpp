// The high-score screen on the build's game folder: lines, the highlight, the extra line,
// the running-game mark, the snapshot of the table and the ways to close it. Writes
// first_look/highscores_*.png into the build folder.
#include "core/ObjectStream.h"
#include "game/records/HighScores.h"
#include "game/records/RecordFiles.h"
#include "game/screens/HighScoresScreen.h"
#include "tinbox/gui/Skin.h"
#include "tinbox/gui/StaticImage.h"
#include "tinbox/gui/StringPushButton.h"
#include "tinbox/gui/TextTooltip.h"
#include "tinbox/gui/StaticText.h"

#include "ScoreScreensFixture.h"

#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

namespace lx = quarn::lexorb;
using gametest::blue;
using gametest::green;
using gametest::red;
using quarn::tinbox::Skin;
using scoretest::Box;

// The skin's layout of the lines, read from the game folder.
struct Lines {
    Zesty::Point first;
    Zesty::Point step;
    // Where the extra line starts, which is not on the grid of the ten table lines.
    Zesty::Point out;

    // Reads `Skin::instance()`, so the skin must already be loaded; `show_scores` calls this only
    // after the screen is shown.
    static Lines read()
    {
        const Skin& skin = *Skin::instance();
        return {skin.position("root/highscores/first_line"), skin.offset("root/highscores/first_line"),
                skin.position("root/highscores/out_line")};
    }
    // The band of line i, from its start to the right edge of its points.
    Box line(int i) const { return {first.mX, first.mY + i * step.mY, step.mX, step.mY - 4}; }
    // The same band size as a table line, but placed at `out`. With a line step of 30 pixels, for
    // instance, each band is 30 wide in x per `step.mX` and 26 high.
    Box extra() const { return {out.mX, out.mY, step.mX, step.mY - 4}; }
};

// The selected colour (gold) and the line colour (cream light) as drawn by the label font.
bool gold(std::uint32_t p) { return red(p) > 220 && green(p) > 170 && green(p) < 235 && blue(p) < 150; }
// Gold needs blue below 150 and cream needs blue above 200, so no pixel counts as both; the tests
// can therefore demand gold and no cream on the same line.
bool cream(std::uint32_t p) { return red(p) > 230 && green(p) > 230 && blue(p) > 200; }
// Used only for the running-game mark. Its ranges overlap gold's (green 171–199 with blue under 90
// passes both), so it is never counted where gold text lies.
bool orange(std::uint32_t p) { return red(p) > 200 && green(p) > 90 && green(p) < 200 && blue(p) < 90; }

// Inserts the entries from the last to the first of the vector. Each test then reads line `i` as
// the vector's entry `i`.
lx::HighScores table_of(const std::vector<lx::HighScoreEntry>& entries)
{
    lx::HighScores table;
    for (auto it = entries.rbegin(); it != entries.rend(); ++it)
        table.insert(*it);
    return table;
}

// Ten finished entries, "Player 1" to "Player 10", with points from 9000 down in steps of 800:
// 9000, 8200, … 1800. The 1234 of the extra-line test falls below all of them.
std::vector<lx::HighScoreEntry> ten_lines()
{
    std::vector<lx::HighScoreEntry> entries;
    for (int i = 0; i < 10; ++i)
        entries.push_back({"Player " + std::to_string(i + 1), 9000 - 800 * i, false});
    return entries;
}

class HighScoresScreenPlay : public scoretest::ScoreScreenPlay {
protected:
    // `highlighted` and `extra` are handed to the screen unchanged; in these tests -1 stands for
    // none. The lines are read after `show` so that the skin is loaded.
    void show_scores(const lx::HighScores& table, int highlighted, int extra)
    {
        show(lx::create_high_scores_screen(table, highlighted, extra));
        // A raw pointer into the screen that the fixture's `shown` owns; it stays valid while that
        // screen is shown.
        scores = dynamic_cast<lx::HighScoresScreen*>(shown.get());
        ASSERT_NE(scores, nullptr);
        lines = Lines::read();
    }
    // Temporary folder for the hand-written score file of the running-game test.
    testsupport::TempDir files;
    // Counts the pixels in the box that pass the colour test, through the fixture's `count`.
    int gold_in(const Box& box) const { return count(box, gold); }
    int cream_in(const Box& box) const { return count(box, cream); }

    // Null until `show_scores` has run and the cast has succeeded.
    lx::HighScoresScreen* scores = nullptr;
    Lines lines;
};

// Nothing highlighted and no extra points: each line must show more than 20 cream pixels and no
// gold, the extra band must stay blank, and no entry is in progress, so there is no mark.
TEST_F(HighScoresScreenPlay, FromTheMainMenuEveryLineInTheLineColourAndNoExtraLine)
{
    show_scores(table_of(ten_lines()), -1, -1);
    for (int i = 0; i < 10; ++i) {
        EXPECT_GT(cream_in(lines.line(i)), 20) << "line " << i;
        EXPECT_EQ(gold_in(lines.line(i)), 0) << "line " << i;
    }
    EXPECT_EQ(cream_in(lines.extra()), 0);
    EXPECT_EQ(gold_in(lines.extra()), 0);
    EXPECT_EQ(scores->in_game_marker(), nullptr);
    save("highscores_menu.png");
}

TEST_F(HighScoresScreenPlay, TheHighlightedPlaceIsDrawnInTheSelectedColourAndNoExtraLine)
{
    // A highlight wins over the extra points.
    show_scores(table_of(ten_lines()), 3, 4321);
    for (int i = 0; i < 10; ++i) {
        if (i == 3) {
            EXPECT_GT(gold_in(lines.line(i)), 20);
            EXPECT_EQ(cream_in(lines.line(i)), 0);
        } else {
            EXPECT_EQ(gold_in(lines.line(i)), 0) << "line " << i;
        }
    }
    EXPECT_EQ(gold_in(lines.extra()), 0);
    save("highscores_highlight.png");
}

// Points of 1234 lie below the table's lowest 1800, so they go on the extra line in gold while no
// table line turns gold.
TEST_F(HighScoresScreenPlay, PointsOutsideTheTableShowOnTheExtraLineRightAligned)
{
    show_scores(table_of(ten_lines()), -1, 1234);
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(gold_in(lines.line(i)), 0) << "line " << i;
    EXPECT_GT(gold_in(lines.extra()), 40);
    // The points end at the right edge: their last digit lies just left of it, nothing
    // of them right of it.
    const Box extra = lines.extra();
    // A 12-wide box that ends 2 pixels short of the band's right edge must hold gold. A 40-wide
    // box that starts 4 pixels past the edge must hold none. With `extra.x` 100 and width 300, for
    // example, these are x 386–397 and x 404–443.
    EXPECT_GT(gold_in({extra.x + extra.width - 14, extra.y, 12, extra.height}), 0);
    EXPECT_EQ(gold_in({extra.x + extra.width + 4, extra.y, 40, extra.height}), 0);
    save("highscores_extra_line.png");
}

TEST_F(HighScoresScreenPlay, NoExtraLineWithoutPoints)
{
    show_scores(table_of(ten_lines()), -1, -1);
    EXPECT_EQ(gold_in(lines.extra()), 0);
}

TEST_F(HighScoresScreenPlay, OnlyTheCurrentPlayersFirstRunningGameIsMarked)
{
    log_in("Bob");
    // Inserting drops a player's older running game; a file can still hold two.
    const std::string path = files.file("highscores.dat");
    // The file is written entry by entry because inserting would drop Bob's older running game.
    // The layout is a count, then for each entry an int32 1, the name, the points and the
    // in-progress flag.
    recordstest::write_player_file(path, [](quarn::io::OStream& out) {
        const std::vector<lx::HighScoreEntry> entries = {{"Ann", 5000, true},
                                                         {"Cleo", 4000, false},
                                                         {"Bob", 3000, true},
                                                         {"Dan", 2000, false},
                                                         {"Bob", 1000, true}};
        out.write(static_cast<std::int32_t>(entries.size()));
        for (const lx::HighScoreEntry& entry : entries) {
            out.write(std::int32_t{1});
            out.write_string(entry.name);
            out.write(entry.points);
            out.write(entry.in_progress);
        }
    });
    // Read back from the written file with an XML path that does not exist; all five entries must
    // survive, including both of Bob's running games.
    show_scores(lx::HighScores(path, files.file("none.xml")), -1, -1);
    ASSERT_EQ(scores->table().entries().size(), 5u);
    ASSERT_NE(scores->in_game_marker(), nullptr);
    const Skin& skin = *Skin::instance();
    const Zesty::Point offset = skin.offset("root/highscores/in_game");
    const Zesty::Point at = scores->in_game_marker()->position();
    EXPECT_EQ(at, Zesty::Point(lines.first.mX + offset.mX, lines.first.mY + 2 * lines.step.mY + offset.mY));
    EXPECT_EQ(scores->in_game_marker()->size(), Zesty::Point(skin.image("root/highscores/in_game")->GetWidth(),
                                                             skin.image("root/highscores/in_game")->GetHeight()));
    // Two steps so the screen is drawn before the pixels are counted.
    harness->step(2);
    // The mark is drawn beside Bob's first line only.
    const auto mark_band = [&](int i) {
        // The band runs from the mark's x to the line's start: its width is `-offset.mX`, which
        // only gives a positive width when the mark lies left of the line.
        return Box{lines.first.mX + offset.mX, lines.first.mY + i * lines.step.mY + offset.mY, -offset.mX,
                   lines.step.mY};
    };
    EXPECT_GT(count(mark_band(2), orange), 30);
    for (int i : {0, 1, 3, 4})
        EXPECT_EQ(count(mark_band(i), orange), 0) << "line " << i;

    // `in_game_marker()` returns a const pointer, and `tooltip()` is called here through a
    // non-const one.
    auto tooltip = std::dynamic_pointer_cast<quarn::tinbox::TextTooltip>(
        const_cast<quarn::tinbox::StaticImage*>(scores->in_game_marker())->tooltip());
    ASSERT_NE(tooltip, nullptr);
    EXPECT_EQ(tooltip->text_control().spot().text(), skin.text("root/highscores/@in_game"));
    save("highscores_in_game.png");

    // Resting on the mark shows its tooltip.
    const Zesty::Point mark = scores->in_game_marker()->absolute_position();
    harness->move_mouse(mark.mX + 12, mark.mY + 12);
    // Waits at most 60 steps for the tooltip delay to pass; the next check fails if it never
    // appears.
    for (int i = 0; i < 60 && app().screens().current_tooltip() != tooltip; ++i)
        harness->step();
    EXPECT_EQ(app().screens().current_tooltip(), tooltip);
    harness->step(2);
    save("highscores_in_game_tooltip.png");
}

// Only Bob is logged in: Ann's running game is someone else's, Bob's own entry is finished, and
// "Bobby" must not match "Bob" as a prefix.
TEST_F(HighScoresScreenPlay, AnotherPlayersRunningGameIsNotMarked)
{
    log_in("Bob");
    show_scores(table_of({{"Ann", 5000, true}, {"Bob", 3000, false}, {"Bobby", 2000, true}}), -1, -1);
    harness->step(2);
    EXPECT_EQ(scores->in_game_marker(), nullptr);
}

// No player is logged in, so neither running entry is marked, not even the one with an empty name.
TEST_F(HighScoresScreenPlay, WithoutAPlayerNothingIsMarked)
{
    show_scores(table_of({{"", 5000, true}, {"Bob", 3000, true}}), -1, -1);
    harness->step(2);
    EXPECT_EQ(scores->in_game_marker(), nullptr);
}

TEST_F(HighScoresScreenPlay, ShowsTheTableAsItWasWhenMade)
{
    lx::HighScores table = table_of({{"Ann", 5000, false}, {"Bob", 3000, false}, {"Cleo", 2000, false}});
    show_scores(table, -1, -1);
    const std::vector<lx::HighScoreEntry> before = table.entries();
    table.insert({"Zed", 9999, false});
    harness->step(2);
    EXPECT_EQ(scores->table().entries(), before);
    // Three lines drawn, no fourth.
    for (int i = 0; i < 3; ++i)
        EXPECT_GT(cream_in(lines.line(i)), 20) << "line " << i;
    EXPECT_EQ(cream_in(lines.line(3)), 0);
}

TEST_F(HighScoresScreenPlay, AMissingFontIsTheSkinsError)
{
    try {
        // A skin path with no font behind it must throw at construction, and the message must name
        // the missing `font` resource.
        lx::HighScoresScreen screen("root/no_such_scores", table_of(ten_lines()), -1, -1);
        ADD_FAILURE() << "made without a font";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "Font resource not found: root/no_such_scores/font");
    }
}

// One run for each entry of `scoretest::close_cases`.
class HighScoresClose : public HighScoresScreenPlay, public ::testing::WithParamInterface<scoretest::CloseCase> {};

TEST_P(HighScoresClose, ClosesTheScreen)
{
    show_scores(table_of(ten_lines()), -1, -1);
    // Closes the screen in the way the case gives, aimed at the OK button; afterwards the menu
    // must be on top again.
    close(GetParam(), scores->ok_button());
    EXPECT_EQ(app().screens().top_screen(), menu());
}

// Each instance is named after its case's name.
INSTANTIATE_TEST_SUITE_P(Ways, HighScoresClose, ::testing::ValuesIn(scoretest::close_cases),
                         [](const auto& info) { return info.param.name; });

} // namespace
