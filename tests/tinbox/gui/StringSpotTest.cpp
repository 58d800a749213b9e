/*
 * Checks two text spots. StringSpot measures text with its font plus a margin and renders it once
 * into a cached image on the first draw. Later draws blit that image until a setter for text, font
 * or colour drops it. The spot's own size clips the blit, and centring shifts it left.
 * StringTableSpot holds rows of cells, each with text, font, colour, width, height and alignment.
 * A row or column index of -1 selects the whole line, and indexes outside the table throw
 * std::out_of_range. Most tests use a recording font and image that log text draws and blits
 * instead of painting. The last test draws real pixels with a system font and skips when that font
 * is not installed.
 */
#include "tinbox/gui/StringSpot.h"
#include "tinbox/gui/StringTableSpot.h"

#include "SpotTestSupport.h"
#include "engine/graphics/MemoryImage.h"
#include "engine/graphics/SysFont.h"

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>

namespace {

using quarn::tinbox::StringSpot;
using quarn::tinbox::StringTableSpot;
using spottest::TestFont;
using Zesty::Color;
using Zesty::Point;
using Zesty::Rect;

TEST(StringSpotTest, MeasuresTextWithAMargin)
{
    TestFont font;
    StringSpot spot;
    EXPECT_EQ(spot.text_size(), Point(0, 0));
    spot.set_text("abc");
    EXPECT_EQ(spot.text_size(), Point(0, 0)); // no font yet
    spot.set_font(&font);
    // The test font measures "abc" as 30 pixels; a 10-pixel margin on each side gives 50. The
    // height 12 is the font's height.
    EXPECT_EQ(spot.text_size(), Point(50, 12));
    spot.set_text("");
    // Empty text measures zero, margins included.
    EXPECT_EQ(spot.text_size(), Point(0, 0));
}

TEST(StringSpotTest, RendersOnceIntoACachedImageThenDrawsIt)
{
    TestFont font;
    spottest::RecordingImage screen;
    Zesty::Graphics graphics(&screen);
    StringSpot spot;
    spot.set_font(&font);
    spot.set_text("abc");
    spot.set_color(Color(1, 2, 3, 200));
    spot.set_position(Point(20, 30));
    spot.set_size(Point(100, 12));
    spot.draw(&graphics);

    // Rendered at a 10-pixel margin on the baseline, clipped to the text's own box.
    ASSERT_EQ(font.drawn.size(), 1u);
    EXPECT_EQ(font.drawn[0].x, 10);
    EXPECT_EQ(font.drawn[0].y, 9);
    EXPECT_EQ(font.drawn[0].text, "abc");
    EXPECT_EQ(font.drawn[0].color, Color(1, 2, 3, 200));
    // The clip is 30 wide, the width of the text alone, not the 50-pixel cached image.
    EXPECT_EQ(font.drawn[0].clip, Rect(0, 0, 30, 12));
    const Zesty::MemoryImage* cached = spot.cached_image();
    ASSERT_NE(cached, nullptr);
    EXPECT_EQ(cached->GetWidth(), 50);
    EXPECT_EQ(cached->GetHeight(), 12);
    ASSERT_EQ(screen.blits.size(), 1u);
    EXPECT_EQ(screen.blits[0].source, cached);
    // The blit keeps the cached image's 50 x 12 at the spot's position, even though the spot is
    // 100 wide.
    EXPECT_EQ(screen.blits[0].dest, Rect(20, 30, 50, 12));
    EXPECT_EQ(screen.blits[0].src, Rect(0, 0, 50, 12));

    // Drawn again from the cache.
    spot.draw(&graphics);
    // The font's draw count stays at 1, so the second draw reused the cache.
    EXPECT_EQ(font.drawn.size(), 1u);
    EXPECT_EQ(screen.blits.size(), 2u);
}

TEST(StringSpotTest, ChangesDropTheCacheButTheSameTextOrFontDoNot)
{
    TestFont font;
    TestFont other;
    spottest::RecordingImage screen;
    Zesty::Graphics graphics(&screen);
    StringSpot spot;
    spot.set_font(&font);
    spot.set_text("abc");
    spot.set_size(Point(100, 12));
    spot.draw(&graphics);
    ASSERT_NE(spot.cached_image(), nullptr);

    spot.set_text("abc");
    spot.set_font(&font);
    // Setting text or font to the value it already holds keeps the cache.
    EXPECT_NE(spot.cached_image(), nullptr);

    spot.set_color(Color()); // the same colour still drops it
    EXPECT_EQ(spot.cached_image(), nullptr);
    spot.draw(&graphics);
    spot.set_text("abcd");
    EXPECT_EQ(spot.cached_image(), nullptr);
    // "abcd" is 40 pixels of text plus 20 of margins.
    EXPECT_EQ(spot.text_size(), Point(60, 12));
    spot.draw(&graphics);
    spot.set_font(&other);
    EXPECT_EQ(spot.cached_image(), nullptr);
}

TEST(StringSpotTest, SpotWidthClipsAndCentringMovesLeftByHalf)
{
    TestFont font;
    spottest::RecordingImage screen;
    Zesty::Graphics graphics(&screen);
    StringSpot spot;
    spot.set_font(&font);
    spot.set_text("abcdefghij"); // 100 wide, image 120
    spot.set_position(Point(200, 50));
    spot.set_size(Point(80, 12));
    spot.set_centered();
    spot.draw(&graphics);
    ASSERT_EQ(screen.blits.size(), 1u);
    // Centring moves the blit left by half the clipped width: 200 - 80 / 2 = 160. The source is
    // cut to the spot's 80 pixels out of the 120-pixel image.
    EXPECT_EQ(screen.blits[0].dest, Rect(160, 50, 80, 12));
    EXPECT_EQ(screen.blits[0].src, Rect(0, 0, 80, 12));

    // A spot of size 0 shows nothing.
    spot.set_size(Point(0, 0));
    spot.draw(&graphics);
    EXPECT_EQ(screen.blits.size(), 1u);
}

TEST(StringSpotTest, NoFontOrNoTextDrawsNothing)
{
    TestFont font;
    spottest::RecordingImage screen;
    Zesty::Graphics graphics(&screen);
    StringSpot bare;
    bare.set_text("abc");
    bare.set_size(Point(100, 100));
    bare.draw(&graphics);
    StringSpot empty;
    empty.set_font(&font);
    empty.set_size(Point(100, 100));
    empty.draw(&graphics);
    EXPECT_TRUE(screen.blits.empty());
    // Neither the spot without a font nor the spot without text renders or blits anything.
    EXPECT_TRUE(font.drawn.empty());
}

void expect_out_of_range(const std::function<void()>& action)
{
    try {
        action();
        // ADD_FAILURE records a failure without aborting, so the calling test goes on with its
        // remaining checks.
        ADD_FAILURE() << "no exception";
    } catch (const std::out_of_range& e) {
        // The exact what() text is compared, so this helper only passes for the message that the
        // table's bounds checks produce.
        EXPECT_STREQ(e.what(), "vector");
    }
}

TEST(StringTableSpotTest, ResizeKeepsExistingRowsAndTheirCells)
{
    TestFont font;
    StringTableSpot table;
    table.resize(3, 2);
    EXPECT_EQ(table.row_count(), 3);
    // Before set_font, new cells have no font.
    EXPECT_EQ(table.cell(2, 1).font, nullptr);
    table.set_font(&font);
    table.set_color(Color(9, 8, 7));
    table.set_text(0, 1, "kept");
    table.resize(4, 5);
    EXPECT_EQ(table.row_count(), 4);
    EXPECT_EQ(table.cell(0, 1).text, "kept");
    expect_out_of_range([&] { table.set_text(0, 2, "x"); }); // old rows keep 2 cells
    // set_font and set_color only affect cells that later resizes create. Row 3, added after them,
    // has the font and colour, while cell (0, 0), made earlier, has none.
    EXPECT_EQ(table.cell(3, 4).font, &font);
    EXPECT_EQ(table.cell(3, 4).color, Color(9, 8, 7));
    EXPECT_EQ(table.cell(0, 0).font, nullptr);
    // Shrinking drops rows from the end and leaves row 0's cells untouched, even though a new
    // column count is passed.
    table.resize(1, 9);
    EXPECT_EQ(table.row_count(), 1);
    EXPECT_EQ(table.cell(0, 1).text, "kept");
    // A negative row count leaves no rows rather than failing.
    table.resize(-2, 3);
    EXPECT_EQ(table.row_count(), 0);
}

TEST(StringTableSpotTest, IndexesOutsideTheTableThrow)
{
    StringTableSpot table;
    // Without rows the width and alignment setters do nothing.
    EXPECT_NO_THROW(table.set_column_width(5, 10));
    EXPECT_NO_THROW(table.set_alignment(3, 3, 2));
    // Row -1 on an empty table changes nothing, but row 0 on the next line is out of range and
    // throws.
    EXPECT_NO_THROW(table.set_row_height(-1, 4));
    expect_out_of_range([&] { table.set_row_height(0, 4); });
    expect_out_of_range([&] { table.set_text(0, 0, "x"); });

    table.resize(2, 3);
    expect_out_of_range([&] { table.set_text(2, 0, "x"); });
    expect_out_of_range([&] { table.set_text(0, 3, "x"); });
    expect_out_of_range([&] { table.set_text(-1, 0, "x"); });
    // With 3 columns the valid column indexes are 0 to 2.
    expect_out_of_range([&] { table.set_column_width(3, 10); });
    expect_out_of_range([&] { table.set_row_height(2, 10); });
    expect_out_of_range([&] { table.set_alignment(0, 3, 2); });
    // Even with row -1 meaning every row, a column outside the table still throws.
    expect_out_of_range([&] { table.set_alignment(-1, 3, 2); });
    expect_out_of_range([&] { table.set_alignment(5, 0, 2); });
}

TEST(StringTableSpotTest, WholeRowsAndColumnsAreSetTogether)
{
    StringTableSpot table;
    table.resize(2, 3);
    table.set_column_width(-1, 7);
    table.set_column_width(1, 20);
    table.set_row_height(-1, 5);
    table.set_row_height(1, 9);
    // A row of -1 sets the alignment of column 2 in every row. The next line then overrides only
    // cell (0, 0).
    table.set_alignment(-1, 2, 2);
    table.set_alignment(0, 0, 1);
    for (int row = 0; row < 2; ++row)
        for (int column = 0; column < 3; ++column) {
            SCOPED_TRACE(testing::Message() << row << ", " << column);
            const StringTableSpot::Cell& cell = table.cell(row, column);
            EXPECT_EQ(cell.width, column == 1 ? 20 : 7);
            EXPECT_EQ(cell.height, row == 1 ? 9 : 5);
            EXPECT_EQ(cell.alignment, column == 2 ? 2 : (row == 0 && column == 0 ? 1 : 0));
        }
}

TEST(StringTableSpotTest, DrawsCellsAlongRowsWithTheirAlignment)
{
    TestFont font;
    StringTableSpot table;
    table.set_font(&font);
    table.resize(3, 2);
    table.set_position(Point(10, 20));
    table.set_column_width(0, 100);
    table.set_column_width(1, 50);
    table.set_row_height(0, 15);
    table.set_row_height(1, 0); // does not move the next row down
    table.set_row_height(2, 15);
    table.set_text(0, 0, "abcd"); // 40 wide
    table.set_alignment(0, 0, 2);
    table.set_text(0, 1, "xy");
    table.set_text(1, 0, "ab");
    table.set_alignment(1, 0, 1); // centre on the right edge: 100 - 20 / 2
    table.set_text(2, 1, "z");
    spottest::RecordingImage screen;
    Zesty::Graphics graphics(&screen);
    table.draw(&graphics);

    std::vector<std::pair<Point, std::string>> drawn;
    for (const spottest::Text& t : font.drawn) {
        if (!t.text.empty())
            drawn.emplace_back(Point(t.x, t.y), t.text);
        // Every cell is handed a zero clip rectangle, unlike the single spot, which clips to its
        // text box.
        EXPECT_EQ(t.clip, Rect(0, 0, 0, 0));
    }
    EXPECT_EQ(font.drawn.size(), 6u); // every cell, empty ones too
    // Column 0 starts at x 10 and column 1 at 10 + 100 = 110. Right-aligned "abcd" starts at 10 +
    // 100 - 40 = 70. Rows sit 9 below their top: 20 + 9 = 29 and 20 + 15 + 9 = 44. Row 2 shares 44
    // because row 1 is 0 high.
    EXPECT_EQ(drawn, (std::vector<std::pair<Point, std::string>>{{Point(70, 29), "abcd"},
                                                                  {Point(110, 29), "xy"},
                                                                  {Point(100, 44), "ab"},
                                                                  {Point(110, 44), "z"}}));
}

TEST(StringTableSpotTest, CellsWithoutAFontOrTablesWithoutCellsDrawNothing)
{
    StringTableSpot table;
    table.resize(2, 2);
    table.set_text(0, 0, "abc");
    // Rows 0 and 1 keep their two cells and row 2 gets none. No font was ever set, so nothing is
    // drawn or blitted.
    table.resize(3, 0);
    spottest::RecordingImage screen;
    Zesty::Graphics graphics(&screen);
    EXPECT_NO_THROW(table.draw(&graphics));
    EXPECT_TRUE(screen.blits.empty());
}

} // namespace

namespace {

// Alpha of a pixel of the image's ARGB copy.
int alpha_at(Zesty::MemoryImage& image, int x, int y)
{
    // Pixels are stored row by row, width per row, with alpha in the top byte.
    return static_cast<int>(image.GetPixels()[y * image.GetWidth() + x] >> 24);
}

// Looks for any non-transparent pixel in columns x0 up to, but not including, x1, over every row.
bool any_ink(Zesty::MemoryImage& image, int x0, int x1)
{
    for (int y = 0; y < image.GetHeight(); ++y)
        for (int x = x0; x < x1; ++x)
            if (alpha_at(image, x, y) != 0)
                return true;
    return false;
}

TEST(StringSpotPixelsTest, SystemFontTextLandsInTheCacheAndOnTheScreen)
{
    Zesty::SysFont font("DejaVu Sans", 14, false, false, false);
    // A height of zero or less is taken to mean the font could not be loaded, and the test is
    // skipped instead of failed.
    if (font.GetHeight() <= 0)
        GTEST_SKIP() << "no system font installed";
    StringSpot spot;
    spot.set_font(&font);
    spot.set_text("HH");
    spot.set_color(Color(255, 255, 255));
    spot.set_position(Point(5, 3));
    spot.set_size(Point(200, font.GetHeight()));

    Zesty::MemoryImage screen;
    screen.Create(120, 40);
    screen.Clear();
    Zesty::Graphics graphics(&screen);
    spot.draw(&graphics);

    // any_ink takes a non-const image, so the const of the cached pointer is cast away. The checks
    // only read pixels.
    auto* cached = const_cast<Zesty::MemoryImage*>(spot.cached_image());
    ASSERT_NE(cached, nullptr);
    // The left margin stays empty; the text starts after it.
    EXPECT_FALSE(any_ink(*cached, 0, 10));
    EXPECT_TRUE(any_ink(*cached, 10, cached->GetWidth()));
    // On the screen the ink starts at the spot's x plus the margin.
    EXPECT_FALSE(any_ink(screen, 0, 15));
    EXPECT_TRUE(any_ink(screen, 15, 120));
}

} // namespace
